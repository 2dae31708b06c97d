/*
 * Declares static conversions between correlated colour temperature with tint and chromaticity, in
 * both xy and u'v' coordinates. The only data member is a constant region table, so no object is
 * needed. Results come back through reference arguments. The functions that return bool can report
 * failure, while those with Valid in the name return void and cannot, so their callers must check
 * the input first. The second group exposes the single steps that work on one region by its index.
 */
#pragma once

#include <QLineF>
#include <QPointF>

// CCT and tint to chromaticity and back, through 22 CCT regions with their
// own pivot points.
class CCTUtils
{
public:
    // Points 1 and 3 belong to the start CCT and points 2 and 4 to the end CCT, so the four are
    // corners of one region. With no constructor, a braced initializer fills the fields in this
    // order, and moving one would shift the numbers.
    struct CCTRegion
    {
        qint32 startCCT;
        qint32 endCCT;
        qint32 step;
        double p1u, p1v; // locus point at the start CCT
        double p2u, p2v; // locus point at the end CCT
        double p3u, p3v; // iso-line point at the start CCT
        double p4u, p4v; // iso-line point at the end CCT
        double p5u, p5v; // pivot
    };
    // Sizes m_cctRegionTable, so region indexes run from 0 to 21.
    static constexpr int RegionCount = 22;

    // With the step of 10, the range from 1900 to 11000 spans 9100 / 10 = 910 steps.
    static int getMinCCT() { return 1900; }
    static int getMaxCCT() { return 11000; }
    static int getCCTStepSize() { return 10; }
    // The range is symmetric, so negating a tint within it stays within it.
    static int getMinTint() { return -32767; }
    static int getMaxTint() { return 32767; }

    static const CCTRegion &region(int index);

    static bool isValidCCT(int cct);
    static bool getxyFromCCT(int cct, double &x, double &y);
    static bool getxyFromCCTAndTint(int cct, int tint, double &x, double &y);
    static bool getuvPrimeFromCCT(int cct, double &u, double &v);
    static bool getuvPrimeFromCCTAndTint(int cct, int tint, double &u, double &v);
    static void getuvPrimeFromValidCCTAndTint(int cct, int tint, double &u, double &v);
    static bool getCCTAndTintFromxy(double x, double y, int &cct, int &tint);
    static bool getCCTAndTintFromuvPrime(double u, double v, int &cct, int &tint);
    static void getCCTAndTintFromValiduvPrime(double u, double v, int &cct, int &tint);
    static bool xyAreValid(double x, double y);
    static bool uvPrimeAreValid(double u, double v);
    static double getuPrimeFromxy(double x, double y);
    static double getvPrimeFromxy(double x, double y);
    static double getxFromuvPrime(double u, double v);
    static double getyFromuvPrime(double u, double v);
    static double getDuvFromxy(double x1, double y1, double x2, double y2);
    static double getDuvFromuvPrime(double u1, double v1, double u2, double v2);
    static double getDuvPrimeFromuvPrime(double u1, double v1, double u2, double v2);
    static double getDistanceBetweenPoints(QPointF a, QPointF b);
    static void tintuvPrime(int region, int tint, double &u, double &v);
    static bool linesIntersect(QLineF a, QLineF b, QPointF *p);

    // Region steps of the conversions
    static QLineF getCCTRegionLine(int region);
    static QLineF getPivotLine(int region, double u, double v);
    static QLineF getStandardLengthPivotLine(int region, double u, double v);
    static bool lineIntersectsRegion(QLineF line, int region, QPointF *p);
    static bool isMaxCCTRegionIndex(int region);
    static bool cctIsInRegion(int cct, int region);
    static double getRegionPositionFromuvPrimeAndRegion(double u, double v, int region);
    static int getCCTFromCCTRegionAndRegionPosition(int region, double pos);
    static int getCCTFromuvAndCCTRegion(double u, double v, int region);
    static int getTintEnd(double u, double v, int region, QPointF x);
    static int getTintFromuvAndIntersectionPoint(double u, double v, int region, QPointF x);
    static void getuvPrimeFromCCTRegion(int region, int cct, double &u, double &v);
    static int getNumCCTStepsFromCCT(int region, int cct);
    static void getuvPrimeFromCCTRegionWithNumSteps(int region, int k, double &u, double &v);
    static double getIsoLineDuvPrime(int region, double u, double v);
    static double getIsoDuvPrimeFromCCTRegionAndRegionPosition(int region, double pos);

private:
    static int regionForCCT(int cct);
    static const CCTRegion m_cctRegionTable[RegionCount];
};
