// The main window's commands on a real window inside the private test
// network: the start-up scan, discover and read requests, selection and the
// information panel, device writes, light-output targets and toggling, the
// light simulation and the file commands.
#include "AddressPage.h"
#include "AppVersion.h"
#include "Comm.h"
#include "CsvHandler.h"
#include "DataSupply.h"
#include "DeviceInformation.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DeviceTreeViewDelegate.h"
#include "DialogAnswers.h"
#include "EffectsPage.h"
#include "JSONHandler.h"
#include "Light.h"
#include "LightSim.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "NotificationBanner.h"
#include "OutputPausedNotice.h"
#include "PipeSwapOnOpen.h"
#include "ScratchProgramSettings.h"
#include "SettingsPage.h"
#include "SystemConfiguration.h"
#include "TestPage.h"
#include "USBInterface.h"
#include "UserSettings.h"
#include "ZQNetworkAccessManager.h"
#include "app/tasks/RecordingTaskLayer.h"
#include "dictionary/DeviceDictionary.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

#include <sys/stat.h>

using Calls = QList<QPair<QString, QVariantList>>;
using Targets = QHash<QString, QList<QString>>;
using Supplies = QList<QPair<quint64, int>>;
using Target = LightControlTask::OutputInterface;

// A device job as a command of the window asks the task layer for it.
struct Job
{
    // Supply address to light serial texts. An empty list under an address stands for the whole
    // supply, and an empty table names no target at all, as in the start-up scan. USB targets have
    // no network address here: the expected tables use the supply's uid in decimal or the fixed
    // key "USB_Device" instead.
    Targets table;
    DeviceControlTask::DeviceType type;
    DeviceControlTask::DeviceControlType kind;
    QList<QString> categories;
    // The last argument compared for a job. The expected rows use 1 for a read on the Settings
    // page and 0 for the same read on the Address page; USB discovery also passes 0.
    int option;

    // QList<Job> equality rests on this operator, so comparing builderCalls() with an expected
    // list checks the number of jobs, their order and these five fields. The category list must
    // match in order too, while the order of addresses in the hash does not matter.
    bool operator==(const Job &other) const
    {
        return table == other.table && type == other.type && kind == other.kind && categories == other.categories
            && option == other.option;
    }
};
using Jobs = QList<Job>;
// Lets a Jobs value travel in a QVariant, which QTest::addColumn and QFETCH need for the "calls"
// column. The macro has to stand at global scope, so Job and Jobs cannot move into the unnamed
// namespace below.
Q_DECLARE_METATYPE(Jobs)

namespace {
// Compared as a list, so the order here must be the order in which the window passes the
// categories.
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};

// Map-model fixture: two network supplies and a USB interface on the test
// interface's adapter, with lights behind them.
constexpr quint64 SUPPLY_A = 0xA1; // PDS-150e, two ports, protocol 3
constexpr quint64 SUPPLY_B = 0xB1; // four ports, protocol 0
constexpr quint64 SUPPLY_U = 0xC1; // USB DMX interface, one port
// Port indexes count from 0, port numbers from 1. A light on index 1 of supply A sits below the
// row with key "A/1", and its output target carries port number 2.
constexpr quint64 LIGHT_A0 = 0x1000; // A, port index 0
constexpr quint64 LIGHT_A1 = 0x1001; // A, port index 1
constexpr quint64 LIGHT_A2 = 0x1002; // A, port index 1
constexpr quint64 LIGHT_A3 = 0x1003; // A, port index 1
constexpr quint64 LIGHT_B1 = 0x2001; // B, port index 0
constexpr quint64 LIGHT_U1 = 0x3001; // U, port index 0

// The temporary QDebug writes into the string and is gone at the end of the statement, so the text
// is complete before it is returned. Used for the messages of failed checks.
QString describe(const Calls &calls)
{
    QString text;
    QDebug(&text) << calls;
    return text;
}

QString describe(const Jobs &jobs)
{
    QString text;
    QDebug out(&text);
    for (const Job &job : jobs)
        out << job.table << job.type << job.kind << job.categories << job.option << ";";
    return text;
}

// Turns recorded task-layer arguments back into typed jobs. Positions 0 to 4 are read;
// supplyJobs() checks the properties and the final string at positions 5 and 6 itself.
// QVariant::value() gives a default value when the stored type differs, so a changed argument type
// shows up here as an empty table or list and not as an error.
Jobs jobsOf(const QList<QVariantList> &calls)
{
    Jobs out;
    for (const QVariantList &call : calls)
        out.append({call.at(0).value<Targets>(), call.at(1).value<DeviceControlTask::DeviceType>(),
                    call.at(2).value<DeviceControlTask::DeviceControlType>(), call.at(3).value<QList<QString>>(),
                    call.at(4).toInt()});
    return out;
}
} // namespace

// One window is shared by all the tests. Qt Test runs the slots in the order declared, with init()
// before each test and each data row, so a test that changes the map model, a singleton or the
// pause state has to put it back for those that follow.
class net_MainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void startupScan();
    void discoverAndRead_data();
    void discoverAndRead();
    void taskEndUnlocksPages();
    void selectionSignals();
    void rightClickMenuAfterSelection_data();
    void rightClickMenuAfterSelection();
    void adapterChangeDropsEarlierSupplies();
    void deselectedFixtures();
    void addressPageMirrors();
    void clearModifiedFlags();
    void informationPanel_data();
    void informationPanel();
    void outputTargets_data();
    void outputTargets();
    void outputTargetModelFlag();
    void supplyJobs();
    void supplyResults();
    void writeReadBackMismatchTold();
    void addressProgramming_data();
    void addressProgramming();
    void propertyJobEnd();
    void toggleLightOutput();
    void keypadPausesLightOutput();
    void pagesSayOutputPaused();
    void lightSimulation();
    void csvCommands_data();
    void csvCommands();
    void keypadFileCommands();
    void factoryReset_data();
    void factoryReset();
    void addMode();
    void progressDialog();

private:
    // Swaps the last part of the test interface's IPv4 address for the given host number: host 231
    // turns w.x.y.z into w.x.y.231. m_localIp must be set first, which initTestCase() does.
    QString address(int host) const;
    void buildFixture();
    // Gives an index of the source model. The tree view works on the proxy model, so callers that
    // touch the view or its selection map the index first.
    QModelIndex sourceRow(const QString &key) const;
    void select(const QStringList &keys);
    void showPage(int index);
    // The device jobs asked for since the task layer double was last cleared.
    Jobs builderCalls() const { return jobsOf(m_activityCalls.jobs()); }
    QLabel *panelLabel(const char *name) const { return m_window->deviceInformation()->findChild<QLabel *>(name); }
    QPushButton *panelButton(const char *name) const
    {
        return m_window->deviceInformation()->findChild<QPushButton *>(name);
    }

    // Holds the settings and the files the tests write, and is removed with the test object.
    // Declared before the window, so it would also outlive it if cleanupTestCase() did not run.
    QTemporaryDir m_config;
    // Text of the tree row that carries the test interface's address. The fixture supplies are
    // given the same adapter name, which is what places their rows below that network row.
    QString m_networkName;
    QString m_localIp;
    // Stands in for the user: it answers message boxes and file dialogs and records what was asked
    // in boxes and files. Tests may hook onMessage or onDialog; init() resets the answers and
    // hooks.
    DialogAnswers m_dialogs;
    // Jobs asked for while the window was being constructed, kept apart because init() clears the
    // recorder before startupScan() can look at it.
    Jobs m_startupCalls;
    QString m_startupFirstRow;
    // Task layer double. It must outlive the window, which is why it is declared before it.
    RecordingTaskLayer m_activityCalls;
    std::unique_ptr<Lumaset> m_window;
};

QString net_MainWindowCommands::address(int host) const
{
    QStringList parts = m_localIp.split(QLatin1Char('.'));
    parts.last() = QString::number(host);
    return parts.join(QLatin1Char('.'));
}

