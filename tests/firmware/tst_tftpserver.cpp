#include "FirmwareUpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace fwtest;

namespace {

const QString SERIAL = QStringLiteral("7F100001");
const QString TFTPD = QStringLiteral("/usr/sbin/in.tftpd");

} // namespace

// The transfer against Debian's tftpd-hpa, an RFC 1350 server started in the
// device namespace of the test network: it answers from a transfer port of
// its own and completes a file only when a block shorter than 512 bytes
// arrives. The simulator answers only the rediscovery (Vexa port).
class TestTFTPServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void transfer_data();
    void transfer();
    void refusedWriteEndsAtOnce();

private:
    bool serverListening();
    // (Re)starts the server; `retransmitUs` 0 keeps its own default.
    bool startServer(int retransmitUs);
    void stopServer();

    testnet::SimulatorClient m_sim;
    QProcess m_server;
    int m_retransmitUs = -1;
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
    if (!QFile::exists(TFTPD)) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL("in.tftpd not installed (Debian package tftpd-hpa)");
        QSKIP("in.tftpd not installed (Debian package tftpd-hpa)");
    }
    m_root = testnet::scratchDir() + QStringLiteral("/tftproot");
    QVERIFY(QDir().mkpath(m_root));
    QVERIFY(QFile::setPermissions(m_root,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY(startServer(0));
}

bool TestTFTPServer::startServer(int retransmitUs)
{
    if (m_retransmitUs == retransmitUs && m_server.state() == QProcess::Running)
        return true;
    stopServer();
    // Foreground, allow creating files, chroot to the root folder, stay root
    // (the scratch folder belongs to root), listen on the device address only.
    QStringList args{QStringLiteral("netns"),
                     QStringLiteral("exec"),
                     qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
                     TFTPD,
                     QStringLiteral("-L"),
                     QStringLiteral("-c"),
                     QStringLiteral("-s"),
                     QStringLiteral("-u"),
                     QStringLiteral("root"),
                     QStringLiteral("-a"),
                     simIp(0) + QStringLiteral(":69")};
    if (retransmitUs > 0)
        args << QStringLiteral("--retransmit") << QString::number(retransmitUs);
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
    return true;
}

void TestTFTPServer::stopServer()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    // The port is free again before the next server binds it.
    QTest::qWaitFor([&] { return !serverListening(); }, 5000);
}

void TestTFTPServer::cleanupTestCase()
{
    stopServer();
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

QTEST_GUILESS_MAIN(TestTFTPServer)
#include "tst_tftpserver.moc"
