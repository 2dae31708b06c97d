/*
 * Drives a zoomed hue and saturation grid, and the zoom buttons and slider that go with it,
 * through direct calls, synthetic mouse and key events and grabbed pixels. Columns step the hue
 * and rows the saturation around a centre colour, and the selection is kept as an offset from that
 * centre. Tests aim at cells with cell() and attach their signal spies after the setup, so that
 * setup changes are not counted. The expected numbers follow from a 14-pixel cell pitch and, at
 * level 1, steps of 13 in hue and 9 in saturation.
 */
#include "HsbSpectrumZoomWidget.h"
#include "ZoomControlWidget.h"

#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

using namespace ZQColorPickerLib;

namespace {

// 200 x 200: 13 x 13 cells, centre (100, 100), grid rectangle (9, 9)-(191, 191).
struct Grid
{
    // The default colour lies far enough from the range ends that the whole 13 x 13 grid is valid
    // at level 1: hues run from 180 - 78 = 102 to 258 and saturations from 128 - 54 = 74 to 182.
    // Tests of the ends pass a hue or saturation close to a limit instead.
    explicit Grid(int hue = 180, int saturation = 128, int value = 200, int level = 1, QSize size = {200, 200})
    {
        grid.resize(size);
        grid.setZoomLevel(level);
        grid.setColor(ZQColor::fromHsv8(hue, saturation, value));
        // Without this the first click would only switch editing on and pick nothing, as
        // focusClickOnlyEnablesEditing() shows.
        grid.setEditingEnabled(true);
    }
    // RGB32 carries no alpha, so the pixels read back are opaque and compare equal to plain QColor
    // values.
    QImage render() { return grid.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Samples 5 pixels from the cell's centre on both axes, still within the 6 pixels a cell
    // extends to each side. Zero counts as positive: cell (1, 0) is centred at (114, 100), so the
    // pixel read is (119, 105).
    QColor cellPixel(const QImage &img, int column, int row) const
    {
        const QPoint c = grid.getSquareCenter(column, row);
        // Inside the cell, on its side away from the centre cell's highlight.
        return img.pixelColor(c.x() + (column < 0 ? -5 : 5), c.y() + (row < 0 ? -5 : 5));
    }
    // A pick needs a press and a release, both on valid cells, so the two events are sent together
    // at the same point.
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(&grid, button, Qt::NoModifier, p);
        QTest::mouseRelease(&grid, button, Qt::NoModifier, p);
    }
    HsbSpectrumZoomWidget grid;
};

// Works out a cell's centre from the layout numbers and not through getSquareCenter(), so the
// clicks do not depend on the geometry under test. It holds only for a 200 x 200 widget; cell(2,
// -1) is (128, 86).
QPoint cell(int column, int row)
{
    return QPoint(100 + 14 * column, 100 + 14 * row);
}

} // namespace

// Qt Test runs the private slots in turn and repeats a slot for each row of its _data partner. The
// class has no data members, so the tests share no state through it and each builds its own
// widgets.
class tst_HsbSpectrumZoomWidget : public QObject
{
    Q_OBJECT

private slots:
    void gridSize_data();
    void gridSize();
    void hitTesting_data();
    void hitTesting();
    void stepTable();
    void hueEnds_data();
    void hueEnds();
    void colourWithoutHue();
    void saturationEnds();
    void setColorResetsSelectionSilently();
    void clickPicks();
    void clickOnInvalidOrOffGridIgnored();
    void focusClickOnlyEnablesEditing();
    void pressShortMoveReleasePicksReleaseCell();
    void arrowKeys();
    void rightAtEdgeScrolls();
    void movesStopAtRangeEnds();
    void zoomLevelKeepsSelection();
    void zoomArea();
    void resizeSizesControlAndEmits();
    void disabled();
    void highlightPainting();

    void zoomControl();
};