void net_MainWindowCommands::initTestCase()
{
    // A skip in initTestCase() skips the whole class. The window sends real network requests, so
    // it must not be built outside the test network.
    if (qgetenv("VEXA_TESTNET") != "1")
        QSKIP("runs only inside the test network");
    QVERIFY(m_config.isValid());
    // Has to come before the window is built, since the window's construction already depends on
    // the settings, the start-up scan among them. "/data" comes back later as the folder that the
    // file dialogs suggest.
    ScratchProgramSettings::apply(m_config.path(), m_config.path(), true, QStringLiteral("/data"));
    m_localIp = QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_LOCAL_IP"));
    // Installed before the window exists, so that the jobs of its construction are recorded too.
    DeviceTaskLayer::setInstance(&m_activityCalls);
    m_window = std::make_unique<Lumaset>();
    // Copied at once: nothing but the construction has asked for jobs yet.
    m_startupCalls = builderCalls();
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    // Read before buildFixture() adds rows, so it is the row the start-up scan saw first.
    m_startupFirstRow = view->model()->index(0, 0).data().toString();

    DeviceModel *model = m_window->deviceTree()->getModel();
    // The search stops at one hit, so the size check below means "found", not "unique". Without
    // the recursive flag it looks at top-level rows, which are the networks.
    const QModelIndexList rows =
        model->match(model->index(0, 0), DeviceItem::IPAddressRole, m_localIp, 1, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    m_networkName = rows.first().data().toString();
    // Comes last because the supplies need m_networkName and m_localIp. A failed check in there
    // fails initTestCase(), and Qt Test then runs no test function.
    buildFixture();
}

void net_MainWindowCommands::cleanupTestCase()
{
    // The window goes first, so whatever its destructor still asks of the task layer reaches the
    // double. Taking the double out before that would change whom the window talks to while it
    // shuts down.
    m_window.reset();
    DeviceTaskLayer::setInstance(nullptr);
}

void net_MainWindowCommands::init()
{
    // Jobs an earlier case started against the simulator are cancelled, so
    // each case starts with none discovering.
    NetworkActivity *activity = NetworkActivity::getInstance();
    // The two hosts are the addresses of supplies A and B, the ones on which the tests start
    // discoveries.
    auto discovering = [&] {
        return activity->isTaskInDiscoverState(address(231)) || activity->isTaskInDiscoverState(address(232));
    };
    QElapsedTimer waited;
    waited.start();
    // The test holds no task ids, so ids 1 to 2000 are tried in every round. A task with a higher
    // id is not cancelled here and has to end by itself within the three minutes, or the check
    // after the loop fails.
    while (discovering() && waited.elapsed() < 180000) {
        for (int id = 1; id <= 2000; ++id) {
            if (activity->isTaskRunning(id))
                activity->cancelTask(id);
        }
        // Runs the event loop, so that a cancelled task can report its end before the state is
        // asked again.
        QTest::qWait(100);
    }
    QVERIFY(!discovering());
    // Page and selection are reset before the recorders are cleared: both steps go through the
    // window and may ask the task layer something, which must not count for the test about to
    // start.
    showPage(0);
    m_window->deviceTree()->getDeviceTree()->selectionModel()->clearSelection();
    m_activityCalls.clear();
    m_dialogs.clearRecords();
    // Tests that expect another answer set it themselves; message boxes are otherwise answered
    // with OK, and the empty file name below stands for a cancelled file dialog.
    m_dialogs.answer = QMessageBox::Ok;
    m_dialogs.fileAnswer.clear();
    m_dialogs.onMessage = nullptr;
    m_dialogs.onDialog = nullptr;
}

// Fills the map model the way a discovery would and checks that the tree follows. Supplies go in
// first, because a light refers to its supply by uid and its row hangs below the supply's port
// row. The tests address these rows through the keys of sourceRow().
void net_MainWindowCommands::buildFixture()
{
    MapModel *map = m_window->mapModel();
    DeviceModel *tree = m_window->deviceTree()->getModel();

    struct Supply
    {
        quint64 uid;
        DataSupplyTypeEnum type;
        QString name;
        QString ip;
        quint64 serial;
        // Decides the protocol of the output targets: outputTargets() expects protocol 2 for
        // version 3 and protocol 1 for version 0.
        quint16 version;
        // Port numbers from 1 up, stored by index from 0: supply A has number 2 at index 1.
        QList<quint8> portNumbers;
    };
    const QList<Supply> supplies = {
        {SUPPLY_A, DATASUPPLY_VEXA_IP, "Supply A", address(231), 0x00150001, 3, {1, 2}},
        {SUPPLY_B, DATASUPPLY_VEXA_IP, "Supply B", address(232), 0x00150002, 0, {1, 2, 3, 4}},
        {SUPPLY_U, DATASUPPLY_USB, "Bridge X", QString(), 0x0BADCAFE, 0, {1}},
    };
    for (const Supply &s : supplies) {
        auto *supply = new DataSupply(s.type, nullptr);
        supply->setUID(s.uid);
        supply->setName(s.name);
        if (!s.ip.isEmpty())
            supply->setIPAddress(QHostAddress(s.ip));
        supply->setSerialNumber(s.serial);
        supply->setVersion(s.version);
        // outputTargets() expects this universe in each target, so supplyResults() sets it back
        // after its own changes.
        supply->setUniverseNumber(7);
        // The uid's two hex digits end the address: 0xA1 gives "...:44:a1" and 0xB1 gives
        // "...:44:b1". supplyJobs() expects these texts in the address-change job, in lower case.
        supply->setMacAddress(QStringLiteral("00:11:22:33:44:%1").arg(s.uid, 2, 16, QLatin1Char('0')));
        supply->setPortCount(quint8(s.portNumbers.size()));
        for (int i = 0; i < s.portNumbers.size(); ++i)
            supply->setPortNumber(i, s.portNumbers.at(i));
        // The USB interface shares the adapter, so that its lights can be
        // selected together with the others.
        supply->setNetworkAdapter(m_localIp);
        supply->setNetworkAdapterName(m_networkName);
        QVERIFY(map->addDataSupply(supply));
        // The tree follows the map model, as after a discovery.
        const QModelIndex row = tree->getModelIndexByUid(s.uid);
        QVERIFY2(row.isValid(), qPrintable(s.name));
        // Proves that the supply hangs below the test network's row. Selections that mix supplies
        // rely on it, because the window drops earlier supplies when the adapter changes.
        QCOMPARE(row.parent().data().toString(), m_networkName);
    }

    struct Fixture
    {
        quint64 uid;
        quint64 supply;
        // Zero-based port index, unlike the port numbers of the supplies above.
        quint8 port;
        quint64 serial;
    };
    // The last digits of the serials count up, which lets other tests name a light by text:
    // "00AB0001" in supplyJobs() and writeReadBackMismatchTold() is LIGHT_A1.
    const QList<Fixture> fixtures = {{LIGHT_A0, SUPPLY_A, 0, 0x00AB0000}, {LIGHT_A1, SUPPLY_A, 1, 0x00AB0001},
                                     {LIGHT_A2, SUPPLY_A, 1, 0x00AB0002}, {LIGHT_A3, SUPPLY_A, 1, 0x00AB0003},
                                     {LIGHT_B1, SUPPLY_B, 0, 0x00AB0004}, {LIGHT_U1, SUPPLY_U, 0, 0x00AB0005}};
    for (const Fixture &f : fixtures) {
        auto *light = new Light();
        light->setUID(f.uid);
        // The uid is written in hex without padding, so LIGHT_B1 (0x2001) becomes "Light 2001",
        // the name informationPanel_data() expects.
        light->setName(QStringLiteral("Light %1").arg(f.uid, 0, 16));
        light->setSerialNumber(f.serial);
        light->setDataSupplyUID(f.supply);
        light->setPortNumber(f.port);
        QVERIFY(map->addLight(light));
    }
    // Makes the tree take in the added lights now; the row lookups below would otherwise depend on
    // when it does so.
    tree->flushPendingLights();
    for (const Fixture &f : fixtures) {
        const QModelIndex row = tree->getModelIndexByUid(f.uid);
        QVERIFY2(row.isValid(), qPrintable(QString::number(f.uid, 16)));
        // A light's parent is a port row and its grandparent the supply row.
        QCOMPARE(row.parent().parent(), tree->getModelIndexByUid(f.supply));
        // A port row keeps its zero-based index under UidRole. sourceRow() finds "A/1" through
        // this value.
        QCOMPARE(row.parent().data(DeviceItem::UidRole).toULongLong(), quint64(f.port));
    }
}

// Keys: "net" (the test interface), "usb", "offline", a supply "A", "B",
// "U", a port "A/0", a light "A1".
QModelIndex net_MainWindowCommands::sourceRow(const QString &key) const
{
    DeviceModel *tree = m_window->deviceTree()->getModel();
    // Looks through the top-level rows by their text. value(0) of an empty result is an invalid
    // index, so a missing network does not crash here but is caught by the validity check in
    // select().
    auto network = [tree](const QString &name) {
        const QModelIndexList rows = tree->match(tree->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return rows.value(0);
    };
    if (key == QLatin1String("net"))
        return network(m_networkName);
    if (key == QLatin1String("usb"))
        return network(NetworkInterfaceTree::USB_DEVICES);
    if (key == QLatin1String("offline"))
        return network(NetworkInterfaceTree::OFFLINE_MAPPING);
    // A key that is not listed gives uid 0. LIGHT_A0 has no key: the tests reach its port through
    // "A/0" instead.
    const QHash<QString, quint64> uids = {{"A", SUPPLY_A},  {"B", SUPPLY_B},  {"U", SUPPLY_U},  {"A1", LIGHT_A1},
                                          {"A2", LIGHT_A2}, {"A3", LIGHT_A3}, {"B1", LIGHT_B1}, {"U1", LIGHT_U1}};
    const QStringList parts = key.split(QLatin1Char('/'));
    const QModelIndex row = tree->getModelIndexByUid(uids.value(parts.first()));
    if (parts.size() == 2) {
        // Searches the direct children of the supply row, without recursion, for the port index
        // after the slash. "A/1" looks below supply A for a child whose UidRole is 1.
        const QModelIndexList ports = tree->match(tree->index(0, 0, row), DeviceItem::UidRole,
                                                  QVariant::fromValue(parts.at(1).toULongLong()), 1, Qt::MatchExactly);
        return ports.value(0);
    }
    return row;
}

// Replaces the selection by the given rows, added one by one in the order of the keys. The window
// thus sees a separate selection change for each newly added row, and some tests depend on that
// order. A failed check leaves this helper and marks the test as failed, but the caller carries
// on.
void net_MainWindowCommands::select(const QStringList &keys)
{
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    QSortFilterProxyModel *proxy = m_window->deviceTree()->getProxyModel();
    view->selectionModel()->clearSelection();
    for (const QString &key : keys) {
        const QModelIndex row = proxy->mapFromSource(sourceRow(key));
        QVERIFY2(row.isValid(), qPrintable(key));
        // Select without Clear keeps the rows chosen before, and the last key ends up as the
        // current row. Rows widens the selection to all columns.
        view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Switches pages through the menu actions, as a user would, so that the window's own page-change
// code runs. The index must be 0 to 3: it picks the action name and is also the expected index in
// the stacked widget.
void net_MainWindowCommands::showPage(int index)
{
    const char *names[] = {"actionSettings", "actionAddress", "actionTest", "actionEffects"};
    m_window->findChild<QAction *>(QString::fromLatin1(names[index]))->trigger();
    QCOMPARE(m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex(), index);
}

void net_MainWindowCommands::startupScan()
{
    // The first tree row is current and selected when the setting asks for a
    // discover-and-read at start-up.
    Jobs expected;
    // Three cases by the first row: the USB row gives a USB discovery, the offline row leaves the
    // expected list empty, and a network row gives a full scan with all categories. Which row
    // comes first is left to the tree, so the test follows it.
    if (m_startupFirstRow == NetworkInterfaceTree::USB_DEVICES)
        expected = {{{}, DeviceControlTask::CONTROLLER, DeviceControlTask::DISCOVER_AND_READ, {}, 0}};
    else if (m_startupFirstRow != NetworkInterfaceTree::OFFLINE_MAPPING)
        expected = {{{}, DeviceControlTask::ALL, DeviceControlTask::DISCOVER_AND_READ, CATEGORIES, 1}};
    QVERIFY2(m_startupCalls == expected, qPrintable(m_startupFirstRow + describe(m_startupCalls)));
}

void net_MainWindowCommands::discoverAndRead_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("page");
    // Names the way the command is given; discoverAndRead() maps it to a slot. "button" matches
    // none of the named slots there and clicks the button of the bottom bar.
    QTest::addColumn<QString>("command");
    QTest::addColumn<Jobs>("calls");
    // True: one "Scan Failed" box and no job.
    QTest::addColumn<bool>("failed");
    // True when a discovery starts: the Settings page is disabled and the window signals an active
    // discovery once. Plain reads leave the pages usable.
    QTest::addColumn<bool>("locked");

    const QString a = address(231);
    const QString b = address(232);
    // SUPPLY_U is 0xC1, so the key of its lights' table is "193".
    const QString usbUid = QString::number(SUPPLY_U);
    // Light serial texts as the map model writes them.
    auto serial = [this](quint64 uid) { return m_window->mapModel()->getLight(uid)->getSerialNumberString(); };
    auto supplySerial = [this](quint64 uid) {
        return m_window->mapModel()->getDataSupply(uid)->getSerialNumberString();
    };
    const Jobs none;
    // USB discovery: the USB interfaces, without categories.
    const Jobs usbDiscovery = {{{}, DeviceControlTask::CONTROLLER, DeviceControlTask::DISCOVER_AND_READ, {}, 0}};
    // Discovery behind one interface: the table names the interface's own address with an empty
    // list, unlike the full scan, whose table is empty.
    const Jobs interfaceDiscovery = {
        {{{m_localIp, {}}}, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ, CATEGORIES, 1}};
    // The option is the one part that depends on the page shown; see the Address page row below.
    auto read = [](const Targets &table, DeviceControlTask::DeviceType type, int option) {
        return Jobs{{table, type, DeviceControlTask::READ, CATEGORIES, option}};
    };
    // Discovers the fixtures behind whole supplies, hence tables with empty serial lists.
    auto fixtures = [](const Targets &table) {
        return Jobs{{table, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER_AND_READ, CATEGORIES, 1}};
    };

    QTest::newRow("offline, ethernet") << QStringList{"offline"} << 0 << "ethernet" << none << false << false;
    QTest::newRow("offline, all") << QStringList{"offline"} << 0 << "all" << none << false << false;
    QTest::newRow("usb, ethernet") << QStringList{"usb"} << 0 << "ethernet" << usbDiscovery << false << true;
    QTest::newRow("usb, all") << QStringList{"usb"} << 0 << "all" << usbDiscovery << false << true;
    QTest::newRow("interface, ethernet") << QStringList{"net"} << 0 << "ethernet" << interfaceDiscovery << false
                                         << true;
    // The same selection as in the two rows around it, but "all" drops the interface from the
    // table and asks for type ALL.
    QTest::newRow("interface, all")
        << QStringList{"net"} << 0 << "all"
        << Jobs{{{}, DeviceControlTask::ALL, DeviceControlTask::DISCOVER_AND_READ, CATEGORIES, 1}} << false << true;
    QTest::newRow("interface, bottom bar")
        << QStringList{"net"} << 0 << "button" << interfaceDiscovery << false << true;
    // With nothing selected a command fails with a box, while the offline row above ends quietly:
    // no job and no box. A light is no starting point for a discovery either, so "ethernet" and
    // "lights" on A1 fail the same way.
    QTest::newRow("nothing, all") << QStringList{} << 0 << "all" << none << true << false;
    QTest::newRow("nothing, read") << QStringList{} << 0 << "read" << none << true << false;
    QTest::newRow("nothing, ethernet") << QStringList{} << 0 << "ethernet" << none << true << false;
    QTest::newRow("fixtures, ethernet") << QStringList{"A1"} << 0 << "ethernet" << none << true << false;
    QTest::newRow("fixtures, lights") << QStringList{"A1"} << 0 << "lights" << none << true << false;
    // Lights of two supplies share one job, with a table entry for each supply.
    QTest::newRow("fixtures, read") << QStringList{"A1", "B1"} << 0 << "read"
                                    << read({{a, {serial(LIGHT_A1)}}, {b, {serial(LIGHT_B1)}}}, DeviceControlTask::ALL,
                                            1)
                                    << false << false;
    QTest::newRow("fixtures, bottom bar")
        << QStringList{"A1"} << 0 << "button" << read({{a, {serial(LIGHT_A1)}}}, DeviceControlTask::ALL, 1) << false
        << false;
    // Same light and command as on the Settings page; the page alone turns the option from 1 to 0.
    QTest::newRow("fixtures, read, address page")
        << QStringList{"A1"} << 1 << "read" << read({{a, {serial(LIGHT_A1)}}}, DeviceControlTask::ALL, 0) << false
        << false;
    // In a mixed selection the network light wins: U1 is left out of the table and the job type
    // stays ALL.
    QTest::newRow("usb and ethernet fixtures, read")
        << QStringList{"U1", "B1"} << 0 << "read" << read({{b, {serial(LIGHT_B1)}}}, DeviceControlTask::ALL, 1) << false
        << false;
    // Alone, the USB light is read with its own job type, under its supply's uid and with option
    // 0.
    QTest::newRow("usb fixture, read") << QStringList{"U1"} << 0 << "read"
                                       << read({{usbUid, {serial(LIGHT_U1)}}}, DeviceControlTask::USB_FIXTURE, 0)
                                       << false << false;
    // The USB interface itself is read as a controller: the table has the fixed key "USB_Device"
    // and the interface's serial text as its entry.
    QTest::newRow("usb supply, read") << QStringList{"U"} << 0 << "read"
                                      << read({{"USB_Device", {supplySerial(SUPPLY_U)}}}, DeviceControlTask::CONTROLLER,
                                              1)
                                      << false << false;
    // Both ports belong to A, so the table holds A once, and the empty list widens the discovery
    // from the ports to the whole supply.
    QTest::newRow("two ports, lights") << QStringList{"A/0", "A/1"} << 0 << "lights" << fixtures({{a, {}}}) << false
                                       << true;
    QTest::newRow("supplies, ethernet") << QStringList{"A", "B"} << 0 << "ethernet" << fixtures({{a, {}}, {b, {}}})
                                        << false << true;
}

void net_MainWindowCommands::discoverAndRead()
{
    QFETCH(QStringList, selection);
    QFETCH(int, page);
    QFETCH(QString, command);
    QFETCH(Jobs, calls);
    QFETCH(bool, failed);
    QFETCH(bool, locked);

    showPage(page);
    select(selection);
    auto *settings = m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    // Jobs an earlier row started on the simulator may still run on this
    // selection (slow sanitizer builds); their end unlocks the pages.
    QTRY_VERIFY_WITH_TIMEOUT(settings->isEnabled(), 180000);
    // Cleared after the selection and the wait, so what is recorded from here on comes from the
    // command alone. The spy is made here for the same reason.
    m_activityCalls.clear();
    QSignalSpy active(m_window.get(), &Lumaset::signalDiscoveryOnSelectedActive);
    if (command == QLatin1String("ethernet"))
        m_window->altEslot();
    else if (command == QLatin1String("lights"))
        m_window->altLslot();
    else if (command == QLatin1String("read"))
        m_window->altDslot();
    else if (command == QLatin1String("all"))
        m_window->handleScanNetworkForAllDevices(false);
    else
        m_window->findChild<QPushButton *>(QStringLiteral("scanSelectedButton"))->click();

    QVERIFY2(builderCalls() == calls, qPrintable(describe(builderCalls())));
    QCOMPARE(m_dialogs.boxes.size(), failed ? 1 : 0);
    if (failed) {
        QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Scan Failed"));
        QCOMPARE(m_dialogs.boxes.first().text, QStringLiteral("Scan Failed"));
        QCOMPARE(m_dialogs.boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(m_dialogs.boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    // Checked at once, before the event loop runs again: the job against the simulator could
    // otherwise end first and unlock the page.
    QCOMPARE(settings->isEnabled(), !locked);
    QCOMPARE(active.size(), locked ? 1 : 0);
    if (locked)
        QCOMPARE(active.first().first().toBool(), true);
    // The jobs run against the simulator: the pages unlock once they end.
    m_window->handleDeviceControlTaskEnded();
    QTRY_VERIFY_WITH_TIMEOUT(settings->isEnabled(), 180000);
}

// Follows a real fixture discovery from lock to unlock. The lock is checked straight after the
// command; from then on the test waits for the end reported by the task layer and looks at the
// four pages.
void net_MainWindowCommands::taskEndUnlocksPages()
{
    select({"A"});
    m_window->altLslot();
    QVERIFY(!m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->isEnabled());
    // Made after the lock was signalled, so the spy holds what the window reports later. The wait
    // below needs its last entry to be false.
    QSignalSpy active(m_window.get(), &Lumaset::signalDiscoveryOnSelectedActive);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    // Clears the calls of the selection and the command, so a state query found at the end was
    // made while the job ran or ended.
    m_activityCalls.clear();
    // The fixture discovery runs against the simulator; its end unlocks the pages.
    // Each end reports whether a discovery still runs on the selection; the
    // last one reports none.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty() && !active.isEmpty() && !active.last().first().toBool(), 60000);
    for (const char *name : {"settingsPage", "addressPage", "testPage", "effectsPage"})
        QVERIFY(m_window->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled());
    // The task layer was asked about the selected supply's address.
    const Calls calls = m_activityCalls.calls();
    // Compares name and arguments together: the query must carry supply A's address as its single
    // argument.
    QVERIFY2(calls.contains(QPair<QString, QVariantList>("isTaskInDiscoverState", {address(231)})),
             qPrintable(describe(calls)));
}

void net_MainWindowCommands::selectionSignals()
{
    QStringList order;
    // Returns a slot without parameters. Qt lets a slot take fewer arguments than its signal, so
    // the same helper fits all six signals.
    auto note = [&order](const char *name) { return [&order, name] { order << QString::fromLatin1(name); }; };
    NetworkActivity *tasks = NetworkActivity::getInstance();
    QList<QMetaObject::Connection> connections = {
        connect(m_window.get(), &Lumaset::selectedDevicesChanged, this, note("devices")),
        connect(m_window.get(), &Lumaset::currentDataSupplysChanged, this, note("current")),
        connect(m_window.get(), &Lumaset::selectedLightsChanged, this, note("lights")),
        connect(tasks, &NetworkActivity::forwardOutputInterfaceForLightOutput, this, note("targets")),
        connect(tasks, &NetworkActivity::forwardSelectedFixturesForLightOutput, this, note("fixtures")),
        connect(tasks, &NetworkActivity::forwardDeselectedFixturesForLightOutput, this, note("deselected")),
    };
    QSignalSpy current(m_window.get(), &Lumaset::currentDataSupplysChanged);
    QSignalSpy targets(tasks, &NetworkActivity::forwardOutputInterfaceForLightOutput);
    select({"A/1"});
    // The slots write to the local list through a reference while the context object lives on.
    // Disconnecting here keeps later signals from reaching a list that is gone.
    for (const auto &connection : connections)
        disconnect(connection);
    // The order is part of what is checked: the window's own signals come before what is forwarded
    // for light output, and newly selected fixtures are forwarded before the deselected ones. The
    // last signal comes even though nothing was deselected here.
    QCOMPARE(order, QStringList({"devices", "current", "lights", "targets", "fixtures", "deselected"}));
    QCOMPARE(current.last().at(0).toULongLong(), SUPPLY_A);
    // The port index as in the key "A/1", not port number 2.
    QCOMPARE(current.last().at(1).toInt(), 1);
    const auto list = targets.last().at(0).value<QList<Target>>();
    QCOMPARE(list, m_window->compileOutputInterfaceListForLightOutput());
    QCOMPARE(m_window->selectedSupplies(), (QList<QPair<quint64, int>>{{SUPPLY_A, 1}}));

    // A change that changes nothing: no selection signal, but the pages are
    // still unlocked.
    QSignalSpy devices(m_window.get(), &Lumaset::selectedDevicesChanged);
    QSignalSpy active(m_window.get(), &Lumaset::signalDiscoveryOnSelectedActive);
    m_window->onSelectionChanged(QItemSelection(), QItemSelection());
    QCOMPARE(devices.size(), 0);
    QCOMPARE(active.size(), 1);
}

void net_MainWindowCommands::rightClickMenuAfterSelection_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("rightClick");
    QTest::addColumn<QStringList>("menu"); // empty: no menu opens
    QTest::newRow("supply, Settings page") << "A" << 0 << true << QStringList{"Read properties", "Discover fixtures"};
    QTest::newRow("fixture, Settings page") << "A1" << 0 << true << QStringList{"Read properties"};
    // A right click alone is not enough: on the other pages, and on a network row, no menu is
    // expected.
    QTest::newRow("supply, Test page") << "A" << 2 << true << QStringList{};
    QTest::newRow("supply, Address page") << "B" << 1 << true << QStringList{};
    QTest::newRow("network row") << "net" << 0 << true << QStringList{};
    QTest::newRow("left click only") << "A" << 0 << false << QStringList{};
}

// A right click on a row that is not selected yet: the view selects the row,
// and the selection change opens the row's menu, on the Settings page only.
void net_MainWindowCommands::rightClickMenuAfterSelection()
{
    QFETCH(QString, row);
    QFETCH(int, page);
    QFETCH(bool, rightClick);
    QFETCH(QStringList, menu);
    showPage(page);
    DeviceManagementWidget *dock = m_window->deviceTree();
    QTreeView *view = dock->getDeviceTree();
    // The delegate reports the clicks, so the test emits its signals itself in place of mouse
    // events. That allows the click and the selection change to be checked one after the other.
    auto *delegate = qobject_cast<DeviceTreeViewDelegate *>(view->itemDelegate());
    QVERIFY(delegate);
    const QModelIndex index = dock->getProxyModel()->mapFromSource(sourceRow(row));
    QVERIFY(index.isValid());
    // visualRect() is in viewport coordinates, so the viewport and not the view has to do the
    // mapping.
    const QPoint at = view->viewport()->mapToGlobal(view->visualRect(index).center());

    // The menu runs its own event loop: a timer notes and closes it.
    QList<QStringList> menus;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || !popup->isVisible())
            return; // none, or the one just closed
        QStringList texts;
        for (const QAction *action : popup->actions())
            texts.append(action->text());
        menus.append(texts);
        popup->close();
    });
    // Started before the selection: a menu opened by it blocks inside select(), and the timer is
    // what closes it so that the call returns.
    closer.start();

    // A left click on another row before: nothing pending, and the right
    // click is not one on the clicked row (that opens its menu at once).
    const QString other = row == QLatin1String("net") ? QStringLiteral("B") : QStringLiteral("net");
    emit delegate->itemClicked(dock->getProxyModel()->mapFromSource(sourceRow(other)));
    if (rightClick)
        emit delegate->itemRightClicked(index, at);
    // The click is remembered until a selection change of that row can use it; a left click alone
    // leaves nothing pending.
    QCOMPARE(dock->isRightClickPending(), rightClick);
    select({row});
    // About five turns of the 10 ms timer, so that a menu opening late, or a second one, is noted
    // as well.
    QTest::qWait(50);
    closer.stop();

    // Compares the list of menus, so a menu opening twice fails just as a missing one does.
    QCOMPARE(menus, menu.isEmpty() ? QList<QStringList>{} : QList<QStringList>{menu});
    // An opened menu is done with; elsewhere the click stays pending.
    QCOMPARE(dock->isRightClickPending(), rightClick && menu.isEmpty());
    // A left click drops a click that is still pending, so it cannot open a menu in a later row.
    emit delegate->itemClicked(index);
    showPage(0);
}

// Shows that a selection stays within one adapter: the supply selected last decides it, and the
// ones chosen before on another adapter are dropped.
void net_MainWindowCommands::adapterChangeDropsEarlierSupplies()
{
    DataSupply *b = m_window->mapModel()->getDataSupply(SUPPLY_B);
    // Moves B to another adapter for the time of the selection. A is selected first, so B then
    // drops it.
    b->setNetworkAdapterName(QStringLiteral("other0"));
    select({"A", "B"});
    // Set back before the check, because a failed check leaves the function at once and would keep
    // the other name for later tests.
    b->setNetworkAdapterName(m_networkName);
    // -1 in place of a port index means that the supply itself is selected and not one of its
    // ports.
    QCOMPARE(m_window->selectedSupplies(), (QList<QPair<quint64, int>>{{SUPPLY_B, -1}}));

    select({"net"});
    QCOMPARE(m_window->selectedNetworks().size(), 1);
    // Networks are keyed by the interface's address; the pair holds its name and its netmask.
    QCOMPARE(m_window->selectedNetworks().value(m_localIp).first, m_networkName);
    QCOMPARE(m_window->selectedNetworks().value(m_localIp).second,
             QString::fromLocal8Bit(qgetenv("VEXA_TESTNET_NETMASK")));
}

void net_MainWindowCommands::deselectedFixtures()
{
    select({"A1", "A2", "B1"});
    QCOMPARE(m_window->selectedFixtures(), (QList<quint64>{LIGHT_A1, LIGHT_A2, LIGHT_B1}));
    QSignalSpy deselected(NetworkActivity::getInstance(), &NetworkActivity::forwardDeselectedFixturesForLightOutput);
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    // Both rows go into one QItemSelection, so they leave in a single selection change. Deselected
    // one at a time, they would give two signals with one light each.
    QItemSelection both;
    for (const char *key : {"A1", "A2"}) {
        const QModelIndex row = m_window->deviceTree()->getProxyModel()->mapFromSource(sourceRow(key));
        both.select(row, row);
    }
    view->selectionModel()->select(both, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    QCOMPARE(deselected.size(), 1);
    const auto table = deselected.first().first().value<QHash<QString, QList<quint64>>>();
    QCOMPARE(table.size(), 1);
    // Compared as a set, because the order in which the rows are reported is not part of the rule.
    // The table is keyed by the supply's address, and B1, still selected, must not appear in it.
    QCOMPARE(QSet<quint64>(table.value(address(231)).cbegin(), table.value(address(231)).cend()),
             (QSet<quint64>{LIGHT_A1, LIGHT_A2}));
    QCOMPARE(m_window->selectedFixtures(), (QList<quint64>{LIGHT_B1}));
}

void net_MainWindowCommands::addressPageMirrors()
{
    auto *page = m_window->findChild<AddressPage *>(QStringLiteral("addressPage"));
    DeviceModel *tree = m_window->deviceTree()->getModel();
    // A role that was not set reads as an invalid QVariant, whose toInt() is 0, so "unset" and "0"
    // look the same here.
    auto role = [tree](const QModelIndex &row, int role) { return tree->data(row, role).toInt(); };
    const QModelIndex a = sourceRow("A");
    const QModelIndex a0 = sourceRow("A/0");
    const QModelIndex a1 = sourceRow("A/1");

    // Only on the Address page.
    emit page->signalDeviceItemDropped({LIGHT_A1, LIGHT_A2}, true);
    emit page->signalAddressablePortChanged(0xFFFFFFFFu, SUPPLY_A, {2});
    // The Settings page is shown at this point, so the two signals of the Address page must leave
    // the tree untouched.
    QCOMPARE(role(sourceRow("A1"), DeviceItem::DragDropRole), 0);
    QCOMPARE(role(a, DeviceItem::AddressableRole), 0);

    showPage(1);
    emit page->signalDeviceItemDropped({LIGHT_A1, LIGHT_A2}, true);
    QCOMPARE(role(sourceRow("A1"), DeviceItem::DragDropRole), 1);
    QCOMPARE(role(sourceRow("A2"), DeviceItem::DragDropRole), 1);
    emit page->signalDeviceItemDropped({LIGHT_A2}, false);
    QCOMPARE(role(sourceRow("A2"), DeviceItem::DragDropRole), 0);

    emit page->signalAddressablePortChanged(0xFFFFFFFFu, SUPPLY_A, {2});
    // {2} is a port number, so index 1 ("A/1") is the addressable port. It, its light and the
    // supply get 1, while the other port of the supply, "A/0", gets 2.
    QCOMPARE(role(a, DeviceItem::AddressableRole), 1);
    QCOMPARE(role(a0, DeviceItem::AddressableRole), 2);
    QCOMPARE(role(a1, DeviceItem::AddressableRole), 1);
    QCOMPARE(role(sourceRow("A1"), DeviceItem::AddressableRole), 1);
    emit m_window->findChild<TestPage *>(QStringLiteral("testPage"))->signalClearAddressableState();
    // The Test page's signal clears the marks on the supply and on the port, although the Address
    // page is the one shown.
    QCOMPARE(role(a, DeviceItem::AddressableRole), 0);
    QCOMPARE(role(a1, DeviceItem::AddressableRole), 0);

    // The DMX map's selection reaches the tree and the task layer, but is
    // not echoed to the Address page.
    QSignalSpy echoed(m_window.get(), &Lumaset::selectedLightsChanged);
    QSignalSpy targets(NetworkActivity::getInstance(), &NetworkActivity::forwardOutputInterfaceForLightOutput);
    // Without lights the port itself is selected: port number 2 arrives as index 1 in
    // selectedSupplies().
    emit page->signalDmxMapSceneSelectionChanged(SUPPLY_A, 2, {});
    QCOMPARE(m_window->selectedSupplies(), (Supplies{{SUPPLY_A, 1}}));
    emit page->signalDmxMapSceneSelectionChanged(SUPPLY_A, 2, {LIGHT_A1, LIGHT_A3});
    const QList<quint64> fixtures = m_window->selectedFixtures();
    QCOMPARE(QSet<quint64>(fixtures.cbegin(), fixtures.cend()), (QSet<quint64>{LIGHT_A1, LIGHT_A3}));
    QCOMPARE(echoed.size(), 0);
    // The two selection changes must each have reached the task layer at least once, even though
    // the window emitted no selectedLightsChanged.
    QVERIFY(targets.size() >= 2);
    // The flag of A2 was cleared above by its own signal; A1 still carries it and is cleared by
    // hand for the later tests.
    tree->setData(sourceRow("A1"), 0, DeviceItem::DragDropRole);
}

// The signal names the supplies and lights that were reset. B is marked too but not named, and
// must keep its flag: the window clears by name and not across the tree. B is then cleared by
// hand.
void net_MainWindowCommands::clearModifiedFlags()
{
    DeviceModel *tree = m_window->deviceTree()->getModel();
    for (const char *key : {"A", "B", "A1"})
        tree->setData(sourceRow(key), true, DeviceItem::ModifiedRole);
    MapModel *map = m_window->mapModel();
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))
        ->signalAllPropertiesReset({map->getDataSupply(SUPPLY_A)}, {map->getLight(LIGHT_A1)});
    QVERIFY(!tree->data(sourceRow("A"), DeviceItem::ModifiedRole).toBool());
    QVERIFY(!tree->data(sourceRow("A1"), DeviceItem::ModifiedRole).toBool());
    QVERIFY(tree->data(sourceRow("B"), DeviceItem::ModifiedRole).toBool());
    tree->setData(sourceRow("B"), false, DeviceItem::ModifiedRole);
}

void net_MainWindowCommands::informationPanel_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("name");
    // "serial" and "supply address" are placeholders; informationPanel() replaces them by the
    // texts of LIGHT_B1 and SUPPLY_U as the map model gives them.
    QTest::addColumn<QString>("identifier"); // empty: hidden
    QTest::addColumn<bool>("discover");
    QTest::addColumn<bool>("add");

    const QString a = address(231);
    // On the Settings page the port number follows the model name: index 0 shows as "(1)". The
    // Address page shows the same port without it.
    QTest::newRow("port, settings") << QStringList{"A/0"} << 0 << true << "PDS-150e (1) " << a << false << false;
    QTest::newRow("port, address") << QStringList{"A/0"} << 1 << true << "PDS-150e" << a << false << false;
    QTest::newRow("supply, settings") << QStringList{"A"} << 0 << true << "PDS-150e" << a << true << true;
    QTest::newRow("two supplies") << QStringList{"A", "B"} << 0 << true << "2  ethernet devices selected"
                                  << "" << true << true;
    QTest::newRow("three fixtures, settings") << QStringList{"A1", "A2", "A3"} << 0 << true << "3  fixtures selected"
                                              << "" << false << false;
    // On the Address page several lights are shown as the supply they share, while the Settings
    // page counts them.
    QTest::newRow("three fixtures, address")
        << QStringList{"A1", "A2", "A3"} << 1 << true << "Supply A" << a << false << false;
    QTest::newRow("one fixture, settings") << QStringList{"B1"} << 0 << true << "Light 2001"
                                           << "serial" << false << false;
    // Supplies and lights together have no common description, so the panel hides. The two buttons
    // keep their own state, which is why they are still expected here.
    QTest::newRow("supply and fixture") << QStringList{"A", "B1"} << 0 << false << ""
                                        << "" << true << true;
    QTest::newRow("usb interface") << QStringList{"U"} << 0 << true << "Bridge X"
                                   << "supply address" << false << true;
    QTest::newRow("network") << QStringList{"net"} << 0 << false << ""
                             << "" << false << false;
}

