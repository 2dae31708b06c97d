/*
 * Works out which chromaticities are valid and pulls outside points back to them. The constructor
 * probes the highest displayable tint at low CCTs and stores it in a table; calculateValidxyArea()
 * then walks the four sides of the CCT/tint range with the help of that table and joins them into
 * one closed polygon, with a pixel copy if an image is given. The containment and nearest-point
 * methods read these polygons, so they need that call first.
 */
#include "CCTCoordinateValidator.h"

#include "CCTImageUtils.h"
#include "CCTUtils.h"
#include "ColorUtils.h"

#include <QImage>

#include <cmath>
#include <limits>

namespace {

constexpr int kTintStep = 50;

int tableIndex(int cct)
{
    // CCTs below the minimum share entry 0; with a step of 10, 2500 K gives 50.
    const int c = std::min(cct, CCTCoordinateValidator::getMaxCCT());
    return (c <= CCTCoordinateValidator::getMinCCT() ? 0 : c - CCTCoordinateValidator::getMinCCT())
        / CCTCoordinateValidator::getCCTStepSize();
}

} // namespace

const CCTCoordinateValidator::IsoLineAttributes CCTCoordinateValidator::m_isoLineAttributes[10] = {
    {2000, 1.0, true, true, false, 0, 5},   {2700, 1.0, true, true, true, -95, -35},
    {3000, 0.25, true, true, true, 0, 0},   {3500, 0.25, true, true, false, 0, 5},
    {4000, 1.0, true, true, true, 0, 0},    {4500, 0.25, true, true, true, 0, 0},
    {5000, 0.25, true, true, false, 20, 5}, {5700, 0.25, true, true, true, -10, 0},
    {6500, 1.0, true, true, true, 0, 0},    {10000, 1.0, true, true, true, 0, 0}};

CCTCoordinateValidator::CCTCoordinateValidator()
{
    createMaxTintLookupTable();
}

CCTCoordinateValidator::~CCTCoordinateValidator() = default;

int CCTCoordinateValidator::getCCTStepSize()
{
    return CCTUtils::getCCTStepSize();
}

int CCTCoordinateValidator::getMinTint()
{
    return CCTUtils::getMinTint();
}

int CCTCoordinateValidator::getMaxTint()
{
    return CCTUtils::getMaxTint();
}

void CCTCoordinateValidator::createMaxTintLookupTable()
{
    // Starts zeroed. With a step of 10 the loop fills entries 0 to 104.
    m_maxTintTable.reset(new int[MaxTintTableSize]());
    for (int cct = 2000; cct <= 3040; cct += getCCTStepSize())
        storeMaxValidTintForCCT(cct);
}

QColor CCTCoordinateValidator::unitYxyScreenColor(double x, double y)
{
    // The colour value's RGB conversion of a Yxy colour, computed here so that
    // probing undisplayable points logs nothing.
    const double yxy[3] = {1.0, x, y};
    QList<double> levels(3, 0.0);
    ColorUtils::convertYxyToNChannel(yxy, &levels, ColorUtils::RGB, ColorUtils::ProfileGenericRGB, 0, false,
                                     ColorUtils::SaturationBlend(0.0, 0));
    int byte[3];
    for (int i = 0; i < 3; ++i) {
        const double level = levels[i];
        // Written as a negated range test so that NaN is rejected too.
        if (!(level >= 0.0 && level <= 1.0))
            return QColor(0, 0, 0, 255); // rejected: the invalid colour shows black
        // The top byte of the stored 32-bit word.
        const quint32 word = level >= 1.0 ? 0xFFFFFFFFu : quint32(level * 4294967295.0 + 0.5);
        // A level of 0.5 gives the word 0x80000000 and so the byte 128.
        byte[i] = int(word >> 24);
    }
    return QColor(byte[0], byte[1], byte[2], 255);
}

bool CCTCoordinateValidator::isDisplayable(double x, double y)
{
    // Valid colours too dark to reach byte 1 in any channel count as not displayable as well.
    return unitYxyScreenColor(x, y) != QColor(Qt::black);
}

void CCTCoordinateValidator::storeMaxValidTintForCCT(int cct)
{
    if (!m_maxTintTable)
        return;
    // Searches downwards from the highest tint for the first one that shows on screen, then backs
    // off by the padding of 1638: a first hit at 20017 stores 18379.
    int t = getMaxTint();
    int entry;
    for (;;) {
        double x = 0.0, y = 0.0;
        CCTUtils::getxyFromCCTAndTint(cct, t, x, y);
        if (isDisplayable(x, y)) {
            entry = t - getMaxTintEdgePadding();
            break;
        }
        // Ends the search near zero: from 32767 the last probe is at 17, and if that fails too,
        // -33 is stored.
        if (t > 49) {
            t -= kTintStep;
        } else {
            entry = t - kTintStep;
            break;
        }
    }
    const int index = tableIndex(cct);
    // The index can run past the table: with a step of 10, 10000 K gives 800.
    if (index >= 0 && index < MaxTintTableSize)
        m_maxTintTable[index] = entry;
}

int CCTCoordinateValidator::getMaxTintLookupTableIndex(int cct)
{
    return tableIndex(cct);
}

