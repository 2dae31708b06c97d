/*
 * Lays out an odd-sized grid of colour cells around the widget's centre and paints the parts
 * common to zoomed views. Cell counts follow from the widget size on every call, and hit testing,
 * visibility and painting all use those counts, so they agree after a resize. Cells are addressed
 * by signed offsets from the centre cell. drawGrid lays the background and then calls the
 * subclass's drawColumn for each column.
 */
#include "ColorZoomWidget.h"

#include <QPainter>
#include <QResizeEvent>

#include <cstdlib>

namespace ZQColorPickerLib {

namespace {

// Odd, so that clamping to it keeps a centre cell.
constexpr int kMaxSquares = 999;
const QColor kGridBackground(16, 16, 16);

} // namespace

ColorZoomWidget::ColorZoomWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    // Move events then arrive without a button held down.
    setMouseTracking(true);
}

// Leaves room for the highlight border on both sides and rounds down to an odd count. A width of
// 220 gives 208 / 14 = 14, then 13; a width of 10 gives 0, then -1, and is clamped to 1.
int ColorZoomWidget::squaresFor(int pixels)
{
    int n = (pixels - 2 * HighlightBorderSize) / SquareSize;
    if (n % 2 == 0)
        --n;
    return qBound(1, n, kMaxSquares);
}

int ColorZoomWidget::zoomWidthInSquares() const
{
    return squaresFor(width());
}

int ColorZoomWidget::zoomHeightInSquares() const
{
    return squaresFor(height());
}

QRect ColorZoomWidget::getBackgroundGridRect() const
{
    const QPoint c = zoomCenter();
    const int columns = zoomWidthInSquares();
    const int rows = zoomHeightInSquares();
    // 7 is half of SquareSize, so the constants must change together.
    const QPoint topLeft(c.x() - 7 * columns, c.y() - 7 * rows);
    // The two-point QRect includes its last pixel and is one larger than the cells' steps. Three
    // columns span 43 pixels, from -21 to 21 around the centre, which leaves a line outside the
    // last cell as well.
    return QRect(topLeft, topLeft + QPoint(SquareSize * columns, SquareSize * rows));
}

QPoint ColorZoomWidget::getSquareCenter(int column, int row) const
{
    return zoomCenter() + QPoint(SquareSize * column, SquareSize * row);
}

void ColorZoomWidget::resetSelectedSquare()
{
    m_selectedXOffset = 0;
    m_selectedYOffset = 0;
}

// The selected offsets are not clamped when the widget shrinks, so the selection can lie outside
// the grid.
bool ColorZoomWidget::selectedSquareIsVisible() const
{
    return std::abs(m_selectedXOffset) <= maxGridXOffset() && std::abs(m_selectedYOffset) <= maxGridYOffset();
}

int ColorZoomWidget::offsetFor(int delta)
{
    // Rounds to the nearest cell, the same way on both sides of the centre. Integer division
    // truncates toward zero, so the half step takes the sign of delta: 6 gives 0, 7 gives 1, -6
    // gives 0 and -7 gives -1.
    return delta >= 0 ? (delta + SquareSize / 2) / SquareSize : (delta - SquareSize / 2) / SquareSize;
}

void ColorZoomWidget::calculateSelectedColorGridOffsets(QPoint p, int &column, int &row) const
{
    const QPoint c = zoomCenter();
    column = offsetFor(p.x() - c.x());
    row = offsetFor(p.y() - c.y());
}

bool ColorZoomWidget::isPointOnGrid(QPoint p) const
{
    int column = 0;
    int row = 0;
    calculateSelectedColorGridOffsets(p, column, row);
    return std::abs(column) <= maxGridXOffset() && std::abs(row) <= maxGridYOffset();
}

void ColorZoomWidget::setZoomControlWidget(QWidget *control)
{
    // Only the pointer is kept, without ownership, so the control must stay alive while it is set.
    // Null stops the height updates.
    m_zoomControl = control;
}

