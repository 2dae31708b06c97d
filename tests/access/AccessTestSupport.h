#pragma once

// Shared set-up of the read-interface tests: the test device models and
// property catalogue entries, the network interface of the test network,
// and small helpers around the simulator and signal spies.

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>

namespace accesstest {

// Serial numbers and addresses of tests/access/data/sim-devices.json.
inline const QString SUPPLY_A = QStringLiteral("7E100001"); // HXU, protocol 2, .2
inline const QString SUPPLY_B = QStringLiteral("7E100002"); // HXU, protocol 1, .3
inline const QString CONTROLLER = QStringLiteral("7E300001"); // ETHERNET, protocol 3, .4
inline const QString FIXTURE_1 = QStringLiteral("7E200001"); // behind supply A, port 1
inline const QString FIXTURE_2 = QStringLiteral("7E200002");
inline const QString FIXTURE_B = QStringLiteral("7E200003"); // behind supply B
inline const QString RDM_FIXTURE = QStringLiteral("7E5100000001"); // supply A, port 2
inline const QString RVR_NODE = QStringLiteral("7E6100000001"); // supply A, port 2
inline const QString RDM_SUPPLY = QStringLiteral("7E7100000001"); // RDM_HXU, protocol 3, .5

inline QString supplyAIp()
{
    return testnet::simIps().value(0, QStringLiteral("198.51.100.2"));
}
inline QString supplyBIp()
{
    return testnet::simIps().value(1, QStringLiteral("198.51.100.3"));
}
inline QString controllerIp()
{
    return testnet::simIps().value(2, QStringLiteral("198.51.100.4"));
}
inline QString rdmSupplyIp()
{
    return testnet::simIps().value(3, QStringLiteral("198.51.100.5"));
}

inline QString dataDir()
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/access/data");
}

// Loads the test models and catalogue entries and selects the test network's
// interface. Returns false (with the reason in `why`) when that is not possible.
inline bool prepare(QString *why)
{
    if (!testnet::available()) {
        *why = QStringLiteral("not inside the test network");
        return false;
    }
    DeviceDictionary::getInstance()->loadJsonData(dataDir() + QStringLiteral("/DeviceConfigFiles"));
    PropertyMapper *mapper = PropertyMapper::getInstance();
    if (!mapper->loadJsonData(dataDir() + QStringLiteral("/PropertyMap/AccessTestPropertyMap.json"),
                              PropertyEntryTypes::VEXA_TOKEN)
        || !mapper->loadJsonData(dataDir() + QStringLiteral("/PropertyMap/AccessTestRdmPropertyMap.json"),
                                 PropertyEntryTypes::RDM_TOKEN)) {
        *why = QStringLiteral("test property catalogue not loaded from ") + dataDir();
        return false;
    }
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        *why = QStringLiteral("test interface not selected");
        return false;
    }
    return true;
}

// Vexa requests the simulator received since `since`, of one message type.
inline QList<testnet::SimRecord> received(testnet::SimulatorClient &sim, qint64 since, int type,
                                          const QString &dst = QString())
{
    QJsonObject filter{
        {QStringLiteral("since"), since}, {QStringLiteral("type"), type}, {QStringLiteral("port"), 6038}};
    if (!dst.isEmpty())
        filter.insert(QStringLiteral("dst"), dst);
    return sim.log(filter);
}

// Rows of a spy whose first argument (the sequence number) is `sequence`.
inline QList<QList<QVariant>> rowsFor(const QSignalSpy &spy, quint32 sequence)
{
    QList<QList<QVariant>> rows;
    for (const QList<QVariant> &row : spy) {
        if (row.value(0).toUInt() == sequence)
            rows.append(row);
    }
    return rows;
}

// Waits until the spy holds a row for `sequence` (generous bound).
inline bool waitForSequence(QSignalSpy &spy, quint32 sequence, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return !rowsFor(spy, sequence).isEmpty(); }, timeoutMs);
}

inline QJsonObject rule(const QString &action, const QJsonObject &extra = {})
{
    QJsonObject out = extra;
    out.insert(QStringLiteral("action"), action);
    return out;
}

} // namespace accesstest
