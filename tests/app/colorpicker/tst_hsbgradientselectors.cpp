// HSB spectrum and tints-and-shades selectors: image area, point and colour
// mappings, keys, the focus-then-edit rule and the rendered pixels.

#include "HsbSpectrumWidget.h"
#include "HsbTintsAndShadesWidget.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace ZQColorPickerLib;

// Most tests run the same steps on both selectors through their common base class. They differ in
// the horizontal axis, hue or brightness, while saturation runs from 1 at the top to 0 at the
// bottom in both. Picking and key tests count colorChanged signals as well as values, since a
// signal too many is also a failure.
class tst_HsbGradientSelectors : public QObject
{
    Q_OBJECT

private slots:
    void imageBorder_data();
    void imageBorder();
    void stepSizeBelowOneRefused_data();
    void stepSizeBelowOneRefused();
    void tooSmallIgnoresPicks_data();
    void tooSmallIgnoresPicks();
    void pick_data();
    void pick();
    void dragBeyondImageStaysAtLimit_data();
    void dragBeyondImageStaysAtLimit();
    void keys_data();
    void keys();
    void setColorNeverEmits();
    void focusThenEdit_data();
    void focusThenEdit();
    void tabFocusEnablesEditing();
    void spectrumPixels();
    void tintsAndShadesPixels();
    void highlightRingOnlyWithFocus();
    void zoomArea();
};

namespace {

// Data tables carry this as an int column, and the tests cast it back with Kind(kind).
enum Kind {
    Spectrum,
    TintsAndShades
};

// The caller owns the selector, which has no parent and is destroyed at the end of the test or
// loop pass.
std::unique_ptr<GradientColorSelectorWidget> make(Kind kind)
{
    if (kind == Spectrum)
        return std::make_unique<HsbSpectrumWidget>();
    return std::make_unique<HsbTintsAndShadesWidget>();
}

// Shows the selector off screen at that size, so it gets its resize event.
void place(QWidget &w, QSize size)
{
    w.resize(size);
    // The attribute has to be set before show(), which is when it decides whether a window appears
    // on screen.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
}

// sendEvent() delivers before it returns, so callers can check the selector's state on the next
// line without running the event loop.
void sendMouse(QWidget *w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

void press(QWidget *w, QPoint p)
{
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}

void dragTo(QWidget *w, QPoint p)
{
    // A move event has no causing button; the held one is only in the buttons argument, which is
    // what marks it as a drag.
    sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}

// The position that picks (u, v) of the image for either selector.
double pickedFirst(GradientColorSelectorWidget &w, Kind kind)
{
    // This reads the horizontal component, which lets the tables use one "first" column for both
    // selectors.
    return kind == Spectrum ? w.getHue() : w.getBrightness();
}

QImage render(QWidget &w)
{
    // A fixed format without alpha lets pixels be compared as whole values.
    QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The tests use widget coordinates as image coordinates, which holds only at a pixel ratio of
    // 1.
    Q_ASSERT(image.devicePixelRatio() == 1.0);
    return image;
}

// The tolerance applies to each channel on its own, and 0 asks for an exact match in red, green
// and blue.
bool near(QRgb a, QColor b, int tolerance)
{
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance
        && qAbs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb p)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

} // namespace

void tst_HsbGradientSelectors::imageBorder_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<QRect>("expected");
    // QRect corners are inclusive. A border of 6 leaves columns 6 to 293, which is 288. Of the 200
    // - 12 = 188 rows, 13 whole steps of 14 fit, so the last row lies 13 x 14 = 182 below the
    // first, at 9 + 182 = 191, and the spare rows are split above and below.
    QTest::newRow("300x200 step 14") << QSize(300, 200) << 6 << 14 << true << QRect(QPoint(6, 9), QPoint(293, 191));
    QTest::newRow("300x200 step 1") << QSize(300, 200) << 6 << 1 << true << QRect(QPoint(6, 6), QPoint(293, 193));
    // With highlighting off the requested border of 6 is not used; a fixed 2 takes its place.
    QTest::newRow("no highlight: border 2")
        << QSize(300, 200) << 6 << 1 << false << QRect(QPoint(2, 2), QPoint(297, 197));
    QTest::newRow("odd width") << QSize(301, 201) << 6 << 14 << true << QRect(QPoint(6, 9), QPoint(294, 191));
    QTest::newRow("one step high") << QSize(300, 14) << 6 << 1 << true << QRect(QPoint(6, 6), QPoint(293, 7));
    // 12 - 2 x 6 leaves no columns, and the result is an empty rectangle rather than a negative
    // one.
    QTest::newRow("too narrow") << QSize(12, 200) << 6 << 1 << true << QRect();
    QTest::newRow("one row and its edge") << QSize(300, 13) << 6 << 1 << true << QRect(QPoint(6, 5), QPoint(293, 6));
    QTest::newRow("too low") << QSize(300, 12) << 6 << 1 << true << QRect();
    // 25 - 12 = 13 rows are less than one step of 14, so there is no image at all.
    QTest::newRow("lower than one step") << QSize(300, 25) << 6 << 14 << true << QRect();
}

