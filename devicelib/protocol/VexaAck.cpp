/*
 * Writes and reads an acknowledgement whose body is one quint32 status, with the sequence number
 * and type handled by the VexaHeader base.
 */
#include "protocol/VexaAck.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaAck::VexaAck(quint32 sequenceNumber, quint32 status)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::ACK, sequenceNumber)
    , m_status(status)
{
}

VexaAck::VexaAck(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaAck::toJsonData() const
{
    return headerToJsonData();
}

void VexaAck::serializeBody(QDataStream &stream) const
{
    stream << m_status;
}

void VexaAck::deserializeBody(QDataStream &stream)
{
    stream >> m_status;
}

quint32 VexaAck::getBodyLength() const
{
    // Size of the single quint32 that serializeBody() writes; keep both in step.
    return 4;
}

QString VexaAck::dumpBody() const
{
    return QStringLiteral("Status: %1\r\n").arg(m_status);
}
