// Target-fixture conversion: curves, hull, chameleon mapping, solver and the
// DMX entry point.
#include "ColorConversion.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QTest>

#include <cmath>

using CC = ColorConversion;

namespace {

// Listed as red, green, blue, amber and a white point. The white point lies inside the shape of
// the other four, so it must drop out of the hull; tests refer to these entries by index.
const CC::PointList kFivePoints = {QPointF(0.69, 0.30), QPointF(0.17, 0.70), QPointF(0.14, 0.05), QPointF(0.57, 0.42),
                                   QPointF(0.31, 0.33)};
const CC::PointList kSourceRGB = {QPointF(0.64, 0.33), QPointF(0.30, 0.60), QPointF(0.15, 0.06)};
// One entry per channel in the order red, green, blue, with X, Y and Z in separate lists. The
// three channels together sum to a chromaticity of about (0.3128, 0.3292), close to D65, which
// explains the nearly equal levels in the solver's D65 row.
const QList<double> kGenericX = {0.4123152, 0.35765, 0.18025};
const QList<double> kGenericY = {0.2126, 0.7153, 0.0721};
const QList<double> kGenericZ = {0.0193273, 0.1192167, 0.9493167};

// Starts the walk at the rightmost point, which becomes position 0. The result has one entry per
// input point: its position along the hull, or -1 if it is not a vertex.
QList<int> hullOf(const CC::PointList &points)
{
    return CC::discoverConvexHull(points, CC::findRightmostPointIndex(points), 2, 0);
}

// Turns bytes into text such as "c8 64 32", so that a failed comparison shows readable values.
QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// QtTest runs a slot whose name ends in _data before its namesake and then calls the namesake once
// per row. Columns are fetched by name and type, so both slots have to agree on them.
class tst_ColorConversion : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests, so the factory instance exists by the time they look up a light by
    // its profile number.
    void initTestCase() { TristimulusFactory::getInstance(); }

    void forwardCurves_data();
    void forwardCurves();
    void inverseCurves_data();
    void inverseCurves();
    void curvesMapEnds();

    void hull_data();
    void hull();
    void chameleon_data();
    void chameleon();
    void chameleonTable();
    void chameleonUnchangedWhenHullDoesNotRise();

    void solver_data();
    void solver();
    void pivotHelpers();

    void projectOntoRGLine_data();
    void projectOntoRGLine();

    void toDmx_data();
    void toDmx();
    void toDmx16BitHighByteFirst();
    void toDmxBlackAndResultLength();
};

void tst_ColorConversion::forwardCurves_data()
{
    QTest::addColumn<int>("is16Bit");
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("dmx");
    QTest::addColumn<int>("dimming");
    QTest::newRow("8 linear 255") << 0 << 0 << 255 << 65535;
    // An 8-bit input above 255 gives 0; it is neither clamped to full nor wrapped.
    QTest::newRow("8 linear 256") << 0 << 0 << 256 << 0;
    QTest::newRow("8 normal 1") << 0 << 1 << 1 << 18;
    QTest::newRow("8 normal 100") << 0 << 1 << 100 << 11108;
    QTest::newRow("8 normal 256") << 0 << 1 << 256 << 0;
    // Neighbouring inputs pin the low end closely: one step lifts 37 to 43 here, and 322 to 344
    // from input 40 to 41.
    QTest::newRow("8 tungsten 15") << 0 << 2 << 15 << 37;
    QTest::newRow("8 tungsten 16") << 0 << 2 << 16 << 43;
    QTest::newRow("8 tungsten 40") << 0 << 2 << 40 << 322;
    QTest::newRow("8 tungsten 41") << 0 << 2 << 41 << 344;
    QTest::newRow("8 tungsten 100") << 0 << 2 << 100 << 6295;
    QTest::newRow("8 tungsten 256") << 0 << 2 << 256 << 0;
    // 3855 is 15 * 257, the 16-bit form of 8-bit 15, and gives the same 37. In the next row 10281
    // is one above 40 * 257 and still gives the 322 of 8-bit 40.
    QTest::newRow("16 tungsten 3855") << 1 << 2 << 3855 << 37;
    QTest::newRow("16 tungsten 10281") << 1 << 2 << 10281 << 322;
    QTest::newRow("16 tungsten 32768") << 1 << 2 << 32768 << 12197;
    QTest::newRow("16 normal 32768") << 1 << 1 << 32768 << 17464;
    QTest::newRow("unknown curve") << 1 << 3 << 32768 << 0;
}

