/*
 * Holds the body fields common to the discovery replies and converts them between wire bytes, JSON
 * and dump text. Writing goes wholly through the stream, while reading takes the fixed fields from
 * the stream and cuts the two texts out of the raw message by offset. Manufacture, description,
 * SFT number and the letter-led versions are not stored: their getters search the lines of the
 * version text on each call.
 */
#include "protocol/VexaDiscoveryReplyFields.h"

#include "dictionary/PropertyNames.h"
#include "protocol/VexaWire.h"

namespace {
// One less than TEXT_FIELD_SIZE, which leaves room for the zero that ends a text.
constexpr qsizetype MAX_TEXT = 511;
}

// The text limit counts UTF-8 bytes, not characters: 300 two-byte characters make 600 bytes and
// are cut to 511. The protocol version keeps its low 16 bits, so 0x10003 is stored as 3.
VexaDiscoveryReplyFields::VexaDiscoveryReplyFields(const QString &ipAddress, const QString &macAddress,
                                                   quint32 universe, quint32 vexaVersion, const QString &versionString,
                                                   const QString &userDefinedName)
    : m_ipAddress(VexaWire::parseIpv4(ipAddress))
    , m_macAddress(VexaWire::parseMac(macAddress))
    , m_vexaVersion(quint16(vexaVersion))
    , m_universe(universe)
    , m_versionString(versionString.toUtf8().left(MAX_TEXT))
    , m_userDefinedName(userDefinedName.toUtf8().left(MAX_TEXT))
{
}

// The version text takes its own length plus one zero, while the name always fills 512 bytes. A
// 3-byte version text therefore gives 3 + 1 + 512 = 516 bytes after the fixed fields.
template <typename Serial>
void VexaDiscoveryReplyFields::serialize(QDataStream &stream, Serial serialNumber) const
{
    VexaWire::writeIpv4(stream, m_ipAddress);
    for (const quint8 byte : m_macAddress)
        stream << byte;
    stream << m_vexaVersion << serialNumber << m_universe;
    // writeRawData() adds no length prefix, unlike operator<< for a QByteArray. A short count
    // marks the stream as failed and stops here, so that no name follows a broken version text.
    if (stream.writeRawData(m_versionString.constData(), int(m_versionString.size())) != m_versionString.size()) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    stream << quint8(0);
    // Padded on a copy, so the member stays without terminator. As the name has at most 511 bytes,
    // the field ends in at least one zero.
    QByteArray name = m_userDefinedName;
    name.resize(TEXT_FIELD_SIZE, '\0');
    if (stream.writeRawData(name.constData(), int(name.size())) != name.size())
        stream.setStatus(QDataStream::WriteFailed);
}

// The texts are found by textStart alone, not by where the stream stands after the fixed fields.
// The caller must pass the offset in bytes just past the universe.
template <typename Serial>
void VexaDiscoveryReplyFields::deserialize(QDataStream &stream, Serial &serialNumber, const QByteArray &bytes,
                                           qsizetype textStart)
{
    m_ipAddress = VexaWire::readIpv4(stream);
    for (quint8 &byte : m_macAddress) {
        // If the message ends early, the missing bytes come out as zero and no earlier address
        // shows through.
        byte = 0;
        stream >> byte;
    }
    stream >> m_vexaVersion >> serialNumber >> m_universe;

    bool terminated = false;
    m_versionString = VexaWire::zeroTerminated(bytes, textStart, MAX_TEXT, &terminated);
    // The name follows the version text's zero directly; without a zero, the version text counts
    // as filling its whole 512 bytes. With textStart 36, a terminated 10-byte text puts the name
    // at 47, an unterminated one at 548.
    const qsizetype nameStart = terminated ? textStart + m_versionString.size() + 1 : textStart + TEXT_FIELD_SIZE;
    m_userDefinedName = VexaWire::zeroTerminated(bytes, nameStart, MAX_TEXT);
}

