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
    void lostBlockRepeatsAtItsFirstWait_data();
    void lostBlockRepeatsAtItsFirstWait();
    void repeatsBackOff();
    void lostFinalAck_data();
    void lostFinalAck();
    void waitAdaptsAfterALostFirstAnswer();
    void closedTransferPortEndsAtOnce_data();
    void closedTransferPortEndsAtOnce();
    void longRoundTripSendsEachBlockOnce_data();
    void longRoundTripSendsEachBlockOnce();
    void heldThreadSendsNoAcknowledgedBlock();
    void cancelEndsTheRun_data();
    void cancelEndsTheRun();
    void cancelCountsWhatTheSocketGot();
    void cancelCountsTheAcknowledgementBeforeTheError();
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
             1);
    QCOMPARE(run.statuses.count(QStringLiteral("Status: Timeout - Retrying, State: Send Data, Details - Packet 2 of 3 "
                                               "sent again to 7F100006, repeat 1 of 5")),
             1);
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
    const QByteArray file = fileOfPackets(packets);
    QCOMPARE(int(file.size() / TFTPFirmwareUpdateInterface::BLOCK_SIZE) + 1, packets);
    const QString path = writeFirmware(file);

    TimeoutRecorder timeouts;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        timeouts.watch(method);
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
    // Each packet reported once as sent, the resent one once more as sent again.
    for (int block = 1; block <= packets; ++block) {
        const QString line = QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                                 .arg(block)
                                 .arg(packets)
                                 .arg(LOSES_ONE);
        QCOMPARE(run.statuses.count(line), 1);
        QCOMPARE(run.statuses.count(repeatLine(block, packets, LOSES_ONE, 1)), block == resent ? 1 : 0);
    }
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")).size(), resent != 0 ? 1 : 0);
}

void TestTFTPUpdate::lostBlockRepeatsAtItsFirstWait_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QList<int>>("blocks"); // on the wire, 0 for the request
    QTest::addColumn<QList<int>>("repeated");
    QTest::addColumn<int>("waits"); // full first waits that may run out

    // Block 3 is lost on the wire after the socket's thread sent it in
    // answer to the acknowledgement of block 2, which this thread never saw;
    // the device stays silent.
    QTest::newRow("lost after the socket sent it")
        << QJsonObject{{"drop_data_at", 3}} << QList<int>{0, 1, 2, 3, 3, 4, 5, 6} << QList<int>{3} << 1;
    // Block 1 goes again; the socket answers its acknowledgement, and the
    // wait for block 4 is a first wait again, not the repeat's.
    QTest::newRow("lost after a repeat the socket answered")
        << QJsonObject{{"ignore_data", 1}, {"drop_data_at", 4}} << QList<int>{0, 1, 1, 2, 3, 4, 4, 5, 6}
        << QList<int>{1, 4} << 2;
}

void TestTFTPUpdate::lostBlockRepeatsAtItsFirstWait()
{
    // An expiry that finds blocks the socket sent on its own waits only what
    // remains of the first wait of the block in hand.
    QFETCH(QJsonObject, fault);
    QFETCH(QList<int>, blocks);
    QFETCH(QList<int>, repeated);
    QFETCH(int, waits);
    const QString ip = simIp(10);
    fault.insert("version_location", "0x14");
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", fault}}));
    const QString path = writeFirmware(hexFile(60)); // 2652 bytes: 6 blocks
    TimeoutRecorder timeouts;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        timeouts.watch(method);
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    const QString problem = lostBlockWaitProblem(timeouts.intervals, waits);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(run.completions, QList<bool>{true});
    QStringList repeats;
    for (const int block : repeated)
        repeats.append(repeatLine(block, 6, LOSES_ONE, 1));
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")), repeats);
    QList<int> onWire;
    for (const testnet::SimRecord &record : tftpReceived(m_sim, m_since, ip))
        onWire.append(record.data.startsWith(QByteArray::fromHex("0003")) ? quint8(record.data.at(3)) : 0);
    QCOMPARE(onWire, blocks);
}

