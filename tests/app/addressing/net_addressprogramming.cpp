// End to end in the test network: the simulator's supply with one port of
// two memory-addressed fixtures and one RDM fixture. The map builder
// discovers and reads them; they are laid on the Address page's map by a drop
// and by "Add at next available channel", and programmed through the device
// write interface. With the writes silenced, or with both kinds in one
// request, the devices keep their addresses and the page commits nothing.
#include "AddressPage.h"
#include "AddressingTestKit.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "LightChannelSpan.h"
#include "MapBuilder.h"
#include "NetworkActivity.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QList<QString> CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;
constexpr quint64 SUPPLY = 0x00150001;
constexpr quint64 MEMORY_A = 0x00120001;
constexpr quint64 MEMORY_B = 0x00120002;
constexpr quint64 RDM = 0x5A5106000001ULL;
constexpr int MSG_FRAME = 0x0101;
constexpr int MSG_RDM_SET = 0x0305;

quint64 number(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(nullptr, 16) : text.toULongLong();
    }
    return quint64(value.toDouble());
}

quint32 bigEndian(const QByteArray &data, int at, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

// Drag records packed by Python's struct module, as another process would.
QByteArray pythonPayload(const QList<AddressingTestKit::Payload> &records)
{
    QStringList tuples;
    for (const auto &r : records)
        tuples << QStringLiteral("(%1, %2, %3)").arg(r.serial).arg(r.uid).arg(r.channels);
    const QString script = QStringLiteral("import struct, sys\n"
                                          "recs = [%1]\n"
                                          "sys.stdout.buffer.write(b''.join(struct.pack('>qqi', *r) for r in recs))\n")
                               .arg(tuples.join(QStringLiteral(", ")));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!python.waitForFinished(30000))
        return {};
    return python.readAllStandardOutput();
}

} // namespace

class net_AddressProgramming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveredAndRead();
    void layOutAndProgram();
    void silencedWritesCommitNothing_data();
    void silencedWritesCommitNothing();
    void mixedKindsCommitNothing();
    void cleanupTestCase();

private:
    bool runJob(const std::function<void()> &start);
    QString readAddress(const QString &serial);
    QString serialText(const Light *light) const;
    // Serial -> start (from 0) as the simulator holds it: memory 64/65 of the
    // memory-addressed fixtures, parameter 0x00F0 (from 1) of the RDM one.
    QHash<quint64, int> simAddresses();
    // Every light freshly read through the map builder ("address" only).
    bool freshRead();
    void openPage(AddressPage &page);
    void drop(AddressPage &page, const QList<Light *> &lights, int channel);
    void checkMapAndModelAgree(AddressPage &page);
    // What the main window does with a request: write, then report whether
    // every device now holds its new address.
    void program(const QString &ip, const QHash<quint64, QString> &request);

    testnet::SimulatorClient m_sim;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    DataSupply *m_supply = nullptr;
    QHash<quint64, Light *> m_lights; // by serial
    AddressPage *m_page = nullptr;
    QString m_status;
};

void net_AddressProgramming::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    TimeScale::setFactor(0.05);
    QVERIFY(m_sim.connectToSim());
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    VexaReadInterface::getInstance();
    AddressingTestKit::useFixedFont();
    DmxMapView::setAcceptDragsWithoutSource(true);

    m_model = std::make_unique<MapModel>();
    m_builder = std::make_unique<MapBuilder>();
    m_builder->setMapModel(m_model.get());
    // As the main window wires the end signals.
    NetworkActivity *activity = NetworkActivity::getInstance();
    connect(activity, &NetworkActivity::signalDeviceReadEnd, m_builder.get(), &MapBuilder::handleDeviceReadEnd);
    connect(activity, &NetworkActivity::signalDeviceWriteEnd, m_builder.get(), &MapBuilder::handleDeviceWriteEnd);

    QVERIFY(runJob([this] { m_builder->discoverAndRead(CATEGORIES, 1); }));
    m_supply = m_model->getDataSupply(SUPPLY);
    QVERIFY(m_supply);
    for (Light *light : m_supply->getLightsOnPort(1)) {
        if (light && light->isPrimaryLight())
            m_lights.insert(light->serialNumber(), light);
    }
}

void net_AddressProgramming::cleanupTestCase()
{
    m_builder.reset();
    m_model.reset();
}

bool net_AddressProgramming::runJob(const std::function<void()> &start)
{
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    start();
    return ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty();
}

QString net_AddressProgramming::serialText(const Light *light) const
{
    return light->getSerialNumberString().remove(QLatin1Char(':'));
}

