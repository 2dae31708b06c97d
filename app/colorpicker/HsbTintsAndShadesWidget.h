#pragma once

#include "GradientColorSelectorWidget.h"

namespace ZQColorPickerLib {

// For the current hue: brightness left to right, saturation from full at
// the top to none at the bottom.
class HsbTintsAndShadesWidget : public GradientColorSelectorWidget
{
    Q_OBJECT

public:
    explicit HsbTintsAndShadesWidget(QWidget *parent = nullptr);

    // A colour without hue shows hue 0.
    void setColor(ZQColor color) override;
    void moveLeft() override;
    void moveRight() override;
    void updateHsbFromPoint(QPoint point) override;

    QPoint getPointFromSaturationAndBrightness(double saturation, double brightness) const;
    void getSaturationAndBrightnessFromPoint(QPoint point, double &saturation, double &brightness) const;
    void drawDisabledOverlay(QPainter &painter);
    void drawGradients(QPainter &painter, QRect rect);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ZQColorPickerLib