void tst_ColorConversion::forwardCurves()
{
    QFETCH(int, is16Bit);
    QFETCH(int, curve);
    QFETCH(int, dmx);
    QFETCH(int, dimming);
    // The parameter is 16 bits wide for both widths, so 256 reaches the function intact. The last
    // argument is false to let the curve column decide.
    QCOMPARE(int(CC::getDimmingValueFromDMX(quint16(dmx), is16Bit, curve, false)), dimming);
}

void tst_ColorConversion::inverseCurves_data()
{
    QTest::addColumn<int>("is16Bit");
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("dimming");
    QTest::addColumn<int>("dmx");
    QTest::newRow("8 normal 32768") << 0 << 1 << 32768 << 178;
    QTest::newRow("16 normal 32768") << 1 << 1 << 32768 << 45691;
    // This row and the next two undo forward rows: 15 gives 37 and 37 gives 15, and likewise 40
    // with 322 and 100 with 6295.
    QTest::newRow("8 tungsten 37") << 0 << 2 << 37 << 15;
    QTest::newRow("8 tungsten 322") << 0 << 2 << 322 << 40;
    QTest::newRow("8 tungsten 6295") << 0 << 2 << 6295 << 100;
    // The smallest dimming above zero already needs DMX 358, because the tungsten curve is so flat
    // at its start.
    QTest::newRow("16 tungsten 1") << 1 << 2 << 1 << 358;
    QTest::newRow("16 tungsten 32768") << 1 << 2 << 32768 << 48685;
    // 32768 / 257 is about 127.5 and comes out as 128, so the 8-bit result is rounded and not cut.
    QTest::newRow("8 linear 32768") << 0 << 0 << 32768 << 128;
    QTest::newRow("unknown curve") << 0 << 7 << 32768 << 0;
}

void tst_ColorConversion::inverseCurves()
{
    QFETCH(int, is16Bit);
    QFETCH(int, curve);
    QFETCH(int, dimming);
    QFETCH(int, dmx);
    QCOMPARE(int(CC::getDMXFromDimmingValue(quint16(dimming), is16Bit, curve)), dmx);
}

// Zero and full have to survive both directions for the three curves at both widths, or a light
// could not be switched fully off or driven to full.
void tst_ColorConversion::curvesMapEnds()
{
    for (int curve = 0; curve <= 2; ++curve) {
        for (int is16Bit = 0; is16Bit <= 1; ++is16Bit) {
            const int full = is16Bit ? 65535 : 255;
            QCOMPARE(int(CC::getDMXFromDimmingValue(65535, is16Bit, curve)), full);
            QCOMPARE(int(CC::getDMXFromDimmingValue(0, is16Bit, curve)), 0);
            QCOMPARE(int(CC::getDimmingValueFromDMX(quint16(full), is16Bit, curve, false)), 65535);
            QCOMPARE(int(CC::getDimmingValueFromDMX(0, is16Bit, curve, false)), 0);
        }
    }
    // The flag selects the Normal curve whatever the curve passed.
    QCOMPARE(int(CC::getDimmingValueFromDMX(100, 0, 0, true)), 11108);
}

