// Six TFTP firmware updates started through NetworkActivity, each device
// behind its own Debian tftpd-hpa in the device namespace; tshark counts the
// write requests on the wire: five transfers begin at once, the sixth only
// after all five tasks have ended.

#include "NetworkActivity.h"

#include "firmware/FirmwareUpdateTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QHostAddress>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>
#include <memory>
#include <vector>

using namespace fwtest;

namespace {
const QString TFTPD = QStringLiteral("/usr/sbin/in.tftpd");
const QString TSHARK = QStringLiteral("/usr/bin/tshark");
constexpr int DEVICES = 6;

// Index 0 gives 7F100021 and index 5 gives 7F100026. The last part is two hex digits, and
// toUpper() matters once a letter appears, as in 2a for index 9.
QString serialOf(int index)
{
    return QStringLiteral("7F1000%1").arg(0x21 + index, 2, 16, QLatin1Char('0')).toUpper();
}

// Empty when the program is there, else why not.
QString missingTool(const QString &path, const QString &package)
{
    if (QFile::exists(path))
        return {};
    return path + QStringLiteral(" not installed (Debian package ") + package + QLatin1Char(')');
}

struct WriteRequest
{
    // Taken from tshark's epoch time, so it can be compared directly with the task end times,
    // which come from the system clock in the same unit. A double still resolves well below a
    // microsecond at this size.
    double time = 0; // seconds since the epoch
    QString device;
    quint16 sourcePort = 0;
};
} // namespace

class net_FirmwareTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fiveAtOnceThenTheSixth();

private:
    bool listening(const QString &address);
    QList<WriteRequest> stopCapture();

    // Held by pointer because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> m_servers;
    QProcess m_capture;
    // Collects standard output across two places, the probe loop and stopCapture(), because each
    // read empties the process's buffer.
    QByteArray m_captured;
    // Entry i is the root directory of the server for device i; the final comparison relies on
    // that order.
    QStringList m_roots;
    QTemporaryDir m_dir;
};

// Asks ss inside the device namespace for its listening UDP sockets. The -n option keeps the port
// as a number, and the blank after :69 keeps a port such as 690 from matching. A failed or slow
// call counts as not listening, so the caller's polling just tries again.
bool net_FirmwareTasks::listening(const QString &address)
{
    QProcess ss;
    ss.start(QStringLiteral("ip"),
             {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
              QStringLiteral("ss"), QStringLiteral("-uln")});
    if (!ss.waitForFinished(5000))
        return false;
    return QString::fromLocal8Bit(ss.readAllStandardOutput()).contains(address + QStringLiteral(":69 "));
}

void net_FirmwareTasks::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    for (const QString &missing :
         {missingTool(TFTPD, QStringLiteral("tftpd-hpa")), missingTool(TSHARK, QStringLiteral("tshark"))}) {
        if (missing.isEmpty())
            continue;
        // On CI a missing tool is a failure, since a skip there would let the test drop out
        // unnoticed; elsewhere it only skips.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            QFAIL(qPrintable(missing));
        QSKIP(qPrintable(missing));
    }

    // One server per device address, each with a root of its own.
    for (int i = 0; i < DEVICES; ++i) {
        const QString root = testnet::scratchDir() + QStringLiteral("/tftproot%1").arg(i);
        QVERIFY(QDir().mkpath(root));
        // mkpath() creates the directory under the process's umask; setting the bits afterwards
        // gives other users read, write and search access whatever the umask is.
        QVERIFY(QFile::setPermissions(root,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
        m_roots.append(root);
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::MergedChannels);
        // With -L the server stays in the foreground, so this QProcess keeps hold of it and
        // cleanupTestCase() can end it. The -c option lets an upload create a new file, and -s
        // makes the given directory the server's root, so the uploaded file lands directly in it.
        server->start(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
                       TFTPD, QStringLiteral("-L"), QStringLiteral("-c"), QStringLiteral("-s"), QStringLiteral("-u"),
                       QStringLiteral("root"), QStringLiteral("-a"), simIp(i) + QStringLiteral(":69"), root});
        QVERIFY2(server->waitForStarted(5000), qPrintable(server->errorString()));
        m_servers.push_back(std::move(server));
    }
    // Started only means that the ip command ran, not that the port is bound. Waiting in a second
    // loop lets all servers come up side by side instead of one after the other.
    for (int i = 0; i < DEVICES; ++i) {
        QVERIFY2(QTest::qWaitFor([&] { return listening(simIp(i)); }, 5000),
                 qPrintable(QStringLiteral("tftpd on %1 did not start listening").arg(simIp(i))));
    }
}

