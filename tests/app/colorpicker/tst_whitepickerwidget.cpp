/*
 * Drives a white-point page through its sliders, canvas and shortcuts and checks which colour it
 * then reports. Each test builds a fresh page, attaches its signal spies just before the step
 * under test so that setup calls are not counted, and, where an exact colour is expected, computes
 * it separately through CCTUtils. The cases pin one rule above all: setting a colour from code is
 * silent, while an edit gives exactly one colorChanged. Tints exist on two scales: the slider
 * shows -50 to 50, while colours use values up to 32767 either way.
 */
#include "BlackBodyCurveWidget.h"
#include "CCTPickerWidget.h"
#include "CCTUtils.h"
#include "ColorScreenRepresentation.h"
#include "ColorTempSliderWidget.h"
#include "ColorTintSliderWidget.h"
#include "TintPickerWidget.h"
#include "WhitePickerWidget.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ZQColorPickerLib;

namespace {

// Chromaticity comes from CCT and tint, and Y is passed through untouched. The tint is on the wide
// scale, so 1000 here is about 1.5 on the slider (1000 * 50 / 32767).
ZQColor white(int cct, int tint, double Y)
{
    double x = 0, y = 0;
    CCTUtils::getxyFromCCTAndTint(cct, tint, x, y);
    ZQColor c;
    c.setYxyF(Y, x, y);
    return c;
}

// The reverse of white(), with the tint dropped. The result is in whole kelvins, so a slider is
// compared with this value and not with the CCT a colour was first built from.
int cctOf(const ZQColor &c)
{
    int cct = 0, tint = 0;
    CCTUtils::getCCTAndTintFromxy(c.getx(), c.gety(), cct, tint);
    return cct;
}

} // namespace

class tst_WhitePickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsAt4000K();
    void formNames();
    void setColorEmitsNothing_data();
    void setColorEmitsNothing();
    void cctChangeBuildsColour();
    void tintCappedAtWarmCCT();
    void negativeTintUnchanged();
    void intensityReemits();
    void canvasPickTakesIntensity();
    void outOfRangeWarningUntilSliderChange();
    void shortcuts_data();
    void shortcuts();
};

void tst_WhitePickerWidget::startsAt4000K()
{
    WhitePickerWidget page;
    QCOMPARE(page.cctSlider()->getColorTemp(), 4000);
    QCOMPARE(page.tintSlider()->getColorTint(), 0);
    QCOMPARE(page.tintSlider()->tintPicker()->getTint(), 0);
    QCOMPARE(page.getIntensity(), 1.0);
    QCOMPARE(page.tintSlider()->minimumTint(), -50);
    QCOMPARE(page.tintSlider()->maximumTint(), 50);
    // A page nobody has set yet already holds a usable colour, the default swatch.
    QCOMPARE(page.getColor(), ColorScreenRepresentation::getDefaultxySwatchColor());
    QVERIFY(page.acceptDrops());
}

