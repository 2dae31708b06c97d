/*
 * Builds, parses and prints the reply that carries one byte of a fixture's memory. The member
 * types set the field widths on the wire, so changing one also changes the body layout and its
 * length.
 */
#include "protocol/VexaEEReadReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaEEReadReply::VexaEEReadReply(quint32 sequenceNumber, quint32 serialNumber, quint16 address, quint8 value)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::EE_READ_REPLY, sequenceNumber)
    , m_serialNumber(serialNumber)
    , m_address(address)
    , m_value(value)
{
}

VexaEEReadReply::VexaEEReadReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaEEReadReply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Serial Number"), getSerialNumber());
    // The address is inserted as a JSON number, while serial number and value are inserted as
    // text.
    object.insert(QStringLiteral("Property Address"), int(m_address));
    object.insert(QStringLiteral("Property Value"), getValue());
    return object;
}

void VexaEEReadReply::serializeBody(QDataStream &stream) const
{
    stream << m_serialNumber << m_address << m_value << m_pad;
}

void VexaEEReadReply::deserializeBody(QDataStream &stream)
{
    stream >> m_serialNumber >> m_address >> m_value >> m_pad;
}

quint32 VexaEEReadReply::getBodyLength() const
{
    // Serial number 4, address 2, value 1 and pad 1 byte.
    return 8;
}

QString VexaEEReadReply::dumpBody() const
{
    return QStringLiteral("Serial Number: %1\r\nProperty Address: %2\r\nProperty Value: %3\r\n")
        .arg(getSerialNumber())
        .arg(m_address)
        .arg(m_value);
}

QString VexaEEReadReply::getSerialNumber() const
{
    return VexaWire::hexUpper(m_serialNumber);
}

QString VexaEEReadReply::getValue() const
{
    // The byte is promoted to int, so 65 becomes the text 65 and not the letter A.
    return QString::number(m_value);
}