void net_MainWindowCommands::informationPanel()
{
    QFETCH(QStringList, selection);
    QFETCH(int, page);
    QFETCH(bool, visible);
    QFETCH(QString, name);
    QFETCH(QString, identifier);
    QFETCH(bool, discover);
    QFETCH(bool, add);

    // Hidden first, so a visible panel afterwards is the work of this selection and not left over
    // from an earlier row.
    m_window->deviceInformation()->hide();
    showPage(page);
    select(selection);
    DeviceInformation *panel = m_window->deviceInformation();
    QCOMPARE(panel->isVisibleTo(m_window.get()), visible);
    // isVisibleTo(panel) tells whether the button would show if the panel did, so these two checks
    // also hold for rows where the panel is hidden.
    QCOMPARE(panelButton("discoverPushButton")->isVisibleTo(panel), discover);
    QCOMPARE(panelButton("addFixturesButton")->isVisibleTo(panel), add);
    if (!visible)
        return;
    QCOMPARE(panel->getDeviceName(), name);
    if (identifier == QLatin1String("serial"))
        identifier = m_window->mapModel()->getLight(LIGHT_B1)->getSerialNumberString();
    if (identifier == QLatin1String("supply address"))
        identifier = m_window->mapModel()->getDataSupply(SUPPLY_U)->getIPAddress();
    QCOMPARE(panelLabel("uniqueIdentifier")->isVisibleTo(panel), !identifier.isEmpty());
    // The icon comes and goes with the identifier.
    QCOMPARE(panelLabel("icon")->isVisibleTo(panel), !identifier.isEmpty());
    if (!identifier.isEmpty())
        QCOMPARE(panelLabel("uniqueIdentifier")->text(), identifier);
}

