/*
 * Carries one IPv4 value as the four-byte body of a discovery message. The constructor parses the
 * text into a number, and the VexaWire helpers write that number to the stream and read it back.
 * JSON and the text dump share the form made by getTempIp.
 */
#include "protocol/VexaDiscovery.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

#include <QtEndian>

VexaDiscovery::VexaDiscovery(const QString &tempIp, quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DISCOVERY, sequenceNumber)
    , m_tempIp(VexaWire::parseIpv4(tempIp))
{
}

VexaDiscovery::VexaDiscovery(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaDiscovery::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Temp Ip"), getTempIp());
    return object;
}

void VexaDiscovery::serializeBody(QDataStream &stream) const
{
    VexaWire::writeIpv4(stream, m_tempIp);
}

void VexaDiscovery::deserializeBody(QDataStream &stream)
{
    m_tempIp = VexaWire::readIpv4(stream);
}

quint32 VexaDiscovery::getBodyLength() const
{
    return 4;
}

QString VexaDiscovery::dumpBody() const
{
    return QStringLiteral("Temp Ip: %1\r\n").arg(getTempIp());
}

QString VexaDiscovery::getTempIp() const
{
    // Gives hexadecimal text with the bytes reversed, not the dotted form: a stored 0x11223344
    // comes out as 44332211.
    return VexaWire::hexUpper(qbswap(m_tempIp));
}
