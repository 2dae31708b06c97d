/*
 * Converts between CCT/tint pairs and chromaticities by treating the locus as a chain of straight
 * segments in u'v', one per table region. Forwards, the CCT picks a region and a point on its
 * segment, and the tint moves that point along the line through the region's pivot. Backwards, a
 * line from the region's pivot through the given colour is tested against the segment, region by
 * region; the first crossing gives the CCT, and the colour's distance from it gives the tint. The
 * functions share just the constant table.
 */
#include "CCTUtils.h"

#include <QtMath>

#include <cmath>

// Start K, end K (exclusive), step, P1, P2 (locus points at start and end),
// P3, P4 (iso-line points 0.02 Duv above them) and P5 (the pivot), in u'v'.
const CCTUtils::CCTRegion CCTUtils::m_cctRegionTable[CCTUtils::RegionCount] = {
    {1900, 2000, 10, 0.313627070, 0.539567105, 0.305048412, 0.538598729, 0.312373253, 0.569508095, 0.303288784,
     0.568482393, 0.331266037, 0.093346279},
    {2000, 2100, 10, 0.305048412, 0.538598729, 0.297242594, 0.537412382, 0.303288784, 0.568482393, 0.294959086,
     0.567216200, 0.331266037, 0.093346279},
    {2100, 2200, 10, 0.297242594, 0.537412382, 0.290123069, 0.536041171, 0.294959086, 0.567216200, 0.287302405,
     0.565741317, 0.297918651, 0.352913017},
    {2200, 2300, 10, 0.290123069, 0.536041171, 0.283614619, 0.534514984, 0.287302405, 0.565741317, 0.280248054,
     0.564086914, 0.297918651, 0.352913017},
    {2300, 2400, 10, 0.283614619, 0.534514984, 0.277651715, 0.532860550, 0.280248054, 0.564086914, 0.273734713,
     0.562279565, 0.297918651, 0.352913017},
    {2400, 2500, 10, 0.277651715, 0.532860550, 0.272177115, 0.531101586, 0.273734713, 0.562279565, 0.267707014,
     0.560342429, 0.297918651, 0.352913017},
    {2500, 2700, 10, 0.272177115, 0.531101586, 0.262498385, 0.527351100, 0.267707014, 0.560342429, 0.256939359,
     0.556168955, 0.297918651, 0.352913017},
    {2700, 2850, 10, 0.262498385, 0.527351100, 0.256190363, 0.524401136, 0.256939359, 0.556168955, 0.249834128,
     0.552845751, 0.295405357, 0.352913017},
    {2850, 3000, 10, 0.256190363, 0.524401136, 0.250570564, 0.521384833, 0.249834128, 0.552845751, 0.243441836,
     0.549413882, 0.293405357, 0.352913017},
    {3000, 3250, 10, 0.250570564, 0.521384833, 0.242485875, 0.516304970, 0.243441836, 0.549413882, 0.234146033,
     0.543572273, 0.293405357, 0.352913017},
    {3250, 3500, 10, 0.242485875, 0.516304970, 0.235712158, 0.511261775, 0.234146033, 0.543572273, 0.226262174,
     0.537701708, 0.293405357, 0.352913017},
    {3500, 3750, 10, 0.235712158, 0.511261775, 0.229987332, 0.506336650, 0.226262174, 0.537701708, 0.219535069,
     0.531913747, 0.292905357, 0.352913017},
    {3750, 4000, 10, 0.229987332, 0.506336650, 0.225110551, 0.501581061, 0.219535069, 0.531913747, 0.213761074,
     0.526282805, 0.292905357, 0.352913017},
    {4000, 4500, 10, 0.225110551, 0.501581061, 0.217311492, 0.492686146, 0.213761074, 0.526282805, 0.204464398,
     0.515678371, 0.283317852, 0.374871514},
    {4500, 5000, 10, 0.217311492, 0.492686146, 0.211424442, 0.484673716, 0.204464398, 0.515678371, 0.197409438,
     0.506075251, 0.283317852, 0.374871514},
    {5000, 5500, 10, 0.211424442, 0.484673716, 0.206881516, 0.477526065, 0.197409438, 0.506075251, 0.191960194,
     0.497502222, 0.281822301, 0.377155595},
    {5500, 5700, 10, 0.206881516, 0.477526065, 0.205352151, 0.474895038, 0.191960194, 0.497502222, 0.190126503,
     0.494347652, 0.281822301, 0.377155595},
    {5700, 6000, 10, 0.205352151, 0.474895038, 0.203307932, 0.471176748, 0.190126503, 0.494347652, 0.187676864,
     0.489892392, 0.281822301, 0.377155595},
    {6000, 6500, 10, 0.203307932, 0.471176748, 0.200449021, 0.465542606, 0.187676864, 0.489892392, 0.184260108,
     0.483158450, 0.281822301, 0.377155595},
    {6500, 8000, 10, 0.200449021, 0.465542606, 0.194624637, 0.452114608, 0.184260108, 0.483158450, 0.177339282,
     0.467205570, 0.283985539, 0.374565172},
    {8000, 10000, 10, 0.194624637, 0.452114608, 0.190318787, 0.439897086, 0.177339282, 0.467205570, 0.172280415,
     0.452854268, 0.293569827, 0.365700000},
    {10000, 12500, 10, 0.190318787, 0.439897086, 0.187398002, 0.430013571, 0.172280415, 0.452854268, 0.168890008,
     0.441383350, 0.299183841, 0.361697993},
};

