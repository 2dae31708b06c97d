#pragma once

#include "ColorSelectorWidget.h"

#include <QLinearGradient>
#include <QPoint>
#include <QRect>

namespace ZQColorPickerLib {

// A vertical strip for a tint: gradient background, centre line, ticks at
// mid height and a round marker; the maximum at the top. A strip whose range
// is empty or whose height leaves no room for the scale draws its marker at
// mid height and ignores picks.
class TintPickerWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr int ScaleMargin = 11;

    explicit TintPickerWidget(QWidget *parent = nullptr);

    void setGradient(QLinearGradient &gradient);
    const QLinearGradient &gradient() const { return m_gradient; }
    // The current tint is not re-clamped.
    void setRange(int minimum, int maximum);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void setTint(int tint);
    int getTint() const { return m_tint; }

    QPoint getPointFromTint(int tint) const;
    void updateTintFromPosition(QPoint p);
    void eventTintChanged(int tint);

    void drawSelectedHighlightBorder(QPainter &painter, QRect rect) override;

signals:
    void tintChanged(int tint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void drawBackground(QPainter &painter);
    void drawCenterLine(QPainter &painter);
    void drawTickMarks(QPainter &painter);
    void drawPositionIndicator(QPainter &painter);
    void drawOutline(QPainter &painter, QRect rect);
    void drawDisabledOverlay(QPainter &painter, QRect rect);
    QRect adjustBorderForOutline(QRect rect) const;
    // False when the range is empty or the strip has no usable height.
    bool hasScale() const;
    int bounded(int tint) const;

    QLinearGradient m_gradient;
    int m_tint = 0;
    int m_min = -10;
    int m_max = 10;
};

} // namespace ZQColorPickerLib
