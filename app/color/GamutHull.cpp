/*
 * Maps chromaticity points from one gamut to another through a ring of quadrilaterals around a
 * reference triangle. chameleon drives the work: rightmostIndex seeds the hull order, hullWalk
 * numbers the other corners, rgbaIndexes picks the primaries, quadTable builds the ring and
 * mapThroughTable moves the point. The order array ties these steps together: it holds each
 * point's position along the hull, or -1 for a point not on it. No state is kept between calls.
 */
#include "GamutHull.h"

#include "ColorConversion.h"
#include "Tristimulus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxPoints = GamutHull::MaxPoints;
constexpr int kMaxRows = GamutHull::MaxRows;
constexpr double kEpsilon = 1e-13;
using QuadTable = GamutHull::QuadTable;

int hullPositionOf(const int *hull, int n, int index)
{
    // Gives -1 both for an index out of range and for a point that is not on the hull.
    return index >= 0 && index < n ? hull[index] : -1;
}

// Fills rows first..last of one side of the ring (see calculateQuadrilateralPoints).
void fillSide(QuadTable &t, int first, int last, QPointF s0, QPointF s1, QPointF r0, QPointF r1, bool closing)
{
    if (first > last)
        return;
    float length[kMaxRows + 1];
    float cumulative[kMaxRows + 1];
    double total = 0.0;
    // The closing side also measures the segment to row last + 1, the copy of row 0, and fills row
    // last itself. On the other sides row last is a corner that is already set.
    const int segmentEnd = closing ? last : last - 1;
    for (int j = first; j <= segmentEnd; ++j) {
        const QPointF a(t.row[j][0], t.row[j][1]);
        const QPointF b(t.row[j + 1][0], t.row[j + 1][1]);
        length[j] = float(std::hypot(b.x() - a.x(), b.y() - a.y()));
        total += length[j];
    }
    cumulative[first] = 0.0f;
    const int innerEnd = closing ? last : last - 1;
    for (int j = first + 1; j <= innerEnd; ++j) {
        cumulative[j] = cumulative[j - 1] + length[j - 1];
        // Interior rows are spaced by distance along the target hull: with segments of length 1
        // and 3, the middle row gets f = 0.25, so three quarters of s0 and one quarter of s1.
        const float f = float(cumulative[j] / total);
        const QPointF s = s0 * (1.0 - f) + s1 * double(f);
        const QPointF r = r0 * (1.0 - f) + r1 * double(f);
        t.row[j][2] = s.x();
        t.row[j][3] = s.y();
        t.row[j][4] = r.x();
        t.row[j][5] = r.y();
    }
}

// Computes the weights of p along the edges o-a and o-b; p is inside when neither is negative and
// their sum is at most 1. The tolerance lets points on a shared edge count. If two corners
// coincide, 0/0 gives NaN, which fails the comparisons, so the result is false.
bool insideTriangle(QPointF o, QPointF a, QPointF b, QPointF p)
{
    const QPointF v0 = a - o, v1 = b - o, v2 = p - o;
    const double d00 = QPointF::dotProduct(v0, v0);
    const double d01 = QPointF::dotProduct(v0, v1);
    const double d11 = QPointF::dotProduct(v1, v1);
    const double d20 = QPointF::dotProduct(v2, v0);
    const double d21 = QPointF::dotProduct(v2, v1);
    const double denominator = d00 * d11 - d01 * d01;
    const double u = (d11 * d20 - d01 * d21) / denominator;
    const double v = (d00 * d21 - d01 * d20) / denominator;
    return u > -kEpsilon && v > -kEpsilon && u + v - 1.0 < kEpsilon;
}

double clampUnit(double v)
{
    if (v < kEpsilon)
        return v > 1.0 ? 1.0 : 0.0;
    return v > 1.0 ? 1.0 : v;
}

} // namespace

int GamutHull::points(const Tristimulus *set, QPointF *out)
{
    const QList<double> &X = set->getX();
    const QList<double> &Y = set->getY();
    const QList<double> &Z = set->getZ();
    int n = std::min<int>(set->numChannels(), kMaxPoints);
    n = std::min<int>(n, int(std::min({X.size(), Y.size(), Z.size()})));
    for (int i = 0; i < n; ++i) {
        const double sum = X[i] + Y[i] + Z[i];
        out[i] = QPointF(X[i] / sum, Y[i] / sum);
    }
    return n;
}

// ------------------------------------------------------------ hull walk

void GamutHull::rightmostIndex(const QPointF *p, int n, int *order)
{
    int best = 0;
    for (int i = 0; i < n; ++i) {
        order[i] = -1;
        if (p[i].x() > p[best].x())
            best = i;
    }
    if (n > 0)
        order[best] = 0;
}

