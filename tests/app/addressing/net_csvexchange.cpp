// End to end in the test network: the installation discovered from the
// simulator through the map builder and the task layer is exported as a CSV device list, edited with Python's csv module
// (two new DMX addresses, a new supply name and address) and imported. The
// simulator receives the fixture writes, then the name, then the address
// request, and reads back what was written.
#include "AddressingTestKit.h"
#include "CsvHandler.h"
#include "CsvTestKit.h"
#include "MapBuilder.h"
#include "NetworkActivity.h"
#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace CsvTestKit;

class net_CsvExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportEditImport();
    void refusedImportSendsNothing();
    void droppedWritesKeptAsBefore();
    void unansweredNewFixtureNotKept();

private:
    QString readAddress(const QString &ip, const QString &serial);
    QJsonObject simDevice();
    void buildModel();

    testnet::SimulatorClient m_sim;
    MapModel m_model;
    MapBuilder m_builder;
    DataSupply *m_supply = nullptr;
    QString m_deviceIp;
    QTemporaryDir m_dir;
};

void net_CsvExchange::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_sim.connectToSim());
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    TimeScale::setFactor(0.02);
    VexaReadInterface::getInstance();
    buildModel();
}

QJsonObject net_CsvExchange::simDevice()
{
    const QJsonObject answer = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("devices")}});
    return answer.value(QStringLiteral("devices")).toArray().first().toObject();
}

QString net_CsvExchange::readAddress(const QString &ip, const QString &serial)
{
    VexaReadInterface *reader = VexaReadInterface::getInstance();
    QSignalSpy replies(reader, &VexaReadInterface::signalReadReply);
    if (reader->read(ip, serial, QStringLiteral("DMX Address")) == 0)
        return QString();
    QString value;
    (void)QTest::qWaitFor(
        [&]() {
            for (const QList<QVariant> &row : qAsConst(replies)) {
                if (row.value(2).toString().toULongLong(nullptr, 16) == serial.toULongLong(nullptr, 16)
                    && row.value(3).toString() == QLatin1String("DMX Address"))
                    value = row.value(5).toString();
            }
            return !value.isEmpty();
        },
        5000);
    return value;
}

void net_CsvExchange::buildModel()
{
    // A discover-and-read of all devices, as the main window starts it.
    m_builder.setMapModel(&m_model);
    NetworkActivity *activity = NetworkActivity::getInstance();
    connect(activity, &NetworkActivity::signalDeviceReadEnd, &m_builder, &MapBuilder::handleDeviceReadEnd);
    connect(activity, &NetworkActivity::signalDeviceWriteEnd, &m_builder, &MapBuilder::handleDeviceWriteEnd);
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    m_builder.discoverAndRead({"address", "output", "settings", "information", "statistics"}, 1);
    QVERIFY(ended.wait(90000) || !ended.isEmpty());

    const QJsonObject device = simDevice();
    m_deviceIp = device.value(QStringLiteral("ip")).toString();
    QCOMPARE(m_model.getDataSupplys().size(), 1);
    m_supply = m_model.getDataSupplys().begin().value();
    QCOMPARE(m_supply->getIPAddress(), m_deviceIp);
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    QVERIFY(m_model.getLight(0x00120001) && m_model.getLight(0x00120002));
    QCOMPARE(m_model.getLight(0x00120001)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("1"));
    QCOMPARE(m_model.getLight(0x00120002)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("6"));
    QCOMPARE(m_model.getLight(0x00120002)->channel(), 5);
}

