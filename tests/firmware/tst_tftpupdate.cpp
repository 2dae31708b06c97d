#include "FirmwareUpdateTestSupport.h"

#include "firmware/FirmwareImageFile.h"
#include "firmware/FirmwareLogging.h"

#include <QJsonArray>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace fwtest;
using State = VexaFirmwareUpdateInterface::FirmwareUpdateState;

namespace {

// Serials and address indexes of tests/firmware/data/sim-tftp.json.
const QString PLAIN = QStringLiteral("7F100001"); // .2
const QString TRANSFER_PORT = QStringLiteral("7F100002"); // .3, answers from its own port
const QString SILENT = QStringLiteral("7F100003"); // .4, never acknowledges
const QString PORTFEED = QStringLiteral("7F110001"); // .5, "Portfeed Plus"
const QString OLD_VERSION = QStringLiteral("7F100004"); // .6, keeps its version
const QString GONE = QStringLiteral("7F100005"); // .7, silent after restart
const QString STALE = QStringLiteral("7F100006"); // .8, stale ACK at 2, ERROR at 3
const QString ONE_LOST = QStringLiteral("7F130001"); // .9, loses the first request
const QString OTHER_SERIAL = QStringLiteral("7F100007"); // .10
const QString WORKER = QStringLiteral("7F100008"); // .11
const QString LOSES_ONE = QStringLiteral("7F100009"); // .12, takes the faults a row names
const QString FIXTURE = QStringLiteral("7F120001"); // a FIXTURE model, not simulated

QStringList runLines(const QString &ip, const QString &serial, int packets)
{
    QStringList lines{
        QStringLiteral(
            "Status: Start, State: Input sanitization, Details - Starting input sanitization for IP:%1 Serial:%2")
            .arg(ip, serial),
        QStringLiteral(
            "Status: Success, State: Input sanitization State, Details - Input sanitization done for IP:%1 Serial:%2")
            .arg(ip, serial),
        QStringLiteral(
            "Status: Success, State: Write Request, Details: Sending Write Request Packet to IP:%1 Serial:%2")
            .arg(ip, serial),
        QStringLiteral("Status: Success, State: Send Data, Details: Entering state for IP:%1 Serial:%2")
            .arg(ip, serial),
    };
    for (int i = 1; i <= packets; ++i)
        lines.append(QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                         .arg(i)
                         .arg(packets)
                         .arg(serial));
    lines += {
        QStringLiteral(
            "Status: Success, State: Send Data State, Details - Firmware update completed - 100% for %1 : %2")
            .arg(ip, serial),
        QStringLiteral("Status: Success, State: Discover device, Details - Discovering device %1").arg(serial),
        QStringLiteral("Status: Success, State: Discover device, Details: Device discovered, IP:%1 Serial:%2")
            .arg(ip, serial),
    };
    return lines;
}

// The interval of every timer that runs out, seen before the timer's own
// receivers can start it again.
class TimeoutRecorder : public QObject
{
public:
    QList<int> intervals;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer) {
            if (auto *timer = qobject_cast<QTimer *>(watched))
                intervals.append(timer->interval());
        }
        return false;
    }
};

const QString SUMMARY_START = QStringLiteral("Status: Success, State: FINISH SUMMARY");
const QString SUMMARY_END = QStringLiteral("Status: Finish, State: End, Details - Update Finish");

} // namespace

class TestTFTPUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void updatesOneSupply();
    void dataFollowsTheTransferPort();
    void retryBudgetIsPerDevice();
    void staleAckResendsErrorEnds();
    void lockStepFaults_data();
    void lockStepFaults();
    void portfeedPlusSkipsTheMajorCheck();
    void inputChecks_data();
    void inputChecks();
    void versionMismatchFailsTheDevice();
    void undiscoveredDeviceFailsTheRun();
    void replyUnderAnotherSerialIsIgnored();
    void runsInAWorkerThread();
    void emptyQueue();
    void factoryByUpdateType();

private:
    QString writeFirmware(const QByteArray &bytes);

    testnet::SimulatorClient m_sim;
    QTemporaryDir m_dir;
    qint64 m_since = 0;
    int m_files = 0;
};

void TestTFTPUpdate::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY(m_dir.isValid());
}

void TestTFTPUpdate::init()
{
    QVERIFY(m_sim.clearFaults());
    m_since = m_sim.mark();
}

QString TestTFTPUpdate::writeFirmware(const QByteArray &bytes)
{
    return FirmwareTest::writeFile(m_dir, QStringLiteral("firmware%1.hex").arg(++m_files), bytes);
}

