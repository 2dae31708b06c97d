/*
 * Drives the preference handlers through scripted dialogs and then looks at what reached the
 * settings store and the log file. A test installs an answerer, calls a handler and reads the
 * result through fresh UserSettings objects, so the values have to come from the store and not
 * from the dialog. The store is redirected once to a temporary folder and emptied before each
 * test. The answerer is global too and is removed after each test, so it cannot answer for the
 * next one.
 */
#include "AppVersion.h"
#include "DefaultFolderDialog.h"
#include "DialogSeam.h"
#include "LogFile.h"
#include "LogFilesPreferencesDialog.h"
#include "PreferenceHandlers.h"
#include "SortingDefaultsDialog.h"
#include "StartupBehaviorDialog.h"
#include "UserSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each dialog is answered through the seam: the answerer sees the dialog as
// filled, may change it like the user, and returns Save or Cancel.
class tst_PreferenceHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstStartCancelStoresNothing();
    void startupChoiceCountsAtOnce();
    void dontAskAgainAndTheMenu();
    void logFilesMoveOnlyOnAChangedDirectory();
    void logFilesClampTheMaximum();
    void sortingDefaults();
    void defaultFolder();

private:
    QTemporaryDir m_dir;
};

void tst_PreferenceHandlers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Qt looks for user settings under XDG_CONFIG_HOME, so this has to be set before the first
    // settings object is made. Otherwise init() would clear the real user's store.
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    AppVersion::applyApplicationIdentity();
}

void tst_PreferenceHandlers::init()
{
    UserSettings settings;
    settings.clear();
    settings.sync();
}

void tst_PreferenceHandlers::cleanup()
{
    DialogSeam::clearAnswerers();
}

// Cancel has to discard a change made in the dialog and leave no trace, so that the question
// returns with the next call.
void tst_PreferenceHandlers::firstStartCancelStoresNothing()
{
    QWidget window;
    int shown = 0;
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        auto *dialog = qobject_cast<StartupBehaviorDialog *>(d);
        ++shown;
        // QVERIFY and QCOMPARE contain a plain return, which a lambda returning int cannot hold.
        // The inner lambda returns void, and a failed check leaves only that one.
        [&] {
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &window);
            QVERIFY(!dialog->getDiscoverReadAtStartup());
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxNoQueryAtStartup"));
            QVERIFY(!box->isHidden());
            QVERIFY(!box->isChecked());
        }();
        // The switch is turned on before the cancel, so a handler that stored or returned the
        // dialog's value in spite of Rejected would fail below.
        dialog->setDiscoverReadAtStartup(true);
        return int(QDialog::Rejected);
    });
    QVERIFY(!PreferenceHandlers::runStartupQuery(&window));
    QVERIFY(UserSettings().allKeys().isEmpty());
    QVERIFY(!PreferenceHandlers::runStartupQuery(&window)); // asked again at the next start
    QCOMPARE(shown, 2);
}

void tst_PreferenceHandlers::startupChoiceCountsAtOnce()
{
    DialogSeam::setDialogAnswerer([](QDialog *d) {
        qobject_cast<StartupBehaviorDialog *>(d)->setDiscoverReadAtStartup(true);
        return int(QDialog::Accepted);
    });
    // The call returns the choice just saved, not the stored value from before, which was false
    // after init().
    QVERIFY(PreferenceHandlers::runStartupQuery(nullptr));
    QVERIFY(UserSettings().getDiscoverReadAtStartup());
    QVERIFY(UserSettings().getQueryStartupBehavior()); // box left unchecked
}

void tst_PreferenceHandlers::dontAskAgainAndTheMenu()
{
    DialogSeam::setDialogAnswerer([](QDialog *d) {
        // The box is worded the other way round: query false corresponds to a ticked box, query
        // true to an empty one.
        qobject_cast<StartupBehaviorDialog *>(d)->setQueryStartupBehavior(false);
        return int(QDialog::Accepted);
    });
    // False here is the read-at-startup choice, which this answer left at its default; it does not
    // tell whether the dialog was accepted.
    QVERIFY(!PreferenceHandlers::runStartupQuery(nullptr));
    QCOMPARE(UserSettings().getQueryStartupBehavior(), false);

    // Later starts ask nothing.
    int shown = 0;
    DialogSeam::setDialogAnswerer([&](QDialog *) {
        ++shown;
        return int(QDialog::Accepted);
    });
    QVERIFY(!PreferenceHandlers::runStartupQuery(nullptr));
    QCOMPARE(shown, 0);

    // The menu's dialog hides the box and cannot switch the question back on.
    bool boxHidden = false;
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        auto *dialog = qobject_cast<StartupBehaviorDialog *>(d);
        boxHidden = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxNoQueryAtStartup"))->isHidden();
        dialog->setQueryStartupBehavior(true);
        dialog->setDiscoverReadAtStartup(true);
        return int(QDialog::Accepted);
    });
    // The second argument false hides the box. Both dialog values are set to true, yet only the
    // read-at-startup choice is stored, and the earlier query false survives.
    PreferenceHandlers::showStartupBehaviorDialog(nullptr, false);
    QVERIFY(boxHidden);
    QCOMPARE(UserSettings().getQueryStartupBehavior(), false);
    QCOMPARE(UserSettings().getDiscoverReadAtStartup(), true);
}

