// Map files in the real main window against the simulator's small
// installation: a map loaded into "Offline mapping" before a discovery takes
// the devices' values, its supplies move to the network they answered on
// and keep the user's names and the fixtures no discovery reports; a map
// loaded while the installation is discovered changes none of the devices'
// values, adds what no device reports and says what the file holds that
// differs; Save Map on the network after loads into "Offline mapping" writes
// that network's devices, and says when a network holds none.
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "NetworkInterfaceWidget.h"
#include "WindowTestCase.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 120000;
constexpr quint64 STAGE_LEFT = 0x00150101;
constexpr quint64 STAGE_RIGHT = 0x00150102;
constexpr quint32 PLANNED_UNIVERSE = 7;
const QString PLANNED_ADDRESS = QStringLiteral("198.51.100.77");
constexpr quint64 OFFLINE_ONLY = 0x00150177; // a supply no device has
constexpr quint64 HAND_MADE = 0x00AB0001; // a plain DMX fixture behind a node, added by hand
const QString SUPPLY_NAME = QStringLiteral("Stage Left Truss");
} // namespace

class net_MainWindowMaps : public WindowTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void discoveryReplacesOfflineEntries();
    void loadKeepsDeviceValues_data();
    void loadKeepsDeviceValues();
    void oneNameDifferenceIsNoWarning();
    void saveAfterOfflineLoadsHoldsTheNetwork();
    void saveOfAnEmptyNetworkSaysSo();
    void planOnTheNetworkTakesTheLaterFile();
    void planReplacedByRepliesIsNamed();
    void cancelledDiscoverySaysSo();

private:
    // The installation as a map file whose values differ from the devices':
    // every light 5 channels later, a supply's universe and name changed,
    // the fixtures named by the user, a fixture added by hand, and with
    // extraCell a node light the pixel strip does not have.
    // With `planIdentity`, the plan also holds Stage Left on universe 7 and
    // Stage Right at .77.
    QString writeAlteredMap(const QString &name, bool extraCell, bool planIdentity = false);
    QModelIndex proxyRow(const QModelIndex &source) const;
    QModelIndex networkRow(const QString &name) const;
    // A click on a row: the row alone becomes the selection.
    void click(const QModelIndex &source);
    // The header's "Discover all devices" command; nullptr when its menu has none.
    QAction *discoverAllAction() const;
    void discoverAll();
    // The window's map emptied, then the installation discovered into it.
    void freshInstallation();
    void load(const QString &path);
    // Every light of the devices at the simulator's start, none beyond them;
    // with the file, also the fixture added by hand, and the fixtures carry
    // the user's names.
    void checkLightsAsDevices(bool withFile);

    QTemporaryDir m_files;
    NetworkInterfaceWidget *m_header = nullptr;
    QString m_network;
    int m_deviceLights = 0;
    QHash<quint64, QString> m_userNames; // by serial number
    QString m_deviceName; // the name STAGE_LEFT reports
};

void net_MainWindowMaps::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_files.isValid());
    m_dialogs.answer = QMessageBox::Ok;
    QVERIFY(openWindow());
    m_header = m_window->findChild<NetworkInterfaceWidget *>();
    QVERIFY(m_header);
    DeviceModel *tree = m_window->deviceTree()->getModel();
    const QModelIndexList rows =
        tree->match(tree->index(0, 0), DeviceItem::IPAddressRole, testnet::localIp(), 1, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    m_network = rows.first().data().toString();
}

void net_MainWindowMaps::cleanupTestCase()
{
    m_window.reset();
}

void net_MainWindowMaps::init()
{
    m_dialogs.clearRecords();
}

QModelIndex net_MainWindowMaps::proxyRow(const QModelIndex &source) const
{
    return m_window->deviceTree()->getProxyModel()->mapFromSource(source);
}

QModelIndex net_MainWindowMaps::networkRow(const QString &name) const
{
    DeviceModel *tree = m_window->deviceTree()->getModel();
    return tree->match(tree->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly).value(0);
}