void tst_ColorConversion::hull_data()
{
    QTest::addColumn<CC::PointList>("points");
    QTest::addColumn<QList<int>>("order");
    // One entry per point, as hullOf returns it. The primaries column works the other way round:
    // it names the points that serve as red, green, blue and amber, with -1 for no amber.
    QTest::addColumn<QList<int>>("primaries");
    // Read the order as a walk: red is at 0, amber at 1, green at 2 and blue at 3, while the white
    // point has -1.
    QTest::newRow("five points") << kFivePoints << QList<int>{0, 2, 3, 1, -1} << QList<int>{0, 1, 2, 3};
    QTest::newRow("without amber") << CC::PointList{kFivePoints[0], kFivePoints[1], kFivePoints[2], kFivePoints[4]}
                                   << QList<int>{0, 1, 2, -1} << QList<int>{0, 1, 2, -1};
    // A point on the red-green edge but earlier in the list is no vertex.
    // Exact binary fractions: the edge point and the far end share their slope.
    const QPointF r(0.75, 0.25), g(0.25, 0.75), b(0.125, 0.0625), onEdge(0.5, 0.5);
    QTest::newRow("edge point first") << CC::PointList{onEdge, r, g, b} << QList<int>{-1, 0, 1, 2}
                                      << QList<int>{1, 2, 3, -1};
    // The same point at the end of the list does become a vertex, at position 1, so the list order
    // settles ties. Even so it is not reported as amber.
    QTest::newRow("edge point last") << CC::PointList{r, g, b, onEdge} << QList<int>{0, 2, 3, 1}
                                     << QList<int>{0, 1, 2, -1};
    // A single point has to stand in for red, green and blue at once.
    QTest::newRow("one point") << CC::PointList{QPointF(0.3, 0.3)} << QList<int>{0} << QList<int>{0, 0, 0, -1};
}

void tst_ColorConversion::hull()
{
    QFETCH(CC::PointList, points);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, primaries);
    QCOMPARE(hullOf(points), order);
    QCOMPARE(CC::discoverRGBAIndexes(points), primaries);
}

void tst_ColorConversion::chameleon_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("mapped");
    // The corners of the source triangle have to land on the corresponding corners of the target.
    QTest::newRow("red") << kSourceRGB[0] << kFivePoints[0];
    QTest::newRow("green") << kSourceRGB[1] << kFivePoints[1];
    QTest::newRow("blue") << kSourceRGB[2] << kFivePoints[2];
    QTest::newRow("inside reference") << QPointF(0.3127, 0.329) << QPointF(0.3127, 0.329);
    // This is the midpoint of the source's red-green edge. Its image lies on the target's
    // amber-green edge: 0.42 + 0.7 * (0.57 - 0.43951) = 0.51134.
    QTest::newRow("toward amber") << QPointF(0.47, 0.465) << QPointF(0.43951, 0.51134);
    // A point that the source triangle does not contain is returned as it came.
    QTest::newRow("outside source") << QPointF(0.05, 0.9) << QPointF(0.05, 0.9);
}

void tst_ColorConversion::chameleon()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, mapped);
    const QPointF out = CC::applyChameleonAlgorithm(kSourceRGB, kFivePoints, point);
    // The moved points are written to five decimals, so the comparison allows half a unit of the
    // last one.
    QVERIFY2(std::fabs(out.x() - mapped.x()) < 5e-5 && std::fabs(out.y() - mapped.y()) < 5e-5,
             qPrintable(QStringLiteral("(%1, %2)").arg(out.x(), 0, 'f', 6).arg(out.y(), 0, 'f', 6)));
}

void tst_ColorConversion::chameleonTable()
{
    const QList<int> hullOrder = hullOf(kFivePoints);
    const QList<QList<double>> table =
        CC::calculateQuadrilateralPoints(kFivePoints, hullOrder, CC::discoverRGBAIndexes(kFivePoints), kSourceRGB);
    QCOMPARE(table.size(), 5); // L = 3, plus the closing copy of row 0
    // Repeating the first row at the end lets neighbouring rows i and i + 1 describe every edge,
    // the closing one included.
    QCOMPARE(table[4], table[0]);
    // Rows follow the hull order, and amber holds position 1 there. The row starts with the
    // target's amber point, followed by a point on the source's red-green edge: at x = 0.55231
    // that edge has y = 0.39964.
    const QList<double> &amber = table[1];
    const double expected[6] = {0.57, 0.42, 0.55231, 0.39964, 0.50313, 0.40485};
    for (int k = 0; k < 6; ++k)
        QVERIFY2(std::fabs(amber[k] - expected[k]) < 5e-5, qPrintable(QString::number(amber[k])));
}

