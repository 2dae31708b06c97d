#pragma once

#include "ColorSelectorWidget.h"
#include "ZQColor.h"

#include <QPoint>
#include <QRect>
#include <QRectF>

namespace ZQColorPickerLib {

// Base of a zoomed colour grid: an odd number of 13-pixel cells on a
// 14-pixel step around the widget's centre, with a selected cell given as
// offsets from the centre cell. Geometry, hit testing and the shared painting
// live here; the colours and moves in the subclass.
class ColorZoomWidget : public ColorSelectorWidget
{
    Q_OBJECT

public:
    static constexpr int SquareSize = 14;
    static constexpr int GridColorSize = 13;
    static constexpr int HighlightBorderSize = 6;

    explicit ColorZoomWidget(QWidget *parent = nullptr);

    static int getSquareSize() { return SquareSize; }
    static int getGridColorSize() { return GridColorSize; }
    static int getHighlightBorderSize() { return HighlightBorderSize; }

    int zoomWidthInSquares() const;
    int zoomHeightInSquares() const;
    int maxGridXOffset() const { return zoomWidthInSquares() / 2; }
    int maxGridYOffset() const { return zoomHeightInSquares() / 2; }
    QPoint zoomCenter() const { return QPoint(width() / 2, height() / 2); }
    QRect getBackgroundGridRect() const;
    // The centre of the cell (column, row) in widget coordinates.
    QPoint getSquareCenter(int column, int row) const;

    void setSelectedSquareXOffset(int offset) { m_selectedXOffset = offset; }
    int getSelectedSquareXOffset() const { return m_selectedXOffset; }
    void setSelectedSquareYOffset(int offset) { m_selectedYOffset = offset; }
    int getSelectedSquareYOffset() const { return m_selectedYOffset; }
    void resetSelectedSquare();
    bool selectedSquareIsVisible() const;

    bool isPointOnGrid(QPoint p) const;
    void calculateSelectedColorGridOffsets(QPoint p, int &column, int &row) const;

    void setZoomControlWidget(QWidget *control);
    QWidget *zoomControlWidget() const { return m_zoomControl; }

    void drawSelectedHighlightBorder(QPainter &painter, QRect rect) override;
    void moveUp() override = 0;
    void moveDown() override = 0;
    void moveLeft() override = 0;
    void moveRight() override = 0;
    virtual QRectF getZoomArea() const = 0;
    virtual void gridClicked(QPoint p) = 0;
    virtual bool isValidSquareAt(QPoint p) const = 0;
    virtual int minNumZoomLevel() const = 0;
    virtual int maxNumZoomLevel() const = 0;
    virtual void setZoomLevel(int level) = 0;
    virtual int getZoomLevel() const = 0;
    virtual void drawColumn(QPainter &painter, int column) = 0;
    virtual ZQColor getColorInGrid(int column, int row) const = 0;

signals:
    void zoomAreaChanged(QRectF area);

protected:
    void resizeEvent(QResizeEvent *event) override;

    void drawGrid(QPainter &painter);
    void drawGridBackground(QPainter &painter);
    void drawGridHighlight(QPainter &painter, QPoint centre, const ZQColor &colour);
    void drawGridHighlightShadow(QPainter &painter, QPoint centre);
    void drawGridHighlightSquare(QPainter &painter, QPoint centre, const ZQColor &colour);
    void drawGridHighlightOutline(QPainter &painter, QPoint centre);
    void drawDisabledOverlay(QPainter &painter);
    // Paints one cell's 13 x 13 square.
    void drawSquare(QPainter &painter, int column, int row, const QColor &colour);

private:
    static int squaresFor(int pixels);
    static int offsetFor(int delta);

    int m_selectedXOffset = 0;
    int m_selectedYOffset = 0;
    QWidget *m_zoomControl = nullptr;
};

} // namespace ZQColorPickerLib
