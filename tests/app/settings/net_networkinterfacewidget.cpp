// The network header: its form, the texts and states each kind of network
// gives it, its discover and add signals (a discovery reaching the simulator
// through the task layer), and the map file save and load of the network
// shown, checked with xmllint and Python's xml.etree.

#include "DataSupply.h"
#include "DeviceReply.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceWidget.h"
#include "UserSettings.h"
#include "XmlDoctypeForms.h"

#include "access/ScanTestSupport.h"
#include "dictionary/PropertyNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSaveFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// The braces fill name, subnet and adapter address in that order, as the columns of
// showingNetworks_data() do. Supplies from addSupply() get addresses in 10.6.0.x, the subnet of
// this network.
const NetworkInfo ETHERNET{QStringLiteral("vexa0"), QStringLiteral("255.255.255.0"), QStringLiteral("10.6.0.1")};
// A second network with supplies of its own: its entries must stay out of a file saved for
// ETHERNET, and a map file written from it must land on whichever network is shown at the load.
const NetworkInfo OTHER{QStringLiteral("eth9"), QStringLiteral("255.255.0.0"), QStringLiteral("10.9.0.1")};
// The group for supplies that come from a file. Subnet and address are empty, so the secondary
// label of the header holds just the blank that joins the two.
const NetworkInfo OFFLINE{QStringLiteral("Offline mapping"), QString(), QString()};
// The header takes this for the USB group by the exact name together with the empty subnet;
// showingNetworks_data() has a row for each near miss.
const NetworkInfo USB{QStringLiteral("USB Devices"), QString(), QString()};

// Runs the Python script on a saved map and returns the JSON object it prints. A script that does
// not start, exits non-zero, takes over 30 seconds or prints no JSON object gives an empty object.
// Callers therefore compare "root" with "map" first: on an empty object a check such as "supplies
// is empty" would pass by itself.
QJsonObject mapFileFacts(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/app/settings/check_map_file.py"), path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Turns a JSON list of uids into integers. Each number passes through a double, which is exact up
// to 2^53, and a missing key yields an empty list, since toArray() of an undefined value is empty.
QList<quint64> uids(const QJsonValue &list)
{
    QList<quint64> out;
    for (const QJsonValue &value : list.toArray())
        out.append(quint64(value.toDouble()));
    return out;
}
} // namespace

// Drives the header widget as a user would, by clicking the child widgets it finds by object name,
// and reads the outcome from signals, the map model, the written files and the recorded dialogs.
// Qt Test calls init() and cleanup() around each test function and each data row, so the one model
// and the dialog recorder start empty every time, while the folders live as long as the test
// object.
class net_NetworkInterfaceWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void showingNetworks_data();
    void showingNetworks();
    void commandSignals();
    void networkErrorsRelayed();
    void discoverReachesTheSimulator();
    void saveHoldsOnlyTheShownNetwork();
    void savedFileNames_data();
    void savedFileNames();
    void saveFailures();
    void saveWithNoNetworkShownWritesNothing();
    void loadUpdatesEntriesOfAFile();
    void loadMergesOnEthernet();
    void loadOverHeldEntries_data();
    void loadOverHeldEntries();
    void loadReplacesOffline();
    void offlineLoadOfADiscoveredInstallationSaysWhy();
    void unreadableOfflineLoadChangesNothing();
    void failedLoadsSayWhy_data();
    void failedLoadsSayWhy();

private:
    DataSupply *addSupply(MapModel &model, const NetworkInfo &network, quint64 serial, int lights);
    QString saveAs(NetworkInterfaceWidget &header, const QString &answer);
    QString loadFrom(NetworkInterfaceWidget &header, const QString &answer);

    // Shared by all tests and set as the default map folder in initTestCase(). Files stay in it
    // from one test to the next, so a test that counts files, like savedFileNames(), makes a
    // folder of its own.
    QTemporaryDir m_folder;
    QTemporaryDir m_settings;
    // Stands in for message boxes and file choosers. It answers a chooser with fileAnswer and
    // records what was asked in files and boxes, so a click on Save or Load returns without a
    // person at the screen.
    DialogAnswers m_dialogs{DialogAnswers::Messages | DialogAnswers::Files};
    // The map most headers here work on. Tests that load a file build it from a second, local
    // model, so that the entries in the file are separate objects from the ones held here.
    MapModel m_model;
};

