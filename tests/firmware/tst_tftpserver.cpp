#include "FirmwareUpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

using namespace fwtest;

namespace {

const QString SERIAL = QStringLiteral("7F100001");
const QString TFTPD = QStringLiteral("/usr/sbin/in.tftpd");
// Debian's atftpd conflicts with tftpd-hpa: scripts/install-deps.sh unpacks
// it here without installing it.
const QString ATFTPD_PATH = QStringLiteral("/opt/vexa-test-peers/atftpd/usr/sbin/atftpd");
const QString NFT = QStringLiteral("/usr/sbin/nft");

enum Server {
    HPA, // tftpd-hpa
    ATFTPD,
};

// A program the test needs: missing fails the test on CI, else skips it.
bool needed(const QString &path, const char *what, QString *why)
{
    if (QFile::exists(path))
        return true;
    *why = QStringLiteral("%1 missing (%2; scripts/install-deps.sh)").arg(path, QLatin1String(what));
    return false;
}

} // namespace

// The transfer against two standard servers started in the device namespace
// of the test network: Debian's tftpd-hpa and atftpd. They answer from a
// transfer port of their own and complete a file only when a block shorter
// than 512 bytes arrives. The simulator answers only the rediscovery (Vexa
// port). nftables in the device namespace loses chosen datagrams.
class TestTFTPServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void transfer_data();
    void transfer();
    void refusedWriteEndsAtOnce();
    void lostDatagram_data();
    void lostDatagram();
    void lostFinalAck_data();
    void lostFinalAck();
    void waitAdaptsAfterALostFirstAnswer_data();
    void waitAdaptsAfterALostFirstAnswer();
    void heldThreadSendsNoAcknowledgedBlock_data();
    void heldThreadSendsNoAcknowledgedBlock();
    void cancelledRequestStopsTheServer_data();
    void cancelledRequestStopsTheServer();
    void cancelCountsWhatTheServerAcknowledged_data();
    void cancelCountsWhatTheServerAcknowledged();
    void cancelCountsTheAcknowledgementBeforeTheError_data();
    void cancelCountsTheAcknowledgementBeforeTheError();
    void noServiceRefusesTheRequest();
    void serverGoneMidTransfer_data();
    void serverGoneMidTransfer();
    void longRoundTripSendsEachBlockOnce();

private:
    bool serverListening();
    // (Re)starts the server; `retransmitUs` 0 keeps its own default.
    bool startServer(int retransmitUs, Server server = HPA);
    // True once the server is gone and its port free.
    bool stopServer();
    // Kills the server and the transfers it runs, as a crash would; true
    // once its port is free.
    bool killServer();
    // Runs a command in the device namespace; true when it ended 0.
    bool inDeviceNamespace(const QStringList &command, const QByteArray &input = QByteArray());
    // Drops the first `times` datagrams whose UDP payload begins with the 4
    // bytes `head`: those the server sends when `outgoing`, else those it
    // gets. Each `rule` name holds a drop of its own.
    bool dropDatagrams(bool outgoing, quint32 head, int times, const QString &rule = QString());
    bool clearDrops();
    // Datagrams on the wire since `since` between us and the server: those
    // it sent when `fromServer`, else those we sent it.
    QList<testnet::SimRecord> onWire(qint64 since, bool fromServer);
    // The block numbers of the data blocks we sent the server since `since`.
    QList<int> blocksSent(qint64 since);

    testnet::SimulatorClient m_sim;
    QProcess m_server;
    int m_retransmitUs = -1;
    Server m_kind = HPA;
    QString m_root;
    QTemporaryDir m_dir;
};

bool TestTFTPServer::serverListening()
{
    QProcess ss;
    ss.start(QStringLiteral("ip"),
             {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
              QStringLiteral("ss"), QStringLiteral("-uln")});
    if (!ss.waitForFinished(5000))
        return false;
    return QString::fromLocal8Bit(ss.readAllStandardOutput()).contains(simIp(0) + QStringLiteral(":69"));
}