namespace {

QPointF p1(const CCTUtils::CCTRegion &r)
{
    return QPointF(r.p1u, r.p1v);
}
QPointF p2(const CCTUtils::CCTRegion &r)
{
    return QPointF(r.p2u, r.p2v);
}
QPointF p3(const CCTUtils::CCTRegion &r)
{
    return QPointF(r.p3u, r.p3v);
}
QPointF p4(const CCTUtils::CCTRegion &r)
{
    return QPointF(r.p4u, r.p4v);
}
QPointF p5(const CCTUtils::CCTRegion &r)
{
    return QPointF(r.p5u, r.p5v);
}

double dist(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

double positionOnRegion(const CCTUtils::CCTRegion &r, QPointF p)
{
    // For a point on the segment this is the linear fraction from P1 to P2; for points off it the
    // two distances still keep the result between 0 and 1.
    const double d1 = dist(p1(r), p);
    return d1 / (d1 + dist(p2(r), p));
}

double isoLength(const CCTUtils::CCTRegion &r, double pos)
{
    // Blends both lines by the same fraction, giving the u'v' length that full tint covers here.
    // At pos 0 of the first region it is hypot(0.00125, 0.02994), about 0.02997.
    const QPointF iso = p3(r) + (p4(r) - p3(r)) * pos;
    const QPointF locus = p1(r) + (p2(r) - p1(r)) * pos;
    return dist(iso, locus);
}

int stepCount(const CCTUtils::CCTRegion &r)
{
    return (r.endCCT - r.startCCT) / r.step;
}

int toIntTruncated(double v)
{
    // Casting NaN or a value outside the int range is undefined in C++, so NaN becomes 0 and large
    // values stop at the limits.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483647.0)
        return -2147483647;
    return static_cast<int>(v);
}

} // namespace

const CCTUtils::CCTRegion &CCTUtils::region(int index)
{
    // An index outside the table is cut to the first or last entry: -1 reads region 0.
    return m_cctRegionTable[qBound(0, index, RegionCount - 1)];
}

int CCTUtils::regionForCCT(int cct)
{
    for (int i = 0; i < RegionCount; ++i) {
        if (cctIsInRegion(cct, i))
            return i;
    }
    // The ranges leave out their end, so 12500 K matches none of them; the last region takes it,
    // and its 250 steps land on P2.
    return RegionCount - 1;
}

bool CCTUtils::isValidCCT(int cct)
{
    return cct >= getMinCCT() && cct <= getMaxCCT();
}

bool CCTUtils::getxyFromCCT(int cct, double &x, double &y)
{
    return getxyFromCCTAndTint(cct, 0, x, y);
}

bool CCTUtils::getxyFromCCTAndTint(int cct, int tint, double &x, double &y)
{
    double u, v;
    if (!getuvPrimeFromCCTAndTint(cct, tint, u, v)) {
        x = y = 0.0;
        return false;
    }
    x = getxFromuvPrime(u, v);
    y = getyFromuvPrime(u, v);
    return true;
}

bool CCTUtils::getuvPrimeFromCCT(int cct, double &u, double &v)
{
    return getuvPrimeFromCCTAndTint(cct, 0, u, v);
}

bool CCTUtils::getuvPrimeFromCCTAndTint(int cct, int tint, double &u, double &v)
{
    if (!isValidCCT(cct)) {
        u = v = 0.0;
        return false;
    }
    getuvPrimeFromValidCCTAndTint(cct, tint, u, v);
    return true;
}

void CCTUtils::getuvPrimeFromValidCCTAndTint(int cct, int tint, double &u, double &v)
{
    const int r = regionForCCT(cct);
    // The order matters: tintuvPrime() shifts u and v in place and takes them to be the locus
    // point computed here.
    getuvPrimeFromCCTRegion(r, cct, u, v);
    tintuvPrime(r, tint, u, v);
}

bool CCTUtils::getCCTAndTintFromxy(double x, double y, int &cct, int &tint)
{
    // A false result leaves cct and tint as the caller set them. The range keeps the divisor of
    // the u'v' formulas at 1.4 or more.
    if (!xyAreValid(x, y))
        return false;
    // The u'v' range is tested there as well: x 0.8 with y 0 passes the test above but gives a u'
    // of about 2.29 and is refused.
    return getCCTAndTintFromuvPrime(getuPrimeFromxy(x, y), getvPrimeFromxy(x, y), cct, tint);
}

bool CCTUtils::getCCTAndTintFromuvPrime(double u, double v, int &cct, int &tint)
{
    if (!uvPrimeAreValid(u, v))
        return false;
    getCCTAndTintFromValiduvPrime(u, v, cct, tint);
    return true;
}

void CCTUtils::getCCTAndTintFromValiduvPrime(double u, double v, int &cct, int &tint)
{
    int r = 0;
    QPointF crossing;
    for (r = 0; r < RegionCount; ++r) {
        crossing = QPointF(0.0, 0.0);
        // The first region crossed wins. The pivot line is rebuilt for each region because pivots
        // differ along the table.
        if (lineIntersectsRegion(getStandardLengthPivotLine(r, u, v), r, &crossing))
            break;
    }
    // Without a hit, crossing still comes from the last region's test, so the index must name that
    // region too.
    if (r == RegionCount)
        r = RegionCount - 1;
    cct = getCCTFromuvAndCCTRegion(crossing.x(), crossing.y(), r);
    tint = getTintFromuvAndIntersectionPoint(u, v, r, crossing);
}

bool CCTUtils::xyAreValid(double x, double y)
{
    return x >= 0.0 && x <= 0.8 && y >= 0.0 && y <= 0.9;
}

bool CCTUtils::uvPrimeAreValid(double u, double v)
{
    return u >= 0.0 && u <= 0.6 && v >= 0.0 && v <= 0.6;
}

double CCTUtils::getuPrimeFromxy(double x, double y)
{
    // For x and y of 1/3 the divisor is 6.333, giving u' 0.2105 and v' 0.4737.
    return 4.0 * x / (-2.0 * x + 12.0 * y + 3.0);
}

double CCTUtils::getvPrimeFromxy(double x, double y)
{
    return 9.0 * y / (-2.0 * x + 12.0 * y + 3.0);
}

double CCTUtils::getxFromuvPrime(double u, double v)
{
    return 9.0 * u / (6.0 * u - 16.0 * v + 12.0);
}

double CCTUtils::getyFromuvPrime(double u, double v)
{
    return 4.0 * v / (6.0 * u - 16.0 * v + 12.0);
}

double CCTUtils::getDuvFromxy(double x1, double y1, double x2, double y2)
{
    return getDuvFromuvPrime(getuPrimeFromxy(x1, y1), getvPrimeFromxy(x1, y1), getuPrimeFromxy(x2, y2),
                             getvPrimeFromxy(x2, y2));
}

double CCTUtils::getDuvFromuvPrime(double u1, double v1, double u2, double v2)
{
    // v' is 1.5 times the v of the CIE 1960 diagram in which Duv is measured: a v' difference of
    // 0.03 alone is a Duv of 0.02.
    return std::hypot(u1 - u2, v1 / 1.5 - v2 / 1.5);
}

double CCTUtils::getDuvPrimeFromuvPrime(double u1, double v1, double u2, double v2)
{
    return std::hypot(u1 - u2, v1 - v2);
}

double CCTUtils::getDistanceBetweenPoints(QPointF a, QPointF b)
{
    return dist(a, b);
}

void CCTUtils::tintuvPrime(int regionIndex, int tint, double &u, double &v)
{
    if (tint == 0)
        return;
    const CCTRegion &r = region(regionIndex);
    const double pos = positionOnRegion(r, QPointF(u, v));
    // A tint of 32767 covers one full iso-line length. The minus sign goes with the angle below:
    // atan() leaves cos(theta) without a negative value, and the pivots have a larger u' than
    // their segments, so a positive d heads for the pivot and positive tint moves away from it.
    const double d = isoLength(r, pos) * (tint / -32767.0);
    const double theta = std::atan((r.p5v - v) / (r.p5u - u));
    u += std::cos(theta) * d;
    v += std::sin(theta) * d;
}

bool CCTUtils::linesIntersect(QLineF a, QLineF b, QPointF *p)
{
    return a.intersects(b, p) != QLineF::NoIntersection;
}

QLineF CCTUtils::getCCTRegionLine(int regionIndex)
{
    const CCTRegion &r = region(regionIndex);
    // Runs from P2 to P1 because setLength() keeps the first point, so the extra half length lies
    // beyond P1. It catches colours whose pivot lines would pass between two neighbouring segments
    // with different pivots.
    QLineF line(p2(r), p1(r));
    line.setLength(line.length() * 1.5);
    return line;
}

QLineF CCTUtils::getPivotLine(int regionIndex, double u, double v)
{
    return QLineF(p5(region(regionIndex)), QPointF(u, v));
}

QLineF CCTUtils::getStandardLengthPivotLine(int regionIndex, double u, double v)
{
    QLineF line = getPivotLine(regionIndex, u, v);
    // Stretched past the colour so that it can reach the locus when the colour lies between pivot
    // and locus; the first region's pivot is about 0.45 from its P1. A colour on the pivot gives
    // no direction and keeps the zero length.
    if (line.length() > 0.0)
        line.setLength(0.7);
    return line;
}

bool CCTUtils::lineIntersectsRegion(QLineF line, int regionIndex, QPointF *p)
{
    return line.intersects(getCCTRegionLine(regionIndex), p) == QLineF::BoundedIntersection;
}

bool CCTUtils::isMaxCCTRegionIndex(int regionIndex)
{
    return regionIndex == RegionCount - 1;
}

bool CCTUtils::cctIsInRegion(int cct, int regionIndex)
{
    const CCTRegion &r = region(regionIndex);
    return r.startCCT <= cct && cct < r.endCCT;
}

double CCTUtils::getRegionPositionFromuvPrimeAndRegion(double u, double v, int regionIndex)
{
    return positionOnRegion(region(regionIndex), QPointF(u, v));
}

int CCTUtils::getCCTFromCCTRegionAndRegionPosition(int regionIndex, double pos)
{
    const CCTRegion &r = region(regionIndex);
    // Rounds to the nearest step: the region from 2700 to 2850 has 15 steps, so position 0.5 gives
    // step 8 and 2780 K.
    return r.startCCT + r.step * toIntTruncated(std::floor(stepCount(r) * pos + 0.5));
}

int CCTUtils::getCCTFromuvAndCCTRegion(double u, double v, int regionIndex)
{
    return getCCTFromCCTRegionAndRegionPosition(regionIndex, getRegionPositionFromuvPrimeAndRegion(u, v, regionIndex));
}

int CCTUtils::getTintEnd(double u, double v, int regionIndex, QPointF x)
{
    const QPointF pivot = p5(region(regionIndex));
    // A colour farther from the pivot than the crossing lies on the positive side.
    return dist(pivot, x) < dist(pivot, QPointF(u, v)) ? getMaxTint() : getMinTint();
}

int CCTUtils::getTintFromuvAndIntersectionPoint(double u, double v, int regionIndex, QPointF x)
{
    const int sign = getTintEnd(u, v, regionIndex, x);
    // A copy of the crossing, moved by full tint to measure the full-scale length on the colour's
    // side.
    double eu = x.x(), ev = x.y();
    tintuvPrime(regionIndex, sign, eu, ev);
    const double full = dist(x, QPointF(eu, ev));
    // Negated so that NaN gives 0 too.
    if (!(full > 0.0))
        return 0;
    // The share of full tint is linear and not limited: with a full tint of 32767, half the length
    // gives 16383 and twice the length 65534.
    return toIntTruncated(sign * dist(x, QPointF(u, v)) / full);
}

void CCTUtils::getuvPrimeFromCCTRegion(int regionIndex, int cct, double &u, double &v)
{
    getuvPrimeFromCCTRegionWithNumSteps(regionIndex, getNumCCTStepsFromCCT(regionIndex, cct), u, v);
}

int CCTUtils::getNumCCTStepsFromCCT(int regionIndex, int cct)
{
    const CCTRegion &r = region(regionIndex);
    const double n = stepCount(r);
    // Rounds down, while the way back rounds to the nearest step: 2715 K takes step 1 of the
    // region from 2700.
    return toIntTruncated(std::floor((double(cct - r.startCCT) / double(r.endCCT - r.startCCT)) * n));
}

void CCTUtils::getuvPrimeFromCCTRegionWithNumSteps(int regionIndex, int k, double &u, double &v)
{
    const CCTRegion &r = region(regionIndex);
    const double n = stepCount(r);
    // Step 0 gives P1 and step n gives P2; k is not limited to that range.
    u = r.p1u + (r.p2u - r.p1u) / n * k;
    v = r.p1v + (r.p2v - r.p1v) / n * k;
}

double CCTUtils::getIsoLineDuvPrime(int regionIndex, double u, double v)
{
    const CCTRegion &r = region(regionIndex);
    // The colour need not lie on the segment, since its position comes from its distances to P1
    // and P2.
    return isoLength(r, positionOnRegion(r, QPointF(u, v)));
}

double CCTUtils::getIsoDuvPrimeFromCCTRegionAndRegionPosition(int regionIndex, double pos)
{
    return isoLength(region(regionIndex), pos);
}