void tst_ColorConversion::chameleonUnchangedWhenHullDoesNotRise()
{
    // Blue shares red's x and comes first: the walk starts at blue.
    const CC::PointList target = {QPointF(0.69, 0.05), QPointF(0.17, 0.70), QPointF(0.69, 0.30)};
    const QList<int> hullOrder = hullOf(target);
    const QList<int> primaries = CC::discoverRGBAIndexes(target);
    QCOMPARE(primaries.mid(0, 3), (QList<int>{2, 1, 0}));
    // This is the condition the test is about. If red were at position 0, the unchanged point
    // below would say nothing about this case.
    QVERIFY(hullOrder[primaries[0]] != 0);
    const QPointF p(0.47, 0.465);
    // The same input moves in the "toward amber" row, so staying put is a result of this target.
    QCOMPARE(CC::applyChameleonAlgorithm(kSourceRGB, target, p), p);
}

void tst_ColorConversion::solver_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QList<double>>("levels");
    // Levels are relative: in the rows that can be solved the strongest channel is at 1.0 and the
    // others are scaled to it.
    QTest::newRow("D65") << QPointF(0.3127, 0.329) << QList<double>{0.998905, 0.998538, 1.0};
    QTest::newRow("bluish") << QPointF(0.25, 0.25) << QList<double>{0.358971, 0.502843, 1.0};
    QTest::newRow("warm") << QPointF(0.4, 0.4) << QList<double>{1.0, 0.63754, 0.26168};
    // Red, green and blue light cannot mix to a point outside their triangle, so the answer is all
    // zeros and not the nearest match. NaN input is treated the same way.
    QTest::newRow("outside") << QPointF(0.7, 0.3) << QList<double>{0.0, 0.0, 0.0};
    QTest::newRow("not a number") << QPointF(qQNaN(), qQNaN()) << QList<double>{0.0, 0.0, 0.0};
    // A channel's own chromaticity has to light that channel alone. For red, 0.4123152 / 0.6442425
    // gives x = 0.64 and 0.2126 / 0.6442425 gives y = 0.33.
    for (int i = 0; i < 3; ++i) {
        const double sum = kGenericX[i] + kGenericY[i] + kGenericZ[i];
        QList<double> own{0.0, 0.0, 0.0};
        own[i] = 1.0;
        QTest::addRow("channel %d", i) << QPointF(kGenericX[i] / sum, kGenericY[i] / sum) << own;
    }
}

void tst_ColorConversion::solver()
{
    QFETCH(QPointF, point);
    QFETCH(QList<double>, levels);
    const QList<double> fromLists = CC::solveChannelLevels(kGenericX, kGenericY, kGenericZ, point, true);
    const QList<double> fromProfile = CC::solveChannelLevels(0, false, point, true);
    QCOMPARE(fromLists.size(), 3);
    // Ties the lists at the top to the data of profile 0: if either changes alone, this comparison
    // fails.
    QCOMPARE(fromProfile, fromLists);
    for (int k = 0; k < 3; ++k)
        QVERIFY2(std::fabs(fromLists[k] - levels[k]) < 2e-6,
                 qPrintable(QStringLiteral("level %1: %2").arg(k).arg(fromLists[k], 0, 'f', 7)));
}