void ColorZoomWidget::resizeEvent(QResizeEvent *event)
{
    update();
    if (m_zoomControl) {
        // Equal minimum and maximum fix the control's height to the grid's: 13 rows give 14 * 13 +
        // 5 = 187.
        const int h = SquareSize * zoomHeightInSquares() + 5;
        m_zoomControl->setMinimumHeight(h);
        m_zoomControl->setMaximumHeight(h);
    }
    emit zoomAreaChanged(getZoomArea());
    ColorSelectorWidget::resizeEvent(event);
}

// --- painting ----------------------------------------------------------------

void ColorZoomWidget::drawSelectedHighlightBorder(QPainter &painter, QRect rect)
{
    if (!getHighlightEnabled())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const QColor colours[] = {Qt::white, Qt::white, Qt::darkGray, Qt::black};
    // drawRect with a one-pixel pen reaches one pixel past the right and bottom edges, so this
    // ring lies just outside rect on all four sides. Each further ring grows by one pixel: two
    // white, one dark grey, one black.
    QRect ring(QPoint(rect.left() - 1, rect.top() - 1), rect.bottomRight());
    for (const QColor &colour : colours) {
        painter.setPen(QPen(colour, 1));
        painter.drawRect(ring);
        ring.adjust(-1, -1, 1, 1);
    }
    painter.restore();
}

void ColorZoomWidget::drawGrid(QPainter &painter)
{
    // The background has to come first, since the grid lines are the parts of it left bare between
    // the cells.
    drawGridBackground(painter);
    drawColumn(painter, 0);
    for (int c = 1; c <= maxGridXOffset(); ++c) {
        drawColumn(painter, -c);
        drawColumn(painter, c);
    }
}

void ColorZoomWidget::drawGridBackground(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(getBackgroundGridRect(), kGridBackground);
    painter.restore();
}

void ColorZoomWidget::drawSquare(QPainter &painter, int column, int row, const QColor &colour)
{
    const QPoint c = getSquareCenter(column, row);
    // Covers -6 to 6 around the centre, 13 pixels of the 14-pixel step, leaving one pixel for the
    // line.
    painter.fillRect(QRect(c.x() - 6, c.y() - 6, GridColorSize, GridColorSize), colour);
}

// The order matters: the square covers the middle of the shadow, and the white outline is drawn
// over the square's edge.
void ColorZoomWidget::drawGridHighlight(QPainter &painter, QPoint centre, const ZQColor &colour)
{
    drawGridHighlightShadow(painter, centre);
    drawGridHighlightSquare(painter, centre, colour);
    drawGridHighlightOutline(painter, centre);
}

void ColorZoomWidget::drawGridHighlightShadow(QPainter &painter, QPoint centre)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor shadow(0, 0, 0, 40);
    painter.setPen(QPen(shadow, 3));
    painter.setBrush(shadow);
    painter.drawRoundedRect(QRect(centre - QPoint(8, 8), centre + QPoint(8, 8)), 2, 2);
    painter.restore();
}

void ColorZoomWidget::drawGridHighlightSquare(QPainter &painter, QPoint centre, const ZQColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.setBrush(colour.getQColor());
    painter.drawRect(QRect(centre - QPoint(7, 7), centre + QPoint(7, 7)));
    painter.restore();
}

void ColorZoomWidget::drawGridHighlightOutline(QPainter &painter, QPoint centre)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    // The far corner is at 6, not 7, because drawRect adds a pixel there; the outline then runs
    // evenly from -7 to 7.
    painter.drawRect(QRect(QPoint(centre.x() - 7, centre.y() - 7), QPoint(centre.x() + 6, centre.y() + 6)));
    painter.restore();
}

void ColorZoomWidget::drawDisabledOverlay(QPainter &painter)
{
    // Translucent black dims what is already painted, so this has to be called after the cells are
    // drawn.
    painter.fillRect(getBackgroundGridRect(), QColor(0, 0, 0, 100));
}

} // namespace ZQColorPickerLib
