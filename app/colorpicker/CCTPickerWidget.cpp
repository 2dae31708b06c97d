/*
 * Paints a horizontal colour temperature strip and turns presses, drags, keys and wheel turns into
 * a new value. Position and value are linked linearly, by getXPositionFromCCT one way and
 * updateCCTFromPosition the other, so a change to one needs the matching change in the other. User
 * input ends in eventCCTChanged, which clamps, repaints and emits cctChanged. setCCT clamps and
 * repaints without emitting, so an owner can push a value in without hearing it back.
 */
#include "CCTPickerWidget.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace ZQColorPickerLib {

namespace {

// Kept free at both ends of the scale; the round marker reaches 5 pixels to each side of its
// centre and so stays inside the widget at the end values.
constexpr int kScaleMargin = 11;
constexpr int kTickCCTs[] = {10000, 6500, 5700, 5000, 4500, 4000, 3500, 3000, 2700, 2000};

// A QRect built from two points includes both corners, so edges(0, 0, 9, 9) is 10 by 10 pixels.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QPen scalePen()
{
    return QPen(Qt::darkGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

CCTPickerWidget::CCTPickerWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Tracking also delivers moves with no button held, which mouseMoveEvent has to filter out.
    setMouseTracking(true);
}

int CCTPickerWidget::bounded(int cct) const
{
    return qBound(m_min, cct, m_max);
}

void CCTPickerWidget::setGradient(QLinearGradient &gradient)
{
    m_gradient = gradient;
    update();
}

void CCTPickerWidget::setCCT(int cct)
{
    m_cct = bounded(cct);
    update();
}

// Only stores the limits. The held value is clamped against them at the next setCCT or
// eventCCTChanged, so set the range first and the value after it; min must not exceed max, as
// qBound requires.
void CCTPickerWidget::setRange(int min, int max)
{
    m_min = min;
    m_max = max;
}

void CCTPickerWidget::setStep(int step)
{
    m_step = step;
}

void CCTPickerWidget::setIntensity(double intensity)
{
    setTextColor(intensity);
    update();
}

void CCTPickerWidget::setTextColor(double intensity)
{
    m_textColor = intensity >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void CCTPickerWidget::eventCCTChanged(int value)
{
    // The clamped value is stored before the signal goes out, so a slot that calls getCCT() sees
    // the new value. The signal is sent even when clamping leaves the value unchanged.
    m_cct = bounded(value);
    update();
    emit cctChanged(m_cct);
}

int CCTPickerWidget::getXPositionFromCCT(int cct) const
{
    const int span = m_max - m_min;
    // With a range of 2000 to 10000 and a width of 422, the scale is 400 pixels long and 6000
    // gives 0.5, hence x = 211. Values outside the range land on the nearest end, and an empty
    // range maps to the left margin instead of dividing by zero.
    const double f = span != 0 ? qBound(0.0, double(m_max - cct) / span, 1.0) : 0.0;
    return int((width() - 2 * kScaleMargin) * f + kScaleMargin);
}

int CCTPickerWidget::getPositionIndicatorYPosition() const
{
    return int(height() * 0.75);
}

QPoint CCTPickerWidget::getPointFromCCT(int cct) const
{
    return QPoint(getXPositionFromCCT(cct), getPositionIndicatorYPosition());
}

void CCTPickerWidget::updateCCTFromPosition(QPoint p)
{
    const int scale = width() - 2 * kScaleMargin;
    // Reverses getXPositionFromCCT: for the same range and width, x = 111 gives 100 / 400 = 0.25,
    // so c is 2000 and the value 8000. A widget too narrow for a scale yields the maximum.
    const double f = scale > 0 ? qBound(0.0, double(p.x() - kScaleMargin) / scale, 1.0) : 0.0;
    const int c = int((m_max - m_min) * f);
    eventCCTChanged(m_max - c);
}

// --- painting ----------------------------------------------------------------

void CCTPickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Later calls paint over earlier ones: the marker covers the ticks, and the disabled overlay
    // comes last so that it dims the rest.
    drawBackground(painter);
    drawCCTText(painter);
    drawPositionIndicatorLine(painter);
    drawCCTLines(painter);
    drawPositionIndicator(painter, getPointFromCCT(m_cct));
    if (hasFocus())
        drawSelectedHighlightBorder(painter, edges(0, 0, width() - 2, height() - 2));
    else
        drawOutline(painter);
    if (!isEnabled())
        drawDisabledOverlay(painter);
}

void CCTPickerWidget::drawBackground(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(m_gradient));
    painter.drawRect(edges(0, 0, width() - 1, height() - 1));
}

void CCTPickerWidget::drawCCTText(QPainter &painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_textColor);
    QFont font(FontFamily, 12);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int y = int(height() * 0.45);
    painter.drawText(QPoint(9, y), tr("%1 K").arg(m_max));
    const QString minText = tr("%1 K").arg(m_min);
    // Subtracting the text's width aligns the minimum label to the right edge.
    painter.drawText(QPoint(int(width() - 9.9 - metrics.horizontalAdvance(minText)), y), minText);
    painter.restore();
}

