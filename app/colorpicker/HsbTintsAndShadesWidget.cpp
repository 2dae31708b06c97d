/*
 * Paints the saturation and brightness field of a single hue and converts between points on it and
 * colours. A point given to updateHsbFromPoint replaces saturation and brightness but keeps the
 * hue. paintEvent uses the opposite mapping to place the indicator.
 */
#include "HsbTintsAndShadesWidget.h"

#include <QLinearGradient>
#include <QPainter>

namespace ZQColorPickerLib {

HsbTintsAndShadesWidget::HsbTintsAndShadesWidget(QWidget *parent)
    : GradientColorSelectorWidget(parent)
{
}

void HsbTintsAndShadesWidget::setColor(ZQColor color)
{
    // The lower bound turns a negative hue, as from a grey, into 0.
    const double hue = qBound(0.0, color.hueF(), 1.0);
    setSaturation(color.saturationF());
    setBrightness(color.valueF());
    if (hue != getHue())
        setHue(hue);
    update();
}

void HsbTintsAndShadesWidget::moveLeft()
{
    setHsb(getHue(), getSaturation(), getBrightness() - 0.01);
}

void HsbTintsAndShadesWidget::moveRight()
{
    setHsb(getHue(), getSaturation(), getBrightness() + 0.01);
}

void HsbTintsAndShadesWidget::updateHsbFromPoint(QPoint point)
{
    if (getImageBorder().isEmpty())
        return;
    double saturation = 0.0;
    double brightness = 0.0;
    getSaturationAndBrightnessFromPoint(point, saturation, brightness);
    setHsb(getHue(), saturation, brightness);
}

QPoint HsbTintsAndShadesWidget::getPointFromSaturationAndBrightness(double saturation, double brightness) const
{
    const QRect border = getImageBorder();
    // Saturation is inverted because y grows downwards. In a 200 by 100 border at (10, 10),
    // saturation 0.25 and brightness 0.5 give (110, 85).
    return QPoint(border.left() + int(qMax(0.0, brightness * border.width())),
                  border.top() + int(qMax(0.0, (1.0 - saturation) * border.height())));
}

void HsbTintsAndShadesWidget::getSaturationAndBrightnessFromPoint(QPoint point, double &saturation,
                                                                  double &brightness) const
{
    // Brightness goes in first, the reverse of this method's own parameter order. Both are double
    // references, so the compiler would not notice a swap.
    pickedFractions(point, brightness, saturation);
}

void HsbTintsAndShadesWidget::drawDisabledOverlay(QPainter &painter)
{
    fillOverlay(painter, QColor(0, 0, 0, 100));
}

void HsbTintsAndShadesWidget::drawGradients(QPainter &painter, QRect rect)
{
    const QColor pure = QColor::fromHsvF(float(getHue()), 1.0f, 1.0f, 1.0f);
    // Same hue with zero alpha, so the layer fades out downwards without shifting towards another
    // colour.
    QColor clear = pure;
    clear.setAlpha(0);
    QLinearGradient saturation(0, 0, 0, 1);
    saturation.setCoordinateMode(QGradient::ObjectBoundingMode);
    saturation.setColorAt(0, pure);
    saturation.setColorAt(1, clear);
    QLinearGradient brightness(0, 0, 1, 0);
    brightness.setCoordinateMode(QGradient::ObjectBoundingMode);
    brightness.setColorAt(0, QColor(0, 0, 0, 255));
    brightness.setColorAt(1, QColor(255, 255, 255, 0));

    paintLayers(painter, rect, saturation, brightness);
}

void HsbTintsAndShadesWidget::paintEvent(QPaintEvent *)
{
    if (getImageBorder().isEmpty())
        return;
    QPainter painter(this);
    painter.setTransform(getImageTransform());
    painter.setClipRect(imageRect());
    drawGradients(painter, imageRect());
    drawOutline(painter);
    drawPositionIndicator(painter, getPointFromSaturationAndBrightness(getSaturation(), getBrightness()));
    // The overlay comes last to dim everything drawn before it; a disabled widget gets no focus
    // highlight.
    if (!isEnabled())
        drawDisabledOverlay(painter);
    else if (hasFocus())
        drawFocusHighlight(painter);
}

} // namespace ZQColorPickerLib
