/*
 * Checks the conversions between colour temperature with tint and xy or u'v' chromaticity, and the
 * mapping of chromaticities to image pixels. The tests treat the temperature table as a row of
 * regions stepped in 10 K: a temperature snaps down to a step, tint moves the point off the chord,
 * and the inverse has to find both numbers again. Two helpers supply the region index and the u'v'
 * point that the geometry tests compare. The tests share no state, so they can run alone or in
 * another order.
 */
#include "CCTImageUtils.h"
#include "CCTUtils.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {
// Scans upwards and returns the first region that holds cct. The scan also stops at the last index
// without a match, so a temperature outside the table yields the last region; callers pass
// temperatures from 1900 to 11000.
int regionOf(int cct)
{
    int region = 0;
    while (!CCTUtils::cctIsInRegion(cct, region) && region < CCTUtils::RegionCount - 1)
        ++region;
    return region;
}

QPointF uvOf(int cct, int tint)
{
    double u = 0, v = 0;
    CCTUtils::getuvPrimeFromCCTAndTint(cct, tint, u, v);
    return QPointF(u, v);
}
} // namespace

class TestCCTUtils : public QObject
{
    Q_OBJECT

private slots:
    void constants();
    void validity_data();
    void validity();
    void forwardSnapsDown_data();
    void forwardSnapsDown();
    void tintGeometry();
    void inverseRejects();
    void chordPointsGiveTintZero();
    void roundTripGrid();
    void beyondTheTable();
    void imageMapping();
    void distances();
};

// The tint range is symmetric, -32767 and not -32768, so a tint can be negated without leaving it.
// Region indexes run from 0 to 21.
void TestCCTUtils::constants()
{
    QCOMPARE(CCTUtils::getMinCCT(), 1900);
    QCOMPARE(CCTUtils::getMaxCCT(), 11000);
    QCOMPARE(CCTUtils::getCCTStepSize(), 10);
    QCOMPARE(CCTUtils::getMinTint(), -32767);
    QCOMPARE(CCTUtils::getMaxTint(), 32767);
    QVERIFY(CCTUtils::isMaxCCTRegionIndex(21));
    QVERIFY(!CCTUtils::isMaxCCTRegionIndex(20));
}

void TestCCTUtils::validity_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<bool>("valid");
    QTest::newRow("1899") << 1899 << false;
    QTest::newRow("1900") << 1900 << true;
    QTest::newRow("11000") << 11000 << true;
    QTest::newRow("11001") << 11001 << false;
    QTest::newRow("-5") << -5 << false;
}

void TestCCTUtils::validity()
{
    QFETCH(int, cct);
    QFETCH(bool, valid);
    // Starting at 7 makes the zero check below meaningful: a rejected temperature has to overwrite
    // both outputs with 0.
    double x = 7, y = 7;
    QCOMPARE(CCTUtils::isValidCCT(cct), valid);
    QCOMPARE(CCTUtils::getxyFromCCT(cct, x, y), valid);
    if (!valid)
        QVERIFY(x == 0.0 && y == 0.0);
    else
        QVERIFY(x > 0.2 && y > 0.2);
    QCOMPARE(CCTUtils::getxyFromCCTAndTint(cct, 1000, x, y), valid);
}

void TestCCTUtils::forwardSnapsDown_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("sameAs");
    QTest::newRow("4005 -> 4000") << 4005 << 4000;
    // 4290 is a multiple of ten and still lands one step lower, so snapping is not the same as
    // rounding down to the next ten.
    QTest::newRow("4290 -> 4280") << 4290 << 4280;
    QTest::newRow("10009 -> 10000") << 10009 << 10000;
    QTest::newRow("1909 -> 1900") << 1909 << 1900;
}

void TestCCTUtils::forwardSnapsDown()
{
    QFETCH(int, cct);
    QFETCH(int, sameAs);
    QCOMPARE(uvOf(cct, 0), uvOf(sameAs, 0));
    // Guards against a forward step that ignores its input: ten kelvin more has to reach another
    // point, for example 4015 against 4000.
    QVERIFY(uvOf(cct + 10, 0) != uvOf(sameAs, 0));
}

void TestCCTUtils::tintGeometry()
{
    double x = 0, y = 0;
    QVERIFY(CCTUtils::getxyFromCCT(4000, x, y));
    QVERIFY(std::fabs(CCTUtils::getuPrimeFromxy(x, y) - 0.225110551) < 1e-12);
    QVERIFY(std::fabs(CCTUtils::getvPrimeFromxy(x, y) - 0.501581061) < 1e-12);

    for (int cct : {2050, 4000, 6770, 10500}) {
        const QPointF chord = uvOf(cct, 0);
        const QPointF plus = uvOf(cct, 32767);
        const QPointF minus = uvOf(cct, -32767);
        // The length that full tint travels from the chord in this region. It is the yardstick for
        // the checks below, which expect the distance to grow in proportion to the tint.
        const double iso = CCTUtils::getIsoLineDuvPrime(regionOf(cct), chord.x(), chord.y());
        QVERIFY(std::fabs(QLineF(chord, plus).length() - iso) < 1e-12);
        QVERIFY(std::fabs(QLineF(chord, minus).length() - iso) < 1e-12);
        QVERIFY(iso > 0.02 && iso < 0.035);
        // Opposite sides of the chord point, on one line; positive has larger v'.
        QVERIFY(QLineF(plus, minus).length() > 2 * iso - 1e-12);
        QVERIFY(plus.y() > chord.y() && minus.y() < chord.y());
        // Half the tint, half the way.
        QVERIFY(std::fabs(QLineF(chord, uvOf(cct, 16384)).length() - iso * 16384 / 32767) < 1e-12);
        // Asks again after the tinted calls, so a result left over from them would show.
        QCOMPARE(uvOf(cct, 0), chord);
    }
}