// Checks the test network and then moves all settings into folders of this run. A skip here skips
// the whole class. The settings path and the two names come before UserSettings is used, because a
// default QSettings takes its location from them. The default directory set last is the one
// savedFileNames() and loadMergesOnEthernet() expect the choosers to open in.
void net_NetworkInterfaceWidget::initTestCase()
{
    QString why;
    if (!scantest::prepare(&why))
        QSKIP(qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    // Settings of this run only: runs side by side share no default folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("net_networkinterfacewidget"));
    UserSettings(nullptr).setDefaultDirectory(m_folder.path());
}

// Empties the recorded boxes and choosers before each test and data row, so that sizes count from
// zero and at(0) is the first dialog of the current test.
void net_NetworkInterfaceWidget::init()
{
    m_dialogs.clearRecords();
}

// Runs after a failed test too, so leftovers cannot reach the next one. That matters because
// serials repeat: 0x5A5101000041 is used by both rows of loadOverHeldEntries() and again by
// unreadableOfflineLoadChangesNothing().
void net_NetworkInterfaceWidget::cleanup()
{
    m_model.clear();
}

DataSupply *net_NetworkInterfaceWidget::addSupply(MapModel &model, const NetworkInfo &network, quint64 serial,
                                                  int lights)
{
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(model.getUniqueID());
    supply->setSerialNumber(serial);
    supply->setIPAddress(QHostAddress(quint32(0x0A060000 + (serial & 0xFF))));
    supply->setNetworkAdapter(network.adapterAddress);
    supply->setNetworkAdapterName(network.adapterName);
    supply->setNetworkAdapterSubnet(network.subnet);
    model.addDataSupply(supply);
    for (int i = 0; i < lights; ++i) {
        auto *light = new Light();
        light->setUID(model.getUniqueID());
        light->setSerialNumber(0x120000 + (serial & 0xFF) * 16 + quint64(i));
        // The link is kept on both sides: the light names its supply by uid here, and the supply
        // lists the light by uid below. Setting just one side would leave the two views of the map
        // in disagreement.
        light->setDataSupplyUID(supply->uid());
        model.addLight(light);
        supply->addLight(light->uid());
    }
    return supply;
}

// Sets the chooser's answer and clicks Save. click() runs the slot before it returns, so file and
// boxes can be checked at once. The return value is the answer as given, without a suffix the
// header may append, so it is the written path only when the answer already ends in ".map".
QString net_NetworkInterfaceWidget::saveAs(NetworkInterfaceWidget &header, const QString &answer)
{
    m_dialogs.fileAnswer = answer;
    header.findChild<QPushButton *>(QStringLiteral("saveMap"))->click();
    return answer;
}

// The counterpart of saveAs() for Load. The load has finished when this returns, so callers
// compare the model directly, without waiting for events.
QString net_NetworkInterfaceWidget::loadFrom(NetworkInterfaceWidget &header, const QString &answer)
{
    m_dialogs.fileAnswer = answer;
    header.findChild<QPushButton *>(QStringLiteral("loadMap"))->click();
    return answer;
}

// Checks the header before any network is shown: a general title, an empty secondary line and the
// Ethernet texts as the starting state. findChild() matches object names letter for letter and
// returns null for others, so a renamed widget in the form stops this test at the lookup.
void net_NetworkInterfaceWidget::form()
{
    NetworkInterfaceWidget header;
    QCOMPARE(header.findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("Lighting Network"));
    QCOMPARE(header.findChild<QLabel *>(QStringLiteral("secondaryInformationLabel"))->text(), QString());
    QCOMPARE(header.findChild<QLabel *>(QStringLiteral("desciptionLabel"))->text(),
             QStringLiteral("Discover and add devices on this network \n to configure and test lighting system\n"));
    QVERIFY(!header.findChild<QLabel *>(QStringLiteral("pixmapLabel"))->pixmap().isNull());
    QCOMPARE(header.findChild<QPushButton *>(QStringLiteral("discoverPushButton"))->text(),
             QStringLiteral("Discover Ethernet devices"));
    QCOMPARE(header.findChild<QPushButton *>(QStringLiteral("addDevicesButton"))->text(), QString());
    QCOMPARE(header.findChild<QPushButton *>(QStringLiteral("loadMap"))->text(), QStringLiteral("Load Map"));
    QCOMPARE(header.findChild<QPushButton *>(QStringLiteral("saveMap"))->text(), QStringLiteral("Save Map"));
    auto *menuButton = header.findChild<QToolButton *>(QStringLiteral("discoverMenuButton"));
    QCOMPARE(menuButton->size(), QSize(30, 30));
    QCOMPARE(menuButton->iconSize(), QSize(12, 6));
    QCOMPARE(menuButton->popupMode(), QToolButton::InstantPopup);
    QVERIFY(menuButton->menu());
    // Only the texts and their order are compared. The order counts, since other tests reach the
    // two menu items by index 0 and 1.
    QStringList items;
    for (QAction *action : menuButton->menu()->actions())
        items.append(action->text());
    QCOMPARE(items, (QStringList{QStringLiteral("Discover Ethernet devices"), QStringLiteral("Discover all devices")}));
    // Signals, then the slots bound by name, in this order.
    const QMetaObject *meta = header.metaObject();
    // Starting at methodOffset() leaves out inherited methods. moc lists signals before slots,
    // each in order of declaration, so reordering the class declaration changes this list. Qt
    // binds a slot named on_saveMap_clicked to the child "saveMap" by that very name, so renaming
    // either one breaks the button. Methods after the ninth are not compared.
    QStringList methods;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        methods.append(QString::fromLatin1(meta->method(i).name()));
    QCOMPARE(methods.mid(0, 9), (QStringList{"signalDiscoverHXU", "signalDiscoverAndReadAll", "signalAddDevice",
                                             "signalUpdateMapName", "signalClearModel", "signalErrorNetwork",
                                             "on_saveMap_clicked", "on_loadMap_clicked",
                                             "on_discoverPushButton_clicked"}));
}

void net_NetworkInterfaceWidget::showingNetworks_data()
{
    QTest::addColumn<QString>("before"); // a network shown first: "", "usb" or "offline"
    QTest::addColumn<QStringList>("network"); // name, subnet, address
    QTest::addColumn<QString>("secondary");
    QTest::addColumn<QString>("discover"); // push button and first menu item
    QTest::addColumn<QString>("add");
    QTest::addColumn<bool>("enabled");

    const QString eth = QStringLiteral("Discover Ethernet devices");
    const QString usb = QStringLiteral("Discover USB devices");
    const QString addEth = QStringLiteral("Add Ethernet devices");
    QTest::newRow("network") << "" << QStringList{"eth0", "255.255.255.0", "10.0.0.1"} << "10.0.0.1 255.255.255.0"
                             << eth << addEth << true;
    QTest::newRow("offline group") << "" << QStringList{"Offline mapping", "", ""} << " " << eth << addEth << false;
    QTest::newRow("OFFLINE") << "" << QStringList{"my OFFLINE set", "255.0.0.0", "10.1.1.1"} << "10.1.1.1 255.0.0.0"
                             << eth << addEth << false;
    QTest::newRow("USB group") << "" << QStringList{"USB Devices", "", ""} << " " << usb << "Add USB devices" << true;
    QTest::newRow("usb devices") << "" << QStringList{"usb devices", "", ""} << " " << eth << addEth << true;
    QTest::newRow("USB Devices with subnet") << "" << QStringList{"USB Devices", "255.0.0.0", ""} << " 255.0.0.0"
                                             << eth << addEth << true;
    QTest::newRow("USB, then network") << "usb" << QStringList{"eth0", "255.255.255.0", "10.0.0.1"}
                                       << "10.0.0.1 255.255.255.0" << eth << addEth << true;
    // Offline leaves the texts of the network before it.
    QTest::newRow("USB, then offline") << "usb" << QStringList{"Offline mapping", "", ""} << " " << usb << addEth
                                       << false;
    QTest::newRow("offline, then network") << "offline" << QStringList{"eth0", "255.255.255.0", "10.0.0.1"}
                                           << "10.0.0.1 255.255.255.0" << eth << addEth << true;
}

// Shows one network, or two in turn, on a fresh header and compares texts and enabled states. The
// second call has to undo what the first left behind, which a header given a single network could
// not reveal.
void net_NetworkInterfaceWidget::showingNetworks()
{
    QFETCH(QString, before);
    QFETCH(QStringList, network);
    QFETCH(QString, secondary);
    QFETCH(QString, discover);
    QFETCH(QString, add);
    QFETCH(bool, enabled);

    NetworkInterfaceWidget header;
    // An empty "before" matches neither branch, so the header goes straight from its starting
    // state to the network of the row.
    if (before == QLatin1String("usb"))
        header.setNetworkInformation(USB);
    else if (before == QLatin1String("offline"))
        header.setNetworkInformation(OFFLINE);
    header.setNetworkInformation({network.at(0), network.at(1), network.at(2)});

    auto *push = header.findChild<QPushButton *>(QStringLiteral("discoverPushButton"));
    auto *menuButton = header.findChild<QToolButton *>(QStringLiteral("discoverMenuButton"));
    QCOMPARE(header.findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), network.at(0));
    QCOMPARE(header.findChild<QLabel *>(QStringLiteral("secondaryInformationLabel"))->text(), secondary);
    QCOMPARE(push->text(), discover);
    // The first menu item follows the push button's text, while the second reads the same for
    // every kind of network.
    QCOMPARE(menuButton->menu()->actions().at(0)->text(), discover);
    QCOMPARE(menuButton->menu()->actions().at(1)->text(), QStringLiteral("Discover all devices"));
    QCOMPARE(header.findChild<QPushButton *>(QStringLiteral("addDevicesButton"))->text(), add);
    QCOMPARE(push->isEnabled(), enabled);
    QCOMPARE(menuButton->isEnabled(), enabled);
    // Offline disables discovery alone. Adding devices by hand and loading or saving a map need no
    // reachable network, so these three stay enabled in every row.
    for (const char *always : {"addDevicesButton", "loadMap", "saveMap"})
        QVERIFY(header.findChild<QPushButton *>(QLatin1String(always))->isEnabled());
}

