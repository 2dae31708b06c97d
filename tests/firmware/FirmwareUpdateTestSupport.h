#pragma once

// Shared parts of the TFTP update tests: the test device models, the test
// network's interface, Intel HEX firmware files and one recorded run.

#include "FirmwareTestHelpers.h"

#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace fwtest {

// Model facts of tests/firmware/data/DeviceConfigFiles (all four alike).
constexpr quint32 MAGIC_FLAG = 0xA5C35A3C; // at byte 0x10
constexpr quint32 MAJOR_VERSION = 2; // bits 16..23 of the word at byte 0x14
constexpr quint32 FILE_VERSION = 0x00020305; // 131845
constexpr double TIME_SCALE = 0.05; // the 10 s restart wait becomes 500 ms

inline QString dataDir()
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/firmware/data");
}

// The n-th address of the simulator (devices of data/sim-tftp.json in order).
inline QString simIp(int index)
{
    return testnet::simIps().value(index, QStringLiteral("198.51.100.%1").arg(2 + index));
}

inline bool prepare(QString *why)
{
    if (!testnet::available()) {
        *why = QStringLiteral("not inside the test network");
        return false;
    }
    TimeScale::setFactor(TIME_SCALE);
    DeviceDictionary::getInstance()->loadJsonData(dataDir() + QStringLiteral("/DeviceConfigFiles"));
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        *why = QStringLiteral("test interface not selected");
        return false;
    }
    return true;
}

// An Intel HEX file of `records` 16-byte data records and an end record:
// 44 bytes a record (":10AAAA00" + 32 digits + checksum + LF) and 12 for
// the end, so 23 records give exactly 1024 bytes. The magic word lies at
// byte 0x10 and the version word at 0x14 of the image.
inline QByteArray hexFile(int records, quint32 version = FILE_VERSION, quint32 magic = MAGIC_FLAG)
{
    QByteArray image(records * 16, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 13 + 1);
    for (int i = 0; i < 4; ++i) {
        image[0x10 + i] = static_cast<char>((magic >> (8 * i)) & 0xFF);
        image[0x14 + i] = static_cast<char>((version >> (8 * i)) & 0xFF);
    }
    QByteArray file;
    for (int r = 0; r < records; ++r)
        file += FirmwareTest::hexRecord(0, static_cast<quint16>(r * 16), image.mid(r * 16, 16)) + '\n';
    file += ":00000001FF\n";
    return file;
}

// A firmware file of `packets` data packets, grown by extended-address
// records, which set no byte of the image.
inline QByteArray fileOfPackets(int packets)
{
    QByteArray file = hexFile(29);
    const QByteArray end(":00000001FF\n");
    file.chop(end.size());
    while (file.size() + end.size() < (packets - 1) * TFTPFirmwareUpdateInterface::BLOCK_SIZE)
        file += ":020000040000FA\n";
    file += end;
    return file;
}

// The interval of every timer that runs out, seen before the timer's own
// receivers can start it again.
class TimeoutRecorder : public QObject
{
public:
    QList<int> intervals;

    // Watches the method's own timers.
    void watch(QObject &method)
    {
        for (QTimer *timer : method.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            timer->installEventFilter(this);
    }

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

// The method's block wait at its first send again of a block, and how many
// of its timers had run out by then.
struct FirstRepeat
{
    TimeoutRecorder timeouts;
    int wait = -1;
    qsizetype expiries = -1;

    // Watches the method's timers and its status lines.
    void watch(TFTPFirmwareUpdateInterface &method)
    {
        timeouts.watch(method);
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                         [this, &method](const QString &status) {
                             if (status.contains(QLatin1String("sent again")) && wait < 0) {
                                 wait = method.blockWaitMs(0);
                                 expiries = timeouts.intervals.size();
                             }
                         });
    }

    // Empty when the wait adapted below the upper bound and no timer that ran
    // out from the `first`-th expiry up to the repeat waited longer than it;
    // else what was seen.
    QString longerWait(qsizetype first) const
    {
        if (wait <= 0 || wait >= TFTPFirmwareUpdateInterface::RETRANSMIT_INITIAL_MS)
            return QString::number(wait);
        for (qsizetype i = first; i < expiries; ++i) {
            if (timeouts.intervals.at(i) > wait)
                return QStringLiteral("%1 > %2").arg(timeouts.intervals.at(i)).arg(wait);
        }
        return QString();
    }
};

// The line of the `repeat`-th send again of a data block.
inline QString repeatLine(int packet, int packets, const QString &serial, int repeat)
{
    return QStringLiteral("Status: Timeout - Retrying, State: Send Data, Details - Packet %1 of %2 sent again to %3, "
                          "repeat %4 of 5")
        .arg(packet)
        .arg(packets)
        .arg(serial)
        .arg(repeat);
}

// After a block lost once, what the waits of the method's timer show: none
// reached the repeat wait, and the expiry after the loss sent the block
// again or waited only the rest of its first wait (a timer may fire late).
// `firstWaits`: the full first waits that may run out before that.
inline QString lostBlockWaitProblem(const QList<int> &intervals, int firstWaits)
{
    const QString seen = QStringLiteral("waits that ran out:");
    QString all = seen;
    for (const int interval : intervals)
        all += QLatin1Char(' ') + QString::number(interval);
    for (const int interval : intervals) {
        if (interval >= TFTPFirmwareUpdateInterface::STATE_TIMEOUT_MS)
            return all;
    }
    if (intervals.isEmpty() || intervals.size() > firstWaits + 1)
        return all;
    if (intervals.size() == firstWaits + 1 && intervals.last() >= intervals.first())
        return all;
    return QString();
}

// Holds the calling thread, its events unprocessed, until `done` or the
// time-out; true when done. The time-out only ends a run that is stuck: on
// a loaded machine the other threads may take long to get there, and each
// look at `done` (a question to the simulator) costs them time too.
inline bool holdUntil(const std::function<bool()> &done, int timeoutMs = 180000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QThread::msleep(25);
    }
    return true;
}