void tst_HsbGradientSelectors::imageBorder()
{
    QFETCH(QSize, size);
    QFETCH(int, border);
    QFETCH(int, step);
    QFETCH(bool, highlight);
    QFETCH(QRect, expected);
    for (Kind kind : {Spectrum, TintsAndShades}) {
        auto w = make(kind);
        w->setHighlightEnabled(highlight);
        w->setHighlightBorderSize(border);
        w->setStepSize(step);
        place(*w, size);
        QCOMPARE(w->getImageBorder(), expected);
        // An empty border has no image to map onto, so the transform is checked only for the other
        // rows.
        if (expected.isEmpty())
            continue;
        // The transform lands the widget's own rectangle on the image border.
        QCOMPARE(w->getImageTransform().mapRect(QRectF(0, 0, size.width(), size.height())), QRectF(expected));
    }
}

void tst_HsbGradientSelectors::stepSizeBelowOneRefused_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -14;
}

void tst_HsbGradientSelectors::stepSizeBelowOneRefused()
{
    QFETCH(int, step);
    HsbSpectrumWidget w;
    place(w, QSize(300, 200));
    w.setStepSize(14);
    // The expected message must be registered before the call that prints it. The test also fails
    // if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("setStepSize"));
    w.setStepSize(step);
    // A refused value leaves the earlier step in place, and the border calculated next still
    // matches that step of 14.
    QCOMPARE(w.getStepSize(), 14);
    QCOMPARE(w.calculateImageBorder(), QRect(QPoint(6, 9), QPoint(293, 191)));
    w.resetStepSize();
    QCOMPARE(w.getStepSize(), 1);
}

void tst_HsbGradientSelectors::tooSmallIgnoresPicks_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("spectrum") << int(Spectrum);
    QTest::newRow("tints and shades") << int(TintsAndShades);
}

void tst_HsbGradientSelectors::tooSmallIgnoresPicks()
{
    QFETCH(int, kind);
    auto w = make(Kind(kind));
    w->setHighlightEnabled(false); // every press would pick at once
    // With highlighting off the border is 2 on each side, so 4 - 2 x 2 = 0 leaves no image area.
    place(*w, QSize(4, 4));
    QSignalSpy spy(w.get(), &GradientColorSelectorWidget::colorChanged);
    for (QPoint p : {QPoint(0, 0), QPoint(2, 2), QPoint(3, 3)}) {
        QVERIFY(!w->isPointWithinImageBorder(p));
        press(w.get(), p);
        dragTo(w.get(), p + QPoint(1, 1));
    }
    // This direct call goes past the mouse handlers, so the update itself must also refuse to work
    // without an image area.
    w->updateHsbFromPoint(QPoint(2, 2));
    QCOMPARE(spy.count(), 0);
    // The saturation is still the 1.0 of a new selector, so none of the picks above wrote a
    // component.
    QCOMPARE(w->getSaturation(), 1.0);
    QVERIFY(!render(*w).isNull()); // paints without an image area
}

