/*
 * Checks the brightness curves, their tables and the helper maths of ColorUtils against fixed
 * numbers and against each other. CurveFactory hands out shared Curve objects by type, and a curve
 * maps an 8-bit or 16-bit level to an output level. The array conversions are compared with their
 * single-value forms, which shows that the two agree but not that the values are right. Tests of
 * the normal curve work on the same shared object, whose reverse table has to be created before it
 * is read.
 */
#include "ColorUtils.h"
#include "Curve.h"
#include "CurveFactory.h"
#include "ZQColor.h"

#include <QtTest>

using CU = ColorUtils;

// The full tables and the single-value conversions are checked against a
// Python model (check_curves.py); this covers the rest of the curve API.
class TestCurves : public QObject
{
    Q_OBJECT

private slots:
    void factory();
    void namesAndTypes_data();
    void namesAndTypes();
    void reverseCurve();
    void arrayFormsMatchSingleValues();
    void applyCurve16_data();
    void applyCurve16();
    void quadraticSolver();
    void expandFor5Channels_data();
    void expandFor5Channels();
    void rgbBrightness();
    void minDistance_data();
    void minDistance();
};

void TestCurves::factory()
{
    CurveFactory *f = CurveFactory::Instance();
    QCOMPARE(CurveFactory::Instance(), f);
    Curve *linear = f->getCurve(0);
    // Types above and below the known ones give the linear curve itself, not a copy. That curve
    // has no 16-bit table, so code reading table16() directly has to expect null.
    QCOMPARE(f->getCurve(7), linear);
    QCOMPARE(f->getCurve(-1), linear);
    QVERIFY(!linear->table16());
    unsigned char out8 = 0;
    unsigned short out16 = 0;
    linear->applyCurve(200, &out8);
    linear->applyCurve(40000, &out16);
    QCOMPARE(int(out8), 200);
    QCOMPARE(int(out16), 40000);

    Curve *normal = f->getCurve(1);
    QVERIFY(normal != linear && normal->table16() && normal->table8());
    // 32768 is 128 * 256, and 17588 is what the formula in quadraticSolver() gives at 128. The
    // 8-bit result below agrees: 17588 / 256 = 68.7, rounded to 69.
    normal->applyCurve(32768, &out16);
    QCOMPARE(int(out16), 17588);
    normal->applyCurve(128, &out8);
    QCOMPARE(int(out8), 69);
    // The tungsten curve reaches full output before full input: 65300 already gives 65535.
    f->getCurve(2)->applyCurve(65300, &out16);
    QCOMPARE(int(out16), 65535);
}

void TestCurves::namesAndTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("linear") << 0 << "Linear (Default)";
    QTest::newRow("normal") << 1 << "Normal (ZQ Gamma)";
    QTest::newRow("tungsten") << 2 << "Tungsten/Incandescent";
    QTest::newRow("other") << 3 << "";
    QTest::newRow("negative") << -1 << "";
}

void TestCurves::namesAndTypes()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(CurveFactory::nameForCurveType(type), name);
    if (!name.isEmpty()) {
        QCOMPARE(CurveFactory::curveTypeFromName(name), type);
        // Names are matched exactly, including case. The empty name of an unknown type gives -1,
        // so type 3 does not survive the trip through its name.
        QCOMPARE(CurveFactory::curveTypeFromName(name.toLower()), -1);
    } else {
        QCOMPARE(CurveFactory::curveTypeFromName(name), -1);
    }
}

void TestCurves::reverseCurve()
{
    Curve *normal = CurveFactory::Instance()->getCurve(1);
    normal->createReverseCurve();
    const unsigned char *reverse = normal->reverseTable();
    QVERIFY(reverse);
    // 0 to 5 all map to 0: the highest input wins.
    QCOMPARE(int(reverse[0]), 5);
    QCOMPARE(int(reverse[1]), 13); // 6 to 13 give 1
    QCOMPARE(int(reverse[255]), 255);
    // Compares outputs, not inputs, because several inputs share one output. Input 0 gives 0, the
    // reverse of 0 is 5, and 5 gives 0 again; comparing with i itself would fail there.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(normal->table8()[reverse[normal->table8()[i]]]), int(normal->table8()[i]));
}