// The push button and the first menu item send the same signal and differ in its argument: true
// from the button, false from the menu. The spies keep the order of the clicks, so at(0) is the
// button's signal and at(1) the menu item's.
void net_NetworkInterfaceWidget::commandSignals()
{
    NetworkInterfaceWidget header;
    header.setNetworkInformation(ETHERNET);
    QSignalSpy discover(&header, &NetworkInterfaceWidget::signalDiscoverHXU);
    QSignalSpy all(&header, &NetworkInterfaceWidget::signalDiscoverAndReadAll);
    QSignalSpy add(&header, &NetworkInterfaceWidget::signalAddDevice);
    header.findChild<QPushButton *>(QStringLiteral("discoverPushButton"))->click();
    const QList<QAction *> items = header.findChild<QToolButton *>(QStringLiteral("discoverMenuButton"))->menu()->actions();
    items.at(0)->trigger();
    items.at(1)->trigger();
    header.findChild<QPushButton *>(QStringLiteral("addDevicesButton"))->click();
    QCOMPARE(discover.count(), 2);
    QCOMPARE(discover.at(0).at(0).toBool(), true);
    QCOMPARE(discover.at(1).at(0).toBool(), false);
    QCOMPARE(all.count(), 1);
    QCOMPARE(all.at(0).at(0).toBool(), false);
    QCOMPARE(add.count(), 1);
    // The add signal carries the whole network shown, so that a receiver need not ask the header.
    // All three fields are compared, because a swapped subnet and address would otherwise go
    // unnoticed.
    const auto shown = add.at(0).at(0).value<NetworkInfo>();
    QCOMPARE(shown.adapterName, ETHERNET.adapterName);
    QCOMPARE(shown.subnet, ETHERNET.subnet);
    QCOMPARE(shown.adapterAddress, ETHERNET.adapterAddress);
}

