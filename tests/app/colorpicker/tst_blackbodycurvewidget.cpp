/*
 * Drives the canvas with synthetic presses, moves and keys and compares what it emits, what it
 * stores and what it paints with values worked out from the shared ColorScreenRepresentation.
 * Positions pass through three spaces: chromaticity, pixels of the base image and widget points.
 * The helpers convert between them so that an expectation can be stated in whichever space is
 * exact. The Canvas fixture supplies a sized, editable widget, and a QSignalSpy counts
 * colorChanged, which separates user edits (counted) from programmatic changes (silent). Data
 * functions supply rows to the test of the same name.
 */
#include "BlackBodyCurveWidget.h"
#include "CCTImageUtils.h"
#include "ColorScreenRepresentation.h"
#include "FocusClickRows.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using ZQColorPickerLib::BlackBodyCurveWidget;

namespace {

// The instance is shared by the tests and not owned here, so expectations and canvas work from the
// same base image and valid area.
ColorScreenRepresentation *rep()
{
    return ColorScreenRepresentation::instance();
}

// Takes one recorded colorChanged emission, whose first argument is the colour.
QPointF xyOf(const QList<QVariant> &args)
{
    const ZQColor c = args.at(0).value<ZQColor>();
    return QPointF(c.getx(), c.gety());
}

// The base-image vertex of the valid area nearest to p, found by brute force.
QPoint nearestVertex(QPoint p)
{
    const QPolygon &area = rep()->validator().validScreenArea();
    QPoint best;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QPoint &v : area) {
        // Squares are taken in 64 bits so that they cannot overflow, and no root is needed to
        // compare distances. On a tie the strict comparison keeps the earlier vertex, and an empty
        // area would give (0, 0).
        const qint64 dx = v.x() - p.x();
        const qint64 dy = v.y() - p.y();
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = v;
        }
    }
    return best;
}

// Passing the unscaled image gives base pixels whatever the canvas size, so the result can be
// compared with the valid area's vertices.
QPoint basePointOf(QPointF xy)
{
    return rep()->getPointFromxy(xy.x(), xy.y(), rep()->getImage());
}

// Inside the valid area, or within a pixel of one of its vertices (the
// chromaticity of a vertex goes through the pixels of the scaled image).
bool onOrInsideArea(QPoint base)
{
    // With a nearest vertex at (100, 200), (101, 199) passes even when the polygon test rejects
    // it, while (102, 200) must be inside the polygon.
    const QPoint v = nearestVertex(base);
    return rep()->pointIsWithinValidxyScreenArea(base)
        || (std::abs(v.x() - base.x()) <= 1 && std::abs(v.y() - base.y()) <= 1);
}

// The tolerance applies to each axis separately, so a diagonal neighbour also counts as near.
bool nearPoint(QPoint a, QPoint b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
}

// Straight-line distance in chromaticity units, not in pixels.
double xyDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// A canvas at the picture's own size (scale 1, offset 0) or smaller.
struct Canvas
{
    explicit Canvas(QSize size = QSize(1600, 1206))
    {
        canvas.resize(size);
        // A hidden widget gets its resize event only when shown.
        QResizeEvent resize(size, QSize());
        // Sent synchronously, so the picture is already scaled to the new size when the
        // constructor returns and tests can ask for positions at once.
        QCoreApplication::sendEvent(&canvas, &resize);
        // A new canvas starts with editing off, and a press would then emit nothing.
        canvas.setEditingEnabled(true);
    }
    // Grabbing paints the widget even while hidden. The fixed format keeps pixel comparisons
    // independent of the format the grab returns.
    QImage render() { return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Top left corner of the picture in the widget. Add it to go from a pixel of the scaled image
    // to a widget point, subtract it to go back.
    QPoint offset() const { return {canvas.getScreenImageXPosition(), canvas.getScreenImageYPosition()}; }
    BlackBodyCurveWidget canvas;
};

} // namespace