void TestTFTPUpdate::updatesOneSupply()
{
    // 1024 bytes: two full blocks and the empty block that ends the transfer.
    const QByteArray file = hexFile(23);
    QCOMPARE(file.size(), qsizetype(1024));
    const QString path = writeFirmware(file);
    const QString ip = simIp(0);

    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{PLAIN, QStringLiteral("ignored")}, QStringLiteral("ignored"), path);
        method.abort(); // changes nothing
    });

    QStringList expected = runLines(ip, PLAIN, 3);
    expected +=
        {SUMMARY_START, QStringLiteral("Status: Success, Devices with success updates: 7F100001  "), SUMMARY_END};
    QCOMPARE(run.statuses, expected);
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.completionsWithoutArgument, 1);
    QCOMPARE(run.states.size(), 2);
    QCOMPARE(run.states.at(0), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, {PLAIN}}));
    QCOMPARE(run.states.at(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {PLAIN}}));

    // What the device got: the file as it is, under "firmware" in "netascii".
    const QJsonObject state = tftpState(m_sim, PLAIN);
    QCOMPARE(state.value("filename").toString(), QStringLiteral("firmware"));
    QCOMPARE(state.value("mode").toString(), QStringLiteral("netascii"));
    FW_COMPARE_BYTES(QByteArray::fromHex(state.value("file").toString().toLatin1()), file);
    QVERIFY(state.value("complete").toBool());
    QCOMPARE(state.value("blocks").toArray(), (QJsonArray{1, 2, 3}));

    // On the wire: the 20-byte write request, then blocks of 516, 516 and 4 bytes.
    const QList<testnet::SimRecord> received = tftpReceived(m_sim, m_since, ip);
    QCOMPARE(received.size(), 4);
    FW_COMPARE_BYTES(received.at(0).data, QByteArray::fromHex("0002") + QByteArray("firmware\0netascii\0", 18));
    QCOMPARE(received.at(0).dport, quint16(69));
    FW_COMPARE_BYTES(received.at(1).data.left(4), QByteArray::fromHex("00030001"));
    QCOMPARE(received.at(1).data.size(), qsizetype(516));
    FW_COMPARE_BYTES(received.at(3).data, QByteArray::fromHex("00030003")); // DATA, block 3, no bytes
}

void TestTFTPUpdate::dataFollowsTheTransferPort()
{
    // The device answers the write request from port 50001, as an RFC 1350
    // server does; every data block must go there, not to 69.
    const QByteArray file = hexFile(29); // 1288 bytes: 512 + 512 + 264
    const QString path = writeFirmware(file);
    const QString ip = simIp(1);

    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmwareMulti({{ip, TRANSFER_PORT}}, path);
    });
    QCOMPARE(run.completions, QList<bool>{true});

    const QList<testnet::SimRecord> received = tftpReceived(m_sim, m_since, ip);
    QCOMPARE(received.size(), 4);
    QCOMPARE(received.at(0).dport, quint16(69));
    for (int i = 1; i < received.size(); ++i) {
        QCOMPARE(received.at(i).dport, quint16(50001));
        QCOMPARE(received.at(i).data.left(4), QByteArray::fromHex("0003") + char(0) + char(i));
    }
    QCOMPARE(received.at(3).data.size(), qsizetype(4 + 264));
    FW_COMPARE_BYTES(QByteArray::fromHex(tftpState(m_sim, TRANSFER_PORT).value("file").toString().toLatin1()), file);
}

