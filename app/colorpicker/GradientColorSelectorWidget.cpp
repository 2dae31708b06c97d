/*
 * Lays out a gradient image inside the widget and turns mouse input into hue, saturation and
 * brightness fractions. A resize or a changed step or border size runs reloadImages, which
 * recomputes the border rectangle and the transform derived from it. Painting uses that transform,
 * while hit tests and pickedFractions work on the border in widget coordinates. Presses and drags
 * go to the subclass's updateHsbFromPoint, and setHsb stores, repaints and emits.
 */
#include "GradientColorSelectorWidget.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ZQColorPickerLib {

namespace {

constexpr int DefaultStepSize = 1;
constexpr int DefaultHighlightBorderSize = 6;
constexpr int BorderWithoutHighlight = 2;

double limited(double value)
{
    return qBound(0.0, value, 1.0);
}

} // namespace

GradientColorSelectorWidget::GradientColorSelectorWidget(QWidget *parent)
    : ColorSelectorWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);
}

void GradientColorSelectorWidget::moveUp()
{
    setHsb(m_hue, m_saturation + 0.01, m_brightness);
}

void GradientColorSelectorWidget::moveDown()
{
    setHsb(m_hue, m_saturation - 0.01, m_brightness);
}

void GradientColorSelectorWidget::drawOutline(QPainter &painter)
{
    QRect r = painter.viewport();
    adjustBorderForOutline(r);
    // On the image's edge pixels: the viewport's right and bottom edges lie
    // one pixel past the image, so the outline is drawn on their device rectangle.
    const QRect edge = m_imageTransform.mapRect(QRectF(r)).toRect();
    painter.save();
    painter.resetTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::darkGray, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(edge.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Hook for subclasses whose outline differs from the image area. The outline, the overlay and the
// hit test pass their rectangle through it, so an override must suit viewport as well as widget
// coordinates.
void GradientColorSelectorWidget::adjustBorderForOutline(QRect &)
{
}

// Hue is clamped, not wrapped: 0.995 + 0.01 ends at 1.0. The signal goes out even when nothing
// changed, and after the fields are stored, so a slot that reads the getters sees the new values.
void GradientColorSelectorWidget::setHsb(double hue, double saturation, double brightness)
{
    m_hue = limited(hue);
    m_saturation = limited(saturation);
    m_brightness = limited(brightness);
    update();
    emit colorChanged(ZQColor::fromHsvF(m_hue, m_saturation, m_brightness, 1.0, ColorUtils::TintlockProfileID(0)));
}

void GradientColorSelectorWidget::setStepSize(int stepSize)
{
    // calculateImageBorder divides by the step, so zero must not get in.
    if (stepSize < 1) {
        qWarning("GradientColorSelectorWidget::setStepSize: step %d refused", stepSize);
        return;
    }
    if (stepSize == m_stepSize)
        return;
    m_stepSize = stepSize;
    reloadImages();
}

void GradientColorSelectorWidget::resetStepSize()
{
    setStepSize(DefaultStepSize);
}

void GradientColorSelectorWidget::setHighlightBorderSize(int size)
{
    if (size == m_highlightBorderSize)
        return;
    m_highlightBorderSize = size;
    reloadImages();
}

void GradientColorSelectorWidget::resetHighlightBorderSize()
{
    setHighlightBorderSize(DefaultHighlightBorderSize);
}

int GradientColorSelectorWidget::getHighlightBorderSize() const
{
    return getHighlightEnabled() ? m_highlightBorderSize : BorderWithoutHighlight;
}

void GradientColorSelectorWidget::reloadImages()
{
    setUpdatesEnabled(false);
    // The border comes first because the transform is built from it.
    calculateImageBorder();
    updateImageTransform();
    setUpdatesEnabled(true);
    update();
}

// The height is an odd number of steps plus one pixel. For 200 x 100 with border 6 and step 1, w
// is 188, q is 88 and n is 87, which gives (6, 6) to (193, 93), or 188 x 88 pixels.
QRect GradientColorSelectorWidget::calculateImageBorder()
{
    const int W = width();
    const int H = height();
    const int b = getHighlightBorderSize();
    const int w = W - 2 * b;
    const int q = (H - 2 * b) / m_stepSize;
    const int n = (q % 2 != 0) ? q : q - 1;
    if (w < 1 || n < 1) {
        // Too small for the border: no image area.
        m_imageBorder = QRect();
        return m_imageBorder;
    }
    const int h = n * m_stepSize;
    const int left = W / 2 - w / 2;
    const int top = H / 2 - (h + 1) / 2;
    m_imageBorder = QRect(QPoint(left, top), QPoint(left + w - 1, top + h));
    return m_imageBorder;
}

// Scales widget-sized coordinates down to the border, then shifts them. In the 200 x 100 example
// the factors are 0.94 and 0.88, so (200, 100) lands on (194, 94), one pixel past the image. An
// empty border leaves the identity.
void GradientColorSelectorWidget::updateImageTransform()
{
    m_imageTransform.reset();
    if (m_imageBorder.isEmpty())
        return;
    m_imageTransform.translate(m_imageBorder.left(), m_imageBorder.top());
    m_imageTransform.scale(double(m_imageBorder.width()) / width(), double(m_imageBorder.height()) / height());
}

void GradientColorSelectorWidget::drawPositionIndicator(QPainter &painter, QPoint point)
{
    painter.save();
    // Widget coordinates keep the 7 x 7 circle from being stretched by the image scale.
    painter.resetTransform();
    painter.setPen(QColor(48, 48, 48));
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawEllipse(QRect(QPoint(point.x() - 3, point.y() - 3), QPoint(point.x() + 3, point.y() + 3)));
    painter.restore();
}

bool GradientColorSelectorWidget::isPointWithinImageBorder(QPoint point)
{
    QRect border = m_imageBorder;
    adjustBorderForOutline(border);
    return border.contains(point);
}

void GradientColorSelectorWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (isPointWithinImageBorder(p) && getEditingEnabled())
        updateHsbFromPoint(p);
    event->ignore();
}

// The release switches editing on, so with editing off the first click picks no colour.
void GradientColorSelectorWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (isPointWithinImageBorder(event->position().toPoint()))
        setEditingEnabled(true);
    event->ignore();
}

