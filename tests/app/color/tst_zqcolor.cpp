/*
 * Covers ZQColor as a value type: how it is built, what its setters do with bad input, and how a
 * colour survives its text, stream, hash, debug and drag forms. Data functions build the colours,
 * partly through small helpers, and the matching test functions compare accessors or the aName()
 * text. Rejected input is expected to leave the default invalid colour, with full alpha,
 * configuration 1 and profile 0. init() turns warnings into failures, so a test that expects one
 * must announce it beforehand with ignoreMessage.
 */
#include "ZQColor.h"

#include <QtTest>

#include <QBuffer>
#include <QDataStream>
#include <QMimeData>

#include <cmath>
#include <limits>

// The colour value itself: construction, accessors, black, equality and hash,
// and its text, stream, debug and drag forms.
class tst_ZQColor : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void invalidColour();
    void constructors_data();
    void constructors();
    void assignmentKeepsFlag();
    void writeText_data();
    void writeText();
    void readText_data();
    void readText();
    void readTextKeepsOrDropsFlag();
    void textRoundTrip_data();
    void textRoundTrip();
    void hexNames();
    void hue_data();
    void hue();
    void alphaSetters_data();
    void alphaSetters();
    void black_data();
    void black();
    void equality_data();
    void equality();
    void hash_data();
    void hash();
    void debugForm_data();
    void debugForm();
    void streamRoundTrip_data();
    void streamRoundTrip();
    void streamGoldenBytes();
    void streamRejects_data();
    void streamRejects();
    void metaTypeAndMime();
};

namespace {

// values starts with alpha, followed by the channels. The count is not tied to the configuration,
// which lets tests build mismatched colours; the render type is set afterwards because it is not
// an argument of fromNChannel16.
ZQColor nChannel16(QList<unsigned> values, int configuration, int profile, bool flag, unsigned renderType = 0)
{
    ZQColor c = ZQColor::fromNChannel16(values, ColorUtils::ChannelConfiguration(configuration),
                                        ColorUtils::TintlockProfileID(profile), flag);
    c.setRenderType(renderType);
    return c;
}

// The configuration is set on a still invalid colour and has to survive setYxy16, which is given
// only the profile; the row expecting aYxy;11;40 in writeText_data depends on that.
ZQColor yxy16(double Y, double x, double y, unsigned alpha, int configuration, int profile, bool flag)
{
    ZQColor c;
    c.setChannelConfiguration(ColorUtils::ChannelConfiguration(configuration));
    c.setYxy16(Y, x, y, alpha, ColorUtils::TintlockProfileID(profile));
    c.setTintlockEnabled(flag);
    return c;
}

// Hue is in degrees, with -1 for achromatic; the other three run from 0 to 65535.
ZQColor hsv16(int h, unsigned s, unsigned v, unsigned a = 65535)
{
    ZQColor c;
    c.setHsv16(h, s, v, a);
    return c;
}

// The byte order is set on the stream before the colour is written, since the multi-byte fields
// follow it.
QByteArray streamed(const ZQColor &c, QDataStream::ByteOrder order)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(order);
    out << c;
    return bytes;
}

} // namespace

// QtTest drops failOnWarning patterns when a test function ends. init() runs before each function
// and data row, so the check is armed again every time.
void tst_ZQColor::init()
{
    // Every expected warning is announced with ignoreMessage.
    QTest::failOnWarning(QRegularExpression(".*"));
}

void tst_ZQColor::invalidColour()
{
    const ZQColor c;
    QCOMPARE(c.spec(), ZQColor::Invalid);
    QVERIFY(!c.isValid());
    QCOMPARE(c.alpha32(), 0xFFFFFFFFu);
    QCOMPARE(int(c.getChannelConfiguration()), 1);
    QCOMPARE(int(c.getTintlockProfileId()), 0);
    QVERIFY(!c.getTintlockEnabled());
    // An invalid colour is unequal even to itself, so == cannot be used to test for it; isValid()
    // or spec() can.
    QVERIFY(!(c == c));
    QVERIFY(!(ZQColor() == ZQColor()));
    QVERIFY(c.aName().isEmpty());
    // Not black, although the colour accessors below read as zero; isBlack() needs a valid colour.
    QVERIFY(!c.isBlack());
    // Reads as black with full alpha; hue 0, not -1.
    QCOMPARE(c.red16(), 0u);
    QCOMPARE(c.hue8(), 0);
    QCOMPARE(c.hueF(), 0.0);
    QCOMPARE(c.getQColor(), QColor(0, 0, 0, 255));
}