// The error comes from the shared read interface, not from the header. A header that was just
// built, with no network shown, must already pass it on. The count is read right after the emit,
// so the relay has to be delivered directly, not through the event loop.
void net_NetworkInterfaceWidget::networkErrorsRelayed()
{
    NetworkInterfaceWidget header;
    QSignalSpy errors(&header, &NetworkInterfaceWidget::signalErrorNetwork);
    emit VexaReadInterface::getInstance()->signalErrorNetwork(QStringLiteral("10.6.0.77"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("10.6.0.77"));
}

void net_NetworkInterfaceWidget::discoverReachesTheSimulator()
{
    // The discover item, handled as the main window does: a discovery and
    // read of the shown network's supplies through the task layer.
    testnet::SimulatorClient sim;
    QVERIFY2(sim.connectToSim(), qPrintable(sim.lastError()));
    // Taken before the discovery is triggered and passed to waitFor() as "since", so that requests
    // the simulator recorded earlier cannot satisfy the wait.
    const qint64 since = sim.mark();
    NetworkInterfaceWidget header;
    header.setNetworkInformation({QStringLiteral("vexa0"), testnet::netmask(), testnet::localIp()});
    NetworkActivity *activity = NetworkActivity::getInstance();
    QList<int> tasks;
    // The header only signals the wish to discover; this lambda plays the receiver that turns it
    // into a task. The network goes in by its local address, which the check on the request's
    // source below comes back to.
    connect(&header, &NetworkInterfaceWidget::signalDiscoverHXU, this, [&] {
        tasks.append(activity->createDeviceControlTask(
            {{testnet::localIp(), {}}}, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ,
            {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
             QStringLiteral("information"), QStringLiteral("statistics")},
            0, {}, QString()));
    });
    // Both listeners are in place before the menu item is triggered, so that neither a quick reply
    // nor the end of the task can slip by.
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    QList<DataSupply *> found;
    connect(activity, &NetworkActivity::signalDiscoveredHXU, this, [&](DataSupply *supply) { found.append(supply); });
    header.findChild<QToolButton *>(QStringLiteral("discoverMenuButton"))->menu()->actions().at(0)->trigger();
    // trigger() runs the connected lambda before it returns, so exactly one task must exist by
    // now. Two would mean the item is wired twice.
    QCOMPARE(tasks.size(), 1);
    // Starts as true so that the check below passes only if waitFor() itself reports that the
    // request arrived in time.
    bool timedOut = true;
    const QList<testnet::SimRecord> requests =
        sim.waitFor({{QStringLiteral("type"), scantest::MSG_DISCOVERY}, {QStringLiteral("since"), since}}, 1, 10000,
                    &timedOut);
    QVERIFY(!timedOut);
    QVERIFY(!requests.isEmpty());
    // The request has to leave from the address of the network shown. On a machine with several
    // adapters this is what tells a discovery on the chosen one from a discovery on another.
    QCOMPARE(requests.first().src, testnet::localIp());
    QVERIFY(ended.wait(scantest::SCAN_TIMEOUT_MS));
    QVERIFY(!found.isEmpty());
    // No map builder or model takes the discovered supplies in this test, so they are deleted
    // here.
    qDeleteAll(found);
}

// Fills the map with four supplies and six lights on three networks and saves while ETHERNET is
// shown. The file must hold the two ETHERNET supplies and their 2 + 1 = 3 lights. xmllint checks
// that the file is well formed, the Python script what it contains.
void net_NetworkInterfaceWidget::saveHoldsOnlyTheShownNetwork()
{
    DataSupply *a = addSupply(m_model, ETHERNET, 0x5A5101000011ULL, 2);
    DataSupply *b = addSupply(m_model, ETHERNET, 0x5A5101000012ULL, 1);
    addSupply(m_model, OTHER, 0x5A5101000013ULL, 2);
    addSupply(m_model, OFFLINE, 0x5A5101000014ULL, 1);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    const QString path = saveAs(header, m_folder.filePath(QStringLiteral("shown.map")));
    // A save that wrote devices is silent. Because of that, the single box counted after the
    // second save below must belong to the empty network.
    QVERIFY(m_dialogs.boxes.isEmpty());
    QCOMPARE(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}), 0);
    const QJsonObject facts = mapFileFacts(path);
    QCOMPARE(facts.value(QStringLiteral("root")).toString(), QStringLiteral("map"));
    QCOMPARE(facts.value(QStringLiteral("version")).toString(), QStringLiteral("2.3.1"));
    QList<quint64> supplies = uids(facts.value(QStringLiteral("supplies")));
    QList<quint64> lights = uids(facts.value(QStringLiteral("lights")));
    // Both sides are sorted before they are compared, since the order of entries in the file is
    // not part of what is checked here.
    std::sort(supplies.begin(), supplies.end());
    QList<quint64> expectedSupplies{a->uid(), b->uid()};
    std::sort(expectedSupplies.begin(), expectedSupplies.end());
    QCOMPARE(supplies, expectedSupplies);
    QList<quint64> expectedLights;
    for (DataSupply *supply : {a, b})
        for (Light *light : supply->getAllLights())
            expectedLights.append(light->uid());
    std::sort(lights.begin(), lights.end());
    std::sort(expectedLights.begin(), expectedLights.end());
    QCOMPARE(lights, expectedLights);

    // A network without supplies: a file with none, and a word that says so.
    header.setNetworkInformation({QStringLiteral("eth7"), QString(), QString()});
    // "eth7" has a name but no supplies in the model. That is a valid save: the file is written
    // and a box tells the user it is empty. A network with no name at all is refused instead, see
    // saveWithNoNetworkShownWritesNothing().
    const QString empty = saveAs(header, m_folder.filePath(QStringLiteral("empty.map")));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Map Saved"));
    QCOMPARE(m_dialogs.boxes.at(0).text,
             QStringLiteral("Saved %1, but \"eth7\" holds no devices: the file holds no data supplies and no lights.")
                 .arg(empty));
    QCOMPARE(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), empty}), 0);
    const QJsonObject none = mapFileFacts(empty);
    // Checked before the two empty lists, because an unreadable file would also give empty lists
    // but no root.
    QCOMPARE(none.value(QStringLiteral("root")).toString(), QStringLiteral("map"));
    QVERIFY(none.value(QStringLiteral("supplies")).toArray().isEmpty());
    QVERIFY(none.value(QStringLiteral("lights")).toArray().isEmpty());
}