void net_MainWindowMaps::click(const QModelIndex &source)
{
    const QModelIndex row = proxyRow(source);
    QVERIFY(row.isValid());
    m_window->deviceTree()->getDeviceTree()->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QAction *net_MainWindowMaps::discoverAllAction() const
{
    const QList<QAction *> actions =
        m_header->findChild<QToolButton *>(QStringLiteral("discoverMenuButton"))->menu()->actions();
    for (QAction *action : actions) {
        if (action->text() == QLatin1String("Discover all devices"))
            return action;
    }
    return nullptr;
}

void net_MainWindowMaps::discoverAll()
{
    click(networkRow(m_network));
    QCOMPARE(m_header->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), m_network);
    QAction *all = discoverAllAction();
    QVERIFY(all);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    all->trigger();
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    QTest::qWait(50); // the tree's queued rows
}

void net_MainWindowMaps::freshInstallation()
{
    click(networkRow(m_network));
    m_window->mapModel()->clear();
    DeviceModel *tree = m_window->deviceTree()->getModel();
    tree->handleClearModel(m_network);
    tree->handleClearModel(NetworkInterfaceTree::OFFLINE_MAPPING);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndRead(CATEGORIES, 1);
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    QTest::qWait(50);
    QCOMPARE(m_window->mapModel()->getDataSupplyOnNICByNetworkName(m_network).size(), 2);
}

void net_MainWindowMaps::load(const QString &path)
{
    m_dialogs.fileAnswer = path;
    m_header->findChild<QPushButton *>(QStringLiteral("loadMap"))->click();
    QTest::qWait(50);
}

QString net_MainWindowMaps::writeAlteredMap(const QString &name, bool extraCell, bool planIdentity)
{
    // The installation as a separate model finds it, altered.
    MapModel scratch;
    m_window->mapBuilder()->setMapModel(&scratch);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndRead(CATEGORIES, 1);
    const bool done = ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty();
    m_window->mapBuilder()->setMapModel(m_window->mapModel());
    if (!done || scratch.getDataSupplys().size() != 2)
        return QString();
    m_deviceLights = scratch.getLights().size();
    m_userNames.clear();
    for (Light *light : scratch.getLights()) {
        light->setChannel(light->channel() + 5);
        if (light->isPrimaryLight() && light->serialNumber() <= 0xFFFFFFFFull) {
            const QString name = QStringLiteral("Truss L%1").arg(m_userNames.size() + 1);
            light->setName(name);
            m_userNames.insert(light->serialNumber(), name);
        }
    }
    DataSupply *left = scratch.getDataSupply(STAGE_LEFT);
    m_deviceName = left->name();
    left->setProperty(QStringLiteral("Port 1 Universe"), QStringLiteral("99"));
    left->setName(SUPPLY_NAME);
    if (planIdentity) {
        left->setUniverseNumber(PLANNED_UNIVERSE);
        scratch.getDataSupply(STAGE_RIGHT)->setIPAddress(QHostAddress(PLANNED_ADDRESS));
    }
    auto *spot = new Light(nullptr);
    spot->setUID(HAND_MADE);
    spot->setSerialNumber(HAND_MADE);
    spot->setName(QStringLiteral("Spot L"));
    spot->setDataSupplyUID(STAGE_LEFT);
    spot->setChannel(200);
    scratch.addLight(spot);
    left->addLight(HAND_MADE);
    m_userNames.insert(HAND_MADE, spot->name());
    if (extraCell) {
        Light *primary = nullptr;
        for (Light *light : scratch.getLights()) {
            if (light->serialNumber() == 0x00160001 && light->isPrimaryLight())
                primary = light;
        }
        if (!primary)
            return QString();
        Light *cell = primary->clone();
        cell->setUID(scratch.getUniqueID());
        cell->setDataSupplyUID(STAGE_LEFT);
        scratch.addLight(cell);
        scratch.getDataSupply(STAGE_LEFT)->addLight(cell->uid());
    }
    const QString path = m_files.filePath(name);
    return scratch.saveToFile(path) ? path : QString();
}

