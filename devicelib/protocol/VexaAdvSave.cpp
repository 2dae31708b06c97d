/*
 * Builds and writes a DMX-out message with a three-byte save command as its payload. The
 * constructor fills the payload from the member defaults, and serializeBody() sends the fixed
 * fields ahead of it.
 */
#include "protocol/VexaAdvSave.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaAdvSave::VexaAdvSave(quint32 sequenceNumber, quint16 version)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, VexaMessageType::DMX_OUT, sequenceNumber)
{
    m_payload.append(char(m_command));
    m_payload.append(char(0x00));
    m_payload.append(char(m_sector));
}

QJsonObject VexaAdvSave::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Length : "), int(m_length));
    object.insert(ADVANCED_MODE_COMMAND_LABEL, int(m_command));
    object.insert(QStringLiteral("Sector : "), int(m_sector));
    return object;
}

void VexaAdvSave::serializeBody(QDataStream &stream) const
{
    stream << m_portFlagsTimer << m_universe << m_startCode;
    // writeRawData() reports a short write only through its return value, so the status is set
    // here for the caller to see.
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaAdvSave::deserializeBody(QDataStream &stream)
{
    stream >> m_portFlagsTimer >> m_universe >> m_startCode;
    // The payload's present size caps the read: with 3 bytes held and 2 left, only the first two
    // are overwritten.
    const int wanted = int(qMin<qint64>(m_payload.size(), VexaWire::bytesLeft(stream)));
    if (wanted > 0)
        stream.readRawData(m_payload.data(), wanted);
}

quint32 VexaAdvSave::getBodyLength() const
{
    return quint32(m_payload.size());
}

QString VexaAdvSave::dumpBody() const
{
    return {};
}
