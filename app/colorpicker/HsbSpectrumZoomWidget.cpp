/*
 * Shows a grid of colour cells around a centre colour, each column a hue step and each row a
 * saturation step apart. A selected cell's colour follows from the centre, the square's offsets
 * and the steps, so moving the centre or the square means deriving it again, as selectionMoved
 * does. Clicks and arrow keys emit colorChanged, while setColor and setZoomLevel do not. A left
 * press can also turn into a colour drag.
 */
#include "HsbSpectrumZoomWidget.h"

#include "ColorDrag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ZQColorPickerLib {

namespace {

constexpr int kMaxHue = 359;
constexpr int kMaxSaturation = 255;

struct ZoomSteps
{
    int hue;
    int saturation;
};

// Hue step in degrees and saturation step in 8-bit units, levels 1 to 9.
constexpr ZoomSteps kZoomSteps[] = {{13, 9}, {11, 8}, {9, 7}, {8, 6}, {7, 5}, {6, 4}, {5, 3}, {3, 2}, {2, 1}};

const ZoomSteps &stepsFor(int level)
{
    // Levels outside 1 to 9 use the nearest entry, so the constructor's level 0 gives steps 13 and
    // 9.
    return kZoomSteps[qBound(1, level, 9) - 1];
}

// Within 1..max-1 always; past an end only the first cell that reaches it.
bool rangeIsValid(int v, int step, int max)
{
    // With step 13 and max 359, 365 passes because 352 is below 359, but 378 fails because 365 is
    // not. At the low end -12 passes and -13 fails.
    if (v >= max)
        return v - step < max;
    if (v <= 0)
        return v + step > 0;
    return true;
}

} // namespace

HsbSpectrumZoomWidget::HsbSpectrumZoomWidget(QWidget *parent)
    : ColorZoomWidget(parent)
    , m_centerColor(Qt::red)
    , m_selectedColor(Qt::red)
{
    setZoomLevel(0);
}

int HsbSpectrumZoomWidget::hueStepForZoomLevel(int level)
{
    return stepsFor(level).hue;
}

int HsbSpectrumZoomWidget::saturationStepForZoomLevel(int level)
{
    return stepsFor(level).saturation;
}

int HsbSpectrumZoomWidget::centerHue() const
{
    return m_centerColor.hue8();
}

int HsbSpectrumZoomWidget::centerSaturation() const
{
    return ZQColor(m_centerColor).saturation8();
}

int HsbSpectrumZoomWidget::centerValue() const
{
    return ZQColor(m_centerColor).value8();
}

int HsbSpectrumZoomWidget::selectedHue() const
{
    return m_selectedColor.hue8();
}

int HsbSpectrumZoomWidget::selectedSaturation() const
{
    return ZQColor(m_selectedColor).saturation8();
}

void HsbSpectrumZoomWidget::setColor(ZQColor color)
{
    // The grid works with an opaque colour; getColorInGrid hands the centre's alpha on to the
    // cells.
    color.setAlpha8(255);
    m_centerColor = color;
    m_selectedColor = color;
    resetSelectedSquare();
    update();
}

void HsbSpectrumZoomWidget::setCenterColor(ZQColor color)
{
    setColor(color);
}

// Clamps instead of wrapping, and keeps value and alpha. It neither updates the selected colour
// nor repaints, so the caller sees to both.
void HsbSpectrumZoomWidget::setCenter(int hue, int saturation)
{
    m_centerColor = ZQColor::fromHsv8(qBound(0, hue, kMaxHue), qBound(0, saturation, kMaxSaturation), centerValue(),
                                      m_centerColor.alpha8(), ColorUtils::TintlockProfileID(0));
}

void HsbSpectrumZoomWidget::setZoomLevel(int level)
{
    m_zoomLevel = level;
    m_hueStep = hueStepForZoomLevel(level);
    m_saturationStep = saturationStepForZoomLevel(level);
    // Solves for the centre that keeps the selected colour in its square, so the new steps must be
    // set first. With hue 100 two columns right of the centre and step 9, the centre becomes 82,
    // as 82 + 18 = 100. Rows count downwards, hence the plus for saturation.
    setCenter(selectedHue() - getSelectedSquareXOffset() * m_hueStep,
              selectedSaturation() + getSelectedSquareYOffset() * m_saturationStep);
    update();
}

