// Discovery and read results into the map model: supplies, ports, lights,
// their uids, channels and positions, property values and node lights.
// Results are emitted on the task layer's relay signals as the jobs do.

#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include "app/tasks/FakeTaskBackend.h"
#include "app/tasks/RecordingTaskLayer.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using Props = QHash<QString, QString>;
using Positions = QList<QPointF>;

namespace {

const QString IP = QStringLiteral("10.0.0.2");
// The supply's uid and serial number. As hexadecimal text it is matched as "150001", "00150001"
// and "00:15:00:01" alike.
constexpr quint64 SUPPLY = 0x00150001;
constexpr quint64 FIXTURE = 0x5A5104000001ull;

// Returns an object without a parent that the caller hands over: the builder keeps it in the model
// or frees it. The properties are set directly and not by a reply, so they count as typed by the
// user, not as reported by the device.
DataSupply *makeSupply(quint64 uid, const QString &ip, const Props &props = {}, const QString &version = "1.0",
                       DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP)
{
    auto *supply = new DataSupply(type, nullptr);
    supply->setUID(uid);
    supply->setSerialNumber(uid);
    supply->setIPAddress(QHostAddress(ip));
    supply->setName(QStringLiteral("Supply"));
    supply->setVersionString(version);
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        supply->setProperty(it.key(), it.value());
    return supply;
}

// As the job delivers them: channel 3 x index, uid and serial given.
QList<Light *> makeLights(const QList<quint64> &uids, quint8 port = 1)
{
    QList<Light *> lights;
    for (int i = 0; i < uids.size(); ++i) {
        auto *light = new Light(nullptr);
        light->setUID(uids.at(i));
        light->setSerialNumber(uids.at(i));
        light->setPortNumber(port);
        // Three lights get channels 0, 3 and 6, as if each took three channels. Tests that need
        // channel 6 therefore put their light third.
        light->setChannel(3 * i);
        lights.append(light);
    }
    return lights;
}

// A QPointer turns null when its object is deleted, so the test can see afterwards which lights
// were freed without touching them. The guards are taken before the lights are handed over.
QList<QPointer<QObject>> guard(const QList<Light *> &lights)
{
    QList<QPointer<QObject>> out;
    for (Light *light : lights)
        out.append(light);
    return out;
}

QPointF at(const Light *light)
{
    return {light->geometry().x, light->geometry().y};
}

} // namespace

// Each slot plays the jobs' part: it emits results on NetworkActivity or calls the builder's end
// handlers, then looks at the model, at the builder's signals and at the jobs the builder asked
// for in turn. An emit is handled before it returns, so checks can follow at once; only the
// read-backs after a write wait for the event loop.
class tst_MapBuilderResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void supplyAddedThenRefreshed();
    void heldObjectsOfferedAgainKept();
    void supplyHeldElsewhereMoves_data();
    void supplyHeldElsewhereMoves();
    void fixtureListedElsewhereMoves();
    void handedOverObjectsFreed_data();
    void handedOverObjectsFreed();
    void ports_data();
    void ports();
    void channelAddressedLight_data();
    void channelAddressedLight();
    void derivedMarkedOnlyFromReportedSource_data();
    void derivedMarkedOnlyFromReportedSource();
    void chemistryProfile();
    void layout();
    void rowShifts_data();
    void rowShifts();
    void lastLightPosition();
    void knownLightIsLinkedNotMoved();
    void userLightListedIsFound();
    void supplyReadReply();
    void lightReadReply();
    void nodeAddressFollowsPrimary_data();
    void nodeAddressFollowsPrimary();
    void nodeCounts_data();
    void nodeCounts();
    void nodesRefreshedInPlaceThenRebuilt();
    void nodeCopiesMarkedOnlyWherePrimaryIs();
    void deviceEndStates();
    void writtenDevicesReadBack();
    void readBackComparedWithTheWrite();
    void unsentValueNotCompared();
    void identityReadBack_data();
    void identityReadBack();
    void usbFixtureDiscovery();
    void usbReadReply();
    void noModel();

private:
    DataSupply *discoverSupply(quint64 uid = SUPPLY, const QString &ip = IP, const Props &props = {});
    Light *fixtureWithNodes(int nodes);
    void drain();

    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    NetworkActivity *m_activity = nullptr;
    RecordingTaskLayer m_activityCalls;
    FakeDeviceBackend m_backend;
};

void tst_MapBuilderResults::initTestCase()
{
    DeviceControlBackend::setInstance(&m_backend);
    TimeScale::setFactor(0.02);
    m_activity = NetworkActivity::getInstance();
    DeviceTaskLayer::setInstance(&m_activityCalls);
}

// Runs before each slot and each data row, so each starts with an empty model, a builder bound to
// it and an empty job record.
void tst_MapBuilderResults::init()
{
    m_model = std::make_unique<MapModel>();
    m_builder = std::make_unique<MapBuilder>();
    m_builder->setMapModel(m_model.get());
    m_activityCalls.clear();
}

void tst_MapBuilderResults::cleanup()
{
    // Jobs are ended while the builder and the model still exist, as their results may still reach
    // them. The builder goes before the model it points to.
    drain();
    m_builder.reset();
    m_model.reset();
}

void tst_MapBuilderResults::cleanupTestCase()
{
    DeviceTaskLayer::setInstance(nullptr);
    DeviceControlBackend::setInstance(nullptr);
}

void tst_MapBuilderResults::drain()
{
    QElapsedTimer clock;
    clock.start();
    // Read-backs and USB reads that the builder asked for may still run here. Their ids are not
    // known, so 1 to 199 are cancelled, again and again until none listens; with nothing running
    // the loop is not entered.
    while (m_backend.listeners() > 0 && clock.elapsed() < 10000) {
        for (int id = 1; id < 200; ++id)
            m_activity->cancelTask(id);
        QTest::qWait(20);
    }
    QCOMPARE(m_backend.listeners(), 0);
    m_backend.reset();
}

DataSupply *tst_MapBuilderResults::discoverSupply(quint64 uid, const QString &ip, const Props &props)
{
    // The supply is handed over here. What returns is the object the model holds under the uid,
    // which is the earlier one when the supply was already known, and null when the model has
    // none.
    emit m_activity->signalDiscoveredHXU(makeSupply(uid, ip, props));
    return m_model->getDataSupply(uid);
}

// A serial-numbered fixture behind the supply with `nodes` node lights
// (built through a read end with the pixel counts).
Light *tst_MapBuilderResults::fixtureWithNodes(int nodes)
{
    // One pixel more than nodes, because the primary light counts as the first: for 2 nodes the
    // replies say 3 pixels and 1 cell, and 3 / 1 - 1 = 2. The replies supply the counts; the nodes
    // are built at the read end.
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    const QString serial = QString::number(FIXTURE, 16);
    emit m_activity->signalReadReply(IP, serial, "Physical Pixel Count", QString::number(nodes + 1));
    emit m_activity->signalReadReply(IP, serial, "Pixel Cell Count", "1");
    m_builder->handleDeviceReadEnd(serial, 2);
    return m_model->getLight(FIXTURE);
}

// ------------------------------------------------------------------ supplies

// A fixture the model holds behind one supply that a discovery lists behind
// another stands behind that one alone; deleted, no supply lists it.
void tst_MapBuilderResults::fixtureListedElsewhereMoves()
{
    DataSupply *first = discoverSupply(SUPPLY, IP);
    DataSupply *second = discoverSupply(SUPPLY + 1, QStringLiteral("10.0.0.3"));
    QVERIFY(first && second);
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    // The second reply brings a new object with the same uid. The light changes its supply, and
    // the first supply must drop it from its list, or the fixture would show up behind both and
    // its deletion would leave an entry.
    emit m_activity->signalDiscoveredFixtures(QStringLiteral("10.0.0.3"), makeLights({FIXTURE}));
    const Light *light = m_model->getLight(FIXTURE);
    QVERIFY(light);
    QCOMPARE(light->DataSupplyUID(), SUPPLY + 1);
    QCOMPARE(first->getLights(), QList<quint64>{});
    QCOMPARE(second->getLights(), QList<quint64>{FIXTURE});
    m_model->deleteLight(FIXTURE);
    QCOMPARE(first->getLights(), QList<quint64>{});
    QCOMPARE(second->getLights(), QList<quint64>{});
}

