/*
 * Carries a 32-bit serial number as a four-byte body behind the common VexaHeader fields. The
 * value stays numeric on the wire, while JSON and the text dump both take the text from
 * getSerialNumber, so the two outputs agree.
 */
#include "protocol/VexaBlinkScanSNReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBlinkScanSNReply::VexaBlinkScanSNReply(quint32 sequenceNumber, quint32 serialNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN_SN_REPLY, sequenceNumber)
    , m_serialNumber(serialNumber)
{
}

VexaBlinkScanSNReply::VexaBlinkScanSNReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaBlinkScanSNReply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Serial Number"), getSerialNumber());
    return object;
}

void VexaBlinkScanSNReply::serializeBody(QDataStream &stream) const
{
    stream << m_serialNumber;
}

void VexaBlinkScanSNReply::deserializeBody(QDataStream &stream)
{
    stream >> m_serialNumber;
}

quint32 VexaBlinkScanSNReply::getBodyLength() const
{
    return 4;
}

QString VexaBlinkScanSNReply::dumpBody() const
{
    return QStringLiteral("Serial Number: %1\r\n").arg(getSerialNumber());
}

QString VexaBlinkScanSNReply::getSerialNumber() const
{
    // Formatted on each call from the stored number; 0x0000AB12 gives AB12.
    return VexaWire::hexUpper(m_serialNumber);
}
