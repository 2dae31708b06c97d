#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QPolygonF>
#include <QRectF>

#include <memory>

class QImage;

// The valid white area of the white picker: CCT 2000 to 10000 K, tint from
// -32767 up to a CCT-dependent maximum that keeps low CCTs displayable. Held
// as a polygon in xy and in the pixels of one image.
class CCTCoordinateValidator
{
public:
    struct IsoLineAttributes
    {
        qint32 cct = 0;
        double lengthFactor = 0.0;
        bool drawLine = false;
        bool drawLabel = false;
        bool labelAtPositiveEnd = false;
        qint32 labelXOffset = 0;
        qint32 labelYOffset = 0;
    };

    CCTCoordinateValidator();
    ~CCTCoordinateValidator();
    CCTCoordinateValidator(const CCTCoordinateValidator &) = delete;
    CCTCoordinateValidator &operator=(const CCTCoordinateValidator &) = delete;

    static int getMinCCT() { return 2000; }
    static int getMaxCCT() { return 10000; }
    static int getCCTStepSize();
    static int getMinTint();
    static int getMaxTint();
    static int numIsoLines() { return 10; }
    static int getMaxTintEdgePadding() { return int(32767 * 0.05); }

    void createMaxTintLookupTable();
    void storeMaxValidTintForCCT(int cct);
    static int getMaxTintLookupTableIndex(int cct);
    int getMaxValidTintForCCT(int cct) const;
    // Whether (x, y) at Y 1.0 shows as something other than black on screen.
    static bool isDisplayable(double x, double y);
    // getQColor() of the Yxy colour (Y 1.0, alpha 1.0, profile 0), without the
    // warning that the colour value logs for a chromaticity outside the gamut.
    static QColor unitYxyScreenColor(double x, double y);

    void calculateValidxyArea(QImage *image, QRectF &xyRect);
    QPolygonF getValidAreaTopSide() const;
    QPolygonF getValidAreaRightSide() const;
    QPolygonF getValidAreaBottomSide() const;
    QPolygonF getValidAreaLeftSide() const;
    QPolygon getValidScreenxyBorder(QImage *image, QPolygonF &xyArea) const;
    const QPolygonF &validxyArea() const { return m_xyArea; }
    const QPolygon &validScreenArea() const { return m_screenArea; }

    bool xypointIsWithinValidxyArea(QPointF xy) const;
    bool pointIsWithinValidxyScreenArea(QPoint p) const;
    QPointF getClosestxyPointInValidxyArea(QPointF xy) const;
    QPoint getClosestBasePointInValidxyScreenArea(QPoint p) const;
    static QPointF getClosestPointInAreaPolygon(QPointF p, const QPolygonF &polygon);
    static QPointF getxyPointFromCCTAndTint(int cct, int tint);

    static IsoLineAttributes getIsoLineAttributes(int index);
    static IsoLineAttributes getMinCCTIsoLineAttributes() { return getIsoLineAttributes(0); }
    static IsoLineAttributes getMaxCCTIsoLineAttributes() { return getIsoLineAttributes(9); }

    static constexpr int MaxTintTableSize = 1050 / 10 + 1;

private:
    QPolygon m_screenArea;
    QPolygonF m_xyArea;
    QRectF m_xyRect;
    std::unique_ptr<int[]> m_maxTintTable;

    static const IsoLineAttributes m_isoLineAttributes[10];
};