void tst_MapBuilderResults::supplyAddedThenRefreshed()
{
    // The spies separate the two outcomes: a new supply gives newDataSupply and no
    // signalMapModelChange, a known one gives the reverse.
    QSignalSpy added(m_model.get(), &MapModel::newDataSupply);
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    QSignalSpy toggled(m_builder.get(), &MapBuilder::signalToggleLightOutput);
    DataSupply *held = discoverSupply();
    QVERIFY(held);
    QCOMPARE(added.size(), 1);
    QCOMPARE(changed.size(), 0);

    // Same uid, different address, version and name. The model keeps its own object and takes the
    // new values over, so pointers held elsewhere stay valid; the offered object is then freed,
    // which the QPointer shows.
    QPointer<DataSupply> again = makeSupply(SUPPLY, "10.0.0.99", {}, "2.5");
    again->setName("Other");
    emit m_activity->signalDiscoveredHXU(again);
    QCOMPARE(m_model->getDataSupply(SUPPLY), held);
    // Every reply corrects what the model holds of the device.
    QCOMPARE(held->getRawVersionString(), QStringLiteral("2.5"));
    QCOMPARE(held->name(), QStringLiteral("Other"));
    QVERIFY(held->reported().has(ReportedValues::name()));
    QCOMPARE(held->getIPAddress(), QStringLiteral("10.0.0.99"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), QString());
    QVERIFY(toggled.isEmpty());
    QVERIFY2(again.isNull(), "the refused supply is freed");
}

void tst_MapBuilderResults::supplyHeldElsewhereMoves_data()
{
    QTest::addColumn<QString>("heldOn"); // the network the supply was held on
    QTest::addColumn<bool>("discovered"); // held as found there, else as a file's entry
    QTest::addColumn<int>("heldType"); // the kind the supply was held as
    QTest::newRow("found on another interface") << "eth9" << true << int(DATASUPPLY_VEXA_IP);
    QTest::newRow("a file's entry on no network") << "" << false << int(DATASUPPLY_VEXA_IP);
    QTest::newRow("a file's entry on the same network") << "vexa0" << false << int(DATASUPPLY_VEXA_IP);
    QTest::newRow("a file's broadcast entry") << "vexa0" << false << int(DATASUPPLY_VEXA_BROADCAST);
    QTest::newRow("a file's sACN entry") << "" << false << int(DATASUPPLY_SACN);
}

// The supply answers on vexa0: the held object stands there with the
// reply's name and address, and keeps its lights, the values read before
// and the fixture added by hand.
void tst_MapBuilderResults::supplyHeldElsewhereMoves()
{
    QFETCH(QString, heldOn);
    QFETCH(bool, discovered);
    QFETCH(int, heldType);
    DataSupply *held = makeSupply(SUPPLY, "10.0.0.99", {}, "1.0", DataSupplyTypeEnum(heldType));
    held->setName(QStringLiteral("Stage Left Truss"));
    held->setNetworkAdapterName(heldOn);
    if (discovered) {
        emit m_activity->signalDiscoveredHXU(held);
        emit m_activity->signalReadReply("10.0.0.99", QString::number(SUPPLY, 16), "Port 1 Universe", "7");
    } else {
        QVERIFY(m_model->addDataSupply(held));
        held->setProperty("Port 1 Universe", "7");
    }
    // The link has two ends, and both are set: the light names its supply, and the supply lists
    // the light.
    auto *byHand = new Light(nullptr);
    byHand->setUID(0x00AB0001);
    byHand->setSerialNumber(0x00AB0001);
    byHand->setName("Spot L");
    byHand->setDataSupplyUID(SUPPLY);
    QVERIFY(m_model->addLight(byHand));
    held->addLight(byHand->uid());

    // Made only after the set-up, so that the signals of the first adding are not counted.
    QSignalSpy shown(m_model.get(), &MapModel::newDataSupply);
    QSignalSpy lightsShown(m_model.get(), &MapModel::newLight);
    QSignalSpy deleted(m_model.get(), &MapModel::deletedLight);
    DataSupply *found = makeSupply(SUPPLY, IP);
    found->setName(QStringLiteral("Node 1"));
    found->setNetworkAdapterName(QStringLiteral("vexa0"));
    emit m_activity->signalDiscoveredHXU(found);
    QVERIFY(m_model->getDataSupply(SUPPLY) == held);
    QCOMPARE(held->getNetworkAdapterName(), QStringLiteral("vexa0"));
    QCOMPARE(held->getIPAddress(), IP);
    QCOMPARE(held->name(), QStringLiteral("Node 1"));
    QCOMPARE(held->type(), DATASUPPLY_VEXA_IP); // the reply's kind
    QCOMPARE(m_model->getVexaDataSupplyByIP(IP), held);
    QCOMPARE(held->getProperty("Port 1 Universe"), QStringLiteral("7"));
    QCOMPARE(held->getAllLights(), QList<Light *>{byHand});
    QVERIFY(deleted.isEmpty());
    QCOMPARE(shown.size(), 1); // the tree shows it on its network
    // The light is announced again along with its supply, with no deletion in between, so a view
    // can place both anew while the objects stay the same.
    QCOMPARE(lightsShown.size(), 1);
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    QCOMPARE(held->getAllLights().size(), 2);
    QVERIFY(m_model->getLight(FIXTURE));
    QCOMPARE(m_model->getLight(FIXTURE)->DataSupplyUID(), SUPPLY);
    QCOMPARE(m_model->getLight(0x00AB0001), byHand);
}

void tst_MapBuilderResults::heldObjectsOfferedAgainKept()
{
    // The object the model already holds is offered again. Freeing it as a duplicate would leave
    // the model with a dead pointer, so the builder has to tell it from a second object with the
    // same uid. The same holds for the light below.
    DataSupply *held = discoverSupply();
    emit m_activity->signalDiscoveredHXU(held);
    QCOMPARE(m_model->getDataSupply(SUPPLY), held);
    QCOMPARE(held->name(), QStringLiteral("Supply"));
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    Light *light = m_model->getLight(FIXTURE);
    emit m_activity->signalDiscoveredFixtures(IP, {light});
    QCOMPARE(m_model->getLight(FIXTURE), light);
    QCOMPARE(light->serialNumber(), FIXTURE);
}

void tst_MapBuilderResults::handedOverObjectsFreed_data()
{
    QTest::addColumn<QString>("result");
    QTest::newRow("supply without model") << "supply-no-model";
    QTest::newRow("lights without model") << "lights-no-model";
    QTest::newRow("lights of an unknown address") << "lights-no-supply";
    QTest::newRow("USB lights of an unknown interface") << "usb-no-supply";
    QTest::newRow("USB lights without model") << "usb-no-model";
    QTest::newRow("light the model already holds") << "light-known";
}