QString net_AddressProgramming::readAddress(const QString &serial)
{
    VexaReadInterface *reader = VexaReadInterface::getInstance();
    QSignalSpy replies(reader, &VexaReadInterface::signalReadReply);
    if (reader->read(m_supply->getIPAddress(), serial, QStringLiteral("DMX Address")) == 0)
        return QString();
    QString value;
    QTest::qWaitFor(
        [&]() {
            for (const QList<QVariant> &row : qAsConst(replies)) {
                // The reply names the serial without leading zeros.
                if (row.value(2).toString().remove(QLatin1Char(':')).toULongLong(nullptr, 16)
                        == serial.toULongLong(nullptr, 16)
                    && row.value(3).toString() == QLatin1String("DMX Address"))
                    value = row.value(5).toString();
            }
            return !value.isEmpty();
        },
        5000);
    return value;
}

QHash<quint64, int> net_AddressProgramming::simAddresses()
{
    QHash<quint64, int> out;
    for (const QJsonValue &device : m_sim.devices()) {
        const QJsonArray ports = device.toObject().value(QStringLiteral("state")).toObject().value("ports").toArray();
        for (const QJsonValue &port : ports) {
            for (const QJsonValue &fixture : port.toObject().value(QStringLiteral("fixtures")).toArray()) {
                const QJsonObject f = fixture.toObject();
                const quint64 serial = number(f.value(QStringLiteral("serial")));
                if (f.value(QStringLiteral("kind")).toString() == QLatin1String("rdm")) {
                    const QJsonObject pids = f.value(QStringLiteral("pids")).toObject();
                    for (auto it = pids.begin(); it != pids.end(); ++it) {
                        if (it.key().mid(2).toUInt(nullptr, 16) == 0x00F0)
                            out.insert(serial, it.value().toString().toInt(nullptr, 16) - 1);
                    }
                    continue;
                }
                if (!f.contains(QStringLiteral("memory")))
                    continue; // a node chain: no serial, no memory of its own
                const QJsonObject memory = f.value(QStringLiteral("memory")).toObject();
                out.insert(
                    serial,
                    int(number(memory.value(QStringLiteral("64"))) * 256 + number(memory.value(QStringLiteral("65")))));
            }
        }
    }
    return out;
}

bool net_AddressProgramming::freshRead()
{
    QList<std::pair<QString, QString>> devices;
    for (const Light *light : qAsConst(m_lights))
        devices.append({m_supply->getIPAddress(), serialText(light)});
    for (Light *light : qAsConst(m_lights))
        light->removeProperty(QStringLiteral("DMX Address"));
    if (!runJob([&] { m_builder->readDevices(devices, {QStringLiteral("address")}, 0); }))
        return false;
    for (const Light *light : qAsConst(m_lights)) {
        if (!light->hasProperty(QStringLiteral("DMX Address")))
            return false;
    }
    return true;
}

void net_AddressProgramming::discoveredAndRead()
{
    QCOMPARE(m_supply->getIPAddress(), m_sim.devices().first().toObject().value(QStringLiteral("ip")).toString());
    QCOMPARE(m_lights.size(), 3);
    QCOMPARE(int(m_supply->getLightsOnPort(1).size()), 3);
    const QHash<quint64, int> held = simAddresses();
    QCOMPARE(held.value(MEMORY_A), 0);
    QCOMPARE(held.value(MEMORY_B), 5);
    QCOMPARE(held.value(RDM), 11);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        Light *light = m_lights.value(it.key());
        QVERIFY2(light, qPrintable(QString::number(it.key(), 16)));
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(it.value() + 1));
        QCOMPARE(light->channel(), it.value());
        QCOMPARE(int(light->portNumber()), 0);
        QVERIFY(light->hasPropertiesOfCategories({QStringLiteral("address")}));
    }
}

void net_AddressProgramming::openPage(AddressPage &page)
{
    m_page = &page;
    page.setMapModel(m_model.get());
    page.resize(1100, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setActive(true);
    // As the main window wires the page.
    connect(m_builder.get(), &MapBuilder::signalMapModelChange, &page, &AddressPage::refreshCurrentPage);
    connect(&page, &AddressPage::signalProgramFixtureAddresses, this, &net_AddressProgramming::program);
    page.handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    QVERIFY(page.isEnabled());
}

void net_AddressProgramming::drop(AddressPage &page, const QList<Light *> &lights, int channel)
{
    QList<AddressingTestKit::Payload> records;
    for (const Light *light : lights)
        records.append({qint64(light->serialNumber()), qint64(light->uid()), LightChannelSpan::channelCount(light)});
    const QByteArray payload = pythonPayload(records);
    QCOMPARE(payload.size(), 20 * records.size());
    QCOMPARE(payload, AddressingTestKit::payload(records));
    QMimeData data;
    data.setData(QStringLiteral("fixture/x-fixture"), payload);
    QWidget *viewport = page.mapView()->viewport();
    const QPoint at = page.dmxMapScene()->channelToPoint(channel) + QPoint(30, 30);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropEvent(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &dropEvent);
}

void net_AddressProgramming::checkMapAndModelAgree(AddressPage &page)
{
    for (Light *light : qAsConst(m_lights)) {
        DmxMapFixture *fixture = page.dmxMapFixtures().value(light->uid());
        QVERIFY(fixture);
        QCOMPARE(fixture->m_dmxAddress, light->channel());
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(light->channel() + 1));
    }
}

