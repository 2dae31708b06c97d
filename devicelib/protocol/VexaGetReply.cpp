/*
 * Adds JSON and text output to property read replies and leaves the wire layout of address and
 * value to the base class.
 */
#include "protocol/VexaGetReply.h"

#include "protocol/VexaMessageTypes.h"

VexaGetReply::VexaGetReply(quint32 sequenceNumber, quint16 address, quint32 value)
    : VexaPropertyFrame(VexaMessageType::GET_REPLY, sequenceNumber, address, value)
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
    // Inserted as decimal text, while the address above is a JSON number; readers of the JSON must
    // expect both kinds.
    object.insert(QStringLiteral("Property Value"), getValue());
    return object;
}

QString VexaGetReply::dumpBody() const
{
    return QStringLiteral("Property Address: %1\r\nProperty Value: %2\r\n").arg(m_address).arg(m_value);
}

QString VexaGetReply::getValue() const
{
    return QString::number(m_value);
}