void net_CsvExchange::exportEditImport()
{
    CsvHandler handler(&m_model);
    AddressingTestKit::MessageLog boxes;
    const QString exported = m_dir.filePath(QStringLiteral("export.csv"));
    const QString edited = m_dir.filePath(QStringLiteral("edited.csv"));
    QVERIFY(handler.createCsvExport(exported));
    const PeerRead before = peerRead(exported);
    QCOMPARE(before.rows.size(), 4);

    const QString supplySerial = ZQUtilities::serialNumberToString(m_supply->getSerialNumber()).remove(':');
    const QString changes = QStringLiteral("{\"00120001\": {\"Dmx_Address\": \"30\"},"
                                           " \"00120002\": {\"Dmx_Address\": \"40\"},"
                                           " \"%1\": {\"Name\": \"Supply B\", \"New_HXU_IP\": \"10.77.0.40\"}}")
                                .arg(supplySerial);
    runPeer({QStringLiteral("edit"), exported, edited, changes});
    const PeerRead after = peerRead(edited);
    QCOMPARE(after.rows.size(), 4);
    QString seen;
    for (const QStringList &row : after.rows)
        seen += row.join(QLatin1Char('|')) + QLatin1Char(' ');
    const QString supplyCell = ZQUtilities::serialNumberToString(m_supply->getSerialNumber());
    QVERIFY2(after.rows.contains(QStringList({m_deviceIp, "10.77.0.40", "Supply B", supplyCell, ""})),
             qPrintable(seen));

    const qint64 mark = m_sim.mark();
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start();
    QVERIFY(handler.importFromCsv(edited));
    // Events ran while the import waited between its requests.
    QVERIFY2(ticks > 0, "the import froze the GUI thread");
    QCOMPARE(boxes.texts(),
             QStringList{"Import Process Complete\nSent, not confirmed by the devices: 1 name, 1 address."});
    // The set-address request follows the device's discovery reply, which
    // the GUI thread handles once events run.
    const QJsonObject setIpFilter{{QStringLiteral("since"), mark}, {QStringLiteral("type"), 0x0003}};
    QVERIFY2(QTest::qWaitFor([&]() { return !m_sim.log(setIpFilter).isEmpty(); }, 5000), "set-address request");

    // Order on the wire: fixture writes, then the name, then the address.
    qint64 lastWrite = -1;
    qint64 name = -1;
    qint64 address = -1;
    for (const testnet::SimRecord &record : m_sim.log({{QStringLiteral("since"), mark}})) {
        if (record.type == 0x0101)
            lastWrite = record.n;
        else if (record.type == 0x0006 && name < 0)
            name = record.n;
        else if (record.type == 0x0003 && address < 0)
            address = record.n;
    }
    QVERIFY(lastWrite >= 0);
    QVERIFY2(lastWrite < name && name < address,
             qPrintable(QStringLiteral("%1 %2 %3").arg(lastWrite).arg(name).arg(address)));

    // A fresh read, and the simulator's own state.
    QCOMPARE(readAddress(m_deviceIp, QStringLiteral("00120001")), QStringLiteral("30"));
    QCOMPARE(readAddress(m_deviceIp, QStringLiteral("00120002")), QStringLiteral("40"));
    const QJsonObject device = simDevice();
    QCOMPARE(device.value(QStringLiteral("name")).toString(), QStringLiteral("Supply B"));
    QCOMPARE(device.value(QStringLiteral("state")).toObject().value(QStringLiteral("requested_ip")).toString(),
             QStringLiteral("10.77.0.40"));
    // The model took the addresses read back and the name sent; the device
    // still answers at its address, which the supply keeps.
    QCOMPARE(m_model.getLight(0x00120001)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("30"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply B"));
    QCOMPARE(m_supply->getIPAddress(), m_deviceIp);
}

void net_CsvExchange::refusedImportSendsNothing()
{
    // The rows name the supply at the address it holds.
    CsvHandler handler(&m_model);
    AddressingTestKit::MessageLog boxes;
    boxes.answer = QMessageBox::No;
    const QString refused = m_dir.filePath(QStringLiteral("refused.csv"));
    QVERIFY(peerWrite(refused, {{"HXU_IP", "Name"}, {m_deviceIp, "Again"}}));
    const QString declined = m_dir.filePath(QStringLiteral("declined.csv"));
    QVERIFY(peerWrite(declined,
                      {{"HXU_IP", "Name", "Serial_Number", "Dmx_Address"},
                       {m_deviceIp, "Moved", "00120001", "50"},
                       {"10.77.0.99", "Nobody", "", ""}}));
    const QString nameBefore = m_model.getLight(0x00120001)->name();
    const qint64 mark = m_sim.mark();
    QVERIFY(!handler.importFromCsv(m_dir.filePath(QStringLiteral("missing.csv"))));
    QVERIFY(writeAll(refused, (QStringLiteral("HXU_IP,Colour\n") + m_deviceIp + QStringLiteral(",red\n")).toUtf8()));
    QVERIFY(!handler.importFromCsv(refused));
    QVERIFY(!handler.importFromCsv(declined));
    QCOMPARE(boxes.texts().at(1), QStringLiteral("Invalid format or invalid headers"));
    QTest::qWait(300);
    QCOMPARE(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("dport"), 6038}}).size(), 0);
    QCOMPARE(m_model.getLight(0x00120001)->name(), nameBefore);
    QCOMPARE(m_model.getLight(0x00120001)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("30"));
}