void net_MainWindowCommands::outputTargets_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("targets"); // address/port/type/protocol

    const QString a = address(231);
    const QString b = address(232);
    const QString usb = QString::number(SUPPLY_U);
    // Port is the number from 1, type is 0 for a network supply and 1 for the USB interface, and
    // protocol follows the supply's version. LIGHT_A1 on index 1 of a version 3 supply thus gives
    // address/2/0/2.
    auto t = [](const QString &address, int port, int type, int protocol) {
        return QStringLiteral("%1/%2/%3/%4").arg(address).arg(port).arg(type).arg(protocol);
    };
    QTest::newRow("nothing") << QStringList{} << QStringList{};
    // The supply stands for both its ports, and selecting "A/1" as well adds no second target for
    // port 2.
    QTest::newRow("supply and its port") << QStringList{"A", "A/1"} << QStringList{t(a, 1, 0, 2), t(a, 2, 0, 2)};
    // Three lights on one port make one target, as output goes to ports and not to single lights.
    QTest::newRow("three lights of one port") << QStringList{"A1", "A2", "A3"} << QStringList{t(a, 2, 0, 2)};
    QTest::newRow("four ports, protocol 0")
        << QStringList{"B"} << QStringList{t(b, 1, 0, 1), t(b, 2, 0, 1), t(b, 3, 0, 1), t(b, 4, 0, 1)};
    // The USB interface has no network address in its target; its uid in decimal takes that place.
    QTest::newRow("usb interface") << QStringList{"U1"} << QStringList{t(usb, 1, 1, 1)};
    // Targets follow the order of the selection, and the lights of a port already listed add
    // nothing.
    QTest::newRow("port, then its lights, then another supply's light")
        << QStringList{"A/1", "A1", "B1"} << QStringList{t(a, 2, 0, 2), t(b, 1, 0, 1)};
}

