#pragma once

#include "GradientColorSelectorWidget.h"

#include <QRectF>

namespace ZQColorPickerLib {

// Hue left to right, saturation from full at the top to none at the bottom,
// darkened by the brightness; optionally outlines the zoomed grid's area.
class HsbSpectrumWidget : public GradientColorSelectorWidget
{
    Q_OBJECT

public:
    explicit HsbSpectrumWidget(QWidget *parent = nullptr);

    // A colour without hue keeps hue -1 (indicator on the left edge).
    void setColor(ZQColor color) override;
    void moveLeft() override;
    void moveRight() override;
    void updateHsbFromPoint(QPoint point) override;

    void setZoomAreaIndicationEnabled(bool enabled);
    bool getZoomAreaIndicationEnabled() const { return m_zoomAreaIndicationEnabled; }
    QRectF getZoomArea() const { return m_zoomArea; }

    QPoint getPointFromHueAndSaturation(double hue, double saturation) const;
    void getHueAndSaturationFromPoint(QPoint point, double &hue, double &saturation) const;
    // Alpha of the black overlay: 100 when disabled, else 255 - brightness * 255.
    int getOverlayBrightness() const;
    static int roundCoordinate(double value);
    void drawGradients(QPainter &painter, QRect rect);

public slots:
    // Normalised image coordinates: x the hue, y one minus the saturation.
    void setZoomArea(QRectF area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawZoomArea(QPainter &painter);

    QRectF m_zoomArea;
    bool m_zoomAreaIndicationEnabled = false;
};

} // namespace ZQColorPickerLib
