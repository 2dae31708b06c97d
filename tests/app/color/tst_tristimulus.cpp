/*
 * Checks how TristimulusFactory picks a set for an id, configuration and gamut type, and how a set
 * answers gamut questions. For id 0 the configuration selects another profile's set; for the other
 * ids compared here it has no influence. Values read from the profile file take the place of
 * built-in ones where the file has them, and an unknown id gets a generic fallback. The expected
 * numbers therefore depend on the profile file as well as on the built-in table.
 */
#include "ColorUtils.h"
#include "TintLockProfile.h"
#include "TintlockProfileFactory.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QtTest>

using CU = ColorUtils;

namespace {
Tristimulus *get(int id, CU::ChannelConfiguration configuration, int gamut)
{
    return TristimulusFactory::getInstance()->getTristimulus(CU::TintlockProfileID(id), configuration, gamut);
}
const QList<double> kGenericX{0.4123152, 0.35765, 0.18025};
} // namespace

class TestTristimulus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void genericSubstitution_data();
    void genericSubstitution();
    void unknownIdGetsFallback();
    void fileOverBuiltin();
    void closestPtOnGamut_data();
    void closestPtOnGamut();
};

void TestTristimulus::initTestCase()
{
    QVERIFY(TristimulusFactory::getInstance());
}

// Each configuration maps to the id whose set stands in for id 0: RGBAW to 1, RGBWW to 2, RGBW to
// 3, the others listed to 0. Single Channel therefore reports three channels, not one.
void TestTristimulus::genericSubstitution_data()
{
    QTest::addColumn<int>("configuration");
    QTest::addColumn<int>("effectiveId");
    QTest::addColumn<int>("channels");
    QTest::newRow("RGB") << 1 << 0 << 3;
    QTest::newRow("RGBAW") << 2 << 1 << 5;
    QTest::newRow("RGBW") << 3 << 3 << 4;
    QTest::newRow("Single Channel") << 4 << 0 << 3;
    QTest::newRow("RGBWW") << 5 << 2 << 5;
    QTest::newRow("RGBA") << 6 << 0 << 3;
    QTest::newRow("yW4") << 11 << 0 << 3;
}

void TestTristimulus::genericSubstitution()
{
    QFETCH(int, configuration);
    QFETCH(int, effectiveId);
    QFETCH(int, channels);
    for (int gamut : {0, 1}) {
        Tristimulus *set = get(0, CU::ChannelConfiguration(configuration), gamut);
        // The RGB argument is neutral here: it maps id 0 to itself, and the other ids ignore it.
        QCOMPARE(set, get(effectiveId, CU::RGB, gamut));
        QCOMPARE(set->profileId(), CU::TintlockProfileID(effectiveId));
        QCOMPARE(set->numChannels(), channels);
    }
    // Any other id ignores the configuration.
    QCOMPARE(get(7, CU::ChannelConfiguration(configuration), 0), get(7, CU::RGB, 0));
}

void TestTristimulus::unknownIdGetsFallback()
{
    Tristimulus *set = get(60, CU::RGB, 0);
    QCOMPARE(set->profileId(), CU::TintlockProfileID(60));
    QCOMPARE(set->getX(), kGenericX);
    QCOMPARE(set->getChannelNames(), (QList<QString>{"Red", "Green", "Blue"}));
    // One object serves id 60 for each gamut type, whatever configuration is asked for; the set
    // keeps id 60 although its values are the generic ones.
    QCOMPARE(get(60, CU::RGBW, 0), set);
    QVERIFY(get(60, CU::RGB, 1) != set);
    QVERIFY(set->inside(0.3127, 0.3290));
}

void TestTristimulus::fileOverBuiltin()
{
    // Profile 38: four channels from the file where the built-in table has the fallback.
    QCOMPARE(get(38, CU::RGBA, 0)->getChannelNames(), (QList<QString>{"Red", "Green", "Blue", "Amber"}));
    QCOMPARE(get(39, CU::RGBW, 1)->getX().size(), 4);
    // Profile 3: file values for gamut type 0; gamut type 1 keeps the built-in
    // values it shares with 25 (neither carries "Xn" in the file).
    QVERIFY(get(3, CU::RGBW, 0)->getX() != get(3, CU::RGBW, 1)->getX());
    QCOMPARE(get(3, CU::RGBW, 1)->getX(), get(25, CU::RGBW, 1)->getX());
    // Profile 4 is not in the file: one name, three value triples.
    Tristimulus *single = get(4, CU::SingleChannel, 0);
    // numChannels() agrees with the name list and not with the value lists, which hold three
    // entries even for this profile.
    QCOMPARE(single->numChannels(), 1);
    QCOMPARE(single->getChannelNames(), QList<QString>{"White"});
    QCOMPARE(single->getX().size(), 3);
    QCOMPARE(single->getY(), (QList<double>{3209, 3722, 4496}));
    QCOMPARE(get(33, CU::RGBW, 0)->getChannelNames().at(2), QStringLiteral("Royal-Blue"));
    QCOMPARE(get(0, CU::RGB, 1)->getX(), kGenericX);
    QCOMPARE(get(40, CU::yW4, 0)->getZ(), (QList<double>{190.751, 393.467, 644.108, 1120.79}));
    QCOMPARE(get(48, CU::RGB, 0)->getY(), (QList<double>{16507, 25177, 6293}));
    QCOMPARE(get(24, CU::RGBAW, 0)->getX().first(), 2160.7717);
    QCOMPARE(get(24, CU::RGBAW, 1)->getX().first(), 4677.0);
    // The profile table carries the gamut type 0 set.
    QCOMPARE(TintlockProfileFactory::instance()->getProfile(CU::TintlockProfileID(38))->getTristimulus(),
             get(38, CU::RGBA, 0));
}

void TestTristimulus::closestPtOnGamut_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QPointF>("nearest");
    const QList<QPointF> v = get(0, CU::RGB, 1)->vertices();
    QTest::newRow("inside") << QPointF(0.3127, 0.329) << true << QPointF(0.3127, 0.329);
    QTest::newRow("beyond red") << v[0] + QPointF(0.05, -0.01) << false << v[0];
    QTest::newRow("beyond green") << v[1] + QPointF(-0.01, 0.05) << false << v[1];
    QTest::newRow("beyond blue") << v[2] + QPointF(0.0, -0.05) << false << v[2];
    const QPointF mid = (v[0] + v[1]) / 2;
    // Perpendicular to the red-green edge and as long as it: for an edge (-0.34, 0.27) it is
    // (0.27, 0.34). Stepping along it from the midpoint leaves that midpoint as the nearest point.
    const QPointF normal(v[1].y() - v[0].y(), v[0].x() - v[1].x()); // away from blue
    QTest::newRow("outside the red-green edge") << mid + normal * 0.05 << false << mid;
}

void TestTristimulus::closestPtOnGamut()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QFETCH(QPointF, nearest);
    const Tristimulus *set = get(0, CU::RGB, 1);
    // Starting values away from the triangle, so outputs left unwritten would fail the distance
    // check; for an inside point the call writes the point itself.
    double x = -1, y = -1;
    QCOMPARE(set->closestPtOnGamut(point.x(), point.y(), x, y), inside);
    QCOMPARE(set->inside(point.x(), point.y()), inside);
    QVERIFY2(QLineF(QPointF(x, y), nearest).length() < 1e-12, qPrintable(QStringLiteral("%1 %2").arg(x).arg(y)));
}

QTEST_GUILESS_MAIN(TestTristimulus)
#include "tst_tristimulus.moc"