void net_MainWindowCommands::outputTargets()
{
    QFETCH(QStringList, selection);
    QFETCH(QStringList, targets);
    select(selection);
    QStringList found;
    for (const Target &target : m_window->compileOutputInterfaceListForLightOutput()) {
        found << QStringLiteral("%1/%2/%3/%4")
                     .arg(target.address)
                     .arg(target.port)
                     .arg(int(target.interfaceType))
                     .arg(int(target.protocol));
        QCOMPARE(target.universe, 7);
        // No fixture supply has the serial of the special model; outputTargetModelFlag() covers
        // the other case.
        QVERIFY(!target.model);
    }
    QCOMPARE(found, targets);
}

void net_MainWindowCommands::outputTargetModelFlag()
{
    // A model whose name differs from "Feedwell Pro gen3" only in letter case.
    QTemporaryDir folder;
    QFile description(folder.filePath(QStringLiteral("Feedwell.json")));
    QVERIFY(description.open(QIODevice::WriteOnly));
    // The range runs from 00770000 to 0077FFFF, so the serial 0x00770001 used below falls inside
    // and takes this model name.
    description.write(R"({"DeviceName": "FEEDWELL pro GEN3", "DeviceType": "HXU",
        "SerialNumberRanges": [{"start": "00770000", "end": "0077FFFF"}], "MemoryMap": []})");
    description.close();
    // The dictionary is a shared instance and nothing here unloads the description, so later tests
    // still know this range. The serials of the fixture lie outside it.
    DeviceDictionary::getInstance()->loadJsonData(folder.path());
    QCOMPARE(DeviceDictionary::getInstance()->getDeviceName(0x00770001), QStringLiteral("FEEDWELL pro GEN3"));

    DataSupply *a = m_window->mapModel()->getDataSupply(SUPPLY_A);
    const quint64 serial = a->getSerialNumber();
    // Supply A borrows a serial of the loaded range while the targets are compiled. B keeps its
    // own and serves as the counter-example.
    a->setSerialNumber(0x00770001);
    select({"A/0", "B/0"});
    const QList<Target> targets = m_window->compileOutputInterfaceListForLightOutput();
    // Put back before the checks, so that a failed one cannot leave A with the borrowed serial.
    a->setSerialNumber(serial);
    QCOMPARE(targets.size(), 2);
    QVERIFY(targets.at(0).model);
    QCOMPARE(targets.at(0).serialNumber, quint64(0x00770001));
    QVERIFY(!targets.at(1).model);
}

// Five requests but four jobs: the second address change names no supply the model holds, so
// nothing is sent for it. In the first one the unknown address is dropped and the other two still
// go out together.
void net_MainWindowCommands::supplyJobs()
{
    const QString a = address(231);
    const QString b = address(232);
    const QString unknown = address(239);
    // The address and fixture writes report their end; later tests must not see it.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalPropertiesChangedCompleted);
    m_window->handleDataSupplyIPAddressesChanged({{a, address(241)}, {b, address(242)}, {unknown, address(243)}});
    m_window->handleDataSupplyIPAddressesChanged({{unknown, address(244)}});
    m_window->handleDataSupplyNamesChanged({{a, "Front"}});
    m_window->handleDataSupplyUniversesChanged({{b, "12"}});
    m_window->handlePropertiesChanged({{a, {"00AB0001"}}}, {{"DMX Address", "5"}}, DeviceControlTask::FIXTURE);

    using Properties = QHash<QString, QString>;
    // Builds a record as the task layer double keeps it. Supply writes have an empty target table
    // and carry address and value in the properties; the fixture write names its lights in the
    // table. Categories, option and the last string are the same for all four.
    auto job = [](DeviceControlTask::DeviceType type, DeviceControlTask::DeviceControlType kind,
                  const QHash<QString, QList<QString>> &targets, const Properties &properties) {
        return QPair<QString, QVariantList>{"createDeviceControlTask",
                                            {QVariant::fromValue(targets), QVariant::fromValue(type),
                                             QVariant::fromValue(kind), QVariant::fromValue(QList<QString>()), 0,
                                             QVariant::fromValue(properties), QString()}};
    };
    const Calls expected = {
        // The address change of a supply the model does not hold is left out.
        job(DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS, {},
            Properties{{a, address(241) + "$00:11:22:33:44:a1"}, {b, address(242) + "$00:11:22:33:44:b1"}}),
        job(DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_NAME, {}, Properties{{a, "Front"}}),
        job(DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE, {}, Properties{{b, "12"}}),
        job(DeviceControlTask::FIXTURE, DeviceControlTask::WRITE, {{a, {"00AB0001"}}},
            Properties{{"DMX Address", "5"}}),
    };
    const Calls calls = m_activityCalls.calls();
    // Compares the whole record of calls, so any other question to the task layer during the
    // requests fails the test. The count is also what makes the index loop below valid.
    QCOMPARE(calls.size(), expected.size());
    // Each argument is unpacked to its own type, so a failed check points at the argument that
    // differs.
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(calls.at(i).first, expected.at(i).first);
        const QVariantList &got = calls.at(i).second;
        const QVariantList &want = expected.at(i).second;
        QCOMPARE(got.at(0).value<Targets>(), want.at(0).value<Targets>());
        QCOMPARE(got.at(1).value<DeviceControlTask::DeviceType>(), want.at(1).value<DeviceControlTask::DeviceType>());
        QCOMPARE(got.at(2).value<DeviceControlTask::DeviceControlType>(),
                 want.at(2).value<DeviceControlTask::DeviceControlType>());
        QCOMPARE(got.at(3).value<QList<QString>>(), QList<QString>());
        QCOMPARE(got.at(4).toInt(), 0);
        QCOMPARE(got.at(5).value<Properties>(), want.at(5).value<Properties>());
        QCOMPARE(got.at(6).toString(), QString());
    }
    // The address write and the fixture write make two ends; the short wait after that catches a
    // late one.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() >= 2, 30000);
    QTest::qWait(200);
}

