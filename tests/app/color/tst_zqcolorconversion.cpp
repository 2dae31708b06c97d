/*
 * Table-driven Qt tests that put a colour through setters, factories and conversions, then compare
 * the outcome with literal text, levels or values worked out by ColorUtils. Where a row holds a
 * function, the test slot applies it to a starting colour, so one slot body covers normal,
 * boundary and refused input. The aName text acts as a compact snapshot of model, channel
 * configuration, profile and component words, and it is empty for an invalid colour. Warnings are
 * part of the expected result: one that a row does not announce fails the test, and so does an
 * announced one that never comes. The tristimulus sets are loaded once before the other slots run.
 */
#include "CCTUtils.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

// Whole-colour setters, getters and factories of each colour model, and the
// conversions between the models.
class tst_ZQColorConversion : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once, ahead of the others. A failed check here stops the remaining
    // test functions from running.
    void initTestCase();
    void init();

    // Qt Test pairs a slot with its rows by name alone, xxx with xxx_data, so the two must be
    // renamed together. Slots run in the order they are declared.
    void rgbSetters_data();
    void rgbSetters();
    void componentSetters_data();
    void componentSetters();
    void hsvSetters_data();
    void hsvSetters();
    void hsvConversions_data();
    void hsvConversions();
    void yxySetters_data();
    void yxySetters();
    void yxyOfOtherSpecs();
    void nChannelSetters_data();
    void nChannelSetters();
    void nChannelGetters();
    void toNChannel16();
    void toRgb16OutOfRange();
    void whiteConfigurations_data();
    void whiteConfigurations();
    void fourWhites_data();
    void fourWhites();
    void convertToSameSpec();
};

namespace {

using Setter = std::function<ZQColor(ZQColor)>;
// Profile 0 is also what a colour reports when none was given, as the setQColor row shows. Rows
// that must prove a profile was carried over therefore use P5.
const auto P0 = ColorUtils::TintlockProfileID(0);
const auto P5 = ColorUtils::TintlockProfileID(5);

// Starting colour for the setter rows. Its flag is on and its four words are all different, so a
// test can tell a setter that changes the existing colour and keeps the flag from a factory that
// returns a fresh colour with the flag off.
ZQColor flagged()
{
    ZQColor c(1u, 2u, 3u, 4u);
    c.setTintlockEnabled(true);
    return c;
}

// The list starts with alpha, followed by the channels. Expected lists must therefore have alpha
// at index 0 too, and some tests prepend it for that reason.
QList<double> levelsOf(const ZQColor &c)
{
    QList<double> levels;
    c.getNChannelF(&levels);
    return levels;
}

// The tolerance is absolute, and a difference exactly equal to it still passes. Levels lie between
// 0 and 1, so no relative scaling is needed.
bool near(const QList<double> &a, const QList<double> &b, double tolerance = 1e-6)
{
    // Comparing sizes first keeps b.at(i) within bounds and makes a wrong channel count a failure
    // in its own right.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::fabs(a.at(i) - b.at(i)) > tolerance)
            return false;
    }
    return true;
}

// Builds the failure text for QVERIFY2, so that a mismatch prints the levels actually obtained and
// not only the failed expression.
QByteArray describe(const QList<double> &levels)
{
    // Ten significant digits are enough to show a deviation near the 1e-9 tolerance used by the
    // stricter comparisons.
    QStringList parts;
    for (double v : levels)
        parts << QString::number(v, 'g', 10);
    return parts.join(", ").toLatin1();
}

} // namespace

// Declares the function type to Qt's meta-type system, which carries test columns from addColumn
// to QFETCH. The macro specialises a Qt template, so it has to stay at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Setter)

void tst_ZQColorConversion::initTestCase()
{
    // Start-up order: the tristimulus sets first.
    QVERIFY(TristimulusFactory::getInstance());
}

// Runs before each data row, not just once. Qt Test drops its failOnWarning patterns when a test
// function ends, so the pattern has to be installed again here. A message registered with
// ignoreMessage is consumed first and does not count as a failure.
void tst_ZQColorConversion::init()
{
    QTest::failOnWarning(QRegularExpression(".*"));
}