void tst_ZQColor::constructors_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<int>("spec");
    QTest::addColumn<quint32>("alpha");
    QTest::addColumn<QString>("text");

    // alpha32() is the narrower alpha repeated to fill 32 bits: 16-bit 0x8000 becomes 0x80008000.
    // The text shows 16 bits of each component, alpha first.
    QTest::newRow("16-bit") << ZQColor(0xFFFFu, 0u, 0x1234u, 0x8000u) << int(ZQColor::Rgb) << 0x80008000u
                            << "aRgb;1;0;#8000ffff00001234";
    // Bytes are repeated in the same way: 64 is 0x40 and gives 0x40404040, 128 gives 8080 in the
    // text.
    QTest::newRow("QColor 8-bit") << ZQColor(QColor(255, 128, 0, 64)) << int(ZQColor::Rgb) << 0x40404040u
                                  << "aRgb;1;0;#4040ffff80800000";
    QTest::newRow("color0 is white") << ZQColor(Qt::color0) << int(ZQColor::Rgb) << 0xFFFFFFFFu
                                     << "aRgb;1;0;#ffffffffffffffff";
    QTest::newRow("color1 is black") << ZQColor(Qt::color1) << int(ZQColor::Rgb) << 0xFFFFFFFFu
                                     << "aRgb;1;0;#ffff000000000000";
    QTest::newRow("transparent") << ZQColor(Qt::transparent) << int(ZQColor::Rgb) << 0u << "aRgb;1;0;#0000000000000000";
    QTest::newRow("global red") << ZQColor(Qt::red) << int(ZQColor::Rgb) << 0xFFFFFFFFu << "aRgb;1;0;#ffffffff00000000";
    // The leading byte 0x10 is ignored and alpha is full; 0xFF, 0x80 and 0x01 become ffff, 8080
    // and 0101.
    QTest::newRow("word ignores its alpha")
        << ZQColor(0x10FF8001u) << int(ZQColor::Rgb) << 0xFFFFFFFFu << "aRgb;1;0;#ffffffff80800101";
    // Two doubles are taken as x and y, with Y set to 1.
    QTest::newRow("chromaticity") << ZQColor(0.3127, 0.329) << int(ZQColor::Yxy) << 0xFFFFFFFFu
                                  << "aYxy;1;0;65535;1.000000;0.312700;0.329000";
    QTest::newRow("C string") << ZQColor("#00ff00") << int(ZQColor::Rgb) << 0xFFFFFFFFu << "aRgb;1;0;#ffff0000ffff0000";
}

void tst_ZQColor::constructors()
{
    QFETCH(ZQColor, color);
    QFETCH(int, spec);
    QFETCH(quint32, alpha);
    QFETCH(QString, text);
    QCOMPARE(int(color.spec()), spec);
    QCOMPARE(color.alpha32(), alpha);
    QCOMPARE(color.aName(), text);
    QVERIFY(!color.getTintlockEnabled());
}

void tst_ZQColor::assignmentKeepsFlag()
{
    // Assigning a QColor resets the profile from 4 to 0 and takes the alpha of the QColor, but
    // leaves the flag as it was.
    ZQColor c = nChannel16({65535, 1, 2, 3}, 1, 4, true);
    c = QColor(10, 20, 30);
    QCOMPARE(c.aName(), QString("aRgb;1;0;#ffff0a0a14141e1e"));
    QVERIFY(c.getTintlockEnabled());
    c = Qt::blue; // the global-colour assignment clears it
    QVERIFY(!c.getTintlockEnabled());

    // Must precede the constructor call: 65536 is one above the range, and the warning would
    // otherwise trip the check armed in init().
    QTest::ignoreMessage(QtWarningMsg, "ZQColor::setRgb16: RGB parameters out of range");
    const ZQColor bad(65536u, 0u, 0u, 65535u);
    QVERIFY(!bad.isValid());
}

void tst_ZQColor::writeText_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<QString>("text");

    QTest::newRow("opaque red") << ZQColor(0xFFFFu, 0u, 0u, 0xFFFFu) << "aRgb;1;0;#ffffffff00000000";
    {
        // The constructor takes red, green, blue, alpha, while the text puts alpha first, hence
        // 0001 before 0102, a0b0 and 00ff. The profile is printed as decimal 17.
        ZQColor c(0x0102u, 0xA0B0u, 0x00FFu, 0x0001u);
        c.setTintlockProfileId(ColorUtils::TintlockProfileID(17));
        QTest::newRow("profile and lower-case hex") << c << "aRgb;1;17;#00010102a0b000ff";
    }
    // HSV goes out through its RGB conversion: pure green at hue 120.
    QTest::newRow("hsv") << hsv16(120, 65535, 65535, 0x4000) << "aRgb;1;0;#40000000ffff0000";
    QTest::newRow("yxy six decimals") << yxy16(0.5, 0.3, 0.3, 65535, 1, 3, false)
                                      << "aYxy;1;3;65535;0.500000;0.300000;0.300000";
    // Six decimals, rounded and not cut: 0.1234567 prints as 0.123457 and 2/3 as 0.666667. Alpha
    // is a decimal 16-bit number in this form.
    QTest::newRow("yxy rounding") << yxy16(1.0 / 3.0, 0.1234567, 2.0 / 3.0, 7, 11, 40, false)
                                  << "aYxy;11;40;7;0.333333;0.123457;0.666667";
    // The fields after the tag are configuration, profile, alpha, the channels, render type and
    // flag, so the final 1;1 is not a pair of channels.
    QTest::newRow("nchannel rgb") << nChannel16({65535, 100, 200, 300}, 1, 0, true, 1)
                                  << "aNchannel;1;0;65535;100;200;300;1;1";
    QTest::newRow("nchannel five, flag off")
        << nChannel16({0, 0, 1, 65535, 32768, 7}, 2, 24, false, 0) << "aNchannel;2;24;0;0;1;65535;32768;7;0;0";
    QTest::newRow("invalid") << ZQColor() << "";
}

void tst_ZQColor::writeText()
{
    QFETCH(ZQColor, color);
    QFETCH(QString, text);
    QCOMPARE(color.aName(), text);
}

