/*
 * Turns a message into bytes and back by running the header hook and then the body hook on one
 * little-endian stream.
 */
#include "protocol/VexaMessage.h"

#include <QIODevice>

VexaMessage::~VexaMessage() = default;

QJsonObject VexaMessage::toJsonData() const
{
    return {};
}

QByteArray VexaMessage::serialize() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    serializeHeader(stream);
    serializeBody(stream);
    // A failed write gives an empty array instead of a partial datagram.
    if (stream.status() != QDataStream::Ok)
        return {};
    return bytes;
}

void VexaMessage::deserialize(const QByteArray &bytes)
{
    m_rawBytes = bytes;
    m_complete = true;
    QDataStream stream(m_rawBytes);
    stream.setByteOrder(QDataStream::LittleEndian);
    deserializeHeader(stream);
    deserializeBody(stream);
    // Reading past the end sets the status, so a short datagram keeps its decoded fields but is
    // marked incomplete.
    if (stream.status() != QDataStream::Ok)
        m_complete = false;
}

quint32 VexaMessage::getPacketLength() const
{
    return getHeaderLength() + getBodyLength();
}

QString VexaMessage::dump() const
{
    return dumpHeader() + dumpBody();
}
