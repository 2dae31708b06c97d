// End to end in the test network: the simulator's supply with two
// memory-addressed fixtures; their "DMX Address" is read, they are laid on
// the Address page's map by a drop and by "Add at next available channel",
// and programmed through the device write interface. With the writes
// silenced the devices keep their addresses and the page commits nothing.
#include "AddressPage.h"
#include "AddressingTestKit.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

class net_AddressProgramming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layOutAndProgram();
    void silencedWritesCommitNothing();

private:
    QString readAddress(const QString &serial);
    QHash<QString, int> simAddresses();
    void buildModel();
    // What the main window does with a request: write, then report whether
    // every device now holds its new address.
    void program(const QString &ip, const QHash<quint64, QString> &request);

    testnet::SimulatorClient m_sim;
    MapModel m_model;
    DataSupply *m_supply = nullptr;
    QList<Light *> m_lights;
    AddressPage *m_page = nullptr;
    QString m_status;
};

void net_AddressProgramming::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_sim.connectToSim());
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    AddressingTestKit::useFixedFont();
    DmxMapView::setAcceptDragsWithoutSource(true);
    buildModel();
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
                if (row.value(2).toString().toULongLong(nullptr, 16) == serial.toULongLong(nullptr, 16)
                    && row.value(3).toString() == QLatin1String("DMX Address"))
                    value = row.value(5).toString();
            }
            return !value.isEmpty();
        },
        5000);
    return value;
}

// Fixture serial -> stored start (from 0), as the simulator's memory holds it.
QHash<QString, int> net_AddressProgramming::simAddresses()
{
    QHash<QString, int> out;
    const QJsonObject answer = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("devices")}});
    for (const QJsonValue &device : answer.value(QStringLiteral("devices")).toArray()) {
        const QJsonArray ports = device.toObject().value(QStringLiteral("state")).toObject().value("ports").toArray();
        for (const QJsonValue &port : ports) {
            for (const QJsonValue &fixture : port.toObject().value(QStringLiteral("fixtures")).toArray()) {
                const QJsonObject f = fixture.toObject();
                const QJsonObject memory = f.value(QStringLiteral("memory")).toObject();
                const QString serial = f.value(QStringLiteral("serial")).toString().mid(2).toUpper();
                out.insert(serial.rightJustified(8, QLatin1Char('0')),
                           memory.value(QStringLiteral("64")).toInt() * 256
                               + memory.value(QStringLiteral("65")).toInt());
            }
        }
    }
    return out;
}

void net_AddressProgramming::buildModel()
{
    // The supply and its fixtures as the simulator lists them.
    const QJsonObject answer = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("devices")}});
    const QJsonArray devices = answer.value(QStringLiteral("devices")).toArray();
    QCOMPARE(devices.size(), 1);
    const QJsonObject device = devices.first().toObject();
    m_supply = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    m_supply->setUID(0x150001);
    m_supply->setIPAddress(QHostAddress(device.value(QStringLiteral("ip")).toString()));
    m_supply->setPortCount(1);
    QVERIFY(m_model.addDataSupply(m_supply));
    int index = 0;
    for (const QString &serial : simAddresses().keys()) {
        auto *light = new Light(nullptr);
        light->setSerialNumber(serial.toULongLong(nullptr, 16));
        light->setUID(light->serialNumber());
        light->setName(QStringLiteral("Fixture %1").arg(serial));
        light->setDataSupplyUID(m_supply->uid());
        light->setPortNumber(0);
        light->setLocationIndex(index++);
        QVERIFY(m_model.addLight(light));
        m_supply->addLight(light->uid());
        m_lights << light;
    }
    std::sort(m_lights.begin(), m_lights.end(),
              [](const Light *a, const Light *b) { return a->serialNumber() < b->serialNumber(); });
    QCOMPARE(m_lights.size(), 2);
    // Read from the devices.
    for (Light *light : qAsConst(m_lights)) {
        const QString address = readAddress(light->getSerialNumberString().remove(QLatin1Char(':')));
        QVERIFY2(!address.isEmpty(), "DMX Address read");
        light->setProperty(QStringLiteral("DMX Address"), address);
        light->setChannel(address.toInt() - 1);
    }
    QCOMPARE(m_lights.at(0)->channel(), 0);
    QCOMPARE(m_lights.at(1)->channel(), 5);
}