// The expected counts are odd, which leaves one cell in the middle. 13 columns take 14 * 13 + 1 =
// 183 pixels, and four focus ring pixels on each side make 191: that fits in 200 but not in 190,
// where 11 columns are expected. The smallest widths still give one column, and the largest stops
// at 999 although 20000 pixels would hold more.
void tst_HsbSpectrumZoomWidget::gridSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("200") << 200 << 13;
    QTest::newRow("190") << 190 << 11;
    QTest::newRow("11") << 11 << 1;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("40") << 40 << 1;
    QTest::newRow("54") << 54 << 3;
    QTest::newRow("huge") << 20000 << 999;
}

void tst_HsbSpectrumZoomWidget::gridSize()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    HsbSpectrumZoomWidget grid;
    // The height is the same in every row: five rows need 71 pixels plus the rings, while seven
    // would need 99 plus 8, which is more than 100.
    grid.resize(width, 100);
    QCOMPARE(grid.zoomWidthInSquares(), columns);
    QCOMPARE(grid.maxGridXOffset(), columns / 2);
    QCOMPARE(grid.zoomHeightInSquares(), 5);
    const QRect r = grid.getBackgroundGridRect();
    QCOMPARE(r.width(), 14 * columns + 1);
    // The rectangle is centred on width / 2 and may start left of the widget. At width 11 the
    // single column gives 5 - 7 = -2.
    QCOMPARE(r.left(), width / 2 - 7 * columns);
    QCOMPARE(r.height(), 14 * 5 + 1);
    // Narrower than the grid rectangle: painted centred and clipped.
    grid.setZoomLevel(1);
    grid.setColor(ZQColor::fromHsv8(120, 200, 255));
    const QImage img = grid.grab().toImage();
    QCOMPARE(img.width(), width);
    if (width == 11)
        QCOMPARE(img.pixelColor(5, 50).rgb(), ZQColor::fromHsv8(120, 200, 255).getQColor().rgb());
}

// A cell reaches 6 pixels to each side of its centre, and an offset of 7 already belongs to the
// next one: x = 106 is column 0, x = 107 is column 1. The edge lines at 9 and 191 round to the
// non-existent row -7 and column 7 and are off the grid, while 10 and 190 are on it.
void tst_HsbSpectrumZoomWidget::hitTesting_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("onGrid");
    QTest::newRow("centre") << QPoint(100, 100) << 0 << 0 << true;
    QTest::newRow("+6") << QPoint(106, 94) << 0 << 0 << true;
    QTest::newRow("+7") << QPoint(107, 93) << 1 << -1 << true;
    QTest::newRow("right-most") << QPoint(190, 100) << 6 << 0 << true;
    QTest::newRow("past right") << QPoint(191, 100) << 7 << 0 << false;
    QTest::newRow("past top") << QPoint(100, 9) << 0 << -7 << false;
    QTest::newRow("top row") << QPoint(100, 10) << 0 << -6 << true;
}

void tst_HsbSpectrumZoomWidget::hitTesting()
{
    QFETCH(QPoint, point);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(bool, onGrid);
    Grid g;
    // 99 is not an expected result, so an output argument that was left unwritten would fail the
    // comparison.
    int c = 99, r = 99;
    g.grid.calculateSelectedColorGridOffsets(point, c, r);
    QCOMPARE(c, column);
    QCOMPARE(r, row);
    QCOMPARE(g.grid.isPointOnGrid(point), onGrid);
}

// The arrays start at level -1, hence the index level + 1. Levels below 1 give the steps of level
// 1 (13 and 9) and level 10 gives those of level 9 (2 and 1), so a level out of range is limited
// and not rejected.
void tst_HsbSpectrumZoomWidget::stepTable()
{
    const int hue[] = {13, 13, 13, 11, 9, 8, 7, 6, 5, 3, 2, 2};
    const int sat[] = {9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1};
    for (int level = -1; level <= 10; ++level) {
        QCOMPARE(HsbSpectrumZoomWidget::hueStepForZoomLevel(level), hue[level + 1]);
        QCOMPARE(HsbSpectrumZoomWidget::saturationStepForZoomLevel(level), sat[level + 1]);
    }
    HsbSpectrumZoomWidget grid;
    // A new grid reports level 0, below the minimum of 1. This is why the other tests set a level
    // explicitly before they rely on the steps.
    QCOMPARE(grid.getZoomLevel(), 0);
    QCOMPARE(grid.minNumZoomLevel(), 1);
    QCOMPARE(grid.maxNumZoomLevel(), 9);
    QCOMPARE(grid.getCenterColor().hue8(), 0);
}

