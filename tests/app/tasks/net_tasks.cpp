// The task layer against the simulator inside the test network: discovery,
// read and supply jobs started through NetworkActivity, their log lines
// checked with grep, and the light-output task's frames in the simulator's
// time-stamped receive log.

#include "DataSupply.h"
#include "NetworkActivity.h"
#include "ScanEngineAdapter.h"

#include "access/ScanEngineV2.h"
#include "access/ScanTestSupport.h"
#include "access/VexaReadInterface.h"
#include "protocol/VexaMessageTypes.h"

using testnet::SimRecord;
using testnet::SimulatorClient;

#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// Guarded by s_logMutex. Null means that messages go to the previous handler only.
QFile *s_logFile = nullptr;
QMutex s_logMutex;
QtMessageHandler s_previous = nullptr;

// Qt calls the handler on whichever thread logs, hence the lock. The flush after each line lets
// grep, a separate process, find it at once. The previous handler runs after the lock is released,
// so a slow console does not hold up other threads at the file.
void writeLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&s_logMutex);
        if (s_logFile) {
            s_logFile->write(message.toUtf8() + '\n');
            s_logFile->flush();
        }
    }
    if (s_previous)
        s_previous(type, context, message);
}

// Counts matching lines, not matches. With -F the pattern is plain text; otherwise the brackets in
// [APP-TASK] would be read as a character class. The exit code is not looked at, because grep ends
// with 1 when nothing matches but still prints 0.
int grepCount(const QString &pattern, const QString &file)
{
    QProcess grep;
    grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-F"), pattern, file});
    grep.waitForFinished(10000);
    return QString::fromLatin1(grep.readAllStandardOutput()).trimmed().toInt();
}

constexpr quint32 VEXA_MAGIC = 0x4ADC0104;

// The bytes 04 01 DC 4A give 0x4ADC0104. Each byte goes through quint8 first, since a signed char
// such as DC would otherwise widen to FFFFFFDC and spoil the upper bytes. The caller makes sure
// that offset + 3 lies inside the data.
quint32 le32(const QByteArray &data, int offset)
{
    return quint32(quint8(data.at(offset))) | quint32(quint8(data.at(offset + 1))) << 8
        | quint32(quint8(data.at(offset + 2))) << 16 | quint32(quint8(data.at(offset + 3))) << 24;
}
} // namespace

class net_Tasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoverAndReadSupplies();
    void forgedDiscoveryRepliesDropped();
    void readSupplies();
    void supplyNameWrite();
    void testPageFrames();
    void effectsFramesAndBlackout();
    void identifyOnAddressPage_data();
    void identifyOnAddressPage();
    void discoveryOverDownInterfaceFails();
    void readThreadNotStartedReachesTask();

private:
    // Filled by discoverAndReadSupplies() and used by most of the later tests. Qt Test runs the
    // slots in the order they are declared, so that test has to stay ahead of them.
    QStringList m_supplies;
    QTemporaryDir m_dir;
    QString m_log;
    SimulatorClient m_sim;
};