void GradientColorSelectorWidget::mouseMoveEvent(QMouseEvent *event)
{
    // There is no hit test here: a drag may leave the image, so updateHsbFromPoint has to cope
    // with outside points.
    if (!m_imageBorder.isEmpty() && getEditingEnabled() && event->buttons() == Qt::LeftButton)
        updateHsbFromPoint(event->position().toPoint());
    event->ignore();
}

void GradientColorSelectorWidget::keyPressEvent(QKeyEvent *event)
{
    moveForArrowKey(event);
}

void GradientColorSelectorWidget::focusInEvent(QFocusEvent *event)
{
    ColorSelectorWidget::focusInEvent(event);
    update();
}

void GradientColorSelectorWidget::focusOutEvent(QFocusEvent *event)
{
    ColorSelectorWidget::focusOutEvent(event);
    update();
}

void GradientColorSelectorWidget::resizeEvent(QResizeEvent *event)
{
    ColorSelectorWidget::resizeEvent(event);
    reloadImages();
}

void GradientColorSelectorWidget::drawFocusHighlight(QPainter &painter)
{
    // Leaves the painter in widget coordinates with the clip widened to the whole widget, so it
    // belongs at the end of a paint.
    painter.resetTransform();
    painter.setClipRect(rect());
    drawSelectedHighlightBorder(painter, calculateImageBorder());
}

void GradientColorSelectorWidget::fillOverlay(QPainter &painter, const QColor &colour)
{
    QRect r = painter.viewport();
    adjustBorderForOutline(r);
    painter.save();
    // The pen is the caller's; paintLayers leaves none, which keeps the overlay free of an edge
    // line.
    painter.setTransform(m_imageTransform);
    painter.setBrush(colour);
    painter.drawRect(r);
    painter.restore();
}

bool GradientColorSelectorWidget::pickedFractions(QPoint point, double &across, double &up) const
{
    constexpr double MaxPickedFraction = 0.9999;
    const QRect border = m_imageBorder;
    if (border.isEmpty())
        return false;
    // For the border (6, 6), 188 x 88, the point (100, 50) gives 94/188 = 0.5 across and 1 - 44/88
    // = 0.5 up. The lowest row, y 93, still gives about 0.011; 0 is reached just below the image.
    const int dx = qMin(point.x() - border.left(), border.width());
    const int dy = qMin(point.y() - border.top(), border.height());
    across = qBound(0.0, double(dx) / border.width(), MaxPickedFraction);
    up = qBound(0.0, 1.0 - double(dy) / border.height(), 1.0);
    return true;
}

void GradientColorSelectorWidget::paintLayers(QPainter &painter, QRect rect, const QGradient &first,
                                              const QGradient &second)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(first);
    painter.drawRect(rect);
    painter.setBrush(second);
    painter.drawRect(rect);
}

} // namespace ZQColorPickerLib