void TestCCTUtils::inverseRejects()
{
    // Recognisable start values: a rejected call must leave both outputs as they were, unlike
    // getxyFromCCT, which writes zeros.
    int cct = 1234, tint = 5678;
    QVERIFY(!CCTUtils::getCCTAndTintFromxy(0.3, 0.95, cct, tint));
    QVERIFY(!CCTUtils::getCCTAndTintFromxy(-0.01, 0.3, cct, tint));
    // Comparisons with NaN are false, so a range check that only looks for values too low or too
    // high would let this one through.
    QVERIFY(!CCTUtils::getCCTAndTintFromxy(std::numeric_limits<double>::quiet_NaN(), 0.3, cct, tint));
    QVERIFY(!CCTUtils::getCCTAndTintFromuvPrime(0.61, 0.3, cct, tint));
    QCOMPARE(cct, 1234);
    QCOMPARE(tint, 5678);
    QVERIFY(!CCTUtils::xyAreValid(0.81, 0.1));
    // The limits themselves count as valid: u' of 0.6 passes while 0.61 is rejected above, and v'
    // may be 0.
    QVERIFY(CCTUtils::uvPrimeAreValid(0.6, 0.0));
}

void TestCCTUtils::chordPointsGiveTintZero()
{
    for (int cct = 1900; cct <= 11000; cct += 10) {
        double x, y;
        QVERIFY(CCTUtils::getxyFromCCT(cct, x, y));
        // Neither start value is a possible result here, so tint 0 has to come from the call.
        int backCct = -1, tint = -1;
        QVERIFY(CCTUtils::getCCTAndTintFromxy(x, y, backCct, tint));
        QCOMPARE(tint, 0);
        // The step of the chord point: the CCT itself, or the one it snapped down to.
        const int region = regionOf(cct);
        // Rebuilds the snapped temperature from the region start plus whole steps of 10 K. For
        // 4290 this gives 4280, which is what the inverse has to return.
        QCOMPARE(backCct, CCTUtils::region(region).startCCT + 10 * CCTUtils::getNumCCTStepsFromCCT(region, cct));
    }
}

void TestCCTUtils::roundTripGrid()
{
    // Back to the CCT the forward step snapped to, tint within one. In a
    // region's first three steps a large tint can land in the region before
    // (the regions are tried in ascending order): up to three steps lower and
    // the tint within 1 %.
    for (int cct = 1900; cct <= 11000; cct += 10) {
        const int region = regionOf(cct);
        const int start = CCTUtils::region(region).startCCT;
        const int snapped = start + 10 * CCTUtils::getNumCCTStepsFromCCT(region, cct);
        for (int tint : {-32767, -20000, -4000, -1, 1, 700, 9000, 25000, 32767}) {
            double x, y;
            QVERIFY(CCTUtils::getxyFromCCTAndTint(cct, tint, x, y));
            int backCct = 0, backTint = 0;
            QVERIFY(CCTUtils::getCCTAndTintFromxy(x, y, backCct, backTint));
            // QVERIFY2 prints only the text it is given, so the message carries the input and the
            // result of the failing combination.
            const QString what =
                QStringLiteral("%1 K tint %2 -> %3 K tint %4").arg(cct).arg(tint).arg(backCct).arg(backTint);
            // Steps 0, 1 and 2 lie at most 20 K above the region start; from the fourth step on
            // the strict check applies.
            if (snapped - start > 20) {
                QVERIFY2(backCct == snapped && std::abs(backTint - tint) <= 1, qPrintable(what));
            } else {
                QVERIFY2(backCct <= snapped && backCct >= snapped - 30, qPrintable(what));
                // Integer division sets the allowance: tint 32767 may be off by 1 + 327 = 328,
                // tint 700 by 8, and tint 1 by 1.
                QVERIFY2(std::abs(backTint - tint) <= 1 + std::abs(tint) / 100, qPrintable(what));
            }
        }
    }
}