void tst_HsbGradientSelectors::pick_data()
{
    // Highlighting off: border 2, 300 x 200 gives the image (2, 2)-(297, 197),
    // bw = 296, bh = 196.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<double>("first"); // hue (spectrum) or brightness
    QTest::addColumn<double>("saturation");
    for (Kind kind : {Spectrum, TintsAndShades}) {
        const char *name = kind == Spectrum ? "spectrum" : "tints";
        QTest::addRow("%s top-left", name) << int(kind) << QPoint(2, 2) << 0.0 << 1.0;
        // 297 is the last column, 295 from the left edge, so a pick inside the image gives 295/296
        // and stays below 1. Row 100 is 98 from the top: 1 - 98/196 = 0.5.
        QTest::addRow("%s rightmost column", name) << int(kind) << QPoint(297, 100) << 295.0 / 296 << 1 - 98.0 / 196;
        // The last row is 195 from the top, and 1 - 195/196 = 1/196, so saturation 0 is not
        // reached inside the image.
        QTest::addRow("%s bottom row", name) << int(kind) << QPoint(150, 197) << 148.0 / 296 << 1.0 / 196;
    }
}

void tst_HsbGradientSelectors::pick()
{
    QFETCH(int, kind);
    QFETCH(QPoint, point);
    QFETCH(double, first);
    QFETCH(double, saturation);

    auto w = make(Kind(kind));
    w->setHighlightEnabled(false);
    place(*w, QSize(300, 200));
    // All components start at 0.5, so the one without an axis in this selector can be checked for
    // staying put. The spy is made afterwards and counts the press alone.
    w->setColor(ZQColor::fromHsvF(0.5, 0.5, 0.5));
    QSignalSpy spy(w.get(), &GradientColorSelectorWidget::colorChanged);
    press(w.get(), point);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(pickedFirst(*w, Kind(kind)), first);
    QCOMPARE(w->getSaturation(), saturation);
    // The untouched component stays.
    QVERIFY(qAbs((kind == Spectrum ? w->getBrightness() : w->getHue()) - 0.5) < 1e-6);
    const ZQColor c = spy.last().at(0).value<ZQColor>();
    // The signal carries the colour in HSV form, built from the selector's current components with
    // full alpha.
    QCOMPARE(c.spec(), ZQColor::Hsv);
    QCOMPARE(c, ZQColor::fromHsvF(w->getHue(), w->getSaturation(), w->getBrightness(), 1.0));
}

void tst_HsbGradientSelectors::dragBeyondImageStaysAtLimit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("saturation");
    for (Kind kind : {Spectrum, TintsAndShades}) {
        const char *name = kind == Spectrum ? "spectrum" : "tints";
        // Beyond the right edge the mouse stops at 0.9999, not 1.0; the arrow keys do reach 1.0,
        // as keys_data() shows.
        QTest::addRow("%s right of image", name) << int(kind) << QPoint(400, 2) << 0.9999 << 1.0;
        // A drag past the bottom gives a true 0, unlike the bottom row itself, which gives 1/196.
        QTest::addRow("%s below and left", name) << int(kind) << QPoint(-50, 300) << 0.0 << 0.0;
        QTest::addRow("%s above", name) << int(kind) << QPoint(150, -20) << 148.0 / 296 << 1.0;
    }
}