void TestTFTPServer::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    if (!needed(TFTPD, "Debian package tftpd-hpa", &why) || !needed(ATFTPD_PATH, "Debian package atftpd, unpacked", &why)
        || !needed(NFT, "Debian package nftables", &why)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    m_root = testnet::scratchDir() + QStringLiteral("/tftproot");
    QVERIFY(QDir().mkpath(m_root));
    QVERIFY(QFile::setPermissions(m_root,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY(startServer(0));
}

bool TestTFTPServer::startServer(int retransmitUs, Server server)
{
    if (m_retransmitUs == retransmitUs && m_kind == server && m_server.state() == QProcess::Running)
        return true;
    if (!stopServer())
        return false;
    QStringList args{QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS")};
    if (server == HPA) {
        // Foreground, allow creating files, chroot to the root folder, stay
        // root (the scratch folder belongs to root), listen on the device
        // address only.
        args << TFTPD << QStringLiteral("-L") << QStringLiteral("-c") << QStringLiteral("-s") << QStringLiteral("-u")
             << QStringLiteral("root") << QStringLiteral("-a") << simIp(0) + QStringLiteral(":69");
        if (retransmitUs > 0)
            args << QStringLiteral("--retransmit") << QString::number(retransmitUs);
    } else {
        // Standalone in the foreground, its own 5 s retry time-out.
        args << ATFTPD_PATH << QStringLiteral("--daemon") << QStringLiteral("--no-fork") << QStringLiteral("--user")
             << QStringLiteral("root") << QStringLiteral("--group") << QStringLiteral("root")
             << QStringLiteral("--bind-address") << simIp(0) << QStringLiteral("--port") << QStringLiteral("69")
             << QStringLiteral("--logfile") << QStringLiteral("-");
        if (retransmitUs > 0)
            args << QStringLiteral("--retry-timeout") << QString::number(qMax(1, retransmitUs / 1000000));
    }
    args << m_root;
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("ip"), args);
    if (!m_server.waitForStarted(5000)) {
        qWarning("%s", qPrintable(m_server.errorString()));
        return false;
    }
    if (!QTest::qWaitFor([&] { return serverListening() || m_server.state() != QProcess::Running; }, 5000)
        || m_server.state() != QProcess::Running) {
        qWarning("tftpd did not start listening: %s", m_server.readAll().constData());
        return false;
    }
    m_retransmitUs = retransmitUs;
    m_kind = server;
    return true;
}

bool TestTFTPServer::stopServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    // The port is free again before the next server binds it.
    if (!QTest::qWaitFor([&] { return !serverListening(); }, 5000)) {
        qWarning("UDP port 69 of the device still open after the server ended");
        return false;
    }
    return true;
}

bool TestTFTPServer::killServer()
{
    const qint64 pid = m_server.processId();
    if (pid <= 0)
        return false;
    // tftpd-hpa runs each transfer in a child of its own.
    QList<qint64> pids{pid};
    for (qsizetype i = 0; i < pids.size(); ++i) {
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pids.at(i)));
        if (children.open(QIODevice::ReadOnly)) {
            for (const QByteArray &child : children.readAll().split(' ')) {
                if (child.trimmed().toLongLong() > 0)
                    pids.append(child.trimmed().toLongLong());
            }
        }
    }
    for (qsizetype i = pids.size() - 1; i >= 0; --i)
        ::kill(pid_t(pids.at(i)), SIGKILL);
    m_server.waitForFinished(3000);
    m_retransmitUs = -1;
    return QTest::qWaitFor([&] { return !serverListening(); }, 5000);
}

bool TestTFTPServer::inDeviceNamespace(const QStringList &command, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("ip"),
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"),
                              qEnvironmentVariable("VEXA_TESTNET_SIM_NS")}
                      + command);
    if (!process.waitForStarted(5000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s: %s", qPrintable(command.join(' ')), process.readAll().constData());
        return false;
    }
    return true;
}