void TestTFTPUpdate::repeatsBackOff()
{
    // The device leaves the first three sends of block 1 unanswered: each
    // repeat waits twice as long as the one before, from the state time-out.
    const QString ip = simIp(10);
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}, {"ignore_data", 3}}}}));
    TimeoutRecorder timeouts;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        timeouts.watch(method);
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), writeFirmware(hexFile(5)));
    });
    QCOMPARE(timeouts.intervals.size(), 3);
    QVERIFY(timeouts.intervals.at(0) <= TFTPFirmwareUpdateInterface::RETRANSMIT_INITIAL_MS);
    QCOMPARE(timeouts.intervals.mid(1), (QList<int>{2000, 4000}));
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")),
             (QStringList{repeatLine(1, 1, LOSES_ONE, 1), repeatLine(1, 1, LOSES_ONE, 2),
                          repeatLine(1, 1, LOSES_ONE, 3)}));
}

void TestTFTPUpdate::lostFinalAck_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("line"); // what happened to the last block
    QTest::addColumn<int>("lastSends"); // sends of the last block
    QTest::addColumn<bool>("updated");

    const QString head = QStringLiteral("Status: Timeout, State: Send Data, Details - Packet 3 of 3 to %1 was not "
                                        "acknowledged")
                             .arg(LOSES_ONE);
    const QString tail =
        QStringLiteral("; the device may have stored the whole file, its version after the restart decides");
    // The device ends its transfer with its final acknowledgement, which
    // is lost: the repeats of the last block are never answered.
    QTest::newRow("repeats unanswered") << QJsonObject{{"lose_final_ack", 1}, {"after_last", "silent"}}
                                        << head + QStringLiteral(" after 6 sends") + tail << 6 << true;
    // Its transfer id is port 69: the repeat reaches a new server there.
    const QString newServer = head
        + QStringLiteral(", and its repeat was answered with TFTP error 0: malformed packet from port 69: the "
                         "transfer had ended there")
        + tail;
    QTest::newRow("a new server answers the repeat")
        << QJsonObject{{"lose_final_ack", 1}, {"after_last", "new_server"}} << newServer << 2 << true;
    // The version check decides, also against the transfer.
    QTest::newRow("a new server answers, the old version stays")
        << QJsonObject{{"lose_final_ack", 1}, {"after_last", "new_server"}, {"keep_version", true}} << newServer << 2
        << false;
    // A device that dallies acknowledges the repeat: a plain success.
    QTest::newRow("acknowledged again") << QJsonObject{{"lose_final_ack", 1}} << QString() << 2 << true;
}

void TestTFTPUpdate::lostFinalAck()
{
    // RFC 1350 6: the sender of the last block may never hear that it
    // arrived; the device may still have stored the whole file, so the
    // rediscovery and its version check decide.
    QFETCH(QJsonObject, fault);
    QFETCH(QString, line);
    QFETCH(int, lastSends);
    QFETCH(bool, updated);
    const QString ip = simIp(10);
    fault.insert("version_location", "0x14");
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", fault}}));
    // 3 blocks, each row's of a version the device does not hold yet.
    static quint32 rows = 0;
    const QByteArray file = hexFile(29, FILE_VERSION + ++rows);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), writeFirmware(file));
    });
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{updated});
    QVERIFY2(!all.contains(QStringLiteral("unable to send")) && !all.contains(QStringLiteral("ended the transfer")),
             qPrintable(all));
    const qsizetype sent = run.statuses.indexOf(
        QStringLiteral("Status: Success, State: Send Data, Details - Packet 3 of 3 sent to %1").arg(LOSES_ONE));
    const qsizetype discovering = run.statuses.indexOf(
        QStringLiteral("Status: Success, State: Discover device, Details - Discovering device %1").arg(LOSES_ONE));
    QVERIFY2(sent >= 0 && discovering > sent, qPrintable(all));
    // Between them: the repeats and what became of them, or the plain end.
    const QString outcome = run.statuses.at(discovering - 1);
    if (line.isEmpty())
        QVERIFY2(outcome.contains(QStringLiteral("Firmware update completed - 100%")), qPrintable(outcome));
    else
        QCOMPARE(outcome, line);
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")).size(), lastSends - 1);
    QVERIFY(!all.contains(QStringLiteral("Firmware update completed")) || line.isEmpty());
    QVERIFY2(all.contains(QStringLiteral("Version checked fail")) != updated, qPrintable(all));

    FW_COMPARE_BYTES(QByteArray::fromHex(tftpState(m_sim, LOSES_ONE).value("file").toString().toLatin1()), file);
    QList<int> blocks;
    for (const testnet::SimRecord &record : tftpReceived(m_sim, m_since, ip))
        blocks.append(record.data.startsWith(QByteArray::fromHex("0003")) ? quint8(record.data.at(3)) : 0);
    QCOMPARE(blocks, (QList<int>{0, 1, 2} + QList<int>(lastSends, 3)));
}