void tst_HsbGradientSelectors::dragBeyondImageStaysAtLimit()
{
    QFETCH(int, kind);
    QFETCH(QPoint, to);
    QFETCH(double, first);
    QFETCH(double, saturation);
    auto w = make(Kind(kind));
    w->setHighlightEnabled(false);
    place(*w, QSize(300, 200));
    QSignalSpy spy(w.get(), &GradientColorSelectorWidget::colorChanged);
    press(w.get(), QPoint(100, 100));
    dragTo(w.get(), to);
    dragTo(w.get(), to); // nothing changes, still one signal per move
    // One signal comes from the press and one from each of the two moves.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(pickedFirst(*w, Kind(kind)), first);
    QCOMPARE(w->getSaturation(), saturation);
    // A move without the left button held picks nothing.
    sendMouse(w.get(), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    // The left button must be the only one held: with the right button down as well, the move
    // picks nothing.
    sendMouse(w.get(), QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    QCOMPARE(spy.count(), 3);
}

void tst_HsbGradientSelectors::keys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("saturation");
    QTest::addColumn<double>("expectedFirst");
    QTest::addColumn<double>("expectedSaturation");
    for (Kind kind : {Spectrum, TintsAndShades}) {
        const char *name = kind == Spectrum ? "spectrum" : "tints";
        // One key press moves a component by 0.01 and the result is held within 0 to 1: 0.995 +
        // 0.01 = 1.005 becomes 1.0, and 0.004 - 0.01 becomes 0.
        QTest::addRow("%s right to 1", name) << int(kind) << int(Qt::Key_Right) << 0.995 << 0.5 << 1.0 << 0.5;
        QTest::addRow("%s left stops at 0", name) << int(kind) << int(Qt::Key_Left) << 0.004 << 0.5 << 0.0 << 0.5;
        QTest::addRow("%s up", name) << int(kind) << int(Qt::Key_Up) << 0.5 << 0.5 << 0.5 << 0.51;
        QTest::addRow("%s down to 0", name) << int(kind) << int(Qt::Key_Down) << 0.5 << 0.005 << 0.5 << 0.0;
    }
}

void tst_HsbGradientSelectors::keys()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(double, first);
    QFETCH(double, saturation);
    QFETCH(double, expectedFirst);
    QFETCH(double, expectedSaturation);
    auto w = make(Kind(kind));
    place(*w, QSize(300, 200));
    if (kind == Spectrum)
        w->setHue(first);
    else
        w->setBrightness(first);
    // The components are set before the spy exists, so the count below belongs to the key event
    // alone.
    w->setSaturation(saturation);
    QSignalSpy spy(w.get(), &GradientColorSelectorWidget::colorChanged);

    // Keys do not depend on the editing flag (off on a new selector).
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &event);
    QVERIFY(event.isAccepted());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(pickedFirst(*w, Kind(kind)), expectedFirst);
    QVERIFY(qAbs(w->getSaturation() - expectedSaturation) < 1e-12);

    // A key the selector has no use for must stay unaccepted, since Qt offers such key events to
    // the parent widget next.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(w.get(), &other);
    QVERIFY(!other.isAccepted());
    QCOMPARE(spy.count(), 1);
}

void tst_HsbGradientSelectors::setColorNeverEmits()
{
    HsbSpectrumWidget spectrum;
    HsbTintsAndShadesWidget tints;
    QSignalSpy spectrumSpy(&spectrum, &GradientColorSelectorWidget::colorChanged);
    QSignalSpy tintsSpy(&tints, &GradientColorSelectorWidget::colorChanged);
    // A grey has no hue. The spectrum keeps -1 to say so, while the tints selector falls back to
    // 0.0 and so still has a hue to work with.
    const ZQColor grey = ZQColor::fromRgb8(128, 128, 128);
    spectrum.setColor(grey);
    tints.setColor(grey);
    QCOMPARE(spectrum.getHue(), -1.0);
    QCOMPARE(tints.getHue(), 0.0);
    QCOMPARE(spectrum.getSaturation(), 0.0);
    QVERIFY(qAbs(tints.getBrightness() - 128 / 255.0) < 1e-6);
    // Without a step size set, the image covers rows 6 to 193, which is 188 rows. Saturation 0
    // therefore maps to 6 + 188 = 194, one row below the last.
    place(spectrum, QSize(300, 200));
    // A colour without hue puts the indicator on the left edge.
    QCOMPARE(spectrum.getPointFromHueAndSaturation(spectrum.getHue(), 0.0), QPoint(6, 6 + 188));
    // Pure blue lies at 240 of 360 degrees, hence a hue of 2/3.
    tints.setColor(ZQColor::fromRgb8(0, 0, 255));
    QVERIFY(qAbs(tints.getHue() - 2.0 / 3) < 1e-6);
    QCOMPARE(spectrumSpy.count(), 0);
    QCOMPARE(tintsSpy.count(), 0);
}

