/*
 * Maps a pixel height to a tint and back, paints the strip and turns mouse, wheel and key input
 * into tint changes. User input ends in eventTintChanged, which clamps, repaints and emits
 * tintChanged; setTint does the same without the signal, so an owner can push a value in without
 * hearing it back. getPointFromTint and updateTintFromPosition are inverses apart from truncation
 * and both rest on ScaleMargin, so they have to change together.
 */
#include "TintPickerWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace ZQColorPickerLib {

namespace {

constexpr int kWheelTintStep = 5;

QPen scalePen()
{
    return QPen(Qt::darkGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Saturates at the int limits, because converting an out-of-range double to int is undefined.
int roundToInt(double v)
{
    const double r = std::round(v); // halves away from zero
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

} // namespace

TintPickerWidget::TintPickerWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    // Move events now arrive with no button held too; mouseMoveEvent filters on the button itself.
    setMouseTracking(true);
}

void TintPickerWidget::setGradient(QLinearGradient &gradient)
{
    m_gradient = gradient;
    update();
}

void TintPickerWidget::setRange(int minimum, int maximum)
{
    // Nothing is repainted here; a following setTint repaints and brings the tint into the new
    // range.
    m_min = minimum;
    m_max = maximum;
}

int TintPickerWidget::bounded(int tint) const
{
    // qBound needs its minimum not above its maximum, so an inverted range yields m_min instead.
    return m_max >= m_min ? qBound(m_min, tint, m_max) : m_min;
}

void TintPickerWidget::setTint(int tint)
{
    m_tint = bounded(tint);
    update();
}

void TintPickerWidget::eventTintChanged(int tint)
{
    m_tint = bounded(tint);
    update();
    // Emitted even when clamping leaves the tint as it was: Up at a maximum of 10 reports 10
    // again.
    emit tintChanged(m_tint);
}

bool TintPickerWidget::hasScale() const
{
    // Also keeps the divisors in the two mapping methods above zero: the range must span at least
    // 1 and the height must exceed 22.
    return m_max > m_min && height() > 2 * ScaleMargin;
}

QPoint TintPickerWidget::getPointFromTint(int tint) const
{
    const int h = height();
    if (!hasScale())
        return QPoint(width() / 2, h / 2);
    // Widened to qint64 so that a range across most of int does not overflow. With -10 to 10 and a
    // height of 122 the scale is 100 pixels: tint 10 lands at y 11, tint 0 at 61 and tint -10 at
    // 111.
    const double r = qBound(0.0, double(qint64(m_max) - tint) / (qint64(m_max) - m_min), 1.0);
    return QPoint(width() / 2, int((h - 2 * ScaleMargin) * r + ScaleMargin));
}

void TintPickerWidget::updateTintFromPosition(QPoint p)
{
    if (!hasScale())
        return;
    // Positions beyond the scale ends count as the ends. With the same 122-pixel strip, y 61 gives
    // 0.5, an offset of 10 and tint 0; y 12 gives an offset of 0.2, cut to 0, so the tint stays
    // 10.
    const double r = qBound(0.0, double(p.y() - ScaleMargin) / (height() - 2 * ScaleMargin), 1.0);
    const int offset = int((qint64(m_max) - m_min) * r);
    eventTintChanged(int(qBound(qint64(m_min), qint64(m_max) - offset, qint64(m_max))));
}

// --- painting ----------------------------------------------------------------

void TintPickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawBackground(painter);
    drawCenterLine(painter);
    drawTickMarks(painter);
    drawPositionIndicator(painter);
    // A one-pixel outline drawn on the full rectangle would put its right and bottom edges just
    // outside the widget.
    const QRect border = adjustBorderForOutline(painter.viewport());
    if (hasFocus())
        drawSelectedHighlightBorder(painter, border);
    else
        drawOutline(painter, border);
    // Comes last so that it dims the marker and border as well.
    if (!isEnabled())
        drawDisabledOverlay(painter, border);
}

void TintPickerWidget::drawBackground(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect(), QBrush(m_gradient));
}

void TintPickerWidget::drawCenterLine(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(scalePen());
    const int x = width() / 2;
    painter.drawLine(QPoint(x, ScaleMargin), QPoint(x, height() - ScaleMargin));
}

void TintPickerWidget::drawTickMarks(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(scalePen());
    const int y = height() / 2;
    painter.drawLine(QPoint(4, y), QPoint(7, y));
    painter.drawLine(QPoint(width() - 8, y), QPoint(width() - 5, y));
}

void TintPickerWidget::drawPositionIndicator(QPainter &painter)
{
    const QPoint c = getPointFromTint(m_tint);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QColor(48, 48, 48));
    painter.setBrush(Qt::white);
    // Eleven pixels across and centred on the point; ScaleMargin keeps it inside the strip at both
    // ends.
    painter.drawEllipse(QRect(c.x() - 5, c.y() - 5, 11, 11));
    painter.restore();
}

QRect TintPickerWidget::adjustBorderForOutline(QRect rect) const
{
    return rect.adjusted(0, 0, -1, -1);
}

void TintPickerWidget::drawOutline(QPainter &painter, QRect rect)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

void TintPickerWidget::drawDisabledOverlay(QPainter &painter, QRect rect)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, QColor(0, 0, 0, 100));
}

void TintPickerWidget::drawSelectedHighlightBorder(QPainter &painter, QRect rect)
{
    drawInsetHighlightBorder(painter, rect);
}

// --- input -------------------------------------------------------------------

void TintPickerWidget::mousePressEvent(QMouseEvent *event)
{
    // mouseReleaseEvent switches editing back on, so a press that finds it off is skipped and the
    // next one after a release counts.
    if (getEditingEnabled())
        updateTintFromPosition(QPoint(int(event->position().x()), roundToInt(event->position().y())));
    event->ignore();
}

void TintPickerWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The left button must be the only one held; a drag with two buttons changes nothing.
    if (event->buttons() == Qt::LeftButton)
        updateTintFromPosition(QPoint(int(event->position().x()), roundToInt(event->position().y())));
    event->ignore();
}

void TintPickerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    setEditingEnabled(true);
    event->ignore();
}

void TintPickerWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        eventTintChanged(m_tint + 1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        eventTintChanged(m_tint - 1);
        break;
    default:
        // Left unaccepted so that the parent can handle the other keys.
        event->ignore();
        return;
    }
    event->accept();
}

void TintPickerWidget::wheelEvent(QWheelEvent *event)
{
    const int d = event->angleDelta().y();
    // Less than one full notch of 120 is dropped, not added up across events.
    if (d > -120 && d < 120)
        return;
    const int n = qMax(1, std::abs(d / 120));
    // Each notch is a separate clamped change with its own signal: a delta of 240 moves the tint
    // from 0 to 5 and then to 10.
    for (int i = 0; i < n; ++i)
        eventTintChanged(d > 0 ? m_tint + kWheelTintStep : m_tint - kWheelTintStep);
}

} // namespace ZQColorPickerLib