// The first step that passes a range end lands on the end itself, and the steps after it are
// invalid. From 350, one column right would be 363 and becomes 359, and two columns right is -1.
// If the end is reached exactly, as with 346 + 13 = 359, the next column is already invalid.
void tst_HsbSpectrumZoomWidget::hueEnds_data()
{
    QTest::addColumn<int>("centre");
    QTest::addColumn<QList<int>>("hues"); // columns -2..+2, -1 = invalid
    QTest::newRow("350") << 350 << QList<int>{324, 337, 350, 359, -1};
    QTest::newRow("0") << 0 << QList<int>{-1, -1, 0, 13, 26};
    QTest::newRow("10") << 10 << QList<int>{-1, 0, 10, 23, 36};
    QTest::newRow("346: 359 exactly") << 346 << QList<int>{320, 333, 346, 359, -1};
    QTest::newRow("13: 0 exactly") << 13 << QList<int>{-1, 0, 13, 26, 39};
}

void tst_HsbSpectrumZoomWidget::hueEnds()
{
    QFETCH(int, centre);
    QFETCH(QList<int>, hues);
    Grid g(centre);
    const QImage img = g.render();
    for (int c = -2; c <= 2; ++c) {
        const int want = hues[c + 2];
        QCOMPARE(g.grid.isValidSquare(c, 0), want >= 0);
        // The same answer is expected by cell offset and by pixel position, which ties validity to
        // the hit testing.
        QCOMPARE(g.grid.isValidSquareAt(cell(c, 0)), want >= 0);
        if (want < 0) {
            QCOMPARE(g.cellPixel(img, c, 0), QColor(Qt::darkGray));
        } else {
            QCOMPARE(g.grid.getColorInGrid(c, 0).hue8(), want);
            // The centre cell carries the selection highlight here, so its pixel is not compared.
            if (c != 0)
                QCOMPARE(g.cellPixel(img, c, 0).rgb(), QColor::fromHsv(want, 128, 200).rgb());
        }
    }
    // Everything further out is dark grey too.
    if (hues[4] < 0)
        QCOMPARE(g.cellPixel(img, 6, 0), QColor(Qt::darkGray));
}

// A grey has no hue and reports -1. That -1 still takes part in the column arithmetic: column 0 is
// limited to hue 0, column 1 is -1 + 13 = 12, and column -1 is invalid, so moveLeft() has nowhere
// to go and stays silent.
void tst_HsbSpectrumZoomWidget::colourWithoutHue()
{
    HsbSpectrumZoomWidget grid;
    grid.resize(200, 200);
    grid.setZoomLevel(1);
    grid.setColor(ZQColor::fromRgb8(90, 90, 90));
    QCOMPARE(grid.getCenterColor().hue8(), -1);
    QCOMPARE(grid.getColorInGrid(0, 0).hue8(), 0);
    QCOMPARE(grid.getColorInGrid(1, 0).hue8(), 12);
    QVERIFY(grid.isValidSquare(0, 0));
    QVERIFY(!grid.isValidSquare(-1, 0));
    QSignalSpy spy(&grid, &HsbSpectrumZoomWidget::colorChanged);
    grid.moveLeft();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(grid.getSelectedSquareXOffset(), 0);
}

