/*
 * Writes and reads a scan request that names a port and a type, both kept as given.
 * serializeBody() and deserializeBody() must use the same field order, because nothing in the body
 * marks where a field starts.
 */
#include "protocol/VexaBlinkScan2.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBlinkScan2::VexaBlinkScan2(quint32 sequenceNumber, quint8 port, quint8 type)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN2, sequenceNumber)
    , m_port(port)
    , m_type(type)
{
}

VexaBlinkScan2::VexaBlinkScan2(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaBlinkScan2::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Port:"), int(m_port));
    object.insert(QStringLiteral("Type:"), getType());
    return object;
}

void VexaBlinkScan2::serializeBody(QDataStream &stream) const
{
    stream << m_port << m_type << m_pad;
}

void VexaBlinkScan2::deserializeBody(QDataStream &stream)
{
    stream >> m_port >> m_type >> m_pad;
}

quint32 VexaBlinkScan2::getBodyLength() const
{
    // One byte of port, one of type and two of pad.
    return 4;
}

QString VexaBlinkScan2::dumpBody() const
{
    return QStringLiteral("Port: %1\r\nType: %2\r\n").arg(m_port).arg(m_type);
}