void tst_MapBuilderResults::handedOverObjectsFreed()
{
    QFETCH(QString, result);
    discoverSupply();
    // Only the builder lets go of the model; the test still owns it and can count its lights at
    // the end.
    if (result.endsWith("no-model"))
        m_builder->setMapModel(nullptr);
    if (result == "light-known") {
        emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
        QVERIFY(m_model->getLight(FIXTURE));
    }
    QList<QPointer<QObject>> handed;
    if (result == "supply-no-model") {
        QPointer<QObject> supply = makeSupply(0x00150009, "10.0.0.9");
        handed.append(supply);
        emit m_activity->signalDiscoveredHXU(static_cast<DataSupply *>(supply.data()));
    } else if (result.startsWith("usb")) {
        const QList<Light *> lights = makeLights({0x4B4C00000001ull, 0x4B4C00000002ull});
        handed = guard(lights);
        // No supply has uid 4711, so the lights have no place to go, with or without a model.
        emit m_activity->signalDiscoveredUSBFixtures(4711, 0, lights);
    } else {
        const QList<Light *> lights = makeLights(result == "light-known" ? QList<quint64>{FIXTURE} : QList<quint64>{1, 2});
        handed = guard(lights);
        emit m_activity->signalDiscoveredFixtures(result == "lights-no-supply" ? "10.0.0.77" : IP, lights);
    }
    for (const QPointer<QObject> &object : handed)
        QVERIFY2(object.isNull(), "an object nobody takes is freed");
    QCOMPARE(m_model->getLights().size(), result == "light-known" ? 1 : 0);
}

void tst_MapBuilderResults::ports_data()
{
    QTest::addColumn<int>("countBefore");
    // The flat list is read in pairs. The map sorts by port number, so 4, 1, 2, 3, 3, 1 becomes
    // port 2 type 3, port 3 type 1, port 4 type 1, and port 2 stands at index 0.
    QTest::addColumn<QList<int>>("ports"); // number, type, number, type ...
    QTest::newRow("two ports on a one-port supply") << 1 << QList<int>{1, 3, 2, 3};
    QTest::newRow("empty map clears the ports") << 2 << QList<int>{};
    QTest::newRow("given out of order") << 1 << QList<int>{4, 1, 2, 3, 3, 1};
}

void tst_MapBuilderResults::ports()
{
    QFETCH(int, countBefore);
    QFETCH(QList<int>, ports);
    DataSupply *supply = discoverSupply();
    supply->setPortCount(quint8(countBefore));
    QMap<quint8, quint8> map;
    for (int i = 0; i + 1 < ports.size(); i += 2)
        map.insert(quint8(ports.at(i)), quint8(ports.at(i + 1)));
    emit m_activity->signalDiscoveredHXUPorts(IP, map);
    QCOMPARE(int(supply->getPortCount()), map.size());
    int index = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it, ++index) {
        QCOMPARE(supply->getPortNumber(index), it.key());
        QCOMPARE(supply->getPortType(index), it.value());
        // The argument is the port number less one. In the last row port 4 asks with 3 and finds
        // index 2, since port 1 is absent.
        QCOMPARE(supply->redirectedPortIndex(it.key() - 1), index);
    }
    // Another address changes nothing.
    emit m_activity->signalDiscoveredHXUPorts("10.0.0.3", {});
    QCOMPARE(int(supply->getPortCount()), map.size());
}

void tst_MapBuilderResults::channelAddressedLight_data()
{
    QTest::addColumn<quint64>("delivered");
    QTest::addColumn<Props>("props");
    QTest::addColumn<quint64>("uid");
    QTest::addColumn<int>("channel"); // of the third light of the reply (channel 6)

    // A delivered number up to 9999 is combined with the supply's uid: 0x00150001 shifted by 16
    // bits plus 259 gives 0x001500010103.
    const quint64 base = SUPPLY << 16;
    QTest::newRow("no settings") << quint64(259) << Props{} << base + 259 << 6;
    // Four channels per light put the third one at 2 x 4 = 8. With connected RGB below it stays at
    // 2 x 3 = 6.
    QTest::newRow("4-Ch, no connected chemistry") << quint64(259) << Props{{"EasyLock Mode", "4-Ch In/Out"}}
                                                  << base + 259 << 8;
    QTest::newRow("4-Ch, connected RGB")
        << quint64(259) << Props{{"EasyLock Mode", "4-Ch In/Out"}, {"Connected LED Chemistry", "RGB"}} << base + 259
        << 6;
    QTest::newRow("4-Ch, connected RGBW")
        << quint64(259) << Props{{"EasyLock Mode", "4-Ch In/Out"}, {"Connected LED Chemistry", "RGBW"}} << base + 259
        << 8;
    QTest::newRow("4-Ch, connected RGBA")
        << quint64(259) << Props{{"EasyLock Mode", "4-Ch In/Out"}, {"Connected LED Chemistry", "RGBA"}} << base + 259
        << 8;
    // All three settings act together. The same address and base light at 8 bit would give 6 + 9 +
    // 6 = 21; 16 bit brings it to 27.
    QTest::newRow("16 bit, address 10, base light 2")
        << quint64(259) << Props{{"Resolution", "16 bit"}, {"DMX Address", "10"}, {"Base Light Number", "2"}}
        << base + 259 << 27;
    QTest::newRow("8 bit keeps the channel") << quint64(259) << Props{{"Resolution", "8 bit"}} << base + 259 << 6;
    QTest::newRow("address 1") << quint64(259) << Props{{"DMX Address", "1"}} << base + 259 << 6;
    // The address is counted from 1, so 512 adds 511 to the 6. It is the highest one that counts;
    // 0, 513 and text leave the channel where the reply put it.
    QTest::newRow("address 512") << quint64(259) << Props{{"DMX Address", "512"}} << base + 259 << 517;
    QTest::newRow("address 0 does not move") << quint64(259) << Props{{"DMX Address", "0"}} << base + 259 << 6;
    QTest::newRow("address text does not move") << quint64(259) << Props{{"DMX Address", "ten"}} << base + 259 << 6;
    QTest::newRow("address 513 does not move") << quint64(259) << Props{{"DMX Address", "513"}} << base + 259 << 6;
    QTest::newRow("base light text counts 0") << quint64(259) << Props{{"Base Light Number", "x"}} << base + 259 << 6;
    QTest::newRow("base light 5") << quint64(259) << Props{{"Base Light Number", "5"}} << base + 259 << 21;
    // The limit between the two kinds: 9999 still gets a uid built from the supply's, while 10000
    // in the next row keeps its own, takes no address from the supply and has channel -1.
    QTest::newRow("largest channel-addressed uid") << quint64(9999) << Props{} << base + 9999 << 6;
    // A fixture with its own serial number has no address until its own is read.
    QTest::newRow("uid 10000 waits for its address")
        << quint64(10000) << Props{{"DMX Address", "10"}} << quint64(10000) << -1;
}

void tst_MapBuilderResults::channelAddressedLight()
{
    QFETCH(quint64, delivered);
    QFETCH(Props, props);
    QFETCH(quint64, uid);
    QFETCH(int, channel);
    discoverSupply(SUPPLY, IP, props);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    // The light under test is the third of the reply.
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({20001, 20002, delivered}));
    Light *light = m_model->getLight(uid);
    QVERIFY(light);
    QCOMPARE(light->serialNumber(), uid);
    QCOMPARE(light->channel(), channel);
    QCOMPARE(light->DataSupplyUID(), SUPPLY);
    QVERIFY(m_model->getDataSupply(SUPPLY)->getLights().contains(uid));
    // Only a channel-addressed light gets a state at discovery, which is 5. The first two lights
    // of the reply, 20001 and 20002, have their own serial numbers and send no state, hence the
    // single signal.
    const bool channelAddressed = delivered <= 9999;
    QCOMPARE(states.size(), channelAddressed ? 1 : 0);
    if (channelAddressed) {
        QCOMPARE(states.first().at(0).toULongLong(), uid);
        QCOMPARE(states.first().at(1).toInt(), 5);
        // Copied from the supply. In rows without the setting both sides are empty texts.
        for (const QString &name : {QStringLiteral("EasyLock Mode"), QStringLiteral("Resolution")})
            QCOMPARE(light->getProperty(name), props.value(name));
        // What is connected to the supply becomes the light's own chemistry, under the other name.
        if (props.contains("Connected LED Chemistry"))
            QCOMPARE(light->getProperty("LED Chemistry"), props.value("Connected LED Chemistry"));
    } else {
        // The properties it was delivered with, none of the supply's.
        std::unique_ptr<Light> plain(makeLights({10000}).first());
        // A fresh light tells what the properties are without a supply's influence. It is not
        // handed over, so the test frees it.
        QCOMPARE(light->getPropertiesList(), plain->getPropertiesList());
        QVERIFY(!light->hasProperty("DMX Address"));
    }
}

