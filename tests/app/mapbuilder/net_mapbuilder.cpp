// A discover-and-read of all devices, started as the main window starts it,
// against the simulator's small installation: the map model is compared with
// the simulator's own device list. Then a fixture write and read update it,
// and a second discovery refreshes instead of duplicating.

#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QList<QString> FIVE = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;

quint64 number(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(nullptr, 16) : text.toULongLong();
    }
    return quint64(value.toDouble());
}

struct Expected
{
    quint64 uid = 0;
    quint64 supply = 0;
    int port = 0; // counted from 0
    int dmx = -1; // serial-numbered fixtures: their DMX address
    int cells = 0;
    int pixels = 0;
    bool channelAddressed = false;
    int channel = 0;
};

} // namespace

class net_MapBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoverAndReadAll();
    void fixtureWriteAndRead();
    void droppedWriteShowsTheDevicesValue();
    void secondDiscoveryRefreshes();
    void shiftedLightRepliesGiveNoMadeUpAddress();
    void unansweredAddressReadsLeaveNoAddress();

private:
    bool runJob(const std::function<void()> &start);
    QList<Expected> expectedLights(const QJsonArray &devices) const;

    testnet::SimulatorClient m_sim;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    QHash<quint64, int> m_states; // last state per uid
};

void net_MapBuilder::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network");
    TimeScale::setFactor(0.05);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    VexaReadInterface::getInstance();
    QVERIFY(m_sim.connectToSim());

    m_model = std::make_unique<MapModel>();
    m_builder = std::make_unique<MapBuilder>();
    m_builder->setMapModel(m_model.get());
    // As the main window wires the end signals.
    NetworkActivity *activity = NetworkActivity::getInstance();
    connect(activity, &NetworkActivity::signalDeviceReadEnd, m_builder.get(), &MapBuilder::handleDeviceReadEnd);
    connect(activity, &NetworkActivity::signalDeviceWriteEnd, m_builder.get(), &MapBuilder::handleDeviceWriteEnd);
    connect(m_builder.get(), &MapBuilder::signalDeviceStateChanged, this,
            [this](quint64 uid, int state) { m_states.insert(uid, state); });
}

void net_MapBuilder::cleanupTestCase()
{
    m_builder.reset();
    m_model.reset();
}

bool net_MapBuilder::runJob(const std::function<void()> &start)
{
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    start();
    return ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty();
}

QList<Expected> net_MapBuilder::expectedLights(const QJsonArray &devices) const
{
    QList<Expected> out;
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const quint64 supply = number(device.value("serial"));
        for (const QJsonValue &portValue : device.value("state").toObject().value("ports").toArray()) {
            const QJsonObject port = portValue.toObject();
            // Lights count their ports from 0.
            const int portNumber = int(number(port.value("port"))) - 1;
            for (const QJsonValue &fixtureValue : port.value("fixtures").toArray()) {
                const QJsonObject fixture = fixtureValue.toObject();
                if (fixture.value("kind").toString() == QLatin1String("kt")) {
                    for (int i = 0; i < int(number(fixture.value("count"))); ++i) {
                        Expected e;
                        e.uid = (supply << 16) + quint64(256 * portNumber + 257 + i);
                        e.supply = supply;
                        e.port = portNumber;
                        e.channelAddressed = true;
                        e.channel = 3 * i;
                        out.append(e);
                    }
                    continue;
                }
                const QJsonObject memory = fixture.value("memory").toObject();
                Expected e;
                e.uid = number(fixture.value("serial"));
                e.supply = supply;
                e.port = portNumber;
                // The fixture stores its start address counted from 0.
                e.dmx = int(number(memory.value("64")) * 256 + number(memory.value("65"))) + 1;
                e.cells = int(number(memory.value("86")));
                e.pixels = int(number(memory.value("88")) * 256 + number(memory.value("89")));
                out.append(e);
            }
        }
    }
    return out;
}