bool TestTFTPServer::dropDatagrams(bool outgoing, quint32 head, int times, const QString &rule)
{
    // One set per drop, filled with the client's address as it is used.
    const QString peer = outgoing ? QStringLiteral("ip daddr") : QStringLiteral("ip saddr");
    const QString match = QStringLiteral("%1 %2 udp sport != 6038 udp dport != 6038 @th,64,32 0x%3")
                              .arg(peer, testnet::localIp())
                              .arg(head, 8, 16, QLatin1Char('0'));
    const QString set = QStringLiteral("dropped") + rule;
    QString rules = QStringLiteral("table inet vexa_loss {\n");
    for (int i = 1; i <= times; ++i)
        rules += QStringLiteral("  set %1%2 { type ipv4_addr; flags dynamic; }\n").arg(set).arg(i);
    rules += QStringLiteral("  chain lose%1 { type filter hook %2 priority 0; policy accept;\n")
                 .arg(rule, outgoing ? QStringLiteral("output") : QStringLiteral("input"));
    rules += QStringLiteral("    %1 %2 @%3%4 accept\n").arg(match, peer, set).arg(times);
    for (int i = times - 1; i >= 1; --i)
        rules += QStringLiteral("    %1 %2 @%3%4 add @%3%5 { %2 } drop\n").arg(match, peer, set).arg(i).arg(i + 1);
    rules += QStringLiteral("    %1 add @%2 { %3 } drop\n  }\n}\n").arg(match, set + QLatin1Char('1'), peer);
    return inDeviceNamespace({NFT, QStringLiteral("-f"), QStringLiteral("-")}, rules.toUtf8());
}

QList<testnet::SimRecord> TestTFTPServer::onWire(qint64 since, bool fromServer)
{
    const QString server = simIp(0);
    const QString client = testnet::localIp();
    QList<testnet::SimRecord> out;
    for (const testnet::SimRecord &record : m_sim.log({{"log", "wire"},
                                                       {"since", since},
                                                       {"src", fromServer ? server : client},
                                                       {"dst", fromServer ? client : server}})) {
        if (record.sport != 6038 && record.dport != 6038)
            out.append(record);
    }
    return out;
}

QList<int> TestTFTPServer::blocksSent(qint64 since)
{
    QList<int> blocks;
    for (const testnet::SimRecord &record : onWire(since, false)) {
        if (record.data.startsWith(QByteArray::fromHex("0003")) && record.data.size() >= 4)
            blocks.append((quint8(record.data.at(2)) << 8) | quint8(record.data.at(3)));
    }
    return blocks;
}

bool TestTFTPServer::clearDrops()
{
    return inDeviceNamespace({NFT, QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"),
                              QStringLiteral("vexa_loss")});
}

void TestTFTPServer::cleanupTestCase()
{
    QVERIFY(stopServer());
}

void TestTFTPServer::transfer_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("retransmitUs"); // the server's, 0 for its default
    QTest::addColumn<int>("pauseMs"); // the client's pause before the first block

    QTest::newRow("1288 bytes: 512 + 512 + 264") << 29 << 1288 << 0 << 0;
    QTest::newRow("1024 bytes: ends with an empty block") << 23 << 1024 << 0 << 0;
    QTest::newRow("8812 bytes: 18 blocks") << 200 << 8812 << 0 << 0;
    // More blocks than the socket answers between two it hands on.
    QTest::newRow("65924 bytes: 129 blocks") << 1498 << 65924 << 0 << 0;
    // The server repeats its acknowledgement of the write request while the
    // client waits, and every repeat reaches the client during the transfer.
    QTest::newRow("short retransmit, paused client") << 200 << 8812 << 20000 << 70;
    QTest::newRow("short retransmit, paused client, 129 blocks") << 1498 << 65924 << 20000 << 70;
}