// A channel-addressed light's values derived from the supply's are the
// device's only when the supply's value came in a reply.
void tst_MapBuilderResults::derivedMarkedOnlyFromReportedSource_data()
{
    QTest::addColumn<Props>("read"); // the supply's values from a read reply
    QTest::addColumn<Props>("typed"); // the supply's values set by the user
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QStringList>("notMarked");

    const QString address = QStringLiteral("DMX Address");
    QTest::newRow("no settings: the reply's place") << Props{} << Props{} << QStringList{address} << QStringList{};
    QTest::newRow("address read") << Props{{"DMX Address", "10"}} << Props{} << QStringList{address} << QStringList{};
    QTest::newRow("address typed") << Props{} << Props{{"DMX Address", "10"}} << QStringList{} << QStringList{address};
    // The address is counted from several values of the supply, and one typed value among them is
    // enough to unmark it, although the address itself was read. The next row shows the reverse: a
    // read resolution stays marked while the address is not.
    QTest::newRow("resolution typed, address read") << Props{{"DMX Address", "10"}} << Props{{"Resolution", "16 bit"}}
                                                    << QStringList{} << QStringList{address, "Resolution"};
    QTest::newRow("resolution read, base light typed")
        << Props{{"Resolution", "16 bit"}} << Props{{"Base Light Number", "2"}} << QStringList{"Resolution"}
        << QStringList{address};
    // The chemistry decides how many channels a light takes and with it the place of the third
    // light, so a typed chemistry unmarks the address too.
    QTest::newRow("chemistry typed") << Props{} << Props{{"LED Chemistry", "RGBW"}} << QStringList{}
                                     << QStringList{address, "LED Chemistry"};
    QTest::newRow("chemistry read") << Props{{"LED Chemistry", "RGBW"}} << Props{}
                                    << QStringList{address, "LED Chemistry"} << QStringList{};
    QTest::newRow("4-Ch read, connected chemistry typed")
        << Props{{"EasyLock Mode", "4-Ch In/Out"}} << Props{{"Connected LED Chemistry", "RGBW"}}
        << QStringList{"EasyLock Mode"} << QStringList{address, "LED Chemistry"};
}

void tst_MapBuilderResults::derivedMarkedOnlyFromReportedSource()
{
    QFETCH(Props, read);
    QFETCH(Props, typed);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, notMarked);
    // Typed values come with makeSupply, which sets them directly; the read ones follow as replies
    // and so are marked on the supply. Both must be there before the discovery, because the
    // light's values are derived when it is placed.
    DataSupply *supply = discoverSupply(SUPPLY, IP, typed);
    QVERIFY(supply);
    const QString serial = QString::number(SUPPLY, 16);
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        emit m_activity->signalReadReply(IP, serial, it.key(), it.value());
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({20001, 20002, 259}));
    const Light *light = m_model->getLight((SUPPLY << 16) + 259);
    QVERIFY(light);
    for (const QString &key : marked)
        QVERIFY2(light->reported().has(key), qPrintable(key));
    for (const QString &key : notMarked) {
        // A check for a missing mark would pass for a missing property too, so the property must
        // exist. The address is exempt: an unmarked one may be absent.
        QVERIFY2(light->hasProperty(key) || key == QLatin1String("DMX Address"), qPrintable(key));
        QVERIFY2(!light->reported().has(key), qPrintable(key));
    }
    // The light's place is known all the same.
    QVERIFY(light->channel() >= 6);
}

void tst_MapBuilderResults::chemistryProfile()
{
    // "LED Chemistry" picks the profile; "Connected LED Chemistry" ends as the light's chemistry.
    discoverSupply(SUPPLY, IP, {{"LED Chemistry", "RGBW"}, {"Connected LED Chemistry", "RGB"}});
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({257, 258, 259}));
    Light *light = m_model->getLight((SUPPLY << 16) + 259);
    QVERIFY(light);
    // The profile is looked up with the supply's RGBW, although the light's chemistry ends as RGB
    // below: the two settings serve different purposes and must not be mixed.
    QCOMPARE(light->getTintlockProfileId(),
             int(DeviceDictionary::getInstance()->getTintlockProfileId(SUPPLY, QStringLiteral("RGBW"))));
    QCOMPARE(light->getProperty("LED Chemistry"), QStringLiteral("RGB"));

    // Without the connected chemistry the channel follows the light's own count.
    auto model = std::make_unique<MapModel>();
    // The builder is pointed to the new model first; the swap then hands that model to the member
    // and leaves the old one to be freed at the end of the slot, when the builder no longer points
    // to it.
    m_builder->setMapModel(model.get());
    m_model.swap(model);
    discoverSupply(SUPPLY, IP, {{"LED Chemistry", "RGBW"}});
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({257, 258, 259}));
    light = m_model->getLight((SUPPLY << 16) + 259);
    QVERIFY(light);
    QCOMPARE(light->getProperty("LED Chemistry"), QStringLiteral("RGBW"));
    // Two lights of the same width stand before it, so its channel is twice its own count. The
    // test asks the light for the count instead of fixing one.
    QCOMPARE(light->channel(), 2 * light->getChannelCount());
}

// ------------------------------------------------------------------- layout

void tst_MapBuilderResults::layout()
{
    // Lights stand 12 apart from x = 0. The first supply's row is y = 12, and the second supply,
    // whose lights come later, takes the next one at 24.
    discoverSupply();
    discoverSupply(0x00150002, "10.0.0.3");
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({30001, 30002, 30003}));
    QCOMPARE(at(m_model->getLight(30001)), QPointF(0, 12));
    QCOMPARE(at(m_model->getLight(30002)), QPointF(12, 12));
    QCOMPARE(at(m_model->getLight(30003)), QPointF(24, 12));
    emit m_activity->signalDiscoveredFixtures("10.0.0.3", makeLights({40001, 40002}));
    QCOMPARE(at(m_model->getLight(40001)), QPointF(0, 24));
    QCOMPARE(at(m_model->getLight(40002)), QPointF(12, 24));
    // A later reply of the first supply continues its row, in its lowest row.
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({30004}));
    // Three lights end at x = 24, so the fourth goes to 36. The second supply's row at 24 has no
    // say in this, as the position is counted among the supply's own lights.
    QCOMPARE(at(m_model->getLight(30004)), QPointF(36, 12));
    const Geometry g = m_model->getLight(30004)->geometry();
    QCOMPARE(g.z, 0.0);
    QCOMPARE(g.q3, 1.0);
}

void tst_MapBuilderResults::rowShifts_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<double>("x");
    QTest::addColumn<QList<double>>("before");
    QTest::addColumn<QList<double>>("after");
    // The gap closes: what stood right of 24 moves 12 to the left, so 36 becomes 24.
    QTest::newRow("removed at 24") << false << 24.0 << QList<double>{0, 12, 36} << QList<double>{0, 12, 24};
    // Room is made from the given place on, the light at 12 included: 12 becomes 24 and 24 becomes
    // 36.
    QTest::newRow("inserted at 12") << true << 12.0 << QList<double>{0, 12, 24} << QList<double>{0, 24, 36};
    QTest::newRow("removed beyond all") << false << 48.0 << QList<double>{0, 12} << QList<double>{0, 12};
}

