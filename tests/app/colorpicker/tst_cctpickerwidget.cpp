/*
 * Checks a colour-temperature strip by sending it mouse, key and wheel events and by reading back
 * the pixels it paints. Input tests follow one path: build a Strip, spy on cctChanged, deliver an
 * event, then compare the signals and getCCT() with expected values. Paint tests grab the widget
 * into an image and sample single pixels, so they depend on the fixed size and flat background
 * that Strip sets up. The scale runs backwards: 10000 K is at the left and 2000 K at the right,
 * which explains the direction of the expected values for clicks and keys.
 */
#include "CCTPickerWidget.h"
#include "FocusClickRows.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using ZQColorPickerLib::CCTPickerWidget;

namespace {

// Both greys and this blue have a red part well below the 170 that the marker checks use as their
// limit, so a light marker pixel cannot be mistaken for background or scale line.
const QColor kBackground(40, 90, 160);
const QColor kDarkGray(Qt::darkGray);

// The strip as the CCT slider sets it up: 2000 to 10000 K, 10 K steps, a
// uniform background so pixels read back exactly.
struct Strip
{
    // The width 422 leaves 400 pixels between margins of 11 on either side. With 8000 K across
    // them each pixel is worth 20 K, a whole number of 10 K steps, so the expected values need no
    // rounding.
    explicit Strip(int w = 422, int h = 40)
    {
        strip.resize(w, h);
        strip.setRange(2000, 10000);
        strip.setStep(10);
        QLinearGradient gradient(0, 0, w, 0);
        gradient.setColorAt(0, kBackground);
        gradient.setColorAt(1, kBackground);
        strip.setGradient(gradient);
        strip.setIntensity(1.0);
        // 4000 K puts the marker at x = 311, clear of the columns that the outline and veil tests
        // sample.
        strip.setCCT(4000);
    }
    // grab() paints the widget without it being shown. Converting to RGB32 drops the alpha
    // channel, so pixelColor() gives opaque colours that compare equal to the constants above.
    QImage render() { return strip.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    CCTPickerWidget strip;
};

} // namespace

class tst_CCTPickerWidget : public QObject
{
    Q_OBJECT

private slots:
    void pressMapsToCCT_data();
    void pressMapsToCCT();
    void pressNeedsEditing();
    void dragChangesBeforeEditing();
    void focusClickThenEdit_data();
    void focusClickThenEdit();
    void keys_data();
    void keys();
    void wheel_data();
    void wheel();
    void setCCTBoundsWithoutSignal();
    void scaleTicksAndMarker();
    void outlineAndHighlight();
    void focusedPaintsRings();
    void disabledVeil();
    void textColour_data();
    void textColour();
    void labelFontInstalled();
};

void tst_CCTPickerWidget::pressMapsToCCT_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("expected");
    // Positions outside the scale are held to its ends: x = 3 lies left of 11 and still gives
    // 10000, and x = 420 lies right of 411 and gives 2000.
    QTest::newRow("scale start") << 11 << 10000;
    QTest::newRow("left of scale") << 3 << 10000;
    QTest::newRow("middle") << 211 << 6000;
    QTest::newRow("quarter") << 111 << 8000;
    QTest::newRow("scale end") << 411 << 2000;
    QTest::newRow("beyond end") << 420 << 2000;
    QTest::newRow("one pixel in") << 12 << 9980; // 8000 / 400 per pixel
}

