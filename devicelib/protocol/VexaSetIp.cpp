/*
 * Carries a MAC address and the IPv4 address meant for it. The constructor parses both texts to
 * numbers; serializeBody() and deserializeBody() then walk the same fields in the same order and
 * must be changed together.
 */
#include "protocol/VexaSetIp.h"

#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaSetIp::VexaSetIp(quint32 sequenceNumber, QString ipAddress, QString macAddress)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::SET_IP, sequenceNumber)
    , m_guardWord(VexaDeviceKeys::guardWord())
    , m_macAddress(VexaWire::parseMac(macAddress))
    , m_ipAddress(VexaWire::parseIpv4(ipAddress))
{
}

VexaSetIp::VexaSetIp(QByteArray bytes)
{
    deserialize(bytes);
}

QJsonObject VexaSetIp::toJsonData() const
{
    return headerToJsonData();
}

void VexaSetIp::serializeBody(QDataStream &stream) const
{
    stream << m_guardWord;
    // Written byte by byte, the MAC keeps its text order whatever byte order the stream has.
    for (const quint8 byte : m_macAddress)
        stream << byte;
    stream << m_reserved;
    VexaWire::writeIpv4(stream, m_ipAddress);
}

void VexaSetIp::deserializeBody(QDataStream &stream)
{
    stream >> m_guardWord;
    for (quint8 &byte : m_macAddress)
        stream >> byte;
    // Stored rather than skipped, so a parsed message writes the same two bytes back.
    stream >> m_reserved;
    m_ipAddress = VexaWire::readIpv4(stream);
}

quint32 VexaSetIp::getBodyLength() const
{
    // Guard word 4, MAC 6, reserved 2, IPv4 address 4.
    return 16;
}

QString VexaSetIp::dumpBody() const
{
    return QStringLiteral("IP Address : %1\r\n").arg(getIpAddress());
}

QString VexaSetIp::getIpAddress() const
{
    return VexaWire::ipv4ToString(m_ipAddress);
}

QString VexaSetIp::getMacAddress() const
{
    return VexaWire::macToString(m_macAddress);
}