void tst_HsbGradientSelectors::focusThenEdit_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("firstClickPicks");
    QTest::newRow("left click") << int(Qt::LeftButton) << int(Qt::NoModifier) << true;
    QTest::newRow("shift left click") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true;
    // A right click or a control click only moves the focus and picks nothing, but its release
    // still turns editing on for the next click.
    QTest::newRow("right click") << int(Qt::RightButton) << int(Qt::NoModifier) << false;
    QTest::newRow("control click") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
}

void tst_HsbGradientSelectors::focusThenEdit()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, firstClickPicks);

    // Two selectors in one window: the line edit holds the focus first.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *spectrum = new HsbSpectrumWidget(&window);
    spectrum->setFixedSize(300, 200);
    layout->addWidget(edit);
    layout->addWidget(spectrum);
    window.show();
    window.activateWindow();
    // A widget reports focus only while its window is active, so the focus checks below have to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The line edit takes the focus first, so that the click really moves it to the selector.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QVERIFY(!spectrum->getEditingEnabled());

    QSignalSpy spy(spectrum, &GradientColorSelectorWidget::colorChanged);
    const QPoint inWindow = spectrum->mapTo(&window, QPoint(150, 100));
    // The click goes to the window, not to the widget, so Qt finds the target and hands over the
    // focus as for a real click. sendMouse() would address the selector directly.
    QTest::mouseClick(window.windowHandle(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), inWindow);
    QVERIFY(spectrum->hasFocus());
    QCOMPARE(spy.count(), firstClickPicks ? 1 : 0);
    // The release inside the image turns editing on; the next click picks.
    QVERIFY(spectrum->getEditingEnabled());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, spectrum->mapTo(&window, QPoint(20, 20)));
    // Whatever the first click did, the second adds exactly one signal.
    QCOMPARE(spy.count(), firstClickPicks ? 2 : 1);
    // Losing the focus turns editing off again, so a later return has to enable it anew.
    edit->setFocus();
    QVERIFY(!spectrum->getEditingEnabled());
}

void tst_HsbGradientSelectors::tabFocusEnablesEditing()
{
    HsbTintsAndShadesWidget w;
    // The focus events are sent by hand, so neither a visible window nor real focus is needed; the
    // selector reacts to the event and its Tab reason.
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &tab);
    QVERIFY(w.getEditingEnabled());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&w, &out);
    QVERIFY(!w.getEditingEnabled());
    // A new selector with highlighting on ignores a press before any focus.
    place(w, QSize(300, 200));
    QSignalSpy spy(&w, &GradientColorSelectorWidget::colorChanged);
    press(&w, QPoint(100, 100));
    QCOMPARE(spy.count(), 0);
    // The same press at the same point now picks: without highlighting a selector does not wait
    // for editing to be enabled.
    w.setHighlightEnabled(false);
    press(&w, QPoint(100, 100));
    QCOMPARE(spy.count(), 1);
}