// Qt Test finds the tests as private slots and runs them in declaration order. A slot ending in
// _data is not a test itself but fills the table for its namesake. Each test builds its own
// canvas, so no widget state carries over.
class tst_BlackBodyCurveWidget : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void scaledCentred_data();
    void scaledCentred();
    void pressInValidArea();
    void pressOutsideValidAreaSnapsToVertex_data();
    void pressOutsideValidAreaSnapsToVertex();
    void pressOutsidePicture();
    void pressNeedsEditing();
    void focusClickThenEdit_data();
    void focusClickThenEdit();
    void setColorOutsideSnapsSilently();
    void setCCTAndTint();
    void primaryMoves_data();
    void primaryMoves();
    void arrowKeysStayInArea_data();
    void arrowKeysStayInArea();
    void outlineAndMarker();
    void intensityVeil_data();
    void intensityVeil();
    void disabledVeil();
    void outOfRangeWarning();
    void highlightRings();
    void zeroSizeStaysFinite();
};

void tst_BlackBodyCurveWidget::initialState()
{
    // A bare widget instead of the fixture, because the fixture turns editing on and would hide
    // the default checked last.
    BlackBodyCurveWidget canvas;
    double x = 0;
    double y = 0;
    QVERIFY(ColorScreenRepresentation::getxyFromCCTAndTint(4000, 0, x, y));
    QCOMPARE(canvas.getx(), x);
    QCOMPARE(canvas.gety(), y);
    QVERIFY(canvas.isInRange());
    QCOMPARE(canvas.getEditingEnabled(), false);
}

void tst_BlackBodyCurveWidget::scaledCentred_data()
{
    // The picture keeps its 1600 x 1206 shape and is centred, with fractions dropped. For 800 x
    // 600 the height limits: 600 / 1206 * 1600 gives 796, leaving (800 - 796) / 2 = 2 at the left.
    // For 400 x 900 the width limits: 400 / 1600 * 1206 = 301.5 becomes 301, and (900 - 301) / 2 =
    // 299.5 becomes 299.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("full") << QSize(1600, 1206) << QSize(1600, 1206) << QPoint(0, 0);
    QTest::newRow("800 x 600") << QSize(800, 600) << QSize(796, 600) << QPoint(2, 0);
    QTest::newRow("wide") << QSize(1000, 300) << QSize(398, 300) << QPoint(301, 0);
    QTest::newRow("tall") << QSize(400, 900) << QSize(400, 301) << QPoint(0, 299);
}

void tst_BlackBodyCurveWidget::scaledCentred()
{
    QFETCH(QSize, size);
    QFETCH(QSize, image);
    QFETCH(QPoint, offset);
    Canvas c(size);
    QCOMPARE(c.canvas.scaledImage().size(), image);
    QCOMPARE(c.offset(), offset);
    // The marker follows the scale: |dx| + |dy| between 2700 K and 2800 K.
    QImage scaled = c.canvas.scaledImage();
    const QPoint a = rep()->getPointFromCCTAndTint(2700, 0, &scaled);
    const QPoint b = rep()->getPointFromCCTAndTint(2800, 0, &scaled);
    QCOMPARE(c.canvas.getPositionIndicatorSize(&scaled), std::abs(a.x() - b.x()) + std::abs(a.y() - b.y()));
}

void tst_BlackBodyCurveWidget::pressInValidArea()
{
    Canvas c(QSize(800, 600));
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    const QPoint p = c.canvas.getScreenPointFromxy(0.40, 0.39);
    QVERIFY(c.canvas.isPointWithinValidxyBorder(p));
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), 1);
    const ZQColor emitted = spy.at(0).at(0).value<ZQColor>();
    QCOMPARE(emitted.spec(), ZQColor::Yxy);
    QCOMPARE(emitted.getY(), 0.0); // brightness is the host's
    // Quantised to the scaled image's pixels.
    QVERIFY(xyDistance(xyOf(spy.at(0)), QPointF(0.40, 0.39)) < 0.002);
    // The stored chromaticity must map back to the pressed pixel, or the marker would be drawn
    // beside the pointer.
    QCOMPARE(c.canvas.getScreenPointFromxy(c.canvas.getx(), c.canvas.gety()), p);
}

