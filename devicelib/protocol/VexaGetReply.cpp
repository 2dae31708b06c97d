#include "protocol/VexaGetReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaGetReply::VexaGetReply(quint32 sequenceNumber, quint16 address, quint32 value)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::GET_REPLY, sequenceNumber),
      m_address(address), m_value(value)
{
}

VexaGetReply::VexaGetReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaGetReply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Property Address"), int(m_address));
    object.insert(QStringLiteral("Property Value"), getValue());
    return object;
}

void VexaGetReply::serializeBody(QDataStream &stream) const
{
    stream << m_address << m_pad << m_value;
}

void VexaGetReply::deserializeBody(QDataStream &stream)
{
    stream >> m_address >> m_pad >> m_value;
}

quint32 VexaGetReply::getBodyLength() const
{
    return 8;
}

QString VexaGetReply::dumpBody() const
{
    return QStringLiteral("Property Address: %1\r\nProperty Value: %2\r\n").arg(m_address).arg(m_value);
}

QString VexaGetReply::getValue() const
{
    return QString::number(m_value);
}
