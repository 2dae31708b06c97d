#pragma once

// Shared parts of the Pathway2 update tests: the test models, the simulated
// installation, firmware images and one recorded run.
//
// Simulated devices (SIM_ARGS --devices 3), set up by prepare():
//   supply 0  7E2100000001  port 1: light A, port 2: light B (model 56)
//   supply 1  7E2100000002  lights set by each test (scratch)
//   device 2  7E2200000001  an Ethernet device, not a supply

#include "FirmwareTestHelpers.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "firmware/Pathway2FirmwareUpdateInterface.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

namespace p2test {

using State = VexaFirmwareUpdateInterface::FirmwareUpdateState;

constexpr double TIME_SCALE = 0.02; // reset wait 700 ms, discovery window 600 ms

inline const QString SUPPLY = QStringLiteral("7E2100000001");
inline const QString SCRATCH_SUPPLY = QStringLiteral("7E2100000002");
inline const QString NODE = QStringLiteral("7E2200000001");
inline const QString LIGHT_A = QStringLiteral("7E2000000001");
inline const QString LIGHT_B = QStringLiteral("7E2000000002");
constexpr int MODEL = 56;

// 200 bytes: byte i is (7 i + 3) mod 256; with page size 64 four pages of
// 64, 64, 64 and 8 bytes.
inline QByteArray image(int size = 200)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}
// Sum of the bytes of image(200), worked out by hand: 24444.
inline const QString IMAGE_CHECKSUM = QStringLiteral("0x00005f7c");

inline QString supplyIp()
{
    return testnet::simIps().value(0, QStringLiteral("198.51.100.2"));
}
inline QString scratchIp()
{
    return testnet::simIps().value(1, QStringLiteral("198.51.100.3"));
}
inline QString nodeIp()
{
    return testnet::simIps().value(2, QStringLiteral("198.51.100.4"));
}

inline QJsonObject light(const QString &serial, int model = MODEL, const QString &newLabel = QStringLiteral("2.0.0"),
                         int pageSize = 64)
{
    return {{"kind", "rdm"},
            {"serial", "0x" + serial},
            {"pathway2",
             QJsonObject{{"model", model},
                         {"software_id", "0x01000000"},
                         {"label", "1.0.0"},
                         {"new_label", newLabel},
                         {"page_size", pageSize}}}};
}

// Ports 1, 2, ... with the lights given per port.
inline QJsonArray ports(const QList<QJsonArray> &lightsPerPort)
{
    QJsonArray out;
    int number = 1;
    for (const QJsonArray &lights : lightsPerPort)
        out.append(QJsonObject{{"port", number++}, {"type", 5}, {"fixtures", lights}});
    return out;
}