// Gift wrapping by quadrants from the point at `current`, counter-clockwise.
void GamutHull::hullWalk(const QPointF *p, int n, int *order, int mode, int current)
{
    // The mode is the quadrant the next edge may point to: 2 up-left, 3 down-left, 4 down-right, 5
    // up-right. For the points (1,0), (0,1), (-1,0) and (0,-1), starting from the first, the
    // positions become 0, 1, 2 and 3.
    while (mode <= 5) {
        int at = 0;
        for (int i = 0; i < n; ++i) {
            if (order[i] == current) {
                at = i;
                break;
            }
        }
        int chosen = -1;
        double bestSlope = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            // The start, at position 0, stays a candidate so that the walk can notice it has come
            // round.
            if (order[i] > 0)
                continue;
            const double dx = p[i].x() - p[at].x();
            const double dy = p[i].y() - p[at].y();
            bool counts = false;
            switch (mode) {
            case 2:
                counts = dx <= 0 && dy > 0;
                break;
            case 3:
                counts = dx < 0 && dy <= 0;
                break;
            case 4:
                counts = dx >= 0 && dy < 0;
                break;
            default:
                counts = dx > 0 && dy >= 0;
                break;
            }
            if (!counts)
                continue;
            const double slope = dx == 0 ? DBL_MAX : dy / dx;
            // Among non-vertical edges of one quadrant, the smallest slope is the smallest
            // counter-clockwise turn, which keeps the other points on the inner side.
            if (slope <= bestSlope) {
                bestSlope = slope;
                chosen = i;
            }
        }
        if (chosen < 0) {
            ++mode;
            continue;
        }
        if (mode >= 4 && order[chosen] == 0)
            return;
        order[chosen] = current + 1;
        ++current;
    }
}

// Red, green, blue, amber.
void GamutHull::rgbaIndexes(const QPointF *p, int n, int *idx)
{
    // -1 marks a corner that was not found. With two points blue stays -1, and amber stays -1 when
    // no point qualifies.
    idx[0] = idx[1] = idx[2] = idx[3] = -1;
    if (n < 2) {
        idx[0] = idx[1] = idx[2] = 0;
        return;
    }
    for (int i = 0; i < n; ++i)
        if (idx[0] < 0 || p[i].x() >= p[idx[0]].x())
            idx[0] = i;
    for (int i = 0; i < n; ++i)
        if (i != idx[0] && (idx[1] < 0 || p[i].y() >= p[idx[1]].y()))
            idx[1] = i;
    for (int i = 0; i < n; ++i)
        if (i != idx[0] && i != idx[1] && (idx[2] < 0 || -p[i].x() - p[i].y() >= -p[idx[2]].x() - p[idx[2]].y()))
            idx[2] = i;
    const QPointF r = p[idx[0]], g = p[idx[1]];
    const double m = (g.y() - r.y()) / (g.x() - r.x());
    const double c = r.y() - m * r.x();
    double best = -99.0;
    for (int i = 0; i < n; ++i) {
        if (i == idx[0] || i == idx[1] || i == idx[2])
            continue;
        // Amber must lie above the red-green line. With red (0.7, 0.3) and green (0.2, 0.7) the
        // line is y = -0.8x + 0.86, which is 0.404 at x = 0.57, so the point (0.57, 0.42)
        // qualifies and scores 1.074.
        if (p[i].y() < 0.55 && p[i].y() > m * p[i].x() + c) {
            const double score = 1.2 * p[i].y() + p[i].x();
            if (score >= best) {
                best = score;
                idx[3] = i;
            }
        }
    }
}

// ------------------------------------------------------------ quadrilaterals

// Builds the ring; false when red, green and blue do not rise along the hull.
bool GamutHull::quadTable(const QPointF *target, int nt, const int *hull, const int *primaries, const QPointF *source,
               QuadTable &t, bool requireOrder)
{
    const int hR = hullPositionOf(hull, nt, primaries[0]);
    const int hG = hullPositionOf(hull, nt, primaries[1]);
    const int hB = hullPositionOf(hull, nt, primaries[2]);
    if (requireOrder && !(hR == 0 && hG > hR && hB > hG))
        return false;
    int L = 0;
    for (int i = 0; i < nt; ++i)
        L = std::max(L, hull[i]);
    // Rows 0 to L hold the hull corners; the extra row repeats row 0, so that row j + 1 exists for
    // the last side too.
    t.rows = L + 2;
    for (int j = 0; j < t.rows; ++j)
        std::fill(t.row[j], t.row[j] + 6, 0.0);
    QPointF vertexAt[kMaxRows + 1];
    for (int j = 0; j <= L + 1; ++j)
        vertexAt[j] = QPointF();
    for (int i = 0; i < nt; ++i)
        if (hull[i] >= 0)
            vertexAt[hull[i]] = target[i];
    const QPointF *ref = ColorConversion::referenceTriangle().constData();
    auto setVertex = [&](int j) {
        if (j < 0 || j > L)
            return;
        t.row[j][0] = vertexAt[j].x();
        t.row[j][1] = vertexAt[j].y();
    };
    auto setPoints = [&](int j, QPointF s, QPointF r) {
        if (j < 0 || j > L)
            return;
        t.row[j][2] = s.x();
        t.row[j][3] = s.y();
        t.row[j][4] = r.x();
        t.row[j][5] = r.y();
    };
    // Red to green.
    for (int j = hR; j <= hG; ++j)
        setVertex(j);
    setPoints(hR, source[0], ref[0]);
    setPoints(hG, source[1], ref[1]);
    if (hR >= 0 && hG >= 0)
        fillSide(t, hR, hG, source[0], source[1], ref[0], ref[1], false);
    // Green to blue.
    for (int j = hG + 1; j <= hB; ++j)
        setVertex(j);
    setPoints(hB, source[2], ref[2]);
    if (hG >= 0 && hB >= 0)
        fillSide(t, hG, hB, source[1], source[2], ref[1], ref[2], false);
    // Blue back to red, closing on a copy of row 0.
    for (int j = hB + 1; j <= L; ++j)
        setVertex(j);
    // Must come after row 0 is set and before the last fillSide, which measures the closing
    // segment up to this copy.
    std::copy(t.row[0], t.row[0] + 6, t.row[L + 1]);
    if (hB >= 0)
        fillSide(t, hB, L, source[2], source[0], ref[2], ref[0], true);
    return true;
}