void net_MapBuilder::discoverAndReadAll()
{
    QVERIFY(runJob([this] { m_builder->discoverAndRead(FIVE, 1); }));
    const QJsonArray devices = m_sim.devices();
    QCOMPARE(devices.size(), 2);

    // Supplies: address, ports, version text, read values, state.
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const quint64 serial = number(device.value("serial"));
        DataSupply *supply = m_model->getDataSupply(serial);
        QVERIFY2(supply, qPrintable(device.value("serial_hex").toString()));
        QCOMPARE(supply->getIPAddress(), device.value("ip").toString());
        QCOMPARE(supply->name(), device.value("name").toString());
        QCOMPARE(supply->getRawVersionString(), device.value("version_text").toString());
        QCOMPARE(supply->getUniverseNumber(), quint32(number(device.value("universe"))));
        const QJsonObject state = device.value("state").toObject();
        const QJsonArray ports = state.value("ports").toArray();
        QCOMPARE(int(supply->getPortCount()), ports.size());
        for (int i = 0; i < ports.size(); ++i) {
            QCOMPARE(int(supply->getPortNumber(i)), int(number(ports.at(i).toObject().value("port"))));
            QCOMPARE(int(supply->getPortType(i)), int(number(ports.at(i).toObject().value("type"))));
        }
        const QJsonObject tokens = state.value("tokens").toObject();
        QCOMPARE(supply->getProperty("Port 1 Universe"), QString::number(number(tokens.value("40"))));
        QCOMPARE(supply->getProperty("Port 2 Universe"), QString::number(number(tokens.value("41"))));
        QCOMPARE(supply->getProperty("Number of Ports"), QString::number(number(tokens.value("42"))));
        QCOMPARE(supply->getProperty("Network Mode"),
                 number(tokens.value("35")) ? QStringLiteral("Unicast") : QStringLiteral("Broadcast"));
        QCOMPARE(m_states.value(serial), 2);
    }

    // Fixtures: uid, serial number, start channel, port, position, state.
    const QList<Expected> expected = expectedLights(devices);
    int nodes = 0;
    QHash<quint64, double> rowOf;
    for (const Expected &e : expected) {
        Light *light = m_model->getLight(e.uid);
        QVERIFY2(light, qPrintable(QString::number(e.uid, 16)));
        QVERIFY(light->isPrimaryLight());
        QCOMPARE(light->serialNumber(), e.uid);
        QCOMPARE(light->DataSupplyUID(), e.supply);
        QCOMPARE(int(light->portNumber()), e.port);
        QVERIFY(m_model->getDataSupply(e.supply)->getLights().contains(e.uid));
        if (e.channelAddressed) {
            QCOMPARE(light->channel(), e.channel);
            QCOMPARE(m_states.value(e.uid), 5);
        } else {
            QCOMPARE(light->getProperty("DMX Address"), QString::number(e.dmx));
            QCOMPARE(light->channel(), e.dmx - 1);
            QCOMPARE(m_states.value(e.uid), 2);
        }
        // One row per supply, 12 apart.
        const Geometry g = light->geometry();
        QVERIFY(rowOf.value(e.supply, g.y) == g.y);
        rowOf.insert(e.supply, g.y);
        QCOMPARE(std::fmod(g.x, 12.0), 0.0);
        // Node lights of the multi-cell fixture.
        const QList<Light *> held = m_model->getNodeLightsOnFixture(light);
        const int wanted = e.cells > 0 ? e.pixels / e.cells : 1;
        QCOMPARE(held.size(), e.cells > 0 ? wanted - 1 : 0);
        for (int i = 0; i < held.size(); ++i) {
            Light *node = held.at(i);
            QCOMPARE(node->getProperty("DMX Address"), QString::number(e.dmx + (i + 1) * light->getChannelCount()));
            QCOMPARE(node->geometry().x, g.x + 12 * (i + 1));
            QCOMPARE(m_states.value(node->uid()), 5);
        }
        nodes += int(held.size());
    }
    QVERIFY(nodes > 0);
    QCOMPARE(rowOf.size(), 2);
    QVERIFY(rowOf.values().first() != rowOf.values().last());
    QCOMPARE(m_model->getLights().size(), expected.size() + nodes);

    // Every light of a supply has its own x.
    for (DataSupply *supply : m_model->getDataSupplys()) {
        QSet<double> xs;
        for (Light *light : supply->getAllLights())
            xs.insert(light->geometry().x);
        QCOMPARE(xs.size(), supply->getAllLights().size());
    }
}

