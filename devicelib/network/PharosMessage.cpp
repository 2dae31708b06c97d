/*
 * Fixes the order of every Pharos message, header first and then body, over one big-endian stream,
 * while derived classes supply the two parts.
 */
#include "network/PharosMessage.h"

#include <QIODevice>

PharosMessage::~PharosMessage() = default;

QJsonObject PharosMessage::toJsonData() const
{
    return QJsonObject();
}

QByteArray PharosMessage::serialize() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    serializeHeader(stream);
    serializeBody(stream);
    return bytes;
}

void PharosMessage::deserialize(const QByteArray &bytes)
{
    m_rawBytes = bytes;
    // Both steps share this stream, so the body starts right after the bytes the header took.
    QDataStream stream(m_rawBytes);
    stream.setByteOrder(QDataStream::BigEndian);
    deserializeHeader(stream);
    deserializeBody(stream);
}

quint32 PharosMessage::getPacketLength() const
{
    return getHeaderLength() + getBodyLength();
}

QString PharosMessage::dump() const
{
    return dumpHeader() + dumpBody();
}