void TestTFTPServer::transfer()
{
    QFETCH(int, records);
    QFETCH(int, length);
    QFETCH(int, retransmitUs);
    QFETCH(int, pauseMs);
    QVERIFY(startServer(retransmitUs));
    const qint64 since = m_sim.mark(true);

    const QByteArray file = hexFile(records);
    QCOMPARE(file.size(), qsizetype(length));
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("firmware%1.hex").arg(records), file);

    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        // Called in the method's thread just before the first block goes out.
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [pauseMs](const QString &status) {
                             if (pauseMs > 0
                                 && status.startsWith(QLatin1String("Status: Success, State: Send Data, "
                                                                    "Details: Entering state")))
                                 QThread::msleep(pauseMs);
                         });
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    const int packets = length / 512 + 1;
    QVERIFY2(run.statuses.contains(QStringLiteral("Status: Success, State: Send Data State, Details - Firmware "
                                                  "update completed - 100% for %1 : %2")
                                       .arg(simIp(0), SERIAL)),
             qPrintable(run.statuses.join('\n')));
    // Every packet reported once, in order.
    QStringList sent;
    for (const QString &status : run.statuses) {
        if (status.startsWith(QLatin1String("Status: Success, State: Send Data, Details - Packet ")))
            sent.append(status);
    }
    QCOMPARE(sent.size(), packets);
    for (int i = 0; i < packets; ++i)
        QCOMPARE(sent.at(i),
                 QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                     .arg(i + 1)
                     .arg(packets)
                     .arg(SERIAL));
    QCOMPARE(run.completions, QList<bool>{true});
    // The server's own acknowledgements as the wire saw them: with the
    // pause, repeats of the first one.
    int firstAcks = 0;
    for (const testnet::SimRecord &record :
         m_sim.log({{"log", "wire"}, {"since", since}, {"src", simIp(0)}, {"dst", testnet::localIp()}})) {
        if (record.data == QByteArray::fromHex("00040000"))
            ++firstAcks;
    }
    if (pauseMs > 0)
        QVERIFY2(firstAcks > 1, qPrintable(QString::number(firstAcks)));
    else
        QCOMPARE(firstAcks, 1);

    // The server stored exactly the file (LF line ends pass netascii unchanged).
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::refusedWriteEndsAtOnce()
{
    QVERIFY(startServer(0));
    // A folder where the file would go: the server answers the write
    // request with an ERROR packet, and the device fails with its reason.
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    QVERIFY(QDir().mkpath(stored));
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("refused.hex"), hexFile(29));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QDir(stored).removeRecursively();
    QCOMPARE(run.completions, QList<bool>{false});
    const QString all = run.statuses.join('\n');
    // tftpd-hpa sends the system's reason with code 0 ("not defined").
    QVERIFY2(all.contains(QStringLiteral("Status: Failed, State: Write Request, Details - Device IP:%1 Serial:%2 "
                                         "ended the transfer with TFTP error 0: Is a directory")
                              .arg(simIp(0), SERIAL)),
             qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("Reached max number of retries")), qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("Packet 1 of")));
}

void TestTFTPServer::lostDatagram_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("outgoing"); // lost on the way from the server
    QTest::addColumn<quint32>("head"); // the datagram's first 4 bytes
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("repeats"); // lines of blocks sent again, in order
    QTest::addColumn<int>("firstWaits"); // full first waits that may run out, -1: not looked at

    // Block 5 leaves the socket's thread in answer to the acknowledgement of
    // block 4, which the state machine does not see; the server waits 1 s
    // (tftpd-hpa) or 5 s (atftpd) before it repeats that acknowledgement.
    const QStringList block5{repeatLine(5, 18, SERIAL, 1)};
    QTest::newRow("tftpd-hpa, block 5 lost") << int(HPA) << false << 0x00030005u << 1 << block5 << 1;
    QTest::newRow("atftpd, block 5 lost") << int(ATFTPD) << false << 0x00030005u << 1 << block5 << 1;
    // atftpd answers the first repeat of block 3 with an acknowledgement of
    // its own and then repeats it only after 5 s without a datagram: the
    // backed-off repeats give it that silence.
    QTest::newRow("atftpd, acknowledgement of block 3 lost twice")
        << int(ATFTPD) << true << 0x00040003u << 2
        << QStringList{repeatLine(3, 18, SERIAL, 1), repeatLine(3, 18, SERIAL, 2), repeatLine(3, 18, SERIAL, 3),
                       repeatLine(3, 18, SERIAL, 4)}
        << -1;
}