void TestTFTPUpdate::waitAdaptsAfterALostFirstAnswer()
{
    // The device leaves the first write request unanswered, so the request
    // gives no round trip (Karn's rule); the blocks that follow, sent once
    // by the socket's thread, do. Block 70 is lost: it goes again after
    // the wait those round trips give, not after the upper bound.
    const QString ip = simIp(10);
    QVERIFY(m_sim.setDevice(
        LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}, {"ignore_wrq", 1}, {"drop_data_at", 70}}}}));
    const QString path = writeFirmware(fileOfPackets(129));
    const int requests = tftpState(m_sim, LOSES_ONE).value("wrq").toInt();
    FirstRepeat repeat;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        repeat.watch(method);
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")), QStringList{repeatLine(70, 129, LOSES_ONE, 1)});
    QCOMPARE(tftpState(m_sim, LOSES_ONE).value("wrq").toInt(), requests + 2);
    // The wait adapted from the bound, and the expiries up to the repeat
    // (after the request's) waited no longer than it.
    QVERIFY(repeat.expiries >= 2);
    QCOMPARE(repeat.timeouts.intervals.first(), TFTPFirmwareUpdateInterface::STATE_TIMEOUT_MS);
    const QString longer = repeat.longerWait(1);
    QVERIFY2(longer.isEmpty(), qPrintable(longer));
}

void TestTFTPUpdate::closedTransferPortEndsAtOnce_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("line"); // the line that ends the transfer
    QTest::addColumn<int>("block"); // the block in hand
    QTest::addColumn<bool>("updated");

    const QString ip = simIp(10);
    // The server ends mid-transfer: the repeat of block 3 draws ICMP port
    // unreachable, and no further repeat can change that.
    QTest::newRow("server gone at block 3")
        << QJsonObject{{"ack_from", "tid"}, {"close_at", 3}}
        << QStringLiteral("Status: Failed, State: Send Data, Details - Packet 3 of 5 unable to send to %1: ICMP port "
                          "unreachable from %2")
               .arg(LOSES_ONE, ip)
        << 3 << false;
    // The final acknowledgement is lost and the server has closed its
    // transfer port: the first repeat's ICMP error hands over to the
    // version check.
    QTest::newRow("closed after the last block, its acknowledgement lost")
        << QJsonObject{{"ack_from", "tid"}, {"lose_final_ack", 1}, {"after_last", "closed"}}
        << QStringLiteral("Status: Timeout, State: Send Data, Details - Packet 5 of 5 to %1 was not acknowledged, and "
                          "its repeat drew ICMP port unreachable from %2: the transfer had ended there; the device "
                          "may have stored the whole file, its version after the restart decides")
               .arg(LOSES_ONE, ip)
        << 5 << true;
}

