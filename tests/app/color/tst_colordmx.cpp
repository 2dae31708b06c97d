/*
 * Checks how colours of several kinds become Yxy, channel levels and DMX bytes, and how Yxy turns
 * back into levels. Many expected values are computed from the same tristimulus sets that the
 * profiles use, so these tests check the arithmetic and the choice of set, not the stored data.
 * Small helpers turn a channel of a set into a chromaticity, and another collects the DMX bytes
 * together with a guard byte. The factory has to exist first, which initTestCase ensures before
 * any row is built.
 */
#include "ColorUtils.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QtTest>

#include <cmath>

using CU = ColorUtils;
using Bytes = QList<int>;

namespace {

CU::TintlockProfileID pid(int id)
{
    return CU::TintlockProfileID(id);
}

// The set comes from the shared factory and is not deleted here. Gamut 0 stands for tintlock on
// and 1 for off, the numbers that gamutTypeFromTintLockEnabled returns.
Tristimulus *tristimulus(int id, CU::ChannelConfiguration configuration, int gamut)
{
    return TristimulusFactory::getInstance()->getTristimulus(pid(id), configuration, gamut);
}

// Gives the CIE 1976 u'v' point of channel k. Distances for saturation blending are measured in
// this space. A channel whose values are all zero would divide by zero.
QPointF uvPrime(const Tristimulus *set, int k)
{
    const double d = set->getX()[k] + 15 * set->getY()[k] + 3 * set->getZ()[k];
    return QPointF(4 * set->getX()[k] / d, 9 * set->getY()[k] / d);
}

QPointF chromaticity(const Tristimulus *set, int k)
{
    const double s = set->getX()[k] + set->getY()[k] + set->getZ()[k];
    return QPointF(set->getX()[k] / s, set->getY()[k] / s);
}

// Inverse of the u'v' formula, needed because the functions under test take xy. For example
// (0.1978, 0.4683) has d = 5.694 and gives about (0.3126, 0.3290).
QPointF xyFromuvPrime(QPointF uv)
{
    const double d = 6 * uv.x() - 16 * uv.y() + 12;
    return QPointF(9 * uv.x() / d, 4 * uv.y() / d);
}

// Converts into a buffer filled with 0xEE and returns the bytes that belong to the colour's
// channels. The buffer has to be larger than channels times width, since the byte after the last
// channel is read as a guard.
Bytes dmx(const ZQColor &color, int width)
{
    unsigned char out[32];
    std::fill(std::begin(out), std::end(out), 0xEE);
    CU::convertZQColorToDMX(color, out, width, 2);
    const int n = CU::configChannelCount(color.getChannelConfiguration()) * width;
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes << out[i];
    // A changed guard byte adds -1, which no real byte can equal, so the comparison in the test
    // fails.
    if (out[n] != 0xEE)
        bytes << -1; // wrote past its channels
    return bytes;
}

} // namespace

class TestColorDmx : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dimRatios_data();
    void dimRatios();
    void smallHelpers();
    void colorToYxy();
    void saturationBlending();
    void yxyToNChannel();
    void oneAndTwoChannels_data();
    void oneAndTwoChannels();
    void dmxBytes_data();
    void dmxBytes();
};

// If this check fails, QtTest runs none of the tests, so they do not go on to use a missing
// factory.
void TestColorDmx::initTestCase()
{
    QVERIFY(TristimulusFactory::getInstance());
}

void TestColorDmx::dimRatios_data()
{
    QTest::addColumn<bool>("squareLaw");
    QTest::addColumn<int>("dmx");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("square 0") << true << 0 << 0.0 << 0.0;
    QTest::newRow("square 1") << true << 1 << 1.0042e-6 << 1e-9;
    QTest::newRow("square 32768") << true << 32768 << 0.26650 << 1e-5;
    QTest::newRow("square 65534") << true << 65534 << 0.999982 << 1e-6;
    // A tolerance of 0.0 demands the exact value. The square law reaches 1.0 at the top input,
    // while 65534 still gives 0.999982.
    QTest::newRow("square 65535") << true << 65535 << 1.0 << 0.0;
    QTest::newRow("tungsten 0") << false << 0 << 0.0 << 0.0;
    // The tungsten curve stays at exactly zero up to 11083 and leaves it at 11084. At the other
    // end it is already full at 65342.
    QTest::newRow("tungsten 11083") << false << 11083 << 0.0 << 0.0;
    QTest::newRow("tungsten 11084") << false << 11084 << 1.7e-6 << 1e-6;
    QTest::newRow("tungsten 32768") << false << 32768 << 0.18468 << 1e-5;
    QTest::newRow("tungsten 65342") << false << 65342 << 1.0 << 0.0;
    QTest::newRow("tungsten 65535") << false << 65535 << 1.0 << 0.0;
}

