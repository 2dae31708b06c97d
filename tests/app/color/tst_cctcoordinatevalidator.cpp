// Valid white area: maximum-tint table, the area polygons, nearest vertex,
// iso-line attributes.
#include "CCTCoordinateValidator.h"
#include "CCTImageUtils.h"
#include "CCTUtils.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

namespace {

// Displayable the way the colour value itself says it.
bool displayableByColorValue(double x, double y)
{
    ZQColor c;
    c.setYxyF(1.0, x, y, 1.0, ColorUtils::ProfileGenericRGB);
    return c.getQColor() != QColor(Qt::black);
}

} // namespace

// Checks the validator against values recomputed through ZQColor and CCTUtils, and against fixed
// numbers for the tint limits, polygon sizes and iso-lines. Most tests build their own validator,
// since calculateValidxyArea() fills in polygons that later queries on the same object use.
class tst_CCTCoordinateValidator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TristimulusFactory::getInstance(); }

    void constructionLogsNothing();
    void displayableMatchesColorValue();
    void maxTint_data();
    void maxTint();
    void tableEntriesFollowTheLadder();
    void tableIndex_data();
    void tableIndex();
    void area();
    void closestVertex();
    void isoLines();
};

void tst_CCTCoordinateValidator::constructionLogsNothing()
{
    const char *warning = "ZQColor::setRgbF: RGB parameters out of range";
    // Turns a matching warning into a test failure, so it has to be installed before the validator
    // is constructed.
    QTest::failOnWarning(QRegularExpression(QRegularExpression::escape(QLatin1String(warning))));
    CCTCoordinateValidator validator;
    // A table entry is the accepted tint less 1638. A value under 32767 - 1638 = 31129 therefore
    // means that the first tint tried was rejected, which is the case where the warning could have
    // appeared.
    QCOMPARE(validator.getMaxValidTintForCCT(2000) < 32767 - 1638, true); // it probed undisplayable points
}

// Compares the static shortcuts with ZQColor on 33 x 30 = 990 points, for the yes/no answer as
// well as the exact colour.
void tst_CCTCoordinateValidator::displayableMatchesColorValue()
{
    int shown = 0, hidden = 0;
    for (double x = 0.2; x < 0.62; x += 0.013) {
        for (double y = 0.2; y < 0.52; y += 0.011) {
            const bool expected = displayableByColorValue(x, y);
            QCOMPARE(CCTCoordinateValidator::isDisplayable(x, y), expected);
            ZQColor c;
            c.setYxyF(1.0, x, y, 1.0, ColorUtils::ProfileGenericRGB);
            QCOMPARE(CCTCoordinateValidator::unitYxyScreenColor(x, y), c.getQColor());
            (expected ? shown : hidden) += 1;
        }
    }
    // Without both kinds of point on the grid, a function that always gave the same answer could
    // pass.
    QVERIFY(shown > 0 && hidden > 0);
}

// From 3100 K the full tint is allowed. The values below it lie on a straight line, cut to whole
// numbers: from 30965 at 3050 K to 32767 at 3100 K is 1802 over 50 K, so 3090 K gives 30965 + 1802
// x 40 / 50 = 32406.6, hence 32406.
void tst_CCTCoordinateValidator::maxTint_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("tint");
    QTest::newRow("3100") << 3100 << 32767;
    QTest::newRow("9000") << 9000 << 32767;
    QTest::newRow("3099") << 3099 << 32730;
    QTest::newRow("3090") << 3090 << 32406;
    QTest::newRow("3050") << 3050 << 30965;
}

void tst_CCTCoordinateValidator::maxTint()
{
    QFETCH(int, cct);
    QFETCH(int, tint);
    CCTCoordinateValidator validator;
    QCOMPARE(validator.getMaxValidTintForCCT(cct), tint);
}