void net_CsvExchange::droppedWritesKeptAsBefore()
{
    // The device drops every memory write: the read-back finds the old
    // start addresses, the model keeps them and the box says so.
    m_supply->setIPAddress(QHostAddress(m_deviceIp));
    QCOMPARE(readAddress(m_deviceIp, QStringLiteral("00120001")), QStringLiteral("30"));
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), 0x0101}})
            > 0);
    const auto clear = qScopeGuard([this] { m_sim.clearFaults(); });
    CsvHandler handler(&m_model);
    AddressingTestKit::MessageLog boxes;
    const QString path = m_dir.filePath(QStringLiteral("dropped.csv"));
    QVERIFY(peerWrite(path,
                      {{"HXU_IP", "Name", "Serial_Number", "Dmx_Address"},
                       {m_deviceIp, "", "00120001", "50"},
                       {m_deviceIp, "", "00120002", "60"}}));
    const qint64 mark = m_sim.mark();
    QVERIFY(handler.importFromCsv(path));
    QVERIFY(!m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), 0x0101}}).isEmpty());
    QCOMPARE(boxes.texts(),
             QStringList{"Import Process Complete\nNot confirmed by the devices, kept as before: 2 fixture."});
    QCOMPARE(m_model.getLight(0x00120001)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("30"));
    QCOMPARE(m_model.getLight(0x00120002)->getProperty(QStringLiteral("DMX Address")), QStringLiteral("40"));
    m_sim.clearFaults();
    QCOMPARE(readAddress(m_deviceIp, QStringLiteral("00120001")), QStringLiteral("30"));
}

void net_CsvExchange::unansweredNewFixtureNotKept()
{
    // A row names a fixture the supply does not have: its write goes out,
    // nothing answers the read-back, and the import keeps no such fixture,
    // so no page, output or export holds it with the file's address.
    m_supply->setIPAddress(QHostAddress(m_deviceIp));
    CsvHandler handler(&m_model);
    AddressingTestKit::MessageLog boxes;
    const QString path = m_dir.filePath(QStringLiteral("new.csv"));
    QVERIFY(peerWrite(path, {{"HXU_IP", "Name", "Serial_Number", "Dmx_Address"}, {m_deviceIp, "New one", "00120199", "40"}}));
    const int lights = int(m_model.getLights().size());
    const qint64 mark = m_sim.mark();
    QVERIFY(handler.importFromCsv(path));
    bool written = false;
    for (const testnet::SimRecord &record : m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), 0x0101}}))
        written = written || record.dst == m_deviceIp;
    QVERIFY2(written, "the fixture write reached the supply");
    QCOMPARE(boxes.texts(), QStringList{"Import Process Complete\nNot confirmed by the devices, not added: 1 fixture."});
    QCOMPARE(boxes.boxes.last().detailedText,
             QStringLiteral("Fixture 00120199: property \"DMX Address\" was set to \"40\" but is not confirmed."));
    QVERIFY(!m_model.getLight(0x00120199));
    QVERIFY(!m_supply->getLights().contains(0x00120199));
    QCOMPARE(int(m_model.getLights().size()), lights);
    const QString exported = m_dir.filePath(QStringLiteral("after-new.csv"));
    QVERIFY(handler.createCsvExport(exported));
    const PeerRead rows = peerRead(exported);
    for (const QStringList &row : rows.rows)
        QVERIFY2(!row.contains(QStringLiteral("00120199")), qPrintable(row.join(QLatin1Char(','))));
}

QTEST_MAIN(net_CsvExchange)
#include "net_csvexchange.moc"
