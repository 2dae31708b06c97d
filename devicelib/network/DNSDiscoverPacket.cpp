#include "network/DNSDiscoverPacket.h"

#include "network/DNSRecordTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
constexpr const char *kServiceLabels[] = {"_tavix", "_tcp", "local"};
} // namespace

QByteArray DNSDiscoverPacket::serialize() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    // id, flags (standard query), one question, no other records
    stream << quint16(0) << quint16(0) << quint16(1) << quint16(0) << quint16(0) << quint16(0);
    for (const char *label : kServiceLabels) {
        const QByteArray text(label);
        stream << quint8(text.size());
        stream.writeRawData(text.constData(), int(text.size()));
    }
    stream << quint8(0) << DNSRecordTypes::TYPE_PTR << DNSRecordTypes::CLASS_IN;
    return bytes;
}
