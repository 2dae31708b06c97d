#include "network/DNSPayload.h"

#include "network/DNSRecordTypes.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <optional>

namespace {

using Labels = QList<QByteArray>;

constexpr int kHeaderSize = 12;
constexpr int kRecordFixedSize = 10; // type, class, time to live, RDLENGTH
constexpr int kMaxNameLength = 255;
constexpr quint16 kClassMask = 0x7FFF; // without the cache-flush bit

// A name as read, and as a hash key: its labels length-prefixed, ASCII
// letters folded, as names compare.
struct Name
{
    QByteArray key;
    QString text;
};

struct Record
{
    quint16 type = 0;
    quint16 rrClass = 0;
    quint32 ttl = 0;
    std::optional<Name> owner; // empty when the owner cannot be read
    int offset = 0; // of the record data
    int length = 0;
};

quint16 word(const QByteArray &message, int offset)
{
    return qFromBigEndian<quint16>(message.constData() + offset);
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

// The labels of the name at offset, within the first `limit` bytes, with
// compression pointers followed. A pointer must lead strictly before the
// labels it continues and a name takes at most MAX_POINTER_HOPS of them, so
// loops, forward jumps and long chains are refused, as are offsets outside
// the message and names longer than 255 bytes.
std::optional<Labels> readName(const QByteArray &message, int offset, int limit)
{
    Labels labels;
    int runStart = offset;
    int total = 1;
    int hops = 0;
    for (int pos = offset; pos < limit;) {
        const quint8 length = quint8(message.at(pos));
        if ((length & 0xC0) == 0xC0) {
            if (pos + 2 > limit || ++hops > DNSPayload::MAX_POINTER_HOPS)
                return std::nullopt;
            const int target = (length & 0x3F) << 8 | quint8(message.at(pos + 1));
            if (target >= runStart)
                return std::nullopt;
            runStart = pos = target;
            continue;
        }
        if (length & 0xC0)
            return std::nullopt;
        if (length == 0)
            return labels;
        total += 1 + length;
        if (total > kMaxNameLength || pos + 1 + length > limit)
            return std::nullopt;
        labels.append(message.mid(pos + 1, length));
        pos += 1 + length;
    }
    return std::nullopt;
}

QByteArray asciiUpper(QByteArray text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

QByteArray nameKey(const Labels &labels)
{
    QByteArray key;
    for (const QByteArray &label : labels)
        key += char(label.size()) + asciiUpper(label);
    return key;
}

std::optional<Name> readNameKey(const QByteArray &message, int offset, int limit)
{
    const std::optional<Labels> labels = readName(message, offset, limit);
    if (!labels)
        return std::nullopt;
    return Name{nameKey(*labels), QString::fromUtf8(labels->join('.'))};
}

const QByteArray &serviceKey()
{
    static const QByteArray key =
        nameKey({QByteArrayLiteral("_tavix"), QByteArrayLiteral("_tcp"), QByteArrayLiteral("local")});
    return key;
}

// "<one label>._tavix._tcp.local"
bool isInstanceKey(const QByteArray &key)
{
    return !key.isEmpty() && key.endsWith(serviceKey()) && 1 + quint8(key.at(0)) + serviceKey().size() == key.size();
}

// Every record of the answer, authority and additional sections up to the
// first one the datagram cuts off; the questions are passed over.
QList<Record> readRecords(const QByteArray &message)
{
    QList<Record> records;
    if (message.size() < kHeaderSize)
        return records;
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
        Record record;
        record.type = word(message, fixed);
        record.rrClass = word(message, fixed + 2) & kClassMask;
        record.ttl = qFromBigEndian<quint32>(message.constData() + fixed + 4);
        record.owner = readNameKey(message, pos, fixed);
        record.offset = fixed + kRecordFixedSize;
        record.length = word(message, fixed + 8);
        if (record.offset + record.length > message.size())
            break;
        records.append(record);
        pos = record.offset + record.length;
    }
    return records;
}

// Length-prefixed strings; a key runs to the first "=" and matches in any
// case, the first string of a key counts, a string running past the record
// ends it.
void readTxt(const QByteArray &message, const Record &txt, QMap<QString, QString> &properties)
{
    QSet<QString> seen;
    const int end = txt.offset + txt.length;
    for (int pos = txt.offset; pos < end;) {
        const int size = quint8(message.at(pos));
        if (pos + 1 + size > end)
            return;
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
}

// The records of one message, grouped by owner name.
struct Owners
{
    QList<Name> instances; // in the order first named
    QHash<QByteArray, quint32> ptrTtl; // instance -> time to live of its PTR
    QHash<QByteArray, const Record *> srv;
    QHash<QByteArray, const Record *> txt;
    QHash<QByteArray, QStringList> addresses;
};

Owners groupRecords(const QByteArray &message, const QList<Record> &records)
{
    Owners owners;
    QSet<QByteArray> named;
    const auto nameInstance = [&](const Name &instance) {
        if (!named.contains(instance.key)) {
            named.insert(instance.key);
            owners.instances.append(instance);
        }
    };
    for (const Record &record : records) {
        if (!record.owner || record.rrClass != DNSRecordTypes::CLASS_IN)
            continue;
        const QByteArray &owner = record.owner->key;
        if (record.type == DNSRecordTypes::TYPE_PTR && owner == serviceKey()) {
            if (const auto instance = readNameKey(message, record.offset, record.offset + record.length)) {
                nameInstance(*instance);
                if (!owners.ptrTtl.contains(instance->key) || record.ttl == 0)
                    owners.ptrTtl.insert(instance->key, record.ttl);
            }
        } else if (record.type == DNSRecordTypes::TYPE_SRV) {
            if (isInstanceKey(owner))
                nameInstance(*record.owner);
            if (!owners.srv.contains(owner))
                owners.srv.insert(owner, &record);
        } else if (record.type == DNSRecordTypes::TYPE_TXT) {
            if (!owners.txt.contains(owner))
                owners.txt.insert(owner, &record);
        } else if (record.type == DNSRecordTypes::TYPE_A && record.length == 4) {
            owners.addresses[owner].append(QHostAddress(qFromBigEndian<quint32>(message.constData() + record.offset)).toString());
        }
    }
    return owners;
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
{
    const QList<Record> records = readRecords(message);
    const Owners owners = groupRecords(message, records);
    for (const Name &name : owners.instances) {
        const QByteArray &key = name.key;
        const Record *srv = owners.srv.value(key);
        const Record *txt = owners.txt.value(key);
        if (!srv || !txt || srv->length < 6)
            continue;
        DNSServiceInstance instance;
        instance.name = name.text;
        instance.goodbye = srv->ttl == 0 || txt->ttl == 0 || owners.ptrTtl.value(key, 1) == 0;
        // Priority, weight, port, then the target host name.
        instance.properties.insert(QStringLiteral("Port"), QString::number(word(message, srv->offset + 4)));
        const std::optional<Labels> target = readName(message, srv->offset + 6, srv->offset + srv->length);
        instance.properties.insert(QStringLiteral("name"), target && !target->isEmpty()
                                                               ? QString::fromUtf8(target->first())
                                                               : QString());
        if (target)
            instance.addresses = owners.addresses.value(nameKey(*target));
        readTxt(message, *txt, instance.properties);
        m_instances.append(instance);
    }
    for (const DNSServiceInstance &instance : std::as_const(m_instances)) {
        if (!instance.goodbye) {
            m_properties = instance.properties;
            return;
        }
    }
    m_properties.insert(QStringLiteral("Port"), QStringLiteral("0"));
    m_properties.insert(QStringLiteral("name"), QString());
}