void CCTPickerWidget::drawPositionIndicatorLine(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(scalePen());
    const int y0 = getPositionIndicatorYPosition();
    painter.drawLine(QPoint(kScaleMargin, y0), QPoint(width() - kScaleMargin, y0));
}

void CCTPickerWidget::drawCCTLines(QPainter &painter)
{
    for (int cct : kTickCCTs)
        drawCCTLine(painter, cct);
}

void CCTPickerWidget::drawCCTLine(QPainter &painter, int cct)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(scalePen());
    const int x = getXPositionFromCCT(cct);
    const int y0 = getPositionIndicatorYPosition();
    painter.drawLine(QPoint(x, y0 - 2), QPoint(x, y0 + 2));
}

void CCTPickerWidget::drawPositionIndicator(QPainter &painter, QPoint centre)
{
    painter.save();
    painter.setPen(QColor(48, 48, 48));
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawEllipse(edges(centre.x() - 5, centre.y() - 5, centre.x() + 5, centre.y() + 5));
    painter.restore();
}

void CCTPickerWidget::drawOutline(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::NoBrush);
    // An outline from a one-pixel pen covers one pixel more than the rectangle's size, so ending
    // at width() - 2 puts the right and bottom lines on the widget's last pixels.
    painter.drawRect(edges(0, 0, width() - 2, height() - 2));
}

void CCTPickerWidget::drawDisabledOverlay(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(edges(0, 0, width() - 2, height() - 2), QColor(0, 0, 0, 100));
}

void CCTPickerWidget::adjustBorderForOutline(QRect &rect)
{
    rect.adjust(0, 0, -1, -1);
}

void CCTPickerWidget::drawSelectedHighlightBorder(QPainter &painter, QRect rect)
{
    drawInsetHighlightBorder(painter, rect);
}

// --- input -------------------------------------------------------------------

void CCTPickerWidget::mousePressEvent(QMouseEvent *event)
{
    if (getEditingEnabled())
        updateCCTFromPosition(event->position().toPoint());
    event->ignore();
}

void CCTPickerWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The exact comparison also rejects a drag with a second button held.
    if (event->buttons() == Qt::LeftButton)
        updateCCTFromPosition(event->position().toPoint());
    event->ignore();
}

void CCTPickerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    setEditingEnabled(true);
    event->ignore();
}

void CCTPickerWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // Larger values lie to the left, so Left adds a step and the marker moves the way the
        // arrow points.
        eventCCTChanged(m_cct + m_step);
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        eventCCTChanged(m_cct - m_step);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void CCTPickerWidget::wheelEvent(QWheelEvent *event)
{
    const int d = event->angleDelta().y();
    if (d > -120 && d < 120)
        return;
    const int n = qMax(1, std::abs(d / 120));
    // One notch is 120 units and moves five steps. With a step of 10, a delta of 240 runs twice
    // and adds 100, clamping and emitting cctChanged on each pass.
    for (int i = 0; i < n; ++i)
        eventCCTChanged(d < 0 ? m_cct - 5 * m_step : m_cct + 5 * m_step);
}

} // namespace ZQColorPickerLib