void tst_BlackBodyCurveWidget::pressOutsideValidAreaSnapsToVertex_data()
{
    // The points are on a canvas at scale 1 with no offset, so they are base image pixels too.
    // They lie on the picture but outside the valid area.
    QTest::addColumn<QPoint>("point");
    QTest::newRow("top right") << QPoint(1590, 10);
    QTest::newRow("top left") << QPoint(10, 10);
    QTest::newRow("bottom middle") << QPoint(800, 1200);
    QTest::newRow("bottom right") << QPoint(1500, 1150);
}

void tst_BlackBodyCurveWidget::pressOutsideValidAreaSnapsToVertex()
{
    QFETCH(QPoint, point);
    Canvas c;
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    const QPoint p = point;
    double x = 0;
    double y = 0;
    c.canvas.getxyFromScreenPoint(p, x, y);
    const QPointF xy(x, y);
    // These two checks secure the precondition: a point off the picture would be ignored, and one
    // inside the area would not be snapped.
    QVERIFY(c.canvas.isPointWithinImageBorder(p));
    QVERIFY(!c.canvas.isPointWithinValidxyBorder(p));
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), 1);
    // Scale 1: the emitted chromaticity sits on the nearest vertex.
    const QPoint vertex = nearestVertex(basePointOf(xy));
    QVERIFY(nearPoint(basePointOf(xyOf(spy.at(0))), vertex));
    // A snapped press counts as in range, unlike a colour set with a false flag.
    QVERIFY(c.canvas.isInRange());
}

void tst_BlackBodyCurveWidget::pressOutsidePicture()
{
    Canvas c(QSize(1000, 300)); // picture from x = 301 to 698
    const double x0 = c.canvas.getx();
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    // Left of the picture, so it must not start a drag; the later moves across the picture then
    // have nothing to continue.
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(&c.canvas, QPoint(500, 150));
    // Built by hand to state the held left button explicitly. The button argument is NoButton
    // because a move is not caused by a button.
    QMouseEvent drag(QEvent::MouseMove, QPointF(500, 150), QPointF(500, 150), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&c.canvas, &drag);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(c.canvas.getx(), x0);
    // A drag that starts inside moves the marker until it leaves the picture.
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, QPoint(450, 150));
    QCOMPARE(spy.count(), 1);
    QCoreApplication::sendEvent(&c.canvas, &drag);
    QCOMPARE(spy.count(), 2);
    QMouseEvent out(QEvent::MouseMove, QPointF(900, 150), QPointF(900, 150), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&c.canvas, &out);
    // Leaving the picture ends the drag: x = 900 is beyond 698, and returning to x = 500 with the
    // button still held emits nothing more. The count stays at one press plus one move.
    QCoreApplication::sendEvent(&c.canvas, &drag);
    QCOMPARE(spy.count(), 2);
}

void tst_BlackBodyCurveWidget::pressNeedsEditing()
{
    Canvas c(QSize(800, 600));
    // Undoes the fixture's setting to get the state before a first click.
    c.canvas.setEditingEnabled(false);
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    const QPoint p = c.canvas.getScreenPointFromxy(0.40, 0.39);
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), 0);
    // The release turns editing on, not the press, so the first click as a whole changes no
    // colour.
    QTest::mouseRelease(&c.canvas, Qt::LeftButton, {}, p);
    QCOMPARE(c.canvas.getEditingEnabled(), true);
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), 1);
}

void tst_BlackBodyCurveWidget::focusClickThenEdit_data()
{
    // The shared helper has to define the columns button, modifiers and firstPressEdits, which the
    // test fetches by name.
    addFocusClickRows();
}

