#include "network/DNSPayload.h"

#include "network/DNSRecordTypes.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QtEndian>

#include <optional>

namespace {

using Labels = QList<QByteArray>;

constexpr int kHeaderSize = 12;
constexpr int kRecordFixedSize = 10; // type, class, time to live, RDLENGTH
constexpr int kMaxNameLength = 255;

struct Record
{
    quint16 type = 0;
    std::optional<Labels> owner; // empty when the owner name cannot be read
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

// The labels of the name at offset, compression pointers followed. A pointer
// must lead strictly before the labels it continues, so loops and forward
// jumps are refused, as are offsets outside the message and names longer
// than 255 bytes.
std::optional<Labels> readName(const QByteArray &message, int offset)
{
    Labels labels;
    int runStart = offset;
    int total = 1;
    for (int pos = offset; pos < message.size();) {
        const quint8 length = quint8(message.at(pos));
        if ((length & 0xC0) == 0xC0) {
            if (pos + 2 > message.size())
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
        if (total > kMaxNameLength || pos + 1 + length > message.size())
            return std::nullopt;
        labels.append(message.mid(pos + 1, length));
        pos += 1 + length;
    }
    return std::nullopt;
}

bool sameName(const Labels &a, const Labels &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).compare(b.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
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
        record.owner = readName(message, pos);
        record.offset = fixed + kRecordFixedSize;
        record.length = word(message, fixed + 8);
        if (record.offset + record.length > message.size())
            break;
        records.append(record);
        pos = record.offset + record.length;
    }
    return records;
}

// The first record of the type owned by the instance, else the first of the type.
const Record *pick(const QList<Record> &records, quint16 type, const std::optional<Labels> &instance)
{
    const Record *first = nullptr;
    for (const Record &record : records) {
        if (record.type != type)
            continue;
        if (instance && record.owner && sameName(*record.owner, *instance))
            return &record;
        if (!first)
            first = &record;
    }
    return first;
}

} // namespace

QString DNSPayload::propertyNameForKey(const QString &key)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("SN"), QStringLiteral("Serial number")},
        {QStringLiteral("DC"), QStringLiteral("Device code")},
        {QStringLiteral("BN"), QStringLiteral("Box Number")},
    };
    return names.value(key);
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
    m_properties.insert(QStringLiteral("Port"), QStringLiteral("0"));
    m_properties.insert(QStringLiteral("name"), QString());

    static const Labels service{QByteArrayLiteral("_tavix"), QByteArrayLiteral("_tcp"), QByteArrayLiteral("local")};
    const QList<Record> records = readRecords(message);
    std::optional<Labels> instance;
    for (const Record &record : records) {
        if (record.type == DNSRecordTypes::TYPE_PTR && record.owner && sameName(*record.owner, service)) {
            instance = readName(message, record.offset);
            if (instance)
                break;
        }
    }
    if (const Record *srv = pick(records, DNSRecordTypes::TYPE_SRV, instance))
        readSrv(message, srv->offset, srv->length);
    if (const Record *txt = pick(records, DNSRecordTypes::TYPE_TXT, instance))
        readTxt(message, txt->offset, txt->length);
}

// Priority, weight, port, then the target host name.
void DNSPayload::readSrv(const QByteArray &message, int offset, int length)
{
    if (length < 6)
        return;
    m_properties.insert(QStringLiteral("Port"), QString::number(word(message, offset + 4)));
    const std::optional<Labels> target = readName(message.left(offset + length), offset + 6);
    if (target && !target->isEmpty())
        m_properties.insert(QStringLiteral("name"), QString::fromUtf8(target->first()));
}

// Length-prefixed "key=value" strings; one running past the record ends it.
void DNSPayload::readTxt(const QByteArray &message, int offset, int length)
{
    const int end = offset + length;
    for (int pos = offset; pos < end;) {
        const int size = quint8(message.at(pos));
        if (pos + 1 + size > end)
            return;
        const QStringList parts = QString::fromUtf8(message.mid(pos + 1, size)).split(QLatin1Char('='));
        pos += 1 + size;
        if (parts.size() != 2)
            continue;
        const QString property = propertyNameForKey(parts.at(0));
        if (property.isEmpty())
            continue;
        QString value = parts.at(1);
        if (property == QLatin1String("Device code"))
            value = deviceCodeName(quint8(value.toUInt() & 0xFF));
        m_properties.insert(property, value);
    }
}