void net_MainWindowCommands::supplyResults()
{
    DataSupply *b = m_window->mapModel()->getDataSupply(SUPPLY_B);
    const QString bAddress = b->getIPAddress();
    NetworkActivity *tasks = NetworkActivity::getInstance();

    // An empty name is ignored, and so is the name for an address no supply has; the third signal
    // shows that a real name does arrive.
    emit tasks->signalDataSupplyNameChanged(bAddress, QString());
    QCOMPARE(b->name(), QStringLiteral("Supply B"));
    emit tasks->signalDataSupplyNameChanged(address(239), QStringLiteral("Nobody"));
    emit tasks->signalDataSupplyNameChanged(bAddress, QStringLiteral("Back"));
    QCOMPARE(b->name(), QStringLiteral("Back"));

    // The rows run one after another on the same supply, so their order matters: "abc" is no
    // number and 4294967296 is one more than 32 bits hold, and both leave the 12 of the first row
    // in place. 4294967295 is the largest value accepted.
    const struct
    {
        const char *text;
        quint32 universe;
    } universes[] = {{"12", 12}, {"abc", 12}, {"4294967296", 12}, {"4294967295", 4294967295u}, {"-1", 4294967295u}};
    for (const auto &row : universes) {
        emit tasks->signalDataSupplyUniverseChanged(bAddress, QString::fromLatin1(row.text));
        QCOMPARE(b->getUniverseNumber(), row.universe);
    }
    b->setUniverseNumber(7);

    // The supply is found by its present address, so the way back has to name the new one,
    // address(250).
    emit tasks->signalDataSupplyIPChanged(bAddress, address(250));
    QCOMPARE(b->getIPAddress(), address(250));
    emit tasks->signalDataSupplyIPChanged(address(250), bAddress);
    QCOMPARE(b->getIPAddress(), bAddress);
    // Name and universe are set back, as other tests compare them.
    b->setName(QStringLiteral("Supply B"));
}

void net_MainWindowCommands::writeReadBackMismatchTold()
{
    // A written fixture that reads back another value: the model and the
    // Settings page's banner show what it holds, with the value asked.
    Light *light = m_window->mapModel()->getLight(LIGHT_A1);
    const QString before = light->getProperty(QStringLiteral("DMX Address"));
    // Made before the write, so that an early end of the job is not missed.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalPropertiesChangedCompleted);
    m_window->handlePropertiesChanged({{address(231), {"00AB0001"}}}, {{"DMX Address", "40"}},
                                      DeviceControlTask::FIXTURE);
    // Emitted by hand right after the request, before the event loop runs, so the reply that
    // differs comes ahead of what the simulator sends. 40 was asked and 297 is told, and the model
    // must hold the value told.
    emit NetworkActivity::getInstance()->signalReadReply(address(231), "00AB0001", "DMX Address", "297");
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QStringLiteral("297"));
    auto *page = m_window->findChild<SettingsPage *>();
    QVERIFY(page);
    QCOMPARE(page->notificationBanner()->text(),
             QStringLiteral("ERROR: %1: property \"DMX Address\" was set to \"40\" but reads back \"297\"; the "
                            "write was not confirmed.")
                 .arg(light->name()));
    // The real write is still running. Its end is awaited so that it does not reach the next test,
    // and the banner and the property are then put back.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 30000);
    QTest::qWait(200);
    page->hideNotificationBanner();
    light->setProperty(QStringLiteral("DMX Address"), before);
}

void net_MainWindowCommands::addressProgramming_data()
{
    QTest::addColumn<bool>("usb");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("completions"); // -1 none, 0 false, 1 true, 2 the USB layer's own answer

    // An empty request writes nothing: "Incomplete", a failure.
    QTest::newRow("network, nothing written") << false << 1 << 0;
    // The network result reaches the Address page whichever page is shown.
    QTest::newRow("network, settings page") << false << 0 << 0;
    // No USB interface of that serial number is attached.
    QTest::newRow("usb, a write failed") << true << 1 << 0;
    // The window has to report what the USB layer itself returns for the same request, whichever
    // answer that is.
    QTest::newRow("usb, the layer's answer") << true << 1 << 2;
    // The USB result reaches the Address page whichever page is shown too.
    QTest::newRow("usb, settings page") << true << 0 << 0;
}

void net_MainWindowCommands::addressProgramming()
{
    QFETCH(bool, usb);
    QFETCH(int, page);
    QFETCH(int, completions);

    showPage(page);
    DeviceModel *tree = m_window->deviceTree()->getModel();
    const QModelIndex u1 = tree->getModelIndexByUid(LIGHT_U1);
    // Marks the light as dropped, so that the handler has something to clear; the USB branch
    // checks that the mark is gone.
    tree->setData(u1, 1, DeviceItem::DragDropRole);
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    if (usb) {
        m_window->handleUSBFixtureDMXAddressChanged(0x0BADCAFE, {{LIGHT_U1, "17"}});
        QCOMPARE(tree->data(u1, DeviceItem::DragDropRole).toInt(), 0);
        if (completions == 2) {
            // The map model writes serials with colons, but the USB layer is asked without them.
            const QString serial = m_window->mapModel()->getLight(LIGHT_U1)->getSerialNumberString().remove(':');
            // The layer's true or false replaces the 2, so the checks below compare with 1 or 0 as
            // in the other rows.
            completions = USBInterface::getInstance()->programLightListDMXAddresses(0x0BADCAFE, {{serial, "17"}});
        }
    } else {
        // An empty request to supply A: nothing is to be written, and the window reports a failure
        // instead of staying silent.
        m_window->handleDMXAddressChanged(address(231), {});
    }
    QVERIFY(!m_window->progressDialog());
    QCOMPARE(completed.size(), completions < 0 ? 0 : 1);
    if (completions >= 0)
        QCOMPARE(completed.first().first().toBool(), completions == 1);
    // No interface of that serial number: the one fixture asked is named.
    if (usb && completions == 0)
        QCOMPARE(completed.first().at(1).value<QList<quint64>>(), QList<quint64>{LIGHT_U1});
}

// The end of a property job counts as the end of address programming while the Address page is
// shown. On the Settings page the same signal is not passed on; on the Address page it is passed
// on as a success.
void net_MainWindowCommands::propertyJobEnd()
{
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    emit NetworkActivity::getInstance()->signalPropertiesChangedCompleted();
    QCOMPARE(completed.size(), 0);
    showPage(1);
    emit NetworkActivity::getInstance()->signalPropertiesChangedCompleted();
    QCOMPARE(completed.size(), 1);
    QVERIFY(completed.first().first().toBool());
}

// The action's text names what the next click will do, so it reads "Resume" while output is
// paused. The four triggers are an even number and leave output running for the tests that follow.
void net_MainWindowCommands::toggleLightOutput()
{
    auto *action = m_window->findChild<QAction *>(QStringLiteral("actionToggleLightOutput"));
    QCOMPARE(action->text(), QStringLiteral("Pause Light Output"));
    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        action->trigger();
        texts << action->text();
    }
    QCOMPARE(texts, QStringList({"Resume Light Output", "Pause Light Output", "Resume Light Output"}));
    action->trigger();
    const Calls expected = {{"toggleLightOutput", {false}},
                            {"toggleLightOutput", {true}},
                            {"toggleLightOutput", {false}},
                            {"toggleLightOutput", {true}}};
    // Compares all the calls, so toggling must ask nothing else of the task layer. The menu
    // command also shows no warning, unlike the pause caused by a keypad.
    QCOMPARE(m_activityCalls.calls(), expected);
    QVERIFY(m_dialogs.boxes.isEmpty());
}

void net_MainWindowCommands::keypadPausesLightOutput()
{
    auto *action = m_window->findChild<QAction *>(QStringLiteral("actionToggleLightOutput"));
    QStringList textsAtWarning;
    // Runs at the moment the warning comes up and notes the action's text. "Resume Light Output"
    // there proves that output is paused before the user is told.
    m_dialogs.onMessage = [&](const DialogSeam::MessageBox &) {
        textsAtWarning << action->text();
        return QMessageBox::Ok;
    };
    // Two keypads in one discovery: paused once, warned once.
    emit m_window->mapBuilder()->signalToggleLightOutput(false);
    emit m_window->mapBuilder()->signalToggleLightOutput(false);
    // The hook refers to locals of this test, so it is taken out as soon as it has done its work.
    m_dialogs.onMessage = nullptr;
    QCOMPARE(action->text(), QStringLiteral("Resume Light Output"));
    QCOMPARE(m_activityCalls.calls(), (Calls{{"toggleLightOutput", {false}}}));
    QCOMPARE(textsAtWarning, QStringList({"Resume Light Output"}));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Light Output Paused"));
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("To prevent output conflicts with the Keystra uTone Keypad, light output to other devices "
                            "on the network has been paused. It can be re-enabled from the Network menu."));
    QCOMPARE(m_dialogs.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs.boxes.first().defaultButton, QMessageBox::Ok);
    // Resumes output: the window is shared, and the next test expects to start unpaused.
    action->trigger();
    QCOMPARE(action->text(), QStringLiteral("Pause Light Output"));
}

// The Test and Effects pages and the light simulation, which show output,
// say while a keypad or the Network menu keeps it from the lights.
void net_MainWindowCommands::pagesSayOutputPaused()
{
    auto *action = m_window->findChild<QAction *>(QStringLiteral("actionToggleLightOutput"));
    select({"A1"});
    m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation"))->trigger();
    // The simulation window is deleted after it is closed; a QPointer turns null then instead of
    // pointing at freed memory.
    QPointer<LightSim> sim = m_window->lightSimulation();
    QVERIFY(sim);
    const QList<QLabel *> notices{m_window->findChild<TestPage *>()->outputPausedNotice(),
                                  m_window->findChild<EffectsPage *>()->outputPausedNotice(),
                                  sim->outputPausedNotice()};
    // isHidden() asks for the label's own state. isVisible() would be false for a label on a page
    // that is not shown, even when its notice is on.
    const auto shown = [&] {
        QList<bool> out;
        for (const QLabel *notice : notices)
            out << !notice->isHidden();
        return out;
    };
    QCOMPARE(shown(), QList<bool>({false, false, false}));
    emit m_window->mapBuilder()->signalToggleLightOutput(false);
    QCOMPARE(action->text(), QStringLiteral("Resume Light Output"));
    QCOMPARE(shown(), QList<bool>({true, true, true}));
    QCOMPARE(notices.first()->text(),
             QStringLiteral("Light output is paused: the lights show none of this. Resume it from the Network menu."));
    // A simulation opened while paused says so too.
    sim->close();
    // Deletion goes through the event loop, so the check has to be repeated for a while instead of
    // made once.
    QTRY_VERIFY(!m_window->lightSimulation());
    m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation"))->trigger();
    QVERIFY(m_window->lightSimulation());
    QVERIFY(!m_window->lightSimulation()->outputPausedNotice()->isHidden());
    action->trigger();
    QCOMPARE(action->text(), QStringLiteral("Pause Light Output"));
    QCOMPARE(shown().mid(0, 2), QList<bool>({false, false}));
    QVERIFY(m_window->lightSimulation()->outputPausedNotice()->isHidden());
    m_window->lightSimulation()->close();
    QTRY_VERIFY(!m_window->lightSimulation());
    // The pause came from the keypad signal, so a warning box was recorded as well.
    m_dialogs.clearRecords();
}