void TestTFTPServer::lostDatagram()
{
    QFETCH(int, server);
    QFETCH(bool, outgoing);
    QFETCH(quint32, head);
    QFETCH(int, times);
    QFETCH(QStringList, repeats);
    QFETCH(int, firstWaits);
    QVERIFY(startServer(0, Server(server)));
    QVERIFY(dropDatagrams(outgoing, head, times));
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const QByteArray file = hexFile(200); // 18 blocks
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("lost.hex"), file);
    TimeoutRecorder timeouts;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        timeouts.watch(method);
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(clearDrops());
    const QString all = run.statuses.join('\n');
    QVERIFY2(run.completions == QList<bool>{true}, qPrintable(all));
    if (firstWaits >= 0) {
        const QString problem = lostBlockWaitProblem(timeouts.intervals, firstWaits);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    const QStringList sentAgain = run.statuses.filter(QStringLiteral("sent again"));
    // atftpd may take an earlier repeat than the row names.
    QVERIFY2(!sentAgain.isEmpty() && (firstWaits < 0 || sentAgain.size() == repeats.size()),
             qPrintable(sentAgain.join('\n')));
    QCOMPARE(sentAgain, repeats.mid(0, sentAgain.size()));
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::lostFinalAck_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("times"); // final acknowledgements lost
    QTest::addColumn<int>("sends"); // of the last block

    // atftpd ends its transfer with its final acknowledgement; tftpd-hpa
    // answers one repeat of the last block, then ends. The next repeat
    // draws ICMP port unreachable from the closed transfer port.
    QTest::newRow("atftpd, final ACK lost") << int(ATFTPD) << 1 << 2;
    QTest::newRow("tftpd-hpa, final ACK lost twice") << int(HPA) << 2 << 3;
}

void TestTFTPServer::lostFinalAck()
{
    // The server stored the whole file and closed its transfer port: the
    // first repeat that draws its ICMP error hands over to the rediscovery,
    // whose version check decides.
    QFETCH(int, server);
    QFETCH(int, times);
    QFETCH(int, sends);
    QVERIFY(startServer(0, Server(server)));
    QVERIFY(dropDatagrams(true, 0x00040012u, times)); // ACK of block 18
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const qint64 since = m_sim.mark(true);
    const QByteArray file = hexFile(200); // 18 blocks
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("lastack.hex"), file);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(clearDrops());
    const QString all = run.statuses.join('\n');
    QVERIFY2(run.completions == QList<bool>{true}, qPrintable(all));
    const QString handover =
        QStringLiteral("Status: Timeout, State: Send Data, Details - Packet 18 of 18 to %1 was not "
                       "acknowledged, and its repeat drew ICMP port unreachable from %2: the "
                       "transfer had ended there; the device may have stored the whole file, "
                       "its version after the restart decides")
            .arg(SERIAL, simIp(0));
    const qsizetype discovering = run.statuses.indexOf(
        QStringLiteral("Status: Success, State: Discover device, Details - Discovering device %1").arg(SERIAL));
    QVERIFY2(discovering > 0 && run.statuses.at(discovering - 1) == handover, qPrintable(all));
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")).size(), sends - 1);
    QCOMPARE(blocksSent(since).count(18), sends);
    QVERIFY(all.contains(QStringLiteral("Device discovered")));
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::waitAdaptsAfterALostFirstAnswer_data()
{
    QTest::addColumn<int>("server");

    // tftpd-hpa repeats the lost acknowledgement of the request after 1 s,
    // which gives a round trip of a second; atftpd makes us repeat the
    // request, which gives none (Karn's rule).
    QTest::newRow("tftpd-hpa") << int(HPA);
    QTest::newRow("atftpd") << int(ATFTPD);
}

