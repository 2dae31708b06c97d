/*
 * Feeds hand-built XML documents to ProfileHandler through a QXmlSimpleReader and checks which
 * profiles in the shared TristimulusFactory change. Small helpers compose channel, profile and
 * root elements as text; parse() runs one document with a new handler, and set() looks up the
 * resulting set by id and gamut type. The factory is one object for the whole process, so what one
 * row applies stays in force for the rows and test functions after it. X values carry markers
 * derived from the profile id, which shows whether a document was the source of a set.
 */
#include "ColorUtils.h"
#include "ProfileHandler.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include <QBuffer>
#include <QtCore5Compat/QXmlInputSource>
#include <QtCore5Compat/QXmlSimpleReader>
#include <QtTest>

using CU = ColorUtils;

namespace {

// One channel; X carries a marker that tells which document set it.
QByteArray channel(int index, double marker, bool xn = true, const char *extra = "")
{
    // With index 2 and marker 41002 this gives X 41002, Y 1100, Z 130 and, when xn is true, Xn
    // 41003, Yn 1020, Zn 148. The markers stay below six digits, so the default six-digit
    // formatting of arg(double) prints them exactly.
    QByteArray c = QStringLiteral("<Channel index=\"%1\" name=\"C%1\" X=\"%2\" Y=\"%3\" Z=\"%4\"")
                       .arg(index)
                       .arg(marker)
                       .arg(100 + index * 500)
                       .arg(50 + index * 40)
                       .toUtf8();
    if (xn) {
        c += QStringLiteral(" Xn=\"%1\" Yn=\"%2\" Zn=\"%3\"")
                 .arg(marker + 1)
                 .arg(120 + index * 450)
                 .arg(60 + index * 30 + 7.0 * index * index)
                 .toUtf8();
    }
    return c + extra + "/>";
}

QByteArray profile(int id, int channels, double marker, bool xn = true)
{
    QByteArray p = "<Profile index=\"" + QByteArray::number(id) + "\" name=\"P\">";
    for (int i = 0; i < channels; ++i)
        p += channel(i, marker + i, xn);
    return p + "</Profile>";
}

QByteArray doc(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Profiles>" + body + "</Profiles>";
}

Tristimulus *set(int id, int gamut)
{
    const auto pid = CU::TintlockProfileID(id);
    return TristimulusFactory::getInstance()->getTristimulus(pid, CU::nChannelConfigurationForTintlockProfileID(pid),
                                                             gamut);
}

// Returns what the reader reports, false when the document is stopped early. Only the factory
// outlives the call, and profiles accepted before the stop stay in it.
bool parse(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    ProfileHandler handler(TristimulusFactory::getInstance());
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    QXmlInputSource source(&buffer);
    return reader.parse(&source);
}

} // namespace

class TestProfileReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documents_data();
    void documents();
    void bothTrianglesFromValuesInForce();
    void shortProfileStillConverts();
    void arbitraryBytesNeverCrash();
};

void TestProfileReader::initTestCase()
{
    QVERIFY(TristimulusFactory::getInstance());
}