void tst_CCTPickerWidget::pressMapsToCCT()
{
    QFETCH(int, x);
    QFETCH(int, expected);
    Strip s;
    // Without this the first press would leave the value alone, as pressNeedsEditing shows.
    s.strip.setEditingEnabled(true);
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    QTest::mousePress(&s.strip, Qt::LeftButton, {}, QPoint(x, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
    QCOMPARE(s.strip.getCCT(), expected);
}

// The first press leaves the CCT at 4000 but makes the strip ready for editing. After the release,
// the same press at x = 211 sets 10000 - 200 * 20 = 6000.
void tst_CCTPickerWidget::pressNeedsEditing()
{
    Strip s;
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    QTest::mousePress(&s.strip, Qt::LeftButton, {}, QPoint(211, 20));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(s.strip.getCCT(), 4000);
    QTest::mouseRelease(&s.strip, Qt::LeftButton, {}, QPoint(211, 20));
    QTest::mousePress(&s.strip, Qt::LeftButton, {}, QPoint(211, 20));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(s.strip.getCCT(), 6000);
}

// A drag needs no earlier press: a move with the left button held sets the value although editing
// was not enabled.
void tst_CCTPickerWidget::dragChangesBeforeEditing()
{
    Strip s;
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    // A move event carries NoButton as its cause and the held buttons separately. The strip has to
    // look at the held ones.
    QMouseEvent move(QEvent::MouseMove, QPointF(111, 20), QPointF(111, 20), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&s.strip, &move);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(s.strip.getCCT(), 8000);
    // With the right button held as well, the move is ignored. x = 211 would otherwise have given
    // 6000 and a second signal.
    QMouseEvent rightDrag(QEvent::MouseMove, QPointF(211, 20), QPointF(211, 20), Qt::NoButton,
                          Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&s.strip, &rightDrag);
    QCOMPARE(spy.count(), 1);
}

// Through the window system, so the click both moves the focus and sets the
// buttons and modifiers the focus rule reads.
void tst_CCTPickerWidget::focusClickThenEdit_data()
{
    addFocusClickRows();
}

void tst_CCTPickerWidget::focusClickThenEdit()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, firstPressEdits);
    // Declared before its children, so the line edit and the strip are destroyed first and detach
    // themselves. In the opposite order the window would try to delete objects that live on the
    // stack.
    QWidget window;
    window.resize(440, 100);
    QLineEdit other(&window);
    other.setGeometry(0, 60, 100, 20);
    Strip s;
    // Reparenting happens before window.show(), so the strip appears together with the window. A
    // child added to a visible window would need a show() of its own.
    s.strip.setParent(&window);
    s.strip.move(0, 0);
    window.show();
    // The focus starts on the line edit, so that the press on the strip really moves it.
    other.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!s.strip.hasFocus());
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    // The native window exists once the widget has been shown. Because the strip sits at (0, 0),
    // window coordinates are also strip coordinates.
    QWindow *w = window.windowHandle();
    QTest::mousePress(w, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(211, 20));
    QVERIFY(s.strip.hasFocus());
    QCOMPARE(spy.count(), firstPressEdits ? 1 : 0);
    QTest::mouseRelease(w, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(211, 20));
    // By now the strip has the focus, so a plain left press edits whatever the first press did: x
    // = 111 gives 8000.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(111, 20));
    QCOMPARE(s.strip.getCCT(), 8000);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(111, 20));
}

void tst_CCTPickerWidget::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    // Left and down move towards the hot end at the left of the scale, hence a higher value by one
    // step of 10.
    QTest::newRow("left raises") << 4000 << int(Qt::Key_Left) << 4010;
    QTest::newRow("down raises") << 4000 << int(Qt::Key_Down) << 4010;
    QTest::newRow("right lowers") << 4000 << int(Qt::Key_Right) << 3990;
    QTest::newRow("up lowers") << 4000 << int(Qt::Key_Up) << 3990;
    // At an end of the range the value stays put, yet the test still expects one signal carrying
    // the unchanged value.
    QTest::newRow("left at maximum") << 10000 << int(Qt::Key_Left) << 10000;
    QTest::newRow("right at minimum") << 2000 << int(Qt::Key_Right) << 2000;
    // -1 marks a key that the strip must leave unhandled, with no signal.
    QTest::newRow("other key") << 4000 << int(Qt::Key_A) << -1;
}

void tst_CCTPickerWidget::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, expected);
    Strip s;
    s.strip.setCCT(start);
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Events start out accepted. Clearing the flag first means that an accepted event afterwards
    // was accepted by the strip.
    press.setAccepted(false);
    QCoreApplication::sendEvent(&s.strip, &press);
    if (expected < 0) {
        QCOMPARE(spy.count(), 0);
        QVERIFY(!press.isAccepted());
        return;
    }
    QVERIFY(press.isAccepted());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), expected);
}

// A full 120 units count as one notch, worth 50 K or five steps, and each notch emits its own
// signal. A remainder is dropped, so 180 acts like 120, and -119 gives nothing rather than being
// rounded down to a notch.
void tst_CCTPickerWidget::wheel_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<QList<int>>("emitted");
    QTest::newRow("one notch up") << 120 << QList<int>{4050};
    QTest::newRow("two notches up") << 240 << QList<int>{4050, 4100};
    QTest::newRow("one notch down") << -120 << QList<int>{3950};
    QTest::newRow("small") << 60 << QList<int>{};
    QTest::newRow("small down") << -119 << QList<int>{};
    QTest::newRow("one and a half") << 180 << QList<int>{4050};
}

