/*
 * Checks the colours that ZQColor's mixing functions return, together with the model, profile and
 * flag they carry. QtTest runs initTestCase once and init before each test function or data row,
 * and a _data slot fills the table that the slot of the same base name reads through QFETCH. The
 * mixing tests share one rule: the weight w is overlay alpha times t, a component becomes over * w
 * + under * (1 - w), and alpha becomes w + under alpha * (1 - w). Premultiplication and gradient
 * results are compared as aName() text, which covers model, profile and 16-bit values in one
 * string.
 */
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QtTest>

#include <QLinearGradient>

#include <cmath>

// Laying colours over each other: mix, blend, premultiplication, gradients
// and the in-place overlay.
class tst_ZQColorMix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void mixRgb_data();
    void mixRgb();
    void blend();
    void mixIntoNChannel();
    void mixNChannels();
    void mixYxy();
    void mixInvalid();
    void premultiply_data();
    void premultiply();
    void gradient_data();
    void gradient();
    void updateColor();
};

namespace {

const auto P0 = ColorUtils::TintlockProfileID(0);
const auto P7 = ColorUtils::TintlockProfileID(7);

// The defaults P0 and false matter: tests give P7 and true to one side, so the result shows which
// operand supplied the profile and flag. The flag needs its own setter because fromRgbF takes the
// profile but not the flag.
ZQColor rgbF(double r, double g, double b, double a, ColorUtils::TintlockProfileID p = P0, bool flag = false)
{
    ZQColor c = ZQColor::fromRgbF(r, g, b, a, p);
    c.setTintlockEnabled(flag);
    return c;
}

// Index 0 holds alpha and the channels follow from index 1, the same layout that fromNChannelF
// takes.
QList<double> levelsOf(const ZQColor &c)
{
    QList<double> levels;
    c.getNChannelF(&levels);
    return levels;
}

// A failing check returns from this helper alone: the failure is recorded, but the calling test
// carries on with its next statement.
void compareLevels(const QList<double> &actual, const QList<double> &expected)
{
    // Must come before the loop, since expected.at(i) is valid only when both lists have the same
    // length.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i)
        QVERIFY2(std::fabs(actual.at(i) - expected.at(i)) < 1e-9,
                 qPrintable(QString("level %1: %2, expected %3").arg(i).arg(actual.at(i)).arg(expected.at(i))));
}

} // namespace

// When this check fails, QtTest runs none of the test functions.
void tst_ZQColorMix::initTestCase()
{
    QVERIFY(TristimulusFactory::getInstance());
}

void tst_ZQColorMix::init()
{
    // Turns an unexpected warning into a test failure. A test that provokes a warning on purpose
    // has to announce it with ignoreMessage, which takes precedence over this pattern.
    QTest::failOnWarning(QRegularExpression(".*"));
}

void tst_ZQColorMix::mixRgb_data()
{
    QTest::addColumn<ZQColor>("over");
    QTest::addColumn<ZQColor>("under");
    QTest::addColumn<double>("t");
    QTest::addColumn<ZQColor>("expected");

    // Differs from the overlays in profile and flag, so the first three rows also prove that both
    // come from the colour underneath.
    const ZQColor under = rgbF(0.0, 0.5, 1.0, 0.5, P7, true);
    QTest::newRow("opaque replaces") << rgbF(1.0, 0.25, 0.0, 1.0) << under << 1.0
                                     << rgbF(1.0, 0.25, 0.0, 1.0, P7, true);
    QTest::newRow("transparent leaves") << rgbF(1.0, 0.25, 0.0, 0.0) << under << 1.0 << under;
    // With w = 0.5, green is 0.25 * 0.5 + 0.5 * 0.5 = 0.375 and alpha is 0.5 + 0.5 * 0.5 = 0.75.
    QTest::newRow("half gives the mean") << rgbF(1.0, 0.25, 0.0, 0.5) << under << 1.0
                                         << rgbF(0.5, 0.375, 0.5, 0.75, P7, true);
    // Here w = 1.0 * 0.25, so white over black gives 0.25, while alpha stays 0.25 + 0.75 = 1.
    QTest::newRow("t scales the weight") << rgbF(1.0, 1.0, 1.0, 1.0) << rgbF(0.0, 0.0, 0.0, 1.0) << 0.25
                                         << rgbF(0.25, 0.25, 0.25, 1.0);
    ZQColor hsvUnder;
    hsvUnder.setHsvF(0.0, 1.0, 1.0, 1.0, P7); // red, in HSV
    QTest::newRow("hsv under mixes as rgb")
        << rgbF(0.0, 0.0, 1.0, 0.5, P7) << hsvUnder << 1.0 << rgbF(0.5, 0.0, 0.5, 1.0, P7);
}