// An empty warning means the text is handled silently, and an empty result means the colour ends
// invalid; some malformed texts have both.
void tst_ZQColor::readText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("result"); // aName of the colour read
    QTest::addColumn<bool>("flag");

    const QString rgb16 = "ZQColor::setRgb16: RGB parameters out of range";
    const QString unknown = "ZQColor::setNamedColor: Unknown color name '%1'";

    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
    QTest::newRow("tagged red") << "aRgb;1;0;#ffffffff00000000"
                                << ""
                                << "aRgb;1;0;#ffffffff00000000" << false;
    // Hex texts of 6, 8, 12 and 16 digits are accepted here. Eight and sixteen put alpha first,
    // while six and twelve imply full alpha; two-digit components are doubled to 16 bits.
    QTest::newRow("#rrggbb") << "#ff0000"
                             << ""
                             << "aRgb;1;0;#ffffffff00000000" << false;
    QTest::newRow("#aarrggbb") << "#80ff0000"
                               << ""
                               << "aRgb;1;0;#8080ffff00000000" << false;
    QTest::newRow("12 digits") << "#123456789ABC"
                               << ""
                               << "aRgb;1;0;#ffff123456789abc" << false;
    QTest::newRow("16 digits") << "#0001000200030004"
                               << ""
                               << "aRgb;1;0;#0001000200030004" << false;
    // Three digits are not expanded to #ff0000 as QColor would do; the text fails with the range
    // warning.
    QTest::newRow("#f00 short form") << "#f00" << rgb16 << "" << false;
    QTest::newRow("not hex") << "#ff000g" << rgb16 << "" << false;
    QTest::newRow("bare #") << "#" << rgb16 << "" << false;
    // Seventeen digits fail without any warning, unlike the shorter malformed texts above.
    QTest::newRow("17 digits") << "#12345678901234567"
                               << ""
                               << "" << false;
    // The text stops at the character U+0100, so the trailing ab is not counted and six digits
    // remain.
    QTest::newRow("wide character ends the text") << QString("#ff0000") + QChar(0x100) + "ab"
                                                  << ""
                                                  << "aRgb;1;0;#ffffffff00000000" << false;
    QTest::newRow("svg name") << "red"
                              << ""
                              << "aRgb;1;0;#ffffffff00000000" << false;
    QTest::newRow("svg name any case") << "LightGoldenRodYellow"
                                       << ""
                                       << "aRgb;1;0;#fffffafafafad2d2" << false;
    QTest::newRow("unknown name") << "nosuchcolour" << unknown.arg("nosuchcolour") << "" << false;
    // An aRgb text loses its configuration and profile on reading: 7;7 comes back as 1;0.
    QTest::newRow("aRgb drops profile") << "aRgb;7;7;#ffff000011112222"
                                        << ""
                                        << "aRgb;1;0;#ffff000011112222" << false;
    QTest::newRow("aRgb 8-bit hex") << "aRgb;1;0;#ff0000"
                                    << ""
                                    << "aRgb;1;0;#ffffffff00000000" << false;
    QTest::newRow("aRgb without #") << "aRgb;1;0;ffffffff00000000" << unknown.arg("aRgb;1;0;ffffffff00000000") << ""
                                    << false;
    QTest::newRow("aRgb three parts") << "aRgb;1;0"
                                      << ""
                                      << "" << false;
    QTest::newRow("aRgb five parts") << "aRgb;1;0;#ff0000;"
                                     << ""
                                     << "" << false;
    QTest::newRow("aRgb 17 digits") << "aRgb;1;0;#ffffffff000000000"
                                    << ""
                                    << "" << false;
    QTest::newRow("aRgb bad hex") << "aRgb;1;0;#fffffffg00000000" << rgb16 << "" << false;
    QTest::newRow("aYxy") << "aYxy;1;3;65535;0.5;0.3;0.3"
                          << ""
                          << "aYxy;1;0;65535;0.500000;0.300000;0.300000" << false;
    // The configuration 11 is kept here while the profile 3 is reset to 0. The floating-point
    // fields accept an exponent, leading spaces or a plus sign.
    QTest::newRow("aYxy keeps configuration") << "aYxy;11;3;100;1e-1;  0.25;+0.5"
                                              << ""
                                              << "aYxy;11;0;100;0.100000;0.250000;0.500000" << false;
    QTest::newRow("aYxy alpha too big") << "aYxy;1;3;70000;0.5;0.3;0.3"
                                        << "ZQColor::setAlpha16: value out of range"
                                        << "" << false;
    // 2^32 does not fit a 32-bit number and reads as 0, a valid alpha, whereas 70000 in the row
    // above fits, reaches the setter and is refused.
    QTest::newRow("aYxy alpha 2^32 reads 0") << "aYxy;1;0;4294967296;0.5;0.3;0.3"
                                             << ""
                                             << "aYxy;1;0;0;0.500000;0.300000;0.300000" << false;
    QTest::newRow("aYxy six parts") << "aYxy;1;3;65535;0.5;0.3"
                                    << ""
                                    << "" << false;
    QTest::newRow("aNchannel") << "aNchannel;1;0;65535;100;200;300;1;1"
                               << ""
                               << "aNchannel;1;0;65535;100;200;300;1;1" << true;
    // Both trailing fields are optional. A missing render type leaves 0 in a new colour, and a
    // missing flag means on.
    QTest::newRow("aNchannel without render and flag") << "aNchannel;1;0;65535;100;200;300"
                                                       << ""
                                                       << "aNchannel;1;0;65535;100;200;300;0;1" << true;
    QTest::newRow("aNchannel flag off") << "aNchannel;1;0;65535;100;200;300;1;0"
                                        << ""
                                        << "aNchannel;1;0;65535;100;200;300;1;0" << false;
    // Configuration 7 has two channels, so the fields split as alpha 1, channels 2 and 3, render
    // type 4, flag 9; the flag is written back as 1.
    QTest::newRow("aNchannel flag any non-zero") << "aNchannel;7;27;1;2;3;4;9"
                                                 << ""
                                                 << "aNchannel;7;27;1;2;3;4;1" << true;
    // Configuration 2 needs five channel values after the alpha 65535, but only four follow.
    QTest::newRow("aNchannel too few parts")
        << "aNchannel;2;5;65535;1;2;3;4"
        << "ZQColor::setNamedColor: N-channel text has too few fields 'aNchannel;2;5;65535;1;2;3;4'"
        << "" << false;
    QTest::newRow("aNchannel channel above 65535") << "aNchannel;1;0;65535;100;70000;300"
                                                   << "ZQColor::setNChannel16: channel value out of range"
                                                   << "" << false;
    QTest::newRow("aNchannel alpha above 65535") << "aNchannel;1;0;70000;1;2;3"
                                                 << "ZQColor::setAlpha16: value out of range"
                                                 << "" << false;
    QTest::newRow("aNchannel 2^32 reads 0") << "aNchannel;1;0;65535;100;200;4294967296"
                                            << ""
                                            << "aNchannel;1;0;65535;100;200;0;0;1" << true;
    QTest::newRow("aNchannel unknown configuration") << "aNchannel;99;3;65535"
                                                     << ""
                                                     << "aNchannel;99;3;65535;0;1" << true;
    // x reads as configuration 0, which has no channels, so the 5 after alpha is taken as the
    // render type.
    QTest::newRow("aNchannel configuration not a number") << "aNchannel;x;3;65535;5"
                                                          << ""
                                                          << "aNchannel;0;3;65535;5;1" << true;
    QTest::newRow("unknown tag") << "foo;1;2;3" << unknown.arg("foo;1;2;3") << "" << false;
    QTest::newRow("tag is case-sensitive") << "argb;1;0;#ff0000" << unknown.arg("argb;1;0;#ff0000") << "" << false;
    // Three fields are turned down silently whatever the tag; with four, as in the foo row, an
    // unknown tag makes the whole text count as an unknown colour name.
    QTest::newRow("three parts, no tag check") << "x;y;z"
                                               << ""
                                               << "" << false;
    // The leading # sends the text to the hex reader, so the range warning comes instead of the
    // one for unknown names.
    QTest::newRow("unknown tag beginning with #") << "#ff0000;1;2;3" << rgb16 << "" << false;
}