void tst_CCTPickerWidget::wheel()
{
    QFETCH(int, delta);
    QFETCH(QList<int>, emitted);
    Strip s;
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    QWheelEvent event(QPointF(100, 20), QPointF(100, 20), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&s.strip, &event);
    QList<int> got;
    for (const auto &args : spy)
        got << args.at(0).toInt();
    QCOMPARE(got, emitted);
}

// Setting the value from code limits it to the range and stays silent, unlike input from the user.
void tst_CCTPickerWidget::setCCTBoundsWithoutSignal()
{
    Strip s;
    QSignalSpy spy(&s.strip, &CCTPickerWidget::cctChanged);
    s.strip.setCCT(20000);
    QCOMPARE(s.strip.getCCT(), 10000);
    const QImage high = s.render();
    s.strip.setCCT(500);
    QCOMPARE(s.strip.getCCT(), 2000);
    const QImage low = s.render();
    QCOMPARE(spy.count(), 0);
    // The marker's light body sits at the scale's end.
    QVERIFY(qRed(high.pixel(11, 28)) > 170);
    QVERIFY(qRed(low.pixel(411, 28)) > 170);
    QCOMPARE(high.pixelColor(411, 25), kBackground);
}

void tst_CCTPickerWidget::scaleTicksAndMarker()
{
    Strip s;
    // Puts the marker at x = 411, well past the last tick at 376, so it covers none of the ticks
    // checked below.
    s.strip.setCCT(2000);
    const QImage image = s.render();
    const int y0 = 30; // 40 * 0.75
    QCOMPARE(s.strip.getPositionIndicatorYPosition(), y0);
    // The scale line runs from 11 to w - 11.
    QCOMPARE(image.pixelColor(10, y0), kBackground);
    QCOMPARE(image.pixelColor(11, y0), kDarkGray);
    QCOMPARE(image.pixelColor(200, y0), kDarkGray);
    QCOMPARE(image.pixelColor(300, y0 + 1), kBackground);
    // Ticks: x(c) = int(400 * (10000 - c) / 8000 + 11), rows y0 - 2 to y0 + 2.
    const QList<QPair<int, int>> ticks{{10000, 11}, {6500, 186}, {5700, 226}, {5000, 261}, {4500, 286},
                                       {4000, 311}, {3500, 336}, {3000, 361}, {2700, 376}};
    // For 6500 K the formula gives 400 * 3500 / 8000 + 11 = 186. The rows just above and below the
    // tick and the column beside it must be background, which fixes its size at one by five
    // pixels.
    for (const auto &tick : ticks) {
        QCOMPARE(s.strip.getXPositionFromCCT(tick.first), tick.second);
        for (int y = y0 - 2; y <= y0 + 2; ++y)
            QCOMPARE(image.pixelColor(tick.second, y), kDarkGray);
        QCOMPARE(image.pixelColor(tick.second, y0 - 3), kBackground);
        QCOMPARE(image.pixelColor(tick.second, y0 + 3), kBackground);
        QCOMPARE(image.pixelColor(tick.second + 1, y0 - 2), kBackground);
    }
    // The marker: a light circle of radius 5 around (411, 30).
    QVERIFY(qRed(image.pixel(411, y0 - 3)) > 170);
    // (408, 32) is about 3.6 pixels from the centre and inside the circle, while the two
    // background samples below are 8 and about 7.6 pixels away and outside it.
    QVERIFY(qRed(image.pixel(408, y0 + 2)) > 170);
    QCOMPARE(image.pixelColor(411, y0 - 8), kBackground);
    QCOMPARE(image.pixelColor(404, y0 - 3), kBackground);
}