void TestColorDmx::dimRatios()
{
    QFETCH(bool, squareLaw);
    QFETCH(int, dmx);
    QFETCH(double, ratio);
    QFETCH(double, tolerance);
    const double got =
        squareLaw ? CU::dmx16ToSquareLawDimRatio(quint16(dmx)) : CU::dmx16ToTungstenDimRatio(quint16(dmx));
    QVERIFY2(std::fabs(got - ratio) <= tolerance, qPrintable(QString::number(got, 'g', 10)));
    // For the square law, full output must not be reached one step early. Tungsten is exempt
    // because it is full well before 65535.
    if (tolerance == 0.0 && ratio == 1.0)
        QVERIFY(!squareLaw || CU::dmx16ToSquareLawDimRatio(65534) < 1.0);
}

void TestColorDmx::smallHelpers()
{
    QCOMPARE(CU::gamutTypeFromTintLockEnabled(true), 0);
    QCOMPARE(CU::gamutTypeFromTintLockEnabled(false), 1);

    double yxy[3] = {9, 9, 9};
    // X + Y + Z is zero here, so dividing by it would give NaN. Black has to come out as three
    // zeros, and the start values of 9 show that they were written.
    const double zero[3] = {0, 0, 0};
    CU::convertXYZtoYxy(zero, yxy);
    QCOMPARE(QList<double>(yxy, yxy + 3), (QList<double>{0, 0, 0}));
    const double xyz[3] = {1, 2, 1};
    CU::convertXYZtoYxy(xyz, yxy);
    // Y comes first, then x = 1 / 4 and y = 2 / 4.
    QCOMPARE(QList<double>(yxy, yxy + 3), (QList<double>{2, 0.25, 0.5}));

    const double white[3] = {0.7, 0.3127, 0.3290};
    double yuv[3];
    CU::ConvertYxyToYuv(white, yuv);
    QCOMPARE(yuv[0], 0.7);
    // For this white point the divisor is -2x + 12y + 3 = 6.3226, so u' = 1.2508 / 6.3226 =
    // 0.19783 and v' = 2.961 / 6.3226 = 0.46832. Brightness passes through.
    QVERIFY(std::fabs(yuv[1] - 0.19783) < 1e-5 && std::fabs(yuv[2] - 0.46832) < 1e-5);

    // Stands for 2a + b = 5 and a + 3b = 10, which a = 1 and b = 3 solve.
    const double m[2][3] = {{2, 1, 5}, {1, 3, 10}};
    double a = 0, b = 0;
    CU::gaussianEliminationTwoByThree(m, a, b);
    QVERIFY(std::fabs(a - 1.0) < 1e-6 && std::fabs(b - 3.0) < 1e-6);

    // The third ratio is barely above 1 and is seen only when the count includes it. There is no
    // tolerance above 1, and a count of 0 passes because nothing is checked.
    const double ratios[3] = {0.0, 1.0, 1.0000001};
    QVERIFY(CU::validateDimmingRatio(ratios, 2));
    QVERIFY(!CU::validateDimmingRatio(ratios, 3));
    QVERIFY(CU::validateDimmingRatio(ratios, 0));
}