// After the method's line for the first of `packets` data packets, on its
// next turn: holds the method's thread until `done`, then cancels the run.
inline void cancelOnceDone(TFTPFirmwareUpdateInterface &method, int packets, const std::function<bool()> &done)
{
    const QString first = QStringLiteral("Status: Success, State: Send Data, Details - Packet 1 of %1").arg(packets);
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                     [&method, first, done](const QString &status) {
                         if (!status.startsWith(first))
                             return;
                         QTimer::singleShot(0, &method, [&method, done] {
                             QVERIFY(holdUntil(done));
                             method.abort();
                         });
                     });
}

// Everything one update run reported.
struct RunResult
{
    QStringList statuses;
    QList<bool> completions;
    QList<QPair<int, QStringList>> states;
    int completionsWithoutArgument = 0;
};

// Creates a TFTP update object, lets `start` begin the run and waits for
// its completion (or the time-out).
inline RunResult runUpdate(const std::function<void(TFTPFirmwareUpdateInterface &)> &start, int timeoutMs = 180000)
{
    RunResult result;
    TFTPFirmwareUpdateInterface method;
    QObject receiver;
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &receiver,
                     [&](const QString &status) { result.statuses.append(status); });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, &receiver,
                     [&](bool success) { result.completions.append(success); });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, &receiver,
                     [&] { ++result.completionsWithoutArgument; });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState, &receiver,
                     [&](VexaFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &serials) {
                         result.states.append({static_cast<int>(state), serials});
                     });
    start(method);
    if (!QTest::qWaitFor([&] { return !result.completions.isEmpty(); }, timeoutMs))
        qWarning("update run did not complete in time");
    // Nothing may follow the completion.
    QTest::qWait(50);
    return result;
}

// The simulator's record of the TFTP transfers to one device.
inline QJsonObject tftpState(testnet::SimulatorClient &sim, const QString &serial)
{
    const QJsonObject answer =
        sim.call({{QStringLiteral("cmd"), QStringLiteral("tftp_state")}, {QStringLiteral("device"), serial}});
    return answer.value(QStringLiteral("tftp")).toObject().value(serial).toObject();
}

// TFTP datagrams the simulator received since `since` for one address.
inline QList<testnet::SimRecord> tftpReceived(testnet::SimulatorClient &sim, qint64 since, const QString &dst)
{
    QList<testnet::SimRecord> out;
    const QList<testnet::SimRecord> all = sim.log({{QStringLiteral("since"), since}, {QStringLiteral("dst"), dst}});
    for (const testnet::SimRecord &record : all) {
        if (record.dport != 6038)
            out.append(record);
    }
    return out;
}

// From a wire log in time order: the acknowledgements of data blocks that
// `device` sent before the first TFTP ERROR reached it, counted once each
// (the highest block number; -1 when no ERROR reached it).
inline int acknowledgedBeforeError(const QList<testnet::SimRecord> &wire, const QString &device)
{
    int highest = 0;
    for (const testnet::SimRecord &record : wire) {
        if (record.sport == 6038 || record.dport == 6038 || record.data.size() < 4)
            continue;
        const quint16 opcode = quint16((quint8(record.data.at(0)) << 8) | quint8(record.data.at(1)));
        const int block = (quint8(record.data.at(2)) << 8) | quint8(record.data.at(3));
        if (record.dst == device && opcode == 5)
            return highest;
        if (record.src == device && opcode == 4)
            highest = qMax(highest, block);
    }
    return -1;
}

// After the method's line for packet `packet`: cancels the run on its next turn.
inline void cancelAtPacket(TFTPFirmwareUpdateInterface &method, int packet)
{
    const QString line = QStringLiteral("Status: Success, State: Send Data, Details - Packet %1 of ").arg(packet);
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &method,
                     [&method, line](const QString &status) {
                         if (status.startsWith(line))
                             QMetaObject::invokeMethod(&method, &TFTPFirmwareUpdateInterface::abort,
                                                       Qt::QueuedConnection);
                     });
}

// The count of "after %1 of %2 packets were acknowledged" in a cancel line, or -1.
inline int cancelledAfter(const QStringList &statuses)
{
    static const QRegularExpression count(QStringLiteral("after (\\d+) of \\d+ packets were acknowledged"));
    for (const QString &status : statuses) {
        const QRegularExpressionMatch match = count.match(status);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

} // namespace fwtest