void TestTFTPUpdate::closedTransferPortEndsAtOnce()
{
    // RFC 1122 4.1.3.3: the socket passes ICMP errors on; a closed transfer
    // port ends the wait for its acknowledgement at the first repeat.
    QFETCH(QJsonObject, fault);
    QFETCH(QString, line);
    QFETCH(int, block);
    QFETCH(bool, updated);
    const QString ip = simIp(10);
    fault.insert("version_location", "0x14");
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", fault}}));
    static quint32 rows = 0;
    const QByteArray file = hexFile(50, FILE_VERSION + 100 + ++rows); // 5 blocks
    const qint64 since = m_sim.mark(true);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), writeFirmware(file));
    });
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{updated});
    QVERIFY2(run.statuses.contains(line), qPrintable(all));
    // The block went once and was sent again once, which drew the error.
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")), QStringList{repeatLine(block, 5, LOSES_ONE, 1)});
    int sends = 0;
    for (const testnet::SimRecord &record : m_sim.log({{"log", "wire"}, {"since", since}, {"dst", ip}})) {
        if (record.data.startsWith(QByteArray::fromHex("0003") + char(0) + char(block)))
            ++sends;
    }
    QCOMPARE(sends, 2);
    QCOMPARE(all.contains(QStringLiteral("Discovering device")), updated);
}

void TestTFTPUpdate::longRoundTripSendsEachBlockOnce_data()
{
    QTest::addColumn<int>("delayMs"); // of every acknowledgement

    // The request's round trip gives the first wait of the blocks, also
    // above 1 s.
    QTest::newRow("1.2 s") << 1200;
    // The request goes twice and gives no round trip (Karn's rule): its
    // wait is kept, block 1 goes twice too, and its backed-off wait is kept
    // for block 2, which gives the round trip.
    QTest::newRow("2.5 s") << 2500;
}

void TestTFTPUpdate::longRoundTripSendsEachBlockOnce()
{
    // Only the first block may go twice, before a round trip is known.
    QFETCH(int, delayMs);
    const QString ip = simIp(10);
    QVERIFY(
        m_sim.setDevice(LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}, {"ack_delay_ms", delayMs}}}}));
    const QString path = writeFirmware(hexFile(29)); // 3 blocks
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{true});
    const QStringList again = run.statuses.filter(QStringLiteral("sent again"));
    QCOMPARE(again.filter(QStringLiteral("Packet 1 of 3 ")), again);
}

void TestTFTPUpdate::heldThreadSendsNoAcknowledgedBlock()
{
    // The method's thread is held while it reports a block (as when the
    // reader of its status lines stops reading) until the socket's thread
    // has ended the transfer: afterwards it sends no block again, neither
    // one acknowledged nor the last.
    const QString ip = simIp(10);
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}}}}));
    const QString path = writeFirmware(fileOfPackets(129));
    bool held = false;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&](const QString &status) {
                             if (held
                                 || !status.startsWith(QLatin1String("Status: Success, State: Send Data, "
                                                                     "Details - Packet 2 of 129")))
                                 return;
                             held = true;
                             QVERIFY(holdUntil([&] { return tftpState(m_sim, LOSES_ONE).value("complete").toBool(); }));
                             // Past every first wait of the blocks.
                             QThread::msleep(TFTPFirmwareUpdateInterface::RETRANSMIT_INITIAL_MS + 200);
                         });
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    QVERIFY(held);
    QCOMPARE(run.completions, QList<bool>{true});
    QVERIFY2(run.statuses.filter(QStringLiteral("sent again")).isEmpty(), qPrintable(run.statuses.join('\n')));
    QList<int> expected{0};
    for (int block = 1; block <= 129; ++block)
        expected.append(block);
    QList<int> blocks;
    for (const testnet::SimRecord &record : tftpReceived(m_sim, m_since, ip))
        blocks.append(record.data.startsWith(QByteArray::fromHex("0003"))
                          ? (quint8(record.data.at(2)) << 8) | quint8(record.data.at(3))
                          : 0);
    QCOMPARE(blocks, expected);
    for (int block = 1; block <= 129; ++block)
        QCOMPARE(run.statuses.count(
                     QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of 129 sent to %2")
                         .arg(block)
                         .arg(LOSES_ONE)),
                 1);
}

