/*
 * Creates the profile table before the tristimulus factory and checks that both still agree for
 * ids 0 to 54.
 */
#include "ColorUtils.h"
#include "TintLockProfile.h"
#include "TintlockProfileFactory.h"
#include "Tristimulus.h"
#include "TristimulusFactory.h"

#include <QtTest>

// A process that asks for the profile table before the tristimulus factory
// (the wrong order) must still come up whole, not crash.
class TestProfileStartupOrder : public QObject
{
    Q_OBJECT

private slots:
    void tableFirst();
};

void TestProfileStartupOrder::tableFirst()
{
    TintlockProfileFactory *table = TintlockProfileFactory::instance();
    QVERIFY(table);
    TristimulusFactory *sets = TristimulusFactory::getInstance();
    for (int i = 0; i <= 54; ++i) {
        const auto id = ColorUtils::TintlockProfileID(i);
        TintLockProfile *profile = table->getProfile(id);
        QVERIFY(profile);
        // The profile must hold the very set object the factory hands out for gamut type 0, not an
        // equal copy; QCOMPARE compares the pointers here.
        QCOMPARE(profile->getTristimulus(), sets->getTristimulus(id, profile->getChannelConfiguration(), 0));
    }
    QCOMPARE(table->getProfile(ColorUtils::TintlockProfileID(38))->getChannelNames(),
             (QStringList{"Red", "Green", "Blue", "Amber"}));
    // Id 0 with RGBW resolves to the set of id 3, and id 3 ignores the configuration it is asked
    // with.
    QCOMPARE(sets->getTristimulus(ColorUtils::TintlockProfileID(0), ColorUtils::RGBW, 0),
             sets->getTristimulus(ColorUtils::TintlockProfileID(3), ColorUtils::RGB, 0));
}

QTEST_GUILESS_MAIN(TestProfileStartupOrder)
#include "tst_profilestartuporder.moc"
