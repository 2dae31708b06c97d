/*
 * Writes and reads a request whose body is a single pad byte; the pad value is kept and dumped but
 * decides nothing here.
 */
#include "protocol/VexaDiscoverPorts.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaDiscoverPorts::VexaDiscoverPorts(quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DISCOVER_PORTS, sequenceNumber)
{
}

VexaDiscoverPorts::VexaDiscoverPorts(const QByteArray &bytes)
{
    deserialize(bytes);
}

void VexaDiscoverPorts::serializeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VexaDiscoverPorts::deserializeBody(QDataStream &stream)
{
    stream >> m_pad;
}

QString VexaDiscoverPorts::dumpBody() const
{
    return QStringLiteral("Pad: %1").arg(m_pad);
}