void TestColorDmx::colorToYxy()
{
    double yxy[3];
    // Profile 25 has a linear curve and separate sets per gamut type.
    for (bool flag : {false, true}) {
        ZQColor red = ZQColor::fromRgbF(1, 0, 0, 1, pid(25));
        red.setTintlockEnabled(flag);
        CU::convertZQColorToYxy(red, yxy);
        const QPointF expected = chromaticity(tristimulus(25, CU::RGB, flag ? 0 : 1), 0);
        QCOMPARE(yxy[0], 1.0);
        QCOMPARE(QPointF(yxy[1], yxy[2]), expected);
    }
    // The loop proves the choice of set only if the two sets differ, so that is checked as well.
    QVERIFY(chromaticity(tristimulus(25, CU::RGB, 0), 0) != chromaticity(tristimulus(25, CU::RGB, 1), 0));

    // A normal-curve profile weighs levels by the square law.
    CU::convertZQColorToYxy(ZQColor::fromRgbF(0.5, 0, 0, 1, pid(10)), yxy);
    // Half of 65535 is 32767.5 and is held as 32767. The brightness is the square-law ratio of
    // that level, not 0.5 itself.
    QCOMPARE(yxy[0], CU::dmx16ToSquareLawDimRatio(32767));

    // Black of every spec.
    ZQColor blackN = ZQColor::fromNChannelF({1.0, 0.0, 0.0, 0.0, 0.0}, CU::RGBW, pid(6), true);
    // The RGBW colour starts its list with 1.0 and still counts as black: the first entry is not a
    // channel level, the four after it are.
    for (const ZQColor &black : {ZQColor::fromRgbF(0, 0, 0, 1), ZQColor::fromHsvF(0.3, 1, 0, 1), blackN}) {
        CU::convertZQColorToYxy(black, yxy);
        QCOMPARE(QList<double>(yxy, yxy + 3), (QList<double>{0, 0, 0}));
    }
    // A Yxy colour gives its own triple back, black included.
    ZQColor blackY;
    blackY.setYxyF(0.0, 0.3, 0.3, 1.0, pid(0));
    CU::convertZQColorToYxy(blackY, yxy);
    // Unlike the blacks above, this one keeps its chromaticity, because the triple is handed back
    // and not computed from channels.
    QCOMPARE(QList<double>(yxy, yxy + 3), (QList<double>{0, 0.3, 0.3}));

    // yW2 values (a, b) weigh against entries 0 and 2 of the set.
    ZQColor warmCool = ZQColor::fromNChannelF({1.0, 0.25, 0.75}, CU::yW2, pid(27), false);
    QList<double> stored;
    // Reads the levels back from the colour, so that any rounding on storing is part of the
    // expected value too. Index 0 is the leading entry, so the levels start at 1.
    warmCool.getNChannelF(&stored);
    CU::convertZQColorToYxy(warmCool, yxy);
    const Tristimulus *set = tristimulus(27, CU::yW2, 1);
    const double a = stored[1], b = stored[2];
    const double X = a * set->getX()[0] + b * set->getX()[2];
    const double Y = a * set->getY()[0] + b * set->getY()[2];
    const double Z = a * set->getZ()[0] + b * set->getZ()[2];
    // The brightness is the larger level, 0.75, and not the sum of both.
    QCOMPARE(yxy[0], b);
    QCOMPARE(yxy[1], X / (X + Y + Z));
    QCOMPARE(yxy[2], Y / (X + Y + Z));
}

void TestColorDmx::saturationBlending()
{
    const Tristimulus *set = tristimulus(26, CU::yW3, 0);
    const QPointF c0 = uvPrime(set, 0), c1 = uvPrime(set, 1);
    // Builds a Yxy triple of brightness 0.5 at a u'v' point, so the tests can place points by
    // their distance from a channel.
    auto target = [](QPointF uv) {
        const QPointF xy = xyFromuvPrime(uv);
        return std::array<double, 3>{0.5, xy.x(), xy.y()};
    };

    auto onZero = target(c0);
    auto blend = CU::calculateSaturationBlending(onZero.data(), CU::yW3, pid(26), 0);
    QCOMPARE(blend.second, 0);
    QVERIFY(std::fabs(blend.first - 1.0) < 1e-9);

    // 0.0125 from channel 1 on the side away from channel 0.
    const QPointF away = c1 + (c1 - c0) * (0.0125 / QLineF(c0, c1).length());
    auto half = target(away);
    blend = CU::calculateSaturationBlending(half.data(), CU::yW3, pid(26), 0);
    QCOMPARE(blend.second, 1);
    // The weight falls in a straight line from 1 on the channel to 0 at a distance of 0.025: 1 -
    // 0.0125 / 0.025 = 0.5.
    QVERIFY(std::fabs(blend.first - 0.5) < 1e-9);

    // Close to both: the first channel wins although channel 1 is nearer.
    const double span = QLineF(c0, c1).length();
    // The next case needs channels this close together, or a point 0.024 from channel 0 could not
    // also be near channel 1.
    QVERIFY(span < 0.05);
    const QPointF between = c0 + (c1 - c0) * (0.024 / span);
    auto both = target(between);
    blend = CU::calculateSaturationBlending(both.data(), CU::yW3, pid(26), 0);
    QCOMPARE(blend.second, 0);
    // Channel 0 wins with a weight of only 1 - 0.024 / 0.025 = 0.04, because the channels are
    // tried in order and not ranked by distance.
    QVERIFY(std::fabs(blend.first - (1 - 0.024 / 0.025)) < 1e-9);
    QCOMPARE(CU::calculateSaturationBlending(both.data(), CU::ChannelConfiguration(0), pid(26), 0),
             CU::SaturationBlend(0.0, 0));

    // Applying: a small source amount changes nothing; a full one lands on the primary.
    auto moved = half;
    CU::applySaturationBlending(moved.data(), {0.02, 1}, {0.0, 0}, CU::RGB, pid(0), 0);
    QCOMPARE(moved, half);
    CU::applySaturationBlending(moved.data(), {1.0, 0}, {0.3, 0}, CU::RGB, pid(0), 0);
    // With the full amount the point lands on the target's red primary, whatever the other blend
    // says, and the brightness stays at 0.5.
    QVERIFY(QLineF(QPointF(moved[1], moved[2]), chromaticity(tristimulus(0, CU::RGB, 0), 0)).length() < 1e-9);
    QCOMPARE(moved[0], 0.5);
    auto unchanged = half;
    // RGB has no channel 7, so the triple has to come back unchanged instead of reading past the
    // set.
    CU::applySaturationBlending(unchanged.data(), {1.0, 7}, {0.0, 0}, CU::RGB, pid(0), 0);
    QCOMPARE(unchanged, half);
}

