#include "protocol/VexaSet.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaSet::VexaSet(quint32 sequenceNumber, quint16 address, quint32 value)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::SET, sequenceNumber),
      m_address(address), m_value(value)
{
}

VexaSet::VexaSet(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaSet::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Property Name"), QString::number(m_address));
    object.insert(QStringLiteral("Property Value"), getValueString());
    return object;
}

void VexaSet::serializeBody(QDataStream &stream) const
{
    stream << m_address << m_pad << m_value;
}

void VexaSet::deserializeBody(QDataStream &stream)
{
    stream >> m_address >> m_pad >> m_value;
}

quint32 VexaSet::getBodyLength() const
{
    return 8;
}

QString VexaSet::dumpBody() const
{
    return QStringLiteral("Property Name: %1\r\nProperty Value: %2\r\n").arg(m_address).arg(m_value);
}

QString VexaSet::getValueString() const
{
    return QString::number(m_value);
}