void tst_ZQColorMix::mixRgb()
{
    QFETCH(ZQColor, over);
    QFETCH(ZQColor, under);
    QFETCH(double, t);
    QFETCH(ZQColor, expected);
    const ZQColor mixed = ZQColor::mix(over, under, 24, t);
    QCOMPARE(mixed.spec(), ZQColor::Rgb);
    QCOMPARE(mixed.getTintlockProfileId(), expected.getTintlockProfileId());
    QCOMPARE(mixed.getTintlockEnabled(), expected.getTintlockEnabled());
    const double got[4] = {mixed.alphaF(), mixed.redF(), mixed.greenF(), mixed.blueF()};
    const double want[4] = {expected.alphaF(), expected.redF(), expected.greenF(), expected.blueF()};
    // The 1e-9 tolerance is far below one 16-bit step (about 1.5e-5), so a mix rounded to 16 bits
    // would fail on values such as 0.375.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::fabs(got[i] - want[i]) < 1e-9,
                 qPrintable(QString("component %1: %2, expected %3").arg(i).arg(got[i]).arg(want[i])));
}

void tst_ZQColorMix::blend()
{
    // The starting colour plays the part of the colour underneath: at t = 0 it comes back equal,
    // and at t = 1 the opaque target replaces its components but not its profile or flag.
    const ZQColor from = rgbF(0.2, 0.4, 0.6, 1.0, P7, true);
    const ZQColor to = rgbF(1.0, 0.0, 0.0, 1.0);
    const ZQColor start = ZQColor::blend(from, to, 0.0);
    QVERIFY(start == from);
    const ZQColor end = ZQColor::blend(from, to, 1.0);
    QCOMPARE(end.red16(), 65535u);
    QCOMPARE(end.green16(), 0u);
    QCOMPARE(end.getTintlockProfileId(), P7); // in from's model
    QVERIFY(end.getTintlockEnabled());
}

void tst_ZQColorMix::mixIntoNChannel()
{
    // An RGB colour goes into the light's configuration and profile first.
    const auto rgbaw = ColorUtils::RGBAW;
    const auto profile = ColorUtils::TintlockProfileID(1);
    const ZQColor light = ZQColor::fromNChannelF({1.0, 0.1, 0.2, 0.3, 0.4, 0.5}, rgbaw, profile, true);
    const ZQColor over = rgbF(0.0, 1.0, 0.0, 0.5);
    const ZQColor mixed = ZQColor::mix(over, light, 24, 1.0);

    const QList<double> a = levelsOf(over.convertTo(ZQColor::NChannel, rgbaw, profile, 0));
    const QList<double> b = levelsOf(light);
    // Alpha is composited separately, 0.5 + 1.0 * 0.5 = 1; the loop then starts at 1 and weights
    // the colour channels by the overlay's alpha of 0.5.
    QList<double> expected{0.5 + b[0] * 0.5};
    for (int i = 1; i < a.size(); ++i)
        expected.append(a[i] * 0.5 + b[i] * 0.5);
    compareLevels(levelsOf(mixed), expected);
    QCOMPARE(mixed.getChannelConfiguration(), rgbaw);
    QCOMPARE(mixed.getTintlockProfileId(), profile);
    QVERIFY(mixed.getTintlockEnabled());
    QCOMPARE(mixed.getRenderType(), 0u);
}