void tst_ZQColor::readText()
{
    QFETCH(QString, text);
    QFETCH(QString, warning);
    QFETCH(QString, result);
    QFETCH(bool, flag);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    const ZQColor c(text);
    QCOMPARE(c.aName(), result);
    QCOMPARE(c.getTintlockEnabled(), flag);
    QCOMPARE(c.isValid(), !result.isEmpty());
    if (!c.isValid()) {
        // Exactly the invalid state, nothing left over from the text.
        QCOMPARE(int(c.getChannelConfiguration()), 1);
        QCOMPARE(int(c.getTintlockProfileId()), 0);
        QCOMPARE(c.alpha32(), 0xFFFFFFFFu);
    }
}

// setNamedColor on an existing colour leaves the flag alone for aRgb, plain hex and aYxy, since
// none of these texts carries one.
void tst_ZQColor::readTextKeepsOrDropsFlag()
{
    ZQColor c = nChannel16({65535, 1, 2, 3}, 1, 0, true, 1);
    c.setNamedColor("aRgb;1;0;#ffff000000000000");
    QVERIFY(c.getTintlockEnabled());
    c.setNamedColor("#123456");
    QVERIFY(c.getTintlockEnabled());
    c.setNamedColor("aYxy;1;0;65535;0.1;0.2;0.3");
    QVERIFY(c.getTintlockEnabled());

    // Without its last field the text keeps the render type the colour had.
    ZQColor n = nChannel16({65535, 9, 9, 9}, 1, 0, false, 1);
    n.setNamedColor("aNchannel;1;0;65535;100;200;300");
    QCOMPARE(n.getRenderType(), 1u);
}