void net_MainWindowMaps::checkLightsAsDevices(bool withFile)
{
    MapModel *map = m_window->mapModel();
    int lights = 0;
    for (quint64 serial : {STAGE_LEFT, STAGE_RIGHT}) {
        DataSupply *supply = map->getDataSupply(serial);
        QVERIFY(supply);
        QCOMPARE(supply->getNetworkAdapterName(), m_network);
        QVERIFY(supply->getProperty(QStringLiteral("Port 1 Universe")) != QLatin1String("99"));
        for (Light *light : supply->getAllLights()) {
            ++lights;
            if (!light->isPrimaryLight() || light->serialNumber() > 0xFFFFFFFFull)
                continue;
            const int start = m_sim.fixtureStart(light->serialNumber());
            if (start >= 0)
                QCOMPARE(light->channel(), start);
            if (withFile && m_userNames.contains(light->serialNumber()))
                QCOMPARE(light->name(), m_userNames.value(light->serialNumber()));
        }
    }
    const int extra = withFile ? 1 : 0;
    if (withFile) {
        QVERIFY(map->getLight(HAND_MADE));
        QCOMPARE(map->getLight(HAND_MADE)->channel(), 200);
    }
    QCOMPARE(lights, m_deviceLights + extra);
    QCOMPARE(map->getLights().size(), m_deviceLights + extra);
}

// A map of the installation loaded into "Offline mapping", then the
// installation discovered: the file's supplies move to the network with the
// devices' values, and keep the user's names and the fixture added by hand.
void net_MainWindowMaps::discoveryReplacesOfflineEntries()
{
    const QString path = writeAlteredMap(QStringLiteral("before.map"), true);
    QVERIFY(!path.isEmpty());
    QVERIFY(m_window->mapModel()->getDataSupplys().isEmpty());
    click(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING));
    load(path);
    MapModel *map = m_window->mapModel();
    QCOMPARE(map->getDataSupplyOnNICByNetworkName(NetworkInterfaceTree::OFFLINE_MAPPING).size(), 2);
    const DataSupply *held = map->getDataSupply(STAGE_LEFT);
    QCOMPARE(held->name(), SUPPLY_NAME);
    auto mapName = [this] {
        return networkRow(NetworkInterfaceTree::OFFLINE_MAPPING).data(DeviceItem::NetworkMapNameRole).toString();
    };
    QCOMPARE(mapName(), QStringLiteral("before.map"));

    discoverAll();
    // None of the file's entries is left in "Offline mapping": it names no file.
    QCOMPARE(mapName(), QString());
    QVERIFY(map->getDataSupply(STAGE_LEFT) == held); // moved, not made anew
    QVERIFY(!m_deviceName.isEmpty());
    QCOMPARE(held->name(), m_deviceName); // the name the device reports
    QVERIFY(map->getDataSupplyOnNICByNetworkName(NetworkInterfaceTree::OFFLINE_MAPPING).isEmpty());
    QCOMPARE(map->getDataSupplyOnNICByNetworkName(m_network).size(), 2);
    checkLightsAsDevices(true);
    DeviceModel *tree = m_window->deviceTree()->getModel();
    QCOMPARE(tree->rowCount(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING)), 0);
    QCOMPARE(tree->rowCount(networkRow(m_network)), 2);
    for (quint64 serial : {STAGE_LEFT, STAGE_RIGHT})
        QCOMPARE(tree->getModelIndexByUid(serial).parent(), networkRow(m_network));
    for (auto it = m_userNames.cbegin(); it != m_userNames.cend(); ++it) {
        const Light *light = map->getPrimaryLightBySerialNumber(it.key());
        QVERIFY(light);
        QCOMPARE(tree->getModelIndexByUid(light->uid()).data().toString(), it.value());
    }
}

void net_MainWindowMaps::loadKeepsDeviceValues_data()
{
    QTest::addColumn<bool>("offline"); // loaded into "Offline mapping", else into the network
    QTest::newRow("into Offline mapping") << true;
    QTest::newRow("into the network") << false;
}