void tst_BlackBodyCurveWidget::focusClickThenEdit()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, firstPressEdits);
    QWidget window;
    window.resize(420, 360);
    // Holds the focus first, so that the press on the canvas is also the click that gives it
    // focus.
    QLineEdit other(&window);
    other.setGeometry(0, 320, 100, 20);
    BlackBodyCurveWidget canvas(&window);
    // At this size the picture is 400 x 301 with no side margin, so columns 0 and 399 of row 150
    // are its edges. The canvas sits at the window's origin, which lets the same point serve for
    // presses sent to the window.
    canvas.setGeometry(0, 0, 400, 302);
    window.show();
    other.setFocus();
    // Focus is only real in an active window, and the hasFocus check below depends on it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy spy(&canvas, &BlackBodyCurveWidget::colorChanged);
    const QPoint p = canvas.getScreenPointFromxy(0.40, 0.39);
    QWindow *w = window.windowHandle();
    QTest::mousePress(w, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), p);
    QVERIFY(canvas.hasFocus());
    // The first press adds one emission only in rows where it may edit. The second, plain left
    // press always adds one, giving 2 or 1 in total.
    QCOMPARE(spy.count(), firstPressEdits ? 1 : 0);
    QTest::mouseRelease(w, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), p);
    QVERIFY(canvas.getEditingEnabled());
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QCOMPARE(spy.count(), firstPressEdits ? 2 : 1);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);

    // Focused, the canvas draws its rings inside the picture's edge.
    const QImage image = canvas.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // With a ratio of 1, image pixels and widget points coincide, as the ring checks assume.
    QCOMPARE(image.devicePixelRatio(), 1.0);
    const QColor grey(128, 128, 128);
    // From the edge inwards, one pixel each; the right side is the mirror image.
    const QColor ring[] = {Qt::black, grey, Qt::white, grey};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(image.pixelColor(i, 150), ring[i]);
        QCOMPARE(image.pixelColor(399 - i, 150), ring[i]);
    }
}

void tst_BlackBodyCurveWidget::setColorOutsideSnapsSilently()
{
    Canvas c;
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    ZQColor green;
    green.setYxyF(0.5, 0.35, 0.55);
    c.canvas.setColor(green, false);
    // A colour set by the program must not be reported back, or a host that sets it in response to
    // colorChanged could loop.
    QCOMPARE(spy.count(), 0);
    QVERIFY(!c.canvas.isInRange());
    QVERIFY(
        nearPoint(basePointOf(QPointF(c.canvas.getx(), c.canvas.gety())), nearestVertex(basePointOf({0.35, 0.55}))));
    // Inside the area the chromaticity is kept as given.
    ZQColor inside;
    inside.setYxyF(0.5, 0.40, 0.39);
    c.canvas.setColor(inside, true);
    // Kept without rounding to a pixel, unlike a press, which passes through the scaled image.
    QCOMPARE(c.canvas.getx(), 0.40);
    QCOMPARE(c.canvas.gety(), 0.39);
    QCOMPARE(spy.count(), 0);
}

void tst_BlackBodyCurveWidget::setCCTAndTint()
{
    Canvas c;
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    c.canvas.setCCTAndTint(2000, 32767); // tint bounded to the CCT's maximum
    double x = 0;
    double y = 0;
    ColorScreenRepresentation::getxyFromCCTAndTint(2000, rep()->getMaxValidTintForCCT(2000), x, y);
    QCOMPARE(c.canvas.getx(), x);
    QCOMPARE(c.canvas.gety(), y);
    // No chromaticity is found for 12000 K, so the canvas holds 0, 0 and does not keep the
    // position set before.
    c.canvas.setCCTAndTint(12000, 0);
    QCOMPARE(c.canvas.getx(), 0.0);
    QCOMPARE(c.canvas.gety(), 0.0);
    QCOMPARE(spy.count(), 0);
}