// The text column reads model;configuration;profile;#AAAARRRRGGGGBBBB, with alpha first although
// the setters take it last. Setter rows expect the flag to survive success and to be off after a
// refusal. Factory rows expect it off in both cases, because they ignore the colour passed in.
void tst_ZQColorConversion::rgbSetters_data()
{
    QTest::addColumn<Setter>("apply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text"); // aName of the result, empty when invalid
    QTest::addColumn<bool>("flag");

    // An 8-bit value is widened by repeating its byte, which is multiplication by 257: 64 = 0x40
    // becomes 0x4040 and 128 = 0x80 becomes 0x8080, so 255 reaches exactly 0xffff.
    QTest::newRow("setRgb8") << Setter([](ZQColor c) {
        c.setRgb8(255, 128, 0, 64, P5);
        return c;
    }) << ""
                             << "aRgb;1;5;#4040ffff80800000" << true;
    QTest::newRow("setRgb8 256") << Setter([](ZQColor c) {
        c.setRgb8(256, 0, 0, 255, P0);
        return c;
    }) << "ZQColor::setRgb8: RGB parameters out of range"
                                 << "" << false;
    QTest::newRow("setRgb8 negative") << Setter([](ZQColor c) {
        c.setRgb8(0, -1, 0, 255, P0);
        return c;
    }) << "ZQColor::setRgb8: RGB parameters out of range"
                                      << "" << false;
    // 16-bit input is stored unscaled. The largest value, 65535, and an alpha of 0 are both
    // accepted.
    QTest::newRow("setRgb16") << Setter([](ZQColor c) {
        c.setRgb16(1u, 2u, 65535u, 0u, P5);
        return c;
    }) << ""
                              << "aRgb;1;5;#000000010002ffff" << true;
    // Alpha obeys the same upper limit as the colour components: 65536 is one too many and makes
    // the whole colour invalid, although red, green and blue are in range.
    QTest::newRow("setRgb16 alpha 65536") << Setter([](ZQColor c) {
        c.setRgb16(1u, 2u, 3u, 65536u, P0);
        return c;
    }) << "ZQColor::setRgb16: RGB parameters out of range"
                                          << "" << false;
    // The array overload takes three words and no alpha, and the result is fully opaque: alpha
    // becomes ffff, not the 4 of the starting colour.
    QTest::newRow("setRgb16 array opaque") << Setter([](ZQColor c) {
        const unsigned rgb[3] = {7, 8, 9};
        c.setRgb16(rgb, P0);
        return c;
    }) << ""
                                           << "aRgb;1;0;#ffff000700080009" << true;
    // Floating input is rounded to the nearest word: 0.5 * 65535 = 32767.5 gives 0x8000.
    QTest::newRow("setRgbF") << Setter([](ZQColor c) {
        c.setRgbF(1.0, 0.5, 0.0, 1.0, P0);
        return c;
    }) << ""
                             << "aRgb;1;0;#ffffffff80000000" << true;
    QTest::newRow("setRgbF 1.5") << Setter([](ZQColor c) {
        c.setRgbF(1.5, 0.5, 0.0, 1.0, P0);
        return c;
    }) << "ZQColor::setRgbF: RGB parameters out of range"
                                 << "" << false;
    // NaN compares false with everything, so a range test written as "below 0 or above 1" would
    // let it through. This row pins down that NaN is refused like any other value out of range.
    QTest::newRow("setRgbF NaN") << Setter([](ZQColor c) {
        c.setRgbF(0.5, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, P0);
        return c;
    }) << "ZQColor::setRgbF: RGB parameters out of range"
                                 << "" << false;
    QTest::newRow("setQColor") << Setter([](ZQColor c) {
        c.setQColor(QColor(1, 2, 3, 4));
        return c;
    }) << ""
                               << "aRgb;1;0;#0404010102020303" << true;
    // The same packed word goes through both factories: 0x80123456 has alpha 0x80, which fromRgb
    // replaces with ffff and fromRgba widens to 8080.
    QTest::newRow("fromRgb ignores alpha") << Setter([](ZQColor) { return ZQColor::fromRgb(0x80123456u); }) << ""
                                           << "aRgb;1;0;#ffff121234345656" << false;
    QTest::newRow("fromRgba") << Setter([](ZQColor) { return ZQColor::fromRgba(0x80123456u); }) << ""
                              << "aRgb;1;0;#8080121234345656" << false;
    QTest::newRow("fromRgb8") << Setter([](ZQColor) { return ZQColor::fromRgb8(1, 2, 3, 4, P5); }) << ""
                              << "aRgb;1;5;#0404010102020303" << false;
    // The warning text of this factory starts with fromRgb, not fromRgb8. The message is matched
    // literally, so the expected string must keep that prefix.
    QTest::newRow("fromRgb8 256") << Setter([](ZQColor) { return ZQColor::fromRgb8(1, 2, 3, 256, P5); })
                                  << "ZQColor::fromRgb: RGB parameters out of range"
                                  << "" << false;
    QTest::newRow("fromRgb16 65536") << Setter([](ZQColor) { return ZQColor::fromRgb16(65536u, 2u, 3u, 4u, P5); })
                                     << "ZQColor::fromRgb16: RGB parameters out of range"
                                     << "" << false;
    QTest::newRow("fromRgbF -0.1") << Setter([](ZQColor) { return ZQColor::fromRgbF(-0.1, 0, 0, 1, P0); })
                                   << "ZQColor::fromRgbF: RGB parameters out of range"
                                   << "" << false;
}

void tst_ZQColorConversion::rgbSetters()
{
    QFETCH(Setter, apply);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    QFETCH(bool, flag);
    // The expectation must be registered before apply runs. If the warning then does not appear,
    // Qt Test fails the row, so the column checks both the text and the fact that it was issued.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    const ZQColor c = apply(flagged());
    QCOMPARE(c.aName(), text);
    QCOMPARE(c.getTintlockEnabled(), flag);

    // 99 is used by no row as a component, so an untouched variable can be told from a written
    // one.
    unsigned r = 99, g = 99, b = 99;
    c.getRgb16(&r, nullptr, &b);
    QCOMPARE(r, 99u); // a null pointer among the first three: nothing written
    c.getRgb16(&r, &g, &b);
    QCOMPARE(r, c.red16());
}

