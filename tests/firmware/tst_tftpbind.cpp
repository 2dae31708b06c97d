#include "FirmwareUpdateTestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fwtest;

namespace {

const QString PLAIN = QStringLiteral("7F100001"); // .2 of data/sim-tftp.json
const QString WORKER = QStringLiteral("7F100008"); // .11

} // namespace

// Another program holds UDP port 69 of the test interface before the
// network manager starts (as a user without the right to bind it would
// find it): the update fails each device at once with one line naming the
// port and the reason, and sends nothing.
class TestTFTPBind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failsAtOnceWithoutThePort();

private:
    int m_holder = -1;
    testnet::SimulatorClient m_sim;
    QTemporaryDir m_dir;
};

void TestTFTPBind::initTestCase()
{
    if (!testnet::available())
        QSKIP("not inside the test network");
    // A plain socket without SO_REUSEADDR: the manager's shared bind is refused.
    m_holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    QVERIFY(m_holder >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(69);
    QCOMPARE(inet_pton(AF_INET, qPrintable(testnet::localIp()), &address.sin_addr), 1);
    QVERIFY2(::bind(m_holder, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0, std::strerror(errno));

    QString why;
    QVERIFY2(prepare(&why), qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY(m_dir.isValid());
}

void TestTFTPBind::cleanupTestCase()
{
    if (m_holder >= 0)
        ::close(m_holder);
}

void TestTFTPBind::failsAtOnceWithoutThePort()
{
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("firmware.hex"), hexFile(29));
    const qint64 since = m_sim.mark();
    const RunResult run = runUpdate([&](TFTPFirmwareUpdateInterface &method) {
        method.updateFirmwareMulti({{simIp(0), PLAIN}, {simIp(9), WORKER}}, path);
    });

    // One line per device, naming the port and the system's reason.
    const auto lines = [&run](const QString &ip, const QString &serial) {
        const QString head = QStringLiteral("Status: Failed, State: Write Request, Details - Unable to bind UDP port "
                                            "69 for IP:%1 Serial:%2: ")
                                 .arg(ip, serial);
        return std::count_if(run.statuses.cbegin(), run.statuses.cend(), [&head](const QString &status) {
            return status.startsWith(head) && status.size() > head.size();
        });
    };
    QCOMPARE(lines(simIp(0), PLAIN), 1);
    QCOMPARE(lines(simIp(9), WORKER), 1);
    for (const QString &status : run.statuses) {
        QVERIFY2(!status.contains(QLatin1String("Sending Write Request")), qPrintable(status));
        QVERIFY2(!status.contains(QLatin1String("max number of retries")), qPrintable(status));
    }
    QVERIFY(run.statuses.contains(QStringLiteral("Status: Failed, Devices with errors:7F100001  7F100008  ")));
    QCOMPARE(run.completions, QList<bool>{false});
    // Not one TFTP datagram left.
    QVERIFY(tftpReceived(m_sim, since, simIp(0)).isEmpty());
    QVERIFY(tftpReceived(m_sim, since, simIp(9)).isEmpty());
}

QTEST_GUILESS_MAIN(TestTFTPBind)
#include "tst_tftpbind.moc"