// ".map" is appended unless the name already ends in exactly that, in lower case. So "plan.MAP"
// and "plan.map.bak" both gain a second suffix, while "plan.map" stays as it is.
void net_NetworkInterfaceWidget::savedFileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "plan" << "plan.map";
    QTest::newRow(".map") << "plan.map" << "plan.map";
    QTest::newRow("plan.MAP becomes plan.MAP.map") << "plan.MAP" << "plan.MAP.map";
    QTest::newRow(".map.bak") << "plan.map.bak" << "plan.map.bak.map";
}

void net_NetworkInterfaceWidget::savedFileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // A fresh folder per row, so that its complete file list can be compared. A leftover under the
    // unsuffixed name, or a temporary file, would show up there.
    QTemporaryDir folder;
    addSupply(m_model, ETHERNET, 0x5A5101000016ULL, 1);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    saveAs(header, folder.filePath(chosen));
    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.at(0).kind, DialogSeam::FileDialog::SaveFile);
    QCOMPARE(m_dialogs.files.at(0).caption, QStringLiteral("Select a Map File"));
    // The chooser proposes a fixed file name in the default directory from the settings, not in
    // the folder the answer then points to.
    QCOMPARE(m_dialogs.files.at(0).directory, QDir(m_folder.path()).filePath(QStringLiteral("LMS2_map.map")));
    QCOMPARE(m_dialogs.files.at(0).filter, QStringLiteral("Map Files (*.map)"));
    QCOMPARE(m_dialogs.files.at(0).parent, &header);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
    // A save also moves the current directory of the process to the folder of the file. Relative
    // paths used after a save resolve against that folder.
    QCOMPARE(QDir::current().canonicalPath(), QDir(folder.path()).canonicalPath());
    QVERIFY(m_dialogs.boxes.isEmpty());

    // A cancelled chooser writes nothing.
    saveAs(header, QString());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{written});
}

// Two saves that cannot succeed, each with its own reason in the box. The header has a network but
// no map model for the first; the second has a model, but a target folder that does not exist.
void net_NetworkInterfaceWidget::saveFailures()
{
    NetworkInterfaceWidget header;
    header.setNetworkInformation(ETHERNET);
    // No map model: nothing to write, reported as a failed save.
    const QString unmodelled = m_folder.filePath(QStringLiteral("unmodelled"));
    saveAs(header, unmodelled);
    QVERIFY(!QFile::exists(unmodelled + QStringLiteral(".map")));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Save Failed"));
    // The box names the file with ".map" appended although the answer had no suffix, so the name
    // is completed before the failure is found.
    QCOMPARE(m_dialogs.boxes.at(0).text, QStringLiteral("Unable to save file ") + unmodelled
                                             + QStringLiteral(".map.\nThere is no map to save."));
    QCOMPARE(m_dialogs.boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_dialogs.boxes.at(0).parent, &header);

    // A folder that does not exist.
    addSupply(m_model, ETHERNET, 0x5A5101000017ULL, 0);
    header.setMapModel(&m_model);
    const QString nowhere = m_folder.filePath(QStringLiteral("missing/plan.map"));
    saveAs(header, nowhere);
    QCOMPARE(m_dialogs.boxes.size(), 2);
    // The reason is the save file's own.
    QSaveFile probe(nowhere);
    // The same missing folder makes this open fail, which fills errorString() with the system's
    // own words. Taking the text from there keeps the test free of wording that differs between
    // platforms and languages. Without the failed open there would be no error text to compare.
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    QCOMPARE(m_dialogs.boxes.at(1).text,
             QStringLiteral("Unable to save file ") + nowhere + QStringLiteral(".\n") + probe.errorString());
}

// Several networks chosen at once show none: Save writes no file of no
// network, it says why.
void net_NetworkInterfaceWidget::saveWithNoNetworkShownWritesNothing()
{
    // The map does hold a supply, so the refusal must come from the missing network and not from
    // an empty map.
    addSupply(m_model, ETHERNET, 0x5A5101000015ULL, 2);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(NetworkInfo());
    // The answer already ends in ".map", so the returned path is the very file a save would have
    // written, and checking that it does not exist means something.
    const QString path = saveAs(header, m_folder.filePath(QStringLiteral("none.map")));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Save Failed"));
    QCOMPARE(m_dialogs.boxes.at(0).text,
             QStringLiteral("Unable to save file ") + path
                 + QStringLiteral(".\nNo network is shown: choose one network in the device tree."));
}

// A supply the map holds from a file (the offline group) takes the values of
// another file loaded on a network, as before.
void net_NetworkInterfaceWidget::loadUpdatesEntriesOfAFile()
{
    MapModel source;
    DataSupply *fromFile = addSupply(source, OTHER, 0x5A5101000061ULL, 0);
    fromFile->setProperty(QStringLiteral("Port 1 Universe"), QStringLiteral("9"));
    const QString path = m_folder.filePath(QStringLiteral("file.map"));
    QVERIFY(source.saveToFile(path));
    QVERIFY(m_model.loadFromFile(path, OFFLINE));
    // Found under the uid it had in the source model, so a uid survives saving and loading. The
    // pointer is used again after the second load, which must therefore update this object and not
    // replace it.
    DataSupply *held = m_model.getDataSupply(fromFile->uid());
    QVERIFY(held);
    fromFile->setProperty(QStringLiteral("Port 1 Universe"), QStringLiteral("12"));
    QVERIFY(source.saveToFile(path));
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    loadFrom(header, path);
    QCOMPARE(held->getProperty(QStringLiteral("Port 1 Universe")), QStringLiteral("12"));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).text,
             QStringLiteral("Loaded file.map into \"vexa0\": data supplies added: 0, lights added: 0.\n"
                            "Not added, because the map already holds them on \"Offline mapping\" (updated there "
                            "from the file): data supplies: 1, lights: 0."));
    QVERIFY(m_dialogs.boxes.at(0).detailedText.isEmpty());
}