void net_MainWindowCommands::lightSimulation()
{
    select({"A1"});
    auto *show = m_window->findChild<QAction *>(QStringLiteral("actionShowLightSimulation"));
    show->trigger();
    QPointer<LightSim> first = m_window->lightSimulation();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Light Simulation"));
    QVERIFY(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!first->isModal());
    // A second trigger replaces the simulation: a new window is there at once, and the first one
    // is deleted a little later, through the event loop.
    show->trigger();
    QPointer<LightSim> second = m_window->lightSimulation();
    QVERIFY(second && second != first);
    QTRY_VERIFY(!first);
    second->close();
    QTRY_VERIFY(!m_window->lightSimulation());
}

void net_MainWindowCommands::csvCommands_data()
{
    QTest::addColumn<QString>("action");
    // What the file dialog returns. csvCommands() replaces a leading "/data/" by the scratch
    // folder, while the "directory" column is the expected suggestion and stays as written.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("call"); // empty: the handler is not called
    QTest::addColumn<bool>("fails"); // the file cannot be written

    const QString save = QStringLiteral("CSV Files (*.csv);;All Files (*.*)");
    QTest::newRow("lighting profile") << "actionExportFixtures"
                                      << "/data/p.csv"
                                      << "Save To a CSV File"
                                      << "/data/LMS2_LightingProfile.csv" << save << "createLightingProfile" << false;
    QTest::newRow("export all") << "actionExportCSV"
                                << "/data/e.csv"
                                << "Save To a CSV File"
                                << "/data/LMS2_Export.csv" << save << "createCsvExport" << false;
    QTest::newRow("export selected") << "actionExportSelectedToCSV"
                                     << "/data/s.csv"
                                     << "Save Selected To a CSV File"
                                     << "/data/LMS2_Export.csv" << save << "createSelectedCsvExport" << false;
    // An empty answer is a cancelled dialog: no file is written and no box is shown.
    QTest::newRow("export cancelled") << "actionExportCSV"
                                      << ""
                                      << "Save To a CSV File"
                                      << "/data/LMS2_Export.csv" << save << "" << false;
    QTest::newRow("import") << "actionImportCSV"
                            << "/data/i.csv"
                            << "Select a CSV File"
                            << "/data"
                            << "CSV Files (*.csv)"
                            << "importFromCsv" << false;
    // The extension is compared with its case, so "i.CSV" is not handed to the import and ends
    // without a box. The same name in lower case in the row above is.
    QTest::newRow("import, upper-case extension") << "actionImportCSV"
                                                  << "/data/i.CSV"
                                                  << "Select a CSV File"
                                                  << "/data"
                                                  << "CSV Files (*.csv)"
                                                  << "" << false;
    QTest::newRow("lighting profile, missing folder")
        << "actionExportFixtures"
        << "/data/none/p.csv"
        << "Save To a CSV File"
        << "/data/LMS2_LightingProfile.csv" << save << "createLightingProfile" << true;
    QTest::newRow("export all, missing folder") << "actionExportCSV"
                                                << "/data/none/e.csv"
                                                << "Save To a CSV File"
                                                << "/data/LMS2_Export.csv" << save << "createCsvExport" << true;
    QTest::newRow("export all, read-only folder") << "actionExportCSV"
                                                  << "/data/read-only/e.csv"
                                                  << "Save To a CSV File"
                                                  << "/data/LMS2_Export.csv" << save << "createCsvExport" << true;
    QTest::newRow("lighting profile, read-only folder")
        << "actionExportFixtures"
        << "/data/read-only/p.csv"
        << "Save To a CSV File"
        << "/data/LMS2_LightingProfile.csv" << save << "createLightingProfile" << true;
    // The answer becomes the scratch folder itself with a trailing slash. A folder cannot be
    // opened for writing, so this fails even though the path exists.
    QTest::newRow("export all onto a folder") << "actionExportCSV"
                                              << "/data/"
                                              << "Save To a CSV File"
                                              << "/data/LMS2_Export.csv" << save << "createCsvExport" << true;
    QTest::newRow("export selected, missing folder")
        << "actionExportSelectedToCSV"
        << "/data/none/s.csv"
        << "Save Selected To a CSV File"
        << "/data/LMS2_Export.csv" << save << "createSelectedCsvExport" << true;
}

void net_MainWindowCommands::csvCommands()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QString, caption);
    QFETCH(QString, directory);
    QFETCH(QString, filter);
    QFETCH(QString, call);
    QFETCH(bool, fails);

    CsvHandler *csv = m_window->csvHandler();
    // Files go to the scratch folder; the handler writes or reads them.
    answer.replace(QLatin1String("/data/"), m_config.path() + QLatin1Char('/'));
    m_dialogs.fileAnswer = answer;
    // A folder nobody may write into, even this test's root user.
    const QString readOnly = m_config.filePath(QStringLiteral("read-only"));
    bool mounted = false;
    // Runs on every way out of the function, failed checks and the skip included, so no mount is
    // left behind. It refers to mounted and readOnly, which are declared before it and therefore
    // still exist when it runs.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {readOnly});
    });
    if (answer.startsWith(readOnly)) {
        QVERIFY(QDir().mkpath(readOnly));
        // Root passes permission bits but not a read-only mount. execute() returns the exit code,
        // or a negative number when the program cannot be started, so anything but 0 skips the
        // row.
        mounted = QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                     QStringLiteral("ro,size=64k"), QStringLiteral("tmpfs"), readOnly})
            == 0;
        if (!mounted)
            QSKIP("cannot mount a read-only tmpfs here");
    }
    m_window->findChild<QAction *>(action)->trigger();
    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.first().caption, caption);
    QCOMPARE(m_dialogs.files.first().directory, directory);
    QCOMPARE(m_dialogs.files.first().filter, filter);
    QCOMPARE(m_dialogs.files.first().parent, static_cast<QWidget *>(m_window.get()));
    QFile written(answer);
    if (call.isEmpty()) {
        // For a cancelled dialog there is no name to look for; otherwise the named file must not
        // exist.
        QVERIFY(answer.isEmpty() || !written.exists());
        QCOMPARE(m_dialogs.boxes.size(), 0);
        return;
    }
    if (fails) {
        // Said in the window, with the handler's reason; no progress left.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Save Failed"));
        QCOMPARE(m_dialogs.boxes.first().parent, static_cast<QWidget *>(m_window.get()));
        QVERIFY2(
            m_dialogs.boxes.first().text.startsWith(QStringLiteral("Unable to save file ") + answer + QStringLiteral(".\n")),
            qPrintable(m_dialogs.boxes.first().text));
        // The fixed text around the file name is 20 characters before it and 2 after, the full
        // stop and the line break. Anything beyond 22 is the handler's reason, so the box must
        // give one.
        QVERIFY(m_dialogs.boxes.first().text.size() > answer.size() + 22);
        QVERIFY(!m_window->progressDialog());
        // isFile() and not exists(), because in one row the answer is an existing folder.
        QVERIFY(!QFileInfo(answer).isFile());
        return;
    }
    if (call == QLatin1String("importFromCsv")) {
        // No such file: the import says so and the window drops its progress.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Import Errors"));
        QVERIFY(!m_window->progressDialog());
    } else {
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray header = written.readLine();
        QCOMPARE(header,
                 call == QLatin1String("createLightingProfile")
                     ? QByteArray("# hxuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount\n")
                     : QByteArray("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address\n"));
        if (call == QLatin1String("createSelectedCsvExport"))
            QVERIFY(written.atEnd()); // nothing selected
        written.close();
        // The file is taken away again, so that no row finds the output of an earlier one.
        written.remove();
    }
    // The handler's progress reaches the window's dialog.
    emit csv->progressStarted(0, 3, QStringLiteral("Exporting to CSV file..."));
    QVERIFY(m_window->progressDialog());
    QCOMPARE(m_window->progressDialog()->windowTitle(), QStringLiteral("Exporting to CSV file..."));
    // 3 is the maximum given at the start, and reaching it closes the dialog without a further
    // signal.
    emit csv->progressUpdated(3);
    QVERIFY(!m_window->progressDialog());
}

