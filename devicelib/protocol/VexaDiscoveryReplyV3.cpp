#include "protocol/VexaDiscoveryReplyV3.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

namespace {
constexpr int FIXED_BODY_LENGTH = 24;
constexpr qsizetype MAX_TEXT = 511;
}

VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DISCOVERY_REPLY_V3, sequenceNumber)
{
}

VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(quint32 sequenceNumber, const QString &ipAddress,
                                       const QString &macAddress, quint64 serialNumber,
                                       quint32 universe, quint32 vexaVersion,
                                       const QString &versionString, const QString &userDefinedName)
    : VexaHeader(VexaWire::VEXA_MAGIC, 3, VexaMessageType::DISCOVERY_REPLY_V3, sequenceNumber),
      m_ipAddress(VexaWire::parseIpv4(ipAddress)),
      m_macAddress(VexaWire::parseMac(macAddress)),
      m_vexaVersion(quint16(vexaVersion)),
      m_serialNumber(serialNumber),
      m_universe(universe),
      m_versionString(versionString.toUtf8().left(MAX_TEXT)),
      m_userDefinedName(userDefinedName.toUtf8().left(MAX_TEXT))
{
}

VexaDiscoveryReplyV3::VexaDiscoveryReplyV3(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaDiscoveryReplyV3::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("User Defined Name"), getUserDefinedName());
    object.insert(QStringLiteral("IP Address"), getIpAddress());
    object.insert(QStringLiteral("MAC Address"), getMacAddress());
    object.insert(QStringLiteral("Serial Number"), getSerialNumberString());
    object.insert(QStringLiteral("Vexa Version"), getVexaVersion());
    object.insert(QStringLiteral("Vexa Universe"), getVexaUniverse());
    object.insert(QStringLiteral("Manufacture"), getManufacture());
    object.insert(QStringLiteral("Description"), getDescription());
    object.insert(QStringLiteral("SFT Number"), getSftNumber());
    object.insert(QStringLiteral("Firmware Version"), getFirmwareVersion());
    object.insert(QStringLiteral("Bootloader Version"), getBootloaderVersion());
    return object;
}

void VexaDiscoveryReplyV3::serializeBody(QDataStream &stream) const
{
    VexaWire::writeIpv4(stream, m_ipAddress);
    for (const quint8 byte : m_macAddress)
        stream << byte;
    stream << m_vexaVersion << m_serialNumber << m_universe;
    if (stream.writeRawData(m_versionString.constData(), int(m_versionString.size()))
        != m_versionString.size()) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    stream << quint8(0);
    QByteArray name = m_userDefinedName;
    name.resize(TEXT_FIELD_SIZE, '\0');
    if (stream.writeRawData(name.constData(), int(name.size())) != name.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaDiscoveryReplyV3::deserializeBody(QDataStream &stream)
{
    m_ipAddress = VexaWire::readIpv4(stream);
    for (quint8 &byte : m_macAddress) {
        byte = 0;
        stream >> byte;
    }
    stream >> m_vexaVersion >> m_serialNumber >> m_universe;

    const QByteArray bytes = getRawBytes();
    const qsizetype textStart = getHeaderLength() + FIXED_BODY_LENGTH;
    bool terminated = false;
    m_versionString = VexaWire::zeroTerminated(bytes, textStart, MAX_TEXT, &terminated);
    const qsizetype nameStart = terminated ? textStart + m_versionString.size() + 1
                                           : textStart + TEXT_FIELD_SIZE;
    m_userDefinedName = VexaWire::zeroTerminated(bytes, nameStart, MAX_TEXT);
}

quint32 VexaDiscoveryReplyV3::getBodyLength() const
{
    return FIXED_BODY_LENGTH;
}

QString VexaDiscoveryReplyV3::dumpBody() const
{
    QString text;
    const auto line = [&text](const QString &label, const QString &value) {
        text += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    line(QStringLiteral("User Defined Name"), getUserDefinedName());
    line(QStringLiteral("IP Address"), getIpAddress());
    line(QStringLiteral("MAC Address"), getMacAddress());
    line(QStringLiteral("Serial Number"), getSerialNumberString());
    line(QStringLiteral("Vexa Version"), getVexaVersion());
    line(QStringLiteral("Vexa Universe"), getVexaUniverse());
    line(QStringLiteral("Manufacture"), getManufacture());
    line(QStringLiteral("Description"), getDescription());
    line(QStringLiteral("SFT Number"), getSftNumber());
    line(QStringLiteral("Firmware Version"), getFirmwareVersion());
    line(QStringLiteral("Bootloader Version"), getBootloaderVersion());
    return text;
}

QString VexaDiscoveryReplyV3::getIpAddress() const
{
    return VexaWire::ipv4ToString(m_ipAddress);
}

QString VexaDiscoveryReplyV3::getMacAddress() const
{
    return VexaWire::macToString(m_macAddress);
}

QString VexaDiscoveryReplyV3::getSerialNumberString() const
{
    return VexaWire::hexUpper(m_serialNumber);
}

QString VexaDiscoveryReplyV3::getBootloaderVersion() const
{
    for (const QString &line : VexaWire::versionLines(m_versionString)) {
        if (VexaWire::letterLineQualifies(line, QLatin1Char('B')))
            return VexaWire::stripLetterLine(line, QLatin1Char('B'));
    }
    return {};
}

QString VexaDiscoveryReplyV3::getVexaVersion() const
{
    return QString::number(m_vexaVersion);
}

QString VexaDiscoveryReplyV3::getVexaUniverse() const
{
    return QString::number(m_universe);
}

QString VexaDiscoveryReplyV3::getRawVersionString() const
{
    return QString::fromUtf8(m_versionString);
}

QString VexaDiscoveryReplyV3::getUserDefinedName() const
{
    return QString::fromUtf8(m_userDefinedName);
}

QString VexaDiscoveryReplyV3::getManufacture() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("M:"));
}

QString VexaDiscoveryReplyV3::getDescription() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("D:"));
}

QString VexaDiscoveryReplyV3::getSftNumber() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("#:"));
}

QString VexaDiscoveryReplyV3::getFirmwareVersion() const
{
    const QList<QChar> letters = {QLatin1Char('V'), QLatin1Char('R'), QLatin1Char('A')};
    for (const QString &line : VexaWire::versionLines(m_versionString)) {
        for (const QChar letter : letters) {
            if (VexaWire::letterLineQualifies(line, letter))
                return VexaWire::stripLetterLine(line, letter);
        }
    }
    return {};
}