// Copes with a run that stopped early: the list may hold fewer servers than devices, and the
// capture is still running if a check failed before stopCapture().
void net_FirmwareTasks::cleanupTestCase()
{
    for (auto &server : m_servers) {
        server->terminate();
        // Three seconds to end by itself, then a hard kill and another wait so the process is gone
        // before its QProcess is destroyed.
        if (!server->waitForFinished(3000)) {
            server->kill();
            server->waitForFinished(3000);
        }
    }
    if (m_capture.state() != QProcess::NotRunning) {
        m_capture.kill();
        m_capture.waitForFinished(3000);
    }
}

QList<WriteRequest> net_FirmwareTasks::stopCapture()
{
    // Let the last frames reach tshark, then end it gently so it prints all.
    QTest::qWait(500);
    m_capture.terminate();
    if (!m_capture.waitForFinished(10000))
        m_capture.kill();
    // Appended, not assigned, because the probe loop has already taken the earlier output out of
    // the buffer.
    m_captured += m_capture.readAllStandardOutput();
    QList<WriteRequest> requests;
    const QStringList lines = QString::fromLocal8Bit(m_captured).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char('\t'));
        // A request line has exactly three tab-separated fields, so the empty piece after the last
        // line break falls out here. So do the probes, which were sent only to show that the
        // capture works.
        if (fields.size() != 3 || fields.at(1) == testnet::strangerIp())
            continue;
        requests.append({fields.at(0).toDouble(), fields.at(1), quint16(fields.at(2).toUInt())});
    }
    return requests;
}