void TestColorDmx::yxyToNChannel()
{
    const QPointF red = chromaticity(tristimulus(0, CU::RGB, 0), 0);
    const double yxy[3] = {0.5, red.x(), red.y()};
    // The list gets its size here, one entry per channel, before the call fills it.
    QList<double> levels(3);
    CU::convertYxyToNChannel(yxy, &levels, CU::RGB, pid(0), 0, false, {0.0, 0});
    // Half the brightness at the exact chromaticity of red needs red at 0.5 and nothing else.
    QVERIFY(std::fabs(levels[0] - 0.5) < 1e-6 && std::fabs(levels[1]) < 1e-6 && std::fabs(levels[2]) < 1e-6);

    // Outside the triangle: zeros unless clipped onto it.
    const double outside[3] = {1.0, 0.05, 0.9};
    CU::convertYxyToNChannel(outside, &levels, CU::RGB, pid(0), 0, false, {0.0, 0});
    QCOMPARE(levels, (QList<double>{0, 0, 0}));
    CU::convertYxyToNChannel(outside, &levels, CU::RGB, pid(0), 0, true, {0.0, 0});
    // Clipping moves the point onto the triangle, so the colour becomes reachable and the
    // strongest channel is close to full.
    QVERIFY(*std::max_element(levels.begin(), levels.end()) > 0.99);

    // Unknown configuration: nothing written.
    QList<double> untouched{7, 7};
    CU::convertYxyToNChannel(yxy, &untouched, CU::ChannelConfiguration(0), pid(0), 0, false, {0.0, 0});
    QCOMPARE(untouched, (QList<double>{7, 7}));
}

void TestColorDmx::oneAndTwoChannels_data()
{
    QTest::addColumn<int>("configuration");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QList<double>>("levels");
    // Together the rows cover a larger first level, a larger second level, equal levels and a
    // single channel.
    QTest::newRow("yW2 0.6 0.3") << int(CU::yW2) << 27 << QList<double>{0.6, 0.3};
    QTest::newRow("yW2 cool only") << int(CU::yW2) << 27 << QList<double>{0.0, 0.8};
    QTest::newRow("cool-warm 0.2 1") << int(CU::yW2) << 29 << QList<double>{0.2, 1.0};
    QTest::newRow("xW2 0.4 0.4") << int(CU::xW2) << 30 << QList<double>{0.4, 0.4};
    QTest::newRow("single 0.7") << int(CU::SingleChannel) << 4 << QList<double>{0.7};
}

void TestColorDmx::oneAndTwoChannels()
{
    // To Yxy and back returns the levels (all these profiles have linear curves).
    QFETCH(int, configuration);
    QFETCH(int, profile);
    QFETCH(QList<double>, levels);
    const auto c = CU::ChannelConfiguration(configuration);
    // The leading entry is not a channel, so the levels follow it. The list that comes back has no
    // such entry, which is why both are indexed from 0 at the end.
    QList<double> values{1.0};
    values += levels;
    const ZQColor color = ZQColor::fromNChannelF(values, c, pid(profile), false);
    double yxy[3];
    CU::convertZQColorToYxy(color, yxy);
    QList<double> back(levels.size());
    // Gamut 1 matches the tintlock flag of false given to the colour. With the other number the
    // way back could use a different set and miss the levels.
    CU::convertYxyToNChannel(yxy, &back, c, pid(profile), 1, false, {0.0, 0});
    for (int i = 0; i < levels.size(); ++i)
        QVERIFY2(std::fabs(back[i] - levels[i]) < 1e-6,
                 qPrintable(QStringLiteral("channel %1: %2").arg(i).arg(back[i])));
}