void tst_ColorConversion::pivotHelpers()
{
    CC::Tableau t;
    // Four rows by three columns. Row 0 is searched for the pivot column, and the last column
    // holds the values that are divided to choose the pivot row.
    QVERIFY(t.reset(4, 3));
    CC::FixedColumns fixed;
    fixed.size = 2;
    fixed.fixed[0] = fixed.fixed[1] = false;
    // Equal negative entries: the earlier column.
    t[0][0] = -2.0;
    t[0][1] = -2.0;
    QCOMPARE(CC::findPivotColumn(t, fixed), 0);
    // A fixed column is passed over even though its entry is as negative as the other one.
    fixed.fixed[0] = true;
    QCOMPARE(CC::findPivotColumn(t, fixed), 1);
    // Equal ratios: the later row; a negative over a negative qualifies.
    t[1][0] = 2.0;
    t[1][2] = 4.0;
    t[2][0] = -1.0;
    t[2][2] = -2.0;
    t[3][0] = 1.0;
    t[3][2] = 5.0;
    // The ratios of column 2 to column 0 are 4 / 2 = 2, -2 / -1 = 2 and 5 / 1 = 5. Rows 1 and 2
    // tie for the smallest, and row 2 wins.
    QCOMPARE(CC::findPivotRow(t, 0, 1), 2);
    // Without a pivot column there is no pivot row, so -1 is handed on.
    QCOMPARE(CC::findPivotRow(t, -1, 1), -1);

    CC::AnswerRows answer;
    answer.size = 4;
    std::fill(answer.row, answer.row + 4, 0);
    const CC::Tableau before = t;
    // An index of -1 means that no pivot was found. The call must then leave the table alone and
    // not index outside it, which the comparison with the copy confirms.
    CC::pivot(t, -1, 0, answer);
    CC::pivot(t, 1, -1, answer);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t[r][c], before[r][c]);
    // Clears column 0 in the other rows by subtracting multiples of row 1, and records in
    // answer.row[0] that row 1 now answers for column 0.
    CC::pivot(t, 1, 0, answer);
    QCOMPARE(answer.row[0], 1);
    QCOMPARE(t[2][0], 0.0);
    QCOMPARE(t[1][0], 2.0); // the pivot row is not divided
    QCOMPARE(t[3][2], 3.0); // 5 - 4 * 1 / 2
    // A row can answer for one column at a time: giving row 1 to column 2 takes it away from
    // column 0, which falls back to 0.
    CC::updateAnswerRows(answer, 1, 2);
    QCOMPARE(answer.row[0], 0);
    QCOMPARE(answer.row[2], 1);
}

void tst_ColorConversion::projectOntoRGLine_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("moves");
    QTest::newRow("below") << QPointF(0.3, 0.3) << false;
    QTest::newRow("above") << QPointF(0.5, 0.5) << true;
    // The foot of the perpendicular lies past the red end here, so the projection is onto the
    // whole line and is not held between red and green.
    QTest::newRow("beyond red") << QPointF(0.72, 0.33) << true;
}

void tst_ColorConversion::projectOntoRGLine()
{
    QFETCH(QPointF, point);
    QFETCH(bool, moves);
    // Generic set: red (0.64, 0.33), green (0.30, 0.60).
    QPointF p = point;
    CC::projectCoordinatesOntoRGLine(p, 0, false);
    // Reads the end points from the gamut that the call above was given, so the tight tolerance is
    // not spoilt by rounded constants.
    const CC::PointList g = CC::convertGamutToXYCoordinates(CC::getGamut(0, false));
    const QPointF red = g[0], green = g[1];
    const double t = (green.y() - red.y()) / (green.x() - red.x());
    if (!moves) {
        QCOMPARE(p, point);
        return;
    }
    QVERIFY(std::fabs(p.y() - (t * p.x() + red.y() - t * red.x())) < 1e-12); // on the line
    const QPointF d = point - p;
    // A dot product of zero means that the move was at right angles to the line, so the result is
    // the nearest point on it and not just some point.
    QVERIFY(std::fabs(d.x() * (green.x() - red.x()) + d.y() * (green.y() - red.y())) < 1e-12);
}

