// End to end in the test network: the map builder's discover-and-read of
// the simulator's supply with two memory fixtures fills the map model; the
// Settings page edits a catalogue
// property, the name, the universe and the address of the supply, and the
// writes go through the task layer as the main window sends them. They
// reach the simulator as properties, names, universes, addresses; a fresh
// read returns the new value. A second edit undone sends nothing; a
// fixture's "DMX Address" reaches the fixture.
#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NotificationBanner.h"
#include "NetworkActivity.h"
#include "PropertySpinBox.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "SettingsPageNetwork.h"
#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {
constexpr int SET = 0x0103;
constexpr int SET_ID_STRING = 0x0006;
constexpr int SET_UNIVERSE = 0x0005;
constexpr int SET_IP = 0x0003;
constexpr int FRAME = 0x0101;

QString hex8(quint64 serial)
{
    return QString::number(serial, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}
} // namespace

class net_SettingsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void applyReachesTheSupplyInOrder();
    void undoneEditSendsNothing();
    void fixtureAddress();
    void completeOnWhatItReads();

private:
    QString read(const QString &serial, const QString &property);
    void retype(PropertyWidget *row, const QString &text);
    QJsonObject simSupply();
    int simFixtureStart(const QString &serial);

    testnet::SimulatorClient m_sim;
    MapModel m_model;
    std::unique_ptr<MapBuilder> m_builder;
    DataSupply *m_supply = nullptr;
    QList<Light *> m_lights;
    std::unique_ptr<SettingsPage> m_page;
};

void net_SettingsPage::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_sim.connectToSim());
    TimeScale::setFactor(0.05); // discovery windows; the apply pauses get more below
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());

    // Discover and read, as the main window's command does it.
    NetworkActivity *activity = NetworkActivity::getInstance();
    m_builder = std::make_unique<MapBuilder>();
    QVERIFY(SettingsPageNetwork::discoverAndRead(*m_builder, m_model, 90000));
    const QJsonArray devices = m_sim.devices();
    QCOMPARE(devices.size(), 1);
    const QJsonObject device = devices.first().toObject();
    const quint64 serial = device.value("serial_hex").toString().toULongLong(nullptr, 16);
    m_supply = m_model.getDataSupply(serial);
    QVERIFY(m_supply);
    m_lights.clear();
    for (Light *light : m_supply->getAllLights()) {
        if (light->isPrimaryLight())
            m_lights << light;
    }
    std::sort(m_lights.begin(), m_lights.end(),
              [](const Light *a, const Light *b) { return a->serialNumber() < b->serialNumber(); });
    QCOMPARE(m_lights.size(), 2);
    QCOMPARE(m_supply->getProperty(QStringLiteral("Port 1 Universe")), QStringLiteral("7"));
    QCOMPARE(m_lights.last()->getProperty(QStringLiteral("DMX Address")), QStringLiteral("6"));
    m_supply->setNetworkAdapter(testnet::localIp());
    // Apply's pauses keep its jobs apart on the wire.
    TimeScale::setFactor(0.5);

    // The page, wired to the task layer as the main window does it.
    m_page = SettingsPageNetwork::shownPage(m_model, *m_builder);
    QVERIFY(m_page);
    NetworkActivity *tasks = activity;
    connect(m_page.get(), &SettingsPage::signalPropertiesChanged, this,
            [tasks](const QHash<QString, QList<QString>> &targets, const QHash<QString, QString> &properties,
                    DeviceControlTask::DeviceType type) {
                tasks->createDeviceControlTask(targets, type, DeviceControlTask::WRITE, {}, 0, properties, {});
            });
    connect(m_page.get(), &SettingsPage::signalDataSupplyNamesChanged, this, [tasks](const QHash<QString, QString> &t) {
        tasks->createDeviceControlTask({}, DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_NAME, {}, 0, t,
                                       {});
    });
    connect(m_page.get(), &SettingsPage::signalDataSupplyUniversesChanged, this,
            [tasks](const QHash<QString, QString> &t) {
                tasks->createDeviceControlTask({}, DeviceControlTask::HXU,
                                               DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE, {}, 0, t, {});
            });
    connect(m_page.get(), &SettingsPage::signalDataSupplyIPAddressesChanged, this,
            [this, tasks](const QHash<QString, QString> &t) {
                QHash<QString, QString> withMac;
                for (auto it = t.cbegin(); it != t.cend(); ++it)
                    withMac.insert(it.key(), it.value() + QLatin1Char('$') + m_supply->getMacString());
                tasks->createDeviceControlTask({}, DeviceControlTask::HXU,
                                               DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS, {}, 0, withMac, {});
            });
}