void net_AddressProgramming::program(const QString &ip, const QHash<quint64, QString> &request)
{
    QHash<QString, QString> bySerial;
    for (auto it = request.cbegin(); it != request.cend(); ++it) {
        if (Light *light = m_model.getLight(it.key()))
            bySerial.insert(light->getSerialNumberString().remove(QLatin1Char(':')), it.value());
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
    m_page = &page;
    AddressingTestKit::MessageLog log;
    log.answer = QMessageBox::Yes;
    page.setMapModel(&m_model);
    page.resize(1100, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setActive(true);
    connect(&page, &AddressPage::signalProgramFixtureAddresses, this, &net_AddressProgramming::program);
    page.handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    QVERIFY(page.isEnabled());

    // The first fixture dropped on channel 20 (address 21).
    QMimeData data;
    data.setData(
        QStringLiteral("fixture/x-fixture"),
        AddressingTestKit::payload({{qint64(m_lights.at(0)->serialNumber()), qint64(m_lights.at(0)->uid()), 3}}));
    QWidget *viewport = page.mapView()->viewport();
    const QPoint at = page.dmxMapScene()->channelToPoint(20) + QPoint(30, 30);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCOMPARE(page.dmxMapFixtures().value(m_lights.at(0)->uid())->m_proxyDmxAddress, 20);

    // The second at the next available channel: 0, before the first.
    page.handleTreeViewSelectedLightsChanged({m_lights.at(1)->uid()});
    page.handleAddSelectionAtNextAvailable();
    QCOMPARE(page.dmxMapFixtures().value(m_lights.at(1)->uid())->m_proxyDmxAddress, 0);

    const qint64 mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_status, QStringLiteral("Completed"));
    QCOMPARE(log.texts().last(), QStringLiteral("Addressing Completed Successfully."));

    // The simulator received the writes and now holds the new starts.
    QVERIFY(!m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), 0x0101}}).isEmpty());
    const QHash<QString, int> held = simAddresses();
    QCOMPARE(held.value(QStringLiteral("00120001")), 20);
    QCOMPARE(held.value(QStringLiteral("00120002")), 0);
    QCOMPARE(readAddress(QStringLiteral("00120001")), QStringLiteral("21"));
    QCOMPARE(readAddress(QStringLiteral("00120002")), QStringLiteral("1"));
    // Map and model agree.
    for (Light *light : qAsConst(m_lights)) {
        DmxMapFixture *fixture = page.dmxMapFixtures().value(light->uid());
        QCOMPARE(fixture->m_dmxAddress, light->channel());
        QCOMPARE(fixture->m_proxyDmxAddress, light->channel());
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(light->channel() + 1));
    }
    m_page = nullptr;
}

void net_AddressProgramming::silencedWritesCommitNothing()
{
    AddressPage page;
    m_page = &page;
    AddressingTestKit::MessageLog log;
    log.answer = QMessageBox::Yes;
    page.setMapModel(&m_model);
    page.resize(1100, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setActive(true);
    connect(&page, &AddressPage::signalProgramFixtureAddresses, this, &net_AddressProgramming::program);
    page.handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    QMetaObject::invokeMethod(&page, "addAllFixturesToMap");
    page.dmxMapFixtures().value(m_lights.at(0)->uid())->setProxyDmxAddress(100);
    const int before = m_lights.at(0)->channel();

    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), 0x0101}})
            > 0);
    QVERIFY(QMetaObject::invokeMethod(&page, "attemptProgramFixtureAddresses"));
    QVERIFY(m_sim.clearFaults());
    QCOMPARE(log.texts().last(), QStringLiteral("Not all fixtures programmed successfully."));
    QCOMPARE(simAddresses().value(QStringLiteral("00120001")), before);
    QCOMPARE(m_lights.at(0)->channel(), before);
    QCOMPARE(m_lights.at(0)->getProperty(QStringLiteral("DMX Address")), QString::number(before + 1));
    DmxMapFixture *fixture = page.dmxMapFixtures().value(m_lights.at(0)->uid());
    QCOMPARE(fixture->m_dmxAddress, before);
    QCOMPARE(fixture->m_proxyDmxAddress, 100);
    m_page = nullptr;
}

QTEST_MAIN(net_AddressProgramming)
#include "net_addressprogramming.moc"