void tst_HsbSpectrumZoomWidget::saturationEnds()
{
    Grid g(100, 250);
    // Rows above are more saturated: -1 reaches 255 once, -2 is invalid.
    QCOMPARE(g.grid.getColorInGrid(0, -1).saturation8(), 255);
    QVERIFY(g.grid.isValidSquare(0, -1));
    QVERIFY(!g.grid.isValidSquare(0, -2));
    QVERIFY(g.grid.isValidSquare(0, 6));
    // Six rows down lower the saturation by 6 * 9 = 54, giving 196.
    QCOMPARE(g.grid.getColorInGrid(0, 6).saturation8(), 250 - 54);
    // The lower end behaves like the upper one: 4 - 9 is limited to 0 in row 1, and row 2 is
    // invalid.
    Grid low(100, 4);
    QCOMPARE(low.grid.getColorInGrid(0, 1).saturation8(), 0);
    QVERIFY(low.grid.isValidSquare(0, 1));
    QVERIFY(!low.grid.isValidSquare(0, 2));
    // Both must be valid.
    Grid corner(355, 250);
    // Column 1 is limited to hue 359 and row -1 to saturation 255, so the cell is still valid. One
    // more step on either axis alone makes it invalid.
    QVERIFY(corner.grid.isValidSquare(1, -1));
    QVERIFY(!corner.grid.isValidSquare(2, -1));
    QVERIFY(!corner.grid.isValidSquare(1, -2));
}

void tst_HsbSpectrumZoomWidget::setColorResetsSelectionSilently()
{
    Grid g;
    // Moves the selection off the centre first, so that the later offset of 0 proves a reset and
    // not just the initial state.
    g.grid.setSelectedSquareXOffset(2);
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    // The alpha of 7 is there to be dropped: the grid keeps its centre colour opaque, so alpha8()
    // reads 255 afterwards.
    ZQColor c = ZQColor::fromHsv8(40, 100, 100, 7);
    g.grid.setCenterColor(c);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 0);
    QCOMPARE(g.grid.getCenterColor().alpha8(), 255);
    QCOMPARE(g.grid.getSelectedColor().hue8(), 40);
}

// The picked colour is the centre plus the offset times the step: two columns right give 180 + 26
// = 206 and one row up gives 128 + 9 = 137, while the value of 200 is carried over. Only the
// selection moves, not the grid.
void tst_HsbSpectrumZoomWidget::clickPicks()
{
    Grid g;
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    g.click(cell(2, -1));
    QCOMPARE(spy.count(), 1);
    const ZQColor c = spy.at(0).at(0).value<ZQColor>();
    QCOMPARE(c.spec(), ZQColor::Hsv);
    QCOMPARE(c.hue8(), 180 + 26);
    QCOMPARE(ZQColor(c).saturation8(), 128 + 9);
    QCOMPARE(ZQColor(c).value8(), 200);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 2);
    QCOMPARE(g.grid.getSelectedSquareYOffset(), -1);
    QCOMPARE(g.grid.getCenterColor().hue8(), 180); // the centre stays
}

void tst_HsbSpectrumZoomWidget::clickOnInvalidOrOffGridIgnored()
{
    Grid g(350);
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    // With the centre at hue 350, column 1 is the last valid one, so column 3 is dark grey.
    g.click(cell(3, 0)); // dark grey
    g.click(QPoint(195, 100)); // beside the grid
    QCOMPARE(spy.count(), 0);
    // Press on an invalid cell, release on a valid one: no pick either.
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, cell(3, 0));
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, cell(1, 0));
    QCOMPARE(spy.count(), 0);
}

// While editing is off, the first click is spent on switching it on and does not emit; the same
// click repeated then picks the cell. With highlighting disabled that state has no effect, and the
// first click picks at once.
void tst_HsbSpectrumZoomWidget::focusClickOnlyEnablesEditing()
{
    Grid g;
    g.grid.setEditingEnabled(false);
    QVERIFY(!g.grid.getEditingEnabled());
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    g.click(cell(1, 1));
    QCOMPARE(spy.count(), 0);
    QVERIFY(g.grid.getEditingEnabled());
    g.click(cell(1, 1));
    QCOMPARE(spy.count(), 1);
    // With highlighting off, editing counts as always on.
    Grid single;
    single.grid.setHighlightEnabled(false);
    single.grid.setEditingEnabled(false);
    QSignalSpy spy2(&single.grid, &HsbSpectrumZoomWidget::colorChanged);
    single.click(cell(-1, 0));
    QCOMPARE(spy2.count(), 1);
}