// The installation is discovered; its map, with other addresses, another
// supply value and a cell the strip does not have, changes none of it.
void net_MainWindowMaps::loadKeepsDeviceValues()
{
    QFETCH(bool, offline);
    freshInstallation();
    const QString path = writeAlteredMap(QStringLiteral("altered.map"), true);
    QVERIFY(!path.isEmpty());
    checkLightsAsDevices(false);
    click(networkRow(offline ? NetworkInterfaceTree::OFFLINE_MAPPING : m_network));
    m_dialogs.clearRecords();
    load(path);
    checkLightsAsDevices(true);
    // The tree shows the devices' addresses.
    DeviceModel *tree = m_window->deviceTree()->getModel();
    int shown = 0;
    for (Light *light : m_window->mapModel()->getDataSupply(STAGE_LEFT)->getAllLights()) {
        const QModelIndex row = tree->getModelIndexByUid(light->uid());
        if (!row.isValid())
            continue;
        ++shown;
        QCOMPARE(row.data(DeviceItem::DMXAddressRole).toInt(), light->channel() + 1);
    }
    QVERIFY(shown > 0);

    QCOMPARE(m_dialogs.boxes.size(), 1);
    const DialogSeam::MessageBox box = m_dialogs.boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning); // the cell the strip does not have is not added
    const QString network = offline ? NetworkInterfaceTree::OFFLINE_MAPPING : m_network;
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    // The fixture added by hand is added: no device reports it.
    QCOMPARE(lines.at(0),
             QStringLiteral("Loaded altered.map into \"%1\": data supplies added: 0, lights added: 1.").arg(network));
    // Node lights get their uids where they are made: the file's cells of the
    // strip are not the window's uids, but the window holds as many cells of
    // it as its device reports; the one beyond them is not added.
    MapModel file;
    QVERIFY(file.loadFromFile(path, NetworkInfo()));
    int held = 0;
    int cells = 0;
    for (const Light *light : file.getLights()) {
        if (light->uid() == HAND_MADE)
            continue;
        if (m_window->mapModel()->getLight(light->uid()))
            ++held;
        else if (!light->getNodeID().isNull())
            ++cells;
    }
    QVERIFY(held > 0 && held <= m_deviceLights);
    QVERIFY(cells > 0);
    QCOMPARE(file.getLights().size() - held - cells - 1, 1);
    QCOMPARE(lines.at(1),
             QStringLiteral("Not added, because the map already holds them on \"%1\" as read from the "
                            "devices (kept): data supplies: 2, lights: %2.")
                 .arg(m_network)
                 .arg(held + cells));
    QCOMPARE(lines.at(2), QStringLiteral("Not added, because their devices do not report them: lights: 1."));
    // Every light has another address in the file, and one supply another value.
    QVERIFY2(box.detailedText.split(QLatin1Char('\n')).size() >= held + 1, qPrintable(box.detailedText));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("The file holds other values for ")));
    QVERIFY(box.detailedText.contains(QStringLiteral("Port 1 Universe 99 (device: 4)")));
    QVERIFY(box.detailedText.contains(QStringLiteral("DMX Address ")));
    QVERIFY(box.detailedText.contains(QStringLiteral("Name %1 (device: %2)").arg(SUPPLY_NAME, m_deviceName)));
    // What was not added, named with why.
    QCOMPARE(box.detailedText.count(QStringLiteral(": not added: its device reports no such cell of ")), 1);
}

