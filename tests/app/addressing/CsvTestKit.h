#pragma once

// Shared helpers of the CSV tests: Python's csv module as the independent
// reader and writer, a scripted device writer with a call log, a sleeper
// that only records, and a small installation.
#include "CsvDeviceWriter.h"
#include "CsvHandler.h"
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

namespace CsvTestKit {

inline QString peerScript()
{
    const QString root = qEnvironmentVariable("VEXA_SOURCE_DIR", QStringLiteral(VEXA_SOURCE_DIR_FALLBACK));
    return root + QStringLiteral("/tests/app/addressing/csv_peer.py");
}

inline QByteArray runPeer(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{peerScript()} + arguments);
    if (!python.waitForStarted(10000))
        return QByteArray();
    python.write(input);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    if (python.exitCode() != 0)
        qWarning("csv_peer: %s", python.readAllStandardError().constData());
    return python.readAllStandardOutput();
}

struct PeerRead
{
    QList<QStringList> rows;
    bool bom = true;
    bool lfOnly = false;
    bool endsLf = false;
    bool ok = false;
};

// The file as Python's csv reader sees it.
inline PeerRead peerRead(const QString &path)
{
    PeerRead out;
    const QJsonObject answer = QJsonDocument::fromJson(runPeer({QStringLiteral("read"), path})).object();
    if (answer.isEmpty())
        return out;
    for (const QJsonValue &row : answer.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        out.rows << cells;
    }
    out.bom = answer.value(QStringLiteral("bom")).toBool();
    out.lfOnly = answer.value(QStringLiteral("lf_only")).toBool();
    out.endsLf = answer.value(QStringLiteral("ends_lf")).toBool();
    out.ok = true;
    return out;
}

// Writes the rows with Python's csv writer.
inline bool peerWrite(const QString &path, const QList<QStringList> &rows)
{
    QJsonArray array;
    for (const QStringList &row : rows)
        array.append(QJsonArray::fromStringList(row));
    runPeer({QStringLiteral("write"), path}, QJsonDocument(array).toJson());
    return QFile::exists(path);
}

// Device requests with scripted answers and a log of every call.
struct ScriptedWriter : CsvDeviceWriter
{
    QStringList calls;
    bool writeResult = true;
    quint32 nameResult = 7;
    quint32 ipResult = 9;

    bool write(const QString &ip, const QString &serial, const QString &property, const QString &value) override
    {
        calls << QStringLiteral("write %1 %2 %3=%4").arg(ip, serial, property, value);
        return writeResult;
    }
    quint32 setName(const QString &ip, const QString &name) override
    {
        calls << QStringLiteral("setName %1 %2").arg(ip, name);
        return nameResult;
    }
    quint32 setIpAddress(const QString &ip, const QString &newIp) override
    {
        calls << QStringLiteral("setIpAddress %1 %2").arg(ip, newIp);
        return ipResult;
    }
    // Serials whose address writes the device dropped, and of those the
    // ones that answer with an address of their own; the read-backs asked.
    QStringList dropped;
    QHash<QString, QString> holds;
    QList<QPair<QString, QHash<QString, QString>>> readBacks;
    QList<QString> unconfirmedAddresses(const QString &ip, const QHash<QString, QString> &addresses,
                                        QHash<QString, QString> *held) override
    {
        readBacks.append({ip, addresses});
        QList<QString> out;
        for (const QString &serial : addresses.keys()) {
            if (dropped.contains(serial))
                out << serial;
            if (dropped.contains(serial) && holds.contains(serial))
                held->insert(serial, holds.value(serial));
        }
        return out;
    }
};

// A scripted writer that runs `before` ahead of each write, rename and
// address change.
struct HookedWriter : ScriptedWriter
{
    std::function<void()> before;
    bool write(const QString &ip, const QString &serial, const QString &property, const QString &value) override
    {
        before();
        return ScriptedWriter::write(ip, serial, property, value);
    }
    quint32 setName(const QString &ip, const QString &name) override
    {
        before();
        return ScriptedWriter::setName(ip, name);
    }
    quint32 setIpAddress(const QString &ip, const QString &newIp) override
    {
        before();
        return ScriptedWriter::setIpAddress(ip, newIp);
    }
};

// A supply at the address with the given serial, uid and name.
inline DataSupply *addSupply(MapModel &model, quint64 uid, const QString &ip, quint64 serial, const QString &name,
                             DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP)
{
    auto *supply = new DataSupply(type, nullptr);
    supply->setUID(uid);
    supply->setSerialNumber(serial);
    supply->setName(name);
    if (!ip.isEmpty())
        supply->setIPAddress(QHostAddress(ip));
    supply->setPortCount(1);
    model.addDataSupply(supply);
    return supply;
}

// A fixture whose uid is its serial number, as discovery makes them.
inline Light *addLight(MapModel &model, DataSupply *supply, quint64 serial, const QString &name, int channel,
                       int port = 0)
{
    auto *light = new Light(nullptr);
    light->setUID(serial);
    light->setSerialNumber(serial);
    light->setName(name);
    light->setDataSupplyUID(supply->uid());
    light->setPortNumber(quint8(port));
    light->setChannel(channel);
    light->setProperty(QStringLiteral("DMX Address"), QString::number(channel + 1));
    model.addLight(light);
    supply->addLight(light->uid());
    return light;
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace CsvTestKit
