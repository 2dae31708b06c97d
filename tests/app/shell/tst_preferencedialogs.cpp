/*
 * Tests the four preference dialogs: their shared frame and buttons in one table-driven case, then
 * the texts, defaults and setters of each in a case of its own. Widgets are found by object name
 * and operated with clicks, and the getters are compared with what the widgets show. File choosers
 * are answered through DialogSeam, whose installed answerer is shared state that cleanup() removes
 * after each case.
 */
#include "DefaultFolderDialog.h"
#include "DialogSeam.h"
#include "LogFilesPreferencesDialog.h"
#include "SortingDefaultsDialog.h"
#include "StartupBehaviorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {
// Prints the name when nothing matches, so the test output tells which lookup returned nullptr.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

// A failed check returns from this helper only: the failure is recorded, but the calling case runs
// on.
void checkCommonForm(QDialog *dialog)
{
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    auto *buttons = child<QDialogButtonBox>(dialog, "buttonBox");
    QVERIFY(buttons);
    // Compares the whole set, so an additional standard button fails as well.
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

// The dialog's result after pressing Save, Cancel or Escape.
int resultAfter(QDialog *dialog, const QString &how)
{
    // Uses show() rather than exec(), which would block in its own event loop before a button
    // could be pressed. Text other than "save" or "cancel" falls through to Escape.
    dialog->show();
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (how == QLatin1String("save"))
        buttons->button(QDialogButtonBox::Save)->click();
    else if (how == QLatin1String("cancel"))
        buttons->button(QDialogButtonBox::Cancel)->click();
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    return dialog->result();
}
} // namespace

class tst_PreferenceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void buttons_data();
    void buttons();
    void startupBehavior();
    void logFiles();
    void logFilesSelectDirectory();
    void sortingDefaults();
    void defaultFolder();
};

void tst_PreferenceDialogs::cleanup()
{
    // Runs after each case, also a failed one. The answerers capture local variables by reference,
    // so one left installed would outlive them.
    DialogSeam::clearAnswerers();
}

void tst_PreferenceDialogs::buttons_data()
{
    QTest::addColumn<int>("dialogKind");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // The numbers match the switch in buttons(): 0 start-up, 1 log files, 2 sorting, 3 default
    // folder. Three ways to close each dialog give twelve rows.
    for (int kind = 0; kind < 4; ++kind) {
        QTest::addRow("dialog %d save", kind) << kind << "save" << int(QDialog::Accepted);
        QTest::addRow("dialog %d cancel", kind) << kind << "cancel" << int(QDialog::Rejected);
        QTest::addRow("dialog %d escape", kind) << kind << "escape" << int(QDialog::Rejected);
    }
}

void tst_PreferenceDialogs::buttons()
{
    QFETCH(int, dialogKind);
    QFETCH(QString, how);
    QFETCH(int, result);
    std::unique_ptr<QDialog> dialog;
    switch (dialogKind) {
    case 0:
        dialog = std::make_unique<StartupBehaviorDialog>();
        break;
    case 1:
        dialog = std::make_unique<LogFilesPreferencesDialog>();
        break;
    case 2:
        dialog = std::make_unique<SortingDefaultsDialog>();
        break;
    // Reached by kind 3; a dialog added to the table needs its own case above this one.
    default:
        dialog = std::make_unique<DefaultFolderDialog>();
        break;
    }
    checkCommonForm(dialog.get());
    // Every dialog but the start-up one gives its button box the focus.
    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    // The focus is read before the dialog is shown. With no focus widget the left side is false,
    // which is what kind 0 expects.
    QCOMPARE(dialog->focusWidget() && box->isAncestorOf(dialog->focusWidget()), dialogKind != 0);
    QCOMPARE(resultAfter(dialog.get(), how), result);
}