void tst_CCTPickerWidget::outlineAndHighlight()
{
    Strip s;
    const QImage plain = s.render();
    QCOMPARE(plain.pixelColor(0, 10), kDarkGray);
    QCOMPARE(plain.pixelColor(421, 10), kDarkGray);
    QCOMPARE(plain.pixelColor(100, 0), kDarkGray);
    QCOMPARE(plain.pixelColor(100, 39), kDarkGray);
    QCOMPARE(plain.pixelColor(1, 10), kBackground);

    // The strip's rings lie inward: black, white, dark grey.
    QImage image(422, 40, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        // The painter lives in its own scope so that painting has ended before the pixels are
        // read.
        QPainter painter(&image);
        // The corners are inclusive, which makes the rectangle 421 by 39. A one-pixel pen draws
        // its right and bottom edges one further, at 421 and 39, the last column and row of the
        // image.
        s.strip.drawSelectedHighlightBorder(painter, QRect(QPoint(0, 0), QPoint(420, 38)));
    }
    // Indexed by distance from the edge. The background entry at the end proves that there are
    // exactly three rings.
    const QColor row[] = {Qt::black, Qt::white, kDarkGray, kBackground};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(image.pixelColor(i, 20), row[i]);
        QCOMPARE(image.pixelColor(421 - i, 20), row[i]);
        QCOMPARE(image.pixelColor(200, i), row[i]);
        QCOMPARE(image.pixelColor(200, 39 - i), row[i]);
    }
}

void tst_CCTPickerWidget::focusedPaintsRings()
{
    Strip s;
    s.strip.show();
    s.strip.setFocus();
    // The focus is real only in an active window, so the test waits before it grabs.
    QVERIFY(QTest::qWaitForWindowActive(&s.strip));
    QVERIFY(s.strip.hasFocus());
    const QImage image = s.render();
    // At another ratio image pixels would no longer match widget coordinates and the samples would
    // miss the rings.
    QCOMPARE(image.devicePixelRatio(), 1.0);
    const QColor row[] = {Qt::black, Qt::white, kDarkGray, kBackground};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(image.pixelColor(i, 20), row[i]);
        QCOMPARE(image.pixelColor(421 - i, 20), row[i]);
    }
}

void tst_CCTPickerWidget::disabledVeil()
{
    Strip s;
    s.strip.setEnabled(false);
    const QImage image = s.render();
    // Black at alpha 100 over the background.
    const QColor veiled = image.pixelColor(100, 10);
    // Black at 100 of 255 leaves 155 / 255 of the background: red 40 becomes 24 and blue 160
    // becomes 97.
    QCOMPARE(veiled.red(), qRound(kBackground.red() * 155 / 255.0));
    QCOMPARE(veiled.blue(), qRound(kBackground.blue() * 155 / 255.0));
}

void tst_CCTPickerWidget::textColour_data()
{
    QTest::addColumn<double>("intensity");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("0.4") << 0.4 << QColor(Qt::white);
    // 0.5 already counts as bright, so the change from white to black text lies above 0.4 and at
    // or below 0.5.
    QTest::newRow("0.5") << 0.5 << QColor(Qt::black);
    QTest::newRow("1.0") << 1.0 << QColor(Qt::black);
}

void tst_CCTPickerWidget::textColour()
{
    QFETCH(double, intensity);
    QFETCH(QColor, expected);
    Strip s;
    s.strip.setIntensity(intensity);
    QCOMPARE(s.strip.textColor(), expected);
    const QImage image = s.render();
    // The end texts: "10000 K" from x = 9 and "2000 K" ending near w - 10,
    // baselines at y = 18.
    int maxTextPixels = 0;
    int minTextPixels = 0;
    // Counts pixels of exactly the text colour. Smoothed glyph edges do not match, so the test
    // asks for more than 20 hits instead of a fixed shape.
    for (int y = 2; y <= 19; ++y) {
        for (int x = 9; x < 80; ++x)
            maxTextPixels += image.pixelColor(x, y) == expected;
        for (int x = 340; x < 412; ++x)
            minTextPixels += image.pixelColor(x, y) == expected;
    }
    QVERIFY2(maxTextPixels > 20, qPrintable(QString::number(maxTextPixels)));
    QVERIFY2(minTextPixels > 20, qPrintable(QString::number(minTextPixels)));
    // Column 150 lies between the two texts. It keeps the plain background even at intensity 0.4,
    // so the intensity changes the text but does not dim the strip.
    for (int y = 2; y <= 19; ++y)
        QCOMPARE(image.pixelColor(150, y), kBackground);
}

// Label positions come from text advances: they are reproducible only with
// the font the canvases name (fonts-liberation).
void tst_CCTPickerWidget::labelFontInstalled()
{
    // A font that is not installed is silently replaced. QFontInfo reports the family actually in
    // use, which exposes the replacement.
    const QFontInfo info(QFont(QString::fromLatin1(CCTPickerWidget::FontFamily), 12));
    QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
}

QTEST_MAIN(tst_CCTPickerWidget)
#include "tst_cctpickerwidget.moc"
