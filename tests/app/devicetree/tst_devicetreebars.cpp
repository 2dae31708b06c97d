// The search bar, the sort bar and the filter rows of the device dock.
#include "FilterWidget.h"
#include "SearchWidget.h"
#include "SortWidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Each test builds a fresh widget, drives its child controls as a user would, and checks the texts
// shown and the signals sent. No model takes part, so item types, roles and filter kinds appear as
// the plain numbers the signals carry. A QSignalSpy records only what is sent after it is created,
// so its place among the calls decides what counts: setup comes before it, the step under test
// after it.
class tst_DeviceTreeBars : public QObject
{
    Q_OBJECT

private slots:
    void searchText_data();
    void searchText();
    void searchClearButton();
    void searchFocusProperty();
    void filterMenu();
    void sortRolesOnNewBar();
    void sortRolesKeepUnknownNames();
    void sortActions_data();
    void sortActions();
    void sortOrder();
    void results_data();
    void results();
    void filterLabels_data();
    void filterLabels();
    void filterOptions_data();
    void filterOptions();
    void filterChoice();
    void filterRemoveAndInvalid();
};

// Fewer than two characters count as no search, and the bar then sends an empty text instead of
// staying silent. Going from "ab" back to "a" therefore sends "ab" and then "", which lets a
// listener drop the old search.
void tst_DeviceTreeBars::searchText_data()
{
    QTest::addColumn<QStringList>("typed"); // texts set one after another
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("one letter is no search") << QStringList{"a"} << QStringList{""};
    QTest::newRow("second letter starts it") << QStringList{"a", "ab"} << QStringList{"", "ab"};
    QTest::newRow("back to one letter") << QStringList{"ab", "a"} << QStringList{"ab", ""};
    // The length is taken without trimming, so two blanks are enough for a search and are passed
    // on as typed.
    QTest::newRow("two spaces kept") << QStringList{"  "} << QStringList{"  "};
    QTest::newRow("case and blanks kept") << QStringList{" Hall*"} << QStringList{" Hall*"};
}

void tst_DeviceTreeBars::searchText()
{
    QFETCH(QStringList, typed);
    SearchWidget bar;
    QSignalSpy spy(&bar, &SearchWidget::signalSearchTextChanged);
    // The signal arrives during setText, so the spy can be read right after the loop without
    // waiting for events.
    for (const QString &text : typed)
        bar.lineEdit()->setText(text);
    QStringList emitted;
    for (const auto &args : spy)
        emitted << args.at(0).toString();
    QTEST(emitted, "emitted");
}

void tst_DeviceTreeBars::searchClearButton()
{
    SearchWidget bar;
    QCOMPARE(bar.objectName(), QStringLiteral("SearchWidget"));
    QCOMPARE(bar.lineEdit()->placeholderText(), QStringLiteral("Search"));
    QVERIFY(bar.lineEdit()->isClearButtonEnabled());
    QCOMPARE(bar.addFilterButton()->text(), QStringLiteral("Add filter"));
    QCOMPARE(bar.addFilterButton()->menu(), bar.filterMenu());
    QVERIFY(bar.filterMenu()->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    bar.lineEdit()->setText(QStringLiteral("hall"));
    // Created after "hall" is set, so only the signal caused by clearing is counted.
    QSignalSpy spy(&bar, &SearchWidget::signalSearchTextChanged);
    bar.lineEdit()->clear(); // what the clear button does
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString());
}

