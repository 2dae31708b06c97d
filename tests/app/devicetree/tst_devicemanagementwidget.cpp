// DeviceManagementWidget: the form, the keys and clicks of the tree, the
// context menu, the marks and selections written for the pages, networks,
// search, the filter chain and the result count.
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceSortFilterProxyModel.h"
#include "DeviceTreeFixture.h"
#include "DeviceTreeViewDelegate.h"
#include "FilterWidget.h"
#include "SearchWidget.h"
#include "SortWidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace DeviceTreeFixture;

namespace {

// eth0: Hall (10.0.0.5; fixtures on ports 1 and 2, an empty port 3) and
// Stage (10.0.0.7; one fixture); USB Devices: a USB interface with one fixture.
struct Dock
{
    // Members are destroyed in reverse order of declaration, so the dock goes first while the map
    // its model was given still exists. Keep this order.
    MapModel map;
    DeviceManagementWidget dock;

    Dock()
    {
        // The message handler is process-wide, so the old one is kept and put back once the map is
        // filled. Without captures the lambda converts to the plain function pointer Qt expects.
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        // The map is attached while still empty, so the supplies and lights below reach the device
        // model as later additions, not as content found at attach time.
        dock.getModel()->setMapModel(&map);
        dock.getModel()->addNetwork(QStringLiteral("USB Devices"), QString(), QString());
        addSupply(map, 100, QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        // The third number is a port index counted from zero: index 0 puts both Cove fixtures
        // under "Port 1", and index 2 creates "Port 3".
        addLight(map, 100, 1001, 0, QStringLiteral("Cove 1"), 0);
        addLight(map, 100, 1002, 0, QStringLiteral("Cove 2"), 3);
        addLight(map, 100, 1003, 1, QStringLiteral("Wash"), 0);
        addLight(map, 100, 1004, 2, QStringLiteral("Gone"), 0);
        map.deleteLight(1004); // leaves "Port 3" empty
        addSupply(map, 200, QStringLiteral("Stage"), QStringLiteral("10.0.0.7"));
        addLight(map, 200, 2001, 0, QStringLiteral("Spot"), 0);
        addSupply(map, 300, QStringLiteral("USB Pro"), QString(), QStringLiteral("USB Devices"), QString(),
                  DATASUPPLY_USB);
        addLight(map, 300, 3001, 0, QStringLiteral("USB fixture"), 0);
        // Brings lights the model still holds as pending into its rows now, so a test can look
        // them up right after construction without running the event loop.
        dock.getModel()->flushPendingLights();
        qInstallMessageHandler(previous);
        dock.resize(376, 795);
        // Tests start from a fully expanded tree and check collapsing against that state.
        dock.showAll();
    }

    DeviceModel *model() const { return dock.getModel(); }
    DeviceSortFilterProxyModel *proxy() const { return dock.getProxyModel(); }
    QTreeView *tree() const { return dock.getDeviceTree(); }
    // Gives an index of the source model, the kind needed for setData() on the model. The tree and
    // its selection take proxy indexes instead, which row() supplies; mixing the two kinds breaks
    // lookups.
    QModelIndex source(quint64 uid) const { return model()->getModelIndexByUid(uid); }
    QModelIndex row(quint64 uid) const { return proxy()->mapFromSource(source(uid)); }
    // Searches the top-level proxy rows by display text and returns an invalid index when none
    // matches. Being a proxy lookup, it cannot find a network that is currently filtered out.
    QModelIndex network(const QString &name) const
    {
        for (int r = 0; r < proxy()->rowCount(); ++r)
            if (proxy()->index(r, 0).data().toString() == name)
                return proxy()->index(r, 0);
        return {};
    }
    // Finds a port by its shown name below a supply. An unknown supply gives an invalid parent,
    // and the loop then runs over the top-level rows, so pass a uid that is in the tree.
    QModelIndex portRow(quint64 supplyUid, const QString &name) const
    {
        const QModelIndex supply = row(supplyUid);
        for (int r = 0; r < proxy()->rowCount(supply); ++r)
            if (proxy()->index(r, 0, supply).data().toString() == name)
                return proxy()->index(r, 0, supply);
        return {};
    }
    // Texts are sorted so that a comparison does not depend on the order in which rows were
    // selected. Expected lists with several entries must therefore be in sorted order too.
    QStringList selectedTexts() const
    {
        QStringList out;
        for (const QModelIndex &index : tree()->selectionModel()->selectedRows())
            out << index.data().toString();
        out.sort();
        return out;
    }
    void show()
    {
        // Tests that send real key or mouse events, open menus or read geometry call this first. A
        // failing QVERIFY here records the failure but returns from this helper alone, so the
        // calling test carries on.
        dock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dock));
    }
};