int CCTCoordinateValidator::getMaxValidTintForCCT(int cct) const
{
    if (cct >= 3100)
        return getMaxTint();
    // Ramp between the table and the full range: before truncation, 1801.8 below the maximum at
    // 3050 K and 900.9 below at 3075 K.
    if (cct >= 3050)
        return int(((3100 - cct) / 50.0 * -1.1) * getMaxTintEdgePadding() + getMaxTint());
    const int index = (cct <= 2000 ? 0 : cct - 2000) / getCCTStepSize();
    // 3041 to 3049 fall on the 3040 K entry.
    return m_maxTintTable[std::min(index, 104)];
}

QPointF CCTCoordinateValidator::getxyPointFromCCTAndTint(int cct, int tint)
{
    double x = 0.0, y = 0.0;
    if (!CCTUtils::getxyFromCCTAndTint(cct, tint, x, y))
        return QPointF(0.0, 0.0);
    return QPointF(x, y);
}

QPolygonF CCTCoordinateValidator::getValidAreaTopSide() const
{
    QPolygonF side;
    // The four sides run round the area in one direction, each starting where the previous one
    // ends. Reversing one of them would make the outline cross itself.
    for (int cct = getMaxCCT(); cct >= getMinCCT(); cct -= getCCTStepSize())
        side << getxyPointFromCCTAndTint(cct, getMaxValidTintForCCT(cct));
    return side;
}

QPolygonF CCTCoordinateValidator::getValidAreaRightSide() const
{
    QPolygonF side;
    const int top = getMaxValidTintForCCT(getMinCCT());
    // Goes from the top tint to 0, then from 0 to the minimum. Tint 0 appears twice, which leaves
    // the outline unchanged.
    for (int n = 50; n >= 0; --n)
        side << getxyPointFromCCTAndTint(getMinCCT(), int(n / 50.0 * top));
    for (int i = 0; i <= 50; ++i)
        side << getxyPointFromCCTAndTint(getMinCCT(), int(i / 50.0 * getMinTint()));
    return side;
}

QPolygonF CCTCoordinateValidator::getValidAreaBottomSide() const
{
    QPolygonF side;
    for (int cct = getMinCCT(); cct <= getMaxCCT(); cct += getCCTStepSize())
        side << getxyPointFromCCTAndTint(cct, getMinTint());
    return side;
}

QPolygonF CCTCoordinateValidator::getValidAreaLeftSide() const
{
    QPolygonF side;
    for (int n = 50; n >= 0; --n)
        side << getxyPointFromCCTAndTint(getMaxCCT(), int(n / 50.0 * getMinTint()));
    for (int i = 0; i <= 50; ++i)
        side << getxyPointFromCCTAndTint(getMaxCCT(), int(i / 50.0 * getMaxTint()));
    return side;
}

void CCTCoordinateValidator::calculateValidxyArea(QImage *image, QRectF &xyRect)
{
    // Stored first because getValidScreenxyBorder() maps through it.
    m_xyRect = xyRect;
    m_xyArea.clear();
    m_xyArea << getValidAreaTopSide() << getValidAreaRightSide() << getValidAreaBottomSide() << getValidAreaLeftSide();
    if (image)
        m_screenArea = getValidScreenxyBorder(image, m_xyArea);
}

QPolygon CCTCoordinateValidator::getValidScreenxyBorder(QImage *image, QPolygonF &xyArea) const
{
    QPolygon border;
    // Keeps one pixel point per xy vertex, in the same order; image must not be null.
    border.reserve(xyArea.size());
    for (const QPointF &p : xyArea)
        border << CCTImageUtils::getPointFromxy(p.x(), p.y(), m_xyRect, image->rect());
    return border;
}

bool CCTCoordinateValidator::xypointIsWithinValidxyArea(QPointF xy) const
{
    return m_xyArea.containsPoint(xy, Qt::OddEvenFill);
}

bool CCTCoordinateValidator::pointIsWithinValidxyScreenArea(QPoint p) const
{
    return m_screenArea.containsPoint(p, Qt::OddEvenFill);
}

QPointF CCTCoordinateValidator::getClosestxyPointInValidxyArea(QPointF xy) const
{
    if (xypointIsWithinValidxyArea(xy) || m_xyArea.isEmpty())
        return xy;
    return getClosestPointInAreaPolygon(xy, m_xyArea);
}

QPoint CCTCoordinateValidator::getClosestBasePointInValidxyScreenArea(QPoint p) const
{
    if (m_screenArea.isEmpty())
        return p;
    // Has no inside test, unlike the xy version, so an inside point also moves to the nearest
    // vertex.
    return getClosestPointInAreaPolygon(QPointF(p), QPolygonF(m_screenArea)).toPoint();
}

QPointF CCTCoordinateValidator::getClosestPointInAreaPolygon(QPointF p, const QPolygonF &polygon)
{
    if (polygon.isEmpty())
        return p;
    // Compares the vertices, not the edges between them. On a tie the earlier vertex wins.
    QPointF best = polygon[0];
    double bestDistance = std::hypot(best.x() - p.x(), best.y() - p.y());
    for (const QPointF &v : polygon) {
        const double d = std::hypot(v.x() - p.x(), v.y() - p.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
        }
    }
    return best;
}

CCTCoordinateValidator::IsoLineAttributes CCTCoordinateValidator::getIsoLineAttributes(int index)
{
    // An index outside the table gives a default entry with its draw flags off.
    if (index < 0 || index >= numIsoLines())
        return IsoLineAttributes();
    return m_isoLineAttributes[index];
}