// The "hasFocus" property of the bar follows the focus of the line edit inside it. The window has
// to be shown and exposed first, as widgets in a hidden window do not get the focus. The focus may
// change only once events are handled, hence QTRY_VERIFY. Both children belong to the window,
// which deletes them.
void tst_DeviceTreeBars::searchFocusProperty()
{
    QWidget window;
    auto *bar = new SearchWidget(&window);
    bar->setObjectName(QStringLiteral("widgetSearch"));
    auto *other = new QLineEdit(&window);
    other->move(0, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(bar->property("hasFocus").toBool(), false);
    bar->lineEdit()->setFocus();
    QTRY_VERIFY(bar->property("hasFocus").toBool());
    other->setFocus();
    QTRY_VERIFY(!bar->property("hasFocus").toBool());
}

// Choosing a filter sends its kind and hides its entry, so each kind can be added once; when all
// three are hidden the button is disabled. addFilterMenuOption brings an entry back by its kind.
void tst_DeviceTreeBars::filterMenu()
{
    SearchWidget bar;
    QSignalSpy spy(&bar, &SearchWidget::signalFilterAdded);
    // Entries are hidden, not removed, so this list stays usable for the whole test.
    const QList<QAction *> actions = bar.filterMenu()->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Device type"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Device state"));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Firmware version"));
    for (QAction *action : actions)
        action->trigger();
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.at(0).at(0).toInt(), 257);
    QCOMPARE(spy.at(1).at(0).toInt(), 270);
    QCOMPARE(spy.at(2).at(0).toInt(), 271);
    for (QAction *action : actions)
        QVERIFY(!action->isVisible());
    QVERIFY(!bar.addFilterButton()->isEnabled());
    bar.addFilterMenuOption(270);
    QVERIFY(actions.at(1)->isVisible());
    QVERIFY(!actions.at(0)->isVisible());
    QVERIFY(bar.addFilterButton()->isEnabled());
    actions.at(1)->trigger();
    QVERIFY(!bar.addFilterButton()->isEnabled());
    // A kind without an entry makes nothing visible, yet the button is enabled again: the call
    // enables it whatever the kind.
    bar.addFilterMenuOption(12);
    for (QAction *action : actions)
        QVERIFY(!action->isVisible());
    QVERIFY(bar.addFilterButton()->isEnabled());
}

// Setting the roles sends both signals, Ethernet (type 2) first and fixtures (type 4) second, even
// when the button text shows the same names before and after.
void tst_DeviceTreeBars::sortRolesOnNewBar()
{
    SortWidget bar;
    QCOMPARE(bar.objectName(), QStringLiteral("SortWidget"));
    QCOMPARE(bar.sortMenuButton()->text(), QStringLiteral("Sort by IP Address, DMX"));
    QSignalSpy spy(&bar, &SortWidget::signalSortRoleChanged);
    bar.setSortRoles(265, 267);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0), (QVariantList{2, 265}));
    QCOMPARE(spy.at(1), (QVariantList{4, 267}));
    QCOMPARE(bar.sortMenuButton()->text(), QStringLiteral("Sort by IP Address, DMX"));
    QCOMPARE(bar.ethernetMenu()->title(), QStringLiteral("Ethernet (IP Address)"));
    QCOMPARE(bar.fixturesMenu()->title(), QStringLiteral("Fixtures (DMX)"));
}

void tst_DeviceTreeBars::sortRolesKeepUnknownNames()
{
    SortWidget bar;
    bar.setSortRoles(265, 267);
    QSignalSpy spy(&bar, &SortWidget::signalSortRoleChanged);
    // Role 999 has no name in the Ethernet menu. It is still sent on unchanged, but the button
    // keeps the last known name, "IP Address", while the fixture part moves on to "Location".
    bar.setSortRoles(999, 268);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0), (QVariantList{2, 999}));
    QCOMPARE(spy.at(1), (QVariantList{4, 268}));
    QCOMPARE(bar.sortMenuButton()->text(), QStringLiteral("Sort by IP Address, Location"));
    // Names belong to the menu, not to the role: role 0 reads "Name/Type" for fixtures but "Name"
    // for Ethernet.
    bar.setSortRoles(257, 0);
    QCOMPARE(bar.sortMenuButton()->text(), QStringLiteral("Sort by Type, Name/Type"));
    bar.setSortRoles(266, 266);
    QCOMPARE(bar.sortMenuButton()->text(), QStringLiteral("Sort by Serial, Serial"));
}

// Each row changes one menu only, so the other half of the button text must keep its initial name,
// "IP Address" or "DMX".
void tst_DeviceTreeBars::sortActions_data()
{
    QTest::addColumn<int>("menu"); // 0 Ethernet, 1 Fixtures
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("button");
    QTest::newRow("IP Address") << 0 << "IP Address" << 2 << 265 << "Sort by IP Address, DMX";
    QTest::newRow("Name") << 0 << "Name" << 2 << 0 << "Sort by Name, DMX";
    QTest::newRow("Ethernet Serial") << 0 << "Serial" << 2 << 266 << "Sort by Serial, DMX";
    QTest::newRow("Type") << 0 << "Type" << 2 << 257 << "Sort by Type, DMX";
    QTest::newRow("DMX") << 1 << "DMX" << 4 << 267 << "Sort by IP Address, DMX";
    QTest::newRow("Fixture Serial") << 1 << "Serial" << 4 << 266 << "Sort by IP Address, Serial";
    QTest::newRow("Name/Type") << 1 << "Name/Type" << 4 << 0 << "Sort by IP Address, Name/Type";
    QTest::newRow("Location") << 1 << "Location" << 4 << 268 << "Sort by IP Address, Location";
}