void TestTFTPUpdate::retryBudgetIsPerDevice()
{
    // The first device never answers and uses up every retry; the second loses
    // its first write request and still needs one retry of its own.
    const QString path = writeFirmware(hexFile(5));
    const QString silentIp = simIp(2);
    const QString oneLostIp = simIp(7);

    // An acknowledgement from a stranger's address does not count.
    QTimer::singleShot(500, this, [&] {
        m_sim.send(testnet::strangerIp(), 69, testnet::localIp(), 69, QByteArray::fromHex("00040000"));
    });
    const RunResult run = runUpdate(
        [&](TFTPFirmwareUpdateInterface &method) {
            method.updateFirmwareMulti({{silentIp, SILENT}, {oneLostIp, ONE_LOST}}, path);
        },
        40000);

    const QList<testnet::SimRecord> toSilent = tftpReceived(m_sim, m_since, silentIp);
    QCOMPARE(toSilent.size(), 6); // the request and 5 repeats, 2000 ms apart
    for (const testnet::SimRecord &record : toSilent)
        QCOMPARE(record.data.left(2), QByteArray::fromHex("0002"));
    QVERIFY(run.statuses.contains(
        QStringLiteral("Status: Failed, State: Write Request, Details - Reached max number of retries for %1 : %2")
            .arg(silentIp, SILENT)));
    QCOMPARE(run.statuses.count(
                 QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request Packet to "
                                "IP:%1 Serial:%2")
                     .arg(silentIp, SILENT)),
             6);

    QCOMPARE(tftpState(m_sim, ONE_LOST).value("wrq").toInt(), 2);
    QVERIFY(tftpState(m_sim, ONE_LOST).value("complete").toBool());
    QCOMPARE(run.statuses.mid(run.statuses.size() - 4),
             (QStringList{SUMMARY_START, QStringLiteral("Status: Failed, Devices with errors:7F100003  "),
                          QStringLiteral("Status: Success, Devices with success updates: 7F130001  "), SUMMARY_END}));
    // One device failed: the run did not succeed.
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(run.states,
             (QList<QPair<int, QStringList>>{{State::FIRMWARE_UPDATE_STARTED, {SILENT}},
                                             {State::FIRMWARE_UPDATE_STARTED, {ONE_LOST}},
                                             {State::FIRMWARE_UPDATE_FINISHED, {ONE_LOST}}}));
}

void TestTFTPUpdate::staleAckResendsErrorEnds()
{
    // Block 2 is answered with the acknowledgement of block 1, which brings
    // nothing; block 2 goes again when its first wait runs out. Block 3 with an ERROR packet, which ends the transfer
    // at once with the device's code and reason.
    const QByteArray file = hexFile(29);
    const QString path = writeFirmware(file);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(simIp(6), QStringList{STALE}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{false});
    const QJsonObject state = tftpState(m_sim, STALE);
    QCOMPARE(state.value("blocks").toArray(), (QJsonArray{1, 2, 2, 3}));
    QCOMPARE(run.statuses.count(
                 QStringLiteral("Status: Success, State: Send Data, Details - Packet 2 of 3 sent to 7F100006")),
             2);
    QCOMPARE(run.statuses.count(
                 QStringLiteral("Status: Success, State: Send Data, Details - Packet 3 of 3 sent to 7F100006")),
             1);
    QVERIFY2(run.statuses.contains(QStringLiteral("Status: Failed, State: Send Data, Details - Device IP:%1 "
                                                  "Serial:7F100006 ended the transfer with TFTP error 3: Disk full "
                                                  "or allocation exceeded")
                                       .arg(simIp(6))),
             qPrintable(run.statuses.join('\n')));
    QVERIFY(!run.statuses.join('\n').contains(QStringLiteral("unable to send")));
    QVERIFY(!run.statuses.join('\n').contains(QStringLiteral("Discovering device")));
}

void TestTFTPUpdate::lockStepFaults_data()
{
    QTest::addColumn<int>("packets");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("resent"); // the one block that goes twice, or 0
    QTest::addColumn<bool>("stranger");

    QTest::newRow("every ACK twice") << 5 << QJsonObject{{"ack_copies", 2}} << 0 << false;
    // The socket hands on the acknowledgement of block 64 and keeps back
    // those of blocks 1 to 63 and 65.
    QTest::newRow("every ACK twice, 129 blocks") << 129 << QJsonObject{{"ack_copies", 2}} << 0 << false;
    QTest::newRow("late ACK of an older block")
        << 5 << QJsonObject{{"late_ack_at", 3}, {"late_ack_block", 1}} << 0 << false;
    QTest::newRow("ACK from another port") << 5 << QJsonObject{{"stranger_ack_at", 2}} << 2 << true;
    QTest::newRow("stray datagram") << 5 << QJsonObject{{"stray_at", 2}} << 0 << false;
    QTest::newRow("lost block 2 of 3") << 3 << QJsonObject{{"lose_data_at", 2}} << 2 << false;
    QTest::newRow("lost block 65 of 129, after one handed on")
        << 129 << QJsonObject{{"lose_data_at", 65}} << 65 << false;
    QTest::newRow("lost block 66 of 129, after one kept back")
        << 129 << QJsonObject{{"lose_data_at", 66}} << 66 << false;
    QTest::newRow("lost block, every ACK twice")
        << 5 << QJsonObject{{"lose_data_at", 3}, {"ack_copies", 2}} << 3 << false;
}