void tst_ZQColor::textRoundTrip_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<ZQColor>("expected");

    const ZQColor rgb(0x1234u, 0xfedcu, 0x0001u, 0x8001u);
    QTest::newRow("rgb") << rgb << rgb;
    // HSV is written as 16-bit RGB, so the round trip cannot return the HSV colour; the expected
    // one is rebuilt from the converted 16-bit components.
    const ZQColor hsv = hsv16(200, 30000, 40000, 1234);
    const ZQColor converted = hsv.toRgb16();
    QTest::newRow("hsv reads back as 16-bit rgb")
        << hsv << ZQColor(converted.red16(), converted.green16(), converted.blue16(), converted.alpha16());
    // Uses profile 0 because reading aYxy drops the profile, and values that six decimals hold
    // exactly because a rounded one would not compare equal.
    const ZQColor yxy = yxy16(0.25, 0.3125, 0.5, 1000, 7, 0, false);
    QTest::newRow("yxy") << yxy << yxy;
    for (int configuration = 1; configuration <= 11; ++configuration) {
        const int n = ColorUtils::configChannelCount(ColorUtils::ChannelConfiguration(configuration));
        // One alpha followed by n channel values that all differ, at most 4 * 13107 + 5 = 52433
        // and so inside the 16-bit range.
        QList<unsigned> values{65535};
        for (int i = 0; i < n; ++i)
            values.append(unsigned(i * 13107 + configuration));
        const ZQColor c = nChannel16(values, configuration, configuration + 20, true, configuration % 2);
        QTest::addRow("nchannel configuration %d", configuration) << c << c;
    }
}

void tst_ZQColor::textRoundTrip()
{
    QFETCH(ZQColor, color);
    QFETCH(ZQColor, expected);
    const ZQColor back(color.aName());
    QVERIFY2(back == expected, qPrintable(color.aName() + " -> " + back.aName()));
}

void tst_ZQColor::hexNames()
{
    ZQColor c(0x1234u, 0xabcdu, 0x00ffu, 0xffffu);
    QCOMPARE(c.name(), QString("#1234abcd00ff"));
    // name8() takes the high byte of each 16-bit value without rounding: 0x00ff gives 00, not 01.
    QCOMPARE(c.name8(), QString("#12ab00"));
    QCOMPARE(c.rgb(), 0xFF12AB00u);
    ZQColor half = c;
    half.setAlpha8(0x80);
    QCOMPARE(half.rgba(), 0x8012AB00u);
    QCOMPARE(ZQColor::toRgb(half), 0x8012AB00u);

    const ZQColor n =
        ZQColor::fromNChannel8({255, 255, 128, 0}, ColorUtils::RGB, ColorUtils::TintlockProfileID(0), true);
    // Alpha comes first, and the word Tintlock is appended only while the flag is on.
    QCOMPARE(n.nameFull8(), QString("255,255,128,0 Tintlock"));
    const ZQColor off =
        ZQColor::fromNChannel8({17, 1}, ColorUtils::SingleChannel, ColorUtils::TintlockProfileID(4), false);
    QCOMPARE(off.nameFull8(), QString("17,1"));
}

// The hue is stored in hundredths of a degree. 149 is 1.49 and rounds to 1, 150 rounds to 2, and
// 35960 would round to 360 but is held at 359. hueF() returns the unrounded fraction, so a full
// turn stays 1.0.
void tst_ZQColor::hue_data()
{
    QTest::addColumn<double>("turn"); // stored hue = turn * 36000
    QTest::addColumn<int>("degrees");
    QTest::addColumn<double>("hueF");

    QTest::newRow("achromatic") << -1.0 << -1 << -1.0;
    QTest::newRow("zero") << 0.0 << 0 << 0.0;
    QTest::newRow("1.49 rounds down") << 149 / 36000.0 << 1 << 149 / 36000.0;
    QTest::newRow("1.50 rounds up") << 150 / 36000.0 << 2 << 150 / 36000.0;
    QTest::newRow("359.49") << 35949 / 36000.0 << 359 << 35949 / 36000.0;
    QTest::newRow("359.6 capped") << 35960 / 36000.0 << 359 << 35960 / 36000.0;
    QTest::newRow("full turn") << 1.0 << 359 << 1.0;
}

void tst_ZQColor::hue()
{
    QFETCH(double, turn);
    QFETCH(int, degrees);
    QFETCH(double, hueF);
    ZQColor c;
    c.setHsvF(turn, 0.5, 0.5);
    QCOMPARE(c.hue8(), degrees);
    QCOMPARE(c.hue16(), degrees);
    QCOMPARE(c.hueF(), hueF);
}

// An expected alpha of 0 marks a rejected value, so a row that sets a valid alpha of 0 would be
// misread by the test.
void tst_ZQColor::alphaSetters_data()
{
    QTest::addColumn<int>("kind"); // 8, 16 or 0 for the floating setter
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<quint32>("alpha"); // 0 when the colour ends invalid

    QTest::newRow("8-bit") << 8 << 128.0 << "" << 0x80808080u;
    QTest::newRow("8-bit 256") << 8 << 256.0 << "ZQColor::setAlpha8: alpha parameter out of range" << 0u;
    QTest::newRow("8-bit -1") << 8 << -1.0 << "ZQColor::setAlpha8: alpha parameter out of range" << 0u;
    QTest::newRow("16-bit") << 16 << 65535.0 << "" << 0xFFFFFFFFu;
    QTest::newRow("16-bit 65536") << 16 << 65536.0 << "ZQColor::setAlpha16: value out of range" << 0u;
    // Half of 0xFFFFFFFF is 2147483647.5, which rounds up to 0x80000000; the floating setter works
    // on all 32 bits and does not repeat a 16-bit value.
    QTest::newRow("floating half") << 0 << 0.5 << "" << 0x80000000u;
    QTest::newRow("floating 1.5 silent") << 0 << 1.5 << "" << 0u;
    QTest::newRow("floating NaN silent") << 0 << std::numeric_limits<double>::quiet_NaN() << "" << 0u;
}