void tst_DeviceTreeBars::sortActions()
{
    QFETCH(int, menu);
    QFETCH(QString, action);
    SortWidget bar;
    QMenu *submenu = menu == 0 ? bar.ethernetMenu() : bar.fixturesMenu();
    QVERIFY(submenu->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    QAction *chosen = nullptr;
    // Looks inside one submenu only, since "Serial" exists in both and stands for a different item
    // type in each.
    for (QAction *entry : submenu->actions())
        chosen = entry->text() == action ? entry : chosen;
    QVERIFY(chosen);
    QSignalSpy spy(&bar, &SortWidget::signalSortRoleChanged);
    chosen->trigger();
    // The checks below read the second signal, so they prove that a repeated choice is sent with
    // the same type and role.
    chosen->trigger(); // again: emits again
    QCOMPARE(spy.size(), 2);
    QTEST(spy.at(1).at(0).toInt(), "type");
    QTEST(spy.at(1).at(1).toInt(), "role");
    QTEST(bar.sortMenuButton()->text(), "button");
    // The submenu title carries the current choice in brackets, for example "Ethernet (Serial)".
    QVERIFY(submenu->title().endsWith(QLatin1String(" (") + action + QLatin1Char(')')));
}

// A new bar is ascending. Unlike setSortRoles, setSortOrder sends nothing when the value does not
// change; a real change sends the new value once and updates the tool tip. A click on the toggle
// takes the same effect as the setter.
void tst_DeviceTreeBars::sortOrder()
{
    SortWidget bar;
    QVERIFY(bar.sortOrderToggle()->isChecked());
    QCOMPARE(bar.sortOrderToggle()->toolTip(), QStringLiteral("Sort Ascending"));
    QSignalSpy spy(&bar, &SortWidget::signalSortOrderChanged);
    bar.setSortOrder(true);
    QCOMPARE(spy.size(), 0);
    bar.setSortOrder(false);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), false);
    QCOMPARE(bar.sortOrderToggle()->toolTip(), QStringLiteral("Sort Descending"));
    QVERIFY(!bar.sortAscending());
    bar.sortOrderToggle()->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), true);
    QCOMPARE(bar.sortOrderToggle()->toolTip(), QStringLiteral("Sort Ascending"));
}

void tst_DeviceTreeBars::results_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("0") << 0 << "No results";
    QTest::newRow("1") << 1 << "1 result";
    QTest::newRow("2") << 2 << "2 results";
    QTest::newRow("7") << 7 << "7 results";
}

void tst_DeviceTreeBars::results()
{
    QFETCH(int, count);
    SortWidget bar;
    QCOMPARE(bar.resultsLabel()->text(), QString());
    // Puts "5 results" in the label first. Otherwise the row for -1 would pass on the initial
    // empty text without showing that a negative count clears the label.
    bar.setResults(5);
    bar.setResults(count);
    QTEST(bar.resultsLabel()->text(), "text");
}

// An unknown kind gives an empty label but is still returned by getType.
void tst_DeviceTreeBars::filterLabels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");
    QTest::newRow("257") << 257 << "Device type";
    QTest::newRow("270") << 270 << "Device state";
    QTest::newRow("271") << 271 << "Firmware version";
    QTest::newRow("0") << 0 << "";
}