void net_Tasks::initTestCase()
{
    QString why;
    if (!scantest::prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY(m_sim.connectToSim());
    m_log = m_dir.filePath(QStringLiteral("tasks.log"));
    s_logFile = new QFile(m_log);
    QVERIFY(s_logFile->open(QIODevice::WriteOnly | QIODevice::Text));
    // Installed only when the file is open, so the first message already has somewhere to go.
    s_previous = qInstallMessageHandler(writeLog);
}

void net_Tasks::cleanupTestCase()
{
    // Stopped while the handler is still in place, so what the task logs on its way out still
    // reaches the file.
    NetworkActivity::getInstance()->stopLightControlTask();
    // After a skipped initTestCase() s_previous is still null, and installing null brings back
    // Qt's default handler.
    qInstallMessageHandler(s_previous);
    // A thread may still be inside writeLog(); the lock waits for it, and the null pointer set
    // below makes any later one pass over the file.
    QMutexLocker lock(&s_logMutex);
    delete s_logFile;
    s_logFile = nullptr;
}

void net_Tasks::discoverAndReadSupplies()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    QList<DataSupply *> supplies;
    // The receiver owns the supplies it is handed: they are kept here for the checks and deleted
    // once their addresses have been copied.
    const auto connection = connect(activity, &NetworkActivity::signalDiscoveredHXU, this,
                                    [&](DataSupply *supply) { supplies.append(supply); });
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    QSignalSpy reads(activity, &NetworkActivity::signalReadReply);
    // For a discovery the target is the address of the local interface, with no serials; a plain
    // read names a device and its serial instead.
    const int id = activity->createDeviceControlTask({{testnet::localIp(), {}}}, DeviceControlTask::HXU,
                                                     DeviceControlTask::DISCOVER_AND_READ,
                                                     {QStringLiteral("information")}, 0, {}, QString());
    QVERIFY(ended.wait(scantest::SCAN_TIMEOUT_MS));
    disconnect(connection);
    QVERIFY(supplies.size() >= 2);
    for (DataSupply *supply : std::as_const(supplies)) {
        // A supply reported more than once is listed once, so the later tests can count on
        // different addresses at different positions.
        if (!m_supplies.contains(supply->getIPAddress()))
            m_supplies.append(supply->getIPAddress());
        QCOMPARE(supply->getNetworkAdapter(), testnet::localIp());
    }
    qDeleteAll(supplies);
    QVERIFY(!reads.isEmpty());
    // The bracket before the number and the comma after it keep task 1 from matching task 11 or
    // 21.
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, HXU Started").arg(id), m_log), 1);
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, HXU Ended").arg(id), m_log), 1);
    // Needed besides the count of Ended lines, because that pattern also matches a line starting
    // with [ERROR] or going on after Ended.
    QCOMPARE(grepCount(QStringLiteral("[ERROR][APP-TASK] %1,").arg(id), m_log), 0);
}

// One device's reply leaves the stranger address (naming the device), another
// answers under a number no request carried: neither becomes a supply.
void net_Tasks::forgedDiscoveryRepliesDropped()
{
    QVERIFY(m_supplies.size() >= 3);
    // Discovery order can change from run to run; sorting gives the three roles below to the same
    // devices every time.
    std::sort(m_supplies.begin(), m_supplies.end());
    const QString honest = m_supplies.at(0);
    const QString spoofed = m_supplies.at(1);
    const QString renumbered = m_supplies.at(2);
    const QString stranger = testnet::strangerIp();
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("wrong_sender")},
                            {QStringLiteral("type"), scantest::MSG_DISCOVERY},
                            {QStringLiteral("device"), spoofed},
                            {QStringLiteral("from"), QStringLiteral("stranger")}})
            >= 0);
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("wrong_seq")},
                            {QStringLiteral("type"), scantest::MSG_DISCOVERY},
                            {QStringLiteral("device"), renumbered},
                            {QStringLiteral("seq_delta"), 1000}})
            >= 0);
    // Taken after the faults are set and before the task starts, so the wire log query below
    // returns only this discovery's traffic.
    const qint64 since = m_sim.mark(true);

    NetworkActivity *activity = NetworkActivity::getInstance();
    QStringList found;
    const auto connection = connect(activity, &NetworkActivity::signalDiscoveredHXU, this, [&](DataSupply *supply) {
        found.append(supply->getIPAddress());
        // Only the address is needed here, but the supply still has to be deleted by whoever
        // receives it.
        delete supply;
    });
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    const int id = activity->createDeviceControlTask({{testnet::localIp(), {}}}, DeviceControlTask::HXU,
                                                     DeviceControlTask::DISCOVER, {QStringLiteral("information")}, 0,
                                                     {}, QString());
    QVERIFY(ended.wait(scantest::SCAN_TIMEOUT_MS));
    disconnect(connection);
    // Cleared as soon as the task has ended, so the faults do not spoil the discoveries and reads
    // of later tests.
    m_sim.clearFaults();

    // The forged datagrams did go out on the wire.
    const QList<SimRecord> fromStranger = m_sim.log({{QStringLiteral("log"), QStringLiteral("wire")},
                                                     {QStringLiteral("since"), double(since)},
                                                     {QStringLiteral("src"), stranger},
                                                     {QStringLiteral("sport"), 6038}});
    // Without this the test would also pass if the simulator had sent nothing, and the missing
    // supply would prove nothing.
    QVERIFY(!fromStranger.isEmpty());
    // Compares the whole list, so the honest device has to be reported exactly once and the test
    // network has to hold exactly these three supplies.
    QCOMPARE(found, QStringList{honest});
    const QString task = QStringLiteral("[APP-TASK] %1, DISCOVER, HXU ").arg(id);
    QCOMPARE(grepCount(QStringLiteral("[ERROR]") + task + QStringLiteral("Discovery reply dropped. Seq: "), m_log), 1);
    // The sender and the address named in the reply differ, which is what gives this forgery away.
    QCOMPARE(grepCount(QStringLiteral("From: %1 IP Address: %2 ").arg(stranger, spoofed), m_log), 1);
    // Name reads answered through discovery add replies of their own here.
    QVERIFY(grepCount(QStringLiteral("[INTERNAL]") + task
                          + QStringLiteral("Discovery reply dropped, not a reply to this task."),
                      m_log)
            >= 1);
    // Both places take the same address: sender and named device agree here, so only the request
    // number can have caused the drop.
    QVERIFY(grepCount(QStringLiteral("From: %1 IP Address: %1 ").arg(renumbered), m_log) >= 1);
}

