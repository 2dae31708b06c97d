/*
 * Builds and reads the discovery reply with a 64-bit serial number, and adds a bootloader version
 * to the JSON and dump output. The body is written and read by m_fields, which is handed the
 * serial number separately. Firmware and bootloader version are both looked up in the version text
 * on request, by the letter that leads their line.
 */
#include "protocol/VexaDiscoveryReplyV3.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

namespace {
// Address 4, MAC 6, protocol version 2, serial number 8 and universe 4 bytes.
constexpr int FIXED_BODY_LENGTH = 24;
}

VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(quint32 sequenceNumber)
    : VexaDiscoveryReplyBase(1, VexaMessageType::DISCOVERY_REPLY_V3, sequenceNumber)
{
}

// Passes header version 3, whereas the constructor with only a sequence number passes 1.
VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(quint32 sequenceNumber, const QString &ipAddress, const QString &macAddress,
                                           quint64 serialNumber, quint32 universe, quint32 vexaVersion,
                                           const QString &versionString, const QString &userDefinedName)
    : VexaDiscoveryReplyBase(3, VexaMessageType::DISCOVERY_REPLY_V3, sequenceNumber, ipAddress, macAddress, universe,
                             vexaVersion, versionString, userDefinedName)
    , m_serialNumber(serialNumber)
{
}

VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaDiscoveryReplyV3::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    m_fields.insertJson(object, getSerialNumberString(), getFirmwareVersion());
    object.insert(QStringLiteral("Bootloader Version"), getBootloaderVersion());
    return object;
}

void VexaDiscoveryReplyV3::serializeBody(QDataStream &stream) const
{
    m_fields.serialize(stream, m_serialNumber);
}

void VexaDiscoveryReplyV3::deserializeBody(QDataStream &stream)
{
    // The type of m_serialNumber selects the variant that consumes eight bytes, which must agree
    // with the 24 used for the text offset.
    m_fields.deserialize(stream, m_serialNumber, getRawBytes(), getHeaderLength() + FIXED_BODY_LENGTH);
}

quint32 VexaDiscoveryReplyV3::getBodyLength() const
{
    return FIXED_BODY_LENGTH;
}

QString VexaDiscoveryReplyV3::dumpBody() const
{
    QString text = m_fields.dump(getSerialNumberString(), getFirmwareVersion());
    text += QStringLiteral("Bootloader Version: ") + getBootloaderVersion() + QStringLiteral("\r\n");
    return text;
}

QString VexaDiscoveryReplyV3::getSerialNumberString() const
{
    return VexaWire::hexUpper(m_serialNumber);
}

QString VexaDiscoveryReplyV3::getBootloaderVersion() const
{
    return m_fields.letterLine({QLatin1Char('B')});
}

QString VexaDiscoveryReplyV3::getFirmwareVersion() const
{
    // Accepts A besides V and R; the first line that qualifies for one of the three is taken.
    return m_fields.letterLine({QLatin1Char('V'), QLatin1Char('R'), QLatin1Char('A')});
}