void tst_WhitePickerWidget::formNames()
{
    WhitePickerWidget page;
    QCOMPARE(page.objectName(), QStringLiteral("WhitePickerWidget"));
    // The name doubles as the failure text, so a missing child is identified in the test log.
    for (const char *name : {"cctSliderWidget", "tintSliderWidget", "frame", "blackBodyCurveWidget"})
        QVERIFY2(page.findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(page.blackBodyCurve()->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(page.cctSlider()->focusPolicy(), Qt::ClickFocus);
}

void tst_WhitePickerWidget::setColorEmitsNothing_data()
{
    QTest::addColumn<ZQColor>("colour");
    // This flag is handed to setColor with the colour; the canvas is expected to repeat it as
    // given.
    QTest::addColumn<bool>("inRange");
    ZQColor green;
    green.setYxyF(0.4, 0.33, 0.56);
    QTest::newRow("in range") << white(3000, 1000, 0.7) << true;
    QTest::newRow("outside the white area") << green << false;
    QTest::newRow("rgb") << ZQColor(Qt::red) << true;
}

void tst_WhitePickerWidget::setColorEmitsNothing()
{
    QFETCH(ZQColor, colour);
    QFETCH(bool, inRange);
    WhitePickerWidget page;
    // The spies are in place before setColor because the silence of that very call is being
    // tested.
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    QSignalSpy intensities(&page, &WhitePickerWidget::intensityChanged);
    page.setColor(colour, inRange);
    QCOMPARE(colours.count(), 0);
    QCOMPARE(intensities.count(), 0);
    // getColor returns the colour exactly as passed, even one that cannot be shown. The display
    // colour and the CCT slider follow the closest valid colour instead.
    QCOMPARE(page.getColor(), colour);
    const ZQColor shown = ColorScreenRepresentation::instance()->getClosestValidxyColor(colour);
    QCOMPARE(page.getDisplayColor().getx(), shown.getx());
    QCOMPARE(page.blackBodyCurve()->isInRange(), inRange);
    QCOMPARE(page.getIntensity(), colour.getY());
    QCOMPARE(page.cctSlider()->getColorTemp(), cctOf(shown));
}

void tst_WhitePickerWidget::cctChangeBuildsColour()
{
    WhitePickerWidget page;
    page.setColor(white(4000, -6000, 0.8), true);
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    // 5607 snaps down to the 10 K step, giving 5600; rounding to the nearest step would give 5610.
    page.cctSlider()->cctPicker()->eventCCTChanged(5607);
    QCOMPARE(colours.count(), 1);
    const ZQColor c = colours.at(0).at(0).value<ZQColor>();
    QCOMPARE(colours.at(0).at(1).toString(), QString());
    // The tint is read back from the slider instead of reusing -6000, because setColor passes on
    // only x and y and the whole-number tint recovered from them may differ slightly.
    const ZQColor want = white(5600, page.tintSlider()->getColorTint(), 0.8);
    QCOMPARE(c.spec(), ZQColor::Yxy);
    QCOMPARE(c.getY(), 0.8);
    QCOMPARE(c.getx(), want.getx());
    QCOMPARE(c.gety(), want.gety());
    QCOMPARE(page.getColor(), c);
    QCOMPARE(page.blackBodyCurve()->getx(), want.getx());
}

void tst_WhitePickerWidget::tintCappedAtWarmCCT()
{
    WhitePickerWidget page;
    page.setColor(white(2500, 0, 1.0), true);
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    TintPickerWidget *strip = page.tintSlider()->tintPicker();
    strip->setEditingEnabled(true);
    strip->eventTintChanged(50);
    QCOMPARE(colours.count(), 1);
    // The slider's 50 stands for 32767, more than is valid at 2500 K, so the page has to build the
    // colour from the cap.
    const int cap = ColorScreenRepresentation::instance()->getMaxValidTintForCCT(2500);
    // With a cap of 32767 the comparison below would pass even if nothing were capped.
    QVERIFY(cap < 32767);
    const ZQColor want = white(2500, cap, 1.0);
    const ZQColor got = colours.at(0).at(0).value<ZQColor>();
    QCOMPARE(got.getx(), want.getx());
    QCOMPARE(got.gety(), want.gety());
}

void tst_WhitePickerWidget::negativeTintUnchanged()
{
    WhitePickerWidget page;
    page.setColor(white(2500, 0, 1.0), true);
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    page.tintSlider()->tintPicker()->eventTintChanged(-50);
    QCOMPARE(colours.count(), 1);
    // -50 maps to -32767 and reaches the colour as it is; only the positive side is limited at
    // this CCT.
    const ZQColor want = white(2500, -32767, 1.0);
    QCOMPARE(colours.at(0).at(0).value<ZQColor>().getx(), want.getx());
    QCOMPARE(colours.at(0).at(0).value<ZQColor>().gety(), want.gety());
}

void tst_WhitePickerWidget::intensityReemits()
{
    WhitePickerWidget page;
    page.setColor(white(3500, 2000, 1.0), true);
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    QSignalSpy intensities(&page, &WhitePickerWidget::intensityChanged);
    const double x = page.getDisplayColor().getx();
    page.onIntensityChanged(0.25);
    QCOMPARE(colours.count(), 1);
    // The page reports the new colour but does not echo the intensity, so an owner that set it
    // does not get its own value back.
    QCOMPARE(intensities.count(), 0);
    const ZQColor c = colours.at(0).at(0).value<ZQColor>();
    QCOMPARE(c.getY(), 0.25);
    // The tolerance covers the rounding of CCT and tint to whole numbers.
    QVERIFY(qAbs(c.getx() - x) < 2e-4); // rebuilt from the sliders' CCT and tint
    QCOMPARE(page.cctSlider()->getIntensity(), 0.25);
    QCOMPARE(page.tintSlider()->getIntensity(), 0.25);
}

void tst_WhitePickerWidget::canvasPickTakesIntensity()
{
    WhitePickerWidget page;
    page.onIntensityChanged(0.6);
    QSignalSpy colours(&page, &WhitePickerWidget::colorChanged);
    QSignalSpy temps(page.cctSlider(), &ColorTempSliderWidget::colorTempChanged);
    page.blackBodyCurve()->increaseBlue();
    QCOMPARE(colours.count(), 1);
    // The CCT slider follows the pick without a signal of its own, so the pick is reported once,
    // by the page.
    QCOMPARE(temps.count(), 0);
    const ZQColor c = colours.at(0).at(0).value<ZQColor>();
    QCOMPARE(c.getY(), 0.6);
    QCOMPARE(page.cctSlider()->getColorTemp(), cctOf(c));
    // A step towards blue goes to the cooler side of the 4000 K start, which means a higher CCT.
    QVERIFY(page.cctSlider()->getColorTemp() > 4000);
}

void tst_WhitePickerWidget::outOfRangeWarningUntilSliderChange()
{
    WhitePickerWidget page;
    ZQColor green;
    green.setYxyF(1.0, 0.33, 0.56);
    page.setColor(green, false);
    QVERIFY(!page.blackBodyCurve()->isInRange());
    // A new intensity must leave the out-of-range mark standing. A tint edit clears it, since the
    // colour is then built from the slider values.
    page.onIntensityChanged(0.5);
    QVERIFY(!page.blackBodyCurve()->isInRange());
    page.tintSlider()->tintPicker()->eventTintChanged(3);
    QVERIFY(page.blackBodyCurve()->isInRange());
}

void tst_WhitePickerWidget::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The target is a yardstick for direction, not the expected result: one key press covers only
    // part of the way.
    QTest::addColumn<double>("targetX");
    QTest::addColumn<double>("targetY");
    QTest::addColumn<bool>("towards");
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier) << 0.64 << 0.33 << true;
    QTest::newRow("Ctrl+Shift+R") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0.64 << 0.33
                                  << false;
    QTest::newRow("Ctrl+G") << int(Qt::Key_G) << int(Qt::ControlModifier) << 0.3 << 0.6 << true;
    QTest::newRow("Ctrl+Shift+G") << int(Qt::Key_G) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0.3 << 0.6
                                  << false;
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << 0.15 << 0.06 << true;
    QTest::newRow("Ctrl+Shift+B") << int(Qt::Key_B) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0.15 << 0.06
                                  << false;
}

