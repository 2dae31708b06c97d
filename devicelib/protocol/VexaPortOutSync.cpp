/*
 * Builds and reads the sync frame, whose whole body is one 32-bit word with no universe or port. A
 * received word is kept as it came, so it shows up in dumpBody() and is written again by
 * serializeBody().
 */
#include "protocol/VexaPortOutSync.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaPortOutSync::VexaPortOutSync(quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::PORT_OUT_SYNC, sequenceNumber)
{
}

VexaPortOutSync::VexaPortOutSync(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaPortOutSync::toJsonData() const
{
    return headerToJsonData();
}

void VexaPortOutSync::serializeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VexaPortOutSync::deserializeBody(QDataStream &stream)
{
    stream >> m_pad;
}

quint32 VexaPortOutSync::getBodyLength() const
{
    // Must match the size of the quint32 that serializeBody() writes.
    return 4;
}

QString VexaPortOutSync::dumpBody() const
{
    return QStringLiteral("Pad:%1").arg(m_pad);
}
