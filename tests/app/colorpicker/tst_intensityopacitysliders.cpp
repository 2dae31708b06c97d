// Intensity and opacity sliders: setters never emit, a user change moves
// the twin control and the percentage and emits once.

#include "IntensitySliderWidget.h"
#include "OpacitySliderWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace ZQColorPickerLib;

// Two widgets with the same layout of slider, spin box and percentage label are run through the
// same checks, with a data column choosing which one is looked at. Differences, such as the
// adjustable range of the intensity, have tests of their own.
class tst_IntensityOpacitySliders : public QObject
{
    Q_OBJECT

private slots:
    void startsAtFull_data();
    void startsAtFull();
    void userChange_data();
    void userChange();
    void settersNeverEmit();
    void intensityRange_data();
    void intensityRange();
};

namespace {

// The two widgets differ in names only for what these tests touch.
struct Controls
{
    QSlider *slider;
    QSpinBox *spinBox;
    QLabel *percent;
};

// Finds the controls by object name, so the prefix "opacity" leads to "opacitySlider" and its
// siblings. A name that does not exist leaves a null pointer, which startsAtFull() checks for. The
// widget owns the controls, so the pointers last only as long as it does.
Controls controls(QWidget &w, const QString &prefix)
{
    return {w.findChild<QSlider *>(prefix + "Slider"), w.findChild<QSpinBox *>(prefix + "SpinBox"),
            w.findChild<QLabel *>(prefix + "PercentLabel")};
}

} // namespace

void tst_IntensityOpacitySliders::startsAtFull_data()
{
    QTest::addColumn<bool>("opacity");
    QTest::newRow("intensity") << false;
    QTest::newRow("opacity") << true;
}

void tst_IntensityOpacitySliders::startsAtFull()
{
    QFETCH(bool, opacity);
    IntensitySliderWidget intensity;
    OpacitySliderWidget opacityWidget;
    // Both widgets are created and the reference picks one. The casts give the two branches the
    // common type that the conditional operator needs.
    QWidget &w = opacity ? static_cast<QWidget &>(opacityWidget) : static_cast<QWidget &>(intensity);
    const Controls c = controls(w, opacity ? "opacity" : "intensity");
    QVERIFY(c.slider && c.spinBox && c.percent);
    QCOMPARE(c.slider->value(), 255);
    QCOMPARE(c.spinBox->value(), 255);
    QCOMPARE(c.percent->text(), QStringLiteral("100.0%"));
    QCOMPARE(opacity ? opacityWidget.getOpacity() : intensity.getIntensity(), 255);
    QCOMPARE(w.findChild<QLabel *>(opacity ? "opacityLabel" : "intensityLabel")->text(),
             opacity ? QStringLiteral("Opacity:") : QStringLiteral("Intensity:"));
}

void tst_IntensityOpacitySliders::userChange_data()
{
    QTest::addColumn<bool>("opacity");
    QTest::addColumn<bool>("viaSpinBox");
    QTest::newRow("intensity slider") << false << false;
    QTest::newRow("intensity spin box") << false << true;
    QTest::newRow("opacity slider") << true << false;
    QTest::newRow("opacity spin box") << true << true;
}