void TestColorDmx::dmxBytes_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<int>("width");
    QTest::addColumn<Bytes>("bytes");
    const ZQColor red = ZQColor::fromRgbF(1.0, 0, 0, 1.0);
    QTest::newRow("RGB red 8-bit") << red << 1 << Bytes{0xFF, 0x00, 0x00};
    QTest::newRow("RGB red 16-bit") << red << 2 << Bytes{0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    // Alpha is 0 and red is still sent at full, so any dimming by alpha has to happen elsewhere.
    QTest::newRow("alpha not applied") << ZQColor::fromRgbF(1.0, 0, 0, 0.0) << 1 << Bytes{0xFF, 0x00, 0x00};
    // 0.5 / 255 is exactly half an 8-bit step and goes up to 1.
    QTest::newRow("8-bit rounds half up") << ZQColor::fromRgbF(0.5 / 255, 0, 1, 1.0) << 1 << Bytes{0x01, 0x00, 0xFF};
    // 0.99999 * 65535 is 65534.3, which gives 65534 or FF FE.
    QTest::newRow("16-bit truncates") << ZQColor::fromRgbF(0.99999, 0, 0, 1.0) << 2 << Bytes{0xFF, 0xFE, 0, 0, 0, 0};
    QTest::newRow("width 3 writes nothing") << red << 3 << Bytes{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // The leading 65535 is not sent. 32896 is 128 * 257 and becomes 0x80, and 257 becomes 1.
    QTest::newRow("RGBW 8-bit") << ZQColor::fromNChannel16({65535, 65535, 0, 32896, 257}, CU::RGBW, pid(6), true) << 1
                                << Bytes{0xFF, 0x00, 0x80, 0x01};
    QTest::newRow("RGBAW 16-bit") << ZQColor::fromNChannel16({65535, 1, 2, 0x1234, 0xFFFF, 0x8000}, CU::RGBAW, pid(1),
                                                             true)
                                  << 2 << Bytes{0x00, 0x01, 0x00, 0x02, 0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00};
    // Only the first of four channels is given. It sends 0.5 * 255 = 127.5, rounded to 0x80, and
    // the rest are filled with 0 so the light still gets its full number of bytes.
    QTest::newRow("missing channels send 0")
        << ZQColor::fromNChannelF({1.0, 0.5}, CU::RGBW, pid(6), true) << 1 << Bytes{0x80, 0x00, 0x00, 0x00};
    ZQColor yxy;
    const QPointF primary = chromaticity(tristimulus(0, CU::RGB, 0), 0);
    yxy.setYxyF(1.0, primary.x(), primary.y(), 1.0, pid(0)); // the generic red primary
    // A Yxy colour is first solved for its profile's channels, so the red primary at full
    // brightness gives full red and zeros.
    QTest::newRow("Yxy 16-bit high byte first") << yxy << 2 << Bytes{0xFF, 0xFF, 0, 0, 0, 0};
    ZQColor yxyTwo = yxy;
    // The number of bytes follows the configuration, so two channels take the first two of the
    // components above.
    yxyTwo.setChannelConfiguration(CU::yW2);
    QTest::newRow("Yxy on two channels sends two components") << yxyTwo << 1 << Bytes{0xFF, 0x00};
}

void TestColorDmx::dmxBytes()
{
    QFETCH(ZQColor, color);
    QFETCH(int, width);
    QFETCH(Bytes, bytes);
    const ZQColor before = color;
    // An unsupported width has to leave the buffer as it was, so this row uses a buffer of exactly
    // three channels times three bytes and expects the fill to remain.
    if (width == 3) {
        unsigned char out[9];
        std::fill(std::begin(out), std::end(out), 0xEE);
        CU::convertZQColorToDMX(color, out, 3, 0);
        QCOMPARE(Bytes(out, out + 9), bytes);
        return;
    }
    QCOMPARE(dmx(color, width), bytes);
    // The conversion must not alter the colour it reads, so it is compared with the copy taken
    // before.
    QVERIFY(color.aName() == before.aName());
}

QTEST_GUILESS_MAIN(TestColorDmx)
#include "tst_colordmx.moc"