void TestProfileReader::documents_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<int>>("applied"); // set 0 now starts with marker 1000 * id
    QTest::addColumn<QList<int>>("untouched"); // sets unchanged
    QTest::addColumn<bool>("invalid"); // "invalid profile definition" logged

    QTest::newRow("valid profile") << doc(profile(41, 4, 41000)) << QList<int>{41} << QList<int>{} << false;
    // Index 60 is refused and ends the parse: the four profiles closed before it keep their new
    // values, while 46 after it is not reached.
    QTest::newRow("fifth profile index 60")
        << doc(profile(42, 4, 42000) + profile(43, 4, 43000) + profile(44, 4, 44000) + profile(45, 4, 45000)
               + profile(60, 4, 60000) + profile(46, 4, 46000))
        << QList<int>{42, 43, 44, 45} << QList<int>{46} << true;
    QTest::newRow("index -2") << doc(profile(-2, 3, 1) + profile(7, 3, 7000)) << QList<int>{} << QList<int>{7} << true;
    QTest::newRow("index 55 admitted") << doc(profile(55, 3, 55000)) << QList<int>{55} << QList<int>{} << false;
    // Channel indexes must run 0, 1, 2 and so on; 2 straight after 0 breaks that, and neither 49
    // nor the profile after it takes effect.
    QTest::newRow("channel index out of order") << doc("<Profile index=\"49\">" + channel(0, 49000) + channel(2, 49002)
                                                       + channel(1, 49001) + "</Profile>" + profile(50, 4, 50000))
                                                << QList<int>{} << QList<int>{49, 50} << true;
    QTest::newRow("channel index repeated")
        << doc("<Profile index=\"49\">" + channel(0, 49000) + channel(0, 49001) + channel(1, 49002) + "</Profile>")
        << QList<int>{} << QList<int>{49} << true;
    QTest::newRow("channel index far beyond")
        << doc("<Profile index=\"49\">" + channel(0, 49000) + channel(1, 49001) + channel(99999, 1) + "</Profile>")
        << QList<int>{} << QList<int>{49} << true;
    // Three channels are accepted elsewhere in this table, two are not; 50 is left alone because
    // the parse stops at 51.
    QTest::newRow("two channels") << doc(profile(51, 2, 51000) + profile(50, 4, 50000)) << QList<int>{}
                                  << QList<int>{51, 50} << true;
    QTest::newRow("no channels") << doc("<Profile index=\"51\"/>") << QList<int>{} << QList<int>{51} << true;
    // Channel 2 lacks the Xn, Yn, Zn triple that its neighbours have. A profile must give it for
    // all of its channels or for none.
    QTest::newRow("Xn on some channels only") << doc("<Profile index=\"52\">" + channel(0, 52000) + channel(1, 52001)
                                                     + channel(2, 52002, false) + channel(3, 52003) + "</Profile>")
                                              << QList<int>{} << QList<int>{52} << true;
    // An incomplete triple is treated as missing, so these four channels agree on having none and
    // the profile is accepted.
    QTest::newRow("Xn without Zn counts as none")
        << doc("<Profile index=\"53\">" + channel(0, 53000, false, " Xn=\"1\" Yn=\"2\"")
               + channel(1, 53001, false, " Xn=\"1\" Yn=\"2\"") + channel(2, 53002, false, " Xn=\"1\" Yn=\"2\"")
               + channel(3, 53003, false) + "</Profile>")
        << QList<int>{53} << QList<int>{} << false;
    // A profile takes effect when its element closes: 54 is complete, 35 is still open when the
    // text breaks off. The syntax error does not log the invalid-profile message.
    QTest::newRow("broken XML keeps the profiles read before") << "<?xml version=\"1.0\"?><Profiles>"
            + profile(54, 4, 54000) + "<Profile index=\"35\">" + channel(0, 35000)
            + "<Chan" << QList<int>{54} << QList<int>{35} << false;
    // The first 120 bytes end inside the Y attribute of channel 0, so the text of profile 37 falls
    // into an unfinished tag.
    QTest::newRow("cut inside a channel")
        << doc(profile(36, 4, 36000)).left(120) + profile(37, 4, 37000) << QList<int>{} << QList<int>{36, 37} << false;
    QTest::newRow("channel outside any profile is dropped")
        << doc(channel(0, 1) + channel(7, 1) + profile(31, 4, 31000)) << QList<int>{31} << QList<int>{} << false;
    QTest::newRow("unreadable numbers read as 0")
        << doc("<Profile index=\"x\">" + channel(0, 0) + channel(1, 1) + channel(2, 2) + "</Profile>") << QList<int>{0}
        << QList<int>{} << false;
}