void tst_WhitePickerWidget::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(double, targetX);
    QFETCH(double, targetY);
    QFETCH(bool, towards);
    QWidget window;
    // The window owns the page and deletes it at the end of the test.
    auto *page = new WhitePickerWidget(&window);
    page->resize(500, 300);
    page->setColor(white(4500, 0, 0.9), true);
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    // Qt matches shortcuts only in an active window, so the key must not be sent before this wait
    // succeeds.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy colours(page, &WhitePickerWidget::colorChanged);
    const QPointF before(page->blackBodyCurve()->getx(), page->blackBodyCurve()->gety());
    // The key goes to the window, not to the canvas, so the shortcut has to work from outside the
    // page.
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(colours.count(), 1);
    const ZQColor c = colours.at(0).at(0).value<ZQColor>();
    QCOMPARE(c.getY(), 0.9);
    const QPointF target(targetX, targetY);
    // Distances to the target before and after the key are compared with a margin of 0.001, so a
    // shift of rounding size does not count as a move.
    const double d0 = QLineF(before, target).length();
    const double d1 = QLineF(QPointF(c.getx(), c.gety()), target).length();
    if (towards)
        QVERIFY2(d1 < d0 - 0.001, qPrintable(QStringLiteral("%1 -> %2").arg(d0).arg(d1)));
    else
        QVERIFY2(d1 > d0 + 0.001, qPrintable(QStringLiteral("%1 -> %2").arg(d0).arg(d1)));
    // Hidden page: the keys do nothing.
    page->hide();
    // The window is still up and the key is the same, so the page's visibility is what differs.
    // The count of 1 is left from the first press.
    QTest::keyClick(&window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(colours.count(), 1);
}

// The class is declared in a source file, so the moc output has to be included after it for its
// signals and slots to link.
QTEST_MAIN(tst_WhitePickerWidget)
#include "tst_whitepickerwidget.moc"