void tst_ZQColor::alphaSetters()
{
    QFETCH(int, kind);
    QFETCH(double, value);
    QFETCH(QString, warning);
    QFETCH(quint32, alpha);
    ZQColor c(0x1111u, 0x2222u, 0x3333u, 0u);
    // A rejected alpha resets the whole colour, so profile 9 must be back at 0; an accepted one
    // leaves red and the profile as they were.
    c.setTintlockProfileId(ColorUtils::TintlockProfileID(9));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    if (kind == 8)
        c.setAlpha8(int(value));
    else if (kind == 16)
        c.setAlpha16(unsigned(qint64(value)));
    else
        c.setAlphaF(value);
    if (alpha == 0) {
        QVERIFY(!c.isValid());
        QCOMPARE(int(c.getTintlockProfileId()), 0);
        return;
    }
    QCOMPARE(c.alpha32(), alpha);
    QCOMPARE(c.red16(), 0x1111u);
    QCOMPARE(int(c.getTintlockProfileId()), 9);
}

void tst_ZQColor::black_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("nChannelsBlack");

    // The second column is true only for N-channel colours; an RGB black answers false there.
    QTest::newRow("rgb black") << ZQColor(0u, 0u, 0u, 65535u) << true << false;
    QTest::newRow("rgb blue") << ZQColor(0u, 0u, 1u, 65535u) << false << false;
    QTest::newRow("hsv value 0, any hue") << hsv16(200, 65535, 0) << true << false;
    QTest::newRow("yxy Y 0") << yxy16(0.0, 0.3, 0.3, 65535, 1, 0, false) << true << false;
    // Black means exactly zero; there is no tolerance, so 1e-300 counts as lit.
    QTest::newRow("yxy Y tiny") << yxy16(1e-300, 0.3, 0.3, 65535, 1, 0, false) << false << false;
    QTest::newRow("nchannel zeros") << nChannel16({65535, 0, 0, 0, 0}, 3, 3, false) << true << true;
    // With no channels there is nothing lit, so both tests answer true.
    QTest::newRow("nchannel no channels") << nChannel16({65535}, 0, 0, false) << true << true;
    QTest::newRow("nchannel last lit") << nChannel16({0, 0, 0, 0, 1}, 3, 3, false) << false << false;
    QTest::newRow("invalid") << ZQColor() << false << false;
}

void tst_ZQColor::black()
{
    QFETCH(ZQColor, color);
    QFETCH(bool, black);
    QFETCH(bool, nChannelsBlack);
    QCOMPARE(color.isBlack(), black);
    QCOMPARE(color.allNChannelsBlack(), nChannelsBlack);

    ZQColor blacked = color;
    blacked.setToBlack();
    // setToBlack() also makes the colour transparent: alpha drops to 0, while spec, configuration
    // and render type stay, as do hue, saturation and x where the spec has them.
    QCOMPARE(blacked.alpha32(), 0u);
    QCOMPARE(blacked.spec(), color.spec());
    // An invalid colour stays invalid, so it still does not count as black.
    QCOMPARE(blacked.isBlack(), color.isValid());
    QCOMPARE(blacked.getChannelConfiguration(), color.getChannelConfiguration());
    QCOMPARE(blacked.getRenderType(), color.getRenderType());
    if (color.spec() == ZQColor::Hsv) {
        QCOMPARE(blacked.hue8(), color.hue8());
        QCOMPARE(blacked.saturation16(), color.saturation16());
    }
    if (color.spec() == ZQColor::Yxy)
        QCOMPARE(blacked.getx(), color.getx());
}

void tst_ZQColor::equality_data()
{
    QTest::addColumn<ZQColor>("a");
    QTest::addColumn<ZQColor>("b");
    QTest::addColumn<bool>("equal");

    const ZQColor rgb(1u, 2u, 3u, 4u);
    QTest::newRow("rgb same") << rgb << ZQColor(1u, 2u, 3u, 4u) << true;
    QTest::newRow("rgb alpha differs") << rgb << ZQColor(1u, 2u, 3u, 5u) << false;
    ZQColor profiled = rgb;
    profiled.setTintlockProfileId(ColorUtils::TintlockProfileID(1));
    QTest::newRow("profile differs") << rgb << profiled << false;
    ZQColor flagged = rgb;
    flagged.setTintlockEnabled(true);
    QTest::newRow("flag differs") << rgb << flagged << false;
    // The same colour in another spec is not equal; callers have to convert before comparing.
    QTest::newRow("rgb vs its hsv") << rgb << rgb.toHsv16() << false;
    QTest::newRow("yxy same") << yxy16(0.5, 0.25, 0.125, 1, 1, 0, false) << yxy16(0.5, 0.25, 0.125, 1, 1, 0, false)
                              << true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("yxy NaN") << yxy16(nan, 0.25, 0.125, 1, 1, 0, false) << yxy16(nan, 0.25, 0.125, 1, 1, 0, false)
                             << false;
    const ZQColor n = nChannel16({65535, 1, 2, 3}, 1, 0, false, 1);
    QTest::newRow("nchannel same") << n << nChannel16({65535, 1, 2, 3}, 1, 0, false, 1) << true;
    QTest::newRow("nchannel render type") << n << nChannel16({65535, 1, 2, 3}, 1, 0, false, 0) << false;
    // The channel count is compared as well, so an extra channel of 0 makes the colours unequal.
    QTest::newRow("nchannel count") << n << nChannel16({65535, 1, 2, 3, 0}, 1, 0, false, 1) << false;
    QTest::newRow("nchannel configuration") << n << nChannel16({65535, 1, 2, 3}, 8, 0, false, 1) << false;
    QTest::newRow("invalid") << ZQColor() << ZQColor() << false;
}