void tst_HsbGradientSelectors::spectrumPixels()
{
    HsbSpectrumWidget w;
    w.setHighlightBorderSize(6);
    w.setStepSize(14);
    place(w, QSize(300, 200));
    w.setColor(ZQColor::fromHsvF(0.0, 0.0, 1.0)); // indicator at the bottom-left corner
    const QImage image = render(w);
    // The image has 288 columns, so a third of the way is column 6 + 96 = 102 (hue 1/3, green) and
    // a sixth is 6 + 48 = 54 (hue 1/6, yellow). Rows are sampled one inside the edge because the
    // outline covers the edge itself.
    const QRect border(QPoint(6, 9), QPoint(293, 191));
    // Top row, a third of the way: pure green; a sixth: yellow.
    const int third = border.left() + border.width() / 3;
    QVERIFY2(near(image.pixel(third, border.top() + 1), QColor(0, 255, 0), 8),
             qPrintable(describe(image.pixel(third, 10))));
    QVERIFY(near(image.pixel(border.left() + border.width() / 6, border.top() + 1), QColor(255, 255, 0), 8));
    // Bottom row: white; outside the border: the background.
    QVERIFY(near(image.pixel(150, border.bottom() - 1), Qt::white, 4));
    // Pixel (2, 2) lies outside the image and serves as the reference for the background, whatever
    // colour the style gives it.
    const QRgb background = image.pixel(2, 2);
    QCOMPARE(image.pixel(150, 3), background);
    QCOMPARE(image.pixel(297, 100), background);
    // The outline runs along all four edges of the image, dark grey.
    for (QPoint p : {QPoint(border.left(), 100), QPoint(border.right(), 100), QPoint(150, border.top()),
                     QPoint(150, border.bottom())})
        QVERIFY2(near(image.pixel(p), Qt::darkGray, 0), qPrintable(describe(image.pixel(p))));

    // Brightness 0: the overlay is opaque black.
    w.setColor(ZQColor::fromHsvF(0.3, 1.0, 0.0));
    const QImage dark = render(w);
    QCOMPARE(dark.pixel(third, 100), qRgb(0, 0, 0));
    // The overlay value is an alpha: 255 at brightness 0 hides the image, 0 at brightness 1 leaves
    // it as it is.
    QCOMPARE(w.getOverlayBrightness(), 255);
    // Disabled: the overlay has alpha 100 over the whole image.
    w.setColor(ZQColor::fromHsvF(0.0, 1.0, 1.0));
    QCOMPARE(w.getOverlayBrightness(), 0);
    w.setEnabled(false);
    // Disabling raises the alpha to 100 even at full brightness. Black at alpha 100 over pure
    // green leaves 255 - 100 = 155.
    QCOMPARE(w.getOverlayBrightness(), 100);
    const QImage disabled = render(w);
    QVERIFY2(near(disabled.pixel(third, border.top() + 1), QColor(0, 155, 0), 8),
             qPrintable(describe(disabled.pixel(third, border.top() + 1))));
}

void tst_HsbGradientSelectors::tintsAndShadesPixels()
{
    HsbTintsAndShadesWidget w;
    w.setStepSize(14);
    place(w, QSize(300, 200));
    w.setColor(ZQColor::fromRgb8(0, 0, 255)); // indicator at the top-right corner
    const QImage image = render(w);
    const QRect border(QPoint(6, 9), QPoint(293, 191));
    // Left column black, top row towards the right the pure hue.
    QVERIFY(near(image.pixel(border.left() + 1, 100), Qt::black, 4));
    // The sample is 20 columns short of the corner where the indicator sits.
    const int x = border.right() - 20;
    // The expected value is taken at the pixel's centre: x is 273, so 255 x 267.5 / 288 = 236.9,
    // rounded to 237.
    const int blue = qRound(255 * (x + 0.5 - border.left()) / border.width());
    QVERIFY2(near(image.pixel(x, border.top() + 1), QColor(0, 0, blue), 4),
             qPrintable(describe(image.pixel(x, border.top() + 1))));
    // Half-way across the top row: the hue at half brightness.
    QVERIFY(near(image.pixel(border.center().x(), border.top() + 1), QColor(0, 0, 128), 8));
    // The indicator: a white centre on the point.
    const QPoint p = w.getPointFromSaturationAndBrightness(1.0, 1.0);
    // Full brightness maps to 6 + 288 = 294, one column past the last image column. In the next
    // check 0.4999 x 288 = 143.97 is cut to 143, and half of the 183 rows, 91.5, to 91.
    QCOMPARE(p, QPoint(border.left() + border.width(), border.top()));
    // The truncating map: brightness 0.5 of 288 columns is column 144.
    QCOMPARE(w.getPointFromSaturationAndBrightness(0.5, 0.4999), QPoint(6 + 143, 9 + 91));
}