void tst_BlackBodyCurveWidget::primaryMoves_data()
{
    // The move number selects the call in the test's switch. The points are the sRGB primaries,
    // and the sign is positive for a step towards the primary and negative for one away from it.
    QTest::addColumn<int>("move");
    QTest::addColumn<QPointF>("primary");
    QTest::addColumn<double>("sign");
    QTest::newRow("increaseRed") << 0 << QPointF(0.64, 0.33) << 1.0;
    QTest::newRow("decreaseRed") << 1 << QPointF(0.64, 0.33) << -1.0;
    QTest::newRow("increaseGreen") << 2 << QPointF(0.3, 0.6) << 1.0;
    QTest::newRow("decreaseGreen") << 3 << QPointF(0.3, 0.6) << -1.0;
    QTest::newRow("increaseBlue") << 4 << QPointF(0.15, 0.06) << 1.0;
    QTest::newRow("decreaseBlue") << 5 << QPointF(0.15, 0.06) << -1.0;
}

void tst_BlackBodyCurveWidget::primaryMoves()
{
    QFETCH(int, move);
    QFETCH(QPointF, primary);
    QFETCH(double, sign);
    Canvas c;
    c.canvas.setCCTAndTint(4500, 0);
    const QPointF start(c.canvas.getx(), c.canvas.gety());
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    switch (move) {
    case 0:
        c.canvas.increaseRed();
        break;
    case 1:
        c.canvas.decreaseRed();
        break;
    case 2:
        c.canvas.increaseGreen();
        break;
    case 3:
        c.canvas.decreaseGreen();
        break;
    case 4:
        c.canvas.increaseBlue();
        break;
    case 5:
        c.canvas.decreaseBlue();
        break;
    }
    QCOMPARE(spy.count(), 1);
    const QPointF end = xyOf(spy.last());
    // 0.002 along the line to the primary, give or take one base pixel.
    QImage *base = rep()->getImage();
    // Width of one base pixel in chromaticity units. The end point is rounded to a pixel, so the
    // step length can only be checked to about that precision.
    const double pixel = ColorScreenRepresentation::getxyRectWidth(rep()->getxyRect()) / base->width();
    QVERIFY2(std::abs(xyDistance(start, end) - 0.002) < 1.5 * pixel,
             qPrintable(QString::number(xyDistance(start, end))));
    // Length alone would also accept a step in the wrong direction. A step of 0.002 away from the
    // primary gives about -0.002, and times the sign -1 that is 0.002, above the limit of 0.0015,
    // which leaves room for rounding.
    const double towards = xyDistance(start, primary) - xyDistance(end, primary);
    QVERIFY2(towards * sign > 0.0015, qPrintable(QString::number(towards)));
}

void tst_BlackBodyCurveWidget::arrowKeysStayInArea_data()
{
    // The first four rows start at an end of the range and press towards the outside, where an
    // unchecked step would leave the valid area. The last row is an ordinary step from the middle.
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("tint");
    QTest::addColumn<int>("key");
    QTest::newRow("left at the cool end") << 10000 << 0 << int(Qt::Key_Left);
    QTest::newRow("down at the cool end") << 10000 << -32767 << int(Qt::Key_Down);
    QTest::newRow("right at the warm end") << 2000 << 0 << int(Qt::Key_Right);
    QTest::newRow("up at the warm top") << 2000 << 32767 << int(Qt::Key_Up);
    QTest::newRow("up in the middle") << 4000 << 0 << int(Qt::Key_Up);
}

void tst_BlackBodyCurveWidget::arrowKeysStayInArea()
{
    QFETCH(int, cct);
    QFETCH(int, tint);
    QFETCH(int, key);
    Canvas c;
    c.canvas.setCCTAndTint(cct, tint);
    QSignalSpy spy(&c.canvas, &BlackBodyCurveWidget::colorChanged);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Events are created accepted. Clearing the flag first means that the acceptance checked below
    // was set while the key was delivered.
    press.setAccepted(false);
    QCoreApplication::sendEvent(&c.canvas, &press);
    QVERIFY(press.isAccepted());
    // A key may emit more than once, so only the final colour is checked.
    QVERIFY(spy.count() >= 1);
    const QPoint base = basePointOf(xyOf(spy.last()));
    QVERIFY2(onOrInsideArea(base), qPrintable(QStringLiteral("%1, %2").arg(base.x()).arg(base.y())));
}