void tst_HsbSpectrumZoomWidget::pressShortMoveReleasePicksReleaseCell()
{
    Grid g;
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    const QPoint press(106, 100);
    // x = 106 is the last pixel of column 0 and x = 108 lies in column 1, so two pixels of
    // movement cross a cell border. The release position decides the pick, giving offset 1.
    const QPoint release(108, 100); // next cell, within the start-drag distance
    QVERIFY((release - press).manhattanLength() < QApplication::startDragDistance());
    QTest::mousePress(&g.grid, Qt::LeftButton, Qt::NoModifier, press);
    // The event is built by hand so that it reports the left button as held during the move, as in
    // a real press, move and release.
    QMouseEvent move(QEvent::MouseMove, QPointF(release), g.grid.mapToGlobal(QPointF(release)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g.grid, &move);
    QTest::mouseRelease(&g.grid, Qt::LeftButton, Qt::NoModifier, release);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 1);
}

// Each arrow key moves the selection by one cell and emits once. Left gives 180 - 13 = 167, and Up
// then adds 9 to the saturation while keeping that hue, so the second signal carries both changes.
// Another key, such as A, changes nothing.
void tst_HsbSpectrumZoomWidget::arrowKeys()
{
    Grid g;
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    QTest::keyClick(&g.grid, Qt::Key_Left);
    QTest::keyClick(&g.grid, Qt::Key_Up);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), -1);
    QCOMPARE(g.grid.getSelectedSquareYOffset(), -1);
    QCOMPARE(spy.at(1).at(0).value<ZQColor>().hue8(), 167);
    QCOMPARE(ZQColor(spy.at(1).at(0).value<ZQColor>()).saturation8(), 137);
    QTest::keyClick(&g.grid, Qt::Key_Right);
    QTest::keyClick(&g.grid, Qt::Key_Down);
    QCOMPARE(spy.count(), 4);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 0);
    QCOMPARE(g.grid.getSelectedSquareYOffset(), 0);
    QTest::keyClick(&g.grid, Qt::Key_A);
    QCOMPARE(spy.count(), 4);
}

void tst_HsbSpectrumZoomWidget::rightAtEdgeScrolls()
{
    Grid g(100);
    // Column 6 is the outermost one of 13, so the next step right cannot move the selection.
    g.grid.setSelectedSquareXOffset(6);
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    QTest::keyClick(&g.grid, Qt::Key_Right);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 6);
    // The grid scrolls under the selection: the centre goes from 100 to 113, the offset stays 6,
    // and the emitted hue is 113 + 78 = 191, again one step further than before.
    QCOMPARE(g.grid.getCenterColor().hue8(), 113);
    QCOMPARE(spy.at(0).at(0).value<ZQColor>().hue8(), 113 + 6 * 13);
    // Up at the top edge raises the centre saturation.
    g.grid.setSelectedSquareYOffset(-6);
    QTest::keyClick(&g.grid, Qt::Key_Up);
    QCOMPARE(g.grid.getSelectedSquareYOffset(), -6);
    QCOMPARE(ZQColor(g.grid.getCenterColor()).saturation8(), 137);
}

// Scrolling has limits too. When the selected colour already sits on the end of its range, a move
// in that direction leaves everything as it is and does not emit.
void tst_HsbSpectrumZoomWidget::movesStopAtRangeEnds()
{
    Grid g(359, 255);
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    g.grid.moveRight();
    g.grid.moveUp();
    QCOMPARE(spy.count(), 0);
    Grid low(0, 0);
    QSignalSpy spy2(&low.grid, &HsbSpectrumZoomWidget::colorChanged);
    low.grid.moveLeft();
    low.grid.moveDown();
    QCOMPARE(spy2.count(), 0);
}