void TestProfileReader::documents()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<int>, applied);
    QFETCH(QList<int>, untouched);
    QFETCH(bool, invalid);

    QList<QList<double>> before;
    for (int id : untouched)
        before << set(id, 0)->getX() << set(id, 1)->getX();
    if (invalid)
        QTest::ignoreMessage(QtDebugMsg, "invalid profile definition");
    // Only the invalid rows assert the result: a row with invalid false may also be a cut-off
    // document that cannot complete.
    const bool completed = parse(data);
    if (invalid)
        QVERIFY(!completed);

    for (int id : applied) {
        Tristimulus *s0 = set(id, 0);
        QCOMPARE(s0->getX().first(), 1000.0 * id);
        QCOMPARE(s0->getChannelNames().first(), QStringLiteral("C0"));
        QCOMPARE(s0->getX().size(), s0->getChannelNames().size());
    }
    for (int i = 0; i < untouched.size(); ++i) {
        QCOMPARE(set(untouched[i], 0)->getX(), before[2 * i]);
        QCOMPARE(set(untouched[i], 1)->getX(), before[2 * i + 1]);
    }
}

// The triangle of both sets comes from the Xn, Yn, Zn values. For channel 0 these are 18001, 120
// and 60, sum 18181, so the vertex is about (0.9901, 0.0066).
void TestProfileReader::bothTrianglesFromValuesInForce()
{
    QVERIFY(parse(doc(profile(18, 4, 18000))));
    Tristimulus *s0 = set(18, 0);
    Tristimulus *s1 = set(18, 1);
    QCOMPARE(s1->getX().first(), 18001.0);
    QCOMPARE(s0->vertices().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const double sum = s1->getX()[i] + s1->getY()[i] + s1->getZ()[i];
        const QPointF expected(s1->getX()[i] / sum, s1->getY()[i] / sum);
        QCOMPARE(s0->vertices()[i], expected);
        QCOMPARE(s1->vertices()[i], expected);
    }
}

void TestProfileReader::shortProfileStillConverts()
{
    // Profile 44 is RGBA; a file may give it only three channels.
    QVERIFY(parse(doc(profile(44, 3, 44000))));
    QCOMPARE(set(44, 0)->getX().size(), 3);
    const auto id = CU::TintlockProfileID(44);
    // The list starts with alpha, so {1, 0, 0, 0, 1} lights just the fourth channel, the one the
    // three-channel set has no values for.
    const ZQColor amber = ZQColor::fromNChannelF({1.0, 0.0, 0.0, 0.0, 1.0}, CU::RGBA, id, true);
    double yxy[3];
    CU::convertZQColorToYxy(amber, yxy);
    QCOMPARE(yxy[0], 1.0); // its peak level; the missing channel adds no light
    const double target[3] = {0.5, 0.3, 0.3};
    QList<double> levels(4);
    CU::convertYxyToNChannel(target, &levels, CU::RGBA, id, 0, true, {1.0, 3});
    QCOMPARE(levels.size(), 4);
    QCOMPARE(levels[3], 0.0);
    unsigned char out[8];
    CU::convertZQColorToDMX(amber.toNChannel16(CU::RGBA, id, 0), out, 2, 0);
    // Starts empty, unlike levels, so the conversion itself has to size the list to the four RGBA
    // channels.
    QList<double> shortList;
    CU::convertYxyToNChannel(target, &shortList, CU::RGBA, id, 0, false, {0.0, 0});
    QCOMPARE(shortList.size(), 4);
}

void TestProfileReader::arbitraryBytesNeverCrash()
{
    // Cut-offs of a valid document at every length, and a few hostile shapes.
    const QByteArray whole = doc(profile(9, 4, 9000) + profile(8, 4, 8000));
    // The cut moves seven bytes at a time from empty input upward, and the return values are
    // ignored because a cut-off document may fail to parse.
    for (int n = 0; n <= whole.size(); n += 7)
        parse(whole.left(n));
    parse(QByteArray(5000, '<'));
    parse("<Profiles><Profile index=\"2147483648\"><Channel index=\"-1\"/></Profile></Profiles>");
    parse("<Profiles><Profile><Profile index=\"3\"></Profile></Profile></Profiles>");
    QVERIFY(set(9, 0)->getX().size() >= 3);
}

QTEST_GUILESS_MAIN(TestProfileReader)
#include "tst_profilereader.moc"