// Spans the centres of the outermost cells, as fractions, with y as one minus the saturation. Hue
// 180, step 13 and, say, four columns each side give 128/359 to 232/359. Nothing is clamped, so
// near the ends the area can pass 0 or 1.
QRectF HsbSpectrumZoomWidget::getZoomArea() const
{
    const double hc = centerHue();
    const double sc = centerSaturation();
    const int mx = maxGridXOffset();
    const int my = maxGridYOffset();
    const double left = (hc - mx * m_hueStep) / 359.0;
    const double right = (hc + mx * m_hueStep) / 359.0;
    const double top = (255.0 - sc - my * m_saturationStep) / 255.0;
    const double bottom = (255.0 - sc + my * m_saturationStep) / 255.0;
    return QRectF(left, top, right - left, bottom - top);
}

// A value past an end takes the end's colour: centre hue 350, column 1 and step 13 make 363,
// limited to 359. A positive row lies below the centre and lowers the saturation.
ZQColor HsbSpectrumZoomWidget::getColorInGrid(int column, int row) const
{
    const int h = qBound(0, centerHue() + column * m_hueStep, kMaxHue);
    const int s = qBound(0, centerSaturation() - row * m_saturationStep, kMaxSaturation);
    return ZQColor::fromHsv8(h, s, centerValue(), m_centerColor.alpha8(), ColorUtils::TintlockProfileID(0));
}

bool HsbSpectrumZoomWidget::hueIsValid(int base, int offset) const
{
    return rangeIsValid(base + offset, m_hueStep, kMaxHue);
}

bool HsbSpectrumZoomWidget::saturationIsValid(int base, int offset) const
{
    return rangeIsValid(base + offset, m_saturationStep, kMaxSaturation);
}

bool HsbSpectrumZoomWidget::isValidSquare(int column, int row) const
{
    // A centre hue below 0 counts as 0 in the range test.
    const int hue = qBound(0, centerHue(), kMaxHue);
    const int saturation = qBound(0, centerSaturation(), kMaxSaturation);
    return hueIsValid(hue, column * m_hueStep) && saturationIsValid(saturation, -row * m_saturationStep);
}

bool HsbSpectrumZoomWidget::isValidSquareAt(QPoint p) const
{
    int column = 0;
    int row = 0;
    calculateSelectedColorGridOffsets(p, column, row);
    // A point can map to offsets beyond the grid, and isValidSquare does not test the grid's size.
    if (std::abs(column) > maxGridXOffset() || std::abs(row) > maxGridYOffset())
        return false;
    return isValidSquare(column, row);
}

void HsbSpectrumZoomWidget::gridClicked(QPoint p)
{
    if (!isEnabled() || !isValidSquareAt(p))
        return;
    // With editing off, the click just switches it on and selects nothing.
    if (!getEditingEnabled()) {
        setEditingEnabled(true);
        return;
    }
    int column = 0;
    int row = 0;
    calculateSelectedColorGridOffsets(p, column, row);
    setSelectedSquareXOffset(column);
    setSelectedSquareYOffset(row);
    m_selectedColor = getColorInGrid(column, row);
    emit colorChanged(m_selectedColor);
    update();
}

// Call this after the offsets or the centre have changed, because the colour is derived from them.
void HsbSpectrumZoomWidget::selectionMoved()
{
    m_selectedColor = getColorInGrid(getSelectedSquareXOffset(), getSelectedSquareYOffset());
    update();
    emit colorChanged(m_selectedColor);
}