void tst_HsbGradientSelectors::highlightRingOnlyWithFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *spectrum = new HsbSpectrumWidget(&window);
    // The fixed size keeps the layout from stretching the selector, so with a step of 14 the image
    // stays at (6, 9)-(293, 191) and the pixel positions below hold.
    spectrum->setFixedSize(300, 200);
    spectrum->setStepSize(14);
    layout->addWidget(edit);
    layout->addWidget(spectrum);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // This reference is taken while the line edit has the focus; the two renders differ in focus
    // alone.
    const QImage unfocused = render(*spectrum);
    spectrum->setFocus(Qt::TabFocusReason);
    QVERIFY(spectrum->hasFocus());
    const QImage focused = render(*spectrum);
    // Rings around (6, 9)-(293, 191): white on the edge, grey at -2, black at -3.
    QCOMPARE(focused.pixel(6 - 1, 100), qRgb(255, 255, 255));
    QCOMPARE(focused.pixel(6 - 2, 100), qRgb(128, 128, 128));
    QCOMPARE(focused.pixel(6 - 3, 100), qRgb(0, 0, 0));
    QCOMPARE(focused.pixel(293 + 3, 100), qRgb(0, 0, 0));
    // Without focus the places of the outer rings show the same background as (1, 1), so nothing
    // of the highlight is left behind.
    QCOMPARE(unfocused.pixel(6 - 3, 100), unfocused.pixel(1, 1));
    QCOMPARE(unfocused.pixel(6 - 2, 100), unfocused.pixel(1, 1));
}

void tst_HsbGradientSelectors::zoomArea()
{
    HsbSpectrumWidget w;
    w.setStepSize(14);
    w.resize(300, 200);
    w.setColor(ZQColor::fromHsvF(0.9, 0.1, 1.0));
    const QRectF area(0.25, 0.25, 0.5, 0.5);
    w.setZoomArea(area);
    // The area is already set here but not indicated, so the two images differ only by the
    // indication itself.
    const QImage without = render(w);
    w.setZoomAreaIndicationEnabled(true);
    const QImage with = render(w);
    // Corners (6 - 1 + 72, 9 - 1 + 46) and (6 - 1 + 216, 9 + 137).
    const QRect r(QPoint(77, 54), QPoint(221, 146));
    // The area is given in fractions of the image: 0.25 x 288 = 72 puts the left edge at 77, and
    // 0.75 x 183 = 137.25, rounded to 137, puts the bottom at 146.
    QVERIFY(with.pixel(r.left(), r.center().y()) != without.pixel(r.left(), r.center().y()));
    QVERIFY(with.pixel(r.center().x(), r.bottom()) != without.pixel(r.center().x(), r.bottom()));
    // Inside, the white wash lightens; outside, nothing changes.
    const QPoint inside(100, 80);
    QVERIFY(qRed(with.pixel(inside)) + qGreen(with.pixel(inside)) + qBlue(with.pixel(inside))
            > qRed(without.pixel(inside)) + qGreen(without.pixel(inside)) + qBlue(without.pixel(inside)));
    // Both points lie outside the marked rectangle, one above and to the left, the other below and
    // to the right.
    QCOMPARE(with.pixel(30, 30), without.pixel(30, 30));
    QCOMPARE(with.pixel(250, 170), without.pixel(250, 170));

    // An equal area (within the fuzzy comparison) does not repaint.
    w.show();
    // Paint events reach only an exposed window; without this wait a count of 0 would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    int paints = 0;
    struct Counter : QObject
    {
        // The filter counts into the local variable above, which is declared first and so outlives
        // it.
        int *count;
        explicit Counter(int *c)
            : count(c)
        {
        }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            // Returning false passes the event on, so the selector still paints while being
            // counted.
            return false;
        }
    } counter(&paints);
    // Paints left over from showing the window are handled before the filter is installed, so they
    // are not counted.
    QCoreApplication::processEvents();
    w.installEventFilter(&counter);
    w.setZoomArea(QRectF(0.25, 0.25, 0.5, 0.5 + 1e-14));
    // A repaint request is delivered later by the event loop, so an unwanted one needs time to
    // arrive before the count is read.
    QTest::qWait(30);
    QCOMPARE(paints, 0);
    w.setZoomArea(QRectF(0.3, 0.25, 0.5, 0.5));
    // The real change also repaints later, so this polls until the first paint arrives or the time
    // runs out.
    QTRY_VERIFY(paints > 0);
    QCOMPARE(w.getZoomArea(), QRectF(0.3, 0.25, 0.5, 0.5));
}

QTEST_MAIN(tst_HsbGradientSelectors)
#include "tst_hsbgradientselectors.moc"
