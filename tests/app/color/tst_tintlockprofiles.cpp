/*
 * Pins the contents of the profile table and the ColorUtils lookups for the same ids: names,
 * channel configurations, I/O modes, curve types and default TintLock switches. The table and the
 * tristimulus factory are process-wide objects that initTestCase brings up in their start-up
 * order; the remaining slots only query them. Lookups for ids beyond the table are expected to
 * answer as profile 0 does. The expected numbers are written out row by row, so a change to the
 * table needs the matching row changed here.
 */
#include "ColorUtils.h"
#include "TintLockProfile.h"
#include "TintlockProfileFactory.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QtTest>

using CU = ColorUtils;

class TestTintlockProfiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startupLeavesEverySet();
    void idLists();
    void fallbackProfile_data();
    void fallbackProfile();
    void defaultTintLockEnabled_data();
    void defaultTintLockEnabled();
    void rowsWorthNoting();
    void channelConfigurations_data();
    void channelConfigurations();
};

void TestTintlockProfiles::initTestCase()
{
    // Start-up order: the tristimulus factory first, which brings up the table.
    QVERIFY(TristimulusFactory::getInstance());
}

void TestTintlockProfiles::startupLeavesEverySet()
{
    TristimulusFactory *factory = TristimulusFactory::getInstance();
    for (int i = 0; i <= 54; ++i) {
        const auto id = CU::TintlockProfileID(i);
        TintLockProfile *profile = TintlockProfileFactory::instance()->getProfile(id);
        QVERIFY(profile);
        const auto configuration = profile->getChannelConfiguration();
        // The profile carries the gamut type 0 set; both sets exist and stay put.
        QCOMPARE(profile->getTristimulus(), factory->getTristimulus(id, configuration, 0));
        Tristimulus *set1 = factory->getTristimulus(id, configuration, 1);
        QVERIFY(set1);
        // A second request must return the same object, since each profile hands out a pointer to
        // its set.
        QCOMPARE(factory->getTristimulus(id, configuration, 1), set1);
        QVERIFY(set1->getX().size() >= 3);
        QCOMPARE(profile->getChannelNames(), QStringList(profile->getTristimulus()->getChannelNames()));
    }
}

void TestTintlockProfiles::idLists()
{
    // The flag decides whether ids 4 and 48 are included: 55 ids with them, 53 without.
    const auto shortList = CU::tintlockProfileIDList(false);
    QCOMPARE(shortList.size(), 53);
    QVERIFY(!shortList.contains(CU::TintlockProfileID(4)));
    QVERIFY(!shortList.contains(CU::TintlockProfileID(48)));
    QCOMPARE(CU::tintlockProfileIDList(true).size(), 55);
    QVERIFY(std::is_sorted(shortList.begin(), shortList.end()));

    const QStringList names = CU::tintlockProfileIDNameList(false);
    QCOMPARE(names.size(), 53);
    QCOMPARE(names.first(), QStringLiteral("Generic RGB"));
    // Names are addressed by the position of the id in the id list, so both lists must leave out
    // the same ids and keep the same order.
    QCOMPARE(names.at(shortList.indexOf(CU::TintlockProfileID(52))), QStringLiteral("Universal RGBA"));

    // The map takes no flag and includes the two ids that the short list leaves out.
    const auto map = CU::tintlockProfileIDNameMap();
    QCOMPARE(map.size(), 55);
    QCOMPARE(map.value(CU::TintlockProfileID(4)), QStringLiteral("Single Channel"));
    QCOMPARE(map.value(CU::TintlockProfileID(48)), QStringLiteral("Universal"));
    QCOMPARE(CU::tintlockProfileIDName(CU::TintlockProfileID(26)), QStringLiteral("yW 3 Channel"));
}

// 55 is the first id past 54, the last one in the table; -1 and 99 test the other side and a
// larger distance.
void TestTintlockProfiles::fallbackProfile_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("55") << 55;
    QTest::newRow("-1") << -1;
    QTest::newRow("99") << 99;
}

void TestTintlockProfiles::fallbackProfile()
{
    QFETCH(int, id);
    const auto pid = CU::TintlockProfileID(id);
    TintLockProfile *profile = TintlockProfileFactory::instance()->getProfile(pid);
    // Compares pointers: an unknown id gets the profile 0 object itself, not one labelled with the
    // id asked for.
    QCOMPARE(profile, TintlockProfileFactory::instance()->getProfile(CU::TintlockProfileID(0)));
    QCOMPARE(profile->name(), QStringLiteral("Generic RGB"));
    QCOMPARE(CU::nChannelConfigurationForTintlockProfileID(pid), CU::RGB);
    QCOMPARE(CU::defaultCurveTypeForTintlockProfileID(pid), 0);
    QCOMPARE(CU::ioModesForTintlockProfileID(pid), QList<CU::IOModeID>{CU::IOMode3ChRGB});
    QCOMPARE(CU::defaultIOModeIDForTintlockProfileID(pid), CU::IOMode3ChRGB);
}