// There is no warning column here. Since an unannounced warning fails the test, the three out of
// range rows also establish that the component setters refuse a value silently.
void tst_ZQColorConversion::componentSetters_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<Setter>("apply");
    QTest::addColumn<QString>("text");

    ZQColor hsv;
    // Hue 120 at full saturation puts the whole value into green, so the RGB form is 0, 0x8080, 0.
    // Setting one component first converts the colour to RGB and then replaces that word, leaving
    // alpha 0x1234 and profile 5 as they were.
    hsv.setHsv16(120, 65535, 0x8080, 0x1234, P5); // green at half value
    hsv.setTintlockEnabled(true);
    QTest::newRow("8-bit on hsv") << hsv << Setter([](ZQColor c) {
        c.setRed8(0xAB);
        return c;
    }) << "aRgb;1;5;#1212abab80800000";
    QTest::newRow("16-bit on hsv") << hsv << Setter([](ZQColor c) {
        c.setBlue16(0x0102);
        return c;
    }) << "aRgb;1;5;#1234000080800102";
    // The floating setter keeps the full alpha word and components.
    QTest::newRow("floating on hsv") << hsv << Setter([](ZQColor c) {
        c.setRedF(1.0);
        return c;
    }) << "aRgb;1;5;#1234ffff80800000";
    // On a colour that is already RGB only the addressed word changes: green 2 becomes ffff, while
    // 1, 3 and alpha 4 stay.
    QTest::newRow("on rgb one word") << ZQColor(1u, 2u, 3u, 4u) << Setter([](ZQColor c) {
        c.setGreen8(255);
        return c;
    }) << "aRgb;1;0;#00040001ffff0003";
    QTest::newRow("out of range") << ZQColor(1u, 2u, 3u, 4u) << Setter([](ZQColor c) {
        c.setBlue8(256);
        return c;
    }) << "";
    QTest::newRow("16-bit out of range") << hsv << Setter([](ZQColor c) {
        c.setGreen16(65536u);
        return c;
    }) << "";
    QTest::newRow("floating out of range") << hsv << Setter([](ZQColor c) {
        c.setBlueF(-0.5);
        return c;
    }) << "";
}

void tst_ZQColorConversion::componentSetters()
{
    // The starting colour comes from the row, not from flagged(), so the flag check compares with
    // whatever that colour carried.
    QFETCH(ZQColor, color);
    QFETCH(Setter, apply);
    QFETCH(QString, text);
    const ZQColor c = apply(color);
    QCOMPARE(c.aName(), text);
    if (c.isValid()) {
        QCOMPARE(c.spec(), ZQColor::Rgb);
        QCOMPARE(c.getTintlockEnabled(), color.getTintlockEnabled());
    }
}

// hue16 is in whole degrees and hueF is a fraction of a full turn. -1 means no hue, which is why
// -2 was chosen to mark an invalid result.
void tst_ZQColorConversion::hsvSetters_data()
{
    QTest::addColumn<Setter>("apply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("hue16"); // whole degrees, -2 when invalid
    QTest::addColumn<double>("hueF");

    // The setter and the factory differ at both ends of the hue range. setHsv8 wraps 360 to 0 and
    // refuses -1, while fromHsv8 refuses 360 and accepts -1 as no hue. Neither can replace the
    // other without checking the caller's input.
    QTest::newRow("setHsv8 360 is 0") << Setter([](ZQColor c) {
        c.setHsv8(360, 1, 2, 3, P0);
        return c;
    }) << "" << 0 << 0.0;
    QTest::newRow("setHsv8 -1") << Setter([](ZQColor c) {
        c.setHsv8(-1, 1, 2, 3, P0);
        return c;
    }) << "ZQColor::setHsv8: HSV parameters out of range"
                                << -2 << 0.0;
    QTest::newRow("setHsv8 s 256") << Setter([](ZQColor c) {
        c.setHsv8(10, 256, 2, 3, P0);
        return c;
    }) << "ZQColor::setHsv8: HSV parameters out of range"
                                   << -2 << 0.0;
    QTest::newRow("fromHsv8 -1") << Setter([](ZQColor) { return ZQColor::fromHsv8(-1, 1, 2, 3, P0); }) << "" << -1
                                 << -1.0;
    QTest::newRow("fromHsv8 360") << Setter([](ZQColor) { return ZQColor::fromHsv8(360, 1, 2, 3, P0); })
                                  << "ZQColor::fromHsv: HSV parameters out of range" << -2 << 0.0;
    QTest::newRow("setHsv16 achromatic") << Setter([](ZQColor c) {
        c.setHsv16(-1, 0u, 9u, 9u, P0);
        return c;
    }) << "" << -1 << -1.0;
    // The 16-bit setter wraps hues above a full turn: 400 - 360 = 40 degrees, read back as 40 /
    // 360. Its lower limit is -1, and -2 is refused.
    QTest::newRow("setHsv16 400") << Setter([](ZQColor c) {
        c.setHsv16(400, 1u, 9u, 9u, P0);
        return c;
    }) << "" << 40 << 40 / 360.0;
    QTest::newRow("setHsv16 below -1") << Setter([](ZQColor c) {
        c.setHsv16(-2, 1u, 9u, 9u, P0);
        return c;
    }) << "ZQColor::setHsv16: HSV parameters out of range"
                                       << -2 << 0.0;
    QTest::newRow("fromHsv16 360") << Setter([](ZQColor) { return ZQColor::fromHsv16(360, 1u, 2u, 3u, P0); })
                                   << "ZQColor::fromHsv: HSV parameters out of range" << -2 << 0.0;
    QTest::newRow("setHsvF -1") << Setter([](ZQColor c) {
        c.setHsvF(-1.0, 0.0, 0.5, 1.0, P0);
        return c;
    }) << "" << -1 << -1.0;
    // A hue of exactly 1.0 is not folded to 0. hueF returns 1.0 again, while hue16 reports 359, so
    // the two getters disagree on purpose for this one value.
    QTest::newRow("setHsvF 1.0 stores 36000") << Setter([](ZQColor c) {
        c.setHsvF(1.0, 1.0, 1.0, 1.0, P0);
        return c;
    }) << "" << 359 << 1.0;
    // For the floating setter -1.0 is the only negative hue with a meaning. -0.5 lies between that
    // and the valid range and is refused.
    QTest::newRow("setHsvF -0.5") << Setter([](ZQColor c) {
        c.setHsvF(-0.5, 1.0, 1.0, 1.0, P0);
        return c;
    }) << "ZQColor::setHsvF: HSV parameters out of range"
                                  << -2 << 0.0;
    QTest::newRow("fromHsvF 1.5") << Setter([](ZQColor) { return ZQColor::fromHsvF(0.5, 1.5, 1.0, 1.0, P0); })
                                  << "ZQColor::fromHsvF: HSV parameters out of range" << -2 << 0.0;
}

void tst_ZQColorConversion::hsvSetters()
{
    QFETCH(Setter, apply);
    QFETCH(QString, warning);
    QFETCH(int, hue16);
    QFETCH(double, hueF);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    const ZQColor c = apply(flagged());
    // Rows for refused input stop here, so their hueF of 0.0 is only a filler for the column.
    if (hue16 == -2) {
        QVERIFY(!c.isValid());
        return;
    }
    QCOMPARE(c.spec(), ZQColor::Hsv);
    QCOMPARE(c.hue16(), hue16);
    QCOMPARE(c.hueF(), hueF);
    // The four variables for saturation, value and the floating set have no initial value. The
    // getters are called with every pointer set and fill them before anything is read.
    int h = 0;
    unsigned s, v;
    double hf, sf, vf;
    c.getHsv16(&h, &s, &v);
    c.getHsvF(&hf, &sf, &vf);
    QCOMPARE(hf, hueF);
    QCOMPARE(h, hueF == 1.0 ? 360 : hue16); // truncated, a stored 36000 gives 360
}

// Covers the corner cases of the sector formula, where hue, saturation or both give no ordinary
// position on the colour circle.
void tst_ZQColorConversion::hsvConversions_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<QString>("text"); // aName of the converted colour
    QTest::addColumn<int>("hue"); // hue16 of toHsv16 (an HSV colour converts to itself)

    // With saturation 0 the hue of 200 has no influence: all three components equal the value
    // 0x1234. The HSV side still keeps the 200, since the colour converts to itself there.
    ZQColor grey;
    grey.setHsv16(200, 0u, 0x1234u, 0x5678u, P5);
    QTest::newRow("saturation 0 gives the value") << grey << "aRgb;1;5;#5678123412341234" << 200;
    ZQColor noHue;
    noHue.setHsvF(-1.0, 1.0, 1.0, 1.0, P0);
    QTest::newRow("no hue, full saturation: red sector") << noHue << "aRgb;1;0;#ffffffff00000000" << -1;
    ZQColor fullTurn;
    fullTurn.setHsvF(1.0, 1.0, 1.0, 1.0, P0);
    QTest::newRow("36000 like 0") << fullTurn << "aRgb;1;0;#ffffffff00000000" << 359;
    ZQColor sector4;
    // 270 / 60 = 4.5, so this is sector 4, halfway through. Red has risen to half, 0x8000, green
    // is 0 and blue is at full value.
    sector4.setHsv16(270, 65535u, 65535u, 65535u, P0);
    QTest::newRow("sector 4") << sector4 << "aRgb;1;0;#ffff80000000ffff" << 270;
    // Equal components have no dominant colour, so the conversion to HSV yields hue -1 and
    // saturation 0 instead of an arbitrary angle.
    QTest::newRow("white") << ZQColor(65535u, 65535u, 65535u, 65535u) << "aRgb;1;0;#ffffffffffffffff" << -1;
    QTest::newRow("green") << ZQColor(0u, 65535u, 0u, 65535u) << "aRgb;1;0;#ffff0000ffff0000" << 120;
}