void TestTFTPUpdate::cancelEndsTheRun_data()
{
    QTest::addColumn<int>("packets");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("cancelAt"); // the status line that starts the cancel, empty: at once
    QTest::addColumn<QString>("cancelLine"); // the first device's line, or its beginning
    QTest::addColumn<bool>("error"); // an ERROR packet ends the transfer

    const QString device = QStringLiteral("IP:%1 Serial:%2").arg(simIp(10), LOSES_ONE);
    const QString ended = QStringLiteral("Status: Failed, State: Send Data, Details - Update cancelled for %1: the "
                                         "transfer was ended with TFTP error 0 after ")
                              .arg(device);
    QTest::newRow("while a block is repeated")
        << 5 << QJsonObject{{"silent_from", 3}} << repeatLine(3, 5, LOSES_ONE, 1)
        << ended + QStringLiteral("2 of 5 packets were acknowledged") << true;
    // Cancelled while the socket's thread sends blocks 66 to 100 on its own.
    QTest::newRow("while the socket answers")
        << 129 << QJsonObject{{"silent_from", 100}}
        << QStringLiteral("Status: Success, State: Send Data, Details - Packet 65 of 129 sent to %1").arg(LOSES_ONE)
        << ended << true;
    // The acknowledgement of the request arrives after the cancel: ERROR 0
    // goes to the port it came from.
    QTest::newRow("just after the write request")
        << 5 << QJsonObject{}
        << QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request Packet to %1")
               .arg(device)
        << QStringLiteral("Status: Failed, State: Write Request, Details - Update cancelled for %1 before the "
                          "transfer began")
               .arg(device)
        << true;
    QTest::newRow("during the write request")
        << 5 << QJsonObject{{"ignore_wrq", 1000}}
        << QStringLiteral("Status: Success, State: Write Request, Details: Sending Write Request Packet to %1")
               .arg(device)
        << QStringLiteral("Status: Failed, State: Write Request, Details - Update cancelled for %1 before the "
                          "transfer began")
               .arg(device)
        << false;
    QTest::newRow("before the run began")
        << 5 << QJsonObject{} << QString()
        << QStringLiteral("Status: Failed, State: Input sanitization, Details - Update cancelled for %1 before it "
                          "was started")
               .arg(device)
        << false;
}

