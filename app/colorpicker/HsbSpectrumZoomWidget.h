#pragma once

#include "ColorZoomWidget.h"

namespace ZQColorPickerLib {

// The zoomed hue (across) and saturation (down) grid at the brightness of a
// centre colour. Each zoom level has its own hue and saturation step; cells
// past either end of the hue or saturation range are invalid, except the
// first one that reaches the end. setColor never emits; a pick by click or
// arrow key emits colorChanged once.
class HsbSpectrumZoomWidget : public ColorZoomWidget
{
    Q_OBJECT

public:
    static constexpr int MinZoomLevel = 1;
    static constexpr int MaxZoomLevel = 9;

    explicit HsbSpectrumZoomWidget(QWidget *parent = nullptr);

    void setColor(ZQColor color);
    void setCenterColor(ZQColor color);
    ZQColor getCenterColor() const { return m_centerColor; }
    ZQColor getSelectedColor() const { return m_selectedColor; }

    void setZoomLevel(int level) override;
    int getZoomLevel() const override { return m_zoomLevel; }
    int minNumZoomLevel() const override { return MinZoomLevel; }
    int maxNumZoomLevel() const override { return MaxZoomLevel; }
    int getHueStep() const { return m_hueStep; }
    int getSaturationStep() const { return m_saturationStep; }
    // The steps of a zoom level; levels beyond the table use its first or last row.
    static int hueStepForZoomLevel(int level);
    static int saturationStepForZoomLevel(int level);

    QRectF getZoomArea() const override;
    ZQColor getColorInGrid(int column, int row) const override;
    bool isValidSquareAt(QPoint p) const override;
    bool isValidSquare(int column, int row) const;
    void gridClicked(QPoint p) override;
    void moveUp() override;
    void moveDown() override;
    void moveLeft() override;
    void moveRight() override;
    // base: the centre's value clamped into its range; offset: the cell's
    // distance from it in hue degrees or saturation units.
    bool hueIsValid(int base, int offset) const;
    bool saturationIsValid(int base, int offset) const;

signals:
    void colorChanged(ZQColor color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void drawColumn(QPainter &painter, int column) override;

private:
    int centerHue() const;
    int centerSaturation() const;
    int centerValue() const;
    int selectedHue() const;
    int selectedSaturation() const;
    void setCenter(int hue, int saturation);
    void selectionMoved();

    int m_zoomLevel = 0;
    int m_hueStep = 13;
    int m_saturationStep = 9;
    ZQColor m_centerColor;
    ZQColor m_selectedColor;
    QPoint m_pressPosition;
};

} // namespace ZQColorPickerLib
