/*
 * Pins down the settings class against a real store: the defaults on an empty store, setters
 * paired with getters, the exact spelling of a key, and the place of the file. Objects are
 * short-lived, since a value written by one must be visible to another made later. The store is
 * redirected once and then emptied before every test function and data row, so counts of keys
 * start from zero.
 */
#include "AppVersion.h"
#include "UserSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs against a settings store in a temporary XDG_CONFIG_HOME.
class tst_UserSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshStoreDefaults();
    void setterAndGetterShareKeys_data();
    void setterAndGetterShareKeys();
    void otherSpellingIsNotRead();
    void storeLivesUnderTheOrganisation();

private:
    QTemporaryDir m_config;
};

void tst_UserSettings::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Must come before the first settings object; otherwise init() would empty the user's own
    // store.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    AppVersion::applyApplicationIdentity();
}

void tst_UserSettings::init()
{
    UserSettings settings;
    settings.clear();
    settings.sync();
}

void tst_UserSettings::freshStoreDefaults()
{
    const QString home = QDir(QDir::homePath()).absolutePath();
    {
        // The object is const and gone before the check below, so a default written back while
        // reading would be in the store by then.
        const UserSettings settings;
        QCOMPARE(settings.limitedBroadcastMode(), true);
        QCOMPARE(settings.getDiscoverReadAtStartup(), false);
        QCOMPARE(settings.getQueryStartupBehavior(), true);
        QCOMPARE(settings.getLogFileDirectory(), home);
        QCOMPARE(settings.getLogFileCountMaximum(), 1);
        QCOMPARE(settings.getKeepAllLogFiles(), false);
        QCOMPARE(settings.getEthernetSortingRole(), 265);
        QCOMPARE(settings.getFixtureSortingRole(), 267);
        QCOMPARE(settings.getSortAscending(), true);
        QCOMPARE(settings.getDefaultDirectory(), home);
    }
    // Reading wrote nothing.
    QVERIFY(UserSettings().allKeys().isEmpty());
}

void tst_UserSettings::setterAndGetterShareKeys_data()
{
    // Each row runs setterAndGetterShareKeys() once, with init() before it; the text selects the
    // branch taken in both if chains. A new preference needs a row here and a branch in each
    // chain, since an unknown name would write nothing and fail the key count.
    QTest::addColumn<QString>("name");
    QTest::newRow("limited broadcast") << "limited";
    QTest::newRow("discover at start") << "discover";
    QTest::newRow("query at start") << "query";
    QTest::newRow("log directory") << "logdir";
    QTest::newRow("log maximum") << "max";
    QTest::newRow("keep all") << "keep";
    QTest::newRow("ethernet role") << "ethernet";
    QTest::newRow("fixture role") << "fixture";
    QTest::newRow("ascending") << "ascending";
    QTest::newRow("default folder") << "folder";
}

void tst_UserSettings::setterAndGetterShareKeys()
{
    QFETCH(QString, name);
    // Written through one object, read through another made afterwards,
    // with no explicit sync in between; values are not clamped.
    {
        // The values written differ from the defaults, for example maximum 0 against 1 and role
        // 268 against 267. With an equal value, a getter that read another key would still pass.
        UserSettings writer;
        if (name == "limited")
            writer.setLimitedBroadcastMode(false);
        else if (name == "discover")
            writer.setDiscoverReadAtStartup(true);
        else if (name == "query")
            writer.setQueryStartupBehavior(false);
        else if (name == "logdir")
            writer.setLogFileDirectory(QStringLiteral("/tmp/logs here"));
        else if (name == "max")
            writer.setLogFileCountMaximum(0);
        else if (name == "keep")
            writer.setKeepAllLogFiles(true);
        else if (name == "ethernet")
            writer.setEthernetSortingRole(4711);
        else if (name == "fixture")
            writer.setFixtureSoringRole(268);
        else if (name == "ascending")
            writer.setSortAscending(false);
        else if (name == "folder")
            writer.setDefaultDirectory(QStringLiteral("/srv/maps"));
        // One key after one setter: a setter that touched a second key would show here.
        QCOMPARE(writer.allKeys().size(), 1);
    }
    const UserSettings reader;
    if (name == "limited")
        QCOMPARE(reader.limitedBroadcastMode(), false);
    else if (name == "discover")
        QCOMPARE(reader.getDiscoverReadAtStartup(), true);
    else if (name == "query")
        QCOMPARE(reader.getQueryStartupBehavior(), false);
    else if (name == "logdir")
        QCOMPARE(reader.getLogFileDirectory(), QStringLiteral("/tmp/logs here"));
    else if (name == "max")
        QCOMPARE(reader.getLogFileCountMaximum(), 0);
    else if (name == "keep")
        QCOMPARE(reader.getKeepAllLogFiles(), true);
    else if (name == "ethernet")
        QCOMPARE(reader.getEthernetSortingRole(), 4711);
    else if (name == "fixture")
        QCOMPARE(reader.getFixtureSortingRole(), 268);
    else if (name == "ascending")
        QCOMPARE(reader.getSortAscending(), false);
    else if (name == "folder")
        QCOMPARE(reader.getDefaultDirectory(), QStringLiteral("/srv/maps"));
}

// The first key leaves the default true in force. The second, spelled behavor, is the one the
// class reads; changing it would lose the choices already stored under it.
void tst_UserSettings::otherSpellingIsNotRead()
{
    {
        QSettings plain;
        plain.setValue(QStringLiteral("startup_behavior/query_startup_behavior"), false);
    }
    QCOMPARE(UserSettings().getQueryStartupBehavior(), true);
    {
        QSettings plain;
        plain.setValue(QStringLiteral("startup_behavior/query_startup_behavor"), false);
    }
    QCOMPARE(UserSettings().getQueryStartupBehavior(), false);
}

void tst_UserSettings::storeLivesUnderTheOrganisation()
{
    UserSettings settings;
    settings.setSortAscending(false);
    // Writes the file out, so that the check for its existence does not depend on when Qt would
    // flush it.
    settings.sync();
    QCOMPARE(QFileInfo(settings.fileName()).absoluteFilePath(),
             QDir(m_config.path()).absoluteFilePath(QStringLiteral("Orvane/Lumaset.conf")));
    QVERIFY(QFileInfo::exists(settings.fileName()));
}

// The settings need no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_UserSettings)
#include "tst_usersettings.moc"