void tst_BlackBodyCurveWidget::outlineAndMarker()
{
    Canvas c(QSize(800, 600)); // picture at x 2 to 797
    c.canvas.setCCTAndTint(4000, 0);
    const QImage image = c.render();
    const QColor darkGray(Qt::darkGray);
    // The outline lies on the picture's own edge pixels: columns 2 and 797 at the sides, rows 0
    // and 599 at top and bottom, since the picture fills the height.
    QCOMPARE(image.pixelColor(2, 300), darkGray);
    QCOMPARE(image.pixelColor(797, 300), darkGray);
    QCOMPARE(image.pixelColor(400, 0), darkGray);
    QCOMPARE(image.pixelColor(400, 599), darkGray);
    QImage scaled = c.canvas.scaledImage();
    const QPoint centre = rep()->getPointFromxy(c.canvas.getx(), c.canvas.gety(), &scaled) + c.offset();
    // White at alpha 220 over the picture.
    const QColor under = scaled.pixelColor(centre - c.offset());
    const QColor shown = image.pixelColor(centre);
    // White at alpha 220 contributes 220 and the picture 35 / 255 of its own value: a red of 200
    // gives 220 + 27.5, about 247. Two levels are allowed for rounding.
    QVERIFY(std::abs(shown.red() - qRound(220 + under.red() * 35 / 255.0)) <= 2);
    const int m = c.canvas.getPositionIndicatorSize(&scaled);
    // The rim is dark, the picture just outside it untouched.
    const QPoint rim = centre + QPoint(0, -m / 2);
    QVERIFY(qGray(image.pixel(rim)) < qGray(image.pixel(centre)) - 60);
    const QPoint outside = centre + QPoint(0, -m / 2 - 3);
    QCOMPARE(image.pixelColor(outside), scaled.pixelColor(outside - c.offset()));
}

void tst_BlackBodyCurveWidget::intensityVeil_data()
{
    // The share left is 0.3 + 0.7 * intensity, so 0.5 keeps 0.65 and even zero intensity leaves
    // the picture visible at 0.3.
    QTest::addColumn<double>("intensity");
    QTest::addColumn<double>("kept"); // share of the picture's brightness left
    QTest::newRow("1.0") << 1.0 << 1.0;
    QTest::newRow("0.5") << 0.5 << 0.65;
    QTest::newRow("0.0") << 0.0 << 0.3;
}

void tst_BlackBodyCurveWidget::intensityVeil()
{
    QFETCH(double, intensity);
    QFETCH(double, kept);
    Canvas c(QSize(800, 600));
    c.canvas.setIntensity(intensity);
    const QImage image = c.render();
    const QImage &scaled = c.canvas.scaledImage();
    for (const QPoint p : {QPoint(100, 100), QPoint(400, 500), QPoint(700, 50)}) {
        const QColor under = scaled.pixelColor(p - c.offset());
        const QColor shown = image.pixelColor(p);
        QVERIFY(std::abs(shown.red() - under.red() * kept) <= 2);
        QVERIFY(std::abs(shown.green() - under.green() * kept) <= 2);
    }
}