// The discovered installation's own map with one supply renamed: the box
// tells of that one difference, without a warning or a line for the
// strip's cells, which the map holds as its device reports them.
void net_MainWindowMaps::oneNameDifferenceIsNoWarning()
{
    freshInstallation();
    MapModel *map = m_window->mapModel();
    const QString deviceName = map->getDataSupply(STAGE_LEFT)->name();
    const int lights = map->getLights().size();
    const QString path = m_files.filePath(QStringLiteral("renamed.map"));
    QVERIFY(map->saveToFile(path));
    MapModel file;
    QVERIFY(file.loadFromFile(path, NetworkInfo()));
    file.getDataSupply(STAGE_LEFT)->setName(SUPPLY_NAME);
    QVERIFY(file.saveToFile(path));
    int cells = 0;
    for (const Light *light : file.getLights())
        cells += light->getNodeID().isNull() ? 0 : 1;
    QVERIFY(cells > 0);

    click(networkRow(m_network));
    m_dialogs.clearRecords();
    load(path);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    const DialogSeam::MessageBox box = m_dialogs.boxes.first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.text,
             QStringLiteral("Loaded renamed.map into \"%1\": data supplies added: 0, lights added: 0.\n"
                            "Not added, because the map already holds them on \"%1\" as read from the devices "
                            "(kept): data supplies: 2, lights: %2.\n"
                            "The file holds other values for 1 of them than the devices (see the details).")
                 .arg(m_network)
                 .arg(file.getLights().size()));
    QCOMPARE(box.detailedText, QStringLiteral("%1, %2: Name %3 (device: %1)")
                                   .arg(deviceName, map->getDataSupply(STAGE_LEFT)->getSerialNumberString(),
                                        SUPPLY_NAME));
    QCOMPARE(map->getDataSupply(STAGE_LEFT)->name(), deviceName);
    QCOMPARE(map->getLights().size(), lights);
}

// Two loads into "Offline mapping" empty its rows each time, which clears the
// tree's selection unseen; a device on the network and then the network
// chosen: the page names the network and Save Map writes its devices.
void net_MainWindowMaps::saveAfterOfflineLoadsHoldsTheNetwork()
{
    freshInstallation();
    MapModel other;
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(OFFLINE_ONLY);
    supply->setSerialNumber(OFFLINE_ONLY);
    other.addDataSupply(supply);
    const QString offlineMap = m_files.filePath(QStringLiteral("other.map"));
    QVERIFY(other.saveToFile(offlineMap));

    click(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING));
    load(offlineMap);
    load(offlineMap);
    QCOMPARE(m_window->mapModel()->getDataSupplyOnNICByNetworkName(NetworkInterfaceTree::OFFLINE_MAPPING).size(), 1);
    click(m_window->deviceTree()->getModel()->getModelIndexByUid(STAGE_LEFT));
    click(networkRow(m_network));
    QCOMPARE(m_window->selectedNetworks().size(), 1);
    QCOMPARE(m_header->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), m_network);

    const QString saved = m_files.filePath(QStringLiteral("network.map"));
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = saved;
    m_header->findChild<QPushButton *>(QStringLiteral("saveMap"))->click();
    QVERIFY(m_dialogs.boxes.isEmpty());
    MapModel written;
    QVERIFY(written.loadFromFile(saved, NetworkInfo()));
    QCOMPARE(written.getDataSupplys().size(), 2);
    QVERIFY(written.getDataSupply(STAGE_LEFT) && written.getDataSupply(STAGE_RIGHT));
    QCOMPARE(written.getLights().size(), m_deviceLights);
}

// "Offline mapping" holding nothing after a load whose entries all stayed
// on the network: Save Map says the network holds no devices.
void net_MainWindowMaps::saveOfAnEmptyNetworkSaysSo()
{
    freshInstallation();
    const QString path = m_files.filePath(QStringLiteral("installation.map"));
    QVERIFY(m_window->mapModel()->saveToFile(path));
    click(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING));
    load(path);
    QVERIFY(m_window->mapModel()->getDataSupplyOnNICByNetworkName(NetworkInterfaceTree::OFFLINE_MAPPING).isEmpty());
    // Every entry stayed on the network: "Offline mapping" names no file.
    QCOMPARE(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING).data(DeviceItem::NetworkMapNameRole).toString(),
             QString());
    const QString saved = m_files.filePath(QStringLiteral("offline.map"));
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = saved;
    m_header->findChild<QPushButton *>(QStringLiteral("saveMap"))->click();
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("Saved %1, but \"%2\" holds no devices: the file holds no data supplies and no lights.")
                 .arg(saved, NetworkInterfaceTree::OFFLINE_MAPPING));
}