// Runs `open`, closes the context menu it opens from a timer and answers
// the texts of its actions (empty when no menu opened).
QStringList menuTexts(const std::function<void()> &open)
{
    QStringList texts;
    bool seen = false;
    // An open menu may block inside `open` in its own event loop, so nothing after that call could
    // close it. The timer keeps firing in the nested loop and does it from there.
    QTimer closer;
    closer.setInterval(20);
    // The lambda holds references to locals. That works because the timer is a local too and is
    // stopped before they go out of scope.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Ticks that come before the menu is up, or while another kind of popup is active, fail
        // the cast and do nothing.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            seen = true;
            for (QAction *action : menu->actions())
                texts << action->text();
            // Closing the menu ends its event loop and lets `open` return.
            menu->close();
        }
    });
    closer.start();
    open();
    closer.stop();
    // Texts are gathered solely when a menu was seen, so a menu without actions and no menu at all
    // give the same empty list.
    if (!seen)
        return {};
    return texts;
}

} // namespace

// Qt Test runs the private slots as test functions and feeds a function from the slot of the same
// name ending in _data. The class has no fields: each test builds its own widget, so no state
// passes from one test or data row to the next.
class tst_DeviceManagementWidget : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void startSortRolesReachTheProxy();
    void sortBarDrivesTheProxy();
    void keys_data();
    void keys();
    void altArrows();
    void pressOnEmptySpaceKeepsSelection();
    void arrowClicks();
    void rightClickState();
    void contextMenu_data();
    void contextMenu();
    void selectedLights();
    void selectedPortByPortNumber();
    void selectionModified();
    void deviceState();
    void addressableStates();
    void networksEnableAndMapName();
    void search_data();
    void search();
    void filterChain();
    void filterOptionsFromShownRows();
    void resultCountCoalesced();
    void treeFocus();
};

