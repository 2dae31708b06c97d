/*
 * Writes, reads and prints the header fields shared by the Vexa messages and supplies empty body
 * hooks for them to override. Message classes start their own JSON from headerToJsonData(). The
 * fields carry no tags on the wire, so the write order and the read order must stay equal.
 */
#include "protocol/VexaHeader.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaWire.h"

VexaHeader::VexaHeader(quint32 magic, quint16 version, quint16 messageType, quint32 sequenceNumber)
    : m_magic(magic)
    , m_version(version)
    , m_messageType(messageType)
    , m_sequenceNumber(sequenceNumber)
{
}

VexaHeader::VexaHeader(const QByteArray &bytes)
{
    // Virtual calls made in this constructor stop at VexaHeader, so only the header is decoded
    // here. Message classes therefore call deserialize() in their own constructors.
    deserialize(bytes);
}

VexaHeader::~VexaHeader() = default;

QJsonObject VexaHeader::toJsonData() const
{
    return headerToJsonData();
}

void VexaHeader::serializeHeader(QDataStream &stream) const
{
    stream << m_magic << m_version << m_messageType << m_sequenceNumber;
}

void VexaHeader::deserializeHeader(QDataStream &stream)
{
    stream >> m_magic >> m_version >> m_messageType >> m_sequenceNumber;
}

quint32 VexaHeader::getHeaderLength() const
{
    return VexaWire::VEXA_HEADER_LENGTH;
}

QString VexaHeader::dumpHeader() const
{
    return QStringLiteral("Magic: %1\r\nVersion: %2\r\nType: %3\r\nSequence: %4\r\n")
        .arg(getVexaHeaderMagic(), getVexaMessageVersion(), getMsgTypeStr(), getSequenceNumberStr());
}

void VexaHeader::serializeBody(QDataStream &) const
{
}

void VexaHeader::deserializeBody(QDataStream &)
{
}

// Matches the empty serializeBody() above; a class that overrides one has to override the other.
quint32 VexaHeader::getBodyLength() const
{
    return 0;
}

QString VexaHeader::dumpBody() const
{
    return {};
}

QString VexaHeader::getVexaHeaderMagic() const
{
    return VexaWire::hexUpper(m_magic);
}

QString VexaHeader::getVexaMessageVersion() const
{
    return QString::number(m_version);
}

QString VexaHeader::getMsgTypeStr() const
{
    return VexaWire::hexUpper(m_messageType);
}

QString VexaHeader::getSequenceNumberStr() const
{
    return QString::number(m_sequenceNumber);
}

QJsonObject VexaHeader::headerToJsonData() const
{
    QJsonObject object;
    object.insert(HEADER_MAGIC_LABEL, getVexaHeaderMagic());
    object.insert(HEADER_VERSION_LABEL, getVexaMessageVersion());
    object.insert(HEADER_TYPE_LABEL, int(m_messageType));
    // Widened to 64 bits because a sequence number above 2147483647 would turn negative as an int.
    object.insert(HEADER_SEQUENCE_LABEL, qint64(m_sequenceNumber));
    return object;
}