void net_MapBuilder::fixtureWriteAndRead()
{
    DataSupply *supply = m_model->getDataSupply(0x00150101);
    QVERIFY(supply);
    const QString address = supply->getIPAddress();
    m_states.clear();
    QSignalSpy writes(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceWriteEnd);
    // The write, then the read of what the device took: two jobs, and the
    // state once both have ended. A read still running shows state 1.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    NetworkActivity::getInstance()->createDeviceControlTask({{address, {"00120102"}}}, DeviceControlTask::FIXTURE,
                                                            DeviceControlTask::WRITE, {}, 0, {{"DMX Address", "20"}},
                                                            QString());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 2 * JOB_TIMEOUT_MS);
    QCOMPARE(writes.size(), 1);
    QCOMPARE(m_states.value(0x00120102), 2);

    m_states.clear();
    QVERIFY(runJob([&] { m_builder->readDevices({{address, "00120102"}}, FIVE, 0); }));
    Light *light = m_model->getLight(0x00120102);
    QVERIFY(light);
    QCOMPARE(light->getProperty("DMX Address"), QStringLiteral("20"));
    QCOMPARE(light->channel(), 19);
    QCOMPARE(m_states.value(0x00120102), 2);
}

void net_MapBuilder::droppedWriteShowsTheDevicesValue()
{
    // As the Settings page applies a new address: the model takes it, then
    // the write goes out. The device drops every frame of the write, so the
    // model ends with the address the device still holds.
    DataSupply *supply = m_model->getDataSupply(0x00150101);
    QVERIFY(supply);
    const QString address = supply->getIPAddress();
    Light *light = m_model->getLight(0x00120102);
    QVERIFY(light);
    const QString held = light->getProperty("DMX Address");
    QVERIFY(!held.isEmpty() && held != QLatin1String("40"));
    light->setProperty("DMX Address", "40");
    QVERIFY(m_sim.addFault({{"action", "silence"}, {"type", 0x0101}}) > 0);
    // The write job's own end: jobs of the test before may still end.
    QSignalSpy written(NetworkActivity::getInstance(), &NetworkActivity::signalPropertiesChangedCompleted);
    NetworkActivity::getInstance()->createDeviceControlTask({{address, {"00120102"}}}, DeviceControlTask::FIXTURE,
                                                            DeviceControlTask::WRITE, {}, 0, {{"DMX Address", "40"}},
                                                            QString());
    const bool ended = written.wait(JOB_TIMEOUT_MS) || !written.isEmpty();
    QSignalSpy readBack(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    QVERIFY(m_sim.clearFaults());
    QVERIFY(ended);
    QTRY_COMPARE_WITH_TIMEOUT(light->getProperty("DMX Address"), held, JOB_TIMEOUT_MS);
    QVERIFY(readBack.wait(JOB_TIMEOUT_MS) || !readBack.isEmpty()); // nothing left running for the next test
    QCOMPARE(light->channel(), held.toInt() - 1);
    for (const Expected &e : expectedLights(m_sim.devices())) {
        if (e.uid == 0x00120102)
            QCOMPARE(QString::number(e.dmx), held); // the device never took it
    }
}

void net_MapBuilder::secondDiscoveryRefreshes()
{
    const int lights = int(m_model->getLights().size());
    const int supplies = int(m_model->getDataSupplys().size());
    QHash<quint64, QPointF> places;
    for (Light *light : m_model->getLights())
        places.insert(light->uid(), {light->geometry().x, light->geometry().y});
    const QString newer = QStringLiteral("M:Orvane\r\nD:PDS-150e\r\n#:SFT-000150\r\nV:3.2.0");
    QVERIFY(m_sim.setDevice("00150101", {{"version_text", newer}}));

    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    QVERIFY(runJob([this] { m_builder->discoverAndRead(FIVE, 1); }));
    QCOMPARE(int(m_model->getDataSupplys().size()), supplies);
    QCOMPARE(int(m_model->getLights().size()), lights);
    QCOMPARE(m_model->getDataSupply(0x00150101)->getRawVersionString(), newer);
    QVERIFY(changed.count() > 0);
    for (Light *light : m_model->getLights()) {
        if (!light->isPrimaryLight())
            continue; // node lights are refreshed in place
        QCOMPARE(QPointF(light->geometry().x, light->geometry().y), places.value(light->uid()));
    }
    for (DataSupply *supply : m_model->getDataSupplys()) {
        QList<quint64> uids = supply->getLights();
        QCOMPARE(QSet<quint64>(uids.begin(), uids.end()).size(), uids.size());
    }
}

void net_MapBuilder::shiftedLightRepliesGiveNoMadeUpAddress()
{
    // Every blink-scan reply comes back one sequence number on: the first
    // supply's then answers the second supply's request, the second's no
    // request at all.
    QVERIFY(m_sim.addFault({{"action", "wrong_seq"}, {"seq_delta", 1}, {"type", QJsonArray{0x0201, 0x0207}}}) > 0);
    QVERIFY(m_model->clear());
    MapModel &model = *m_model;
    const bool ended = runJob([this] { m_builder->discoverAndRead(FIVE, 1); });
    QVERIFY(m_sim.clearFaults());
    QVERIFY(ended);
    QCOMPARE(model.getDataSupplys().size(), 2);

    // A light the tree shows stands where the device says: none at an
    // address that was never read.
    QHash<quint64, Expected> expected;
    for (const Expected &e : expectedLights(m_sim.devices()))
        expected.insert(e.uid, e);
    for (Light *light : model.getLights()) {
        if (!light->isPrimaryLight())
            continue;
        QVERIFY2(expected.contains(light->uid()), qPrintable(QString::number(light->uid(), 16)));
        const Expected e = expected.value(light->uid());
        QCOMPARE(light->DataSupplyUID(), e.supply);
        if (e.channelAddressed) {
            QCOMPARE(light->channel(), e.channel);
        } else {
            QCOMPARE(light->getProperty("DMX Address"), QString::number(e.dmx));
            QCOMPARE(light->channel(), e.dmx - 1);
        }
    }
}

void net_MapBuilder::unansweredAddressReadsLeaveNoAddress()
{
    // No fixture answers a memory read: the serial-numbered fixtures are
    // found but their addresses never arrive.
    QVERIFY(m_sim.addFault({{"action", "silence"}, {"type", 0x0203}}) > 0);
    QVERIFY(m_model->clear());
    const bool ended = runJob([this] { m_builder->discoverAndRead(FIVE, 1); });
    QVERIFY(m_sim.clearFaults());
    QVERIFY(ended);
    QCOMPARE(m_model->getDataSupplys().size(), 2);

    int unread = 0;
    for (const Expected &e : expectedLights(m_sim.devices())) {
        Light *light = m_model->getLight(e.uid);
        QVERIFY2(light, qPrintable(QString::number(e.uid, 16)));
        if (e.channelAddressed) {
            QCOMPARE(light->channel(), e.channel);
            continue;
        }
        QCOMPARE(light->channel(), -1);
        QVERIFY(!light->hasProperty("DMX Address"));
        ++unread;
    }
    QVERIFY(unread > 0);
}

QTEST_MAIN(net_MapBuilder)
#include "net_mapbuilder.moc"
