#pragma once

#include "ColorConversion.h"

#include <QPointF>

class Tristimulus;

// Geometry of channel gamuts in the chromaticity plane: a set's points, the
// convex hull walk, the red, green, blue and amber corners, and the ring of
// quadrilaterals that maps a point of one gamut into another.
class GamutHull
{
public:
    static constexpr int MaxPoints = ColorConversion::MaxSolverChannels;
    static constexpr int MaxRows = MaxPoints + 2;

    // The quadrilateral ring: per row a hull vertex, a source point and a
    // reference point.
    struct QuadTable
    {
        int rows = 0;
        double row[MaxRows + 1][6];
    };

    GamutHull() = delete;

    // Channel chromaticities of a set; at most MaxPoints.
    static int points(const Tristimulus *set, QPointF *out);
    static void rightmostIndex(const QPointF *p, int n, int *order);
    static void hullWalk(const QPointF *p, int n, int *order, int mode, int current);
    static void rgbaIndexes(const QPointF *p, int n, int *idx);
    static bool quadTable(const QPointF *target, int nt, const int *hull, const int *primaries, const QPointF *source,
                          QuadTable &t, bool requireOrder);
    static QPointF mapThroughTable(const QuadTable &t, int first, QPointF p);
    static QPointF chameleon(const QPointF *source, int ns, const QPointF *target, int nt, QPointF point);
};