void tst_ZQColor::equality()
{
    QFETCH(ZQColor, a);
    QFETCH(ZQColor, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void tst_ZQColor::hash_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<quint32>("hash");

    // words 0x12341234, 0x56785678, 0x9abc9abc, alpha 0xdef0def0:
    // 0x34 << 24 | 0x78 << 16 | 0xbc << 8 | 0xf0
    QTest::newRow("rgb") << ZQColor(0x1234u, 0x5678u, 0x9abcu, 0xdef0u) << 0x3478bcf0u;
    // The low byte of each field again: hue -1 gives ff, saturation 0 gives 00, value 0x0102 gives
    // 02 and alpha gives ff.
    QTest::newRow("hsv achromatic") << hsv16(-1, 0, 0x0102, 0xffff) << 0xff0002ffu;
    QTest::newRow("yxy integer parts") << yxy16(1.0, 0.3, 2.9, 65535, 1, 0, false) << 0x010002ffu;
    // alpha nibble f, count 3, then channels 2, 1, 0
    QTest::newRow("nchannel three") << nChannel16({65535, 1, 2, 3}, 1, 0, false) << 0xf3321u;
    // The digits are alpha f, count 0 and five channel slots of 0. With zero channels the hash
    // still covers five slots, which is why f stands seventh from the right.
    QTest::newRow("nchannel none takes five") << nChannel16({65535}, 0, 0, false) << 0x0f000000u;
    QTest::newRow("nchannel five") << nChannel16({0, 1, 2, 3, 4, 5}, 2, 0, false) << 0x0554321u;
}

void tst_ZQColor::hash()
{
    QFETCH(ZQColor, color);
    QFETCH(quint32, hash);
    QCOMPARE(quint32(qHash(color)), hash);
    // The invalid colour hashes to 0 and logs a debug message; ignoreMessage also makes the test
    // fail if that message does not come.
    QTest::ignoreMessage(QtDebugMsg, "Hit Invalid case in ZQColor:qHash");
    QCOMPARE(quint32(qHash(ZQColor())), 0u);
}

void tst_ZQColor::debugForm_data()
{
    QTest::addColumn<ZQColor>("color");
    QTest::addColumn<QString>("text");

    QTest::newRow("invalid") << ZQColor() << "ZQColor(Invalid) ";
    QTest::newRow("rgb") << ZQColor(65535u, 0u, 7u, 100u) << "ZQColor(ARGB 100, 65535, 0, 7) ";
    QTest::newRow("hsv through rgb") << hsv16(0, 65535, 65535) << "ZQColor(ARGB 65535, 65535, 0, 0) ";
    QTest::newRow("yxy") << yxy16(0.5, 0.3127, 0.329, 65535, 1, 0, false) << "ZQColor(AYxy 65535, 0.5, 0.3127, 0.329) ";
    // An N-channel colour writes no fields, only the trailing space.
    QTest::newRow("nchannel") << nChannel16({65535, 1}, 4, 4, false) << " ";
}

void tst_ZQColor::debugForm()
{
    QFETCH(ZQColor, color);
    QFETCH(QString, text);
    QString out;
    {
        // The inner block destroys the QDebug object before out is read, so its writing is
        // finished.
        QDebug debug(&out);
        debug.nospace() << color;
    }
    QCOMPARE(out, text);
}

void tst_ZQColor::streamRoundTrip_data()
{
    QTest::addColumn<ZQColor>("color");

    ZQColor rgb(0x0102u, 0x0304u, 0x0506u, 0x0708u);
    rgb.setTintlockProfileId(ColorUtils::TintlockProfileID(33));
    rgb.setTintlockEnabled(true);
    QTest::newRow("rgb") << rgb;
    ZQColor fine;
    // These components need the full 32-bit words; the 16-bit text form would lose the lower half,
    // the stream must not.
    fine.setRgbF(1.0 / 3.0, 0.1, 0.999999999, 0.7);
    QTest::newRow("rgb full precision") << fine;
    QTest::newRow("hsv achromatic") << hsv16(-1, 0, 40000, 1);
    QTest::newRow("hsv") << hsv16(359, 65535, 12345);
    QTest::newRow("yxy") << yxy16(1.0 / 3.0, 0.3127, 0.329, 513, 11, 40, true);
    QTest::newRow("yxy extreme") << yxy16(-0.0, 1e308, std::numeric_limits<double>::denorm_min(), 0, 7, 54, false);
    QTest::newRow("nchannel rgbaw") << nChannel16({65535, 1, 2, 3, 4, 65535}, 2, 1, true, 1);
    QTest::newRow("nchannel single") << nChannel16({0, 32768}, 4, 4, false, 0);
    // Configuration 0, profile 99 and render type 7 have to pass through unchanged: reading does
    // not check them against known values.
    QTest::newRow("nchannel none") << nChannel16({1}, 0, 99, false, 7);
}

void tst_ZQColor::streamRoundTrip()
{
    QFETCH(ZQColor, color);
    for (auto order : {QDataStream::BigEndian, QDataStream::LittleEndian}) {
        const QByteArray bytes = streamed(color, order);
        // Each spec takes the same 54 bytes: a 14-byte header of spec, configuration, profile,
        // flag and alpha, then a 40-byte body.
        QCOMPARE(bytes.size(), 54);
        QDataStream in(bytes);
        in.setByteOrder(order);
        ZQColor back(Qt::red); // every field is replaced
        in >> back;
        QCOMPARE(in.status(), QDataStream::Ok);
        QVERIFY2(back == color, qPrintable(back.aName()));
        QCOMPARE(back.getTintlockEnabled(), color.getTintlockEnabled());
        QVERIFY(in.atEnd());
    }
}

void tst_ZQColor::streamGoldenBytes()
{
    ZQColor c = nChannel16({65535, 0x0102, 0xa0b0}, 7, 27, true, 1);
    // Eight channel words are written whatever the count, so the two used words are followed by 24
    // zero bytes.
    const QByteArray expected = QByteArray::fromHex("04" // spec NChannel
                                                    "00000007" // configuration yW2
                                                    "0000001b" // profile 27
                                                    "01" // flag on
                                                    "ffffffff" // alpha word
                                                    "00000002" // channel count
                                                    "00000001" // render type
                                                    "01020102"
                                                    "a0b0a0b0" // channels as 16-bit values * 65537
                                                    "000000000000000000000000"
                                                    "000000000000000000000000"); // six unused channel words
    QCOMPARE(streamed(c, QDataStream::BigEndian).toHex(), expected.toHex());

    // Yxy: Y = 1.0 as its binary64 pattern, little-endian stream.
    const ZQColor y = yxy16(1.0, 0.0, -2.0, 65535, 1, 0, false);
    // The body starts at byte 14 with doubles of eight bytes, so Y is at 14, x at 22 and y at 30.
    // As binary64, 1.0 is 3ff0000000000000 and -2.0 is c000000000000000, expected here with the
    // bytes reversed.
    const QByteArray le = streamed(y, QDataStream::LittleEndian);
    QCOMPARE(le.mid(14, 8).toHex(), QByteArray("000000000000f03f"));
    QCOMPARE(le.mid(30, 8).toHex(), QByteArray("00000000000000c0"));
}

void tst_ZQColor::streamRejects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    const QByteArray good = streamed(ZQColor(1u, 2u, 3u, 4u), QDataStream::BigEndian);
    // One byte short of the 54 that a colour takes.
    QTest::newRow("truncated") << good.left(53) << int(QDataStream::ReadPastEnd);
    QTest::newRow("empty") << QByteArray() << int(QDataStream::ReadPastEnd);
    QByteArray badSpec = good;
    badSpec[0] = 5;
    QTest::newRow("unknown spec") << badSpec << int(QDataStream::ReadCorruptData);
    QByteArray negativeSpec = good;
    negativeSpec[0] = char(0xff);
    QTest::newRow("negative spec") << negativeSpec << int(QDataStream::ReadCorruptData);
    QByteArray manyChannels = streamed(nChannel16({1, 2}, 4, 4, false), QDataStream::BigEndian);
    // Bytes 14 to 17 hold the big-endian channel count; the last one set to 9 exceeds the eight
    // slots.
    manyChannels[17] = 9;
    QTest::newRow("nine channels") << manyChannels << int(QDataStream::ReadCorruptData);
    // Spec 0 is accepted, but the remaining fields are not taken over: the colour read is the
    // plain default one with profile 0 and full alpha.
    QByteArray invalid = good;
    invalid[0] = 0;
    QTest::newRow("invalid spec") << invalid << int(QDataStream::Ok);
}

