/*
 * Draws a hue by saturation field and converts between its points and colour fractions. Picks and
 * arrow keys go through the base's setHsb, which clamps and emits, whereas setColor writes the
 * fields directly and emits nothing. Painting layers the gradients, a black overlay for
 * brightness, the zoom rectangle and the indicator, in an order that depends on whether the widget
 * is enabled.
 */
#include "HsbSpectrumWidget.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace ZQColorPickerLib {

HsbSpectrumWidget::HsbSpectrumWidget(QWidget *parent)
    : GradientColorSelectorWidget(parent)
{
}

void HsbSpectrumWidget::setColor(ZQColor color)
{
    // The plain setters do not clamp, so a hue of -1 survives until the next setHsb.
    setHue(color.hueF());
    setSaturation(color.saturationF());
    setBrightness(color.valueF());
    update();
}

void HsbSpectrumWidget::moveLeft()
{
    setHsb(getHue() - 0.01, getSaturation(), getBrightness());
}

void HsbSpectrumWidget::moveRight()
{
    setHsb(getHue() + 0.01, getSaturation(), getBrightness());
}

void HsbSpectrumWidget::updateHsbFromPoint(QPoint point)
{
    // Without an image the fractions would stay 0, and setHsb would store and emit them as a pick.
    if (getImageBorder().isEmpty())
        return;
    double hue = 0.0;
    double saturation = 0.0;
    getHueAndSaturationFromPoint(point, hue, saturation);
    setHsb(hue, saturation, getBrightness());
}

void HsbSpectrumWidget::setZoomAreaIndicationEnabled(bool enabled)
{
    m_zoomAreaIndicationEnabled = enabled;
    update();
}

void HsbSpectrumWidget::setZoomArea(QRectF area)
{
    if (area == m_zoomArea)
        return;
    m_zoomArea = area;
    update();
}

// For the border (6, 6), 188 x 88, hue 0.5 and saturation 0.25 give x 6 + 94 = 100 and y 6 + 66 =
// 72. qMax holds a hue of -1 on the left edge.
QPoint HsbSpectrumWidget::getPointFromHueAndSaturation(double hue, double saturation) const
{
    const QRect border = getImageBorder();
    return QPoint(border.left() + qMax(0, roundCoordinate(hue * border.width())),
                  border.top() + qMax(0, roundCoordinate((1.0 - saturation) * border.height())));
}

void HsbSpectrumWidget::getHueAndSaturationFromPoint(QPoint point, double &hue, double &saturation) const
{
    pickedFractions(point, hue, saturation);
}

int HsbSpectrumWidget::getOverlayBrightness() const
{
    if (!isEnabled())
        return 100;
    // Brightness 1 gives 0, and 0.25 gives 191 (191.25 truncated).
    return int(255 - getBrightness() * 255);
}

int HsbSpectrumWidget::roundCoordinate(double value)
{
    // Halves go up for negative values too: -1.5 gives -1 and 2.5 gives 3.
    return int(std::floor(value + 0.5));
}

void HsbSpectrumWidget::drawGradients(QPainter &painter, QRect rect)
{
    QLinearGradient hue(0, 0, 1, 0);
    hue.setCoordinateMode(QGradient::ObjectBoundingMode);
    // One stop per degree; the last, at 359/360, carries on to the right edge.
    for (int i = 0; i < 360; ++i)
        hue.setColorAt(i / 360.0, QColor::fromHsv(i, 255, 255, 255));
    QLinearGradient saturation(0, 0, 0, 1);
    saturation.setCoordinateMode(QGradient::ObjectBoundingMode);
    saturation.setColorAt(0, QColor(255, 255, 255, 0));
    saturation.setColorAt(1, QColor(255, 255, 255, 255));

    paintLayers(painter, rect, hue, saturation);
}

void HsbSpectrumWidget::drawZoomArea(QPainter &painter)
{
    if (!m_zoomAreaIndicationEnabled)
        return;
    const QRect border = getImageBorder();
    const int bw = border.width();
    const int bh = border.height();
    // An area of (0.25, 0.25, 0.5, 0.5) on a border at (6, 6), 188 x 88, gives (52, 27) to (146,
    // 72). An area reaching past the image is cut by the clip from paintEvent, which
    // resetTransform keeps.
    const QPoint topLeft(border.left() - 1 + roundCoordinate(m_zoomArea.x() * bw),
                         border.top() - 1 + roundCoordinate(m_zoomArea.y() * bh));
    const QPoint bottomRight(border.left() - 1 + roundCoordinate((m_zoomArea.x() + m_zoomArea.width()) * bw),
                             border.top() + roundCoordinate((m_zoomArea.y() + m_zoomArea.height()) * bh));
    painter.save();
    painter.resetTransform();
    painter.setPen(QPen(QBrush(Qt::lightGray), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(255, 255, 255, 40));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.drawRect(QRect(topLeft, bottomRight));
    painter.restore();
}

void HsbSpectrumWidget::paintEvent(QPaintEvent *)
{
    if (getImageBorder().isEmpty())
        return;
    QPainter painter(this);
    painter.setTransform(getImageTransform());
    painter.setClipRect(imageRect());
    drawGradients(painter, imageRect());
    drawOutline(painter);

    const QColor overlay(0, 0, 0, getOverlayBrightness());
    const QPoint position = getPointFromHueAndSaturation(getHue(), getSaturation());
    // When enabled, the overlay goes under the zoom rectangle and indicator so that they stay
    // bright; when disabled, it goes last and dims them too. The focus highlight ends the paint
    // because it drops the image transform and clip.
    if (isEnabled()) {
        fillOverlay(painter, overlay);
        drawZoomArea(painter);
        drawPositionIndicator(painter, position);
        if (hasFocus())
            drawFocusHighlight(painter);
    } else {
        drawZoomArea(painter);
        drawPositionIndicator(painter, position);
        fillOverlay(painter, overlay);
    }
}

} // namespace ZQColorPickerLib