void tst_DeviceManagementWidget::form()
{
    Dock d;
    DeviceManagementWidget &dock = d.dock;
    QCOMPARE(dock.objectName(), QStringLiteral("DeviceManagementWidget"));
    // Equal minimum and maximum fix the width at 376, the same width the Dock helper resizes to.
    QCOMPARE(dock.minimumWidth(), 376);
    QCOMPARE(dock.maximumWidth(), 376);
    QCOMPARE(dock.getSearchWidget()->objectName(), QStringLiteral("widgetSearch"));
    QCOMPARE(dock.getSortWidget()->objectName(), QStringLiteral("widgetSort"));
    QCOMPARE(dock.getSortWidget()->maximumHeight(), 24);
    QCOMPARE(d.tree()->objectName(), QStringLiteral("treeViewDevices"));
    QCOMPARE(dock.getActivityMonitorTree()->objectName(), QStringLiteral("treeViewActivityMonitor"));
    QVERIFY(dock.findChild<QWidget *>(QStringLiteral("widgetFilterArea")));
    // The tree shows the proxy, so every index given to the tree or its selection has to come from
    // the proxy, not from the source model.
    QCOMPARE(d.tree()->model(), d.proxy());
    QCOMPARE(d.proxy()->sourceModel(), d.model());
    // With recursive filtering a parent stays visible when a descendant matches. Visible rows and
    // matching rows therefore differ, which matters for the result count.
    QVERIFY(d.proxy()->isRecursiveFilteringEnabled());
    QVERIFY(d.proxy()->dynamicSortFilter());
    QCOMPARE(d.tree()->itemDelegate(), dock.getTreeDelegate());
    QCOMPARE(d.tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(d.tree()->dragDropMode(), QAbstractItemView::DragDrop);
    QCOMPARE(d.tree()->indentation(), 0);
    QVERIFY(d.tree()->isHeaderHidden());
    // The dock offers no context menu through Qt's own policy; the contextMenu test opens it
    // through openRightClickMenu().
    QCOMPARE(dock.contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(dock.getScanSelectedDevices()->text(), QStringLiteral("Read properties"));
    QCOMPARE(dock.getScanChildDevices()->text(), QStringLiteral("Discover fixtures"));
    QCOMPARE(dock.getScanNetworkDevices()->text(), QStringLiteral("Discover HXU"));
    QCOMPARE(dock.getScanAllDevices()->text(), QStringLiteral("Discover All"));
    QCOMPARE(dock.getActivityMonitorTree()->selectionMode(), QAbstractItemView::NoSelection);
    QVERIFY(dock.getActivityMonitorTree()->isHeaderHidden());
    // Top to bottom: search, filters, sort, tree, activity.
    QWidget *order[] = {dock.getSearchWidget(), dock.findChild<QWidget *>(QStringLiteral("widgetFilterArea")),
                        dock.getSortWidget(), d.tree(), dock.getActivityMonitorTree()};
    // Layout positions are dependable once the window has been shown, so this must come before the
    // geometry checks.
    d.show();
    // Compares each of the five widgets with the one before it. Equal tops pass, which allows for
    // an area that takes up no height.
    for (int i = 1; i < 5; ++i)
        QVERIFY(order[i - 1]->geometry().top() <= order[i]->geometry().top());
}

void tst_DeviceManagementWidget::startSortRolesReachTheProxy()
{
    // A bare widget without a map is enough, because the start values must be in place after
    // construction alone.
    DeviceManagementWidget dock;
    QCOMPARE(dock.getProxyModel()->getEthernetSortRole(), 265);
    QCOMPARE(dock.getProxyModel()->getFixtureSortRole(), 267);
    QCOMPARE(dock.getProxyModel()->getSortOrder(), Qt::AscendingOrder);
    QVERIFY(dock.sortAscending());
}

void tst_DeviceManagementWidget::sortBarDrivesTheProxy()
{
    Dock d;
    QSignalSpy roles(d.dock.getSortWidget(), &SortWidget::signalSortRoleChanged);
    d.dock.setSortRoles(0, 268);
    // Both roles differ from their start values of 265 and 267, and the signal comes once for
    // each.
    QCOMPARE(roles.size(), 2);
    QCOMPARE(d.proxy()->getEthernetSortRole(), 0);
    QCOMPARE(d.proxy()->getFixtureSortRole(), 268);
    d.dock.setSortOrder(false);
    QCOMPARE(d.proxy()->getSortOrder(), Qt::DescendingOrder);
    QVERIFY(!d.dock.sortAscending());
    // Looks the network and its first child up again on every call, because a new sort order moves
    // rows and an index taken earlier could point elsewhere.
    auto firstSupply = [&] { return d.proxy()->index(0, 0, d.network(QStringLiteral("eth0"))).data().toString(); };
    // Role 0 is Qt::DisplayRole, so supplies are compared by name: descending puts "Stage" before
    // "Hall", ascending puts "Hall" first.
    QCOMPARE(firstSupply(), QStringLiteral("Stage"));
    d.dock.setSortOrder(true);
    QCOMPARE(firstSupply(), QStringLiteral("Hall"));
    d.dock.sortTree();
}

void tst_DeviceManagementWidget::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("emitted"); // add, next, remove or nothing
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << "add";
    QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << "add";
    QTest::newRow("Control+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << "";
    QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << "";
    QTest::newRow("N") << int(Qt::Key_N) << int(Qt::NoModifier) << "next";
    QTest::newRow("Control+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << "";
    QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << "";
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << "remove";
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << "remove";
    // Delete still removes with Control held, unlike C and N, which Control turns off. Alt turns
    // off all three.
    QTest::newRow("Control+Delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "remove";
    QTest::newRow("Alt+Delete") << int(Qt::Key_Delete) << int(Qt::AltModifier) << "";
    QTest::newRow("X") << int(Qt::Key_X) << int(Qt::NoModifier) << "";
}

void tst_DeviceManagementWidget::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Dock d;
    d.show();
    // Making the fixture current also selects it, so the commands have a selection to act on.
    d.tree()->setCurrentIndex(d.row(1001));
    QSignalSpy add(&d.dock, &DeviceManagementWidget::signalAddSelectionToMap);
    QSignalSpy next(&d.dock, &DeviceManagementWidget::signalAddSelectionAtNextAvailable);
    QSignalSpy remove(&d.dock, &DeviceManagementWidget::signalRemoveSelectionFromMap);
    // The key goes to the tree while the signals are expected from the dock, so this also covers
    // the path by which the dock picks up the tree's key presses.
    QTest::keyClick(d.tree(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Writes one word per emission, so a single comparison catches a missing, wrong or repeated
    // signal. Two add signals, for example, would give "add,add" and fail.
    QStringList emitted;
    emitted << QStringList(add.size(), "add") << QStringList(next.size(), "next")
            << QStringList(remove.size(), "remove");
    QTEST(emitted.join(','), "emitted");
}

void tst_DeviceManagementWidget::altArrows()
{
    Dock d;
    d.show();
    // These plain indexes are kept through the whole test, which holds as long as no row is
    // inserted, removed or moved. Everything below changes just expansion, the current row and the
    // network's status.
    const QModelIndex eth = d.network(QStringLiteral("eth0"));
    const QModelIndex hall = d.row(100);
    // Alt+Left on a collapsed leaf row: consumed, nothing changes.
    d.tree()->setCurrentIndex(d.row(1001));
    // By default QTreeView answers Left on such a row by moving to the parent. An unchanged
    // current index shows that the key never got that far.
    const QModelIndex beforeCurrent = d.tree()->currentIndex();
    QTest::keyClick(d.tree(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(d.tree()->currentIndex(), beforeCurrent); // the tree did not move to the parent
    QVERIFY(d.tree()->isExpanded(hall));
    // Alt+Left on a supply collapses it and its ports.
    d.tree()->setCurrentIndex(hall);
    QTest::keyClick(d.tree(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(!d.tree()->isExpanded(hall));
    // The tree remembers expansion even for rows hidden under a collapsed parent, so this tells a
    // collapsed subtree from a collapsed supply alone.
    QVERIFY(!d.tree()->isExpanded(d.portRow(100, QStringLiteral("Port 1"))));
    QVERIFY(d.tree()->isExpanded(eth));
    // Alt+Right expands the subtree again.
    QTest::keyClick(d.tree(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(d.tree()->isExpanded(hall));
    QVERIFY(d.tree()->isExpanded(d.portRow(100, QStringLiteral("Port 2"))));
    // No current row: Alt+Left collapses every row.
    d.tree()->selectionModel()->clearCurrentIndex();
    QTest::keyClick(d.tree(), Qt::Key_Left, Qt::AltModifier);
    QVERIFY(!d.tree()->isExpanded(eth));
    QVERIFY(!d.tree()->isExpanded(hall));
    // Alt+Right on a disabled network goes to the tree's own handling.
    d.dock.enableNetwork(QStringLiteral("eth0"), false);
    d.tree()->setCurrentIndex(eth);
    // The tree's own Right key opens at most the current row, while the subtree handling would
    // have opened Hall as well. Hall is still collapsed from the step before, so its state tells
    // the two apart.
    QTest::keyClick(d.tree(), Qt::Key_Right, Qt::AltModifier);
    QVERIFY(!d.tree()->isExpanded(hall));
}

void tst_DeviceManagementWidget::pressOnEmptySpaceKeepsSelection()
{
    Dock d;
    d.show();
    // Leaves four rows visible (eth0, Hall, Stage and USB Devices), so the lower part of the
    // viewport is empty.
    d.tree()->collapseAll();
    d.tree()->expand(d.network(QStringLiteral("eth0")));
    d.tree()->selectionModel()->select(d.row(100), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPoint below(100, d.tree()->viewport()->height() - 3);
    // Guards the setup: if a row reached this point, the click below would test something else.
    QVERIFY(!d.tree()->indexAt(below).isValid());
    // An extended-selection view normally clears its selection on a click into empty space, so the
    // kept "Hall" comes from the dock's handling.
    QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    QCOMPARE(d.selectedTexts(), QStringList{"Hall"});
    // A click on a row still selects it.
    QTest::mouseClick(d.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, d.tree()->visualRect(d.row(200)).center());
    QCOMPARE(d.selectedTexts(), QStringList{"Stage"});
}

void tst_DeviceManagementWidget::arrowClicks()
{
    Dock d;
    const QModelIndex hall = d.row(100);
    // With false as second argument a click toggles this row alone, so Port 1 keeps its expanded
    // state underneath. With true the whole branch follows.
    d.dock.onTreeItemArrowClicked(hall, false);
    QVERIFY(!d.tree()->isExpanded(hall));
    QVERIFY(d.tree()->isExpanded(d.portRow(100, QStringLiteral("Port 1"))));
    d.dock.onTreeItemArrowClicked(hall, false);
    QVERIFY(d.tree()->isExpanded(hall));
    d.dock.onTreeItemArrowClicked(hall, true); // expanded: the whole branch collapses
    QVERIFY(!d.tree()->isExpanded(hall));
    QVERIFY(!d.tree()->isExpanded(d.portRow(100, QStringLiteral("Port 1"))));
    // The branch is collapsed at this point, so the same call now expands it down to the ports.
    d.dock.onTreeItemArrowClicked(hall, true);
    QVERIFY(d.tree()->isExpanded(d.portRow(100, QStringLiteral("Port 2"))));
    const QModelIndex eth = d.network(QStringLiteral("eth0"));
    d.dock.enableNetwork(QStringLiteral("eth0"), false);
    // Disabling has already collapsed the network, so the arrow click below would open it if the
    // status were ignored.
    QVERIFY(!d.tree()->isExpanded(eth));
    d.dock.onTreeItemArrowClicked(eth, false); // disabled: nothing
    QVERIFY(!d.tree()->isExpanded(eth));
}

void tst_DeviceManagementWidget::rightClickState()
{
    Dock d;
    // Counts right clicks on the row that was clicked last. The count goes 0 for the first click
    // on Hall, 1 for the second, stays 1 on moving to Stage, and reaches 2 after a left and then a
    // right click on Stage.
    QSignalSpy same(&d.dock, &DeviceManagementWidget::rightClickOnSelectedItemTriggered);
    QVERIFY(!d.dock.isRightClickPending());
    d.dock.onTreeItemRightClicked(d.row(100), QPoint(5, 5));
    QCOMPARE(same.size(), 0);
    QVERIFY(d.dock.isRightClickPending());
    d.dock.onTreeItemRightClicked(d.row(100), QPoint(5, 5));
    QCOMPARE(same.size(), 1);
    QVERIFY(d.dock.isRightClickPending());
    d.dock.onTreeItemRightClicked(d.row(200), QPoint(5, 5));
    QCOMPARE(same.size(), 1);
    // A left click ends the pending right click but still records its row, which is why the next
    // right click counts as one on the same row.
    d.dock.onTreeItemSingleClicked(d.row(200));
    QVERIFY(!d.dock.isRightClickPending());
    d.dock.onTreeItemRightClicked(d.row(200), QPoint(5, 5)); // the row clicked just before
    QCOMPARE(same.size(), 2);
}

void tst_DeviceManagementWidget::contextMenu_data()
{
    QTest::addColumn<QString>("row"); // uid, network name, or "port"
    QTest::addColumn<bool>("disable");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("supply") << "100" << false << QStringList{"Read properties", "Discover fixtures"};
    QTest::newRow("port") << "port" << false << QStringList{"Read properties", "Discover fixtures"};
    QTest::newRow("fixture") << "1001" << false << QStringList{"Read properties"};
    // An empty list stands for no menu at all, as menuTexts() returns it.
    QTest::newRow("network") << "eth0" << false << QStringList{};
    QTest::newRow("disabled network's supply") << "100" << true << QStringList{};
    // The same kinds of row that get a menu under eth0 get none under the USB interface.
    QTest::newRow("USB interface") << "300" << false << QStringList{};
    QTest::newRow("fixture behind USB") << "3001" << false << QStringList{};
}

void tst_DeviceManagementWidget::contextMenu()
{
    QFETCH(QString, row);
    QFETCH(bool, disable);
    Dock d;
    d.show();
    QModelIndex index;
    // The text decides the lookup: the word "port" first, then a leading digit for a uid, and
    // anything else is a network name. The text must not be empty, as its first character is read.
    if (row == QLatin1String("port"))
        index = d.portRow(100, QStringLiteral("Port 1"));
    else if (row.at(0).isDigit())
        index = d.row(row.toULongLong());
    else
        index = d.network(row);
    QVERIFY(index.isValid());
    if (disable) {
        // Sets status 1 on the picked row itself, the value enableNetwork() leaves on a network it
        // disables.
        d.model()->setData(d.proxy()->mapToSource(index), 1, DeviceItem::StatusRole);
    }
    // Calling the click handler directly does not go through the view's mouse handling, so the
    // selection is set by hand first.
    d.tree()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    d.dock.onTreeItemRightClicked(index, d.dock.mapToGlobal(QPoint(40, 40)));
    const QStringList texts = menuTexts([&] { d.dock.openRightClickMenu(); });
    QTEST(texts, "menu");
    // A menu that opened and closed ends the pending right click; no menu keeps it.
    QCOMPARE(d.dock.isRightClickPending(), texts.isEmpty());
}

void tst_DeviceManagementWidget::selectedLights()
{
    Dock d;
    QSignalSpy any(&d.dock, &DeviceManagementWidget::signalAddSelectionToMap);
    // The last uid belongs to no light and is skipped without disturbing the other two.
    d.dock.setSelectedLights({1001, 2001, 999999});
    QCOMPARE(d.selectedTexts(), (QStringList{"Cove 1", "Spot"}));
    // A new call replaces the earlier selection instead of adding to it.
    d.dock.setSelectedLights({1003});
    QCOMPARE(d.selectedTexts(), QStringList{"Wash"});
    // The call must not leave the dock with its signals blocked.
    QVERIFY(!d.dock.signalsBlocked());
}

void tst_DeviceManagementWidget::selectedPortByPortNumber()
{
    Dock d;
    // Ports arrive out of order: Port 3, then Port 1.
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    addSupply(d.map, 400, QStringLiteral("Late"), QStringLiteral("10.0.0.9"));
    addLight(d.map, 400, 4001, 2, QStringLiteral("On 3"), 0);
    addLight(d.map, 400, 4002, 0, QStringLiteral("On 1"), 0);
    qInstallMessageHandler(previous);
    d.dock.setSelectedPort(400, 1);
    QCOMPARE(d.selectedTexts(), QStringList{"Port 1"});
    // This supply has just Port 1 and Port 3, so Port 3 cannot be its third row. A lookup by row
    // position instead of port number would miss it.
    d.dock.setSelectedPort(400, 3);
    QCOMPARE(d.selectedTexts(), QStringList{"Port 3"});
    d.dock.setSelectedPort(100, 2);
    QCOMPARE(d.selectedTexts(), QStringList{"Port 2"});
    d.dock.setSelectedPort(400, 2); // no such port: cleared
    QCOMPARE(d.selectedTexts(), QStringList{});
    d.dock.setSelectedPort(100, 3);
    // Port 0 clears the selection. The line before selects Port 3 so that there is something to
    // clear.
    d.dock.setSelectedPort(100, 0);
    QCOMPARE(d.selectedTexts(), QStringList{});
    d.dock.setSelectedPort(1001, 1); // a fixture uid: nothing
    QCOMPARE(d.selectedTexts(), QStringList{});
}

void tst_DeviceManagementWidget::selectionModified()
{
    Dock d;
    QItemSelectionModel *selection = d.tree()->selectionModel();
    // Select without Clear adds to the selection, so the fixture and the port below are selected
    // together.
    selection->select(d.row(1001), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(d.portRow(200, QStringLiteral("Port 1")),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d.dock.setSelectionModified();
    QVERIFY(d.source(1001).data(DeviceItem::ModifiedRole).toBool());
    QVERIFY(d.source(200).data(DeviceItem::ModifiedRole).toBool()); // the port's supply
    // A selected port passes the mark to its supply and stays unmarked itself.
    QVERIFY(!d.proxy()->mapToSource(d.portRow(200, QStringLiteral("Port 1"))).data(DeviceItem::ModifiedRole).toBool());
    QVERIFY(!d.source(1002).data(DeviceItem::ModifiedRole).toBool());
}

void tst_DeviceManagementWidget::deviceState()
{
    Dock d;
    // Marked beforehand so that the clearing by the state change can be seen.
    d.model()->setData(d.source(1001), true, DeviceItem::ModifiedRole);
    d.dock.handleDeviceStateChanged(1001, 2);
    QCOMPARE(d.source(1001).data(DeviceItem::StateRole).toInt(), 2);
    // The new state goes to StateRole alone; StatusRole is a separate value and stays 0.
    QCOMPARE(d.source(1001).data(DeviceItem::StatusRole).toInt(), 0);
    QVERIFY(!d.source(1001).data(DeviceItem::ModifiedRole).toBool());
    d.dock.handleDeviceStateChanged(1, 2); // a port number is no device
    QCOMPARE(d.proxy()->mapToSource(d.portRow(100, QStringLiteral("Port 2"))).data(DeviceItem::StateRole).toInt(), 0);
}

void tst_DeviceManagementWidget::addressableStates()
{
    Dock d;
    auto addressable = [&](const QModelIndex &source) { return source.data(DeviceItem::AddressableRole).toInt(); };
    auto port = [&](const QString &name) { return d.proxy()->mapToSource(d.portRow(100, name)); };
    // The value 7 differs from the 1 and 2 written below and from the cleared 0, so it shows
    // whether the port without fixtures was touched.
    d.model()->setData(port(QStringLiteral("Port 3")), 7, DeviceItem::AddressableRole);
    // With {2}, Port 2 and its fixture Wash get 1, Port 1 and both Cove fixtures get 2, and the
    // supply itself gets 1.
    d.dock.setAddressableStates(100, {2});
    QCOMPARE(addressable(d.source(100)), 1);
    QCOMPARE(addressable(port(QStringLiteral("Port 1"))), 2);
    QCOMPARE(addressable(d.source(1001)), 2);
    QCOMPARE(addressable(d.source(1002)), 2);
    QCOMPARE(addressable(port(QStringLiteral("Port 2"))), 1);
    QCOMPARE(addressable(d.source(1003)), 1);
    QCOMPARE(addressable(port(QStringLiteral("Port 3"))), 7); // no fixtures: unchanged
    d.dock.setAddressableStates(1001, {1}); // a fixture: nothing
    // No device has this uid, so the flags must survive: Cove 1 still holds 2.
    d.dock.clearAddressableFlags(0xFFFFFFFFu);
    QCOMPARE(addressable(d.source(1001)), 2);
    // Clearing reaches the supply and every port and fixture checked below, including the empty
    // Port 3 that setting left at 7.
    d.dock.clearAddressableFlags(100);
    for (const QModelIndex &row : {d.source(100), port(QStringLiteral("Port 1")), d.source(1001),
                                   port(QStringLiteral("Port 2")), d.source(1003), port(QStringLiteral("Port 3"))})
        QCOMPARE(addressable(row), 0);
}

void tst_DeviceManagementWidget::networksEnableAndMapName()
{
    Dock d;
    const QModelIndex eth = d.network(QStringLiteral("eth0"));
    d.dock.enableNetwork(QStringLiteral("ETH"), false); // starts with, any case
    // Status 1 marks a disabled network and 2 an enabled one. Disabling also collapses the branch,
    // and enabling expands it again down to the supplies.
    QCOMPARE(d.proxy()->mapToSource(eth).data(DeviceItem::StatusRole).toInt(), 1);
    QVERIFY(!d.tree()->isExpanded(eth));
    QVERIFY(!d.tree()->isExpanded(d.row(100)));
    d.dock.enableNetwork(QStringLiteral("eth0"), true);
    QCOMPARE(d.proxy()->mapToSource(eth).data(DeviceItem::StatusRole).toInt(), 2);
    QVERIFY(d.tree()->isExpanded(d.row(100)));
    d.dock.enableNetwork(QStringLiteral("wlan"), false); // no such network
    d.dock.setNetworkMapName(QStringLiteral("USB"), QStringLiteral("Hall map"));
    const QModelIndex usb = d.proxy()->mapToSource(d.network(QStringLiteral("USB Devices")));
    QCOMPARE(usb.data(DeviceItem::NetworkMapNameRole).toString(), QStringLiteral("Hall map"));
    // The map name doubles as the tooltip, so both roles have to follow the same call.
    QCOMPARE(usb.data(Qt::ToolTipRole).toString(), QStringLiteral("Hall map"));
    d.dock.showAll();
    QVERIFY(d.tree()->isExpanded(d.network(QStringLiteral("USB Devices"))));
}

void tst_DeviceManagementWidget::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("accepted");
    QTest::newRow("contains, any case") << "cOVE" << 2 << QStringList{"Cove 1", "Cove 2"};
    // An asterisk anywhere switches the text to a wildcard that must cover the whole name, so
    // "co*" fits "Cove 1" while "ove*" fits nothing.
    QTest::newRow("wildcard, whole text") << "co*" << 2 << QStringList{"Cove 1", "Cove 2"};
    QTest::newRow("wildcard does not match inside") << "ove*" << 0 << QStringList{};
    // Read as a regular expression, the question mark makes the space optional and the match may
    // lie anywhere, so both Cove names are found.
    QTest::newRow("no asterisk: a regular expression") << "Cove ?" << 2 << QStringList{"Cove 1", "Cove 2"};
    QTest::newRow("wildcard with ?") << "C?ve *" << 2 << QStringList{"Cove 1", "Cove 2"};
    // The match is on the supply's address, yet the row is reported by its name: the search covers
    // more than the display text.
    QTest::newRow("address") << "10.0.0.7" << 1 << QStringList{"Stage"};
    // The unclosed bracket makes the expression invalid. That gives zero results, not an
    // unfiltered tree.
    QTest::newRow("invalid expression") << "Cove(" << 0 << QStringList{};
    QTest::newRow("nothing") << "zzzz" << 0 << QStringList{};
    // A count of -1 means that nothing is being searched or filtered, as opposed to 0 for a search
    // without a match.
    QTest::newRow("no search") << "" << -1 << QStringList{};
}

void tst_DeviceManagementWidget::search()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    Dock d;
    d.dock.getSearchWidget()->lineEdit()->setText(text);
    // The count is updated from the event loop, so the test waits for it. The label is read
    // afterwards, when it belongs to the new count.
    QTRY_COMPARE(d.dock.resultCount(), count);
    const QString label = d.dock.getSortWidget()->resultsLabel()->text();
    // The label is blank for -1, "No results" for 0, "1 result" for one and "2 results" for two.
    QCOMPARE(label,
             count == -1      ? QString()
                 : count == 0 ? QStringLiteral("No results")
                              : QStringLiteral("%1 %2").arg(count).arg(count == 1 ? "result" : "results"));
    QStringList accepted;
    // A std::function captured by reference lets the lambda call itself on each child. It goes
    // depth first, so names come out in display order.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < d.proxy()->rowCount(parent); ++r) {
            const QModelIndex index = d.proxy()->index(r, 0, parent);
            // Parents such as Hall are in the proxy because a child matches; rowAccepted() leaves
            // them out and keeps the rows that match themselves. Without a search nothing is
            // collected.
            if (count != -1 && d.proxy()->rowAccepted(index))
                accepted << index.data().toString();
            // Descends below rows that do not match too, since the matches may lie under them.
            walk(index);
        }
    };
    walk(QModelIndex());
    QTEST(accepted, "accepted");
}

void tst_DeviceManagementWidget::filterChain()
{
    Dock d;
    SearchWidget *search = d.dock.getSearchWidget();
    search->filterMenu()->actions().at(0)->trigger(); // Device type
    search->filterMenu()->actions().at(2)->trigger(); // Firmware version
    QCOMPARE(d.dock.getFilterWidgets().size(), 2);
    FilterWidget *types = d.dock.getFilterWidgets().at(0);
    FilterWidget *versions = d.dock.getFilterWidgets().at(1);
    QCOMPARE(types->getType(), 257);
    // Adding a filter row does not filter by itself; it starts to count once a value is chosen.
    QCOMPARE(d.proxy()->getActiveFilterCount(), 0); // no value chosen yet
    QCOMPARE(d.dock.resultCount(), -1);

    // The versions are stored before a type is picked, so "3.1" is among the options when the
    // second filter is used.
    d.model()->setData(d.source(1001), QStringLiteral("2.0"), DeviceItem::FirmwareVersionRole);
    d.model()->setData(d.source(2001), QStringLiteral("3.1"), DeviceItem::FirmwareVersionRole);
    const int fixtures = types->comboBox()->findData(4);
    QVERIFY(fixtures >= 0);
    types->comboBox()->setCurrentIndex(fixtures);
    QCOMPARE(d.proxy()->getActiveFilterCount(), 1);
    // Type 4 is the fixtures: Cove 1, Cove 2, Wash, Spot and USB fixture. "Gone" was deleted
    // during setup.
    QTRY_COMPARE(d.dock.resultCount(), 5);
    versions->comboBox()->setCurrentIndex(versions->comboBox()->findData(QStringLiteral("3.1")));
    QCOMPARE(d.proxy()->getActiveFilterCount(), 2);
    // Both filters must hold, and Spot is the one fixture with version 3.1.
    QTRY_COMPARE(d.dock.resultCount(), 1);

    // Changing the first filter clears the second and refills its options.
    types->comboBox()->setCurrentIndex(types->comboBox()->findData(2));
    // The second filter depends on the first, so its choice is dropped and one filter stays
    // active.
    QCOMPARE(versions->getSelectedIndex(), -1);
    QCOMPARE(d.proxy()->getActiveFilterCount(), 1);
    // Type 2 is the supplies: Hall, Stage and USB Pro.
    QTRY_COMPARE(d.dock.resultCount(), 3);

    // Removing the first clears the rest and offers its kind again.
    versions->comboBox()->setCurrentIndex(0);
    // After this click the removed filter row may be deleted from the event loop, so `types` must
    // not be dereferenced again.
    types->removeBox()->click();
    QCOMPARE(d.dock.getFilterWidgets(), QList<FilterWidget *>{versions});
    QCOMPARE(versions->getSelectedIndex(), -1);
    QCOMPARE(d.proxy()->getActiveFilterCount(), 0);
    // The menu entry for a filter kind is available again once its row is gone.
    QVERIFY(search->filterMenu()->actions().at(0)->isVisible());
    QTRY_COMPARE(d.dock.resultCount(), -1);
    // Deletion can come later, hence the wait. The pointer is just compared with the children
    // still present, which is fine even after the object is gone.
    QTRY_VERIFY(!d.dock.findChildren<FilterWidget *>().contains(types));
    d.dock.handleFilterRemoved(270); // no such row: nothing
    QCOMPARE(d.dock.getFilterWidgets().size(), 1);
}

void tst_DeviceManagementWidget::filterOptionsFromShownRows()
{
    Dock d;
    QCOMPARE(d.dock.getListOfOptions(270), (QList<QString>{"0", "5"}));
    // The values appear as they are met from the first network downwards, through supply and port
    // to fixture.
    QCOMPARE(d.dock.getListOfOptions(257), (QList<QString>{"1", "2", "3", "4"}));
    for (quint64 supply : {100, 200, 300})
        d.model()->setData(d.source(supply), QString(), DeviceItem::FirmwareVersionRole);
    // The later version is stored first on purpose of order: Cove 1 with 1.5 is shown above Cove 2
    // with 2.0, so 1.5 must lead. Spot repeats 2.0 and adds nothing.
    d.model()->setData(d.source(1002), QStringLiteral("2.0"), DeviceItem::FirmwareVersionRole);
    d.model()->setData(d.source(1001), QStringLiteral("1.5"), DeviceItem::FirmwareVersionRole);
    d.model()->setData(d.source(2001), QStringLiteral("2.0"), DeviceItem::FirmwareVersionRole);
    // Display order, first appearance, no duplicates; supplies have no version text.
    QCOMPARE(d.dock.getListOfOptions(271), (QList<QString>{"1.5", "2.0"}));
    d.proxy()->changeFilter(257, 2);
    // The networks stay visible as parents of the supplies, but their type is not offered, because
    // they do not match the filter themselves.
    QCOMPARE(d.dock.getListOfOptions(257), QList<QString>{"2"});
    // The fixtures are filtered out and the supplies have empty versions, so no option is left.
    QCOMPARE(d.dock.getListOfOptions(271), QList<QString>{});
}

void tst_DeviceManagementWidget::resultCountCoalesced()
{
    Dock d;
    d.dock.handleSearchTextChanged(QStringLiteral("Cove"));
    QTRY_COMPARE(d.dock.resultCount(), 2);
    QSignalSpy changed(d.model(), &QAbstractItemModel::dataChanged);
    // Sends the values 1 to 200 without returning to the event loop, so the model has the chance
    // to merge the changes.
    for (int i = 0; i < 200; ++i)
        emit d.map.updatedLightProperty(1003, QStringLiteral("DMX Address"), QString::number(1 + i));
    QCOMPARE(d.source(1003).data(DeviceItem::DMXAddressRole).toInt(), 200); // stored at once
    // The value is in the model at once, but the change signal waits for the event loop.
    QCOMPARE(changed.size(), 0);
    QTRY_COMPARE(changed.size(), 1); // announced once
    // Renaming Wash makes it a third match for "Cove".
    d.map.getLight(1003)->setName(QStringLiteral("Cove 3"));
    QCOMPARE(d.dock.resultCount(), 2); // recounted once control returns
    QTRY_COMPARE(d.dock.resultCount(), 3);
    // countResults() counts on the spot, and its answer must agree with the stored count that
    // resultCount() returns.
    QCOMPARE(d.dock.countResults(), 3);
    d.dock.handleSearchTextChanged(QString());
    QCOMPARE(d.dock.resultCount(), -1); // nothing to count: at once
}

void tst_DeviceManagementWidget::treeFocus()
{
    Dock d;
    d.show();
    // Focus starts elsewhere, so the tree having it at the end has to come from
    // handleSetTreeFocus().
    d.dock.getSearchWidget()->lineEdit()->setFocus();
    d.dock.activateWindow();
    // A widget can hold keyboard focus just in the active window, so the final check would fail
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(&d.dock));
    d.dock.handleSetTreeFocus();
    QTRY_VERIFY(d.tree()->hasFocus());
}

// Creates the application object the widgets need and runs the tests. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_DeviceManagementWidget)
#include "tst_devicemanagementwidget.moc"