// A plan loaded into the network before any device answered, then its
// corrected version: no value of it is a device's, so the later file's
// address and name are taken and its new fixture is added.
void net_MainWindowMaps::planOnTheNetworkTakesTheLaterFile()
{
    click(networkRow(m_network));
    m_window->mapModel()->clear();
    m_window->deviceTree()->getModel()->handleClearModel(m_network);
    MapModel plan;
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(OFFLINE_ONLY);
    supply->setSerialNumber(OFFLINE_ONLY);
    plan.addDataSupply(supply);
    auto *light = new Light(nullptr);
    light->setUID(HAND_MADE);
    light->setSerialNumber(HAND_MADE);
    light->setName(QStringLiteral("Spot L"));
    light->setDataSupplyUID(OFFLINE_ONLY);
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("10"));
    plan.addLight(light);
    supply->addLight(HAND_MADE);
    const QString first = m_files.filePath(QStringLiteral("plan.map"));
    QVERIFY(plan.saveToFile(first));
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("41"));
    light->setName(QStringLiteral("Spot L1"));
    auto *added = light->clone();
    added->setUID(HAND_MADE + 1);
    added->setSerialNumber(HAND_MADE + 1);
    plan.addLight(added);
    supply->addLight(added->uid());
    const QString corrected = m_files.filePath(QStringLiteral("plan-corrected.map"));
    QVERIFY(plan.saveToFile(corrected));

    load(first);
    m_dialogs.clearRecords();
    load(corrected);
    const Light *held = m_window->mapModel()->getLight(HAND_MADE);
    QVERIFY(held);
    QCOMPARE(held->channel(), 40);
    QCOMPARE(held->name(), QStringLiteral("Spot L1"));
    QVERIFY(m_window->mapModel()->getLight(HAND_MADE + 1));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("Loaded plan-corrected.map into \"%1\": data supplies added: 0, lights added: 1.\n"
                            "Not added, because the map already holds them on \"%1\" (updated there from the "
                            "file): data supplies: 1, lights: 1.")
                 .arg(m_network));
    QVERIFY(m_dialogs.boxes.first().detailedText.isEmpty());
    QCOMPARE(m_window->deviceTree()->getModel()->getModelIndexByUid(HAND_MADE).data(DeviceItem::DMXAddressRole).toInt(),
             41);
}