void tst_ZQColorConversion::hsvConversions()
{
    QFETCH(ZQColor, color);
    QFETCH(QString, text);
    QFETCH(int, hue);
    QCOMPARE(color.toRgb16().aName(), text);
    const ZQColor hsv = color.toHsv16();
    QCOMPARE(hsv.spec(), ZQColor::Hsv);
    QCOMPARE(hsv.hue16(), hue);
    QCOMPARE(hsv.alpha32(), color.alpha32());
    QCOMPARE(hsv.getTintlockProfileId(), color.getTintlockProfileId());
    // Only the green row passes this condition. The hue is held in hundredths of a degree, so 120
    // degrees is 12000 out of 36000.
    if (color.spec() == ZQColor::Rgb && hue == 120)
        QCOMPARE(hsv.hueF(), 12000 / 36000.0);
    if (color.spec() == ZQColor::Rgb && hue == -1)
        QCOMPARE(hsv.saturation16(), 0u);
}

// The text column lists configuration;profile;alpha;Y;x;y. Alpha is printed as a 16-bit decimal
// number.
void tst_ZQColorConversion::yxySetters_data()
{
    QTest::addColumn<Setter>("apply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text");

    // The setter replaces the model, the values and the profile, but leaves the configuration
    // chosen beforehand: yW4 prints as 11. Alpha 128 is widened to 128 * 257 = 32896.
    QTest::newRow("setYxy8 keeps configuration") << Setter([](ZQColor c) {
        c.setChannelConfiguration(ColorUtils::yW4);
        c.setYxy8(0.5, 0.25, 0.125, 128, P5);
        return c;
    }) << ""
                                                 << "aYxy;11;5;32896;0.500000;0.250000;0.125000";
    QTest::newRow("setYxy16 70000") << Setter([](ZQColor c) {
        c.setYxy16(0.5, 0.3, 0.3, 70000u, P0);
        return c;
    }) << "ZQColor::setAlpha16: value out of range"
                                    << "";
    // An alpha of 2.0 is reported by setAlpha16, whose name appears in the message, whereas the
    // 1.00001 in the next row ends in an invalid colour without a message. Callers must test
    // isValid and not wait for a warning.
    QTest::newRow("setYxyF 2.0") << Setter([](ZQColor c) {
        c.setYxyF(0.5, 0.3, 0.3, 2.0, P0);
        return c;
    }) << "ZQColor::setAlpha16: value out of range"
                                 << "";
    QTest::newRow("setYxyF just above 1, silent") << Setter([](ZQColor c) {
        c.setYxyF(0.5, 0.3, 0.3, 1.00001, P0);
        return c;
    }) << ""
                                                  << "";
    // Y, x and y may lie outside 0 to 1 here and are stored unchanged. fromxyY and setx below do
    // enforce the range.
    QTest::newRow("setYxyF no range check on Yxy") << Setter([](ZQColor c) {
        c.setYxyF(2.0, -0.5, 1.5, 0.5, P0);
        return c;
    }) << ""
                                                   << "aYxy;1;0;32768;2.000000;-0.500000;1.500000";
    // The factory takes x, y, Y, while the text and the setters use Y, x, y. With 0.2, 0.3, 0.4
    // the 0.4 must come out first.
    QTest::newRow("fromxyY order") << Setter([](ZQColor) { return ZQColor::fromxyY(0.2, 0.3, 0.4, P5); }) << ""
                                   << "aYxy;1;5;65535;0.400000;0.200000;0.300000";
    QTest::newRow("fromxyY out of range") << Setter([](ZQColor) { return ZQColor::fromxyY(0.2, 1.3, 0.4, P5); })
                                          << "ZQColor::fromxyY: xyY parameters out of range"
                                          << "";
    QTest::newRow("setY on yxy") << Setter([](ZQColor) {
        ZQColor c = ZQColor::fromxyY(0.2, 0.3, 0.4, P5);
        c.setY(0.75);
        return c;
    }) << ""
                                 << "aYxy;1;5;65535;0.750000;0.200000;0.300000";
    // The single-coordinate setter invalidates the colour for 1.5 without a message, unlike
    // fromxyY.
    QTest::newRow("setx 1.5 silent") << Setter([](ZQColor) {
        ZQColor c = ZQColor::fromxyY(0.2, 0.3, 0.4, P5);
        c.setx(1.5);
        return c;
    }) << ""
                                     << "";
}

