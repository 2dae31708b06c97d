#pragma once

#include "ColorSelectorWidget.h"
#include "ZQColor.h"

#include <QGradient>
#include <QRect>
#include <QTransform>

namespace ZQColorPickerLib {

// Base of the two-dimensional hue, saturation and brightness selectors. It
// lays the image out inside a border, maps between image and widget
// coordinates, draws the outline and the position indicator and turns mouse,
// key and focus events into colour changes. Every change the selector makes
// itself is emitted once as colorChanged; setColor never emits.
class GradientColorSelectorWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    explicit GradientColorSelectorWidget(QWidget *parent = nullptr);

    virtual void setColor(ZQColor color) = 0;
    void moveUp() override;
    void moveDown() override;
    void moveLeft() override = 0;
    void moveRight() override = 0;
    virtual void updateHsbFromPoint(QPoint point) = 0;
    virtual void drawOutline(QPainter &painter);
    virtual void adjustBorderForOutline(QRect &rect);

    // Limits each value to 0..1, stores, repaints and emits.
    void setHsb(double hue, double saturation, double brightness);
    void setHue(double hue) { m_hue = hue; }
    void setSaturation(double saturation) { m_saturation = saturation; }
    void setBrightness(double brightness) { m_brightness = brightness; }
    double getHue() const { return m_hue; }
    double getSaturation() const { return m_saturation; }
    double getBrightness() const { return m_brightness; }

    // A step below 1 is refused and the previous step kept.
    void setStepSize(int stepSize);
    int getStepSize() const { return m_stepSize; }
    void resetStepSize();
    void setHighlightBorderSize(int size);
    void resetHighlightBorderSize();
    // The stored size while highlighting is on, else 2.
    int getHighlightBorderSize() const;

    void reloadImages();
    // The image area in widget coordinates; empty when the widget is too
    // small for its border.
    QRect calculateImageBorder();
    QRect getImageBorder() const { return m_imageBorder; }
    QTransform getImageTransform() const { return m_imageTransform; }
    void updateImageTransform();

    void drawPositionIndicator(QPainter &painter, QPoint point);
    bool isPointWithinImageBorder(QPoint point);

signals:
    void colorChanged(ZQColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Image coordinates (0, 0)-(W, H) under the image transform.
    QRect imageRect() const { return QRect(0, 0, width(), height()); }
    // Paints the focus highlight around the image border in widget coordinates.
    void drawFocusHighlight(QPainter &painter);
    // Fills the viewport (after adjustBorderForOutline) under the image transform.
    void fillOverlay(QPainter &painter, const QColor &colour);
    // The image fractions under a widget point: across from the left (below
    // 1) and up from the bottom. False, leaving both unset, without a border.
    bool pickedFractions(QPoint point, double &across, double &up) const;
    // Fills rect with the first gradient, then the second over it.
    static void paintLayers(QPainter &painter, QRect rect, const QGradient &first, const QGradient &second);

private:
    double m_hue = 0.0;
    double m_saturation = 1.0;
    double m_brightness = 1.0;
    int m_stepSize = 1;
    int m_highlightBorderSize = 6;
    QTransform m_imageTransform;
    QRect m_imageBorder;
};

} // namespace ZQColorPickerLib
