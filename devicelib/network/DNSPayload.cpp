#include "network/DNSPayload.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

namespace {

// Reads past the end of the stream give zero.
quint8 readByte(QDataStream &stream)
{
    quint8 value = 0;
    stream >> value;
    return value;
}

quint16 readWord(QDataStream &stream)
{
    quint16 value = 0;
    stream >> value;
    return value;
}

void skip(QDataStream &stream, int count)
{
    if (count > 0)
        stream.skipRawData(count);
}

QByteArray readBytes(QDataStream &stream, int count)
{
    if (count <= 0)
        return QByteArray();
    QByteArray bytes(count, Qt::Uninitialized);
    const int read = stream.readRawData(bytes.data(), count);
    bytes.truncate(read > 0 ? read : 0);
    return bytes;
}

// Owner name (already read or skipped), then type, class, time to live and
// RDLENGTH; returns RDLENGTH as the signed value the field declares.
qint16 readRecordHeader(QDataStream &stream)
{
    readWord(stream); // type
    readWord(stream); // class
    quint32 ttl = 0;
    stream >> ttl;
    return qint16(readWord(stream));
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

DNSPayload::DNSPayload(QDataStream &stream)
{
    // 1st answer (PTR): owner name written out in labels, then skipped whole.
    for (quint8 length = readByte(stream); length != 0; length = readByte(stream))
        skip(stream, length);
    skip(stream, readRecordHeader(stream));

    // 2nd answer (SRV): compressed owner name.
    readWord(stream);
    qint32 rdLength = readRecordHeader(stream);
    readWord(stream); // priority
    readWord(stream); // weight
    const quint16 port = readWord(stream);
    m_properties.insert(QStringLiteral("Port"), QString::number(port));
    rdLength -= 6;
    const quint8 labelLength = readByte(stream);
    rdLength -= labelLength + 1;
    m_properties.insert(QStringLiteral("name"), QString::fromUtf8(readBytes(stream, labelLength)));
    skip(stream, rdLength);

    // 3rd answer: skipped.
    readWord(stream);
    skip(stream, readRecordHeader(stream));

    // 4th answer (TXT): length-prefixed "key=value" strings.
    readWord(stream);
    rdLength = readRecordHeader(stream);
    while (rdLength > 0) {
        const quint8 length = readByte(stream);
        rdLength -= 1 + length;
        const QStringList parts = QString::fromUtf8(readBytes(stream, length)).split(QLatin1Char('='));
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