void net_SettingsPage::cleanupTestCase()
{
    m_page.reset();
    m_builder.reset();
}

QString net_SettingsPage::read(const QString &serial, const QString &property)
{
    VexaReadInterface *reader = VexaReadInterface::getInstance();
    QSignalSpy replies(reader, &VexaReadInterface::signalReadReply);
    if (reader->read(m_supply->getIPAddress(), serial, property) == 0)
        return QString();
    QString value;
    QTest::qWaitFor(
        [&]() {
            for (const QList<QVariant> &row : qAsConst(replies)) {
                if (row.value(2).toString().toULongLong(nullptr, 16) == serial.toULongLong(nullptr, 16)
                    && row.value(3).toString() == property)
                    value = row.value(5).toString();
            }
            return !value.isEmpty();
        },
        5000);
    return value;
}

void net_SettingsPage::retype(PropertyWidget *row, const QString &text)
{
    auto *edit = row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QJsonObject net_SettingsPage::simSupply()
{
    return m_sim.devices().first().toObject();
}

int net_SettingsPage::simFixtureStart(const QString &serial)
{
    const QJsonArray ports = simSupply().value("state").toObject().value("ports").toArray();
    for (const QJsonValue &fixture : ports.first().toObject().value("fixtures").toArray()) {
        const QJsonObject f = fixture.toObject();
        if (f.value("serial").toString().toULongLong(nullptr, 16) == serial.toULongLong(nullptr, 16)) {
            const QJsonObject memory = f.value("memory").toObject();
            return memory.value("64").toInt() * 256 + memory.value("65").toInt();
        }
    }
    return -1;
}

void net_SettingsPage::applyReachesTheSupplyInOrder()
{
    m_page->handleSelectedDevicesChanged({}, {qMakePair(m_supply->uid(), 0)}, {});
    QCOMPARE(m_page->currentPage(), 2);
    PropertyWidget *portUniverse = m_page->dataSupplyPropertyEditors().value(QStringLiteral("Port 1 Universe"));
    QVERIFY(portUniverse && portUniverse->isVisible());
    QCOMPARE(portUniverse->findChild<QSpinBox *>()->value(), 7);

    const qint64 mark = m_sim.mark();
    portUniverse->findChild<QSpinBox *>()->setValue(9);
    retype(m_page->dataSupplyHeaderEditors().value(QStringLiteral("CONTROLLER_NAME")), QStringLiteral("Supply B"));
    m_page->dataSupplyPropertyEditors().value(QStringLiteral("VEXA_UNIVERSE"))->findChild<QSpinBox *>()->setValue(4);
    // Outside the test network's range, which the address check counts as
    // reserved (a documentation range).
    const QString oldAddress = m_supply->getIPAddress();
    const QString newAddress = QStringLiteral("10.0.0.50");
    retype(m_page->dataSupplyHeaderEditors().value(QStringLiteral("IP_ADDRESS")), newAddress);
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QVERIFY(m_page->ApplyAll());
    // The window handled events throughout the 3 s of pauses.
    QVERIFY2(ticks >= 20, qPrintable(QString::number(ticks)));

    bool timedOut = true;
    m_sim.waitFor({{"since", mark}, {"type", SET_IP}}, 1, 20000, &timedOut);
    QVERIFY2(!timedOut, "address write");
    QList<int> order;
    for (const testnet::SimRecord &r : m_sim.log({{"since", mark}, {"type", QJsonArray{SET, SET_ID_STRING,
                                                                                         SET_UNIVERSE, SET_IP}}})) {
        if (!order.contains(r.type))
            order << r.type;
    }
    QCOMPARE(order, (QList<int>{SET, SET_ID_STRING, SET_UNIVERSE, SET_IP}));
    // The devices' spacing on the wire: 1.5 s before the universe and 3 s
    // before the address (time scale 0.5); half of each allows for the jobs'
    // own start.
    const auto first = [&](int type) {
        const QList<testnet::SimRecord> records = m_sim.log({{"since", mark}, {"type", type}});
        return records.isEmpty() ? -1.0 : records.first().mono;
    };
    QVERIFY2(first(SET_UNIVERSE) - first(SET_ID_STRING) >= 0.375,
             qPrintable(QString::number(first(SET_UNIVERSE) - first(SET_ID_STRING))));
    QVERIFY2(first(SET_IP) - first(SET_UNIVERSE) >= 0.75,
             qPrintable(QString::number(first(SET_IP) - first(SET_UNIVERSE))));

    const QJsonObject device = simSupply();
    QCOMPARE(device.value("name").toString(), QStringLiteral("Supply B"));
    QCOMPARE(device.value("universe").toInt(), 4);
    QCOMPARE(device.value("state").toObject().value("requested_ip").toString(), newAddress);
    // The supply sits inside the interface's subnet: the model waits for the
    // device rather than taking the new address itself.
    QCOMPARE(m_supply->getIPAddress(), oldAddress);
    // A fresh read of the property returns the new value.
    QCOMPARE(read(hex8(m_supply->getSerialNumber()), QStringLiteral("Port 1 Universe")), QStringLiteral("9"));
    QCOMPARE(m_supply->getProperty(QStringLiteral("Port 1 Universe")), QStringLiteral("9"));
}

void net_SettingsPage::undoneEditSendsNothing()
{
    m_page->handleSelectedDevicesChanged({}, {qMakePair(m_supply->uid(), 0)}, {});
    PropertyWidget *portUniverse = m_page->dataSupplyPropertyEditors().value(QStringLiteral("Port 1 Universe"));
    QSpinBox *spin = portUniverse->findChild<QSpinBox *>();
    const int loaded = spin->value();
    auto *name = m_page->dataSupplyHeaderEditors().value(QStringLiteral("CONTROLLER_NAME"));
    const QString loadedName = name->findChild<QLineEdit *>()->text();
    const qint64 mark = m_sim.mark();
    spin->setValue(loaded + 2);
    retype(name, QStringLiteral("Other"));
    QVERIFY(m_page->hasModifications());
    m_page->UndoAll();
    QCOMPARE(spin->value(), loaded);
    QCOMPARE(name->findChild<QLineEdit *>()->text(), loadedName);
    QVERIFY(!m_page->hasModifications());
    QTest::qWait(1500);
    const QList<testnet::SimRecord> writes =
        m_sim.log({{"since", mark}, {"type", QJsonArray{SET, SET_ID_STRING, SET_UNIVERSE, SET_IP, FRAME}}});
    QVERIFY2(writes.isEmpty(), qPrintable(QString::number(writes.size())));
}

void net_SettingsPage::fixtureAddress()
{
    Light *fixture = m_lights.last();
    const QString serial = hex8(fixture->serialNumber());
    m_page->handleSelectedDevicesChanged({fixture->uid()}, {}, {});
    QCOMPARE(m_page->currentPage(), 3);
    QSpinBox *spin = m_page->dmxAddressEditor()->findChild<QSpinBox *>();
    QCOMPARE(spin->value(), fixture->channel() + 1);
    const qint64 mark = m_sim.mark();
    spin->setValue(30);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    QVERIFY(m_page->ApplyAll());
    QVERIFY(QTest::qWaitFor([&] { return simFixtureStart(serial) == 29; }, 20000));
    QVERIFY(!m_sim.log({{"since", mark}, {"type", FRAME}}).isEmpty());
    QCOMPARE(read(serial, QStringLiteral("DMX Address")), QStringLiteral("30"));
    QCOMPARE(fixture->getProperty(QStringLiteral("DMX Address")), QStringLiteral("30"));
    // The write job reports its end; none is left running when the test quits.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 90000);
}

void net_SettingsPage::completeOnWhatItReads()
{
    // The window builds this page before any discovery, so every read takes
    // the page's list, which has no "Thermal Shutdown": the page waits only
    // for what it reads, and a read of its list completes it.
    Light *fixture = m_lights.first();
    const quint64 serial = fixture->serialNumber();
    fixture->removeProperty(QStringLiteral("Thermal Shutdown"));
    fixture->removeProperty(QStringLiteral("Dimming Curve"));
    m_page->handleSelectedDevicesChanged({fixture->uid()}, {}, {});
    QVERIFY(m_page->notificationBanner()->isVisible()); // a property it reads is missing
    const qint64 mark = m_sim.mark();
    QSignalSpy readEnds(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceReadEnd);
    m_builder->readDevices({{m_supply->getIPAddress(), hex8(serial)}}, {"address", "settings"}, 1);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(readEnds.cbegin(), readEnds.cend(),
                                         [serial](const QList<QVariant> &end) {
                                             return end.value(0).toString().toULongLong(nullptr, 16) == serial;
                                         }),
                             90000);
    QVERIFY(!m_sim.log({{"since", mark}, {"dport", 6038}}).isEmpty());
    QVERIFY(fixture->hasProperty(QStringLiteral("Dimming Curve")));
    QVERIFY(!fixture->hasProperty(QStringLiteral("Thermal Shutdown"))); // not on the page's list
    m_page->handleSelectedDevicesChanged({fixture->uid()}, {}, {});
    QVERIFY(!m_page->notificationBanner()->isVisible());
}

QTEST_MAIN(net_SettingsPage)
#include "net_settingspage.moc"