// The square walks to the leftmost column; from there the centre moves instead, which scrolls the
// grid under a fixed square. Hue 5 with step 13 would become -8 and is limited to 0, where the
// next press stops.
void HsbSpectrumZoomWidget::moveLeft()
{
    if (!isEnabled() || selectedHue() <= 0)
        return;
    if (getSelectedSquareXOffset() > -maxGridXOffset())
        setSelectedSquareXOffset(getSelectedSquareXOffset() - 1);
    else
        setCenter(centerHue() - m_hueStep, centerSaturation());
    selectionMoved();
}

void HsbSpectrumZoomWidget::moveRight()
{
    if (!isEnabled() || selectedHue() > kMaxHue - 1)
        return;
    if (getSelectedSquareXOffset() < maxGridXOffset())
        setSelectedSquareXOffset(getSelectedSquareXOffset() + 1);
    else
        setCenter(centerHue() + m_hueStep, centerSaturation());
    selectionMoved();
}

void HsbSpectrumZoomWidget::moveUp()
{
    // Up means a smaller row offset and a higher saturation, so the stop is at 255.
    if (!isEnabled() || selectedSaturation() > kMaxSaturation - 1)
        return;
    if (getSelectedSquareYOffset() > -maxGridYOffset())
        setSelectedSquareYOffset(getSelectedSquareYOffset() - 1);
    else
        setCenter(centerHue(), centerSaturation() + m_saturationStep);
    selectionMoved();
}

void HsbSpectrumZoomWidget::moveDown()
{
    if (!isEnabled() || selectedSaturation() <= 0)
        return;
    if (getSelectedSquareYOffset() < maxGridYOffset())
        setSelectedSquareYOffset(getSelectedSquareYOffset() + 1);
    else
        setCenter(centerHue(), centerSaturation() - m_saturationStep);
    selectionMoved();
}

// --- painting ----------------------------------------------------------------

void HsbSpectrumZoomWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isEnabled() && hasFocus())
        drawSelectedHighlightBorder(painter, getBackgroundGridRect());
    // The grid is painted over the focus border, the selected square over the grid, and the
    // disabled overlay over them all.
    drawGrid(painter);
    if (selectedSquareIsVisible()) {
        const int column = getSelectedSquareXOffset();
        const int row = getSelectedSquareYOffset();
        drawGridHighlight(painter, getSquareCenter(column, row), getColorInGrid(column, row));
    }
    if (!isEnabled())
        drawDisabledOverlay(painter);
}

void HsbSpectrumZoomWidget::drawColumn(QPainter &painter, int column)
{
    const int value = centerValue();
    const int maxRow = maxGridYOffset();
    for (int row = -maxRow; row <= maxRow; ++row) {
        // Cells that fail the range test stay dark grey, so the ends of hue and saturation show in
        // the grid.
        QColor colour(Qt::darkGray);
        if (isValidSquare(column, row)) {
            const int h = qBound(0, centerHue() + column * m_hueStep, kMaxHue);
            const int s = qBound(0, centerSaturation() - row * m_saturationStep, kMaxSaturation);
            colour = QColor::fromHsv(h, s, value, 255);
        }
        drawSquare(painter, column, row, colour);
    }
}

// --- input -------------------------------------------------------------------

void HsbSpectrumZoomWidget::keyPressEvent(QKeyEvent *event)
{
    moveForArrowKey(event);
}

void HsbSpectrumZoomWidget::mousePressEvent(QMouseEvent *event)
{
    // The press just records the point; selecting waits for the release, so that a move can become
    // a drag first.
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
}

void HsbSpectrumZoomWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !isValidSquareAt(m_pressPosition))
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    int column = 0;
    int row = 0;
    // The dragged colour is that of the pressed square, not of the one now under the pointer.
    calculateSelectedColorGridOffsets(m_pressPosition, column, row);
    ColorDrag::startColorDrag(this, getColorInGrid(column, row).aName());
}

void HsbSpectrumZoomWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Press and release must both lie on valid squares, though not on the same one; the release
    // point picks the colour.
    if (isPointOnGrid(p) && isPointOnGrid(m_pressPosition) && isValidSquareAt(p) && isValidSquareAt(m_pressPosition))
        gridClicked(p);
}

} // namespace ZQColorPickerLib
