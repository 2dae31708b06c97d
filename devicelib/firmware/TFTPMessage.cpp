#include "firmware/TFTPMessage.h"

#include <QIODevice>

TFTPMessage::~TFTPMessage() = default;

QJsonObject TFTPMessage::toJsonData()
{
    return {};
}

QByteArray TFTPMessage::serialize()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    serializeHeader(stream);
    serializeBody(stream);
    if (stream.status() != QDataStream::Ok)
        return {};
    return bytes;
}

void TFTPMessage::deserialize(const QByteArray& bytes)
{
    m_rawBytes = bytes;
    QDataStream stream(m_rawBytes);
    stream.setByteOrder(QDataStream::BigEndian);
    deserializeHeader(stream);
    deserializeBody(stream);
}

QString TFTPMessage::dump()
{
    return dumpHeader() + dumpBody();
}

int TFTPMessage::getPacketLength()
{
    return getHeaderLength() + getBodyLength();
}