void tst_ZQColorConversion::yxySetters()
{
    QFETCH(Setter, apply);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    // These rows start from an invalid colour, so a valid result shows that the setter establishes
    // the model by itself.
    QCOMPARE(apply(ZQColor()).aName(), text);
}

void tst_ZQColorConversion::yxyOfOtherSpecs()
{
    ZQColor rgb(0x8000u, 0x4000u, 0x2000u, 0x1234u);
    rgb.setTintlockProfileId(P5);
    double expected[3];
    // The ColorUtils conversion supplies the reference triple in the order Y, x, y. The checks
    // below thus prove that the class hands on that result, not that the numbers are right.
    ColorUtils::convertZQColorToYxy(rgb, expected);

    // Configuration 0 and profile -1 stand for "not specified": the result then reports
    // configuration 1 and keeps the source's own profile, P5.
    const ZQColor yxy = rgb.toYxy(ColorUtils::ChannelConfiguration(0), ColorUtils::TintlockProfileID(-1));
    QCOMPARE(yxy.spec(), ZQColor::Yxy);
    QCOMPARE(int(yxy.getChannelConfiguration()), 1);
    QCOMPARE(yxy.getTintlockProfileId(), P5);
    QCOMPARE(yxy.alpha32(), rgb.alpha32());
    QCOMPARE(yxy.getY(), expected[0]);
    QCOMPARE(yxy.getx(), expected[1]);
    QCOMPARE(yxy.gety(), expected[2]);
    // The arguments only label the result.
    const ZQColor labelled = rgb.toYxy(ColorUtils::yW3, ColorUtils::TintlockProfileID(26));
    QCOMPARE(int(labelled.getChannelConfiguration()), int(ColorUtils::yW3));
    QCOMPARE(labelled.getx(), expected[1]);

    // The getter converts on the fly for an RGB colour and returns alpha as a 16-bit word, 0x1234.
    double Y, x, y;
    unsigned a;
    rgb.getYxy16(&Y, &x, &y, &a);
    QCOMPARE(x, expected[1]);
    QCOMPARE(a, 0x1234u);

    // setY on an RGB colour: Yxy from the conversion, alpha at 16 bits.
    ZQColor moved = rgb;
    // At 32 bits 0.3 is about 0x4CCCCCCD, whose two halves differ. That makes it possible to see
    // whether setY has reduced alpha to 16 bits.
    moved.setAlphaF(0.3);
    moved.setY(0.25);
    QCOMPARE(moved.spec(), ZQColor::Yxy);
    QCOMPARE(moved.getY(), 0.25);
    QCOMPARE(moved.getx(), expected[1]);
    // Multiplying a word by 65537 repeats it in both halves, for example 0x1234 to 0x12341234.
    // Equality therefore means that alpha carries only 16 bits of information.
    QCOMPARE(moved.alpha32(), (moved.alpha32() >> 16) * 65537u);
    QCOMPARE(moved.getTintlockProfileId(), P5);
}