void TestTFTPUpdate::cancelEndsTheRun()
{
    // A cancel ends the transfer with an ERROR packet (RFC 1350), after
    // which the device gets nothing; the device and those still queued are
    // reported cancelled and failed.
    QFETCH(int, packets);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, cancelAt);
    QFETCH(QString, cancelLine);
    QFETCH(bool, error);
    const QString ip = simIp(10);
    fault.insert("version_location", "0x14");
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", fault}}));
    const QString path = writeFirmware(fileOfPackets(packets));

    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        // As the task layer asks: queued into the method's thread.
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&method, cancelAt](const QString &status) {
                             if (status.startsWith(cancelAt) && !cancelAt.isEmpty())
                                 QMetaObject::invokeMethod(&method, &TFTPFirmwareUpdateInterface::abort,
                                                           Qt::QueuedConnection);
                         });
        method.updateFirmwareMulti({{ip, LOSES_ONE}, {simIp(0), PLAIN}}, path);
        if (cancelAt.isEmpty())
            method.abort();
    });
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{false});
    // The first device's line (its beginning where the count varies), then the queued one's.
    const QStringList cancelled = run.statuses.filter(QStringLiteral("Update cancelled"));
    QCOMPARE(cancelled.size(), 2);
    QVERIFY2(cancelled.at(0).startsWith(cancelLine), qPrintable(all));
    QCOMPARE(cancelled.at(1), QStringLiteral("Status: Failed, State: Input sanitization, Details - Update cancelled "
                                             "for IP:%1 Serial:%2 before it was started")
                                  .arg(simIp(0), PLAIN));
    QVERIFY2(!all.contains(QStringLiteral("Discovering device")), qPrintable(all));
    QCOMPARE(run.statuses.mid(run.statuses.size() - 3),
             (QStringList{SUMMARY_START, QStringLiteral("Status: Failed, Devices with errors:7F100009  7F100001  "),
                          SUMMARY_END}));

    // At the device: the ERROR last, and no data block after it.
    const QList<testnet::SimRecord> received = tftpReceived(m_sim, m_since, ip);
    const QByteArray cancelError = QByteArray::fromHex("00050000") + QByteArray("Update cancelled\0", 17);
    qsizetype errors = 0;
    for (const testnet::SimRecord &record : received)
        errors += record.data == cancelError ? 1 : 0;
    QCOMPARE(errors, qsizetype(error ? 1 : 0));
    if (error)
        FW_COMPARE_BYTES(received.last().data, cancelError);
    if (cancelAt.isEmpty())
        QVERIFY(received.isEmpty());
    QVERIFY(tftpReceived(m_sim, m_since, simIp(0)).isEmpty());
}

void TestTFTPUpdate::cancelCountsWhatTheSocketGot()
{
    // Cancelled while the socket's thread has sent blocks 2 to 100 on its
    // own and this thread has counted none of them: the line gives the
    // count the device acknowledged.
    const QString ip = simIp(10);
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}, {"silent_from", 100}}}}));
    const QString path = writeFirmware(fileOfPackets(129));
    // The device keeps the blocks of earlier runs: only this run's count.
    const qsizetype earlier = tftpState(m_sim, LOSES_ONE).value("blocks").toArray().size();
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        cancelOnceDone(method, 129, [&] {
            const QJsonArray blocks = tftpState(m_sim, LOSES_ONE).value("blocks").toArray();
            for (qsizetype i = earlier; i < blocks.size(); ++i) {
                if (blocks.at(i).toInt() == 100)
                    return true;
            }
            return false;
        });
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{false});
    const QStringList cancelled = run.statuses.filter(QStringLiteral("Update cancelled"));
    QCOMPARE(cancelled,
             (QStringList{QStringLiteral("Status: Failed, State: Send Data, Details - Update cancelled for "
                                         "IP:%1 Serial:%2: the transfer was ended with TFTP error 0 after "
                                         "99 of 129 packets were acknowledged")
                              .arg(ip, LOSES_ONE)}));
    const QByteArray cancelError = QByteArray::fromHex("00050000") + QByteArray("Update cancelled\0", 17);
    FW_COMPARE_BYTES(tftpReceived(m_sim, m_since, ip).last().data, cancelError);
}

void TestTFTPUpdate::cancelCountsTheAcknowledgementBeforeTheError()
{
    // Cancelled while the socket's thread has a block out: its
    // acknowledgement arrives before the ERROR leaves, and the line counts
    // it, as many as the device acknowledged before the ERROR reached it.
    const QString ip = simIp(10);
    QVERIFY(m_sim.setDevice(LOSES_ONE, {{"tftp", QJsonObject{{"version_location", "0x14"}}}}));
    const QString path = writeFirmware(fileOfPackets(2000));
    const qint64 since = m_sim.mark(true);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        cancelAtPacket(method, 65);
        method.updateFirmware(ip, QStringList{LOSES_ONE}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{false});
    const int acknowledged = acknowledgedBeforeError(m_sim.log({{"log", "wire"}, {"since", since}}), ip);
    QVERIFY2(acknowledged >= 64 && acknowledged < 2000, qPrintable(QString::number(acknowledged)));
    QCOMPARE(cancelledAfter(run.statuses), acknowledged);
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