void tst_PreferenceDialogs::startupBehavior()
{
    StartupBehaviorDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Startup behavior"));
    QCOMPARE(child<QLabel>(&dialog, "labelInformation")->text(),
             QStringLiteral("How do you want the program to detect and read all connected power supplies and lights "
                            "at startup?\nYou can change this setting anytime in Preferences."));
    auto *manually = child<QRadioButton>(&dialog, "radioButtonManually");
    auto *automatically = child<QRadioButton>(&dialog, "radioButtonAutomatically");
    auto *noQuery = child<QCheckBox>(&dialog, "checkBoxNoQueryAtStartup");
    QCOMPARE(manually->text(), QStringLiteral("Discover and read manually"));
    QCOMPARE(automatically->text(), QStringLiteral("Discover and read automatically"));
    QCOMPARE(noQuery->text(), QStringLiteral("Don't ask me again"));
    QVERIFY(manually->isChecked());
    QVERIFY(!dialog.getDiscoverReadAtStartup());
    // The getter is the opposite of the check box: "Don't ask me again" unchecked means the
    // question is asked.
    QVERIFY(dialog.getQueryStartupBehavior());

    dialog.show();
    dialog.setDiscoverReadAtStartup(true);
    QVERIFY(automatically->isChecked() && !manually->isChecked());
    // Aims 8 pixels from the left edge, at the round indicator, instead of the widget's centre,
    // which is the default. Choosing one radio button must clear the other.
    QTest::mouseClick(manually, Qt::LeftButton, {}, QPoint(8, manually->height() / 2));
    QVERIFY(!dialog.getDiscoverReadAtStartup());
    dialog.setQueryStartupBehavior(false);
    QVERIFY(noQuery->isChecked());
    QVERIFY(!dialog.getQueryStartupBehavior());

    // Measured while the dialog is shown: hiding the check box must also make the dialog shorter,
    // not leave a gap. isVisible() likewise needs a shown dialog.
    const int tall = dialog.height();
    dialog.showQueryCheckbox(false);
    QVERIFY(!noQuery->isVisible());
    QVERIFY(dialog.height() < tall);
    dialog.showQueryCheckbox(true);
    QVERIFY(noQuery->isVisible());
}

void tst_PreferenceDialogs::logFiles()
{
    LogFilesPreferencesDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Log Files"));
    auto *spin = child<QSpinBox>(&dialog, "spinBoxMaxLogFiles");
    auto *keepAll = child<QCheckBox>(&dialog, "checkBoxKeepAllLogFiles");
    auto *folder = child<QLineEdit>(&dialog, "lineEditLogFileDirectory");
    QCOMPARE(spin->toolTip(), QStringLiteral("Maximum log files to keep 1 - 100"));
    QCOMPARE(child<QLabel>(&dialog, "labelMaxLogFiles")->text(), QStringLiteral("Maximum log files to keep"));
    QCOMPARE(keepAll->text(), QStringLiteral("Keep all log files"));
    // The path field is disabled, so the folder changes only through the setter or the Select
    // button.
    QVERIFY(!folder->isEnabled());

    dialog.setLogFilesDirectory(QStringLiteral("/var/log/lumaset"));
    // The setter writes the path to the tool tip as well as to the field.
    QCOMPARE(folder->toolTip(), QStringLiteral("/var/log/lumaset"));
    QCOMPARE(dialog.getLogFilesDirectory(), QStringLiteral("/var/log/lumaset"));
    // Values are clamped to the range 1 to 100 named in the tool tip: 0 becomes 1 and 500 becomes
    // 100.
    dialog.setMaximumLogFiles(0);
    QCOMPARE(dialog.getMaximumLogFiles(), 1);
    dialog.setMaximumLogFiles(500);
    QCOMPARE(dialog.getMaximumLogFiles(), 100);

    dialog.show();
    QVERIFY(spin->isEnabled());
    // The first click checks "keep all", which makes a maximum pointless and disables the spin
    // box; the second click reverses both.
    QTest::mouseClick(keepAll, Qt::LeftButton, {}, QPoint(8, keepAll->height() / 2));
    QVERIFY(dialog.getKeepAllLogFiles());
    QVERIFY(!spin->isEnabled());
    QTest::mouseClick(keepAll, Qt::LeftButton, {}, QPoint(8, keepAll->height() / 2));
    QVERIFY(spin->isEnabled());

    // Uses a fresh dialog that is never shown, to prove that the setter alone disables the spin
    // box, without a mouse click.
    LogFilesPreferencesDialog reopened;
    reopened.setKeepAllLogFiles(true);
    QVERIFY(!reopened.findChild<QSpinBox *>(QStringLiteral("spinBoxMaxLogFiles"))->isEnabled());
}

