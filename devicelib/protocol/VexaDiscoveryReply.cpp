/*
 * Builds and reads the discovery reply whose serial number is 32 bits wide. In both directions the
 * body goes through m_fields, with the serial number passed in beside it because its place is
 * between two fields held there. JSON and dump output receive the serial number and the firmware
 * version as finished text.
 */
#include "protocol/VexaDiscoveryReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

namespace {
// Address 4, MAC 6, protocol version 2, serial number 4 and universe 4 bytes; the version text
// begins right after them.
constexpr int FIXED_BODY_LENGTH = 20;
}

VexaDiscoveryReply::VexaDiscoveryReply(quint32 sequenceNumber)
    : VexaDiscoveryReplyBase(1, VexaMessageType::DISCOVERY_REPLY, sequenceNumber)
{
}

VexaDiscoveryReply::VexaDiscoveryReply(quint32 sequenceNumber, const QString &ipAddress, const QString &macAddress,
                                       quint32 serialNumber, quint32 universe, quint32 vexaVersion,
                                       const QString &versionString, const QString &userDefinedName)
    : VexaDiscoveryReplyBase(1, VexaMessageType::DISCOVERY_REPLY, sequenceNumber, ipAddress, macAddress, universe,
                             vexaVersion, versionString, userDefinedName)
    , m_serialNumber(serialNumber)
{
}

VexaDiscoveryReply::VexaDiscoveryReply(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaDiscoveryReply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    m_fields.insertJson(object, getSerialNumber(), getFirmwareVersion());
    return object;
}

void VexaDiscoveryReply::serializeBody(QDataStream &stream) const
{
    m_fields.serialize(stream, m_serialNumber);
}

void VexaDiscoveryReply::deserializeBody(QDataStream &stream)
{
    m_fields.deserialize(stream, m_serialNumber, getRawBytes(), getHeaderLength() + FIXED_BODY_LENGTH);
}

quint32 VexaDiscoveryReply::getBodyLength() const
{
    // Counts the fixed fields only, not the two texts that serializeBody() writes as well.
    return FIXED_BODY_LENGTH;
}

QString VexaDiscoveryReply::dumpBody() const
{
    return m_fields.dump(getSerialNumber(), getFirmwareVersion());
}

QString VexaDiscoveryReply::getSerialNumber() const
{
    return VexaWire::hexUpper(m_serialNumber);
}

QString VexaDiscoveryReply::getFirmwareVersion() const
{
    // Line order in the version text decides before letter order, so an R line ahead of a V line
    // is the one returned.
    return m_fields.letterLine({QLatin1Char('V'), QLatin1Char('R')});
}