QPointF GamutHull::mapThroughTable(const QuadTable &t, int first, QPointF p)
{
    auto src = [&](int j) { return QPointF(t.row[j][2], t.row[j][3]); };
    auto ref = [&](int j) { return QPointF(t.row[j][4], t.row[j][5]); };
    auto tgt = [&](int j) { return QPointF(t.row[j][0], t.row[j][1]); };
    if (first < 0)
        return p;
    int found = -1;
    for (int i = first; i <= t.rows - 2; ++i) {
        const QPointF o = ref(i + 1);
        // Each quadrilateral is split along the diagonal from src(i) to ref(i + 1). A point in
        // none of them is returned unchanged.
        if (insideTriangle(o, src(i), ref(i), p) || insideTriangle(o, src(i), src(i + 1), p)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return p;
    const int i = found;
    // Solves p = P00 + t*a + s*b + s*t*c, where s runs from the reference edge at 0 to the source
    // edge at 1 and t runs along the edge. Eliminating t leaves K*s*s + Lc*s + M = 0.
    const QPointF P00 = ref(i), P10 = ref(i + 1), P01 = src(i), P11 = src(i + 1);
    const QPointF a = P10 - P00, b = P01 - P00, c = P11 - P10 - P01 + P00, q = p - P00;
    const double K = c.x() * b.y() - c.y() * b.x();
    const double Lc = c.y() * q.x() - c.x() * q.y() + (a.x() * b.y() - a.y() * b.x());
    const double M = a.y() * q.x() - a.x() * q.y();
    double s;
    if (K != 0.0) {
        const double root = std::sqrt(Lc * Lc - 4.0 * K * M);
        s = (root - Lc) / (2.0 * K);
        if (s <= 0.0 || s > 1.0)
            s = (-Lc - root) / (2.0 * K);
    } else {
        s = -M / Lc;
    }
    s = clampUnit(s);
    double tt;
    if (a.x() + c.x() * s != 0.0)
        tt = (q.x() - b.x() * s) / (a.x() + c.x() * s);
    else
        tt = (q.y() - b.y() * s) / (a.y() + c.y() * s);
    tt = clampUnit(tt);
    // The same s and t are reused with the target edge in place of the source edge, while the
    // reference edge stays put. With reference edge (0,0)-(1,0), source edge (0,1)-(1,1) and
    // target edge (0,2)-(1,2), the point (0.5, 0.5) has s = t = 0.5 and moves to (0.5, 1).
    const QPointF bt = tgt(i) - P00;
    const QPointF ct = tgt(i + 1) - P10 - tgt(i) + P00;
    return P00 + tt * a + s * bt + (s * tt) * ct;
}

QPointF GamutHull::chameleon(const QPointF *source, int ns, const QPointF *target, int nt, QPointF point)
{
    // Only the first three source points are used, taken as red, green and blue in that order,
    // whereas the target's primaries are searched for. nt must not exceed MaxPoints, the size of
    // the hull array.
    if (ns < 3 || nt < 3)
        return point;
    int hull[kMaxPoints];
    rightmostIndex(target, nt, hull);
    hullWalk(target, nt, hull, 2, 0);
    int primaries[4];
    rgbaIndexes(target, nt, primaries);
    if (primaries[0] < 0 || primaries[1] < 0 || primaries[2] < 0)
        return point;
    QuadTable table;
    if (!quadTable(target, nt, hull, primaries, source, table, true))
        return point;
    return mapThroughTable(table, hull[primaries[0]], point);
}