void TestTFTPUpdate::lockStepFaults()
{
    // Repeated, late and stray datagrams never bring a block again nor fail
    // the update (RFC 1123 4.2.3.1); a lost block goes again once, before
    // the full state time-out; an acknowledgement from another port is
    // answered with ERROR 5 and changes nothing (RFC 1350).
    QFETCH(int, packets);
    QFETCH(QJsonObject, fault);
    QFETCH(int, resent);
    QFETCH(bool, stranger);
    const QString ip = simIp(10);
    fault.insert("version_location", "0x14");
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", fault}}));
    // Grown by extended-address records, which set no byte of the image.
    QByteArray file = hexFile(29);
    const QByteArray end(":00000001FF\n");
    file.chop(end.size());
    while (file.size() + end.size() < (packets - 1) * TFTPFirmwareUpdateInterface::BLOCK_SIZE)
        file += ":020000040000FA\n";
    file += end;
    QCOMPARE(int(file.size() / TFTPFirmwareUpdateInterface::BLOCK_SIZE) + 1, packets);
    const QString path = writeFirmware(file);

    TimeoutRecorder timeouts;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        for (QTimer *timer : method.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            timer->installEventFilter(&timeouts);
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    const QString all = run.statuses.join('\n');
    QVERIFY2(!all.contains(QStringLiteral("unable to send")), qPrintable(all));
    QCOMPARE(run.completions, QList<bool>{true});
    for (const int interval : timeouts.intervals)
        QVERIFY2(interval < TFTPFirmwareUpdateInterface::STATE_TIMEOUT_MS, qPrintable(QString::number(interval)));

    // On the wire: the request, then every block once in order, the resent
    // one twice, and nothing after the last block.
    const QJsonObject state = tftpState(m_sim, LOSES_ONE);
    const quint16 strangerPort = quint16(state.value("stranger_port").toInt());
    QList<int> expected{0};
    for (int block = 1; block <= packets; ++block) {
        expected.append(block);
        if (block == resent)
            expected.append(block);
    }
    QList<int> blocks;
    QList<QByteArray> toStranger;
    for (const testnet::SimRecord &record : tftpReceived(m_sim, m_since, ip)) {
        if (record.dport == strangerPort) {
            toStranger.append(record.data);
            continue;
        }
        blocks.append(record.data.startsWith(QByteArray::fromHex("0003"))
                          ? (quint8(record.data.at(2)) << 8) | quint8(record.data.at(3))
                          : 0);
    }
    QCOMPARE(blocks, expected);
    FW_COMPARE_BYTES(QByteArray::fromHex(state.value("file").toString().toLatin1()), file);
    QCOMPARE(toStranger,
             stranger ? QList<QByteArray>{QByteArray::fromHex("00050005") + QByteArray("Unknown transfer ID\0", 20)}
                      : QList<QByteArray>{});
    // Each packet reported as often as it went out.
    for (int block = 1; block <= packets; ++block) {
        const QString line = QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                                 .arg(block)
                                 .arg(packets)
                                 .arg(LOSES_ONE);
        QCOMPARE(run.statuses.count(line), block == resent ? 2 : 1);
    }
}

void TestTFTPUpdate::portfeedPlusSkipsTheMajorCheck()
{
    // Major version 3 does not match the model's 2, yet this model is sent
    // the file; its lower-case "v" version line is read too.
    const quint32 version = 0x00030305;
    const QString path = writeFirmware(hexFile(5, version));
    const QString ip = simIp(3);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{PORTFEED}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{true});
    QVERIFY(!run.statuses.join('\n').contains(QStringLiteral("Input sanitization done")));
    QCOMPARE(run.statuses.value(1),
             QStringLiteral(
                 "Status: Success, State: Write Request, Details: Sending Write Request Packet to IP:%1 Serial:%2")
                 .arg(ip, PORTFEED));
    QVERIFY(tftpState(m_sim, PORTFEED).value("version_text").toString().endsWith(QString::number(version)));
    QCOMPARE(run.states.last(), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {PORTFEED}}));
}