// Loads a file of two supplies and three lights beside one supply with one light: 1 + 2 = 3
// supplies and 1 + 3 = 4 lights. The file was written from OTHER, yet its supplies join the
// network shown. A second load of the same file must change nothing and report 2 and 3 as already
// held.
void net_NetworkInterfaceWidget::loadMergesOnEthernet()
{
    MapModel source;
    addSupply(source, OTHER, 0x5A5101000021ULL, 2);
    addSupply(source, OTHER, 0x5A5101000022ULL, 1);
    const QString path = m_folder.filePath(QStringLiteral("merge.map"));
    QVERIFY(source.saveToFile(path));

    DataSupply *held = addSupply(m_model, ETHERNET, 0x5A5101000023ULL, 1);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    QSignalSpy cleared(&header, &NetworkInterfaceWidget::signalClearModel);
    QSignalSpy named(&header, &NetworkInterfaceWidget::signalUpdateMapName);
    loadFrom(header, path);
    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.at(0).kind, DialogSeam::FileDialog::OpenFile);
    QCOMPARE(m_dialogs.files.at(0).caption, QStringLiteral("Select a Map File"));
    // The open chooser starts in the default directory without proposing a name, and unlike the
    // save chooser it also offers all files.
    QCOMPARE(m_dialogs.files.at(0).directory, m_folder.path());
    QCOMPARE(m_dialogs.files.at(0).filter, QStringLiteral("Map Files (*.map);;All Files (*.*)"));
    QCOMPARE(m_model.getDataSupplys().size(), 3);
    QCOMPARE(m_model.getLights().size(), 4);
    QVERIFY(m_model.getDataSupply(held->uid()));
    // Counts by network name: the held supply and both loaded ones are on "vexa0", so the adapter
    // stored in the file did not carry over.
    QCOMPARE(m_model.getDataSupplyOnNICByNetworkName(ETHERNET.adapterName).size(), 3);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Information);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Map Loaded"));
    QCOMPARE(m_dialogs.boxes.at(0).text,
             QStringLiteral("Loaded merge.map into \"vexa0\": data supplies added: 2, lights added: 3."));
    // The same file again adds nothing, and says so.
    loadFrom(header, path);
    QCOMPARE(m_model.getDataSupplys().size(), 3);
    QCOMPARE(m_model.getLights().size(), 4);
    // A merge sends neither signal, on the first load or the second. They belong to the offline
    // load, which replaces a group, see loadReplacesOffline().
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(named.count(), 0);
    QCOMPARE(m_dialogs.boxes.size(), 2);
    QCOMPARE(m_dialogs.boxes.at(1).icon, QMessageBox::Information); // the map holds all of it
    QCOMPARE(m_dialogs.boxes.at(1).text,
             QStringLiteral("Loaded merge.map into \"vexa0\": data supplies added: 0, lights added: 0.\n"
                            "Not added, because the map already holds them on \"vexa0\" (updated there "
                            "from the file): data supplies: 2, lights: 3."));
}

// Both rows use the same map and the same file. The flag alone decides whether the held values are
// stored as device replies, and with it which side wins.
void net_NetworkInterfaceWidget::loadOverHeldEntries_data()
{
    QTest::addColumn<bool>("reported"); // the held values came from the device's replies
    QTest::newRow("a file's entries on the network") << false;
    QTest::newRow("a device's values") << true;
}

