#pragma once

// Test-side helpers for the private test network (run-in-testnet.sh):
// the addresses it hands over through the environment, and a client of the
// device simulator's control channel (JSON lines over a Unix domain socket).

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

namespace testnet {

inline QString envText(const char *name, const QString &fallback = QString())
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// True when the process runs inside the test network.
inline bool available()
{
    return qEnvironmentVariable("VEXA_TESTNET") == QLatin1String("1");
}
inline QString iface()
{
    return envText("VEXA_TESTNET_IFACE", QStringLiteral("vexa0"));
}
inline QString localIp()
{
    return envText("VEXA_TESTNET_LOCAL_IP", QStringLiteral("198.51.100.1"));
}
inline QString netmask()
{
    return envText("VEXA_TESTNET_NETMASK", QStringLiteral("255.255.255.0"));
}
inline QString broadcast()
{
    return envText("VEXA_TESTNET_BROADCAST", QStringLiteral("198.51.100.255"));
}
inline QString simIp()
{
    return envText("VEXA_TESTNET_SIM_IP", QStringLiteral("198.51.100.2"));
}
inline QStringList simIps()
{
    return envText("VEXA_TESTNET_SIM_IPS", simIp()).split(QLatin1Char(','), Qt::SkipEmptyParts);
}
inline QString strangerIp()
{
    return envText("VEXA_TESTNET_STRANGER_IP", QStringLiteral("198.51.100.254"));
}
inline QString controlPath()
{
    return envText("VEXA_SIM_CONTROL");
}
inline QString scratchDir()
{
    return envText("VEXA_TESTNET_DIR");
}

// A dotted IPv4 address in the form a device token holds it: its bytes
// reversed as one number.
inline quint32 addressToken(const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    quint32 number = 0;
    for (int i = 3; i >= 0; --i)
        number = (number << 8) | parts.at(i).toUInt();
    return number;
}

// Side-by-side hex of two byte arrays with the first difference marked.
inline QString bytesDiff(const QByteArray &actual, const QByteArray &expected)
{
    int first = -1;
    const int common = int(qMin(actual.size(), expected.size()));
    for (int i = 0; i < common; ++i) {
        if (actual.at(i) != expected.at(i)) {
            first = i;
            break;
        }
    }
    if (first < 0 && actual.size() != expected.size())
        first = common;
    if (first < 0)
        return QStringLiteral("equal");
    const int from = qMax(0, first - 8);
    return QStringLiteral("sizes %1/%2, first difference at offset %3\n  actual:   ...%4\n  expected: ...%5")
        .arg(actual.size())
        .arg(expected.size())
        .arg(first)
        .arg(QString::fromLatin1(actual.mid(from, 24).toHex(' ')),
             QString::fromLatin1(expected.mid(from, 24).toHex(' ')));
}

// One datagram the simulator received ("recv" log) or saw on its interface ("wire" log).
struct SimRecord
{
    qint64 n = -1; // index in its log, usable as "since"
    double time = 0; // seconds since the epoch
    double mono = 0; // monotonic seconds of the simulator
    QString dir; // wire log: "in" (towards the simulator) or "out"
    QString src;
    quint16 sport = 0;
    QString dst; // destination address in the IP header
    quint16 dport = 0;
    QString local; // recv log: address the receiving socket is bound to
    QByteArray data;
    int type = -1; // Vexa message type (recv log, port 6038), else -1
    quint32 seq = 0;

    static SimRecord fromJson(const QJsonObject &o)
    {
        SimRecord r;
        r.n = qint64(o.value(QLatin1String("n")).toDouble(-1));
        r.time = o.value(QLatin1String("t")).toDouble();
        r.mono = o.value(QLatin1String("mono")).toDouble();
        r.dir = o.value(QLatin1String("dir")).toString();
        r.src = o.value(QLatin1String("src")).toString();
        r.sport = quint16(o.value(QLatin1String("sport")).toInt());
        r.dst = o.value(QLatin1String("dst")).toString();
        r.dport = quint16(o.value(QLatin1String("dport")).toInt());
        r.local = o.value(QLatin1String("local")).toString();
        r.data = QByteArray::fromHex(o.value(QLatin1String("data")).toString().toLatin1());
        r.type = o.value(QLatin1String("type")).toInt(-1);
        r.seq = quint32(o.value(QLatin1String("seq")).toDouble());
        return r;
    }
};

// Blocking client of the simulator's control channel. Every call sends one
// JSON object and reads one JSON object back; a failure gives
// {"ok": false, "error": ...}. See tools/vexasim/README.md for the commands.
class SimulatorClient
{
public:
    explicit SimulatorClient(const QString &path = controlPath())
        : m_path(path)
    {
    }