void tst_IntensityOpacitySliders::userChange()
{
    QFETCH(bool, opacity);
    QFETCH(bool, viaSpinBox);
    IntensitySliderWidget intensity;
    OpacitySliderWidget opacityWidget;
    QWidget &w = opacity ? static_cast<QWidget &>(opacityWidget) : static_cast<QWidget &>(intensity);
    // QSignalSpy cannot be copied. This works because both branches are temporaries of the same
    // type and the chosen one is constructed directly as spy.
    QSignalSpy spy = opacity ? QSignalSpy(&opacityWidget, &OpacitySliderWidget::opacityChanged)
                             : QSignalSpy(&intensity, &IntensitySliderWidget::intensityChanged);
    const Controls c = controls(w, opacity ? "opacity" : "intensity");
    if (viaSpinBox) {
        // Typing replaces the selected 255. Without the selection the digits would be added to the
        // old text and exceed the maximum of 255.
        c.spinBox->selectAll();
        QTest::keyClicks(c.spinBox, QStringLiteral("128"));
        // One signal per keystroke ("1", "12", "128"), the last one 128.
        QCOMPARE(spy.count(), 3);
    } else {
        // Moves the handle as a drag would. With tracking on, the value follows at once, so a
        // single signal is expected.
        c.slider->setSliderPosition(128);
        QCOMPARE(spy.count(), 1);
    }
    QCOMPARE(spy.last().at(0).toInt(), 128);
    QCOMPARE(c.slider->value(), 128);
    QCOMPARE(c.spinBox->value(), 128);
    // 128 / 255 is 50.196 percent, shown with one decimal as 50.2%.
    QCOMPARE(c.percent->text(), QStringLiteral("50.2%"));
    QCOMPARE(opacity ? opacityWidget.getOpacity() : intensity.getIntensity(), 128);
}

void tst_IntensityOpacitySliders::settersNeverEmit()
{
    IntensitySliderWidget intensity;
    OpacitySliderWidget opacity;
    QSignalSpy intensitySpy(&intensity, &IntensitySliderWidget::intensityChanged);
    QSignalSpy opacitySpy(&opacity, &OpacitySliderWidget::opacityChanged);
    intensity.setIntensity(0);
    opacity.setOpacity(0);
    QCOMPARE(controls(intensity, "intensity").percent->text(), QStringLiteral("0.0%"));
    QCOMPARE(controls(opacity, "opacity").slider->value(), 0);
    // A narrower range clamps the controls' values without a user change.
    intensity.setIntensity(200);
    intensity.setIntensityRange(0, 100);
    QCOMPARE(controls(intensity, "intensity").slider->value(), 100);
    QCOMPARE(intensitySpy.count(), 0);
    QCOMPARE(opacitySpy.count(), 0);
}

// A range is accepted only if the minimum is below the maximum and the maximum is not zero. The
// row -100 to 0 is in order but still refused: the percentage is taken against the maximum, so a
// maximum of zero could not give one.
void tst_IntensityOpacitySliders::intensityRange_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0 to 100") << 0 << 100 << true;
    QTest::newRow("10 to 200") << 10 << 200 << true;
    QTest::newRow("empty range") << 50 << 50 << false;
    QTest::newRow("reversed range") << 100 << 0 << false;
    QTest::newRow("maximum zero") << -100 << 0 << false;
}

void tst_IntensityOpacitySliders::intensityRange()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(bool, accepted);

    IntensitySliderWidget w;
    const Controls c = controls(w, "intensity");
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("setIntensityRange"));
    w.setIntensityRange(minimum, maximum);
    // A refused range leaves the initial 0 to 255 in place and logs a warning. The test fails if
    // that expected warning does not appear.
    const int min = accepted ? minimum : 0;
    const int max = accepted ? maximum : 255;
    QCOMPARE(w.minimum(), min);
    QCOMPARE(w.maximum(), max);
    QCOMPARE(c.slider->maximum(), max);
    QCOMPARE(c.spinBox->minimum(), min);

    w.setIntensity(50);
    // The percentage is the value over the maximum, not its position within the range. For 10 to
    // 200 a value of 50 shows 25.0%, although it lies only 40 / 190 of the way up.
    QCOMPARE(c.percent->text(), QStringLiteral("%1%").arg(50.0 / max * 100, 0, 'f', 1));
    if (accepted && minimum == 0 && maximum == 100)
        QCOMPARE(c.percent->text(), QStringLiteral("50.0%"));
    // The opacity percentage is always taken against 255.
    OpacitySliderWidget opacity;
    opacity.setOpacity(50);
    QCOMPARE(controls(opacity, "opacity").percent->text(), QStringLiteral("19.6%"));
}

QTEST_MAIN(tst_IntensityOpacitySliders)
#include "tst_intensityopacitysliders.moc"
