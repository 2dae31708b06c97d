#include "firmware/TFTPHeader.h"

TFTPHeader::TFTPHeader(quint16 opCode)
    : m_opCode(opCode)
{
}

TFTPHeader::TFTPHeader(const QByteArray &datagram)
{
    deserialize(datagram);
}

QString TFTPHeader::errorText(const QByteArray &datagram)
{
    const quint16 code = datagram.size() >= 4
        ? static_cast<quint16>((static_cast<quint8>(datagram.at(2)) << 8) | static_cast<quint8>(datagram.at(3)))
        : 0;
    QByteArray text = datagram.mid(4);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    for (char &c : text) {
        if (static_cast<quint8>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return QStringLiteral("%1: %2").arg(code).arg(QString::fromLatin1(text).trimmed());
}

bool TFTPHeader::ackBlock(const QByteArray &datagram, quint16 *block)
{
    if (datagram.size() < 4 || datagram.at(0) != 0 || static_cast<quint8>(datagram.at(1)) != OPCODE_ACK)
        return false;
    *block = static_cast<quint16>((static_cast<quint8>(datagram.at(2)) << 8) | static_cast<quint8>(datagram.at(3)));
    return true;
}

QByteArray TFTPHeader::errorDatagram(quint16 code, const QByteArray &text)
{
    QByteArray datagram;
    datagram.reserve(text.size() + 5);
    datagram.append(char(0));
    datagram.append(char(OPCODE_ERROR));
    datagram.append(static_cast<char>(code >> 8));
    datagram.append(static_cast<char>(code & 0xFF));
    datagram.append(text);
    datagram.append(char(0));
    return datagram;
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