void tst_BlackBodyCurveWidget::disabledVeil()
{
    Canvas c(QSize(800, 600));
    // The false flag would bring up the yellow warning on an enabled canvas; disabling has to
    // suppress it.
    c.canvas.setColor(ZQColor(0.35, 0.55), false);
    c.canvas.setIntensity(0.0); // ignored while disabled
    c.canvas.setEnabled(false);
    const QImage image = c.render();
    const QImage &scaled = c.canvas.scaledImage();
    int yellow = 0;
    for (int y = 500; y < 600; ++y)
        for (int x = 500; x < 797; ++x)
            yellow += image.pixelColor(x, y) == QColor(Qt::yellow);
    QCOMPARE(yellow, 0);
    // Equal to black at alpha 108, which keeps about 0.576, so a red of 200 becomes about 115. If
    // the veil for zero intensity were added, only about 0.17 would be left and the check would
    // fail.
    const double kept = 1.0 - 108.0 / 255;
    for (const QPoint p : {QPoint(100, 100), QPoint(400, 500)}) {
        QVERIFY(std::abs(image.pixelColor(p).red() - scaled.pixelColor(p - c.offset()).red() * kept) <= 2);
    }
}

void tst_BlackBodyCurveWidget::outOfRangeWarning()
{
    Canvas c(QSize(800, 600));
    // Renders afresh on each call and counts yellowish pixels at the bottom right. Thresholds are
    // used instead of an exact colour so that blended edge pixels count as well.
    auto countYellow = [&c]() {
        const QImage image = c.render();
        int n = 0;
        for (int y = 500; y < 600; ++y)
            for (int x = 450; x < 797; ++x) {
                const QColor p = image.pixelColor(x, y);
                n += p.red() > 200 && p.green() > 180 && p.blue() < 60;
            }
        return n;
    };
    // Baseline: the picture itself has no such pixels there, so a later count comes from the
    // warning.
    QCOMPARE(countYellow(), 0);
    // This colour is inside the valid area, so it is the flag and not the position that brings up
    // the warning. The press below puts the canvas back in range.
    c.canvas.setColor(ZQColor(0.40, 0.39), false);
    QVERIFY(countYellow() > 40);
    QTest::mousePress(&c.canvas, Qt::LeftButton, {}, c.canvas.getScreenPointFromxy(0.40, 0.39));
    QVERIFY(c.canvas.isInRange());
    QCOMPARE(countYellow(), 0);
}

void tst_BlackBodyCurveWidget::highlightRings()
{
    BlackBodyCurveWidget canvas;
    QImage image(22, 22, QImage::Format_RGB32);
    image.fill(Qt::blue);
    {
        // The painter's scope ends before the pixels are read, so drawing on the image is finished
        // by then.
        QPainter painter(&image);
        canvas.drawSelectedHighlightBorder(painter, QRect(QPoint(5, 5), QPoint(14, 14)));
    }
    const QColor g(128, 128, 128);
    const QColor b(Qt::blue);
    // The rectangle spans 5 to 14 inclusive. The innermost grey ring lies on those columns and the
    // other three go outwards, to black at 2 and 17. The inside, 6 to 13, must stay blue.
    const QColor ring[] = {b, b, Qt::black, g, Qt::white, g, b, b, b, b, b, b, b, b, g, Qt::white, g, Qt::black, b};
    for (int x = 0; x < 19; ++x)
        QCOMPARE(image.pixelColor(x, 10), ring[x]);
}

// Without pixels to map through, positions still snap and never become NaN.
void tst_BlackBodyCurveWidget::zeroSizeStaysFinite()
{
    Canvas c(QSize(0, 0));
    // Confirms that there is no scaled image, so the calls below have to work without its width or
    // height.
    QVERIFY(c.canvas.scaledImage().isNull());
    c.canvas.setColor(ZQColor(0.35, 0.55), false);
    QVERIFY(std::isfinite(c.canvas.getx()) && std::isfinite(c.canvas.gety()));
    // Snapping is still checked against the base image, which does not depend on the widget's
    // size.
    QVERIFY(onOrInsideArea(basePointOf({c.canvas.getx(), c.canvas.gety()})));
    c.canvas.decreaseRed();
    c.canvas.moveLeft();
    QVERIFY(std::isfinite(c.canvas.getx()) && std::isfinite(c.canvas.gety()));
    // Painting at zero size only has to complete; there are no pixels to compare.
    c.render();
}

// Supplies a main with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(tst_BlackBodyCurveWidget)
#include "tst_blackbodycurvewidget.moc"