void tst_ZQColorMix::mixNChannels()
{
    // Same profile and flag: the levels mix directly, whatever the configuration says.
    const auto p = ColorUtils::TintlockProfileID(24);
    const ZQColor over = ZQColor::fromNChannelF({0.5, 1.0, 0.0, 0.5, 1.0, 0.0}, ColorUtils::RGBAW, p, false);
    ZQColor under = ZQColor::fromNChannelF({1.0, 0.0, 1.0, 0.5, 0.0, 0.25}, ColorUtils::RGBAW, p, false);
    // Set to a non-zero value so that the check below shows the mix does not inherit the render
    // type from the colour underneath.
    under.setRenderType(1);
    compareLevels(levelsOf(ZQColor::mix(over, under, 24, 1.0)), {1.0, 0.5, 0.5, 0.5, 0.5, 0.125});
    QCOMPARE(ZQColor::mix(over, under, 24, 1.0).getRenderType(), 0u);

    // A shorter light: the mix has the overlay's channels, the missing ones counted as 0.
    const ZQColor single = ZQColor::fromNChannelF({1.0, 0.5}, ColorUtils::SingleChannel, p, false);
    // First channel: 1.0 * 0.5 + 0.5 * 0.5 = 0.75. The other four have nothing underneath, so they
    // are the overlay's levels halved.
    compareLevels(levelsOf(ZQColor::mix(over, single, 24, 1.0)), {1.0, 0.75, 0.0, 0.25, 0.5, 0.0});
}

void tst_ZQColorMix::mixYxy()
{
    // The arguments run x, y, Y. At w = 0.5, Y is (1.0 + 0.5) / 2 = 0.75 and x and y both average
    // to 0.3; profile and flag come from b.
    const ZQColor a = ZQColor::fromxyY(0.2, 0.4, 1.0, P7);
    ZQColor b = ZQColor::fromxyY(0.4, 0.2, 0.5, P0);
    b.setTintlockEnabled(true);
    const ZQColor mixed = ZQColor::mix(a, b, 24, 0.5);
    QCOMPARE(mixed.spec(), ZQColor::Yxy);
    QCOMPARE(mixed.getY(), 0.75);
    QCOMPARE(mixed.getx(), 0.3);
    QCOMPARE(mixed.gety(), 0.3);
    QCOMPARE(mixed.alphaF(), 1.0);
    QCOMPARE(mixed.getTintlockProfileId(), P0);
    QCOMPARE(int(mixed.getChannelConfiguration()), 1);
    QVERIFY(mixed.getTintlockEnabled());
}

void tst_ZQColorMix::mixInvalid()
{
    // An invalid colour mixes like opaque black, and gives N-channel lights no channels.
    const ZQColor under = rgbF(1.0, 1.0, 1.0, 1.0);
    const ZQColor grey = ZQColor::mix(ZQColor(), under, 24, 0.5);
    // Half of white is 32767.5, which rounds up to 0x8000.
    QCOMPARE(grey.red16(), 0x8000u);
    const ZQColor light = ZQColor::fromNChannelF({0.5, 1.0, 1.0, 1.0}, ColorUtils::RGB, P0, false);
    const ZQColor mixed = ZQColor::mix(ZQColor(), light, 24, 1.0);
    QCOMPARE(mixed.spec(), ZQColor::NChannel);
    // The channel count follows the overlay, and an invalid one has no channels, so the light's
    // three are dropped while alpha still comes out as 1.
    QCOMPARE(mixed.getChannelCount(), 0);
    QCOMPARE(mixed.alphaF(), 1.0);
    QVERIFY(!ZQColor::mix(under, ZQColor(), 24, 1.0).isValid());
}

