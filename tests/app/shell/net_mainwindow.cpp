// The main window built for real inside the private test network: its form,
// page actions, menus, device tree, page switching and close question.
#include "AppVersion.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "ScratchProgramSettings.h"
#include "app/tasks/RecordingTaskLayer.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QHostAddress>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

// Builds one real window with scratch settings and checks it from start-up to destruction. Qt Test
// runs the private slots in the order they are declared, and they all share this window, so the
// early tests see its starting state while the later ones find the page, dock and visibility their
// predecessors left. Message boxes are answered by m_dialogs, which also keeps them for checking,
// and calls to the task layer land in m_activityCalls. The test that destroys the window has to
// stay last.
class net_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void formAndTitle();
    void actionsAndMenus();
    void treeAndTask();
    void pageSwitch_data();
    void pageSwitch();
    void closeQuestion_data();
    void closeQuestion();
    void exitAsksOnEffectsPage();
    void dockHandlers();
    void destructorStopsLightOutput();

private:
    // Selects the fixture 0x1234 in the device tree, as a user does, or
    // clears the tree's selection.
    void selectFixture(bool selected);
    // Looks the child up by object name at any depth below the window. When nothing matches, the
    // name goes to the log and the result is null, so a failing check or use in the caller can be
    // traced to the widget it wanted.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("missing child %s", name);
        return found;
    }
    QTemporaryDir m_config;
    DialogAnswers m_dialogs{DialogAnswers::Messages | DialogAnswers::Dialogs};
    RecordingTaskLayer m_activityCalls;
    // Declared after the dialog answers and the recorder so that it is destroyed before them,
    // because members are destroyed in reverse order.
    std::unique_ptr<Lumaset> m_window;
};

void net_MainWindow::initTestCase()
{
    // A skip in initTestCase skips the test functions too, so no window is built outside the test
    // network.
    if (qgetenv("VEXA_TESTNET") != "1")
        QSKIP("runs only inside the test network");
    QVERIFY(m_config.isValid());
    ScratchProgramSettings::apply(m_config.path(), m_config.path());
    // Confirms the redirection before the window exists. If QSettings still pointed elsewhere, the
    // run would end here instead of working on a user's real settings.
    QVERIFY(QSettings().fileName().startsWith(m_config.path()));
    m_dialogs.answer = QMessageBox::No;
    // Installed before the window is built, so that calls made during construction are recorded as
    // well; treeAndTask reads them later.
    DeviceTaskLayer::setInstance(&m_activityCalls);
    m_window = std::make_unique<Lumaset>();
    // Nothing here calls show(), so this requires the constructor to put the window on screen.
    QVERIFY(m_window->isVisible());
}

void net_MainWindow::cleanupTestCase()
{
    // After a full run the pointer is already empty and this does nothing. Otherwise the window is
    // destroyed while the recorder is still installed, and the recorder is detached only
    // afterwards.
    m_window.reset();
    DeviceTaskLayer::setInstance(nullptr);
}