// Reads one known device, without a discovery before it: the target is the device's own address
// together with its serial.
void net_Tasks::readSupplies()
{
    QVERIFY(!m_supplies.isEmpty());
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    QSignalSpy deviceEnds(activity, &NetworkActivity::signalDeviceReadEnd);
    QSignalSpy reads(activity, &NetworkActivity::signalReadReply);
    const int id =
        activity->createDeviceControlTask({{m_supplies.first(), {QStringLiteral("7E700001")}}}, DeviceControlTask::HXU,
                                          DeviceControlTask::READ, {QStringLiteral("information")}, 0, {}, QString());
    QVERIFY(ended.wait(scantest::SCAN_TIMEOUT_MS));
    QVERIFY(!reads.isEmpty());
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, READ, HXU Started").arg(id), m_log), 1);
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, READ, HXU Ended").arg(id), m_log), 1);
}

void net_Tasks::supplyNameWrite()
{
    QVERIFY(!m_supplies.isEmpty());
    NetworkActivity *activity = NetworkActivity::getInstance();
    // The mark's recv_next is the number the next received record will get, so filtering from it
    // leaves out the traffic of earlier tests.
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    QSignalSpy changed(activity, &NetworkActivity::signalDataSupplyNameChanged);
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    // The targets are empty for this job; the address and the new name travel as a pair in the
    // properties.
    const int id =
        activity->createDeviceControlTask({}, DeviceControlTask::HXU, DeviceControlTask::WRITE_DATASUPPLY_NAME, {}, 0,
                                          {{m_supplies.first(), QStringLiteral("Renamed")}}, QString());
    QVERIFY(ended.wait(10000));
    QCOMPARE(changed.count(), 1);
    const QList<SimRecord> sent = m_sim.waitFor({{QStringLiteral("since"), mark.value(QStringLiteral("recv_next"))},
                                                 {QStringLiteral("dst"), m_supplies.first()},
                                                 {QStringLiteral("type"), int(VexaMessageType::SET_ID_STRING)}},
                                                1, 5000);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, WRITE_DATASUPPLY_NAME, HXU Ended").arg(id), m_log), 1);
}