    bool connectToSim(int timeoutMs = 5000)
    {
        if (m_socket.state() == QLocalSocket::ConnectedState)
            return true;
        if (m_path.isEmpty()) {
            m_error = QStringLiteral("VEXA_SIM_CONTROL is not set");
            return false;
        }
        m_socket.connectToServer(m_path);
        if (!m_socket.waitForConnected(timeoutMs)) {
            m_error = m_socket.errorString();
            return false;
        }
        return true;
    }

    QString lastError() const { return m_error; }

    QJsonObject call(const QJsonObject &request, int timeoutMs = 10000)
    {
        if (!connectToSim())
            return failure(m_error);
        const QByteArray line = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
        if (m_socket.write(line) != line.size())
            return failure(QStringLiteral("control write failed: ") + m_socket.errorString());
        if (!m_socket.waitForBytesWritten(timeoutMs) && m_socket.bytesToWrite() > 0)
            return failure(QStringLiteral("control write timed out"));
        QElapsedTimer timer;
        timer.start();
        while (!m_buffer.contains('\n')) {
            const int left = int(timeoutMs - timer.elapsed());
            if (left <= 0 || !m_socket.waitForReadyRead(left)) {
                if (m_socket.bytesAvailable() <= 0)
                    return failure(QStringLiteral("no answer from the simulator"));
            }
            m_buffer += m_socket.readAll();
        }
        const int end = int(m_buffer.indexOf('\n'));
        const QByteArray answer = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(answer, &err);
        if (err.error != QJsonParseError::NoError || !doc.isObject())
            return failure(QStringLiteral("bad answer: ") + QString::fromUtf8(answer));
        const QJsonObject out = doc.object();
        if (!out.value(QLatin1String("ok")).toBool())
            m_error = out.value(QLatin1String("error")).toString();
        return out;
    }

    bool ok(const QJsonObject &request) { return call(request).value(QLatin1String("ok")).toBool(); }

    // Records of the "recv" log (default) or, with {"log": "wire"}, of the wire log.
    // Filter keys: port, sport, src, dst, type (number or list), dir, since.
    QList<SimRecord> log(QJsonObject filter = {})
    {
        filter.insert(QLatin1String("cmd"), QLatin1String("log"));
        return records(call(filter));
    }

    // Waits in the simulator until `count` records match the filter.
    QList<SimRecord> waitFor(QJsonObject filter, int count, int timeoutMs = 5000, bool *timedOut = nullptr)
    {
        filter.insert(QLatin1String("cmd"), QLatin1String("wait"));
        filter.insert(QLatin1String("count"), count);
        filter.insert(QLatin1String("timeout_ms"), timeoutMs);
        const QJsonObject answer = call(filter, timeoutMs + 5000);
        if (timedOut)
            *timedOut = answer.value(QLatin1String("timeout")).toBool(true);
        return records(answer);
    }

    // Index the next record of the log will get; pass it as "since".
    qint64 mark(bool wire = false)
    {
        const QJsonObject answer = call({{QLatin1String("cmd"), QLatin1String("mark")}});
        return qint64(answer.value(wire ? QLatin1String("wire_next") : QLatin1String("recv_next")).toDouble());
    }

    bool clear() { return ok({{QLatin1String("cmd"), QLatin1String("clear")}}); }

    // The simulator sends one datagram from one of its addresses.
    bool send(const QString &src, quint16 sport, const QString &dst, quint16 dport, const QByteArray &data)
    {
        return ok({{QLatin1String("cmd"), QLatin1String("send")},
                   {QLatin1String("src"), src},
                   {QLatin1String("sport"), int(sport)},
                   {QLatin1String("dst"), dst},
                   {QLatin1String("dport"), int(dport)},
                   {QLatin1String("data"), QString::fromLatin1(data.toHex())}});
    }