void net_AddressProgramming::program(const QString &ip, const QHash<quint64, QString> &request)
{
    QHash<QString, QString> bySerial;
    for (auto it = request.cbegin(); it != request.cend(); ++it) {
        if (Light *light = m_model->getLight(it.key()))
            bySerial.insert(serialText(light), it.value());
    }
    m_status = VexaWriteInterface::getInstance()->setDMXAddress(ip, bySerial);
    bool all = m_status == VexaWriteInterface::STATUS_COMPLETED;
    for (auto it = bySerial.cbegin(); it != bySerial.cend() && all; ++it)
        all = readAddress(it.key()) == it.value();
    m_page->handleProgramFixtureAddressesCompleted(all);
}

void net_AddressProgramming::layOutAndProgram()
{
    AddressPage page;
    AddressingTestKit::MessageLog log;
    log.answer = QMessageBox::Yes;
    openPage(page);
    Light *a = m_lights.value(MEMORY_A);
    Light *b = m_lights.value(MEMORY_B);
    Light *rdm = m_lights.value(RDM);

    // The RDM fixture at its own address; the first memory fixture dropped on
    // channel 20 (address 21).
    page.handleTreeViewSelectedLightsChanged({rdm->uid()});
    QVERIFY(QMetaObject::invokeMethod(&page, "addSelectedFixturesToMap"));
    QCOMPARE(page.dmxMapFixtures().value(rdm->uid())->m_proxyDmxAddress, 11);
    drop(page, {a}, 20);
    QCOMPARE(page.dmxMapFixtures().value(a->uid())->m_proxyDmxAddress, 20);

    // The second at the next available channel: 0, before both.
    page.handleTreeViewSelectedLightsChanged({b->uid()});
    page.handleAddSelectionAtNextAvailable();
    QCOMPARE(page.dmxMapFixtures().value(b->uid())->m_proxyDmxAddress, 0);

    // The memory-addressed pair goes out as one request.
    qint64 mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_status, QStringLiteral("Completed"));
    QCOMPARE(log.texts().last(), QStringLiteral("Addressing Completed Successfully."));

    // The simulator's records hold the memory writes of both new starts:
    // start code 0x8B, address, serial and byte, big-endian after the header.
    QHash<quint64, QHash<int, int>> written;
    for (const testnet::SimRecord &r :
         m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_FRAME}})) {
        if (r.data.size() >= 32 && quint8(r.data.at(20)) == 0x8B)
            written[bigEndian(r.data, 27, 4)].insert(int(bigEndian(r.data, 23, 2)), quint8(r.data.at(31)));
    }
    QCOMPARE(written.value(MEMORY_A).value(64, -1), 0);
    QCOMPARE(written.value(MEMORY_A).value(65, -1), 20);
    QCOMPARE(written.value(MEMORY_B).value(64, -1), 0);
    QCOMPARE(written.value(MEMORY_B).value(65, -1), 0);
    QVERIFY(!written.contains(RDM & 0xFFFFFFFF));
    QVERIFY(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_RDM_SET}}).isEmpty());

    // Then the RDM fixture, dropped on channel 40 (address 41).
    drop(page, {rdm}, 40);
    QCOMPARE(page.dmxMapFixtures().value(rdm->uid())->m_proxyDmxAddress, 40);
    mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_status, QStringLiteral("Completed"));
    QCOMPARE(log.texts().last(), QStringLiteral("Addressing Completed Successfully."));
    // One RDM SET of parameter 0x00F0 to 41 for that UID, nothing else.
    const QList<testnet::SimRecord> sets =
        m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_RDM_SET}});
    QCOMPARE(sets.size(), 1);
    const QByteArray rdmMessage = sets.first().data.mid(12);
    QVERIFY(rdmMessage.size() >= 26);
    QCOMPARE((quint64(bigEndian(rdmMessage, 3, 2)) << 32) | bigEndian(rdmMessage, 5, 4), RDM);
    QCOMPARE(int(bigEndian(rdmMessage, 21, 2)), 0x00F0);
    QCOMPARE(int(quint8(rdmMessage.at(23))), 2);
    QCOMPARE(int(bigEndian(rdmMessage, 24, 2)), 41);
    QVERIFY(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_FRAME}}).isEmpty());

    // The simulator's control socket and a fresh read agree on the new starts.
    const QHash<quint64, int> held = simAddresses();
    QCOMPARE(held.value(MEMORY_A), 20);
    QCOMPARE(held.value(MEMORY_B), 0);
    QCOMPARE(held.value(RDM), 40);
    QCOMPARE(readAddress(serialText(a)), QStringLiteral("21"));
    QCOMPARE(readAddress(serialText(b)), QStringLiteral("1"));
    QCOMPARE(readAddress(serialText(rdm)), QStringLiteral("41"));
    QVERIFY(freshRead());
    QCOMPARE(a->getProperty(QStringLiteral("DMX Address")), QStringLiteral("21"));
    QCOMPARE(b->getProperty(QStringLiteral("DMX Address")), QStringLiteral("1"));
    QCOMPARE(rdm->getProperty(QStringLiteral("DMX Address")), QStringLiteral("41"));

    // Map and model agree, and nothing is left to program.
    checkMapAndModelAgree(page);
    for (Light *light : qAsConst(m_lights))
        QCOMPARE(page.dmxMapFixtures().value(light->uid())->m_proxyDmxAddress, light->channel());
    QVERIFY(page.isEnabled());
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QCOMPARE(log.texts().last(),
             QStringLiteral("The fixtures on the map are all at their original DMX addresses, so "
                            "there is no reprogramming needed."));
    m_page = nullptr;
}

