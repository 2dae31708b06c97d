#include "firmware/TFTPHeader.h"

TFTPHeader::TFTPHeader(quint16 opCode)
    : m_opCode(opCode)
{
}

TFTPHeader::TFTPHeader(const QByteArray &datagram)
{
    deserialize(datagram);
}

void TFTPHeader::serializeHeader(QDataStream &stream) const
{
    stream << m_opCode;
}

void TFTPHeader::deserializeHeader(QDataStream &stream)
{
    quint16 opCode = 0;
    stream >> opCode;
    m_opCode = stream.status() == QDataStream::Ok ? opCode : 0;
}

quint32 TFTPHeader::getHeaderLength() const
{
    return 2;
}

QString TFTPHeader::dumpHeader() const
{
    return QStringLiteral("Op Code: %1\r\n").arg(m_opCode);
}

void TFTPHeader::serializeBody(QDataStream &) const
{
}

void TFTPHeader::deserializeBody(QDataStream &)
{
}

quint32 TFTPHeader::getBodyLength() const
{
    return 0;
}

QString TFTPHeader::dumpBody() const
{
    return {};
}
