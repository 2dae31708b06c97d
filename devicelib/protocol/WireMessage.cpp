/*
 * Runs the sequence of header, then body, in one byte order for both directions, while derived
 * classes supply the code for the fields.
 */
#include "protocol/WireMessage.h"

#include <QIODevice>

WireMessage::WireMessage(QDataStream::ByteOrder byteOrder)
    : m_byteOrder(byteOrder)
{
}

WireMessage::~WireMessage() = default;

QJsonObject WireMessage::toJsonData() const
{
    return {};
}

QByteArray WireMessage::serialize() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(m_byteOrder);
    serializeHeader(stream);
    serializeBody(stream);
    // A stream error stays set once raised, so one check covers header and body; an empty result
    // means failure.
    if (stream.status() != QDataStream::Ok)
        return {};
    return bytes;
}

void WireMessage::deserialize(const QByteArray &bytes)
{
    // Stored first because the stream reads from this member, not from the argument.
    m_rawBytes = bytes;
    m_complete = true;
    QDataStream stream(m_rawBytes);
    stream.setByteOrder(m_byteOrder);
    deserializeHeader(stream);
    deserializeBody(stream);
    // Input that is too short is not rejected: fields already read keep their values, and
    // m_complete records the failure.
    if (stream.status() != QDataStream::Ok)
        m_complete = false;
}

quint32 WireMessage::getPacketLength() const
{
    return getHeaderLength() + getBodyLength();
}

QString WireMessage::dump() const
{
    return dumpHeader() + dumpBody();
}