void net_AddressProgramming::silencedWritesCommitNothing_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<int>("messageType");
    QTest::newRow("memory-addressed") << MEMORY_A << MSG_FRAME;
    QTest::newRow("rdm") << RDM << MSG_RDM_SET;
}

void net_AddressProgramming::silencedWritesCommitNothing()
{
    QFETCH(quint64, serial);
    QFETCH(int, messageType);
    AddressPage page;
    AddressingTestKit::MessageLog log;
    log.answer = QMessageBox::Yes;
    openPage(page);
    QVERIFY(QMetaObject::invokeMethod(&page, "addAllFixturesToMap"));
    Light *light = m_lights.value(serial);
    page.dmxMapFixtures().value(light->uid())->setProxyDmxAddress(100);
    const int before = light->channel();
    QVERIFY(before != 100);

    QVERIFY(
        m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), messageType}})
        > 0);
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QVERIFY(m_sim.clearFaults());
    QCOMPARE(log.texts().last(), QStringLiteral("Not all fixtures programmed successfully."));

    // Devices, model and map keep the old start.
    QCOMPARE(simAddresses().value(serial), before);
    QCOMPARE(light->channel(), before);
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(before + 1));
    DmxMapFixture *fixture = page.dmxMapFixtures().value(light->uid());
    QCOMPARE(fixture->m_dmxAddress, before);
    QCOMPARE(fixture->m_proxyDmxAddress, 100);
    checkMapAndModelAgree(page);
    QVERIFY(freshRead());
    QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(before + 1));
    checkMapAndModelAgree(page);
    m_page = nullptr;
}

void net_AddressProgramming::mixedKindsCommitNothing()
{
    // Memory-addressed and RDM fixtures in one request: the write interface
    // refuses the batch before sending anything, and the page commits nothing.
    AddressPage page;
    AddressingTestKit::MessageLog log;
    log.answer = QMessageBox::Yes;
    openPage(page);
    QVERIFY(QMetaObject::invokeMethod(&page, "addAllFixturesToMap"));
    Light *a = m_lights.value(MEMORY_A);
    Light *rdm = m_lights.value(RDM);
    const QHash<quint64, int> before = simAddresses();
    page.dmxMapFixtures().value(a->uid())->setProxyDmxAddress(200);
    page.dmxMapFixtures().value(rdm->uid())->setProxyDmxAddress(300);

    const qint64 mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_status, VexaWriteInterface::STATUS_INCOMPATIBLE_DEVICES);
    QCOMPARE(log.texts().last(), QStringLiteral("Not all fixtures programmed successfully."));
    for (const int type : {MSG_FRAME, MSG_RDM_SET})
        QVERIFY(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), type}}).isEmpty());
    QCOMPARE(simAddresses(), before);
    checkMapAndModelAgree(page);
    QCOMPARE(a->channel(), before.value(MEMORY_A));
    QCOMPARE(rdm->channel(), before.value(RDM));
    QCOMPARE(page.dmxMapFixtures().value(a->uid())->m_proxyDmxAddress, 200);
    QCOMPARE(page.dmxMapFixtures().value(rdm->uid())->m_proxyDmxAddress, 300);
    m_page = nullptr;
}

QTEST_MAIN(net_AddressProgramming)
#include "net_addressprogramming.moc"