void TestTFTPUpdate::inputChecks_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("flagForm");
    QTest::addColumn<QString>("failure");

    const QByteArray good = hexFile(5);
    QTest::newRow("missing file")
        << PLAIN << QByteArray() << false
        << QStringLiteral(
               "Status: Failed, State: Input sanitization State, Details - Bad hex file for IP:%1 Serial:%2");
    QTest::newRow("not a hex file")
        << PLAIN << QByteArray("firmware\n") << false
        << QStringLiteral(
               "Status: Failed, State: Input sanitization State, Details - Bad hex file for IP:%1 Serial:%2");
    // Good, then end records past the bound on any device's image file.
    const QByteArray end(":00000001FF\n");
    QTest::newRow("larger than any image")
        << PLAIN << good + end.repeated(FirmwareImageFile::MAX_BYTES / end.size() + 1) << false
        << QStringLiteral(
               "Status: Failed, State: Input sanitization State, Details - Bad hex file for IP:%1 Serial:%2");
    QTest::newRow("fixture model")
        << FIXTURE << good << false
        << QStringLiteral("Status: Failed, State: Input sanitization, Details -Bad type of IP:%1 Serial:%2");
    QTest::newRow("wrong magic")
        << PLAIN << hexFile(5, FILE_VERSION, 0x12345678) << false
        << QStringLiteral(
               "Status: Failed, State: Input sanitization State, Details - MagicValue fail for IP:%1 Serial:%2");
    QTest::newRow("wrong major version") << PLAIN << hexFile(5, 0x00030305) << false
                                         << QStringLiteral("Status: Failed, State: Input sanitization State, Details - "
                                                           "firmware Major Version fail for IP:%1 Serial:%2");
    // The flag form queues no serial number: no model, so no image sizes.
    QTest::newRow("flag form, no serial")
        << QString() << good << true
        << QStringLiteral(
               "Status: Failed, State: Input sanitization State, Details - Bad hex file for IP:%1 Serial:%2");
}

void TestTFTPUpdate::inputChecks()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, file);
    QFETCH(bool, flagForm);
    QFETCH(QString, failure);

    const QString ip = simIp(0);
    const QString path = file.isEmpty() ? m_dir.filePath(QStringLiteral("missing.hex")) : writeFirmware(file);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        if (flagForm)
            method.updateFirmware(ip, true, path);
        else
            method.updateFirmware(ip, QStringList{serial}, QString(), path);
    });
    const QStringList expected{
        QStringLiteral(
            "Status: Start, State: Input sanitization, Details - Starting input sanitization for IP:%1 Serial:%2")
            .arg(ip, serial),
        failure.arg(ip, serial),
        SUMMARY_START,
        QStringLiteral("Status: Failed, Devices with errors:") + serial + QStringLiteral("  "),
        SUMMARY_END,
    };
    QCOMPARE(run.statuses, expected);
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(run.states, (QList<QPair<int, QStringList>>{{State::FIRMWARE_UPDATE_STARTED, {serial}}}));
    QVERIFY(tftpReceived(m_sim, m_since, ip).isEmpty());
}

void TestTFTPUpdate::versionMismatchFailsTheDevice()
{
    const QString ip = simIp(4);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{OLD_VERSION}, QString(), writeFirmware(hexFile(5)));
    });
    QCOMPARE(run.statuses.mid(run.statuses.size() - 5),
             (QStringList{
                 QStringLiteral("Status: Success, State: Discover device, Details: Device discovered, IP:%1 Serial:%2")
                     .arg(ip, OLD_VERSION),
                 QStringLiteral("Status: Failed, State: Discover device, Details: Version checked fail for "
                                "Serial:7F100004, file version: 131845 - device version 1"),
                 SUMMARY_START, QStringLiteral("Status: Failed, Devices with errors:7F100004  "), SUMMARY_END}));
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(run.states.size(), 1); // started, never finished
}

void TestTFTPUpdate::undiscoveredDeviceFailsTheRun()
{
    const QString ip = simIp(5);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{GONE}, QString(), writeFirmware(hexFile(5)));
    });
    QCOMPARE(
        run.statuses.mid(run.statuses.size() - 4),
        (QStringList{
            QStringLiteral("Status: Failed, State: Discover, Details - Discover timeout for %1 : %2").arg(ip, GONE),
            SUMMARY_START, QStringLiteral("Status: Failed, Not Discovered devices:7F100005  "), SUMMARY_END}));
    QCOMPARE(run.completions, QList<bool>{false});
}