// The answer belongs to the pair of profile and mode. Mode 0 is on for profile 7 and off for 0,
// and a mode that is not listed, such as 12 for profile 5, is off.
void TestTintlockProfiles::defaultTintLockEnabled_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("5 listed on") << 5 << 1 << true;
    QTest::newRow("5 not listed") << 5 << 12 << false;
    QTest::newRow("32 mode 4 off") << 32 << 4 << false;
    QTest::newRow("32 mode 8 on") << 32 << 8 << true;
    QTest::newRow("32 mode 16 off") << 32 << 16 << false;
    QTest::newRow("21 mode 14 off") << 21 << 14 << false;
    QTest::newRow("1 mode 3 off") << 1 << 3 << false;
    QTest::newRow("1 mode 7 on") << 1 << 7 << true;
    QTest::newRow("7 mode 0 on") << 7 << 0 << true;
    QTest::newRow("0 mode 0 off") << 0 << 0 << false;
}

void TestTintlockProfiles::defaultTintLockEnabled()
{
    QFETCH(int, id);
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    QCOMPARE(CU::defaultTintLockEnabled(CU::TintlockProfileID(id), mode), enabled);
}

void TestTintlockProfiles::rowsWorthNoting()
{
    auto *factory = TintlockProfileFactory::instance();
    // Profile 3 has a 3toN default from outside its own mode list, which holds just IOMode4ChRGBW,
    // so code must not assume that this default is a member of the list.
    QCOMPARE(factory->getProfile(CU::TintlockProfileID(3))->getDefaultIOModeID3toN(), CU::IOMode3ChRGB);
    QCOMPARE(factory->getProfile(CU::TintlockProfileID(3))->getAvailableIOModeIDs(),
             QList<CU::IOModeID>{CU::IOMode4ChRGBW});
    // QList comparison is ordered, so the sequence of the modes is part of the expectation.
    QCOMPARE(CU::ioModesForTintlockProfileID(CU::TintlockProfileID(26)),
             (QList<CU::IOModeID>{CU::IOMode3ChYW3, CU::IOMode2ChYW2}));
    QCOMPARE(CU::ioModesForTintlockProfileID(CU::TintlockProfileID(32)).size(), 7);
    QCOMPARE(CU::defaultIOModeIDForTintlockProfileID(CU::TintlockProfileID(20)), CU::IOMode3to4FourColorConsistent);
    QCOMPARE(CU::defaultIOModeIDForTintlockProfileID(CU::TintlockProfileID(16)), CU::IOMode4ChFourColor);
    // RGBW is the configuration of these ids even where the default I/O mode has another name, as
    // for 16 with IOMode4ChFourColor.
    for (int id : {13, 16, 20, 33, 34, 37, 43, 45, 46, 51, 54})
        QCOMPARE(CU::nChannelConfigurationForTintlockProfileID(CU::TintlockProfileID(id)), CU::RGBW);
    QCOMPARE(factory->getProfile(CU::TintlockProfileID(40))->getDefaultIOModeID3toN(), CU::IOModeFourWhite3toN);
    QCOMPARE(CU::defaultCurveTypeForTintlockProfileID(CU::TintlockProfileID(25)), 0);
    QCOMPARE(CU::defaultCurveTypeForTintlockProfileID(CU::TintlockProfileID(47)), 1);
}

// Values 1 to 11 are known configurations. Values outside that range, shown here by 0, 12 and -3,
// yield the name Unknown and a count of 0.
void TestTintlockProfiles::channelConfigurations_data()
{
    QTest::addColumn<int>("configuration");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("channels");
    QTest::newRow("0") << 0 << "Unknown" << 0;
    QTest::newRow("RGB") << 1 << "RGB" << 3;
    QTest::newRow("RGBAW") << 2 << "RGBAW" << 5;
    QTest::newRow("RGBW") << 3 << "RGBW" << 4;
    QTest::newRow("Single") << 4 << "Single Channel" << 1;
    QTest::newRow("RGBWW") << 5 << "RGBWW" << 5;
    QTest::newRow("RGBA") << 6 << "RGBA" << 4;
    QTest::newRow("yW2") << 7 << "yW2" << 2;
    QTest::newRow("yW3") << 8 << "yW3" << 3;
    QTest::newRow("xW3") << 9 << "xW3" << 3;
    QTest::newRow("xW2") << 10 << "xW2" << 2;
    QTest::newRow("yW4") << 11 << "yW4" << 4;
    QTest::newRow("12") << 12 << "Unknown" << 0;
    QTest::newRow("-3") << -3 << "Unknown" << 0;
}

void TestTintlockProfiles::channelConfigurations()
{
    QFETCH(int, configuration);
    QFETCH(QString, name);
    QFETCH(int, channels);
    const auto c = CU::ChannelConfiguration(configuration);
    QCOMPARE(CU::nameForChannelConfiguration(c), name);
    QCOMPARE(CU::configChannelCount(c), channels);
    // Runs for the xW3 row alone and ties the value 9 to a profile that uses it, 28.
    if (configuration == 9) {
        QCOMPARE(CU::nChannelConfigurationForTintlockProfileID(CU::TintlockProfileID(28)), c);
    }
}

QTEST_GUILESS_MAIN(TestTintlockProfiles)
#include "tst_tintlockprofiles.moc"