// Also sets up effectsFramesAndBlackout(), which neither creates the light task nor sends frame
// data itself, so this test has to run before it.
void net_Tasks::testPageFrames()
{
    QVERIFY(!m_supplies.isEmpty());
    NetworkActivity *activity = NetworkActivity::getInstance();
    activity->createLightControlTask();
    const QString supply = m_supplies.first();
    LightControlTask::OutputInterface port{supply, 0x7E700001, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v1,
                                           1,      false};
    emit activity->forwardOutputInterfaceForLightOutput({port});
    emit activity->forwardFrameDataForLightOutput(QByteArray(512, '\x7F'));
    // Marked after the setup and before the page change, so the first frames of the test page are
    // counted too.
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    emit activity->forwardActivePageIndex(2);
    const QList<SimRecord> frames = m_sim.waitFor({{QStringLiteral("since"), mark.value(QStringLiteral("recv_next"))},
                                                   {QStringLiteral("dst"), supply},
                                                   {QStringLiteral("type"), int(VexaMessageType::DMX_OUT)}},
                                                  40, 10000);
    QCOMPARE(frames.size(), 40);
    QList<double> gaps;
    for (int i = 0; i < frames.size(); ++i) {
        const QByteArray &data = frames.at(i).data;
        // The 12-byte header is followed by at least a start code and 512 channel values, 513
        // bytes in all.
        QVERIFY(data.size() >= 12 + 513);
        // Checks the raw byte order on the wire; the next line checks the same four bytes as one
        // little-endian number.
        QCOMPARE(data.left(4), QByteArray::fromHex("0401DC4A"));
        QCOMPARE(le32(data, 0), VEXA_MAGIC);
        QCOMPARE(int(quint8(data.at(6))) | int(quint8(data.at(7))) << 8, 0x0101);
        if (i > 0)
            gaps.append((frames.at(i).mono - frames.at(i - 1).mono) * 1000);
    }
    std::sort(gaps.begin(), gaps.end());
    // 40 frames give 39 gaps, and index 19 is the middle one once they are sorted. The median lets
    // a few frames arrive late on a busy machine without failing the test, which a mean or maximum
    // might not.
    const double median = gaps.at(gaps.size() / 2);
    QVERIFY2(median > 15 && median < 40, qPrintable(QString::number(median)));
}

void net_Tasks::effectsFramesAndBlackout()
{
    QVERIFY(m_supplies.size() >= 2);
    NetworkActivity *activity = NetworkActivity::getInstance();
    const QString supply = m_supplies.at(1);
    // This interface is set to Vexa_v2, and its page frames are looked for as PORT_OUT, whereas
    // the Vexa_v1 one in testPageFrames() gave DMX_OUT.
    LightControlTask::OutputInterface port1{
        supply, 0x7E700002, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v2, 1, false};
    LightControlTask::OutputInterface port2 = port1;
    port2.port = 2;
    emit activity->forwardOutputInterfaceForLightOutput({port1, port2});
    // The pauses let the light task take in each step before the next one is sent, since these
    // signals return no answer to wait for.
    QTest::qWait(300);
    emit activity->forwardActivePageIndex(2);
    QTest::qWait(300);
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    emit activity->forwardActivePageIndex(3);
    QTest::qWait(600); // the burst is over; Effects sends nothing of its own here
    QList<SimRecord> black = m_sim.log({{QStringLiteral("since"), mark.value(QStringLiteral("recv_next"))},
                                        {QStringLiteral("dst"), supply},
                                        {QStringLiteral("type"), int(VexaMessageType::PORT_OUT)}});
    // Test-page frames already on their way when the page changed come first.
    while (!black.isEmpty() && black.first().data.right(512) == QByteArray(512, '\x7F'))
        black.removeFirst();
    // The log is filtered by device and not by port, so the 10 black frames are the total for both
    // ports.
    QCOMPARE(black.size(), 10);
    for (const SimRecord &record : black)
        QCOMPARE(record.data.right(512), QByteArray(512, '\0'));
    // Another quiet spell before the new mark, so nothing left over from the page change is taken
    // for the single frame sent next.
    QTest::qWait(600);
    const QJsonObject before = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    // The bytes 0x7F of the test page and 0x01 here differ on purpose of the check: the payload
    // shows which source a frame came from. Neither 0x33 nor 0x4444 appears after the header,
    // where every byte is compared below.
    emit activity->forwardSendDmxFrame(supply, 0x33, 0x4444, QByteArray(512, '\x01'));
    const QList<SimRecord> out = m_sim.waitFor({{QStringLiteral("since"), before.value(QStringLiteral("recv_next"))},
                                                {QStringLiteral("dst"), supply},
                                                {QStringLiteral("type"), int(VexaMessageType::DMX_OUT)}},
                                               1, 5000);
    QCOMPARE(out.size(), 1);
    const QByteArray &data = out.first().data;
    // After the header: port, flags, timer value, universe, then start code 0 and the frame.
    QCOMPARE(data.size(), 12 + 8 + 1 + 512);
    QCOMPARE(int(quint8(data.at(12))), 0);
    QCOMPARE(int(quint8(data.at(13))), 0);
    QCOMPARE(data.mid(14, 2), QByteArray(2, '\0'));
    QCOMPARE(le32(data, 16), 0xFFFFFFFFu);
    QCOMPARE(int(quint8(data.at(20))), 0);
    QCOMPARE(data.mid(21), QByteArray(512, '\x01'));
}