void tst_ZQColor::streamRejects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QDataStream in(bytes);
    // Starts as a valid red, so the checks show that a failed read resets the target instead of
    // leaving it.
    ZQColor c(Qt::red);
    in >> c;
    QCOMPARE(int(in.status()), status);
    QVERIFY(!c.isValid());
    QCOMPARE(c.alpha32(), 0xFFFFFFFFu);
    QCOMPARE(int(c.getTintlockProfileId()), 0);
}

void tst_ZQColor::metaTypeAndMime()
{
    const ZQColor c = nChannel16({65535, 100, 200, 300}, 1, 0, true, 1);
    QVERIFY(QMetaType::fromName("ZQColor").isValid());
    const QVariant v = QVariant::fromValue(c);
    QVERIFY(v.value<ZQColor>() == c);

    // The variant's stream form goes through the colour's own operators.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << v;
    }
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QVERIFY(back.value<ZQColor>() == c);

    // The unique_ptr takes ownership of the returned object. Its single format carries the same
    // text that aName() writes, as bytes.
    std::unique_ptr<QMimeData> mime(c.mimeData());
    QCOMPARE(mime->formats(), QStringList{"data/x-zqcolor"});
    QCOMPARE(mime->data("data/x-zqcolor"), QByteArray("aNchannel;1;0;65535;100;200;300;1;1"));
}

QTEST_GUILESS_MAIN(tst_ZQColor)
#include "tst_zqcolor.moc"