void tst_DeviceTreeBars::filterLabels()
{
    QFETCH(int, kind);
    FilterWidget row(nullptr, kind);
    QCOMPARE(row.getType(), kind);
    QCOMPARE(row.objectName(), QStringLiteral("FilterWidget"));
    QTEST(row.label()->text(), "label");
    QCOMPARE(row.comboBox()->sizeAdjustPolicy(), QComboBox::AdjustToContents);
    // The list of a combo box opens in a window of its own, so the flag is checked on the window
    // of the view and not on the combo box.
    QVERIFY(row.comboBox()->view()->window()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

void tst_DeviceTreeBars::filterOptions_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantList>("values");
    // Known types keep the order in which they are given. "7" and "x" name no type and are left
    // out. The values are stored as integers, although the options come as strings.
    QTest::newRow("device type") << 257 << QStringList{"3", "1", "7", "x"} << QStringList{"Ports", "Networks"}
                                 << QVariantList{3, 1};
    QTest::newRow("all types") << 257 << QStringList{"4", "2"} << QStringList{"Fixtures", "Ethernet Devices"}
                               << QVariantList{4, 2};
    // Only 0 and 5 have a text, so "3" is dropped.
    QTest::newRow("device state") << 270 << QStringList{"0", "5", "3"}
                                  << QStringList{"Configurable", "Not configurable"} << QVariantList{0, 5};
    // Text that is not a number ends up as state 0, the same result QString::toInt gives on
    // failure, and so appears as "Configurable".
    QTest::newRow("state text not a number")
        << 270 << QStringList{"x"} << QStringList{"Configurable"} << QVariantList{0};
    QTest::newRow("firmware, duplicates kept") << 271 << QStringList{"2.0", "1.2", "2.0"}
                                               << QStringList{"2.0", "1.2", "2.0"} << QVariantList{"2.0", "1.2", "2.0"};
    QTest::newRow("kind 0") << 0 << QStringList{"1", "2"} << QStringList{} << QVariantList{};
}

void tst_DeviceTreeBars::filterOptions()
{
    QFETCH(int, kind);
    QFETCH(QStringList, options);
    FilterWidget row(nullptr, kind);
    // Created before setOptions, to show that filling the box sends no filter change.
    QSignalSpy spy(&row, &FilterWidget::signalFilterChanged);
    row.setOptions(options);
    QStringList texts;
    QVariantList values;
    for (int i = 0; i < row.comboBox()->count(); ++i) {
        texts << row.comboBox()->itemText(i);
        values << row.comboBox()->itemData(i);
    }
    QTEST(texts, "texts");
    QTEST(values, "values");
    // A combo box normally selects the first item added to it. Here nothing is selected after
    // filling, so the placeholder is shown and no filter applies until the user chooses.
    QCOMPARE(row.getSelectedIndex(), -1);
    QCOMPARE(row.comboBox()->placeholderText(), QStringLiteral("Select option"));
    QCOMPARE(spy.size(), 0);
}

void tst_DeviceTreeBars::filterChoice()
{
    FilterWidget types(nullptr, 257);
    types.setOptions({"3", "1"});
    QSignalSpy spy(&types, &FilterWidget::signalFilterChanged);
    types.comboBox()->setCurrentIndex(0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 257);
    // The type is checked as well as the value, because a toInt() alone would also accept the
    // string "3". Type filters carry an integer, firmware filters a string.
    QCOMPARE(spy.at(0).at(1).value<QVariant>().typeId(), QMetaType::Int);
    QCOMPARE(spy.at(0).at(1).value<QVariant>().toInt(), 3);
    types.comboBox()->setCurrentIndex(0); // the same item again: nothing
    QCOMPARE(spy.size(), 1);

    FilterWidget versions(nullptr, 271);
    versions.setOptions({"2.0", "1.2"});
    QSignalSpy versionSpy(&versions, &FilterWidget::signalFilterChanged);
    versions.comboBox()->setCurrentIndex(1);
    QCOMPARE(versionSpy.at(0).at(1).value<QVariant>().typeId(), QMetaType::QString);
    QCOMPARE(versionSpy.at(0).at(1).value<QVariant>().toString(), QStringLiteral("1.2"));
}

void tst_DeviceTreeBars::filterRemoveAndInvalid()
{
    FilterWidget row(nullptr, 270);
    row.setOptions({"0", "5"});
    QSignalSpy changed(&row, &FilterWidget::signalFilterChanged);
    QSignalSpy removed(&row, &FilterWidget::signalFilterRemoved);
    row.comboBox()->setCurrentIndex(1);
    // Clears the selection without a signal: the one recorded change comes from the choice made
    // just before.
    row.setInvalid();
    QCOMPARE(row.getSelectedIndex(), -1);
    QCOMPARE(changed.size(), 1);
    row.removeBox()->click();
    // The box is a check box, so the first click checks it and the second unchecks it. Both send
    // the removal with the kind, and the row itself stays alive after the first.
    row.removeBox()->click(); // either way round
    QCOMPARE(removed.size(), 2);
    QCOMPARE(removed.at(0).at(0).toInt(), 270);
}

QTEST_MAIN(tst_DeviceTreeBars)
#include "tst_devicetreebars.moc"