void TestCurves::arrayFormsMatchSingleValues()
{
    QList<unsigned short> pwm;
    for (int p = 0; p < 65536; p += 97)
        pwm << quint16(p);
    // The steps of 97 end at 65475, so the top level is added by hand.
    pwm << 65535;
    const int n = int(pwm.size());
    QList<unsigned char> o8(n);
    QList<unsigned short> o16(n);
    CU::pwmToMNormDLinearRes8(pwm.constData(), o8.data(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(o8[i], CU::pwm16ToMNormDLinearRes8(pwm[i]));
    CU::pwmToMNormDLinearRes16(pwm.constData(), o16.data(), n);
    // The 16-bit linear form changes nothing, so its output has to equal the input list.
    QCOMPARE(o16, pwm);
    CU::pwmToMNormDNormRes8(pwm.constData(), o8.data(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(o8[i], CU::pwm16ToMNormDNormRes8(pwm[i]));
    CU::pwmToMNormDNormRes16(pwm.constData(), o16.data(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(o16[i], CU::pwm16ToMNormDNormRes16(pwm[i]));
    CU::pwmToMNormDTungstenRes8(pwm.constData(), o8.data(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(o8[i], CU::pwm16ToMNormDTungstenRes8(pwm[i]));
    CU::pwmToMNormDTungstenRes16(pwm.constData(), o16.data(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(o16[i], CU::pwm16ToMNormDTungstenRes16(pwm[i]));
}

void TestCurves::applyCurve16_data()
{
    QTest::addColumn<int>("curve");
    QTest::addColumn<int>("spec");
    QTest::addColumn<double>("level");
    QTest::addColumn<int>("expected");
    // Yxy levels are light output: rounded to a PWM level, then inverted.
    QTest::newRow("Yxy linear rounds") << 0 << int(ZQColor::Yxy) << 0.99999 << 65534;
    // 0.5 * 65535 = 32767.5 rounds up to 32768. This row tells rounding from truncating; 0.99999
    // gives 65534.34 and therefore 65534 either way.
    QTest::newRow("Yxy linear half") << 0 << int(ZQColor::Yxy) << 0.5 << 32768;
    QTest::newRow("Yxy normal") << 1 << int(ZQColor::Yxy) << 1 / 65535.0 << 16;
    QTest::newRow("Yxy tungsten") << 2 << int(ZQColor::Yxy) << 1.0 << 65535;
    QTest::newRow("Yxy other curve untouched") << 5 << int(ZQColor::Yxy) << 1.0 << 4321;
    // Other specs: the index is truncated, then looked up.
    QTest::newRow("RGB linear truncates") << 0 << int(ZQColor::Rgb) << 0.99999 << 65534;
    // The index 32767.5 is cut to 32767, which gives 17587, one less than the 17588 at 32768.
    QTest::newRow("RGB normal between points") << 1 << int(ZQColor::Rgb) << 0.5 << 17587;
    QTest::newRow("RGB unknown curve is linear") << 9 << int(ZQColor::Rgb) << 0.25 << 16383;
}

void TestCurves::applyCurve16()
{
    QFETCH(int, curve);
    QFETCH(int, spec);
    QFETCH(double, level);
    QFETCH(int, expected);
    // The count passed is 1, so the second element has to keep its starting value of 4321. The row
    // for an unknown curve with a Yxy level expects the same number, so the two have to change
    // together.
    const double levels[2] = {level, 0.0};
    unsigned short out[2] = {4321, 4321};
    CU::applyCurve16(1, levels, out, curve, spec);
    QCOMPARE(int(out[0]), expected);
    QCOMPARE(int(out[1]), 4321);
}

void TestCurves::quadraticSolver()
{
    // 0.941203 x^2 + 16.936 x - 0.065865 = 17588 has its root near 128.
    QCOMPARE(CU::quadraticSolver(0.941203f, 16.936f, -0.065865f, 17588.0f, 255.0f), 128.0f);
    // The last argument is an upper limit: this root would be above 32000 and comes back as 255.
    QCOMPARE(CU::quadraticSolver(0.941203f, 16.936f, -0.065865f, 1e9f, 255.0f), 255.0f);
    QCOMPARE(CU::quadraticSolver(1.0f, 0.0f, 5.0f, 0.0f, 255.0f), 0.0f); // no real root
}

void TestCurves::expandFor5Channels_data()
{
    QTest::addColumn<QList<unsigned char>>("frame");
    QTest::addColumn<QList<unsigned char>>("expected");
    // Three channels become five by repeating the first two. With 16-bit values a channel takes
    // two bytes, so the first four bytes are repeated. A length other than 3 or 6, such as 4,
    // gives an empty list.
    QTest::newRow("8-bit") << QList<unsigned char>{10, 20, 30} << QList<unsigned char>{10, 20, 30, 10, 20};
    QTest::newRow("16-bit") << QList<unsigned char>{1, 2, 3, 4, 5, 6}
                            << QList<unsigned char>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4};
    QTest::newRow("four bytes") << QList<unsigned char>{1, 2, 3, 4} << QList<unsigned char>{};
    QTest::newRow("empty") << QList<unsigned char>{} << QList<unsigned char>{};
}

void TestCurves::expandFor5Channels()
{
    QFETCH(QList<unsigned char>, frame);
    QFETCH(QList<unsigned char>, expected);
    // QList copies on write, so the copy keeps the old values if the call were to change the
    // frame.
    const QList<unsigned char> copy = frame;
    QCOMPARE(CU::expandFor5Channels(frame), expected);
    QCOMPARE(frame, copy);
}

void TestCurves::rgbBrightness()
{
    QCOMPARE(CU::calculateRGBBrightness(0, 0, 0, 1, 0), (QList<double>{1, 0.4, 0, 1}));
    QCOMPARE(CU::calculateRGBBrightness(0, 0, 0, 0, 0), (QList<double>{0, 0, 0, 0}));
    // White raises all three; the largest comes back equal to the largest input.
    const QList<double> w = CU::calculateRGBBrightness(0.5, 0, 0, 0, 0.5);
    // White lifts the inputs 0.5, 0, 0 to 1.0, 0.5, 0.5. Scaling the largest back to 0.5 halves
    // all three, and the fourth value equals that largest.
    QCOMPARE(w, (QList<double>{0.5, 0.25, 0.25, 0.5}));
}

void TestCurves::minDistance_data()
{
    QTest::addColumn<QPointF>("v");
    QTest::addColumn<QPointF>("w");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("distance");
    QTest::addColumn<QPointF>("nearest");
    QTest::newRow("beyond w") << QPointF(0, 0) << QPointF(1, 0) << QPointF(2, 1) << std::sqrt(2.0) << QPointF(1, 0);
    QTest::newRow("before v") << QPointF(0, 0) << QPointF(1, 0) << QPointF(-3, 4) << 5.0 << QPointF(0, 0);
    QTest::newRow("over the middle") << QPointF(0, 0) << QPointF(2, 0) << QPointF(0.5, 3) << 3.0 << QPointF(0.5, 0);
    // A segment without length has no direction to project on, and dividing by its squared length
    // would be a division by zero. The distance is then the one to the point itself: offsets 3 and
    // 4 give 5.
    QTest::newRow("v equals w") << QPointF(1, 1) << QPointF(1, 1) << QPointF(4, 5) << 5.0 << QPointF(1, 1);
}

void TestCurves::minDistance()
{
    QFETCH(QPointF, v);
    QFETCH(QPointF, w);
    QFETCH(QPointF, p);
    QFETCH(double, distance);
    QFETCH(QPointF, nearest);
    // Starts at a point no row expects, so a call that forgets to set the nearest point is
    // noticed.
    QPointF got(-9, -9);
    QCOMPARE(CU::minDistance(v, w, p, got), distance);
    QCOMPARE(got, nearest);
    QCOMPARE(length_squared(p, nearest), distance * distance);
    QCOMPARE(dot(QPointF(2, 3), QPointF(4, 5)), 23.0);
}

QTEST_GUILESS_MAIN(TestCurves)
#include "tst_curves.moc"