void tst_MapBuilderResults::rowShifts()
{
    QFETCH(bool, insert);
    QFETCH(double, x);
    QFETCH(QList<double>, before);
    QFETCH(QList<double>, after);
    discoverSupply();
    QList<quint64> uids;
    for (int i = 0; i < before.size(); ++i)
        uids.append(50001 + i);
    emit m_activity->signalDiscoveredFixtures(IP, makeLights(uids));
    for (int i = 0; i < before.size(); ++i) {
        Geometry g = m_model->getLight(uids.at(i))->geometry();
        g.x = before.at(i);
        g.y = 30 + i; // rows do not matter
        m_model->getLight(uids.at(i))->setGeometry(g);
    }
    Geometry where;
    where.x = x;
    if (insert)
        m_builder->insertedLight(SUPPLY, where);
    else
        m_builder->removedLight(SUPPLY, where);
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(m_model->getLight(uids.at(i))->geometry().x, after.at(i));
        QCOMPARE(m_model->getLight(uids.at(i))->geometry().y, 30.0 + i);
    }
    m_builder->removedLight(0xDEAD, where); // no such supply
}

void tst_MapBuilderResults::lastLightPosition()
{
    // An empty list is allowed and gives the origin with q3 = 1.
    const Geometry none = MapBuilder::getLastLightPosition({}, true);
    QCOMPARE(none.x, 0.0);
    QCOMPARE(none.y, 0.0);
    QCOMPARE(none.q3, 1.0);
    Light a(nullptr), b(nullptr);
    Geometry g;
    g.x = 5;
    g.y = 0;
    g.z = 9;
    a.setGeometry(g);
    g.x = 1;
    g.y = 7;
    b.setGeometry(g);
    // The corner is put together from different lights: x is the greatest or, with false, the
    // least, while y is the greatest in both cases. From (5, 0) and (1, 7) come (5, 7), where no
    // light stands, and (1, 7). The lights' z of 9 is not taken over.
    const Geometry right = MapBuilder::getLastLightPosition({&a, &b}, true);
    const Geometry left = MapBuilder::getLastLightPosition({&a, &b}, false);
    QCOMPARE(QPointF(right.x, right.y), QPointF(5, 7));
    QCOMPARE(QPointF(left.x, left.y), QPointF(1, 7));
    QCOMPARE(right.z, 0.0);
}

void tst_MapBuilderResults::knownLightIsLinkedNotMoved()
{
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    Light *held = m_model->getLight(FIXTURE);
    const QPointF where = at(held);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    // The reply lists a held fixture and a new channel-addressed one. Only the second gets a
    // state; the fixture keeps its object, its place and its single entry in the supply's list.
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE, 257}));
    QCOMPARE(m_model->getLight(FIXTURE), held);
    QCOMPARE(at(held), where);
    QCOMPARE(m_model->getDataSupply(SUPPLY)->getLights().count(FIXTURE), 1);
    // A second discovery of the channel-addressed light refreshes instead of duplicating.
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE, 257}));
    // The delivered 257 is not the uid the light is held under, so it is recognised only by the
    // uid built from supply and number.
    QCOMPARE(m_model->getLights().size(), 2);
    QCOMPARE(states.size(), 2); // state 5 each time
}

void tst_MapBuilderResults::userLightListedIsFound()
{
    // A fixture the user added (a CSV row, by hand): a discovery that lists
    // it marks it as found, and its name stays the user's.
    DataSupply *supply = discoverSupply();
    auto *mine = new Light(nullptr);
    mine->setUID(FIXTURE);
    mine->setSerialNumber(FIXTURE);
    mine->setName(QStringLiteral("Mine"));
    mine->setDataSupplyUID(supply->uid());
    QVERIFY(m_model->addLight(mine));
    supply->addLight(FIXTURE);
    QVERIFY(!mine->reported().found());
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    QCOMPARE(m_model->getLight(FIXTURE), mine);
    QVERIFY(mine->reported().found());
    // Being listed proves that the fixture is there but says nothing of its values: found() is
    // set, any() stays false.
    QVERIFY(!mine->reported().any());
    QCOMPARE(mine->name(), QStringLiteral("Mine"));
}

// -------------------------------------------------------------- read replies

void tst_MapBuilderResults::supplyReadReply()
{
    DataSupply *supply = discoverSupply();
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    // Two spellings of one serial: colons and leading zeros do not matter, since the number
    // decides. Each reply for a held device gives one state 1 and one change signal with the
    // address.
    emit m_activity->signalReadReply(IP, "00150001", "Device Name", "Hall");
    emit m_activity->signalReadReply(IP, "00:15:00:01", "Device Name", "Stage");
    QCOMPARE(supply->getProperty("Device Name"), QStringLiteral("Stage"));
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.first().at(0).toULongLong(), SUPPLY);
    QCOMPARE(states.first().at(1).toInt(), 1);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.first().first().toString(), IP);
    // A serial that is no number, or that nothing has, is dropped.
    emit m_activity->signalReadReply(IP, "zz", "Device Name", "X");
    // This serial is a valid number but belongs to no device, so it is dropped after the lookup,
    // where "zz" already fails as a number.
    emit m_activity->signalReadReply(IP, "12345678", "Device Name", "X");
    QCOMPARE(states.size(), 2);
    QCOMPARE(changed.size(), 2);
}

void tst_MapBuilderResults::lightReadReply()
{
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    Light *light = m_model->getLight(FIXTURE);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    const QString serial = QString::number(FIXTURE, 16);
    // This one property also names the light. The match on its name is exact: the lower-case
    // spelling below is stored but leaves the light's name alone.
    emit m_activity->signalReadReply(IP, serial, "Device Model Description", "Wash 12");
    QCOMPARE(light->name(), QStringLiteral("Wash 12"));
    QCOMPARE(light->getProperty("Device Model Description"), QStringLiteral("Wash 12"));
    emit m_activity->signalReadReply(IP, serial, "device model description", "Other");
    QCOMPARE(light->name(), QStringLiteral("Wash 12"));
    QCOMPARE(light->getProperty("device model description"), QStringLiteral("Other"));
    // A description that names no model is stored but keeps the name.
    emit m_activity->signalReadReply(IP, serial, "Device Model Description", "Unknown Device");
    QCOMPARE(light->name(), QStringLiteral("Wash 12"));
    QCOMPARE(light->getProperty("Device Model Description"), QStringLiteral("Unknown Device"));
    emit m_activity->signalReadReply(IP, serial, "DMX Address", "40");
    // Addresses count from 1 and channels from 0, so 40 becomes 39.
    QCOMPARE(light->channel(), 39);
    QCOMPARE(states.size(), 4);
    QCOMPARE(states.last().at(0).toULongLong(), FIXTURE);
    QCOMPARE(states.last().at(1).toInt(), 1);
    QCOMPARE(m_model->getLights().size(), 1);
}

void tst_MapBuilderResults::nodeAddressFollowsPrimary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("nodes");
    // Each node starts where the light before it ends. At three channels per light, a primary at
    // 10 gives 13 and 16.
    QTest::newRow("DMX Address") << "DMX Address" << "10" << QStringList{"13", "16"};
    QTest::newRow("lower case name") << "dmx address" << "10" << QStringList{"13", "16"};
    // Text that is no number counts as 0 for the nodes, giving 0 + 3 and 0 + 6, while the primary
    // keeps the text itself.
    QTest::newRow("no number counts 0") << "DMX Address" << "x" << QStringList{"3", "6"};
    // A property that is no address does not depend on the place, so both nodes get the same
    // value.
    QTest::newRow("other property is copied") << "Dimming Curve" << "Linear" << QStringList{"Linear", "Linear"};
}

void tst_MapBuilderResults::nodeAddressFollowsPrimary()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QStringList, nodes);
    Light *primary = fixtureWithNodes(2);
    QVERIFY(primary);
    QCOMPARE(primary->getChannelCount(), 3);
    QList<Light *> held = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(held.size(), 2);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    emit m_activity->signalReadReply(IP, QString::number(FIXTURE, 16), name, value);
    QStringList got;
    for (Light *node : m_model->getNodeLightsOnFixture(primary))
        got << node->getProperty(name);
    QCOMPARE(got, nodes);
    QCOMPARE(primary->getProperty(name), value);
    QCOMPARE(states.size(), 1); // the primary light only
    QCOMPARE(states.first().at(0).toULongLong(), FIXTURE);
}