// Input lists begin with alpha. The text reads configuration;profile;alpha, then the channels,
// then render type and flag.
void tst_ZQColorConversion::nChannelSetters_data()
{
    QTest::addColumn<Setter>("apply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("text");

    const auto rgb = ColorUtils::RGB;
    // Alpha 255 becomes 65535 and the channels 1, 2, 3 become 257, 514, 771, the same factor of
    // 257 as for RGB.
    QTest::newRow("8-bit") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel8({255, 1, 2, 3}, rgb, P5, true);
    }) << ""
                           << "aNchannel;1;5;65535;257;514;771;0;1";
    QTest::newRow("8-bit channel 256") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel8({255, 1, 256, 3}, rgb, P5, true);
    }) << "ZQColor::setNChannel8: channel value out of range"
                                       << "";
    QTest::newRow("8-bit channel -1") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel8({255, -1, 2, 3}, rgb, P5, true);
    }) << "ZQColor::setNChannel8: channel value out of range"
                                      << "";
    // Alpha and channels are checked by different code: a bad first entry is reported by
    // setAlpha8, a bad later entry by setNChannel8.
    QTest::newRow("8-bit alpha 256") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel8({256, 1}, rgb, P5, true);
    }) << "ZQColor::setAlpha8: alpha parameter out of range"
                                     << "";
    QTest::newRow("16-bit alpha 70000") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel16({70000, 1, 2, 3}, rgb, P5, true);
    }) << "ZQColor::setAlpha16: value out of range"
                                        << "";
    QTest::newRow("16-bit channel 65536") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel16({65535, 1, 65536, 3}, rgb, P5, true);
    }) << "ZQColor::setNChannel16: channel value out of range"
                                          << "";
    QTest::newRow("floating") << Setter([=](ZQColor) {
        return ZQColor::fromNChannelF({1.0, 0.0, 0.5, 1.0}, rgb, P5, false);
    }) << ""
                              << "aNchannel;1;5;65535;0;32768;65535;0;0";
    QTest::newRow("floating channel 1.5") << Setter([=](ZQColor) {
        return ZQColor::fromNChannelF({1.0, 0.0, 1.5, 1.0}, rgb, P5, false);
    }) << "ZQColor::setNChannelF: channel value out of range"
                                          << "";
    QTest::newRow("floating channel NaN") << Setter([=](ZQColor) {
        return ZQColor::fromNChannelF({1.0, std::numeric_limits<double>::quiet_NaN()}, rgb, P5, false);
    }) << "ZQColor::setNChannelF: channel value out of range"
                                          << "";
    // A floating alpha above 1 is refused without a message here, whereas a floating channel above
    // 1 gives a warning.
    QTest::newRow("floating alpha 1.5 silent") << Setter([=](ZQColor) {
        return ZQColor::fromNChannelF({1.5, 0.0}, rgb, P5, false);
    }) << ""
                                               << "";
    QTest::newRow("empty list") << Setter([=](ZQColor) { return ZQColor::fromNChannel16({}, rgb, P5, false); })
                                << "ZQColor::setNChannel16: channel count out of range"
                                << "";
    // The list has ten entries, which is alpha plus nine channels. The limit is eight channels, so
    // the next row with nine entries is the longest one accepted.
    QTest::newRow("nine channels") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel16({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, rgb, P5, false);
    }) << "ZQColor::setNChannel16: channel count out of range"
                                   << "";
    // Eight channels are accepted although the configuration is RGB, so the setter does not tie
    // the number of levels to the configuration.
    QTest::newRow("eight channels") << Setter([=](ZQColor) {
        return ZQColor::fromNChannel16({1, 1, 2, 3, 4, 5, 6, 7, 8}, rgb, P5, false);
    }) << ""
                                    << "aNchannel;1;5;1;1;2;3;4;5;6;7;8;0;0";
    // A new level list replaces configuration, profile, channels and flag, but the render type set
    // earlier remains 1.
    QTest::newRow("render type kept by a new level list") << Setter([=](ZQColor) {
        ZQColor c = ZQColor::fromNChannel16({1, 2}, ColorUtils::SingleChannel, P5, false);
        c.setRenderType(1);
        c.setNChannel16({3, 4, 5}, ColorUtils::yW2, ColorUtils::TintlockProfileID(27), true);
        return c;
    }) << ""
                                                          << "aNchannel;7;27;3;4;5;1;1";
}

void tst_ZQColorConversion::nChannelSetters()
{
    QFETCH(Setter, apply);
    QFETCH(QString, warning);
    QFETCH(QString, text);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    const ZQColor c = apply(ZQColor());
    QCOMPARE(c.aName(), text);
    // A refused list leaves alpha fully opaque, even in the nine channel row where the list asked
    // for an alpha of 1.
    if (!c.isValid())
        QCOMPARE(c.alpha32(), 0xFFFFFFFFu);
}

void tst_ZQColorConversion::nChannelGetters()
{
    const ZQColor c = ZQColor::fromNChannel16({0x8000, 0xFFFF, 0x0101}, ColorUtils::yW2, P0, false);
    // The fast getter fills nine slots, alpha plus the maximum of eight channels, so a caller's
    // buffer must hold that many. The -1 filling reveals any slot it fails to write.
    double out[9];
    std::fill(std::begin(out), std::end(out), -1.0);
    c.getNChannelF_fast(out);
    // A 16-bit word is repeated to 32 bits before the division, 0x8000 to 0x80008000, so 0xFFFF
    // gives exactly 1.0.
    QCOMPARE(out[0], 0x80008000u / 4294967295.0);
    QCOMPARE(out[1], 1.0);
    QCOMPARE(out[2], 0x01010101u / 4294967295.0);
    for (int i = 3; i < 9; ++i)
        QCOMPARE(out[i], 0.0);
    QList<int> bytes;
    c.getNChannel8(&bytes);
    QCOMPARE(bytes, (QList<int>{0x80, 0xFF, 0x01}));
    QList<unsigned> words;
    c.getNChannel16(&words);
    QCOMPARE(words, (QList<unsigned>{0x8000, 0xFFFF, 0x0101}));
}

