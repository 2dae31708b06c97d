/*
 * Converts between a list of port entries and the counted list on the wire. A reply is built from
 * a map of port number to type, with P1 and P2 zero, or read from a datagram entry by entry with a
 * length check before each. Both map getters work from the stored entries, not from the count.
 */
#include "protocol/VexaDiscoverPortsReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaDiscoverPortsReply::VexaDiscoverPortsReply(quint32 sequenceNumber, QMap<quint8, quint8> portTypes)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DISCOVER_PORTS_REPLY, sequenceNumber)
{
    // Keys from 0 to 255 allow 256 ports, but a count of 256 would wrap to 0 in one byte; with a
    // full map, port 255 is left out.
    for (auto it = portTypes.cbegin(); it != portTypes.cend() && m_entries.size() < 255; ++it)
        m_entries.append(VexaDiscoverPortsReplyEntry(it.key(), it.value(), 0, 0));
    m_portCount = quint8(m_entries.size());
}

VexaDiscoverPortsReply::VexaDiscoverPortsReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

void VexaDiscoverPortsReply::serializeBody(QDataStream &stream) const
{
    stream << m_portCount << m_reserved1 << m_reserved2;
    for (const VexaDiscoverPortsReplyEntry &entry : m_entries)
        stream << entry.getPort() << entry.getType() << entry.getP1() << entry.getP2();
}

void VexaDiscoverPortsReply::deserializeBody(QDataStream &stream)
{
    // Cleared first, so that reading into a used object does not add to its old entries.
    m_entries.clear();
    stream >> m_portCount >> m_reserved1 >> m_reserved2;
    if (stream.status() != QDataStream::Ok)
        return;
    for (int i = 0; i < m_portCount; ++i) {
        // Checked before each entry so that no half-read one is stored: a count of 3 with 20 bytes
        // left gives two entries, then 4 bytes remain and reading stops. The count keeps the
        // received value.
        if (VexaWire::bytesLeft(stream) < ENTRY_SIZE) {
            markIncomplete();
            return;
        }
        quint8 port = 0, type = 0;
        quint16 p1 = 0;
        quint32 p2 = 0;
        stream >> port >> type >> p1 >> p2;
        m_entries.append(VexaDiscoverPortsReplyEntry(port, type, p1, p2));
    }
}

QString VexaDiscoverPortsReply::dumpBody() const
{
    QString text = QStringLiteral("Port Count : %1\r\n").arg(m_portCount);
    for (const VexaDiscoverPortsReplyEntry &entry : m_entries) {
        text += QStringLiteral("  Port Number : %1 - Port Type : %2\r\n").arg(entry.getPort()).arg(entry.getType());
    }
    return text;
}

QMap<quint8, quint8> VexaDiscoverPortsReply::getPortTypes() const
{
    QMap<quint8, quint8> map;
    // A port listed twice ends up with its last type, because insert replaces the earlier one.
    for (const VexaDiscoverPortsReplyEntry &entry : m_entries)
        map.insert(entry.getPort(), entry.getType());
    return map;
}

IntToStringMap VexaDiscoverPortsReply::getPortTypesString() const
{
    IntToStringMap map;
    for (const VexaDiscoverPortsReplyEntry &entry : m_entries)
        map.insert(entry.getPort(), VexaDiscoverPortsReplyEntry::typeToString(entry.getType()));
    return map;
}
