/*
 * Carries a property address and a 32-bit value and prints both as decimal numbers; the fields
 * themselves and their wire layout come from VexaPropertyFrame.
 */
#include "protocol/VexaSet.h"

#include "protocol/VexaMessageTypes.h"

VexaSet::VexaSet(quint32 sequenceNumber, quint16 address, quint32 value)
    : VexaPropertyFrame(VexaMessageType::SET, sequenceNumber, address, value)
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

QString VexaSet::dumpBody() const
{
    return QStringLiteral("Property Name: %1\r\nProperty Value: %2\r\n").arg(m_address).arg(m_value);
}

QString VexaSet::getValueString() const
{
    // Unsigned conversion keeps the full range: 0xFFFFFFFF reads 4294967295, not -1.
    return QString::number(m_value);
}