void tst_ZQColorConversion::toNChannel16()
{
    const auto rgbaw = ColorUtils::RGBAW;
    const auto p24 = ColorUtils::TintlockProfileID(24);

    ZQColor red(65535u, 0u, 0u, 0x4000u);
    const ZQColor on = red.toNChannel16(ColorUtils::RGB, P0, 0);
    QCOMPARE(on.spec(), ZQColor::NChannel);
    QVERIFY(on.getTintlockEnabled());
    QCOMPARE(on.alpha32(), red.alpha32());
    QCOMPARE(on.getRenderType(), 0u);
    // The same red gets the flag when sent to RGB with profile 0 and not when sent to RGBAW with
    // profile 24. For an RGB source the flag is thus decided by the conversion.
    const ZQColor off = red.toNChannel16(rgbaw, p24, 1);
    QVERIFY(!off.getTintlockEnabled());
    QCOMPARE(off.getChannelCount(), 5);
    QCOMPARE(int(off.getChannelConfiguration()), int(rgbaw));

    // The levels are those of the Yxy triple solved for the target.
    double yxy[3];
    ColorUtils::convertZQColorToYxy(red, yxy);
    // The saturation blending is computed against RGB with profile 0, not against the RGBAW
    // target. Using the target here would change the reference levels.
    const auto blend = ColorUtils::calculateSaturationBlending(yxy, ColorUtils::RGB, P0, 1);
    QList<double> levels(5, 0.0);
    ColorUtils::convertYxyToNChannel(yxy, &levels, rgbaw, p24, 1, true, blend);
    // Alpha is added only after the solver has filled the five channels, because the solver works
    // on channels alone.
    levels.prepend(red.alphaF());
    QVERIFY2(near(levelsOf(off), levels, 1e-9), describe(levelsOf(off)));

    // Already in the asked form: a copy.
    QVERIFY(off.toNChannel16(rgbaw, p24, 1) == off);

    // From Yxy: render type 1, the colour's own flag.
    ZQColor white = ZQColor::fromxyY(0.3127, 0.329, 0.5, P0);
    white.setTintlockEnabled(true);
    const ZQColor fromYxy = white.toNChannel16(ColorUtils::RGBW, ColorUtils::TintlockProfileID(3), 1);
    QCOMPARE(fromYxy.getRenderType(), 1u);
    QVERIFY(fromYxy.getTintlockEnabled());
    QCOMPARE(fromYxy.getChannelCount(), 4);

    // An invalid colour gives no channels but keeps its alpha.
    const ZQColor none = ZQColor().toNChannel16(rgbaw, p24, 0);
    QCOMPARE(none.spec(), ZQColor::NChannel);
    QCOMPARE(none.getChannelCount(), 0);
    QCOMPARE(none.alpha32(), 0xFFFFFFFFu);
}

void tst_ZQColorConversion::toRgb16OutOfRange()
{
    // A Yxy colour brighter than full output cannot be RGB.
    ZQColor bright = ZQColor::fromxyY(0.3127, 0.329, 1.0, P5);
    // setYxy16 lets a Y of 2.0 through, so the failure only shows up in the conversion, as the
    // setRgbF warning below proves.
    bright.setYxy16(2.0, 0.3127, 0.329, 0x1111u, P5);
    QTest::ignoreMessage(QtWarningMsg, "ZQColor::setRgbF: RGB parameters out of range");
    const ZQColor rgb = bright.toRgb16();
    QVERIFY(!rgb.isValid());
    // An invalid result still carries the source's alpha, 0x1111 repeated to 32 bits, and its
    // profile.
    QCOMPARE(rgb.alpha32(), 0x11111111u);
    QCOMPARE(rgb.getTintlockProfileId(), P5);

    // Within range: an RGB colour with the colour's alpha and profile.
    ZQColor dim = bright;
    dim.setYxy16(0.5, 0.3127, 0.329, 0x1111u, P5);
    const ZQColor ok = dim.toRgb16();
    QCOMPARE(ok.spec(), ZQColor::Rgb);
    QCOMPARE(ok.getTintlockProfileId(), P5);
    QVERIFY(!ok.getTintlockEnabled());
    // A near-white at half luminance must give at least one component of about half. The lower
    // bound leaves room for rounding and for the profile's primaries.
    QVERIFY(std::max({ok.redF(), ok.greenF(), ok.blueF()}) > 0.49);
}

// For these white configurations convertTo ignores the requested model: rows asking for HSV or Yxy
// still expect N-channel levels. Numbers 7 to 10 are yW2, yW3, xW3 and xW2.
void tst_ZQColorConversion::whiteConfigurations_data()
{
    QTest::addColumn<int>("spec");
    QTest::addColumn<int>("configuration");
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<QList<double>>("levels");

    const ZQColor green = ZQColor::fromRgb8(0, 255, 0, 255, P0);
    // Half of green goes to both whites, and 255 / 2 is cut to 127. Together with the mixed row
    // (200 and 50 from 200, 100, 10) this matches the larger of red and half green, then the
    // larger of half green and blue.
    QTest::newRow("yW2 of green") << int(ZQColor::NChannel) << 7 << green
                                  << QList<double>{1.0, 127 / 255.0, 127 / 255.0};
    QTest::newRow("yW2 asked as HSV") << int(ZQColor::Hsv) << 7 << green
                                      << QList<double>{1.0, 127 / 255.0, 127 / 255.0};
    // Alpha 51 is 51 / 255 = 0.2, the first entry of each expected list below.
    const ZQColor mixed = ZQColor::fromRgb8(200, 100, 10, 51, P0);
    // (11 * 200 + 16 * 100 + 5 * 10) / 32 = 120
    QTest::newRow("xW3 grey") << int(ZQColor::NChannel) << 9 << mixed
                              << QList<double>{0.2, 120 / 255.0, 120 / 255.0, 120 / 255.0};
    QTest::newRow("xW2 grey") << int(ZQColor::Hsv) << 10 << mixed << QList<double>{0.2, 120 / 255.0, 120 / 255.0};
    QTest::newRow("yW2 of mixed") << int(ZQColor::NChannel) << 7 << mixed
                                  << QList<double>{0.2, 200 / 255.0, 50 / 255.0};
    // The three-channel variant hands red, green and blue through unchanged as its three levels.
    QTest::newRow("yW3") << int(ZQColor::Yxy) << 8 << mixed << QList<double>{0.2, 200 / 255.0, 100 / 255.0, 10 / 255.0};
}