// A level change keeps the selected colour and its offset and recomputes the centre. The click
// selects hue 206 and saturation 137 at (2, -1); with the level 9 steps of 2 and 1 the centre
// becomes 206 - 4 = 202 and 137 - 1 = 136. No signal is due, since the colour did not change.
void tst_HsbSpectrumZoomWidget::zoomLevelKeepsSelection()
{
    Grid g;
    g.click(cell(2, -1));
    const ZQColor selected = g.grid.getSelectedColor();
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    g.grid.setZoomLevel(9);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 2);
    QCOMPARE(g.grid.getSelectedSquareYOffset(), -1);
    QCOMPARE(g.grid.getSelectedColor(), selected);
    QCOMPARE(g.grid.getCenterColor().hue8(), 206 - 2 * 2);
    QCOMPARE(ZQColor(g.grid.getCenterColor()).saturation8(), 137 - 1);
    QCOMPARE(g.grid.getColorInGrid(2, -1).hue8(), 206);
}

// The area is given as fractions of the full spectrum, from the centre of the first cell to the
// centre of the last. The vertical axis is inverted because saturation grows upwards: the top is
// (255 - 128 - 54) / 255 = 73 / 255.
void tst_HsbSpectrumZoomWidget::zoomArea()
{
    Grid g(180, 128);
    const QRectF a = g.grid.getZoomArea();
    QCOMPARE(a.left(), (180 - 6 * 13) / 359.0);
    QCOMPARE(a.right(), (180 + 6 * 13) / 359.0);
    QCOMPARE(a.top(), (255 - 128 - 6 * 9) / 255.0);
    QCOMPARE(a.bottom(), (255 - 128 + 6 * 9) / 255.0);
    // Hue 5 - 78 and the top at 5 - 54 are both negative. A user of the rectangle has to expect
    // values outside 0 to 1.
    Grid edge(5, 250); // not clamped
    QVERIFY(edge.grid.getZoomArea().left() < 0);
    QVERIFY(edge.grid.getZoomArea().top() < 0);
}

void tst_HsbSpectrumZoomWidget::resizeSizesControlAndEmits()
{
    QWidget parent;
    auto *grid = new HsbSpectrumZoomWidget(&parent);
    auto *control = new ZoomControlWidget(&parent);
    grid->setZoomLevel(1);
    grid->setZoomControlWidget(control);
    parent.show();
    QSignalSpy spy(grid, &HsbSpectrumZoomWidget::zoomAreaChanged);
    grid->resize(200, 120);
    QCoreApplication::processEvents();
    // The number of emissions is left open; only the last one has to match the final area.
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toRectF(), grid->getZoomArea());
    // A height of 120 gives seven rows, so the control gets 14 * 7 + 5 = 103 pixels. Equal minimum
    // and maximum fix its height to that of the grid.
    QCOMPARE(control->minimumHeight(), 14 * 7 + 5);
    QCOMPARE(control->maximumHeight(), 14 * 7 + 5);
}

void tst_HsbSpectrumZoomWidget::disabled()
{
    Grid g;
    const QImage before = g.render();
    g.grid.setEnabled(false);
    QSignalSpy spy(&g.grid, &HsbSpectrumZoomWidget::colorChanged);
    // Calls the slots directly as well, because the widget has to refuse changes itself and not
    // just rely on Qt withholding input events.
    g.grid.gridClicked(cell(1, 1));
    g.grid.moveLeft();
    QTest::keyClick(&g.grid, Qt::Key_Up);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(g.grid.getSelectedSquareXOffset(), 0);
    const QImage img = g.render();
    const QColor normal = g.cellPixel(before, 3, 3);
    const QColor dim = g.cellPixel(img, 3, 3);
    // A disabled cell keeps 155 / 255 of its brightness.
    QCOMPARE(dim.red(), qRound(normal.red() * 155 / 255.0));
    // No focus frame, background outside the grid untouched.
    QCOMPARE(img.pixelColor(8, 100), before.pixelColor(8, 100));
}