void net_Tasks::identifyOnAddressPage_data()
{
    QTest::addColumn<quint64>("fixture");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("highlight");
    // Chooses the set of checks: true expects highlight frames again and again and no RDM, false
    // expects RDM identifies and no highlight frames.
    QTest::addColumn<bool>("repeated");
    QTest::newRow("dmx fixture: every pass") << quint64(0x7E800001) << 1 << false << true;
    // The same fixture as in the next row; only the port number and the highlight flag differ, so
    // these alone decide how it is identified.
    QTest::newRow("held rdm fixture: once") << quint64(0x7E9100000001) << 2 << false << false;
    // Another port: ports that differ only in the flag are the same port.
    QTest::newRow("rdm fixture by highlight: every pass") << quint64(0x7E9100000001) << 1 << true << true;
}

// One fixture selected on the Address page, seen in the simulator's receive
// log: highlight frames (DMX out, start code 0xDE) every 250 ms, or one RDM
// identify for an RDM fixture the port holds.
void net_Tasks::identifyOnAddressPage()
{
    QFETCH(quint64, fixture);
    QFETCH(int, port);
    QFETCH(bool, highlight);
    QFETCH(bool, repeated);
    QVERIFY(!m_supplies.isEmpty());
    NetworkActivity *activity = NetworkActivity::getInstance();
    const QString supply = m_supplies.first();
    const LightControlTask::OutputInterface output{
        supply, 0x7E700001, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v1, quint8(port), highlight};
    emit activity->forwardOutputInterfaceForLightOutput({output});
    emit activity->forwardSelectedFixturesForLightOutput({fixture});
    // Interface and fixture are handed over before the mark, and the page is opened after it, so
    // the log holds the identify traffic from its first frame.
    const qint64 since = m_sim.mark();
    emit activity->forwardActivePageIndex(1);
    QTest::qWait(1700);
    // Leave the page: identify off goes out and nothing more is sent.
    emit activity->forwardSelectedFixturesForLightOutput({});
    QTest::qWait(600);
    emit activity->forwardActivePageIndex(0);
    QTest::qWait(600);

    const QList<SimRecord> records =
        m_sim.log({{QStringLiteral("since"), double(since)}, {QStringLiteral("dst"), supply}});
    QList<double> on;
    QList<double> off;
    int rdmIdentify = 0;
    for (const SimRecord &record : records) {
        const QByteArray &data = record.data;
        // Leaves out packets to other ports and those too short for the 12-byte header that the
        // checks below read.
        if (record.dport != 6038 || data.size() < 12)
            continue;
        QCOMPARE(data.left(4), QByteArray::fromHex("0401DC4A"));
        // Counted without telling on from off, which is why one full identify adds up to 2 at the
        // end.
        if (record.type == int(VexaMessageType::RDM_SET)) {
            ++rdmIdentify;
            continue;
        }
        // Highlight frame: header, address and universe, start code 0xDE,
        // the serial's low 32 bits big-endian, 4 x FF, 00, on (FF) or off (00).
        if (record.type != int(VexaMessageType::DMX_OUT) || data.size() < 31 || quint8(data.at(20)) != 0xDE)
            continue;
        // For 0x7E9100000001 the low 32 bits are 1, which prints as "1"; padded to 00000001 it
        // becomes the bytes 00 00 00 01. Without the padding fromHex() would return a single byte.
        QCOMPARE(data.mid(21, 4), QByteArray::fromHex(QByteArray::number(quint32(fixture), 16).rightJustified(8, '0')));
        (quint8(data.at(30)) == 0xFF ? on : off).append(record.mono * 1000);
    }
    QStringList gaps;
    for (int i = 1; i < on.size(); ++i)
        gaps.append(QString::number(on.at(i) - on.at(i - 1), 'f', 1));
    qInfo("identify on %lld times, off %lld times, RDM identify %d; intervals (ms): %s", qlonglong(on.size()),
          qlonglong(off.size()), rdmIdentify, qPrintable(gaps.join(QLatin1Char(' '))));
    if (repeated) {
        // About six passes in 1.7 s; the timing is only printed.
        QVERIFY2(on.size() >= 4, qPrintable(QString::number(on.size())));
        QCOMPARE(off.size(), 1);
        QCOMPARE(rdmIdentify, 0);
    } else {
        QCOMPARE(on.size(), 0);
        QCOMPARE(off.size(), 0);
        // Once on while selected, once off after.
        QCOMPARE(rdmIdentify, 2);
    }
}