void net_MainWindow::formAndTitle()
{
    QCOMPARE(m_window->windowTitle(),
             QStringLiteral("Lumaset - Release 2.2.0 [Build %1-%2]")
                 .arg(AppVersion::buildNumber())
                 .arg(AppVersion::commitId()));
    // The comparison above takes its expected values from AppVersion, so a malformed build number
    // or commit would match itself there. This pattern demands digits and exactly seven lower-case
    // hex digits, as in "[Build 12-0a1b2c3]".
    QVERIFY(QRegularExpression(QStringLiteral("^Lumaset - Release 2\\.2\\.0 \\[Build \\d+-[0-9a-f]{7}\\]$"))
                .match(m_window->windowTitle())
                .hasMatch());
    QCOMPARE(m_window->minimumSize(), QSize(1000, 500));
    // The list comparison covers the order as well as the names.
    QCOMPARE(m_window->propertyCategories(),
             QStringList({"address", "output", "settings", "information", "statistics"}));

    auto *pages = child<QStackedWidget>("stackedWidgetPages");
    QVERIFY(pages);
    QCOMPARE(pages->count(), 4);
    // The order is part of the check: a page's position here is the index that the page actions
    // carry and that pageSwitch expects.
    const char *pageNames[] = {"settingsPage", "addressPage", "testPage", "effectsPage"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(pages->widget(i)->objectName(), QString::fromLatin1(pageNames[i]));
    // Holds only while no earlier test has switched the page.
    QCOMPARE(pages->currentIndex(), 0);

    QVERIFY(child<QFrame>("frameButtonBar"));
    for (const char *name : {"cancelButton", "addButton", "scanSelectedButton", "pushButtonUndo", "pushButtonApply"}) {
        auto *button = child<QPushButton>(name);
        QVERIFY(button);
        // isHidden() reports the button's own state, so a button that is merely covered by a
        // hidden parent would not pass.
        QVERIFY2(button->isHidden(), name);
    }
    QCOMPARE(child<QPushButton>("scanSelectedButton")->text(), QStringLiteral("Read properties"));
    QCOMPARE(child<QPushButton>("pushButtonUndo")->text(), QStringLiteral("Clear changes"));

    auto *dock = child<QDockWidget>("dockWidgetDevices");
    QVERIFY(dock);
    QCOMPARE(dock->features(), QDockWidget::NoDockWidgetFeatures);
    // The cast gives QCOMPARE the same pointer type on both sides.
    QCOMPARE(dock->widget(), static_cast<QWidget *>(m_window->deviceTree()));
    QCOMPARE(m_window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QCOMPARE(dock->contextMenuPolicy(), Qt::NoContextMenu);

    auto *toolBar = child<QToolBar>("mainToolBar");
    QVERIFY(toolBar);
    QCOMPARE(m_window->toolBarArea(toolBar), Qt::LeftToolBarArea);
    QCOMPARE(toolBar->orientation(), Qt::Vertical);
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(toolBar->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(m_window->menuBar()->contextMenuPolicy(), Qt::NoContextMenu);
}

void net_MainWindow::actionsAndMenus()
{
    struct Page
    {
        const char *name;
        const char *text;
        const char *shortcut;
    };
    // The row number serves three times below: as the page index stored in the action, as the
    // action's place on the tool bar, and to pick row 0, Settings, as the one checked at the
    // start.
    const Page pageActions[] = {{"actionSettings", "Settings", "Alt+S"},
                                {"actionAddress", "Address", "Alt+A"},
                                {"actionTest", "Test", "Alt+T"},
                                {"actionEffects", "Effects", "Alt+X"}};
    auto *toolBar = child<QToolBar>("mainToolBar");
    for (int i = 0; i < 4; ++i) {
        auto *action = child<QAction>(pageActions[i].name);
        QVERIFY(action);
        QCOMPARE(action->text(), QString::fromLatin1(pageActions[i].text));
        QCOMPARE(action->shortcut(), QKeySequence(QString::fromLatin1(pageActions[i].shortcut)));
        QCOMPARE(action->data().toInt(), i);
        QVERIFY(action->isCheckable());
        QVERIFY(action->isEnabled());
        QVERIFY(action->actionGroup() && action->actionGroup()->isExclusive());
        // value(i) gives a null pointer when the tool bar has too few actions, so the comparison
        // fails cleanly where at(i) would go out of range.
        QCOMPARE(toolBar->actions().value(i), action);
        QCOMPARE(action->isChecked(), i == 0);
        QVERIFY(!action->icon().isNull());
    }

    const QStringList menus = {"&File", "&View", "&Network", "&Preferences", "&Help"};
    const QList<QAction *> bar = m_window->menuBar()->actions();
    QCOMPARE(bar.size(), menus.size());
    for (int i = 0; i < menus.size(); ++i)
        QCOMPARE(bar.at(i)->text(), menus.at(i));

    // Turns a menu into a list that can be compared in one step: a separator becomes "-", and an
    // action without an object name becomes an empty string.
    auto names = [](QMenu *menu) {
        QStringList list;
        for (QAction *action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return list;
    };
    QCOMPARE(names(child<QMenu>("menuFile")),
             QStringList({"actionExportFixtures", "actionExportCSV", "actionExportSelectedToCSV", "actionImportCSV",
                          "actionExit"}));
    QCOMPARE(names(child<QMenu>("menuView")), QStringList({"actionShowLightSimulation"}));
    QCOMPARE(names(child<QMenu>("menuNetwork")),
             QStringList({"actionScanInterfaces", "-", QString(), "actionToggleLightOutput"}));
    // The submenu's entry has no object name and shows up as the empty string at position 2 above,
    // so it is identified by the menu it opens.
    QCOMPARE(child<QMenu>("menuNetwork")->actions().at(2)->menu(), child<QMenu>("menuBroadcastMode"));
    QCOMPARE(names(child<QMenu>("menuBroadcastMode")),
             QStringList({"actionLimitedBroadcastMode", "actionDirectedBroadcastMode"}));
    QCOMPARE(names(child<QMenu>("menuPreferences")),
             QStringList({"actionStartupBehavior", "actionLogFiles", "actionSortingDefaults", "actionDefaultFolder"}));
    QCOMPARE(names(child<QMenu>("menuHelp")), QStringList({"actionAbout"}));
    QCOMPARE(child<QAction>("actionToggleLightOutput")->text(), QStringLiteral("Pause Light Output"));
    QCOMPARE(child<QAction>("actionExit")->text(), QStringLiteral("E&xit"));
    QVERIFY(child<QAction>("actionLimitedBroadcastMode")->isChecked());
    QVERIFY(!child<QAction>("actionDockDeviceTree")->isEnabled());
    QCOMPARE(child<QAction>("actionShowDeviceTree")->text(), QStringLiteral("Hide Device Tree"));
    for (const char *menu : {"menuFile", "menuView", "menuNetwork", "menuPreferences", "menuHelp"})
        QVERIFY(child<QMenu>(menu)->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
}

void net_MainWindow::treeAndTask()
{
    DeviceModel *model = m_window->deviceTree()->getModel();
    // A hit count of -1 asks for every match, so a size of 1 rules out duplicates. Without the
    // recursive flag only the top-level rows are searched.
    QCOMPARE(model->match(model->index(0, 0), Qt::DisplayRole, NetworkInterfaceTree::USB_DEVICES, -1, Qt::MatchExactly)
                 .size(),
             1);
    QCOMPARE(
        model->match(model->index(0, 0), Qt::DisplayRole, NetworkInterfaceTree::OFFLINE_MAPPING, -1, Qt::MatchExactly)
            .size(),
        1);
    const QString address = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_LOCAL_IP"));
    // The hit limit is 1 here, so this proves that the network's row is present, not that it is
    // unique.
    QCOMPARE(model->match(model->index(0, 0), DeviceItem::IPAddressRole, address, 1, Qt::MatchExactly).size(), 1);
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    QCOMPARE(view->currentIndex(), view->model()->index(0, 0));

    // The task may come anywhere among the calls recorded since start-up, since other calls before
    // or after it are allowed.
    bool lightTask = false;
    for (const RecordingTaskLayer::Call &call : m_activityCalls.calls())
        lightTask = lightTask || call.first == QLatin1String("createLightControlTask");
    QVERIFY(lightTask);
}

void net_MainWindow::pageSwitch_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("buttonBar");
    QTest::newRow("address") << "actionAddress" << 1 << false;
    QTest::newRow("test") << "actionTest" << 2 << false;
    QTest::newRow("effects") << "actionEffects" << 3 << false;
    // Settings comes last because the window starts there: the rows go 0, 1, 2, 3, 0, so each one
    // really changes the page, and the following tests start from Settings.
    QTest::newRow("settings") << "actionSettings" << 0 << true;
}

void net_MainWindow::pageSwitch()
{
    QFETCH(QString, action);
    QFETCH(int, index);
    QFETCH(bool, buttonBar);
    // Both spies are created before the trigger and anew for each row, so the counts of 1 below
    // belong to this one switch.
    QSignalSpy forwarded(NetworkActivity::getInstance(), &NetworkActivity::forwardActivePageIndex);
    QSignalSpy devices(m_window.get(), &Lumaset::selectedDevicesChanged);
    auto *pageAction = m_window->findChild<QAction *>(action);
    pageAction->trigger();
    QVERIFY(pageAction->isChecked());
    QCOMPARE(child<QStackedWidget>("stackedWidgetPages")->currentIndex(), index);
    QCOMPARE(forwarded.size(), 1); // the page index reaches the task layer exactly once
    QCOMPARE(forwarded.at(0).at(0).toInt(), index);
    QCOMPARE(devices.size(), 1);
    // isVisibleTo() tells whether the frame would show if the window did, so the result does not
    // depend on the window being on screen.
    QCOMPARE(child<QFrame>("frameButtonBar")->isVisibleTo(m_window.get()), buttonBar);
}

void net_MainWindow::closeQuestion_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("fixtureSelected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    // The question is expected on Effects, and on Address while a fixture is selected. Rows that
    // expect no question still carry the answer No, so a box that did appear would also keep the
    // window open and fail the row.
    QTest::newRow("settings, fixture") << "actionSettings" << true << int(QMessageBox::No) << false << true;
    QTest::newRow("test, fixture") << "actionTest" << true << int(QMessageBox::No) << false << true;
    QTest::newRow("address, nothing") << "actionAddress" << false << int(QMessageBox::No) << false << true;
    QTest::newRow("address, fixture, no") << "actionAddress" << true << int(QMessageBox::No) << true << false;
    QTest::newRow("address, fixture, yes") << "actionAddress" << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("effects, no") << "actionEffects" << false << int(QMessageBox::No) << true << false;
    // Dismissing the box without choosing a button must count as No.
    QTest::newRow("effects, closed box") << "actionEffects" << false << int(QMessageBox::Escape) << true << false;
    QTest::newRow("effects, yes") << "actionEffects" << false << int(QMessageBox::Yes) << true << true;
}

void net_MainWindow::closeQuestion()
{
    QFETCH(QString, page);
    QFETCH(bool, fixtureSelected);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    // An earlier row may have closed the window. Closing only hides it, as m_window still owns it,
    // so it can be shown again.
    m_window->show();
    m_window->findChild<QAction *>(page)->trigger();
    selectFixture(fixtureSelected);
    // Cleared just before close(), so that the count below covers only boxes raised by closing.
    m_dialogs.boxes.clear();
    m_dialogs.answer = QMessageBox::StandardButton(answer);
    QCOMPARE(m_window->close(), closed);
    QCOMPARE(m_window->isVisible(), !closed);
    QCOMPARE(m_dialogs.boxes.size(), asked ? 1 : 0);
    if (asked) {
        const DialogSeam::MessageBox &box = m_dialogs.boxes.at(0);
        QCOMPARE(box.title, QStringLiteral("Light are 'On'"));
        QCOMPARE(box.text,
                 QStringLiteral("Currently light data is being sent to fixtures.\n"
                                "You can navigate to 'Settings' page to stop light data before exit.\n"
                                "Do you want to exit ?"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
        QCOMPARE(box.parent, static_cast<QWidget *>(m_window.get()));
    }
    selectFixture(false);
}

void net_MainWindow::selectFixture(bool selected)
{
    constexpr quint64 SupplyUid = 0x77;
    constexpr quint64 FixtureUid = 0x1234;
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    // This leaves the current index alone but empties the selection, so the Select flag below,
    // which only adds, ends with exactly one selected fixture.
    view->selectionModel()->clearSelection();
    if (!selected)
        return;
    DeviceModel *tree = m_window->deviceTree()->getModel();
    MapModel *map = m_window->mapModel();
    // The supply and its fixture are created on the first call that needs them and stay in the
    // map, so later rows reuse them.
    if (!map->getLight(FixtureUid)) {
        const QString localIp = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_LOCAL_IP"));
        const QModelIndexList networks =
            tree->match(tree->index(0, 0), DeviceItem::IPAddressRole, localIp, 1, Qt::MatchExactly);
        // Also guards networks.first() below, whose display text becomes the supply's adapter
        // name.
        QCOMPARE(networks.size(), 1);
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(SupplyUid);
        supply->setName(QStringLiteral("Supply"));
        supply->setIPAddress(QHostAddress(QStringLiteral("192.0.2.77")));
        supply->setSerialNumber(0x00150077);
        supply->setPortCount(1);
        supply->setPortNumber(0, 1);
        supply->setNetworkAdapter(localIp);
        supply->setNetworkAdapterName(networks.first().data().toString());
        QVERIFY(map->addDataSupply(supply));
        auto *light = new Light();
        light->setUID(FixtureUid);
        light->setName(QStringLiteral("Fixture"));
        light->setSerialNumber(0x00AB1234);
        // Ties the light to its supply by UID, which is why the supply is added to the map first.
        light->setDataSupplyUID(SupplyUid);
        light->setPortNumber(0);
        QVERIFY(map->addLight(light));
        // Brings the new light into the tree at once, because its row is looked up straight
        // afterwards without returning to the event loop.
        tree->flushPendingLights();
    }
    // The view works on the proxy model, so a source index has to be mapped before its selection
    // model can use it. The result is invalid if the proxy filters the row out.
    const QModelIndex row = m_window->deviceTree()->getProxyModel()->mapFromSource(tree->getModelIndexByUid(FixtureUid));
    QVERIFY(row.isValid());
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void net_MainWindow::exitAsksOnEffectsPage()
{
    // The last closeQuestion row left the window closed.
    m_window->show();
    m_window->findChild<QAction *>(QStringLiteral("actionEffects"))->trigger();
    m_dialogs.boxes.clear();
    m_dialogs.answer = QMessageBox::No;
    m_window->findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QVERIFY(m_window->isVisible());
    m_dialogs.answer = QMessageBox::Yes;
    m_window->findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
    // The list is not cleared between the two attempts, so going from 1 to 2 shows that Exit asked
    // again after the No.
    QCOMPARE(m_dialogs.boxes.size(), 2);
    QVERIFY(!m_window->isVisible());
}

void net_MainWindow::dockHandlers()
{
    m_window->show();
    auto *dock = child<QDockWidget>("dockWidgetDevices");
    auto *showTree = child<QAction>("actionShowDeviceTree");
    QVERIFY(dock->isVisible());
    m_window->handleShowDeviceTree(false);
    QVERIFY(dock->isHidden());
    QCOMPARE(showTree->text(), QStringLiteral("Show Device Tree"));
    // The same argument, false, hid the dock the first time and must show it now: the handler goes
    // by the dock's state, not by the argument. The action's text names what the next use will do.
    m_window->handleShowDeviceTree(false);
    QVERIFY(dock->isVisible());
    QCOMPARE(showTree->text(), QStringLiteral("Hide Device Tree"));
    // The handler is called directly and the dock never really floats, so this checks only that
    // the action follows the argument.
    m_window->onDockWidgetFloating(true);
    QVERIFY(child<QAction>("actionDockDeviceTree")->isEnabled());
    m_window->onDockWidgetFloating(false);
    QVERIFY(!child<QAction>("actionDockDeviceTree")->isEnabled());
}

void net_MainWindow::destructorStopsLightOutput()
{
    // Drops the calls recorded so far, so that the first entry below comes from the window's
    // destruction.
    m_activityCalls.clear();
    m_window.reset();
    const QList<RecordingTaskLayer::Call> calls = m_activityCalls.calls();
    QVERIFY(!calls.isEmpty());
    // Stopping light output has to be the very first request to the task layer, not just one among
    // those made while the window goes down.
    QCOMPARE(calls.first().first, QStringLiteral("stopLightControlTask"));
}

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(net_MainWindow)
#include "net_mainwindow.moc"