void tst_PreferenceDialogs::logFilesSelectDirectory()
{
    LogFilesPreferencesDialog dialog;
    dialog.setLogFilesDirectory(QStringLiteral("/home/user"));
    QList<DialogSeam::FileDialog> asked;
    // Captured by reference, so the second click can be given a different answer without
    // installing a new answerer.
    QString answer = QStringLiteral("/srv/logs");
    DialogSeam::setFileAnswerer([&](const DialogSeam::FileDialog &d) {
        asked.append(d);
        return answer;
    });
    child<QPushButton>(&dialog, "pushButtonSelect")->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, DialogSeam::FileDialog::ExistingDirectory);
    QCOMPARE(asked.at(0).caption, QStringLiteral("Select Log directory location"));
    // The chooser must open at the folder currently set, not at a fixed place.
    QCOMPARE(asked.at(0).directory, QStringLiteral("/home/user"));
    QCOMPARE(asked.at(0).parent, &dialog);
    QCOMPARE(dialog.getLogFilesDirectory(), QStringLiteral("/srv/logs"));
    answer.clear(); // cancelled chooser
    child<QPushButton>(&dialog, "pushButtonSelect")->click();
    // An empty answer leaves both the path and its tool tip at the folder picked before.
    QCOMPARE(dialog.getLogFilesDirectory(), QStringLiteral("/srv/logs"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditLogFileDirectory")->toolTip(), QStringLiteral("/srv/logs"));
}

void tst_PreferenceDialogs::sortingDefaults()
{
    SortingDefaultsDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Sorting Defaults"));
    auto *ethernet = child<QComboBox>(&dialog, "comboBoxEthernet");
    auto *fixtures = child<QComboBox>(&dialog, "comboBoxFixtures");
    QCOMPARE(ethernet->currentText(), QStringLiteral("IP Address"));
    QCOMPARE(fixtures->currentText(), QStringLiteral("DMX"));
    QVERIFY(dialog.getSortAscending());
    QStringList ethernetItems;
    QList<int> ethernetRoles;
    for (int i = 0; i < ethernet->count(); ++i) {
        ethernetItems << ethernet->itemText(i);
        ethernetRoles << ethernet->itemData(i).toInt();
    }
    QCOMPARE(ethernetItems, (QStringList{"IP Address", "Name", "Serial", "Type"}));
    // Each item carries its sort role as item data, in the same order as the texts: IP Address is
    // 265, Name 0, Serial 266 and Type 257.
    QCOMPARE(ethernetRoles, (QList<int>{265, 0, 266, 257}));
    QList<int> fixtureRoles;
    QStringList fixtureItems;
    for (int i = 0; i < fixtures->count(); ++i) {
        fixtureItems << fixtures->itemText(i);
        fixtureRoles << fixtures->itemData(i).toInt();
    }
    QCOMPARE(fixtureItems, (QStringList{"DMX", "Serial", "Name/Type", "Location"}));
    // Serial (266) and the name role (0) occur in both boxes, while 267 and 268 belong to fixtures
    // only.
    QCOMPARE(fixtureRoles, (QList<int>{267, 266, 0, 268}));

    // Attached after the dialog is built, so only selections made from here on are counted.
    QSignalSpy changed(ethernet, &QComboBox::currentIndexChanged);
    dialog.setEthernetSortingRole(257);
    QCOMPARE(dialog.getEthernetSortingRole(), 257);
    QCOMPARE(changed.count(), 0); // selected with the box's signals blocked
    dialog.setEthernetSortingRole(4711); // offered by no item: unchanged
    QCOMPARE(dialog.getEthernetSortingRole(), 257);
    dialog.setFixturesSortingRole(265); // a supply role is no fixture item
    // Still 267, the DMX item selected at the start, because a role that the box does not offer is
    // ignored.
    QCOMPARE(dialog.getFixturesSortingRole(), 267);
    dialog.setFixturesSortingRole(268);
    QCOMPARE(dialog.getFixturesSortingRole(), 268);
    dialog.setSortAscending(false);
    // The order is shown by radio buttons, so clearing "ascending" must check the descending one.
    QVERIFY(child<QRadioButton>(&dialog, "radioButtonDescending")->isChecked());
    QVERIFY(!dialog.getSortAscending());
}

void tst_PreferenceDialogs::defaultFolder()
{
    DefaultFolderDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Default Folder"));
    QCOMPARE(child<QLabel>(&dialog, "labelInformation")->text(),
             QStringLiteral("Set the default folder to use for files."));
    QCOMPARE(child<QLabel>(&dialog, "labelDefaultDirectory")->text(), QStringLiteral("Default folder"));
    dialog.setDefaultDirectory(QStringLiteral("/srv/maps"));
    QString caption;
    // Answers without opening a real chooser and keeps the caption, which also proves that the
    // Select button asked at all.
    DialogSeam::setFileAnswerer([&](const DialogSeam::FileDialog &d) {
        caption = d.caption;
        return QStringLiteral("/srv/other");
    });
    child<QPushButton>(&dialog, "pushButtonSelect")->click();
    QCOMPARE(caption, QStringLiteral("Select the default folder"));
    QCOMPARE(dialog.getDefaultDirectory(), QStringLiteral("/srv/other"));
}

QTEST_MAIN(tst_PreferenceDialogs)
#include "tst_preferencedialogs.moc"