// The interface goes down under a discovery: every send fails in the socket
// thread and nothing answers. The job ends failed, saying why.
void net_Tasks::discoveryOverDownInterfaceFails()
{
    const QString nic = qEnvironmentVariable("VEXA_TESTNET_IFACE");
    QVERIFY(!nic.isEmpty());
    auto link = [&nic](const char *state) {
        return QProcess::execute(QStringLiteral("ip"),
                                 {QStringLiteral("link"), QStringLiteral("set"), nic, QLatin1String(state)});
    };
    // The interface is looked up again on each call, because a QNetworkInterface is a snapshot
    // whose flags do not change.
    auto running = [&nic] {
        return QNetworkInterface::interfaceFromName(nic).flags().testFlag(QNetworkInterface::IsRunning);
    };
    // Set up before the link goes down, so it comes back even when a check returns early. It then
    // waits for the link to run again, as later work needs the network.
    const auto restore = qScopeGuard([&] {
        link("up");
        QTest::qWaitFor(running, 10000);
    });

    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    QSignalSpy status(activity, &NetworkActivity::signalTaskStatus);
    QSignalSpy started(activity, &NetworkActivity::signalDeviceControlTaskStart);
    QSignalSpy notice(VexaReadInterface::getInstance(), &VexaReadInterface::signalErrorNetwork);
    const int id = activity->createDeviceControlTask({{testnet::localIp(), {}}}, DeviceControlTask::HXU,
                                                     DeviceControlTask::DISCOVER_AND_READ,
                                                     {QStringLiteral("information")}, 0, {}, QString());
    // The link is cut only after the job has started, so the failure hits a running discovery and
    // not its setup.
    QVERIFY(started.wait(10000));
    QCOMPARE(link("down"), 0);
    // The running flag can lag behind the ip command, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 10000);
    QVERIFY(ended.wait(scantest::SCAN_TIMEOUT_MS));
    QStringList texts;
    // The spy hears the status of every task; only this one's texts count.
    for (const QList<QVariant> &arguments : std::as_const(status)) {
        if (arguments.at(0).toInt() == id)
            texts.append(arguments.at(1).toString());
    }
    // value() returns an empty string for index -1, so a task without any status fails the
    // comparison instead of reading out of range.
    QCOMPARE(texts.value(texts.size() - 1), QStringLiteral("Ended ERROR"));
    QCOMPARE(grepCount(QStringLiteral("[ERROR][APP-TASK] %1, DISCOVER_AND_READ, HXU Ended").arg(id), m_log), 1);
    QCOMPARE(grepCount(QStringLiteral("[ERROR][APP-TASK] %1, DISCOVER_AND_READ, HXU Network interface").arg(id), m_log),
             1);
    // This pattern also matches the [ERROR] line counted above, so a total of 1 means that there
    // is no second, ordinary end line.
    QCOMPARE(grepCount(QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, HXU Ended").arg(id), m_log), 1);
    // The window's network-error notice (shown for an empty address).
    QTRY_VERIFY(std::any_of(notice.cbegin(), notice.cend(),
                            [](const QList<QVariant> &arguments) { return arguments.at(0).toString().isEmpty(); }));
}

// The library engine's report of a read thread that could not start reaches
// the task through the adapter, address and all.
void net_Tasks::readThreadNotStartedReachesTask()
{
    ScanEngineAdapter adapter(true);
    // The engine is found as a QObject child of the adapter, so the signal below passes through
    // the adapter's own connections.
    auto *engine = adapter.findChild<ScanEngineV2 *>();
    QVERIFY(engine);
    QSignalSpy reported(&adapter, &TaskScanEngine::signalReadThreadNotStarted);
    emit engine->signalReadThreadNotStarted(QStringLiteral("10.0.0.5"));
    // Checked without running the event loop, so the report has to pass through the adapter by
    // direct calls; a queued step would leave the count at 0.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), QStringLiteral("10.0.0.5"));
}

QTEST_MAIN(net_Tasks)
#include "net_tasks.moc"