void TestTFTPServer::waitAdaptsAfterALostFirstAnswer()
{
    // The blocks the socket's thread sends once give the round trip: block
    // 70, lost, goes again after the wait they give, not after the bound.
    QFETCH(int, server);
    QVERIFY(startServer(0, Server(server)));
    QVERIFY(dropDatagrams(true, 0x00040000u, 1, QStringLiteral("ack")));
    QVERIFY(dropDatagrams(false, 0x00030046u, 1, QStringLiteral("data")));
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const QByteArray file = fileOfPackets(129);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("adapts.hex"), file);
    FirstRepeat repeat;
    qsizetype dataExpiries = -1;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&](const QString &status) {
                             if (status.contains(QLatin1String("Details: Entering state")))
                                 dataExpiries = repeat.timeouts.intervals.size();
                         });
        repeat.watch(method);
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(clearDrops());
    const QString all = run.statuses.join('\n');
    QVERIFY2(run.completions == QList<bool>{true}, qPrintable(all));
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")), QStringList{repeatLine(70, 129, SERIAL, 1)});
    QVERIFY(dataExpiries >= 0 && repeat.expiries > dataExpiries);
    const QString longer = repeat.longerWait(dataExpiries);
    QVERIFY2(longer.isEmpty(), qPrintable(longer));
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::heldThreadSendsNoAcknowledgedBlock_data()
{
    QTest::addColumn<int>("server");
    QTest::newRow("tftpd-hpa") << int(HPA);
    QTest::newRow("atftpd") << int(ATFTPD);
}

void TestTFTPServer::heldThreadSendsNoAcknowledgedBlock()
{
    // The method's thread is held while it reports a block until the
    // socket's thread has had the last block acknowledged: afterwards it
    // sends no block again.
    QFETCH(int, server);
    QVERIFY(startServer(0, Server(server)));
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const qint64 since = m_sim.mark(true);
    const QByteArray file = fileOfPackets(129);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("held.hex"), file);
    bool held = false;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&](const QString &status) {
                             if (held
                                 || !status.startsWith(
                                     QLatin1String("Status: Success, State: Send Data, Details - Packet 2 of 129")))
                                 return;
                             held = true;
                             // The server acknowledges the last block once it has stored it.
                             QVERIFY(holdUntil([&] { return QFileInfo(stored).size() >= file.size(); }));
                             QThread::msleep(TFTPFirmwareUpdateInterface::RETRANSMIT_INITIAL_MS + 200);
                         });
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(held);
    QVERIFY2(run.completions == QList<bool>{true}, qPrintable(run.statuses.join('\n')));
    QVERIFY(run.statuses.filter(QStringLiteral("sent again")).isEmpty());
    // No block twice on the wire (a loaded machine's capture may miss a
    // frame, never add one).
    const QList<int> blocks = blocksSent(since);
    QVERIFY(!blocks.isEmpty());
    for (qsizetype i = 1; i < blocks.size(); ++i)
        QVERIFY2(blocks.at(i) > blocks.at(i - 1), qPrintable(QStringLiteral("block %1 after block %2")
                                                                  .arg(blocks.at(i))
                                                                  .arg(blocks.at(i - 1))));
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::cancelledRequestStopsTheServer_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("retransmitUs"); // the server's repeat of its acknowledgement
    QTest::newRow("tftpd-hpa") << int(HPA) << 200000;
    QTest::newRow("atftpd") << int(ATFTPD) << 1000000;
}

void TestTFTPServer::cancelledRequestStopsTheServer()
{
    // Cancelled after the request went, before its acknowledgement came:
    // the acknowledgement is answered with ERROR 0 at the server's transfer
    // id, and the server repeats it no more.
    QFETCH(int, server);
    QFETCH(int, retransmitUs);
    QVERIFY(startServer(retransmitUs, Server(server)));
    QFile::remove(m_root + QStringLiteral("/firmware"));
    const qint64 since = m_sim.mark(true);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("cancel.hex"), hexFile(200));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&method](const QString &status) {
                             if (status.contains(QLatin1String("Sending Write Request Packet")))
                                 QMetaObject::invokeMethod(&method, &TFTPFirmwareUpdateInterface::abort,
                                                           Qt::QueuedConnection);
                         });
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{false});
    QVERIFY2(all.contains(QStringLiteral("Status: Failed, State: Write Request, Details - Update cancelled for IP:%1 "
                                         "Serial:%2 before the transfer began")
                              .arg(simIp(0), SERIAL)),
             qPrintable(all));
    // Three of the server's repeat intervals.
    QTest::qWait(3 * retransmitUs / 1000 + 200);
    QList<quint16> ackPorts;
    for (const testnet::SimRecord &record : onWire(since, true)) {
        if (record.data == QByteArray::fromHex("00040000"))
            ackPorts.append(record.sport);
    }
    QCOMPARE(ackPorts.size(), 1);
    const QList<testnet::SimRecord> sent = onWire(since, false);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last().dport, ackPorts.first());
    FW_COMPARE_BYTES(sent.last().data, QByteArray::fromHex("00050000") + QByteArray("Update cancelled\0", 17));
}