// Recomputes each table entry from 2000 K to 3040 K by walking the tint down in steps of 50 and
// taking the first displayable one.
void tst_CCTCoordinateValidator::tableEntriesFollowTheLadder()
{
    CCTCoordinateValidator validator;
    for (int cct = 2000; cct <= 3040; cct += 10) {
        // First displayable tint on the ladder 32767, 32717, ... 17.
        int expected = -33;
        for (int t = 32767; t >= 17; t -= 50) {
            double x = 0.0, y = 0.0;
            CCTUtils::getxyFromCCTAndTint(cct, t, x, y);
            if (displayableByColorValue(x, y)) {
                // The margin keeps the limit a little inside the displayable edge; isoLines()
                // checks the same number through getMaxTintEdgePadding().
                expected = t - 1638;
                break;
            }
        }
        QCOMPARE(validator.getMaxValidTintForCCT(cct), expected);
    }
    // One entry serves a whole 10 K step, so 3041 and 3049 share the value of 3040. Temperatures
    // below 2000 K use the first entry.
    QCOMPARE(validator.getMaxValidTintForCCT(3049), validator.getMaxValidTintForCCT(3040));
    QCOMPARE(validator.getMaxValidTintForCCT(3041), validator.getMaxValidTintForCCT(3040));
    QCOMPARE(validator.getMaxValidTintForCCT(1900), validator.getMaxValidTintForCCT(2000));
    QVERIFY(validator.getMaxValidTintForCCT(2000) < validator.getMaxValidTintForCCT(3040));
}

// The index is (cct - 2000) / 10 rounded down, so 2019 gives 1 and 3040 gives 104. It is limited
// at both ends: 1900 gives 0 and 12000 gives 800, the index of 10000 K.
void tst_CCTCoordinateValidator::tableIndex_data()
{
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("index");
    QTest::newRow("2005") << 2005 << 0;
    QTest::newRow("1900") << 1900 << 0;
    QTest::newRow("3040") << 3040 << 104;
    QTest::newRow("2019") << 2019 << 1;
    QTest::newRow("above maximum") << 12000 << 800;
}

void tst_CCTCoordinateValidator::tableIndex()
{
    QFETCH(int, cct);
    QFETCH(int, index);
    QCOMPARE(CCTCoordinateValidator::getMaxTintLookupTableIndex(cct), index);
}

void tst_CCTCoordinateValidator::area()
{
    CCTCoordinateValidator validator;
    // Before calculateValidxyArea() has run there is no area, so no point counts as inside.
    QVERIFY(!validator.xypointIsWithinValidxyArea(QPointF(0.35, 0.35)));
    QImage image(1600, 1206, QImage::Format_ARGB32_Premultiplied);
    // The negative height makes y run from 0.475 at the top of the image down to 0.245 at the
    // bottom, since image rows count downwards and chromaticity y counts upwards.
    QRectF rect(0.235, 0.475, 0.305, -0.23);
    validator.calculateValidxyArea(&image, rect);
    // 801 points are the steps of 10 K from 2000 K to 10000 K, both ends included. The four sides
    // are simply joined, 801 + 102 + 801 + 102 = 1806, so corner points occur twice.
    QCOMPARE(validator.getValidAreaTopSide().size(), 801);
    QCOMPARE(validator.getValidAreaRightSide().size(), 102);
    QCOMPARE(validator.getValidAreaBottomSide().size(), 801);
    QCOMPARE(validator.getValidAreaLeftSide().size(), 102);
    const QPolygonF &xy = validator.validxyArea();
    const QPolygon &screen = validator.validScreenArea();
    QCOMPARE(xy.size(), 1806);
    QCOMPARE(screen.size(), 1806);
    QCOMPARE(xy.first(), CCTCoordinateValidator::getxyPointFromCCTAndTint(10000, 32767));
    // Index 801 is the first point of the right side, so this is its 51st point. Each half of that
    // side has 51 points including tint 0, which is why the next point repeats it.
    QCOMPARE(xy[801 + 50], CCTCoordinateValidator::getxyPointFromCCTAndTint(2000, 0));
    QCOMPARE(xy[801 + 51], xy[801 + 50]); // tint 0 twice on the 2000 K side
    // The outline ends where it began, at 10000 K with full tint, so the polygon is closed.
    QCOMPARE(xy.last(), CCTCoordinateValidator::getxyPointFromCCTAndTint(10000, 32767));
    QVERIFY(xy.first() != xy[1]);
    // The two polygons correspond index by index; every 97th point is enough to check the
    // conversion to pixels.
    for (int i = 0; i < xy.size(); i += 97)
        QCOMPARE(screen[i], CCTImageUtils::getPointFromxy(xy[i].x(), xy[i].y(), rect, image.rect()));

    double x = 0.0, y = 0.0;
    CCTUtils::getxyFromCCTAndTint(4000, 0, x, y);
    QVERIFY(validator.xypointIsWithinValidxyArea(QPointF(x, y)));
    QVERIFY(!validator.xypointIsWithinValidxyArea(QPointF(0.3, 0.5)));
    QVERIFY(!validator.pointIsWithinValidxyScreenArea(QPoint(5, 5)));
    // Converts the inside point to a pixel by hand, as a share of the 0.305 by 0.23 rectangle,
    // with y measured downwards from 0.475.
    QVERIFY(validator.pointIsWithinValidxyScreenArea(
        QPoint(int(image.width() * (x - 0.235) / 0.305), int(image.height() * (0.475 - y) / 0.23))));
    // A vertex's nearest vertex is itself, or the first vertex on the same pixel.
    for (int i = 0; i < screen.size(); i += 151)
        QCOMPARE(validator.getClosestBasePointInValidxyScreenArea(screen[i]), screen[screen.indexOf(screen[i])]);
    // A temperature this low gives the point (0, 0) as its result.
    QCOMPARE(CCTCoordinateValidator::getxyPointFromCCTAndTint(500, 0), QPointF(0, 0));
}