void TestTFTPUpdate::replyUnderAnotherSerialIsIgnored()
{
    // The device at the right address answers the rediscovery with another
    // serial number (and the right version): the time-out decides.
    const QString ip = simIp(8);
    QVERIFY(m_sim.setDevice(OTHER_SERIAL, {{QStringLiteral("serial"), QStringLiteral("0x7F1000AA")}}));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{OTHER_SERIAL}, QString(), writeFirmware(hexFile(5)));
    });
    QVERIFY(
        !m_sim
             .waitFor({{QStringLiteral("since"), m_since}, {QStringLiteral("dst"), ip}, {QStringLiteral("type"), 1}}, 1,
                      100)
             .isEmpty()); // the discovery was sent
    QVERIFY(!run.statuses.join('\n').contains(QStringLiteral("Device discovered")));
    QCOMPARE(run.statuses.value(run.statuses.size() - 4),
             QStringLiteral("Status: Failed, State: Discover, Details - Discover timeout for %1 : %2")
                 .arg(ip, OTHER_SERIAL));
    QCOMPARE(run.completions, QList<bool>{false});
}

void TestTFTPUpdate::runsInAWorkerThread()
{
    // As the command-line tool runs it: created and driven in a thread of its
    // own, its signals reaching the main thread as queued calls.
    const QString ip = simIp(9);
    const QString path = writeFirmware(hexFile(29));
    QThread worker;
    worker.start();
    QObject context;
    context.moveToThread(&worker);

    QStringList statuses;
    QList<bool> completions;
    QList<int> states;
    std::unique_ptr<TFTPFirmwareUpdateInterface> method;
    QThread *methodThread = nullptr;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            method = std::make_unique<TFTPFirmwareUpdateInterface>();
            methodThread = QThread::currentThread();
            connect(
                method.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, this,
                [&](const QString &status) { statuses.append(status); }, Qt::QueuedConnection);
            connect(
                method.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, this,
                [&](bool success) { completions.append(success); }, Qt::QueuedConnection);
            connect(
                method.get(), &VexaFirmwareUpdateInterface::signalUpdateFirmwareState, this,
                [&](VexaFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &) {
                    states.append(state);
                },
                Qt::QueuedConnection);
            method->updateFirmware(ip, QStringList{WORKER}, QString(), path);
        },
        Qt::BlockingQueuedConnection);
    QVERIFY(QTest::qWaitFor([&] { return !completions.isEmpty(); }, 30000));
    QCOMPARE(methodThread, &worker);
    QCOMPARE(completions, QList<bool>{true});
    QCOMPARE(states, (QList<int>{State::FIRMWARE_UPDATE_STARTED, State::FIRMWARE_UPDATE_FINISHED}));
    QCOMPARE(
        statuses.count(QStringLiteral("Status: Success, State: Send Data, Details - Packet 3 of 3 sent to 7F100008")),
        1);
    QMetaObject::invokeMethod(
        &context, [&] { method.reset(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    QVERIFY(worker.wait(5000));
}

void TestTFTPUpdate::emptyQueue()
{
    const RunResult run = runUpdate(
        [&](TFTPFirmwareUpdateInterface &method) { method.updateFirmwareMulti({}, writeFirmware(hexFile(5))); });
    QCOMPARE(run.statuses, (QStringList{SUMMARY_START, SUMMARY_END}));
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.completionsWithoutArgument, 1);
    QVERIFY(run.states.isEmpty());
}

void TestTFTPUpdate::factoryByUpdateType()
{
    std::unique_ptr<VexaFirmwareUpdateInterface> tftp = VexaFirmwareUpdateInterface::create(FirmwareUpdateType::TFTP);
    QVERIFY(dynamic_cast<TFTPFirmwareUpdateInterface *>(tftp.get()) != nullptr);
    QCOMPARE(DeviceDictionary::getInstance()->getFirmwareUpdateType(0x7F100001), FirmwareUpdateType::TFTP);

    QTest::ignoreMessage(QtWarningMsg, "Unsupported type.");
    QVERIFY(VexaFirmwareUpdateInterface::create(FirmwareUpdateType::NONE) == nullptr);

    // The standard line of every method.
    QCOMPARE(VexaFirmwareUpdateInterface::statusLine(QStringLiteral("Failed"), QStringLiteral("Write Request"),
                                                     QStringLiteral("IP:%1 Serial:%2").arg(simIp(0), PLAIN)),
             QStringLiteral("Status: Failed, State: Write Request, Details - IP:198.51.100.2 Serial:7F100001"));
    // The state enumeration crosses queued connections.
    QVERIFY(QMetaType::fromType<VexaFirmwareUpdateInterface::FirmwareUpdateState>().isRegistered());
    QCOMPARE(QMetaEnum::fromType<VexaFirmwareUpdateInterface::FirmwareUpdateState>().valueToKey(1),
             "FIRMWARE_UPDATE_FINISHED");
}

QTEST_GUILESS_MAIN(TestTFTPUpdate)
#include "tst_tftpupdate.moc"