void tst_ZQColorConversion::whiteConfigurations()
{
    QFETCH(int, spec);
    QFETCH(int, configuration);
    QFETCH(ZQColor, color);
    QFETCH(QList<double>, levels);
    const ZQColor c = color.convertTo(ZQColor::Spec(spec), ColorUtils::ChannelConfiguration(configuration),
                                      ColorUtils::TintlockProfileID(27), 1);
    QCOMPARE(c.spec(), ZQColor::NChannel);
    QCOMPARE(int(c.getChannelConfiguration()), configuration);
    QCOMPARE(int(c.getTintlockProfileId()), 27);
    QVERIFY(c.getTintlockEnabled());
    QVERIFY2(near(levelsOf(c), levels, 1e-9), describe(levelsOf(c)));
}

// Expected levels hold the four whites without alpha, which the test prepends. Y is the luminance
// given to the colour.
void tst_ZQColorConversion::fourWhites_data()
{
    QTest::addColumn<int>("cct"); // 0: a point the CCT reader refuses
    QTest::addColumn<QList<double>>("levels");

    const double Y = 0.5;
    QTest::newRow("3000 K") << 3000 << QList<double>{0, Y, 0, 0};
    // At the midpoint between two whites both run at the full Y, so the levels add up to more than
    // Y. On the way there the nearer white stays at Y while the other rises linearly: 3250 K is
    // 250 / 500 of the way from 3000 K to the midpoint, hence Y * 0.5.
    QTest::newRow("3500 K midpoint") << 3500 << QList<double>{0, Y, Y, 0};
    QTest::newRow("3250 K") << 3250 << QList<double>{0, Y, Y * 0.5, 0};
    QTest::newRow("5250 K") << 5250 << QList<double>{0, 0, Y, Y};
    QTest::newRow("2000 K") << 2000 << QList<double>{Y, 0, 0, 0};
    QTest::newRow("8000 K") << 8000 << QList<double>{0, 0, 0, Y};
    // If no colour temperature can be read, the first white takes all of Y, the same result as for
    // 2000 K.
    QTest::newRow("outside") << 0 << QList<double>{Y, 0, 0, 0};
}

void tst_ZQColorConversion::fourWhites()
{
    QFETCH(int, cct);
    QFETCH(QList<double>, levels);
    // x + y is above 1 here, which no real chromaticity can reach, so the reader refuses the
    // point. Rows with a temperature overwrite both values.
    double x = 0.9, y = 0.95;
    if (cct)
        QVERIFY(CCTUtils::getxyFromCCT(cct, x, y));
    int readCct = -1, tint = -1;
    // Checks the reader before the conversion. Should the temperature not read back exactly, the
    // expected levels would belong to another mix, and the failure appears here instead of as a
    // puzzling level difference.
    const bool accepted = CCTUtils::getCCTAndTintFromxy(x, y, readCct, tint);
    QCOMPARE(accepted, cct != 0);
    if (cct)
        QCOMPARE(readCct, cct); // the chromaticity reads back as that CCT

    ZQColor c;
    c.setYxy16(0.5, x, y, 0x8000u, ColorUtils::TintlockProfileID(40));
    const ZQColor n = c.convertTo(ZQColor::NChannel, ColorUtils::yW4, ColorUtils::TintlockProfileID(40), 1);
    levels.prepend(c.alphaF());
    QVERIFY2(near(levelsOf(n), levels, 1e-6), describe(levelsOf(n)));
    QVERIFY(n.getTintlockEnabled());
}

void tst_ZQColorConversion::convertToSameSpec()
{
    ZQColor rgb(1u, 2u, 3u, 4u);
    rgb.setTintlockProfileId(P5);
    // Asking for the model the colour already has returns it unchanged: the requested profile 9 is
    // not applied and P5 stays.
    const ZQColor same = rgb.convertTo(ZQColor::Rgb, ColorUtils::RGB, ColorUtils::TintlockProfileID(9), 0);
    QVERIFY(same == rgb);
    QCOMPARE(same.getTintlockProfileId(), P5);
    QVERIFY(rgb.convertTo(ZQColor::Invalid, ColorUtils::RGB, P0, 0).spec() == ZQColor::Invalid);
    // With RGBW the requested HSV model is honoured, in contrast to the white configurations
    // tested above.
    const ZQColor hsv = rgb.convertTo(ZQColor::Hsv, ColorUtils::RGBW, P0, 0);
    QCOMPARE(hsv.spec(), ZQColor::Hsv);
}

// Creates a core application without a GUI, which is enough for colour values. The moc file has to
// be included after the class, because a Q_OBJECT class defined in a source file has its
// meta-object code compiled in here.
QTEST_GUILESS_MAIN(tst_ZQColorConversion)
#include "tst_zqcolorconversion.moc"