void tst_MapBuilderResults::nodeCounts_data()
{
    QTest::addColumn<QString>("pixels"); // empty: absent
    QTest::addColumn<QString>("cells");
    QTest::addColumn<int>("nodes");
    // Pixels divided by cells gives the lights of the fixture, the primary being one of them: 60 /
    // 6 - 1 = 9 nodes.
    QTest::newRow("60 pixels, 6 cells") << "60" << "6" << 9;
    QTest::newRow("10 pixels, 5 cells") << "10" << "5" << 1;
    // Whole-number division: 7 / 2 is 3, less the primary 2.
    QTest::newRow("7 pixels, 2 cells (truncated)") << "7" << "2" << 2;
    QTest::newRow("no pixel count, 2 cells") << "" << "2" << 0;
    QTest::newRow("no pixel count, 1 cell") << "" << "1" << 0;
    // A count of cells below 1, or one that is no number, makes no nodes, which also keeps it from
    // being used as a divisor.
    QTest::newRow("0 cells") << "60" << "0" << 0;
    QTest::newRow("negative cells") << "60" << "-3" << 0;
    QTest::newRow("cells no number") << "60" << "six" << 0;
    QTest::newRow("pixels no number") << "many" << "1" << 0;
    // The cap is 512 lights with the primary, which leaves 511 nodes.
    QTest::newRow("more than a port holds: capped") << "100000" << "1" << 511;
    // The text is too large for an int, so its conversion fails and gives 0 instead of reaching
    // the cap.
    QTest::newRow("beyond an int counts 0") << "99999999999" << "1" << 0;
}

void tst_MapBuilderResults::nodeCounts()
{
    QFETCH(QString, pixels);
    QFETCH(QString, cells);
    QFETCH(int, nodes);
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE, 60001}));
    Light *primary = m_model->getLight(FIXTURE);
    Light *neighbour = m_model->getLight(60001);
    const QString serial = QString::number(FIXTURE, 16);
    emit m_activity->signalReadReply(IP, serial, "DMX Address", "21");
    if (!pixels.isEmpty())
        emit m_activity->signalReadReply(IP, serial, "Physical Pixel Count", pixels);
    emit m_activity->signalReadReply(IP, serial, "Pixel Cell Count", cells);
    // Made after the replies, which send states of their own, so only those of the read end are
    // counted.
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    m_builder->handleDeviceReadEnd(serial, 2);

    const QList<Light *> made = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(made.size(), nodes);
    const int channels = primary->getChannelCount();
    for (int i = 0; i < made.size(); ++i) {
        Light *node = made.at(i);
        QCOMPARE(node->geometry().x, primary->geometry().x + 12 * (i + 1));
        QCOMPARE(node->geometry().y, primary->geometry().y);
        // The primary is at address 21, so with three channels the first node has address 24 and
        // channel 23, the second 27 and 26.
        QCOMPARE(node->getProperty("DMX Address"), QString::number(21 + (i + 1) * channels));
        QCOMPARE(node->channel(), 20 + (i + 1) * channels);
        // Nodes share the fixture's serial number and supply, but have uids of their own, by which
        // the supply lists them.
        QCOMPARE(node->serialNumber(), FIXTURE);
        QCOMPARE(node->DataSupplyUID(), SUPPLY);
        QVERIFY(!node->isPrimaryLight());
        QVERIFY(m_model->getDataSupply(SUPPLY)->getLights().contains(node->uid()));
    }
    // The supply's next light moved aside; the nodes got state 5, then the primary the end state.
    QCOMPARE(neighbour->geometry().x, primary->geometry().x + 12 * (nodes + 1));
    // One state per node and one for the primary, so with no nodes the end state is the only
    // signal. The neighbour has moved 12 per node: with 9 nodes it stands 120 from the primary.
    QCOMPARE(states.size(), nodes + 1);
    for (int i = 0; i < nodes; ++i) {
        QCOMPARE(states.at(i).at(0).toULongLong(), made.at(i)->uid());
        QCOMPARE(states.at(i).at(1).toInt(), 5);
    }
    QCOMPARE(states.last().at(0).toULongLong(), FIXTURE);
    QCOMPARE(states.last().at(1).toInt(), 2);
}

void tst_MapBuilderResults::nodesRefreshedInPlaceThenRebuilt()
{
    Light *primary = fixtureWithNodes(9);
    const QString serial = QString::number(FIXTURE, 16);
    QList<quint64> first;
    for (Light *node : m_model->getNodeLightsOnFixture(primary))
        first << node->uid();
    QCOMPARE(first.size(), 9);

    // The same end again: refreshed in place, a new property reaches every node.
    primary->setProperty("Dimming Curve", "Linear");
    QSignalSpy deleted(m_model.get(), &MapModel::deletedLight);
    m_builder->handleDeviceReadEnd(serial, 2);
    QList<quint64> again;
    for (Light *node : m_model->getNodeLightsOnFixture(primary)) {
        again << node->uid();
        QCOMPARE(node->getProperty("Dimming Curve"), QStringLiteral("Linear"));
    }
    // Same uids in the same order: with an unchanged count the nodes are kept, so anything that
    // refers to them stays valid.
    QCOMPARE(again, first);
    QVERIFY(deleted.isEmpty());

    // Fewer wanted: all old nodes go, the new number comes.
    emit m_activity->signalReadReply(IP, serial, "Physical Pixel Count", "4");
    m_builder->handleDeviceReadEnd(serial, 2);
    // 4 / 1 - 1 = 3 nodes are wanted, and 9 are there. A different count replaces the whole set:
    // nine are deleted and three made under new uids, rather than six removed.
    QCOMPARE(deleted.size(), 9);
    const QList<Light *> rebuilt = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(rebuilt.size(), 3);
    for (Light *node : rebuilt)
        QVERIFY(!first.contains(node->uid()));
    QCOMPARE(rebuilt.last()->geometry().x, primary->geometry().x + 36);
    QCOMPARE(m_model->getLights().size(), 4);

    // One wanted: the primary light alone.
    emit m_activity->signalReadReply(IP, serial, "Physical Pixel Count", "1");
    m_builder->handleDeviceReadEnd(serial, 2);
    QVERIFY(m_model->getNodeLightsOnFixture(primary).isEmpty());
    QCOMPARE(m_model->getLights().size(), 1);
    // The supply's list has to lose the nodes too, otherwise it would name uids the model no
    // longer holds.
    QCOMPARE(m_model->getDataSupply(SUPPLY)->getLights(), QList<quint64>{FIXTURE});
}

// Node lights copy their primary light's values: a typed value no reply
// confirmed is not the device's on the nodes either, nor the start
// addresses counted from a typed one; a read value is.
void tst_MapBuilderResults::nodeCopiesMarkedOnlyWherePrimaryIs()
{
    Light *primary = fixtureWithNodes(3);
    const QString serial = QString::number(FIXTURE, 16);
    // Both values come as replies and so are marked on the primary; the curve below is set
    // directly and is not.
    emit m_activity->signalReadReply(IP, serial, "DMX Address", "10");
    emit m_activity->signalReadReply(IP, serial, "Resolution", "8 bit");
    primary->setProperty("Dimming Curve", "Linear"); // typed, the write not read back
    m_builder->handleDeviceWriteEnd(serial, 2);
    QList<Light *> nodes = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(nodes.size(), 3);
    for (const Light *node : nodes) {
        QCOMPARE(node->getProperty("Dimming Curve"), QStringLiteral("Linear"));
        QVERIFY(!node->reported().has("Dimming Curve"));
        QVERIFY(node->reported().has("Resolution"));
        QVERIFY(node->reported().has("Pixel Cell Count"));
        QVERIFY(node->reported().has("DMX Address"));
    }

    // A typed start address: the nodes' addresses follow it, not as the device's.
    primary->setProperty("DMX Address", "40");
    // 40 was set directly, which takes away the mark left by the earlier reply of 10. The nodes
    // still move to 43 and on, but lose the mark as well, since their addresses are counted from
    // it.
    m_builder->handleDeviceWriteEnd(serial, 2);
    nodes = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(nodes.first()->getProperty("DMX Address"), QStringLiteral("43"));
    for (const Light *node : nodes)
        QVERIFY(!node->reported().has("DMX Address"));

    // Rebuilt nodes (another count) mark the same way.
    emit m_activity->signalReadReply(IP, serial, "Physical Pixel Count", "3");
    m_builder->handleDeviceWriteEnd(serial, 2);
    nodes = m_model->getNodeLightsOnFixture(primary);
    QCOMPARE(nodes.size(), 2);
    for (const Light *node : nodes) {
        QVERIFY(!node->reported().has("Dimming Curve"));
        QVERIFY(!node->reported().has("DMX Address"));
        QVERIFY(node->reported().has("Physical Pixel Count"));
    }
}