void TestTFTPServer::cancelCountsWhatTheServerAcknowledged_data()
{
    QTest::addColumn<int>("server");
    QTest::newRow("tftpd-hpa") << int(HPA);
    QTest::newRow("atftpd") << int(ATFTPD);
}

void TestTFTPServer::cancelCountsWhatTheServerAcknowledged()
{
    // Block 100 never arrives. Cancelled once the socket's thread has sent
    // it, while this thread has counted no block: the line gives the 99 the
    // server acknowledged.
    QFETCH(int, server);
    QVERIFY(startServer(0, Server(server)));
    QVERIFY(dropDatagrams(false, 0x00030064u, 8));
    QFile::remove(m_root + QStringLiteral("/firmware"));
    const qint64 since = m_sim.mark(true);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("count.hex"), fileOfPackets(129));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        cancelOnceDone(method, 129, [&] { return blocksSent(since).contains(100); });
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(clearDrops());
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(run.statuses.filter(QStringLiteral("Update cancelled")),
             QStringList{QStringLiteral("Status: Failed, State: Send Data, Details - Update cancelled for IP:%1 "
                                        "Serial:%2: the transfer was ended with TFTP error 0 after 99 of 129 packets "
                                        "were acknowledged")
                             .arg(simIp(0), SERIAL)});
    const QList<testnet::SimRecord> sent = onWire(since, false);
    FW_COMPARE_BYTES(sent.last().data, QByteArray::fromHex("00050000") + QByteArray("Update cancelled\0", 17));
}

void TestTFTPServer::cancelCountsTheAcknowledgementBeforeTheError_data()
{
    QTest::addColumn<int>("server");
    QTest::newRow("tftpd-hpa") << int(HPA);
    QTest::newRow("atftpd") << int(ATFTPD);
}

void TestTFTPServer::cancelCountsTheAcknowledgementBeforeTheError()
{
    // Cancelled while the socket's thread has a block out: the server's
    // acknowledgement of it comes before the ERROR leaves, and the line
    // counts every block the server acknowledged before the ERROR reached it.
    QFETCH(int, server);
    QVERIFY(startServer(0, Server(server)));
    QFile::remove(m_root + QStringLiteral("/firmware"));
    const qint64 since = m_sim.mark(true);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("count.hex"), fileOfPackets(4000));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        cancelAtPacket(method, 65);
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QCOMPARE(run.completions, QList<bool>{false});
    const int acknowledged = acknowledgedBeforeError(m_sim.log({{"log", "wire"}, {"since", since}}), simIp(0));
    QVERIFY2(acknowledged >= 64 && acknowledged < 4000, qPrintable(QString::number(acknowledged)));
    QCOMPARE(cancelledAfter(run.statuses), acknowledged);
}

void TestTFTPServer::noServiceRefusesTheRequest()
{
    // No server on port 69: the write request draws ICMP port unreachable,
    // which ends the device at once with the reason.
    QVERIFY(stopServer());
    m_retransmitUs = -1;
    const qint64 since = m_sim.mark(true);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("noservice.hex"), hexFile(29));
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{false});
    QVERIFY2(run.statuses.contains(QStringLiteral("Status: Failed, State: Write Request, Details - Write request to "
                                                  "IP:%1 Serial:%2 was refused: ICMP port unreachable from %1")
                                       .arg(simIp(0), SERIAL)),
             qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("Reached max number of retries")), qPrintable(all));
    QCOMPARE(onWire(since, false).size(), 1);
}

void TestTFTPServer::serverGoneMidTransfer_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<bool>("restart"); // a new server listens on port 69 again

    QTest::newRow("tftpd-hpa crashed") << int(HPA) << false;
    QTest::newRow("atftpd crashed") << int(ATFTPD) << false;
    QTest::newRow("tftpd-hpa restarted") << int(HPA) << true;
    QTest::newRow("atftpd restarted") << int(ATFTPD) << true;
}