void net_MainWindowCommands::keypadFileCommands()
{
    m_dialogs.fileAnswer.clear();
    // A keypad address where nothing listens: the requests leave and are refused at once.
    const QString keypadAddress = Comm::Instance()->address();
    const auto restoreAddress = qScopeGuard([&] { Comm::Instance()->setAddress(keypadAddress); });
    Comm::Instance()->setAddress(m_localIp);
    QSignalSpy gets(Comm::Instance(), &Comm::sendGet);
    QSignalSpy replies(ZQNetworkAccessManager::getInstance(), &ZQNetworkAccessManager::replyFinished);
    // Button 1 saves the keypad configuration: it starts the reads and opens the save dialog,
    // which is cancelled here.
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalSettingsButtonTriggered(1);
    // The four reads, in order, whether already handed to the transport or still queued.
    QStringList reads;
    for (const QList<QVariant> &get : gets)
        reads << get.at(0).value<QNetworkRequest>().url().path();
    for (const KeypadMessage &message : Comm::Instance()->queuedMessages())
        reads << message.path;
    // Messages already sent are listed before those still queued, which gives the order of asking.
    // Looking at the last four leaves out anything that was waiting before this test.
    QCOMPARE(reads.mid(reads.size() - 4),
             QStringList({JSONHandler::IfconfigPath, JSONHandler::StatusPath, JSONHandler::AmbientPath,
                          JSONHandler::SupportPath}));
    // Nothing answers there: the failed reads are told once, in a box.
    auto supportAnswered = [&] {
        // The support read is the last of the four, so once its reply is in, the wait for the box
        // can begin. The reply's second argument is the path asked for.
        for (const QList<QVariant> &reply : std::as_const(replies)) {
            if (reply.at(1).toString() == JSONHandler::SupportPath)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(supportAnswered(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs.boxes.size(), 1, 5000);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Keypad Error"));
    m_dialogs.boxes.clear();
    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.first().kind, DialogSeam::FileDialog::SaveFile);
    QCOMPARE(m_dialogs.files.first().caption, QStringLiteral("Save Configuration File"));
    QCOMPARE(m_dialogs.files.first().directory, QStringLiteral("/data/Config.js"));
    QCOMPARE(m_dialogs.files.first().filter, QStringLiteral("Configuration Files (*.js)"));

    // A wall keypad in the map at the keypad configuration's address: its
    // record takes a loaded configuration (the builder reports the address),
    // and only a loaded one.
    SystemConfiguration *config = SystemConfiguration::Instance();
    const QString configAddress = config->ipAddress();
    // The record needs an address to be found by, so one is lent to the configuration when it has
    // none; the guard below puts the old value back.
    if (configAddress.isEmpty())
        config->setIpAddress(address(250), false);
    constexpr quint64 KEYPAD = 0xFDB60010;
    auto *keypad = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    keypad->setUID(KEYPAD);
    keypad->setSerialNumber(KEYPAD);
    keypad->setIPAddress(QHostAddress(config->ipAddress()));
    // The dictionary must recognise the serial as a keypad, or the checks below would pass without
    // a keypad being there.
    QVERIFY(DeviceDictionary::getInstance()->isKeystraUToneKeypad(KEYPAD));
    QVERIFY(m_window->mapModel()->addDataSupply(keypad));
    // Removes the keypad and restores the configuration's address on every way out. The other
    // tests expect the fixture alone in the map.
    const auto dropKeypad = qScopeGuard([&] {
        m_window->mapModel()->deleteDataSupply(KEYPAD, true);
        config->setIpAddress(configAddress, false);
    });
    QSignalSpy mirrored(m_window->mapBuilder(), &MapBuilder::signalMapModelChange);
    // True once the builder has reported a change for the configuration's address. It must stay
    // false after files that do not load.
    auto keypadRecordTaken = [&] {
        for (const QList<QVariant> &change : std::as_const(mirrored)) {
            if (change.at(0).toString() == config->ipAddress())
                return true;
        }
        return false;
    };

    m_dialogs.files.clear();
    const QString missing = m_config.filePath(QStringLiteral("missing.js"));
    m_dialogs.fileAnswer = missing;
    // Button 0 opens a configuration file; the dialog's answer set just before decides which.
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalSettingsButtonTriggered(0);
    QCOMPARE(m_dialogs.files.first().caption, QStringLiteral("Open Configuration File"));
    QCOMPARE(m_dialogs.files.first().directory, QStringLiteral("/data"));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Open Error"));
    QFile probe(missing);
    // Opening the same missing file here yields the system's own error text, so the expected
    // message does not depend on the wording or language of the platform.
    QVERIFY(!probe.open(QIODevice::ReadOnly));
    QCOMPARE(m_dialogs.boxes.first().text, QStringLiteral("Cannot open file %1:\n%2.").arg(missing, probe.errorString()));
    QVERIFY(builderCalls().isEmpty());

    // A file that opens but does not load changes nothing.
    m_dialogs.boxes.clear();
    const QString present = m_config.filePath(QStringLiteral("Config.js"));
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    m_dialogs.fileAnswer = present;
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalSettingsButtonTriggered(0);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Load Error"));
    QVERIFY(!keypadRecordTaken());

    // A named pipe is refused, not opened (an open would wait for a writer).
    m_dialogs.boxes.clear();
    const QString pipe = m_config.filePath(QStringLiteral("pipe.js"));
    // mkfifo() fails if the name is already taken; the pipe is removed after the check so that the
    // next part can use the path for a regular file.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    m_dialogs.fileAnswer = pipe;
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalSettingsButtonTriggered(0);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Load Error"));
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("The configuration file cannot be loaded: it is not a regular file.\n") + pipe);
    QFile::remove(pipe);

    // A file swapped for a pipe after every check, as it is opened: refused
    // the same way, never waited on.
    m_dialogs.boxes.clear();
    QFile swapped(pipe);
    QVERIFY(swapped.open(QIODevice::WriteOnly));
    swapped.write("{}");
    swapped.close();
    // From here on the regular file at this path is replaced by a pipe at the moment it is opened.
    // A check of the path beforehand cannot see that, so the window has to examine the file it has
    // opened.
    PipeSwapOnOpen::arm(pipe);
    emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalSettingsButtonTriggered(0);
    QVERIFY2(!PipeSwapOnOpen::waited(), "the pipe was opened in a way that waits for a writer");
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Load Error"));
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("The configuration file cannot be loaded: it is not a regular file.\n") + pipe);
    QVERIFY(!keypadRecordTaken());
    QFile::remove(pipe);

    m_dialogs.files.clear();
    m_dialogs.boxes.clear();
    // Expects this very message: Qt Test fails the test if it does not appear. Id 5 belongs to no
    // button, so neither a dialog nor a box may follow.
    QTest::ignoreMessage(QtDebugMsg, "Invalid Settings Button ID 5");
    m_window->handleSettingsButtonTriggered(5);
    QVERIFY(m_dialogs.files.isEmpty());
    QVERIFY(m_dialogs.boxes.isEmpty());
}

void net_MainWindowCommands::factoryReset_data()
{
    QTest::addColumn<bool>("restore");
    QTest::newRow("cancel") << false;
    QTest::newRow("restore") << true;
}

// Asks for the factory reset of the selected supply and answers its box either way. The cancel row
// proves that nothing is sent: no reset request and no job.
void net_MainWindowCommands::factoryReset()
{
    QFETCH(bool, restore);
    select({"A"});
    m_activityCalls.clear();
    const QString keypadAddress = Comm::Instance()->address();
    const auto restoreAddress = qScopeGuard([&] { Comm::Instance()->setAddress(keypadAddress); });
    Comm::Instance()->setAddress(m_localIp);
    QSignalSpy posts(Comm::Instance(), &Comm::sendPost);
    QString title;
    QString text;
    int width = 0;
    // Takes the place of the user in the box: notes its texts, clicks one button and returns the
    // result the box then holds. Any other kind of dialog is rejected.
    m_dialogs.onDialog = [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box)
            return int(QDialog::Rejected);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Restore to Factory Settings")) {
                // A button of fixed width has equal minimum and maximum, and that width is kept.
                // Otherwise -1 makes the check for 228 fail.
                width = button->minimumWidth() == button->maximumWidth() ? button->minimumWidth() : -1;
                if (restore)
                    button->click();
            }
        }
        if (!restore)
            box->button(QMessageBox::Cancel)->click();
        return box->result();
    };
    m_window->handleSettingsButtonTriggered(2);
    QCOMPARE(title, QStringLiteral("Reset PDS-150e to Factory Default Settings?"));
    QCOMPARE(text,
             QStringLiteral("Are you sure you want to reset the PDS-150e to its factory settings? This will "
                            "erase all current settings. This action cannot be undone.\n\nIf the IP Address "
                            "has been changed, then you will need to close and restart Lumaset."));
    QCOMPARE(width, 228);
    // The reset request, handed to the transport or still queued, only when asked for.
    int resets = 0;
    const QString resetPath = QStringLiteral("/api/v1/reset.js");
    // Counts a request when both path and body match. A true comparison adds 1, and the queue is
    // counted in the same way below, so the sum does not depend on whether the transport has taken
    // the request yet.
    for (const QList<QVariant> &post : posts)
        resets += post.at(0).value<QNetworkRequest>().url().path() == resetPath
            && post.at(1).toByteArray() == QByteArray("{\"reset_all\":true}");
    for (const KeypadMessage &message : Comm::Instance()->queuedMessages())
        resets += message.path == resetPath && message.data == QStringLiteral("{\"reset_all\":true}");
    QCOMPARE(resets, restore ? 1 : 0);
    // A confirmed reset is followed by one read job, which brings in the device's values again.
    QCOMPARE(builderCalls().size(), restore ? 1 : 0);
    if (restore)
        QCOMPARE(builderCalls().first().kind, DeviceControlTask::READ);
}

// In add mode the bottom bar shows "Cancel" and "Add" in place of the read button, and the panel
// shows what will be added. A selected network leads to Ethernet devices, selected lights to
// fixtures. The second row starts while the mode of the first is still on.
void net_MainWindowCommands::addMode()
{
    struct Row
    {
        QStringList selection;
        QString text;
    };
    const Row rows[] = {{{"net"}, "Add Ethernet devices"}, {{"A1", "B1"}, "Add fixture devices"}};
    auto *cancel = m_window->findChild<QPushButton *>(QStringLiteral("cancelButton"));
    auto *add = m_window->findChild<QPushButton *>(QStringLiteral("addButton"));
    auto *read = m_window->findChild<QPushButton *>(QStringLiteral("scanSelectedButton"));
    for (const Row &row : rows) {
        select(row.selection);
        emit m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage"))->signalShowAddDevicesWindow();
        QCOMPARE(m_window->deviceInformation()->getDeviceName(), row.text);
        QVERIFY(m_window->deviceInformation()->isVisibleTo(m_window.get()));
        QVERIFY(!panelButton("discoverPushButton")->isVisibleTo(m_window->deviceInformation()));
        QVERIFY(!panelButton("addFixturesButton")->isVisibleTo(m_window->deviceInformation()));
        QVERIFY(cancel->isVisibleTo(m_window.get()));
        QVERIFY(add->isVisibleTo(m_window.get()));
        QVERIFY(!read->isVisibleTo(m_window.get()));
    }
    // "Add" asks the Settings page to add, then leaves the mode as "Cancel" does.
    QSignalSpy added(m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")),
                     &SettingsPage::signalAddButtonClicked);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(added.size(), 1);
    QVERIFY(!cancel->isVisibleTo(m_window.get()));
    QVERIFY(!add->isVisibleTo(m_window.get()));
    QVERIFY(read->isVisibleTo(m_window.get())); // fixtures selected, no network
}

// Takes the dialog through its life: started with a range and a title, updated by direct calls and
// by the map model's signals, and gone once the maximum of 10 is reached. A value of 4 keeps it
// open.
void net_MainWindowCommands::progressDialog()
{
    m_window->handleProgressStarted(0, 10, QStringLiteral("Saving Lights..."));
    QProgressDialog *dialog = m_window->progressDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Saving Lights..."));
    QCOMPARE(dialog->maximum(), 10);
    // An empty text keeps the title that is there.
    m_window->handleProgressTextChanged(QString());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Saving Lights..."));
    emit m_window->mapModel()->progressTextChanged(QStringLiteral("Saving Groups..."));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Saving Groups..."));
    emit m_window->mapModel()->progressUpdated(4);
    QCOMPARE(dialog->value(), 4);
    emit m_window->mapModel()->progressUpdated(10);
    QVERIFY(!m_window->progressDialog());
    m_window->handleProgressUpdated(10); // no dialog: nothing
    QVERIFY(!m_window->progressDialog());
}

// Supplies main() with an application object. The moc file is included after the class because a
// class with Q_OBJECT in a .cpp file needs its generated code in the same translation unit.
QTEST_MAIN(net_MainWindowCommands)
#include "net_mainwindowcommands.moc"