void tst_MapBuilderResults::deviceEndStates()
{
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    m_builder->handleDeviceReadEnd("00150001", 2);
    m_builder->handleDeviceWriteEnd("00150001", 7);
    m_builder->handleDeviceWriteEnd(QString::number(FIXTURE, 16), 2);
    // The first text is no number, the second a number no device has. Neither gives a signal, so
    // three of the five calls are seen.
    m_builder->handleDeviceReadEnd("nothing", 2);
    m_builder->handleDeviceWriteEnd("00000042", 2);
    QCOMPARE(states.size(), 3);
    QCOMPARE(states.at(0), (QList<QVariant>{SUPPLY, 2}));
    QCOMPARE(states.at(1), (QList<QVariant>{SUPPLY, 7}));
    QCOMPARE(states.at(2), (QList<QVariant>{FIXTURE, 2}));
}

void tst_MapBuilderResults::writtenDevicesReadBack()
{
    // A write's end is no proof that the device took it: the written network
    // devices are read back, all of one job's in one read; a USB interface
    // and devices the model does not hold are not.
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    // A supply the model holds under a valid serial, so only its type can keep it out of the
    // read-back.
    auto *usb = new DataSupply(DATASUPPLY_USB, nullptr);
    usb->setUID(0xABCD1234);
    usb->setSerialNumber(0xABCD1234);
    QVERIFY(m_model->addDataSupply(usb));
    m_activityCalls.clear();
    const QString fixture = QString::number(FIXTURE, 16);
    // Five ends, of which two devices remain for the read: the fixture given twice counts once,
    // the unknown serial and the USB interface drop out.
    m_builder->handleDeviceWriteEnd("00150001", 2);
    m_builder->handleDeviceWriteEnd(fixture, 2);
    m_builder->handleDeviceWriteEnd(fixture, 2);
    m_builder->handleDeviceWriteEnd("00000042", 2);
    m_builder->handleDeviceWriteEnd(usb->getSerialNumberString(), 2);
    auto jobs = [this] { return m_activityCalls.jobs(); };
    QVERIFY(jobs().isEmpty()); // once control returns
    // The read is only asked for when the event loop turns, which lets all ends of one job gather
    // into a single table.
    QTRY_COMPARE(jobs().size(), 1);
    const QVariantList job = jobs().first();
    using Table = QHash<QString, QList<QString>>;
    // Both serials stand under the supply's address, in the order their writes ended.
    QCOMPARE(job.at(0).value<Table>(), (Table{{IP, {"00150001", fixture}}}));
    QCOMPARE(job.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::ALL);
    QCOMPARE(job.at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::READ);
    QCOMPARE(job.at(3).value<QList<QString>>(),
             (QList<QString>{"address", "output", "settings", "information", "statistics"}));

    // A read's end asks for nothing more.
    m_activityCalls.clear();
    // A read whose end asked for another read would go on without end. One turn of the event loop
    // is given, since that is when a read-back would be asked for.
    m_builder->handleDeviceReadEnd("00150001", 2);
    QCoreApplication::processEvents();
    QVERIFY(jobs().isEmpty());

    // A write that failed part way is read back too.
    emit m_activity->signalDeviceWriteUnconfirmed(IP, fixture);
    QTRY_COMPARE(jobs().size(), 1);
    QCOMPARE(jobs().first().at(0).value<Table>(), (Table{{IP, {fixture}}}));
}

void tst_MapBuilderResults::readBackComparedWithTheWrite()
{
    // The model takes what the device holds; a value that is not the one
    // the write asked is told, once, with both values.
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    const QString fixture = QString::number(FIXTURE, 16);
    const QString name = m_model->getLight(FIXTURE)->name();
    // Two devices and two values leave four expectations, each dropped once it is answered. The
    // call stands in for what was written; no write job is run here.
    m_builder->expectWrittenValues({{IP, {"00150001", fixture}}}, {{"DMX Address", "40"}, {"DMX Mode", "8 bit"}});
    QSignalSpy notKept(m_builder.get(), &MapBuilder::signalWriteNotKept);
    QSignalSpy unanswered(m_builder.get(), &MapBuilder::signalWriteUnanswered);
    emit m_activity->signalReadReply(IP, fixture, "DMX Address", "297");
    // The names are compared without regard to case, so this answers "DMX Mode" and, the value
    // being equal, gives no signal.
    emit m_activity->signalReadReply(IP, fixture, "dmx mode", "8 bit");
    emit m_activity->signalReadReply(IP, fixture, "DMX Address", "298"); // asked once, told once
    emit m_activity->signalReadReply(IP, "00150001", "DMX Address", "40");
    QCOMPARE(m_model->getLight(FIXTURE)->getProperty("DMX Address"), QStringLiteral("298"));
    QCOMPARE(notKept.size(), 1);
    // Device name, property, asked value and read value, in that order. The 297 of the first reply
    // is told; the later 298 only goes into the model.
    QCOMPARE(notKept.at(0), (QList<QVariant>{name, "DMX Address", "40", "297"}));
    // A read-back that ended tells what it did not answer, and leaves
    // nothing to compare.
    QVERIFY(unanswered.isEmpty());
    m_builder->handleDeviceReadEnd("00150001", 2);
    QCOMPARE(unanswered.size(), 1);
    // The supply answered the address but not the mode, so the mode is what remains. The fixture
    // had answered both.
    QCOMPARE(unanswered.at(0), (QList<QVariant>{"Supply", "DMX Mode", "8 bit"}));
    emit m_activity->signalReadReply(IP, "00150001", "DMX Mode", "16 bit");
    QCOMPARE(notKept.size(), 1);
    m_builder->expectWrittenValues({{IP, {fixture}}}, {{"DMX Mode", "8 bit"}});
    emit m_activity->signalReadReply(IP, fixture, "DMX Mode", "16 bit");
    QCOMPARE(notKept.size(), 2);
    QCOMPARE(notKept.at(1), (QList<QVariant>{name, "DMX Mode", "8 bit", "16 bit"}));
}

// A value of the write that was not sent is no write to compare: only what
// went out is told when it reads back otherwise.
void tst_MapBuilderResults::unsentValueNotCompared()
{
    discoverSupply();
    emit m_activity->signalDiscoveredFixtures(IP, makeLights({FIXTURE}));
    const QString fixture = QString::number(FIXTURE, 16);
    m_builder->expectWrittenValues({{IP, {fixture}}}, {{"DMX Address", "40"}, {"DMX Mode", "8 bit"}});
    // The name is given in another case than in the write and still matches. Only this value is
    // taken out; the address stays expected.
    m_builder->withdrawWrittenValue(fixture, "dmx mode");
    QSignalSpy notKept(m_builder.get(), &MapBuilder::signalWriteNotKept);
    emit m_activity->signalReadReply(IP, fixture, "DMX Mode", "16 bit");
    QCOMPARE(notKept.size(), 0);
    emit m_activity->signalReadReply(IP, fixture, "DMX Address", "297");
    QCOMPARE(notKept.size(), 1);
    QCOMPARE(notKept.at(0).at(1), QVariant("DMX Address"));
}