void TestTFTPServer::serverGoneMidTransfer()
{
    // Block 50 is lost and the server crashes (or restarts) before it comes
    // again: its repeat to the transfer id draws ICMP port unreachable, and
    // the device fails at once with the reason.
    QFETCH(int, server);
    QFETCH(bool, restart);
    QVERIFY(startServer(0, Server(server)));
    QVERIFY(dropDatagrams(false, 0x00030032u, 1));
    QFile::remove(m_root + QStringLiteral("/firmware"));
    const qint64 since = m_sim.mark(true);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("gone.hex"), fileOfPackets(129));
    bool held = false;
    bool killed = false;
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [&](const QString &status) {
                             if (held
                                 || !status.startsWith(QLatin1String("Status: Success, State: Send Data, "
                                                                     "Details - Packet 1 of 129")))
                                 return;
                             held = true;
                             QTimer::singleShot(0, &method, [&] {
                                 QVERIFY(holdUntil([&] { return blocksSent(since).contains(50); }));
                                 killed = killServer() && (!restart || startServer(0, Server(server)));
                             });
                         });
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    QVERIFY(clearDrops());
    QVERIFY(killed);
    const QString all = run.statuses.join('\n');
    QCOMPARE(run.completions, QList<bool>{false});
    QVERIFY2(run.statuses.contains(QStringLiteral("Status: Failed, State: Send Data, Details - Packet 50 of 129 unable "
                                                  "to send to %1: ICMP port unreachable from %2")
                                       .arg(SERIAL, simIp(0))),
             qPrintable(all));
    QCOMPARE(run.statuses.filter(QStringLiteral("sent again")), QStringList{repeatLine(50, 129, SERIAL, 1)});
    QCOMPARE(blocksSent(since).count(50), 2);
    QVERIFY(!all.contains(QStringLiteral("Discovering device")));
}

void TestTFTPServer::longRoundTripSendsEachBlockOnce()
{
    // tftpd-hpa behind a relay that delays every datagram 600..900 ms each
    // way: the request's round trip of well over 1 s sets the first wait,
    // and the blocks go once.
    QVERIFY(stopServer());
    m_retransmitUs = -1;
    const QString ns = qEnvironmentVariable("VEXA_TESTNET_SIM_NS");
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(QStringLiteral("ip"),
                 {QStringLiteral("netns"), QStringLiteral("exec"), ns, TFTPD, QStringLiteral("-L"),
                  QStringLiteral("-c"), QStringLiteral("-s"), QStringLiteral("-u"), QStringLiteral("root"),
                  QStringLiteral("-a"), QStringLiteral("127.0.0.1:69"), m_root});
    QProcess relay;
    relay.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), ns, QStringLiteral("python3"),
                 qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/firmware/tftp_delay_relay.py"),
                 simIp(0), QStringLiteral("127.0.0.1"), QStringLiteral("600"), QStringLiteral("900")});
    const auto stop = qScopeGuard([&] {
        for (QProcess *process : {&relay, &server}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    });
    QVERIFY(server.waitForStarted(5000) && relay.waitForStarted(5000));
    QVERIFY2(QTest::qWaitFor([&] { return relay.canReadLine() || relay.state() != QProcess::Running; }, 10000)
                 && relay.readLine().trimmed() == "ready",
             relay.readAllStandardError().constData());
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const QByteArray file = hexFile(100); // 9 blocks
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("slow.hex"), file);
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmware(simIp(0), QStringList{SERIAL}, QString(), path);
    });
    const QString all = run.statuses.join('\n');
    QVERIFY2(run.completions == QList<bool>{true}, qPrintable(all));
    // Only the first block may go twice, before a round trip is known.
    const QStringList again = run.statuses.filter(QStringLiteral("sent again"));
    QCOMPARE(again.filter(QStringLiteral("Packet 1 of 9 ")), again);
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

QTEST_GUILESS_MAIN(TestTFTPServer)
#include "tst_tftpserver.moc"