void tst_HsbSpectrumZoomWidget::highlightPainting()
{
    Grid g;
    g.grid.setColor(ZQColor::fromHsv8(180, 128, 200));
    QImage img = g.render();
    // Grid background between cells and the selected cell's white outline.
    QCOMPARE(img.pixelColor(9, 9), QColor(16, 16, 16));
    // x = 107 is the line between columns 0 and 1, and y = 120 is below the selected cell, so the
    // plain background shows here. Within the selected cell's rows the same line is white, as at
    // (107, 107).
    QCOMPARE(img.pixelColor(107, 120), QColor(16, 16, 16));
    QCOMPARE(img.pixelColor(93, 93), QColor(Qt::white));
    QCOMPARE(img.pixelColor(107, 107), QColor(Qt::white));
    QCOMPARE(img.pixelColor(100, 100), ZQColor::fromHsv8(180, 128, 200).getQColor());

    // Focus rings just outside the grid rectangle: white, white, dark grey, black.
    QWidget window;
    auto *grid = new HsbSpectrumZoomWidget(&window);
    grid->resize(200, 200);
    grid->setZoomLevel(1);
    grid->setFocusPolicy(Qt::StrongFocus);
    window.resize(200, 200);
    window.show();
    window.activateWindow();
    // Keyboard focus is only given in an active window, so the test waits for activation before it
    // asks for focus and grabs the image.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    img = grid->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(img.pixelColor(8, 100), QColor(Qt::white));
    QCOMPARE(img.pixelColor(7, 100), QColor(Qt::white));
    QCOMPARE(img.pixelColor(6, 100), QColor(Qt::darkGray));
    QCOMPARE(img.pixelColor(5, 100), QColor(Qt::black));
    QCOMPARE(img.pixelColor(192, 100), QColor(Qt::white));
    QCOMPARE(img.pixelColor(195, 100), QColor(Qt::black));
}

// Setting the boundaries or the level by code is silent, while the buttons and the slider emit the
// new level. At the limit of 9, zoomIn() changes nothing and therefore stays silent too.
void tst_HsbSpectrumZoomWidget::zoomControl()
{
    ZoomControlWidget control;
    QCOMPARE(control.objectName(), QStringLiteral("ZoomControlWidget"));
    QCOMPARE(control.zoomInButton()->size(), QSize(24, 24));
    QVERIFY(control.zoomInButton()->autoRaise());
    QVERIFY(control.zoomInButton()->text().isEmpty());
    QVERIFY(!control.zoomInButton()->icon().isNull());
    QVERIFY(!control.zoomOutButton()->icon().isNull());
    QCOMPARE(control.zoomSlider()->pageStep(), 1);
    QCOMPARE(control.zoomSlider()->focusPolicy(), Qt::ClickFocus);
    QSignalSpy spy(&control, &ZoomControlWidget::zoomLevelChanged);
    control.setZoomBoundaries(1, 9);
    control.setZoomLevel(9);
    QCOMPARE(spy.count(), 0);
    control.zoomIn();
    QCOMPARE(spy.count(), 0);
    control.zoomOut();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 8);
    // The button acts on the press: the signal is counted before the release, and the release adds
    // none, since the slider change that follows brings the count only to 3.
    QTest::mousePress(control.zoomInButton(), Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 9);
    QTest::mouseRelease(control.zoomInButton(), Qt::LeftButton);
    control.zoomSlider()->setValue(3);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(control.getZoomLevel(), 3);
    // A stored level outside the boundaries is limited to them.
    control.setZoomLevel(14);
    QCOMPARE(control.getZoomLevel(), 9);
    control.zoomOut();
    QCOMPARE(spy.last().at(0).toInt(), 8);
}

QTEST_MAIN(tst_HsbSpectrumZoomWidget)
#include "tst_hsbspectrumzoomwidget.moc"
