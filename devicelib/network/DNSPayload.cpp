#include "network/DNSPayload.h"

#include "network/DNSInstanceTable.h"
#include "network/DNSRecordTypes.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <optional>
#include <vector>

namespace {

constexpr int kHeaderSize = 12;
constexpr int kRecordFixedSize = 10; // type, class, time to live, RDLENGTH
constexpr int kSrvFixedSize = 6; // priority, weight, port
constexpr int kMaxNameLength = 255;
constexpr quint16 kClassMask = 0x7FFF; // without the cache-flush bit

struct Name
{
    QByteArray key;
    QString text;
    QString firstLabel;
};

quint16 word(const QByteArray &message, int offset)
{
    return qFromBigEndian<quint16>(message.constData() + offset);
}

QByteArray asciiUpper(QByteArray text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

// Where the name written at offset ends (behind its zero label or its
// pointer), or -1 when it runs past the end.
int skipName(const QByteArray &message, int offset)
{
    for (int pos = offset; pos < message.size();) {
        const quint8 length = quint8(message.at(pos));
        if ((length & 0xC0) == 0xC0)
            return pos + 2 <= message.size() ? pos + 2 : -1;
        if (length & 0xC0)
            return -1;
        if (length == 0)
            return pos + 1;
        pos += 1 + length;
    }
    return -1;
}

// The names of one message, each decoded once. A name is a chain of runs:
// labels written at one offset, ending in a zero label or in a pointer to the
// next run. A pointer must lead strictly before the run it ends and a name
// takes at most MAX_POINTER_HOPS of them, so loops, forward jumps and long
// chains are refused, as are offsets outside the message and names longer
// than 255 bytes. What a run start decodes to is kept by its offset, so a
// chain shared by many records is walked once.
class NameReader
{
public:
    explicit NameReader(const QByteArray &message)
        : m_message(message)
    {
    }

    // The name at offset, all of it within the first `limit` bytes.
    std::optional<Name> read(int offset, int limit)
    {
        const Run *run = decode(offset);
        if (!run || !run->ok || run->end > limit)
            return std::nullopt;
        const Built &built = build(offset);
        return Name{built.key, QString::fromUtf8(built.text), QString::fromUtf8(built.firstLabel)};
    }

private:
    struct Run
    {
        bool ok = false;
        int next = -1; // the offset its pointer leads to; -1 behind a zero label
        int hops = 0; // pointers from here to the end of the name
        int length = 0; // wire length of the whole name from here, uncompressed
        int end = 0; // one past the furthest byte the name from here reads
    };

    // The run at offset alone: its labels, then a zero label or a pointer.
    Run scan(int offset, int &target) const
    {
        Run run;
        target = -1;
        int length = 0;
        for (int pos = offset; pos < m_message.size();) {
            const quint8 size = quint8(m_message.at(pos));
            if ((size & 0xC0) == 0xC0) {
                if (pos + 2 > m_message.size())
                    return run;
                target = (size & 0x3F) << 8 | quint8(m_message.at(pos + 1));
                if (target >= offset)
                    return run;
                run.ok = true;
                run.length = length;
                run.end = pos + 2;
                return run;
            }
            if (size & 0xC0)
                return run;
            if (size == 0) {
                run.ok = true;
                run.length = length + 1;
                run.end = pos + 1;
                return run;
            }
            length += 1 + size;
            if (length + 1 > kMaxNameLength || pos + 1 + size > m_message.size())
                return run;
            pos += 1 + size;
        }
        return run;
    }

    // Walks the runs from offset to a known run or the name's end, then
    // records each run on the way back; a walk cut off by the hop bound
    // records only its first run.
    const Run *decode(int offset)
    {
        if (m_runs.contains(offset))
            return &m_runs[offset];
        std::vector<std::pair<int, Run>> walk;
        int at = offset;
        while (!m_runs.contains(at)) {
            int target = -1;
            Run run = scan(at, target);
            run.next = run.ok ? target : -1;
            walk.emplace_back(at, run);
            if (!run.ok || target < 0)
                break;
            if (int(walk.size()) > DNSPayload::MAX_POINTER_HOPS) {
                m_runs.insert(offset, Run{});
                return &m_runs[offset];
            }
            at = target;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            Run run = it->second;
            if (run.ok && run.next >= 0) {
                const Run &rest = m_runs[run.next];
                run.ok = rest.ok && rest.hops + 1 <= DNSPayload::MAX_POINTER_HOPS
                    && run.length + rest.length <= kMaxNameLength;
                run.hops = rest.hops + 1;
                run.length += rest.length;
                run.end = std::max(run.end, rest.end);
            }
            if (!run.ok)
                run = Run{};
            m_runs.insert(it->first, run);
        }
        return &m_runs[offset];
    }

    // A decoded name as bytes: its key, its labels joined by ".", its first label.
    struct Built
    {
        QByteArray key;
        QByteArray text;
        QByteArray firstLabel;
    };

    // The name from a run that decode() found whole: this run's labels
    // before the name its pointer leads to, built once per run (a chain of
    // pointers alone shares one name).
    const Built &build(int at)
    {
        const auto known = m_built.constFind(at);
        if (known != m_built.cend())
            return known.value();
        const int next = m_runs.value(at).next;
        Built name = next >= 0 ? build(next) : Built{};
        QByteArray key;
        QList<QByteArray> labels;
        for (int pos = at; quint8(m_message.at(pos)) != 0 && (quint8(m_message.at(pos)) & 0xC0) != 0xC0;) {
            const int length = quint8(m_message.at(pos));
            const QByteArray label = m_message.mid(pos + 1, length);
            key += char(length) + asciiUpper(label);
            labels.append(label);
            pos += 1 + length;
        }
        if (!labels.isEmpty()) {
            name.key.prepend(key);
            const QByteArray own = labels.join('.');
            name.text = name.text.isEmpty() ? own : own + '.' + name.text;
            name.firstLabel = labels.first();
        }
        return *m_built.insert(at, name);
    }

    const QByteArray &m_message;
    QHash<int, Run> m_runs;
    QHash<int, Built> m_built;
};

const QByteArray &serviceKey()
{
    static const QByteArray key = QByteArrayLiteral("\x06_TAVIX\x04_TCP\x05LOCAL");
    return key;
}

// "<one label>._tavix._tcp.local"
bool isInstanceKey(const QByteArray &key)
{
    return !key.isEmpty() && key.endsWith(serviceKey()) && 1 + quint8(key.at(0)) + serviceKey().size() == key.size();
}

// Length-prefixed strings; a key runs to the first "=" and matches in any
// case, the first string of a key counts, a string running past the record
// ends it.
QMap<QString, QString> readTxt(const QByteArray &message, int offset, int length)
{
    QMap<QString, QString> properties;
    QSet<QString> seen;
    const int end = offset + length;
    for (int pos = offset; pos < end;) {
        const int size = quint8(message.at(pos));
        if (pos + 1 + size > end)
            break;
        const QByteArray text = message.mid(pos + 1, size);
        pos += 1 + size;
        const int equals = text.indexOf('=');
        const QString property =
            DNSPayload::propertyNameForKey(QString::fromUtf8(equals < 0 ? text : text.left(equals)));
        if (property.isEmpty() || seen.contains(property))
            continue;
        seen.insert(property);
        if (equals < 0)
            continue; // a key without a value
        QString value = QString::fromUtf8(text.mid(equals + 1));
        if (property == QLatin1String("Device code"))
            value = DNSPayload::deviceCodeName(quint8(value.toUInt() & 0xFF));
        properties.insert(property, value);
    }
    return properties;
}

QByteArray digest(const QByteArray &message, int offset, int length)
{
    return QCryptographicHash::hash(QByteArrayView(message.constData() + offset, length), QCryptographicHash::Sha1);
}

// The kept records of the answer, authority and additional sections, up to
// the first one the datagram cuts off; the questions are passed over.
QList<DNSServiceRecord> readRecords(const QByteArray &message)
{
    QList<DNSServiceRecord> records;
    if (message.size() < kHeaderSize)
        return records;
    NameReader names(message);
    int pos = kHeaderSize;
    for (int i = word(message, 4); i > 0; --i) {
        pos = skipName(message, pos);
        if (pos < 0 || pos + 4 > message.size())
            return records;
        pos += 4;
    }
    const int count = word(message, 6) + word(message, 8) + word(message, 10);
    for (int i = 0; i < count; ++i) {
        const int fixed = skipName(message, pos);
        if (fixed < 0 || fixed + kRecordFixedSize > message.size())
            break;
        const quint16 type = word(message, fixed);
        const quint16 rrClass = word(message, fixed + 2) & kClassMask;
        const quint32 ttl = qFromBigEndian<quint32>(message.constData() + fixed + 4);
        const int data = fixed + kRecordFixedSize;
        const int length = word(message, fixed + 8);
        if (data + length > message.size())
            break;
        const int owner = pos;
        pos = data + length;
        if (rrClass != DNSRecordTypes::CLASS_IN)
            continue;
        DNSServiceRecord record;
        record.goodbye = ttl == 0;
        if (type == DNSRecordTypes::TYPE_A) {
            const std::optional<Name> host = length == 4 ? names.read(owner, fixed) : std::nullopt;
            if (!host)
                continue;
            record.kind = DNSServiceRecord::Kind::Address;
            record.key = host->key;
            record.name = host->text;
            record.address = qFromBigEndian<quint32>(message.constData() + data);
            records.append(record);
            continue;
        }
        if (type != DNSRecordTypes::TYPE_PTR && type != DNSRecordTypes::TYPE_SRV && type != DNSRecordTypes::TYPE_TXT)
            continue;
        const std::optional<Name> ownerName = names.read(owner, fixed);
        if (!ownerName)
            continue;
        if (type == DNSRecordTypes::TYPE_PTR) {
            if (ownerName->key != serviceKey())
                continue;
            const std::optional<Name> instance = names.read(data, data + length);
            if (!instance || !isInstanceKey(instance->key))
                continue;
            record.kind = DNSServiceRecord::Kind::Pointer;
            record.key = instance->key;
            record.name = instance->text;
            records.append(record);
            continue;
        }
        if (!isInstanceKey(ownerName->key))
            continue;
        record.key = ownerName->key;
        record.name = ownerName->text;
        if (type == DNSRecordTypes::TYPE_SRV) {
            if (length < kSrvFixedSize)
                continue;
            record.kind = DNSServiceRecord::Kind::Service;
            record.port = word(message, data + 4);
            const std::optional<Name> target = names.read(data + kSrvFixedSize, data + length);
            record.targetRead = target.has_value();
            if (target) {
                record.targetKey = target->key;
                record.targetLabel = target->firstLabel;
            }
            // Priority, weight, port and the target as names compare.
            record.dataKey = message.mid(data, kSrvFixedSize) + (target ? target->key : QByteArray());
        } else {
            record.kind = DNSServiceRecord::Kind::Text;
            record.properties = readTxt(message, data, length);
            record.dataKey = digest(message, data, length);
        }
        records.append(record);
    }
    return records;
}

} // namespace

QString DNSPayload::propertyNameForKey(const QString &key)
{
    static const QHash<QByteArray, QString> names = {
        {QByteArrayLiteral("SN"), QStringLiteral("Serial number")},
        {QByteArrayLiteral("DC"), QStringLiteral("Device code")},
        {QByteArrayLiteral("BN"), QStringLiteral("Box Number")},
    };
    return names.value(asciiUpper(key.toUtf8()));
}

QString DNSPayload::deviceCodeName(quint8 code)
{
    static const QHash<quint8, QString> names = {
        {78, QStringLiteral("Tavix GX-78 Gateway")},   {100, QStringLiteral("Tavix GXRN Gateway")},
        {101, QStringLiteral("Tavix GXRN-2 Gateway")}, {121, QStringLiteral("Tavix GX-121 Controller")},
        {195, QStringLiteral("Tavix GX-195 Gateway")}, {220, QStringLiteral("Tavix GX-220 Gateway")},
    };
    return names.value(code);
}

DNSPayload::DNSPayload(const QByteArray &message)
    : m_records(readRecords(message))
{
    DNSInstanceTable table;
    table.add(*this);
    m_instances = table.instances();
    for (const DNSServiceInstance &instance : std::as_const(m_instances)) {
        if (!instance.goodbye) {
            m_properties = instance.properties;
            return;
        }
    }
    m_properties.insert(QStringLiteral("Port"), QStringLiteral("0"));
    m_properties.insert(QStringLiteral("name"), QString());
}
