/*
 * Writes and reads a scan request that adds no fields to the VexaHeader ones except a quint32 pad,
 * zero unless deserializeBody() reads another value.
 */
#include "protocol/VexaBlinkScan.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBlinkScan::VexaBlinkScan(quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN, sequenceNumber)
{
}

VexaBlinkScan::VexaBlinkScan(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaBlinkScan::toJsonData() const
{
    return headerToJsonData();
}

void VexaBlinkScan::serializeBody(QDataStream &stream) const
{
    stream << m_pad;
}

void VexaBlinkScan::deserializeBody(QDataStream &stream)
{
    stream >> m_pad;
}

quint32 VexaBlinkScan::getBodyLength() const
{
    // The pad still counts, as serializeBody() writes its four bytes.
    return 4;
}

QString VexaBlinkScan::dumpBody() const
{
    return {};
}