void TestCCTUtils::beyondTheTable()
{
    // Beyond 11000 K the inverse reaches up to 12500 K; the image mapping clamps.
    const CCTUtils::CCTRegion &last = CCTUtils::region(21);
    const double u = last.p2u, v = last.p2v;
    int cct = 0, tint = 1;
    QVERIFY(CCTUtils::getCCTAndTintFromuvPrime(u, v, cct, tint));
    QVERIFY(cct > 11000 && cct <= 12500);
    QCOMPARE(tint, 0);
    // The height is negative because chromaticity y grows upwards and pixel rows grow downwards: y
    // runs from 0.5 at the top to 0.1 at the bottom.
    const QRectF xy(0.2, 0.5, 0.4, -0.4);
    const QRect image(0, 0, 400, 400);
    QCOMPARE(CCTImageUtils::getPointFromCCTAndTint(cct, 0, xy, image),
             CCTImageUtils::getPointFromCCT(11000, xy, image));
    // Past 1900 K on the far side of region 0 still gives 1900 K or more.
    const CCTUtils::CCTRegion &first = CCTUtils::region(0);
    // Extends the line from p2 through p1 by 40 % of its length, which leaves region 0 at its low
    // end.
    QVERIFY(CCTUtils::getCCTAndTintFromuvPrime(first.p1u + (first.p1u - first.p2u) * 0.4,
                                               first.p1v + (first.p1v - first.p2v) * 0.4, cct, tint));
    QVERIFY(cct >= 1900);
}

void TestCCTUtils::imageMapping()
{
    const QRectF xy(0.235, 0.475, 0.305, -0.23);
    const QRect image(0, 0, 1600, 1206);
    QCOMPARE(CCTImageUtils::getPointFromxy(0.235, 0.475, xy, image), QPoint(0, 0));
    // The far corner maps to the full width and height, one past the last pixel index, and the
    // next check shows that points outside the rectangle are not clamped.
    QCOMPARE(CCTImageUtils::getPointFromxy(0.54, 0.245, xy, image), QPoint(1600, 1206));
    QCOMPARE(CCTImageUtils::getPointFromxy(0.1, 0.6, xy, image).x() < 0, true);
    double x = 0, y = 0;
    CCTImageUtils::getxyFromPoint(x, y, xy, QPoint(800, 603), image);
    // The image centre is half of each span: 0.235 + 0.305 / 2 = 0.3875 and 0.475 - 0.23 / 2 =
    // 0.36.
    QVERIFY(std::fabs(x - 0.3875) < 1e-12 && std::fabs(y - 0.36) < 1e-12);
    QCOMPARE(CCTImageUtils::getxyRectHeight(xy), 0.23);
    // Halves round towards positive infinity, so -1.5 becomes -1; std::round would give -2.
    QCOMPARE(CCTImageUtils::roundPoint(QPointF(1.5, -1.5)), QPoint(2, -1));
    // Tints are clamped by one, passed through by the other.
    QCOMPARE(CCTImageUtils::getPointFromCCTAndTint(3000, 90000, xy, image),
             CCTImageUtils::getPointFromCCTAndTint(3000, 32767, xy, image));
    QVERIFY(CCTImageUtils::getPointFromCCTAndUnboundedTint(3000, 90000, xy, image)
            != CCTImageUtils::getPointFromCCTAndTint(3000, 32767, xy, image));
    QCOMPARE(CCTImageUtils::getPointFromCCT(1000, xy, image), CCTImageUtils::getPointFromCCT(1900, xy, image));
    QPointF p;
    // The same two lines give different answers: here they are segments, and the first ends at x =
    // 1, before the crossing at x = 2. The CCTUtils version extends them without end, so only
    // parallel lines fail there.
    QVERIFY(!CCTImageUtils::linesIntersect(QLineF(0, 0, 1, 0), QLineF(2, -1, 2, 1), &p));
    QVERIFY(CCTUtils::linesIntersect(QLineF(0, 0, 1, 0), QLineF(2, -1, 2, 1), &p));
    QCOMPARE(p, QPointF(2, 0));
    QVERIFY(!CCTUtils::linesIntersect(QLineF(0, 0, 1, 0), QLineF(0, 1, 1, 1), &p));
}

void TestCCTUtils::distances()
{
    QCOMPARE(CCTUtils::getDuvPrimeFromuvPrime(0, 0, 0.3, 0.4), 0.5);
    // In the older uv diagram v is two thirds of v', so 0.6 becomes 0.4 and the distance is that
    // of a 3-4-5 triangle, 0.5.
    QCOMPARE(CCTUtils::getDuvFromuvPrime(0, 0, 0.3, 0.6), 0.5);
    QCOMPARE(CCTUtils::getDistanceBetweenPoints(QPointF(1, 1), QPointF(4, 5)), 5.0);
    const double x = 0.3127, y = 0.329;
    QVERIFY(std::fabs(CCTUtils::getxFromuvPrime(CCTUtils::getuPrimeFromxy(x, y), CCTUtils::getvPrimeFromxy(x, y)) - x)
            < 1e-15);
    QCOMPARE(CCTUtils::getDuvFromxy(x, y, x, y), 0.0);
}

QTEST_GUILESS_MAIN(TestCCTUtils)
#include "tst_cctutils.moc"