// A supply on the network and its fixture, then a corrected plan of them
// with a fixture added by hand: a value no device reported takes the later
// file's, a device's value stays and is listed; the user's names are kept
// and the fixture no device reports is added.
void net_NetworkInterfaceWidget::loadOverHeldEntries()
{
    QFETCH(bool, reported);
    DataSupply *supply = addSupply(m_model, ETHERNET, 0x5A5101000041ULL, 1);
    supply->setName(QStringLiteral("Node 41"));
    Light *light = m_model.getLight(supply->getLights().first());
    light->setName(QStringLiteral("Lumatrace 12 RGB"));
    light->setProperty(QStringLiteral("DMX Address"), QStringLiteral("1"));
    if (reported) { // as the map builder stores what a reply carries
        DeviceReply::storeName(supply, supply->name());
        DeviceReply::storeName(light, light->name());
        DeviceReply::storeProperty(light, PROPERTY_DMX_ADDRESS, QStringLiteral("1"));
    }
    MapModel plan;
    // The plan is made by writing the map out and reading it back, so it holds copies under the
    // same uids. Edits to the plan leave the held objects alone until the file is loaded.
    QVERIFY(plan.loadFromString(QString::fromUtf8(m_model.saveToByteArray()), false));
    plan.getDataSupply(supply->uid())->setName(QStringLiteral("Stage Left Truss"));
    plan.getLight(light->uid())->setName(QStringLiteral("Truss L1"));
    plan.getLight(light->uid())->setProperty(QStringLiteral("DMX Address"), QStringLiteral("41"));
    // The fixture added by hand. Its uid is fixed here so that it can be looked up in the map
    // after the load; no other entry has it, so it counts as the one light added in both rows.
    auto *added = new Light();
    added->setUID(0x00AB0001);
    added->setSerialNumber(0x00AB0001);
    added->setDataSupplyUID(supply->uid());
    QVERIFY(plan.addLight(added));
    plan.getDataSupply(supply->uid())->addLight(added->uid());
    const QString path = m_folder.filePath(QStringLiteral("corrected.map"));
    QVERIFY(plan.saveToFile(path));

    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    loadFrom(header, path);
    QVERIFY(m_model.getLight(0x00AB0001));
    // The light takes the file's name in both rows, even when its held name was stored as a device
    // reply. The supply's name, by contrast, stays if the device reported it.
    QCOMPARE(light->name(), QStringLiteral("Truss L1"));
    // channel() counts from 0 where the DMX address counts from 1: address 41 from the file gives
    // 40, and the device's address 1, when kept, gives 0.
    QCOMPARE(light->channel(), reported ? 0 : 40);
    QCOMPARE(supply->name(), reported ? QStringLiteral("Node 41") : QStringLiteral("Stage Left Truss"));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    const QString first =
        QStringLiteral("Loaded corrected.map into \"vexa0\": data supplies added: 0, lights added: 1.\n");
    // With no reported values the file wins throughout, so there is no conflict to list and the
    // details stay empty.
    if (!reported) {
        QCOMPARE(m_dialogs.boxes.at(0).text,
                 first
                     + QStringLiteral("Not added, because the map already holds them on \"vexa0\" (updated there "
                                      "from the file): data supplies: 1, lights: 1."));
        QVERIFY(m_dialogs.boxes.at(0).detailedText.isEmpty());
        return;
    }
    QCOMPARE(m_dialogs.boxes.at(0).text,
             first
                 + QStringLiteral("Not added, because the map already holds them on \"vexa0\" as read from the "
                                  "devices (kept): data supplies: 1, lights: 1.\n"
                                  "The file holds other values for 2 of them than the devices (see the details)."));
    // One line per entry with a differing value: the supply for its name and the light for its
    // address, hence "2 of them" in the text. The light's line already uses its new name "Truss
    // L1". contains() leaves the order of the two lines open.
    const QStringList details = m_dialogs.boxes.at(0).detailedText.split(QLatin1Char('\n'));
    QCOMPARE(details.size(), 2);
    QVERIFY(details.contains(
        QStringLiteral("Node 41, %1: Name Stage Left Truss (device: Node 41)").arg(supply->getSerialNumberString())));
    QVERIFY(details.contains(
        QStringLiteral("Truss L1, %1: DMX Address 41 (device: 1)").arg(light->getSerialNumberString())));
}

// The file of an installation that is also discovered: its devices stay on
// the network they were found on, and the box says how many and where.
void net_NetworkInterfaceWidget::offlineLoadOfADiscoveredInstallationSaysWhy()
{
    DataSupply *found = addSupply(m_model, ETHERNET, 0x5A5101000051ULL, 2);
    // As the map builder stores a discovered supply and its lights.
    DeviceReply::storeName(found, found->name());
    // Storing the address as a reply marks it as the device's own. channel() + 1 turns the
    // zero-based channel back into an address, so the stored value matches what the map already
    // holds.
    for (Light *light : found->getAllLights())
        DeviceReply::storeProperty(light, PROPERTY_DMX_ADDRESS, QString::number(light->channel() + 1));
    const QString path = m_folder.filePath(QStringLiteral("site.map"));
    // The map is saved and loaded into itself, so every value in the file equals the held one.
    // That is why the expected text lacks the sentence about other values that
    // loadOverHeldEntries() sees.
    QVERIFY(m_model.saveToFile(path));
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(OFFLINE);
    loadFrom(header, path);
    // The offline group stays empty: entries held on another network are neither moved to it nor
    // copied.
    QVERIFY(m_model.getDataSupplyOnNICByNetworkName(OFFLINE.adapterName).isEmpty());
    QCOMPARE(m_model.getDataSupplyOnNICByNetworkName(ETHERNET.adapterName).size(), 1);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Information); // the map holds all of it
    QCOMPARE(m_dialogs.boxes.at(0).parent, &header);
    QCOMPARE(m_dialogs.boxes.at(0).text,
             QStringLiteral("Loaded site.map into \"Offline mapping\": data supplies added: 0, lights added: 0.\n"
                            "Not added, because the map already holds them on \"vexa0\" as read from the "
                            "devices (kept): data supplies: 1, lights: 2."));
}