// The three stages build on each other: the log stays in place on Save without a new folder and on
// Cancel, and changes place on Save with a new one.
void tst_PreferenceHandlers::logFilesMoveOnlyOnAChangedDirectory()
{
    const QString first = QDir(m_dir.path()).filePath(QStringLiteral("logs-a"));
    const QString second = QDir(m_dir.path()).filePath(QStringLiteral("logs-b"));
    UserSettings().setLogFileDirectory(first);
    LogFile::open(UserSettings());
    const QString before = LogFile::filePath();
    QVERIFY(before.startsWith(first + QStringLiteral("/Lumaset_logs/")));

    // Same directory, other values: stored, nothing moved.
    DialogSeam::setDialogAnswerer([](QDialog *d) {
        auto *dialog = qobject_cast<LogFilesPreferencesDialog *>(d);
        dialog->setMaximumLogFiles(5);
        dialog->setKeepAllLogFiles(true);
        return int(QDialog::Accepted);
    });
    PreferenceHandlers::handleLogFilesPreferencesDialog(nullptr);
    QCOMPARE(LogFile::filePath(), before);
    QCOMPARE(UserSettings().getLogFileCountMaximum(), 5);
    QVERIFY(UserSettings().getKeepAllLogFiles());
    QVERIFY(!QDir(second).exists());

    // Cancel after picking another folder: nothing.
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        qobject_cast<LogFilesPreferencesDialog *>(d)->setLogFilesDirectory(second);
        return int(QDialog::Rejected);
    });
    PreferenceHandlers::handleLogFilesPreferencesDialog(nullptr);
    QCOMPARE(UserSettings().getLogFileDirectory(), first);
    QCOMPARE(LogFile::filePath(), before);

    // Save with another folder: copied into its log folder, appended there.
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        qobject_cast<LogFilesPreferencesDialog *>(d)->setLogFilesDirectory(second);
        return int(QDialog::Accepted);
    });
    PreferenceHandlers::handleLogFilesPreferencesDialog(nullptr);
    QCOMPARE(UserSettings().getLogFileDirectory(), second);
    QCOMPARE(LogFile::filePath(), QDir(second).filePath(QStringLiteral("Lumaset_logs/") + LogFile::fileName()));
    QVERIFY(QFile::exists(before));
    // This line tells the two files apart: it must appear in the new one and not in the old one,
    // which stays behind. It is read back at once through another QFile, so the log must not hold
    // it in a buffer.
    qWarning("after the move");
    QFile moved(LogFile::filePath());
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QVERIFY(moved.readAll().contains("after the move"));
    QFile old(before);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QVERIFY(!old.readAll().contains("after the move"));
}

// The stored 250 is above the dialog's limit: the dialog shows 100, and accepting it unchanged
// writes 100 back over the 250.
void tst_PreferenceHandlers::logFilesClampTheMaximum()
{
    UserSettings().setLogFileCountMaximum(250);
    int shownMaximum = 0;
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        shownMaximum = qobject_cast<LogFilesPreferencesDialog *>(d)->getMaximumLogFiles();
        return int(QDialog::Accepted);
    });
    // Keeps the directory shown in the dialog inside the temporary folder; the default would be
    // the home directory.
    UserSettings().setLogFileDirectory(m_dir.path());
    PreferenceHandlers::handleLogFilesPreferencesDialog(nullptr);
    QCOMPARE(shownMaximum, 100);
    QCOMPARE(UserSettings().getLogFileCountMaximum(), 100);
}

void tst_PreferenceHandlers::sortingDefaults()
{
    UserSettings().setEthernetSortingRole(4711); // edited into the store by hand
    UserSettings().setFixtureSoringRole(268);
    QString shown;
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        auto *dialog = qobject_cast<SortingDefaultsDialog *>(d);
        // The three values are joined into one text, where true prints as 1: ethernet 265,
        // fixtures 268 and ascending true give "265 268 1".
        shown = QStringLiteral("%1 %2 %3")
                    .arg(dialog->getEthernetSortingRole())
                    .arg(dialog->getFixturesSortingRole())
                    .arg(dialog->getSortAscending());
        dialog->setSortAscending(false);
        return int(QDialog::Accepted);
    });
    PreferenceHandlers::handleSortingDefaultsDialog(nullptr);
    QCOMPARE(shown, QStringLiteral("265 268 1"));
    QCOMPARE(UserSettings().getEthernetSortingRole(), 265); // the first item replaces the unknown role
    QCOMPARE(UserSettings().getFixtureSortingRole(), 268);
    QCOMPARE(UserSettings().getSortAscending(), false);
}

void tst_PreferenceHandlers::defaultFolder()
{
    QString shown;
    DialogSeam::setDialogAnswerer([&](QDialog *d) {
        auto *dialog = qobject_cast<DefaultFolderDialog *>(d);
        shown = dialog->getDefaultDirectory();
        // The folder is not created here, and the path still has to be stored exactly as entered.
        dialog->setDefaultDirectory(QStringLiteral("/srv/maps"));
        return int(QDialog::Accepted);
    });
    PreferenceHandlers::handleDefaultFolderDialog(nullptr);
    QCOMPARE(shown, QDir(QDir::homePath()).absolutePath());
    QCOMPARE(UserSettings().getDefaultDirectory(), QStringLiteral("/srv/maps"));
}

QTEST_MAIN(tst_PreferenceHandlers)
#include "tst_preferencehandlers.moc"