// A name or universe write is read back by the supply's discovery: a reply
// that carries another value is told, and the model holds what the device
// said. (A discovery that ends without a reply: net_mainwindowreplies.)
void tst_MapBuilderResults::identityReadBack_data()
{
    QTest::addColumn<bool>("universe");
    QTest::addColumn<QString>("replied");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("device"); // as the banner names it

    // The asked name is "Renamed" and the asked universe "8", so only the second row gets what it
    // asked for.
    QTest::newRow("name, another read back") << false << "Supply" << "Supply" << "Supply";
    QTest::newRow("name, taken") << false << "Renamed" << "Renamed" << "Renamed";
    QTest::newRow("universe, another read back") << true << "4" << "4" << "Supply";
}

void tst_MapBuilderResults::identityReadBack()
{
    QFETCH(bool, universe);
    QFETCH(QString, replied);
    QFETCH(QString, held);
    QFETCH(QString, device);

    auto reply = [](const QString &name, quint32 number) {
        DataSupply *found = makeSupply(SUPPLY, IP);
        found->setName(name);
        found->setUniverseNumber(number);
        return found;
    };
    DataSupply *supply = discoverSupply();
    // First the state before the write: 4 and "Supply" come from the device and are marked, so
    // that the mark can be seen to go.
    emit m_activity->signalDiscoveredHXU(reply("Supply", 4)); // what the device says
    QCOMPARE(supply->getUniverseNumber(), 4u);
    const QString asked = universe ? QStringLiteral("8") : QStringLiteral("Renamed");
    const QString key = universe ? ReportedValues::universe() : ReportedValues::name();
    m_activityCalls.clear();
    QSignalSpy notKept(m_builder.get(), &MapBuilder::signalWriteNotKept);
    QSignalSpy unanswered(m_builder.get(), &MapBuilder::signalWriteUnanswered);
    // The write went out; the window holds the typed value, not as the device's.
    if (universe) {
        supply->setUniverseNumber(8);
        // This signal tells the builder that the write went out and starts the comparison; the
        // typed value is already set, as the window would have done it.
        emit m_activity->signalDataSupplyUniverseChanged(IP, asked);
    } else {
        supply->setName(asked);
        emit m_activity->signalDataSupplyNameChanged(IP, asked);
    }
    // Until the device answers, the typed value is not the device's. The reply below sets the mark
    // again in all rows, whichever value it brings.
    QVERIFY(!supply->reported().has(key));
    // The answer is emitted by hand, in place of the read-back job, which is only seen in the
    // record further down.
    emit m_activity->signalDiscoveredHXU(universe ? reply("Supply", replied.toUInt()) : reply(replied, 4));

    // The supply's discovery is the read-back.
    QTRY_COMPARE(m_activityCalls.jobs().size(), 1);
    const QVariantList job = m_activityCalls.jobs().first();
    using Table = QHash<QString, QList<QString>>;
    QCOMPARE(job.at(0).value<Table>(), (Table{{IP, {}}}));
    QCOMPARE(job.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::HXU);
    // A plain DISCOVER without a read: name and universe come with the discovery reply itself. The
    // table names the one address, so no other supply is asked.
    QCOMPARE(job.at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::DISCOVER);

    const QString property = universe ? QStringLiteral("Vexa Universe") : QStringLiteral("Name");
    if (replied != asked) {
        QCOMPARE(notKept.size(), 1);
        QCOMPARE(notKept.at(0), (QList<QVariant>{device, property, asked, replied}));
        QVERIFY(unanswered.isEmpty());
    } else {
        QVERIFY(notKept.isEmpty() && unanswered.isEmpty());
    }
    // In each row the reply's value stands in the model, even where it overrules the typed one.
    QCOMPARE(universe ? QString::number(supply->getUniverseNumber()) : supply->name(), held);
    QVERIFY(supply->reported().has(key));
}

// ---------------------------------------------------------------------- USB

void tst_MapBuilderResults::usbFixtureDiscovery()
{
    constexpr quint64 INTERFACE = 0x0000ABCD1234ull;
    auto *usb = new DataSupply(DATASUPPLY_USB, nullptr);
    usb->setUID(INTERFACE);
    usb->setSerialNumber(INTERFACE);
    QVERIFY(m_model->addDataSupply(usb));
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    const QList<quint64> ids = {0x4B4C00000101ull, 0x4B4C00000102ull, 0x4B4C00000103ull};
    QList<Light *> lights = makeLights(ids, 0);
    // A null entry is passed over and takes no place in the row: the second real light still lands
    // at x = 12.
    lights.insert(1, nullptr);
    emit m_activity->signalDiscoveredUSBFixtures(INTERFACE, 2, lights);

    QStringList serials;
    for (int i = 0; i < ids.size(); ++i) {
        Light *light = m_model->getLight(ids.at(i));
        QVERIFY(light);
        QCOMPARE(int(light->portNumber()), 2);
        // The delivered channel is kept here, whereas a network fixture with its own serial number
        // starts at -1.
        QCOMPARE(light->channel(), 3 * i);
        QCOMPARE(light->DataSupplyUID(), INTERFACE);
        QCOMPARE(at(light), QPointF(12 * i, 12));
        serials << light->getSerialNumberString();
    }
    // Placing USB fixtures sends no state. The builder asks for their read at once instead, with
    // no wait for the event loop.
    QVERIFY(states.isEmpty());

    const QList<QVariantList> jobs = m_activityCalls.jobs();
    QCOMPARE(jobs.size(), 1);
    const QVariantList &job = jobs.first();
    using Table = QHash<QString, QList<QString>>;
    // The key is the interface's uid in decimal, here "2882343476", while the serials are the
    // lights' own texts in the order of the reply.
    const Table table{{QString::number(INTERFACE), serials}};
    QCOMPARE(job.at(0).value<Table>(), table);
    QCOMPARE(job.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::USB_FIXTURE);
    QCOMPARE(job.at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::READ);
    QCOMPARE(job.at(3).value<QList<QString>>(),
             (QList<QString>{"address", "output", "settings", "information", "statistics"}));
    QCOMPARE(job.at(4).toInt(), 0);
}

void tst_MapBuilderResults::usbReadReply()
{
    constexpr quint64 INTERFACE = 0x0000ABCD1234ull;
    auto *usb = new DataSupply(DATASUPPLY_USB, nullptr);
    usb->setUID(INTERFACE);
    QVERIFY(m_model->addDataSupply(usb));
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    emit m_activity->signalUSBReadReply(INTERFACE, "Firmware Version", "1.2");
    QCOMPARE(usb->getProperty("Firmware Version"), QStringLiteral("1.2"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("USB_Device"));
    emit m_activity->signalUSBReadReply(42, "Firmware Version", "9");
    QCOMPARE(changed.size(), 1);
    // Unlike a network read reply, a USB one sends no state.
    QVERIFY(states.isEmpty());
}

void tst_MapBuilderResults::noModel()
{
    // A builder without a model is a valid state, so each entry point below has to do without one.
    // The signals that hand over objects are covered by handedOverObjectsFreed, because there the
    // objects must be freed as well.
    m_builder->setMapModel(nullptr);
    QSignalSpy states(m_builder.get(), &MapBuilder::signalDeviceStateChanged);
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    emit m_activity->signalDiscoveredHXUPorts(IP, {{1, 1}});
    emit m_activity->signalReadReply(IP, "00150001", "Device Name", "X");
    emit m_activity->signalUSBReadReply(1, "A", "B");
    m_builder->handleDeviceReadEnd("00150001", 2);
    m_builder->handleDeviceWriteEnd("00150001", 2);
    m_builder->handleKeystraConfigurationChanged();
    QVERIFY(states.isEmpty());
    QVERIFY(changed.isEmpty());
    QCOMPARE(m_builder->getNextLightPosition(1).x, 0.0);
}

QTEST_GUILESS_MAIN(tst_MapBuilderResults)
#include "tst_mapbuilderresults.moc"
