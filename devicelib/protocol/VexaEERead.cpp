/*
 * Builds, parses and prints a request to read one address of a fixture's memory. serializeBody()
 * and deserializeBody() must name the same fields in the same order, as nothing in the body marks
 * where a field starts.
 */
#include "protocol/VexaEERead.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaEERead::VexaEERead(quint32 sequenceNumber, quint32 serialNumber, quint16 address)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::EE_READ, sequenceNumber)
    , m_serialNumber(serialNumber)
    , m_address(address)
{
}

VexaEERead::VexaEERead(const QByteArray &bytes)
{
    // Called here and not in a base constructor, because virtual calls made during base
    // construction do not reach this class's overrides.
    deserialize(bytes);
}

QJsonObject VexaEERead::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Serial Number"), getSerialNumberString());
    object.insert(QStringLiteral("Property Address"), QString::number(m_address));
    return object;
}

void VexaEERead::serializeBody(QDataStream &stream) const
{
    stream << m_serialNumber << m_address << m_pad;
}

void VexaEERead::deserializeBody(QDataStream &stream)
{
    stream >> m_serialNumber >> m_address >> m_pad;
}

quint32 VexaEERead::getBodyLength() const
{
    // Serial number 4, address 2 and pad 2 bytes.
    return 8;
}

QString VexaEERead::dumpBody() const
{
    return QStringLiteral("Serial Number: %1\r\nProperty Address: %2\r\n").arg(getSerialNumberString()).arg(m_address);
}

QString VexaEERead::getSerialNumberString() const
{
    return VexaWire::hexUpper(m_serialNumber);
}