// The template bodies live in this source file, so other files can link only to the widths
// instantiated here. A further width needs its own pair of lines.
template void VexaDiscoveryReplyFields::serialize<quint32>(QDataStream &, quint32) const;
template void VexaDiscoveryReplyFields::serialize<quint64>(QDataStream &, quint64) const;
template void VexaDiscoveryReplyFields::deserialize<quint32>(QDataStream &, quint32 &, const QByteArray &, qsizetype);
template void VexaDiscoveryReplyFields::deserialize<quint64>(QDataStream &, quint64 &, const QByteArray &, qsizetype);

void VexaDiscoveryReplyFields::insertJson(QJsonObject &object, const QString &serialNumber,
                                          const QString &firmwareVersion) const
{
    object.insert(QStringLiteral("User Defined Name"), userDefinedName());
    object.insert(PROPERTY_IP_ADDRESS, ipAddress());
    object.insert(QStringLiteral("MAC Address"), macAddress());
    object.insert(QStringLiteral("Serial Number"), serialNumber);
    object.insert(QStringLiteral("Vexa Version"), vexaVersion());
    object.insert(QStringLiteral("Vexa Universe"), vexaUniverse());
    object.insert(QStringLiteral("Manufacture"), manufacture());
    object.insert(QStringLiteral("Description"), description());
    object.insert(QStringLiteral("SFT Number"), sftNumber());
    object.insert(PROPERTY_FIRMWARE_VERSION, firmwareVersion);
}

QString VexaDiscoveryReplyFields::dump(const QString &serialNumber, const QString &firmwareVersion) const
{
    QString text;
    // Each line ends in CR LF, so a caller can append lines of its own straight after the result.
    const auto line = [&text](const QString &label, const QString &value) {
        text += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    line(QStringLiteral("User Defined Name"), userDefinedName());
    line(PROPERTY_IP_ADDRESS, ipAddress());
    line(QStringLiteral("MAC Address"), macAddress());
    line(QStringLiteral("Serial Number"), serialNumber);
    line(QStringLiteral("Vexa Version"), vexaVersion());
    line(QStringLiteral("Vexa Universe"), vexaUniverse());
    line(QStringLiteral("Manufacture"), manufacture());
    line(QStringLiteral("Description"), description());
    line(QStringLiteral("SFT Number"), sftNumber());
    line(PROPERTY_FIRMWARE_VERSION, firmwareVersion);
    return text;
}

QString VexaDiscoveryReplyFields::ipAddress() const
{
    return VexaWire::ipv4ToString(m_ipAddress);
}

QString VexaDiscoveryReplyFields::macAddress() const
{
    return VexaWire::macToString(m_macAddress);
}

QString VexaDiscoveryReplyFields::vexaVersion() const
{
    return QString::number(m_vexaVersion);
}

QString VexaDiscoveryReplyFields::vexaUniverse() const
{
    return QString::number(m_universe);
}

QString VexaDiscoveryReplyFields::rawVersionString() const
{
    // Bytes that are not valid UTF-8 turn into replacement characters, so this text need not
    // convert back to the stored bytes.
    return QString::fromUtf8(m_versionString);
}

QString VexaDiscoveryReplyFields::userDefinedName() const
{
    return QString::fromUtf8(m_userDefinedName);
}

QString VexaDiscoveryReplyFields::manufacture() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("M:"));
}

QString VexaDiscoveryReplyFields::description() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("D:"));
}

QString VexaDiscoveryReplyFields::sftNumber() const
{
    return VexaWire::markedLine(VexaWire::versionLines(m_versionString), QStringLiteral("#:"));
}

QString VexaDiscoveryReplyFields::letterLine(const QList<QChar> &letters) const
{
    // Lines form the outer loop, so the earliest qualifying line wins and letter order matters
    // only within one line. If no line qualifies, the result is a null string.
    for (const QString &line : VexaWire::versionLines(m_versionString)) {
        for (const QChar letter : letters) {
            if (VexaWire::letterLineQualifies(line, letter))
                return VexaWire::stripLetterLine(line, letter);
        }
    }
    return {};
}