void net_FirmwareTasks::fiveAtOnceThenTheSixth()
{
    // Write requests only, one line each: time, device address, client port.
    m_capture.start(TSHARK,
                    {QStringLiteral("-i"), testnet::iface(), QStringLiteral("-l"), QStringLiteral("-n"),
                     QStringLiteral("-f"), QStringLiteral("udp port 69"), QStringLiteral("-Y"),
                     QStringLiteral("tftp.opcode==2"), QStringLiteral("-T"), QStringLiteral("fields"),
                     QStringLiteral("-e"), QStringLiteral("frame.time_epoch"), QStringLiteral("-e"),
                     QStringLiteral("ip.dst"), QStringLiteral("-e"), QStringLiteral("udp.srcport")});
    QVERIFY2(m_capture.waitForStarted(5000), qPrintable(m_capture.errorString()));
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // The wait also ends when tshark dies, which saves the full 20 seconds; the
                     // state check after it tells the two outcomes apart.
                     return m_capture.readAllStandardError().contains("Capturing on")
                         || m_capture.state() != QProcess::Running;
                 },
                 20000),
             "tshark did not start capturing");
    QVERIFY(m_capture.state() == QProcess::Running);
    // The capture is live once it shows a probe request to the stranger
    // address (no server there).
    QUdpSocket probe;
    // The length is given because the request contains zero bytes that would otherwise cut it
    // short: 2 for the opcode, 5 for the name, 1 zero, 8 for the mode and 1 zero make 17. Opcode 2
    // is a write request, which the capture filter lets through.
    const QByteArray request = QByteArray("\x00\x02probe\x00netascii\x00", 17);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     // Sent again on every pass, because a datagram that leaves before the capture
                     // is live is never shown.
                     probe.writeDatagram(request, QHostAddress(testnet::strangerIp()), 69);
                     QTest::qWait(200);
                     m_captured += m_capture.readAllStandardOutput();
                     return m_captured.contains(testnet::strangerIp().toLatin1());
                 },
                 20000),
             "tshark shows no packets");

    const QByteArray image = hexFile(200);
    const QString path = FirmwareTest::writeFile(m_dir, QStringLiteral("firmware.hex"), image);
    QVERIFY(!path.isEmpty());

    NetworkActivity *activity = NetworkActivity::getInstance();
    // The end line reaches this thread before the end that lets queued
    // updates start, so its time is no later than the task's true end.
    QHash<int, double> ends; // task number -> end, seconds since the epoch
    const auto onLog = connect(activity, &NetworkActivity::signalLog, this, [&](int id, const QString &text) {
        // Matching the end of the line leaves out failed tasks, whose line goes on after Ended, so
        // only a successful end gets a time.
        if (text.endsWith(QLatin1String(", FIRMWARE_UPDATE, HXU Ended")))
            ends.insert(id, QDateTime::currentMSecsSinceEpoch() / 1000.0);
    });
    QHash<int, QString> endStatus;
    const auto onStatus =
        connect(activity, &NetworkActivity::signalTaskStatus, this, [&](int id, const QString &status) {
            // Takes in "Ended ERROR" as well, so a failed update counts towards the wait below and
            // is reported by the status comparison instead of by a timeout.
            if (status.startsWith(QLatin1String("Ended")))
                endStatus.insert(id, status);
        });
    // Has to exist before the first task is created, as a spy records only what is emitted after
    // its construction.
    QSignalSpy pending(activity, &NetworkActivity::signalFirmwareUpdateStatus);

    QList<int> ids;
    for (int i = 0; i < DEVICES; ++i) {
        ids.append(activity->createDeviceControlTask({{simIp(i), {serialOf(i)}}}, DeviceControlTask::HXU,
                                                     DeviceControlTask::FIRMWARE_UPDATE, {path}, 0, {}, QString()));
    }
    // Five threads started at once; the sixth waits for a place.
    QList<int> running;
    QList<int> waiting;
    // Sorts the numbers in creation order, so the comparisons below also prove that the one left
    // waiting is the last one created.
    for (const int id : std::as_const(ids))
        (activity->isTaskRunning(id) ? running : waiting).append(id);
    QCOMPARE(int(running.size()), 5);
    QCOMPARE(waiting, QList<int>{ids.last()});

    // qWaitFor runs the event loop, without which signals queued from the task threads would not
    // reach the two lambdas.
    QVERIFY2(QTest::qWaitFor([&] { return endStatus.size() == DEVICES; }, 120000),
             qPrintable(QStringLiteral("%1 of %2 updates ended").arg(endStatus.size()).arg(DEVICES)));
    disconnect(onStatus);
    disconnect(onLog);
    for (const int id : std::as_const(ids)) {
        QCOMPARE(endStatus.value(id), QStringLiteral("Ended"));
        QVERIFY(ends.contains(id));
    }

    QStringList checks;
    for (const QList<QVariant> &arguments : std::as_const(pending)) {
        const QString status = arguments.at(0).toString();
        if (status.startsWith(QLatin1String("Status: Check for pending updates.")))
            checks.append(status);
    }
    // Six tasks end but only two checks are expected: one when the first five are over, with 1
    // device left, and one after the sixth, with 0. A check after every task would give a longer
    // list.
    QCOMPARE(checks,
             (QStringList{QStringLiteral("Status: Check for pending updates. Count of pending devices: 1"),
                          QStringLiteral("Status: Check for pending updates. Count of pending devices: 0")}));

    // One transfer per device; a retried request (same client port) is the same transfer.
    QList<WriteRequest> requests = stopCapture();
    // Puts the requests in time order, which gives first() and last() below their meaning.
    std::sort(requests.begin(), requests.end(),
              [](const WriteRequest &a, const WriteRequest &b) { return a.time < b.time; });
    QList<WriteRequest> transfers;
    for (const WriteRequest &request : std::as_const(requests)) {
        const bool seen = std::any_of(transfers.cbegin(), transfers.cend(), [&](const WriteRequest &t) {
            return t.device == request.device && t.sourcePort == request.sourcePort;
        });
        if (!seen)
            transfers.append(request);
    }
    for (const WriteRequest &request : std::as_const(requests))
        qInfo("captured write request to %s from port %u", qPrintable(request.device), request.sourcePort);
    QCOMPARE(transfers.size(), DEVICES);

    // The latest of the five end times, not the first: the sixth update has to wait for the
    // slowest one.
    double firstBatchEnd = 0;
    for (int i = 0; i < 5; ++i)
        firstBatchEnd = std::max(firstBatchEnd, ends.value(ids.at(i)));
    const double start = transfers.first().time;
    for (const WriteRequest &transfer : std::as_const(transfers)) {
        qInfo("write request to %s at +%.0f ms", qPrintable(transfer.device), (transfer.time - start) * 1000);
    }
    for (int i = 0; i < DEVICES; ++i)
        qInfo("task %d ended at +%.0f ms", ids.at(i), (ends.value(ids.at(i)) - start) * 1000);

    // Never more than five: the first five requests come before the batch has
    // ended, the sixth (to the sixth device) only after every one of them.
    int beforeBatchEnd = 0;
    // If the five tasks end between +800 and +1000 ms, the limit is +1000. Requests at +0 to +50
    // are counted and one at +1010 is not, which gives 5.
    for (const WriteRequest &transfer : std::as_const(transfers)) {
        if (transfer.time < firstBatchEnd)
            ++beforeBatchEnd;
    }
    QCOMPARE(beforeBatchEnd, 5);
    QCOMPARE(transfers.last().device, simIp(DEVICES - 1));
    QVERIFY(transfers.last().time > firstBatchEnd);

    // Every server stored exactly the image.
    for (int i = 0; i < DEVICES; ++i) {
        // The file arrives under the name firmware, without the local file's .hex ending, so the
        // path differs from the one uploaded.
        QFile stored(m_roots.at(i) + QStringLiteral("/firmware"));
        QVERIFY2(stored.open(QIODevice::ReadOnly), qPrintable(stored.fileName()));
        FW_COMPARE_BYTES(stored.readAll(), image);
    }
}

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here as
// well.
QTEST_MAIN(net_FirmwareTasks)
#include "net_firmwaretasks.moc"