    // Adds a fault rule; returns its id, or -1.
    int addFault(const QJsonObject &rule)
    {
        const QJsonObject answer =
            call({{QLatin1String("cmd"), QLatin1String("fault_add")}, {QLatin1String("rule"), rule}});
        return answer.value(QLatin1String("ok")).toBool() ? answer.value(QLatin1String("id")).toInt(-1) : -1;
    }

    bool clearFaults() { return ok({{QLatin1String("cmd"), QLatin1String("fault_clear")}}); }

    QJsonArray devices()
    {
        return call({{QLatin1String("cmd"), QLatin1String("devices")}}).value(QLatin1String("devices")).toArray();
    }

    // One device as `devices` lists it, by serial number; empty when none has it.
    QJsonObject device(quint64 serial)
    {
        for (const QJsonValue &device : devices()) {
            if (device.toObject().value(QLatin1String("serial_hex")).toString().toULongLong(nullptr, 16) == serial)
                return device.toObject();
        }
        return {};
    }

    // A token's value as the device holds it; -1 when it holds none.
    qint64 token(quint64 serial, int token)
    {
        const QJsonObject tokens =
            device(serial).value(QLatin1String("state")).toObject().value(QLatin1String("tokens")).toObject();
        const QJsonValue value = tokens.value(QString::number(token));
        return value.isUndefined() ? -1 : qint64(value.toDouble());
    }

    // Changes fields or handler state of one device (by serial text or address).
    bool setDevice(const QString &device, const QJsonObject &fields)
    {
        return ok({{QLatin1String("cmd"), QLatin1String("device_set")},
                   {QLatin1String("device"), device},
                   {QLatin1String("fields"), fields}});
    }

    // Tracebacks of simulator handlers that raised; empty when all went well.
    QStringList errors()
    {
        QStringList out;
        const QJsonArray list =
            call({{QLatin1String("cmd"), QLatin1String("errors")}}).value(QLatin1String("errors")).toArray();
        for (const QJsonValue &v : list)
            out << v.toString();
        return out;
    }

    // DMX start (from 0) of a fixture as the simulator holds it: the RDM
    // start address, or the address of a memory-addressed fixture's memory
    // bytes 64 and 65; -1 for a serial no fixture has.
    int fixtureStart(quint64 serial)
    {
        const auto number = [](const QJsonValue &value) -> quint64 {
            if (!value.isString())
                return quint64(value.toDouble());
            const QString text = value.toString();
            return text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(nullptr, 16) : text.toULongLong();
        };
        for (const QJsonValue &device : devices()) {
            const QJsonArray ports =
                device.toObject().value(QLatin1String("state")).toObject().value(QLatin1String("ports")).toArray();
            for (const QJsonValue &port : ports) {
                for (const QJsonValue &fixture : port.toObject().value(QLatin1String("fixtures")).toArray()) {
                    const QJsonObject f = fixture.toObject();
                    if (number(f.value(QLatin1String("serial"))) != serial)
                        continue;
                    if (f.value(QLatin1String("kind")).toString() == QLatin1String("rdm")) {
                        const QJsonObject pids = f.value(QLatin1String("pids")).toObject();
                        for (auto it = pids.begin(); it != pids.end(); ++it) {
                            if (it.key().mid(2).toUInt(nullptr, 16) == 0x00F0)
                                return it.value().toString().toInt(nullptr, 16) - 1;
                        }
                        return -1;
                    }
                    const QJsonObject memory = f.value(QLatin1String("memory")).toObject();
                    return int(number(memory.value(QLatin1String("64"))) * 256
                               + number(memory.value(QLatin1String("65"))));
                }
            }
        }
        return -1;
    }

private:
    QJsonObject failure(const QString &text)
    {
        m_error = text;
        return {{QLatin1String("ok"), false}, {QLatin1String("error"), text}};
    }

    static QList<SimRecord> records(const QJsonObject &answer)
    {
        QList<SimRecord> out;
        const QJsonArray list = answer.value(QLatin1String("records")).toArray();
        for (const QJsonValue &v : list)
            out.append(SimRecord::fromJson(v.toObject()));
        return out;
    }

    QString m_path;
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QString m_error;
};

} // namespace testnet
