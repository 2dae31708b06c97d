/*
 * Encodes and decodes the property read request: after the common header come a 16-bit address and
 * a 16-bit pad, written and read in the same order.
 */
#include "protocol/VexaGet.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaGet::VexaGet(quint32 sequenceNumber, quint16 address)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::GET, sequenceNumber)
    , m_address(address)
{
}

VexaGet::VexaGet(const QByteArray &bytes)
{
    // Runs here rather than in a base constructor, where the virtual call would not yet reach this
    // class's deserializeBody().
    deserialize(bytes);
}

QJsonObject VexaGet::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Property Name"), QString::number(m_address));
    return object;
}

void VexaGet::serializeBody(QDataStream &stream) const
{
    stream << m_address << m_pad;
}

void VexaGet::deserializeBody(QDataStream &stream)
{
    stream >> m_address >> m_pad;
}

quint32 VexaGet::getBodyLength() const
{
    // Two 16-bit fields; keep in step with serializeBody().
    return 4;
}

QString VexaGet::dumpBody() const
{
    return QStringLiteral("Property Name: %1\r\n").arg(m_address);
}
