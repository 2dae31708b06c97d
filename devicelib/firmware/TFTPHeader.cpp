#include "firmware/TFTPHeader.h"

TFTPHeader::TFTPHeader(quint16 opCode)
    : m_opCode(opCode)
{
}

TFTPHeader::TFTPHeader(const QByteArray& datagram)
{
    deserialize(datagram);
}

void TFTPHeader::serializeHeader(QDataStream& stream)
{
    stream << m_opCode;
}

void TFTPHeader::deserializeHeader(QDataStream& stream)
{
    quint16 opCode = 0;
    stream >> opCode;
    m_opCode = stream.status() == QDataStream::Ok ? opCode : 0;
}

int TFTPHeader::getHeaderLength()
{
    return 2;
}

QString TFTPHeader::dumpHeader()
{
    return QStringLiteral("Op Code: %1\r\n").arg(m_opCode);
}

void TFTPHeader::serializeBody(QDataStream&)
{
}

void TFTPHeader::deserializeBody(QDataStream&)
{
}

int TFTPHeader::getBodyLength()
{
    return 0;
}

QString TFTPHeader::dumpBody()
{
    return {};
}