void tst_CCTCoordinateValidator::closestVertex()
{
    // Equally near vertices: the earlier one.
    const QPolygonF square({QPointF(0, 0), QPointF(2, 0), QPointF(2, 2), QPointF(0, 2)});
    // (1, -1) is equally far from (0, 0) and (2, 0), so the order of the polygon decides.
    QCOMPARE(CCTCoordinateValidator::getClosestPointInAreaPolygon(QPointF(1, -1), square), QPointF(0, 0));
    QCOMPARE(CCTCoordinateValidator::getClosestPointInAreaPolygon(QPointF(3, 1), square), QPointF(2, 0));
    // Only vertices count, never a point on an edge.
    QCOMPARE(CCTCoordinateValidator::getClosestPointInAreaPolygon(QPointF(1, 2.1), square), QPointF(2, 2));

    CCTCoordinateValidator validator;
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    QRectF rect(0.235, 0.475, 0.305, -0.23);
    validator.calculateValidxyArea(&image, rect);
    const QPointF inside = CCTCoordinateValidator::getxyPointFromCCTAndTint(5000, 0);
    // A point already inside the area comes back unchanged and is not moved to a vertex.
    QCOMPARE(validator.getClosestxyPointInValidxyArea(inside), inside);
    const QPointF outside(0.3, 0.5);
    const QPointF nearest = validator.getClosestxyPointInValidxyArea(outside);
    QVERIFY(validator.validxyArea().contains(nearest));
    const double d = QLineF(outside, nearest).length();
    // Brute-force check that no vertex is nearer. Comparing without a tolerance works because the
    // nearest point is itself one of these vertices.
    for (const QPointF &v : validator.validxyArea())
        QVERIFY(QLineF(outside, v).length() >= d);
}

// Indices run from 0 to 9, with 2000 K as the minimum line and 10000 K as the maximum.
void tst_CCTCoordinateValidator::isoLines()
{
    QCOMPARE(CCTCoordinateValidator::numIsoLines(), 10);
    const auto first = CCTCoordinateValidator::getMinCCTIsoLineAttributes();
    QCOMPARE(first.cct, 2000);
    QCOMPARE(first.labelYOffset, 5);
    QVERIFY(!first.labelAtPositiveEnd);
    const auto second = CCTCoordinateValidator::getIsoLineAttributes(1);
    QCOMPARE(second.cct, 2700);
    QCOMPARE(second.labelXOffset, -95);
    QCOMPARE(second.labelYOffset, -35);
    QCOMPARE(CCTCoordinateValidator::getIsoLineAttributes(6).labelXOffset, 20);
    QCOMPARE(CCTCoordinateValidator::getIsoLineAttributes(7).lengthFactor, 0.25);
    QCOMPARE(CCTCoordinateValidator::getMaxCCTIsoLineAttributes().cct, 10000);
    // One past the end and one before the start: both must give cleared attributes with drawing
    // switched off, so a caller that goes by the flags draws nothing.
    for (int index : {10, -1}) {
        const auto none = CCTCoordinateValidator::getIsoLineAttributes(index);
        QCOMPARE(none.cct, 0);
        QCOMPARE(none.lengthFactor, 0.0);
        QVERIFY(!none.drawLine && !none.drawLabel && !none.labelAtPositiveEnd);
        QCOMPARE(none.labelXOffset, 0);
        QCOMPARE(none.labelYOffset, 0);
    }
    QCOMPARE(CCTCoordinateValidator::getMaxTintEdgePadding(), 1638);
}

QTEST_MAIN(tst_CCTCoordinateValidator)
#include "tst_cctcoordinatevalidator.moc"
