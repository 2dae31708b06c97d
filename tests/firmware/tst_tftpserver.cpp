#include "FirmwareUpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QTemporaryDir>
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

    QProcess m_server;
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
    // Foreground, allow creating files, chroot to the root folder, stay root
    // (the scratch folder belongs to root), listen on the device address only.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"), TFTPD,
                    QStringLiteral("-L"), QStringLiteral("-c"), QStringLiteral("-s"), QStringLiteral("-u"),
                    QStringLiteral("root"), QStringLiteral("-a"), simIp(0) + QStringLiteral(":69"), m_root});
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    QVERIFY2(QTest::qWaitFor([&] { return serverListening() || m_server.state() != QProcess::Running; }, 5000),
             "tftpd did not start listening");
    QVERIFY2(m_server.state() == QProcess::Running, m_server.readAll().constData());
}

void TestTFTPServer::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

void TestTFTPServer::transfer_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("length");

    QTest::newRow("1288 bytes: 512 + 512 + 264") << 29 << 1288;
    QTest::newRow("1024 bytes: ends with an empty block") << 23 << 1024;
    QTest::newRow("8812 bytes: 18 blocks") << 200 << 8812;
    // More blocks than the socket answers between two it hands on.
    QTest::newRow("65924 bytes: 129 blocks") << 1498 << 65924;
}

void TestTFTPServer::transfer()
{
    QFETCH(int, records);
    QFETCH(int, length);

    const QByteArray file = hexFile(records);
    QCOMPARE(file.size(), qsizetype(length));
    const QString stored = m_root + QStringLiteral("/firmware");
    QFile::remove(stored);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("firmware%1.hex").arg(records), file);

    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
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
        QCOMPARE(sent.at(i), QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of %2 sent to %3")
                                 .arg(i + 1)
                                 .arg(packets)
                                 .arg(SERIAL));
    QCOMPARE(run.completions, QList<bool>{true});

    // The server stored exactly the file (LF line ends pass netascii unchanged).
    QFile result(stored);
    QVERIFY2(result.open(QIODevice::ReadOnly), qPrintable(stored));
    FW_COMPARE_BYTES(result.readAll(), file);
}

void TestTFTPServer::refusedWriteEndsAtOnce()
{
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
