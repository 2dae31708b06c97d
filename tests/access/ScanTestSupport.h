#pragma once

// Shared set-up of the bulk-scan tests: the scan test models and catalogue
// entries of tests/access/scandata, the test network's interface, and a
// recorder of everything a scan engine reports.

#include "access/ScanEngineV2.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"
#include "testnet/ThreadNames.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <array>
#include <utility>

namespace scantest {

constexpr int MSG_DISCOVERY = 0x0001;
constexpr int MSG_GET = 0x0105;
constexpr int MSG_BLINK_SCAN = 0x0201;
constexpr int MSG_EE_READ = 0x0203;
constexpr int MSG_BLINK_SCAN2 = 0x0207;
constexpr int MSG_RDM_GET = 0x0303;

// Long waits of the engine run at this fraction (discovery 300 ms, light
// discovery 1500 ms).
constexpr double TIME_SCALE = 0.05;
// Generous bound for one whole scan.
constexpr int SCAN_TIMEOUT_MS = 90000;

inline QString dataDir()
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/access/scandata");
}

inline bool prepare(QString *why)
{
    if (!testnet::available()) {
        *why = QStringLiteral("not inside the test network");
        return false;
    }
    TimeScale::setFactor(TIME_SCALE);
    DeviceDictionary::getInstance()->loadJsonData(dataDir() + QStringLiteral("/DeviceConfigFiles"));
    PropertyMapper *mapper = PropertyMapper::getInstance();
    if (!mapper->loadJsonData(dataDir() + QStringLiteral("/PropertyMap/ScanTestPropertyMap.json"),
                              PropertyEntryTypes::VEXA_TOKEN)
        || !mapper->loadJsonData(dataDir() + QStringLiteral("/PropertyMap/ScanTestRdmPropertyMap.json"),
                                 PropertyEntryTypes::RDM_TOKEN)) {
        *why = QStringLiteral("scan test catalogue not loaded from ") + dataDir();
        return false;
    }
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        *why = QStringLiteral("test interface not selected");
        return false;
    }
    // The read interface lives in the main thread.
    VexaReadInterface::getInstance();
    return true;
}

// Collects an engine's signals in the thread of the recorder (the test's
// main thread), whichever thread the engine runs in.
class ScanRecorder : public QObject
{
public:
    struct Metrics
    {
        int totalDevices = 0;
        int remainingDevices = 0;
        int totalProperties = 0;
        int remainingProperties = 0;
    };

    void attach(ScanEngineV2 *engine)
    {
        constexpr auto queued = Qt::QueuedConnection;
        connect(
            engine, &ScanEngineV2::signalLog, this, [this](const QString &t) { logs << t; }, queued);
        connect(
            engine, &ScanEngineV2::signalMetrics, this,
            [this](int td, int rd, int tp, int rp) {
                metrics << Metrics{td, rd, tp, rp};
            },
            queued);
        connect(
            engine, &ScanEngineV2::signalReadDeviceEnd, this, [this](const QString &s) { deviceEnds << s; }, queued);
        connect(
            engine, &ScanEngineV2::signalReadPropertiesStarted, this, [this] { ++readStarted; }, queued);
        connect(
            engine, &ScanEngineV2::signalPause, this, [this](const QStringList &l) { pauses << l; }, queued);
        connect(
            engine, qOverload<>(&ScanEngineV2::signalScanComplete), this, [this] { completed << QString(); }, queued);
        connect(
            engine, qOverload<QString>(&ScanEngineV2::signalScanComplete), this,
            [this](const QString &id) { completed << id; }, queued);
        connect(
            engine, qOverload<>(&ScanEngineV2::signalScanFailed), this, [this] { failed << QString(); }, queued);
        connect(
            engine, qOverload<QString>(&ScanEngineV2::signalScanFailed), this,
            [this](const QString &id) { failed << id; }, queued);
    }

    bool ended() const { return !completed.isEmpty() || !failed.isEmpty(); }
    bool waitForEnd(int timeoutMs = SCAN_TIMEOUT_MS)
    {
        return QTest::qWaitFor([this] { return ended(); }, timeoutMs);
    }

    // Values of the "[NW-PKT] N, Read, ip, serial, name: value" lines, by
    // (serial, name); `count` gets how often each was logged.
    QHash<std::pair<QString, QString>, QString> values(QHash<std::pair<QString, QString>, int> *count = nullptr) const
    {
        static const QRegularExpression line(
            QStringLiteral("^\\[NW-PKT\\] \\d+, Read, ([^,]+), ([^,]+), ([^:]+): (.*)$"));
        QHash<std::pair<QString, QString>, QString> out;
        for (const QString &text : logs) {
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch())
                continue;
            const std::pair<QString, QString> key{m.captured(2), m.captured(3)};
            out.insert(key, m.captured(4));
            if (count)
                (*count)[key] += 1;
        }
        return out;
    }

    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &text : logs) {
            if (text.startsWith(prefix))
                out << text;
        }
        return out;
    }

    QStringList logs;
    QList<Metrics> metrics;
    QStringList deviceEnds;
    QList<QStringList> pauses;
    int readStarted = 0;
    QStringList completed;
    QStringList failed;
};

// Requests of the given Vexa types that the simulator received since `since`.
inline QList<testnet::SimRecord> requests(testnet::SimulatorClient &sim, qint64 since, const QList<int> &types,
                                          const QString &dst = QString())
{
    QJsonArray typeList;
    for (int type : types)
        typeList.append(type);
    QJsonObject filter{
        {QStringLiteral("since"), since}, {QStringLiteral("type"), typeList}, {QStringLiteral("port"), 6038}};
    if (!dst.isEmpty())
        filter.insert(QStringLiteral("dst"), dst);
    return sim.log(filter);
}

// A scan names its read threads so (counted with threadsNamed).
using testnet::threadsNamed;

inline const QString READ_THREAD = QStringLiteral("scan read");

// The 16-bit little-endian field at `offset` of a request's body (after the
// 12-byte header): the token of a get, the address of a memory read (after
// the 4-byte serial).
inline int bodyWord(const testnet::SimRecord &r, int offset)
{
    const int at = 12 + offset;
    if (r.data.size() < at + 2)
        return -1;
    return quint8(r.data.at(at)) | (quint8(r.data.at(at + 1)) << 8);
}

inline QJsonObject rule(const QString &action, const QJsonObject &extra = {})
{
    QJsonObject out = extra;
    out.insert(QStringLiteral("action"), action);
    return out;
}

} // namespace scantest