// Loading while the offline group is shown replaces that group and nothing else. The old offline
// supply goes with its two lights, the ETHERNET supply stays, and the supply from the file takes
// the place. The header then signals which group was cleared and the file name to show for it.
void net_NetworkInterfaceWidget::loadReplacesOffline()
{
    MapModel source;
    DataSupply *fromFile = addSupply(source, OTHER, 0x5A5101000031ULL, 2);
    const QString path = m_folder.filePath(QStringLiteral("offline.map"));
    QVERIFY(source.saveToFile(path));

    DataSupply *old = addSupply(m_model, OFFLINE, 0x5A5101000032ULL, 2);
    // Kept as a value, because the load removes the supply and the pointer must not be used
    // afterwards.
    const quint64 oldUid = old->uid();
    DataSupply *ethernet = addSupply(m_model, ETHERNET, 0x5A5101000033ULL, 1);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(OFFLINE);
    QSignalSpy cleared(&header, &NetworkInterfaceWidget::signalClearModel);
    QSignalSpy named(&header, &NetworkInterfaceWidget::signalUpdateMapName);
    QSignalSpy deletedLights(&m_model, &MapModel::deletedLight);
    loadFrom(header, path);
    QVERIFY(!m_model.getDataSupply(oldUid));
    // Exactly the two lights of the old offline supply. A third would mean that the light of the
    // ETHERNET supply had been removed as well.
    QCOMPARE(deletedLights.count(), 2);
    QVERIFY(m_model.getDataSupply(ethernet->uid()));
    const QList<DataSupply *> offline = m_model.getDataSupplyOnNICByNetworkName(OFFLINE.adapterName);
    QCOMPARE(offline.size(), 1);
    QCOMPARE(offline.at(0)->uid(), fromFile->uid());
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(cleared.at(0).at(0).toString(), OFFLINE.adapterName);
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.at(0).at(0).toString(), OFFLINE.adapterName);
    // The second argument is the bare file name without its folder.
    QCOMPARE(named.at(0).at(1).toString(), QStringLiteral("offline.map"));
}

// The offline load has to read the file before it clears the group. If it cleared first, a damaged
// file would cost the user the map on screen. The same supply object with both lights, and no
// signal sent, show that nothing was touched.
void net_NetworkInterfaceWidget::unreadableOfflineLoadChangesNothing()
{
    const QString path = m_folder.filePath(QStringLiteral("broken.map"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Not well formed: the c element is still open when the map element is closed.
    file.write("<map><c><s>1</s></map>");
    file.close();
    DataSupply *old = addSupply(m_model, OFFLINE, 0x5A5101000041ULL, 2);
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(OFFLINE);
    QSignalSpy cleared(&header, &NetworkInterfaceWidget::signalClearModel);
    QSignalSpy named(&header, &NetworkInterfaceWidget::signalUpdateMapName);
    // Announces a warning the load must print. Qt Test keeps it out of the log and fails the test
    // if it never comes.
    QTest::ignoreMessage(QtWarningMsg, "Unable to load map file");
    loadFrom(header, path);
    QCOMPARE(m_model.getDataSupplyOnNICByNetworkName(OFFLINE.adapterName), QList<DataSupply *>{old});
    QCOMPARE(old->getAllLights().size(), 2);
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(named.count(), 0);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Load Failed"));
}

// Each row pairs a file content with the exact reason shown. XML errors give line and column, a
// well-formed document with another root gets the short text without a position, and files over a
// limit are told which one.
void net_NetworkInterfaceWidget::failedLoadsSayWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << QByteArray("Stage lights, second row\n")
                               << "The file is not a map file: line 1, column 1: Start tag expected.";
    // The length is given because the bytes include zeros, at which a plain C string would end.
    // The 16 bytes are 8 up to the second line feed, 3 zeros, a carriage return and the 4 letters.
    QTest::newRow("image") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                           << "The file is not a map file: line 1, column 1: Encountered incorrectly encoded content.";
    QTest::newRow("empty") << QByteArray()
                           << "The file is not a map file: line 1, column 0: Premature end of document.";
    QTest::newRow("another document") << QByteArray("<show><cue/></show>") << "The file is not a map file.";
    // One map element and 300 nested ones make 301 levels, past the limit of 256. The inner
    // elements are never closed, but the expected reason is the depth, so the limit has to stop
    // the reading before the missing end tags count.
    const QByteArray deep = QByteArray("<map>") + QByteArray("<g>").repeated(300) + "</map>";
    const QString tooDeep = "The file cannot be loaded: its elements are nested more than 256 levels deep.";
    QTest::newRow("nested too deep") << deep << tooDeep;
    // The same content behind each form of document type, so that no form leads around the depth
    // limit. The form's name becomes part of the row's name.
    for (const auto &doctype : xmlDoctypeForms("map"))
        QTest::addRow("nested too deep after a doctype, %s", doctype.first.constData())
            << doctype.second + deep << tooDeep;
    // A complete light, so that the document type in front of it is what gets the file refused.
    const QByteArray light = "<map><l><s>B1</s><n>L</n><sn>1179649</sn></l></map>";
    QTest::newRow("document type declaring an entity") << xmlDeclaringDoctypeForms("map").first().second
            + light << "The file cannot be loaded: its document type declares entities or attribute lists.";
    // 65 is one more than the 64 attributes allowed. The replacement turns the self-closing
    // element into one with a child and an end tag.
    QTest::newRow("light of 65 attributes")
        << "<map>" + xmlElementWithAttributes("l", 65).replace("/>", "><sn>1</sn></l>") + "</map>"
        << "The file cannot be loaded: an element holds more than 64 attributes.";
}

// Loads each content while ETHERNET is shown and expects one critical box with the full path and
// the reason. A successful load shows just the file name.
void net_NetworkInterfaceWidget::failedLoadsSayWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = m_folder.filePath(QStringLiteral("chosen.map"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing writes out the buffered bytes, so the load sees the whole content.
    file.close();
    NetworkInterfaceWidget header;
    header.setMapModel(&m_model);
    header.setNetworkInformation(ETHERNET);
    QTest::ignoreMessage(QtWarningMsg, "Unable to load map file");
    loadFrom(header, path);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Load Failed"));
    QCOMPARE(m_dialogs.boxes.at(0).text, QStringLiteral("Unable to load file ") + path + QStringLiteral(".\n") + reason);
    QCOMPARE(m_dialogs.boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_dialogs.boxes.at(0).parent, &header);
}

// Supplies main() with the application object that widgets need. The .moc include that follows is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(net_NetworkInterfaceWidget)
#include "net_networkinterfacewidget.moc"