void tst_ColorConversion::toDmx_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");
    const ZQColor rgb = ZQColor::fromRgb8(200, 100, 50);
    QTest::newRow("passthrough 8") << rgb << 48 << 1 << 0 << 3 << QByteArray::fromHex("c86432");
    // Pass-through to a 16-bit light keeps the level: 200 * 257 = 0xc8c8.
    QTest::newRow("white-only 16") << rgb << int(ColorUtils::ProfileYW3Channel) << 2 << 0 << 3
                                   << QByteArray::fromHex("c8c8"
                                                          "6464"
                                                          "3232");
    // The tungsten curve is requested, yet the bytes are the plain levels, so pass-through applies
    // no curve. With a count of two the third level is dropped.
    QTest::newRow("white-only 8") << rgb << int(ColorUtils::ProfileYW2Channel) << 1 << 2 << 2
                                  << QByteArray::fromHex("c864");
    // One value per channel of the light: cut to two above, padded to four here.
    QTest::newRow("white-only four") << rgb << int(ColorUtils::ProfileFourWhite) << 1 << 0 << 4
                                     << QByteArray::fromHex("c8643200");
}

void tst_ColorConversion::toDmx()
{
    QFETCH(ZQColor, color);
    QFETCH(int, profile);
    QFETCH(int, bytes);
    QFETCH(int, curve);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);
    QByteArray out;
    CC::convertZQColorToDMX(color, out, quint64(profile), false, bytes, curve, quint8(count));
    QCOMPARE(hexOf(out), hexOf(expected));
}

void tst_ColorConversion::toDmx16BitHighByteFirst()
{
    // Same light at 16 bits: no pass-through, the solved levels high byte first.
    const ZQColor rgb = ZQColor::fromRgb8(200, 100, 50);
    QByteArray out8, out16;
    CC::convertZQColorToDMX(rgb, out8, 48, false, 1, 0, 3);
    CC::convertZQColorToDMX(rgb, out16, 48, false, 2, 0, 3);
    QCOMPARE(out16.size(), 6);
    for (int i = 0; i < 3; ++i) {
        // The casts to quint8 matter: where char is signed, 0xc8 would be read as -56 and spoil
        // the sum. The shift binds tighter than the bitwise or.
        const int value16 = quint8(out16[2 * i]) << 8 | quint8(out16[2 * i + 1]);
        // Dividing by 257 brings a 16-bit level back to the 8-bit scale, where 51400 becomes 200.
        // The tolerance of one covers the different rounding of the two widths.
        QVERIFY2(std::abs(value16 / 257.0 - quint8(out8[i])) <= 1.0, qPrintable(hexOf(out16) + " / " + hexOf(out8)));
    }
}

void tst_ColorConversion::toDmxBlackAndResultLength()
{
    // A 16-bit source shown on an 8-bit white-only light keeps its levels.
    const CC::DmxList down = CC::tintlock3Calculation({65535, 257, 0}, 48, false, 1, 0, 3,
                                                      ColorUtils::ProfileYW3Channel, false, 0, 0, 3, true, true);
    // The step down divides by 257: 65535 becomes 255 and 257 becomes 1.
    QCOMPARE(down, (CC::DmxList{255, 1, 0}));
    // Equal sides pass unchanged.
    QCOMPARE(CC::tintlock3Calculation({1000, 2, 65535}, 48, false, 1, 2, 3, 48, false, 1, 2, 3, true, true),
             (CC::DmxList{1000, 2, 65535}));

    QByteArray out;
    CC::convertZQColorToDMX(ZQColor::fromRgb8(0, 0, 0), out, 3, false, 2, 1, 4);
    // Four channels of two bytes make eight bytes, so black still fills the whole length.
    QCOMPARE(hexOf(out), hexOf(QByteArray(8, '\0')));
    // An RGB colour to an RGBW light: one value per channel of the light.
    CC::convertZQColorToDMX(ZQColor::fromRgb8(255, 255, 255), out, 3, false, 1, 0, 4);
    QCOMPARE(out.size(), 4);
    int top = 0;
    for (char c : out)
        top = std::max(top, int(quint8(c)));
    // Full white has to drive at least one channel to its maximum; how the light is shared among
    // the four is left open.
    QCOMPARE(top, 255);
}

QTEST_GUILESS_MAIN(tst_ColorConversion)
#include "tst_colorconversion.moc"