void tst_ZQColorMix::premultiply_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("divide");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text");

    // The text lists alpha first, then red, green and blue. The third field is the profile: the
    // RGB result reports 0 although the input had P7.
    QTest::newRow("opaque rgb") << rgbF(0.5, 0.25, 1.0, 1.0, P7) << false << ""
                                << "aRgb;1;0;#ffff80004000ffff";
    QTest::newRow("half rgb") << rgbF(0.5, 0.25, 1.0, 0.5, P7) << false << ""
                              << "aRgb;1;0;#800040002000"
                                 "8000";
    // Nothing can be divided by alpha 0, so the input comes back as it was, which is why this row
    // still shows profile 7.
    QTest::newRow("unpremultiply alpha 0 unchanged") << rgbF(0.5, 0.25, 1.0, 0.0, P7) << true << ""
                                                     << "aRgb;1;7;#000080004000ffff";
    // Blue would become 1.0 / 0.5 = 2, outside the range. The result is an invalid colour whose
    // text is empty, along with the warning.
    QTest::newRow("unpremultiply overflow")
        << rgbF(0.5, 0.25, 1.0, 0.5, P7) << true << "ZQColor::fromRgbF: RGB parameters out of range"
        << "";
    // Alpha 0.5 stays 32768 and the channels 1.0 and 0.5 are halved to 32768 and 16384. Unlike the
    // RGB rows, profile 7 is kept.
    QTest::newRow("nchannel") << ZQColor::fromNChannelF({0.5, 1.0, 0.5}, ColorUtils::yW2, P7, true) << false << ""
                              << "aNchannel;7;7;32768;32768;16384;0;1";
    QTest::newRow("yxy scales chromaticity") << ZQColor::fromxyY(0.4, 0.2, 0.5, P7) << false << ""
                                             << "aYxy;1;0;65535;0.500000;0.400000;0.200000";
    // Dividing y by alpha gives 0.6 / 0.5 = 1.2, which is out of range.
    ZQColor yxyHalf = ZQColor::fromxyY(0.4, 0.6, 0.5, P7);
    yxyHalf.setAlphaF(0.5);
    QTest::newRow("yxy unpremultiply overflow") << yxyHalf << true << "ZQColor::fromxyY: xyY parameters out of range"
                                                << "";
}

void tst_ZQColorMix::premultiply()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, divide);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    // Has to be registered before the call that warns. QtTest also fails the row if the announced
    // message never arrives.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    const ZQColor c = divide ? ZQColor::unpremultiply(color) : ZQColor::premultiply(color);
    QCOMPARE(c.aName(), text);
}

void tst_ZQColorMix::gradient_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("text");

    QTest::newRow("mid grey") << 0.5 << "aRgb;1;0;#ffff800080008000";
    QTest::newRow("start") << 0.0 << "aRgb;1;0;#ffff000000000000";
    QTest::newRow("end") << 1.0 << "aRgb;1;0;#ffffffffffffffff";
    QTest::newRow("beyond the end") << 2.0 << "aRgb;1;0;#ffffffffffffffff";
    // Positions outside the stops are not clamped to the nearer end: -1 gives white, the last
    // stop, just as 2 does.
    QTest::newRow("before the start ends on the last stop") << -1.0 << "aRgb;1;0;#ffffffffffffffff";
}

void tst_ZQColorMix::gradient()
{
    QFETCH(double, position);
    QFETCH(QString, text);
    QLinearGradient gradient;
    gradient.setStops({{0.0, Qt::black}, {1.0, Qt::white}});
    QCOMPARE(ZQColor::colorFromGradient(gradient, position).aName(), text);

    // Two equal stops must give exactly their common colour halfway between them. This part does
    // not depend on the row, so it is repeated for each one.
    QLinearGradient flat;
    flat.setStops({{0.0, Qt::red}, {1.0, Qt::red}});
    QCOMPARE(ZQColor::colorFromGradient(flat, 0.5).aName(), QString("aRgb;1;0;#ffffffff00000000"));
}

void tst_ZQColorMix::updateColor()
{
    // Onto black, or with an opaque overlay: a copy of the overlay.
    ZQColor target = rgbF(0.0, 0.0, 0.0, 1.0);
    const ZQColor overlay = rgbF(0.2, 0.4, 0.6, 0.5, P7);
    ColorUtils::updateColor(target, overlay);
    QVERIFY(target == overlay);
    target = rgbF(0.9, 0.9, 0.9, 1.0);
    const ZQColor opaque = rgbF(0.2, 0.4, 0.6, 1.0, P7);
    ColorUtils::updateColor(target, opaque);
    QVERIFY(target == opaque);

    // A transparent overlay of the same kind: the target stays, opaque, profile 0.
    target = rgbF(0.5, 0.25, 0.125, 0.5, P7);
    ColorUtils::updateColor(target, rgbF(1.0, 1.0, 1.0, 0.0, P7));
    QCOMPARE(target.red16(), 0x8000u);
    QCOMPARE(target.green16(), 0x4000u);
    QCOMPARE(target.alpha16(), 65535u);
    QCOMPARE(target.getTintlockProfileId(), P0);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_ZQColorMix)
#include "tst_zqcolormix.moc"
