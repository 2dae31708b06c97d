/*
 * Holds one integer temperature with its range, step and text colour, and separates silent changes
 * from code (setCCT) from user changes that are announced (eventCCTChanged). The gradient and the
 * text colour's intensity come from outside; the widget derives neither from the temperature. The
 * public mapping methods depend on the current width and range, so their results go stale after a
 * resize or setRange.
 */
#pragma once

#include "ColorSelectorWidget.h"

#include <QColor>
#include <QLinearGradient>
#include <QPoint>
#include <QRect>

namespace ZQColorPickerLib {

// A horizontal strip for a colour temperature: gradient background, the
// range's end values, a scale with ticks at common CCTs and a round marker.
// Highest CCT at the left. Works in plain integers.
class CCTPickerWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr const char *FontFamily = "Liberation Sans";

    explicit CCTPickerWidget(QWidget *parent = nullptr);

    // Copies the gradient, so the caller's object need not outlive the call.
    void setGradient(QLinearGradient &gradient);
    void setCCT(int cct);
    int getCCT() const { return m_cct; }
    void setRange(int min, int max);
    void setStep(int step);
    void setIntensity(double intensity);
    // Picks black from 0.5 upward and white below it, without a repaint; setIntensity does the
    // same and repaints.
    void setTextColor(double intensity);
    QColor textColor() const { return m_textColor; }
    void eventCCTChanged(int value);

    int getXPositionFromCCT(int cct) const;
    int getPositionIndicatorYPosition() const;
    QPoint getPointFromCCT(int cct) const;
    void updateCCTFromPosition(QPoint p);

    void drawSelectedHighlightBorder(QPainter &painter, QRect rect) override;

signals:
    void cctChanged(int cct);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void drawBackground(QPainter &painter);
    void drawCCTText(QPainter &painter);
    void drawPositionIndicatorLine(QPainter &painter);
    void drawCCTLines(QPainter &painter);
    void drawCCTLine(QPainter &painter, int cct);
    void drawPositionIndicator(QPainter &painter, QPoint centre);
    void drawOutline(QPainter &painter);
    void drawDisabledOverlay(QPainter &painter);
    static void adjustBorderForOutline(QRect &rect);
    int bounded(int cct) const;

    QLinearGradient m_gradient;
    // Starts inside the default range of -10 to 10.
    int m_cct = 0;
    int m_min = -10;
    int m_max = 10;
    // One arrow key press moves by this amount, one wheel notch by five times as much.
    int m_step = 10;
    QColor m_textColor;
};

} // namespace ZQColorPickerLib