// A plan of the installation loaded into the network before its devices
// answer, then "Discover all devices": the devices' values replace the
// plan's, and one box names each value replaced, as the load names the
// file's other values; a second discovery replaces nothing more.
void net_MainWindowMaps::planReplacedByRepliesIsNamed()
{
    const QString path = writeAlteredMap(QStringLiteral("plan-of-devices.map"), false, true);
    QVERIFY(!path.isEmpty());
    click(networkRow(m_network));
    m_window->mapModel()->clear();
    m_window->deviceTree()->getModel()->handleClearModel(m_network);
    load(path);
    MapModel *map = m_window->mapModel();
    QCOMPARE(map->getDataSupplyOnNICByNetworkName(m_network).size(), 2);
    QCOMPARE(map->getDataSupply(STAGE_LEFT)->name(), SUPPLY_NAME);

    m_dialogs.clearRecords();
    discoverAll();
    checkLightsAsDevices(true);
    QList<DialogSeam::MessageBox> boxes;
    for (const DialogSeam::MessageBox &box : qAsConst(m_dialogs.boxes)) {
        if (box.title == QLatin1String("Map Updated"))
            boxes.append(box);
    }
    QCOMPARE(boxes.size(), 1);
    const QString details = boxes.first().detailedText;
    QVERIFY2(boxes.first().text.startsWith(QStringLiteral("The devices' replies replaced planned values of ")),
             qPrintable(boxes.first().text));
    const DataSupply *left = map->getDataSupply(STAGE_LEFT);
    QVERIFY2(details.contains(QStringLiteral("%1, %2: Name %1 (device: %3)")
                                  .arg(SUPPLY_NAME, left->getSerialNumberString(), m_deviceName)),
             qPrintable(details));
    QVERIFY(details.contains(QStringLiteral("Port 1 Universe 99 (device: 4)")));
    // The supplies' universe and address the devices replaced.
    QVERIFY2(details.contains(QStringLiteral("Vexa Universe %1 (device: %2)")
                                  .arg(PLANNED_UNIVERSE)
                                  .arg(m_sim.device(STAGE_LEFT).value("universe").toInt())),
             qPrintable(details));
    const DataSupply *right = map->getDataSupply(STAGE_RIGHT);
    const QString rightAddress = m_sim.device(STAGE_RIGHT).value("ip").toString();
    QCOMPARE(right->getIPAddress(), rightAddress);
    QVERIFY2(details.contains(QStringLiteral("%1, %2: IP Address %3 (device: %4)")
                                  .arg(right->name(), right->getSerialNumberString(), PLANNED_ADDRESS, rightAddress)),
             qPrintable(details));
    int fixtures = 0;
    for (auto it = m_userNames.cbegin(); it != m_userNames.cend(); ++it) {
        const int start = m_sim.fixtureStart(it.key());
        if (start < 0)
            continue; // the fixture added by hand: no device replaces its place
        const Light *light = map->getPrimaryLightBySerialNumber(it.key());
        QVERIFY(light);
        ++fixtures;
        QVERIFY2(details.contains(QStringLiteral("%1, %2: DMX Address %3 (device: %4)")
                                      .arg(it.value(), light->getSerialNumberString())
                                      .arg(start + 6)
                                      .arg(start + 1)),
                 qPrintable(details));
    }
    QVERIFY(fixtures >= 3);
    QVERIFY(!details.contains(QStringLiteral("Spot L")));
    QCOMPARE(map->getLight(HAND_MADE)->channel(), 200);

    m_dialogs.clearRecords();
    discoverAll();
    for (const DialogSeam::MessageBox &box : qAsConst(m_dialogs.boxes))
        QVERIFY2(box.title != QLatin1String("Map Updated"), qPrintable(box.detailedText));
}

// "Discover all devices" cancelled while it looks for supplies: its row in
// the activity monitor says "Cancelled", and no row or step is marked as
// failed.
void net_MainWindowMaps::cancelledDiscoverySaysSo()
{
    click(networkRow(m_network));
    QAction *all = discoverAllAction();
    QVERIFY(all);
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy started(activity, &NetworkActivity::signalDeviceControlTaskStart);
    QSignalSpy status(activity, &NetworkActivity::signalTaskStatus);
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    all->trigger();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::any_of(status.cbegin(), status.cend(), [](const QList<QVariant> &args) {
                return args.at(1).toString() == QLatin1String("Discovering Ethernet Devices");
            });
        },
        JOB_TIMEOUT_MS));
    QCOMPARE(started.size(), 1);
    const int id = started.first().first().toInt();
    activity->cancelTask(id);
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    QTest::qWait(50); // the queued status texts

    ActivityMonitorModel *monitor = m_window->deviceTree()->getActivityMonitorModel();
    ActivityMonitorItem *row = monitor->findTaskId(id);
    QVERIFY(row);
    QCOMPARE(row->getDescription(), QStringLiteral("Cancelled"));
    QCOMPARE(row->getTaskState(), int(ActivityMonitorItem::COMPLETE));
    for (int i = 0; i < row->childCount(); ++i)
        QVERIFY(row->child(i)->getTaskState() != int(ActivityMonitorItem::ERROR_STATE));
    QVERIFY(monitor->getTitleItem()->getTaskState() != int(ActivityMonitorItem::ERROR_STATE));
    QVERIFY(std::none_of(status.cbegin(), status.cend(), [id](const QList<QVariant> &args) {
        return args.at(0).toInt() == id && args.at(1).toString().contains(QLatin1String("ERROR"));
    }));
}

QTEST_MAIN(net_MainWindowMaps)
#include "net_mainwindowmaps.moc"