inline bool writeModel(const QDir &dir, const QString &name, const QString &type, const QString &start,
                       const QString &end)
{
    const QJsonObject model{{"DeviceName", name},
                            {"DeviceType", type},
                            {"SerialNumberRanges", QJsonArray{QJsonObject{{"start", start}, {"end", end}}}}};
    QFile file(dir.filePath(name + QStringLiteral(".json")));
    const QByteArray bytes = QJsonDocument(model).toJson();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Test models, interface, settings store and simulated devices.
inline bool prepare(testnet::SimulatorClient &sim, const QTemporaryDir &dir, QString *why)
{
    if (!testnet::available()) {
        *why = QStringLiteral("not inside the test network");
        return false;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.firmware.update.debug=false"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    QSettings().remove(QStringLiteral("device_keys"));
    TimeScale::setFactor(TIME_SCALE);

    QDir models(dir.filePath(QStringLiteral("models")));
    if (!models.mkpath(QStringLiteral("."))
        || !writeModel(models, QStringLiteral("P2 Test Fixture"), QStringLiteral("RDM_FIXTURE"),
                       QStringLiteral("7E2000000000"), QStringLiteral("7E200000FFFF"))
        || !writeModel(models, QStringLiteral("P2 Test Supply"), QStringLiteral("HXU"), QStringLiteral("7E2100000000"),
                       QStringLiteral("7E210000FFFF"))
        || !writeModel(models, QStringLiteral("P2 Test Node"), QStringLiteral("ETHERNET"),
                       QStringLiteral("7E2200000000"), QStringLiteral("7E220000FFFF"))) {
        *why = QStringLiteral("cannot write the test models");
        return false;
    }
    DeviceDictionary::getInstance()->loadJsonData(models.path());

    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    // The read interface lives in the main thread, as in the programs.
    VexaReadInterface::getInstance();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        *why = QStringLiteral("test interface not selected");
        return false;
    }
    if (!sim.connectToSim()) {
        *why = sim.lastError();
        return false;
    }
    const bool ok = sim.setDevice(supplyIp(),
                                  {{"serial", "0x" + SUPPLY},
                                   {"v3", true},
                                   {"ports", ports({{light(LIGHT_A)}, {light(LIGHT_B, MODEL, "2.0.1")}})}})
        && sim.setDevice(scratchIp(), {{"serial", "0x" + SCRATCH_SUPPLY}, {"v3", true}, {"ports", QJsonArray()}})
        && sim.setDevice(nodeIp(), {{"serial", "0x" + NODE}, {"v3", true}});
    if (!ok)
        *why = QStringLiteral("simulator set-up failed: ") + sim.lastError();
    return ok;
}

// Fault rules and fixture states back to the start.
inline bool resetSimulator(testnet::SimulatorClient &sim)
{
    return sim.clearFaults() && sim.ok({{"cmd", "p2_reset"}});
}

inline QJsonObject fixtureState(testnet::SimulatorClient &sim, const QString &serial)
{
    return sim.call({{"cmd", "p2_state"}}).value("fixtures").toObject().value(serial).toObject();
}

// A Pathway2 fault of the simulator on the RDM GET and SET requests to `ip`.
inline QJsonObject fault(QJsonObject rule, const QString &ip = supplyIp())
{
    rule.insert("action", "pathway2");
    rule.insert("type", QJsonArray{0x0303, 0x0305});
    rule.insert("device", ip);
    return rule;
}

// Everything one run reported, recorded with QSignalSpy.
struct RunResult
{
    QStringList statuses;
    QList<bool> completions;
    QList<QPair<int, QStringList>> states;
};

using StatusHook = std::function<void(Pathway2FirmwareUpdateInterface &, const QString &)>;

inline RunResult runOn(Pathway2FirmwareUpdateInterface &method,
                       const std::function<void(Pathway2FirmwareUpdateInterface &)> &start,
                       const StatusHook &onStatus = {}, int timeoutMs = 180000)
{
    QSignalSpy statusSpy(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completeSpy(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete);
    QSignalSpy stateSpy(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState);
    QObject receiver;
    if (onStatus) {
        QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &receiver,
                         [&](const QString &text) { onStatus(method, text); });
    }
    start(method);
    if (!QTest::qWaitFor([&] { return completeSpy.count() > 0; }, timeoutMs))
        qWarning("update run did not complete in time");
    // Nothing may follow the completion.
    QTest::qWait(100);

    RunResult result;
    for (const QList<QVariant> &args : std::as_const(statusSpy))
        result.statuses.append(args.at(0).toString());
    for (const QList<QVariant> &args : std::as_const(completeSpy))
        result.completions.append(args.at(0).toBool());
    for (const QList<QVariant> &args : std::as_const(stateSpy))
        result.states.append({args.at(0).toInt(), args.at(1).toStringList()});
    return result;
}

inline RunResult run(const std::function<void(Pathway2FirmwareUpdateInterface &)> &start,
                     const StatusHook &onStatus = {}, int timeoutMs = 180000)
{
    Pathway2FirmwareUpdateInterface method;
    return runOn(method, start, onStatus, timeoutMs);
}

// %IP, %A, %B, %F, %CK in an expected text.
inline QString expand(QString text, const QString &ip, const QString &file = QString())
{
    return text.replace(QLatin1String("%IP"), ip)
        .replace(QLatin1String("%A"), LIGHT_A)
        .replace(QLatin1String("%B"), LIGHT_B)
        .replace(QLatin1String("%F"), file)
        .replace(QLatin1String("%CK"), IMAGE_CHECKSUM);
}

// True when `wanted` appears in `all` in this order (other lines between).
inline bool inOrder(const QStringList &all, const QStringList &wanted, QString *missing)
{
    qsizetype at = 0;
    for (const QString &text : wanted) {
        const qsizetype found = all.indexOf(text, at);
        if (found < 0) {
            *missing = text;
            return false;
        }
        at = found + 1;
    }
    return true;
}

inline QString dump(const QStringList &lines)
{
    return QStringLiteral("\n  ") + lines.join(QStringLiteral("\n  "));
}

// One RDM request as the simulator received it.
struct RdmRequest
{
    int vexaType = 0;
    QString destinationUid;
    quint8 commandClass = 0;
    quint16 pid = 0;
    QByteArray data;
};

inline RdmRequest parseRdm(const testnet::SimRecord &record)
{
    // Vexa header (12 bytes), then the RDM message: start code, sub-start
    // code, length, destination UID (6), source UID (6), transaction, port,
    // message count, sub-device (2), command class, parameter id (2), PDL, data.
    RdmRequest out;
    out.vexaType = record.type;
    const QByteArray rdm = record.data.mid(12);
    if (rdm.size() < 26)
        return out;
    out.destinationUid = QString::fromLatin1(rdm.mid(3, 6).toHex()).toUpper();
    out.commandClass = static_cast<quint8>(rdm.at(20));
    out.pid = qFromBigEndian<quint16>(rdm.constData() + 21);
    out.data = rdm.mid(24, static_cast<quint8>(rdm.at(23)));
    return out;
}

inline QList<RdmRequest> rdmRequests(testnet::SimulatorClient &sim, qint64 since, const QString &ip)
{
    QList<RdmRequest> out;
    const QList<testnet::SimRecord> records =
        sim.log({{"since", since}, {"dst", ip}, {"type", QJsonArray{0x0303, 0x0305}}});
    for (const testnet::SimRecord &record : records)
        out.append(parseRdm(record));
    return out;
}

} // namespace p2test
