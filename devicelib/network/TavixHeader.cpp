/*
 * Builds and parses the gateway packets. serialize() writes the fixed fields, has the derived
 * class add its body through serializeData() and appends a checksum over both; deserialize() reads
 * the fields in the same order and leaves the stream at the body for deserializeData().
 */
#include "network/TavixHeader.h"

#include <QIODevice>

TavixHeader::TavixHeader(quint8 headerByte1, quint8 operationCode, quint8 deviceCode, quint16 boxNumber)
    : m_startByte(START_BYTE)
    , m_headerByte1(headerByte1)
    , m_operationCode(operationCode)
    , m_markerByte(MARKER_BYTE)
    , m_headerWord(HEADER_WORD)
    , m_deviceCode(deviceCode)
    , m_boxNumber(boxNumber)
{
}

TavixHeader::TavixHeader() = default;

QByteArray TavixHeader::checksum(const QByteArray &bytes)
{
    // Both sums wrap at 256. The bytes 01 02 give sum 1, total 1, then sum 3, total 4, so the
    // trailer is 04 03.
    quint8 sum = 0;
    quint8 total = 0;
    for (const char byte : bytes) {
        sum = quint8(sum + quint8(byte));
        total = quint8(total + sum);
    }
    QByteArray trailer;
    trailer.append(char(total));
    trailer.append(char(sum));
    return trailer;
}

QByteArray TavixHeader::serialize()
{
    // Cleared so that a repeated call does not append to the earlier packet.
    m_buffer.clear();
    {
        QDataStream stream(&m_buffer, QIODevice::WriteOnly);
        stream.setByteOrder(QDataStream::BigEndian);
        stream << m_startByte << m_headerByte1 << m_operationCode << m_markerByte << m_headerWord << m_deviceCode
               << m_boxNumber;
        serializeData(stream);
    }
    m_buffer.append(checksum(m_buffer));
    return m_buffer;
}

void TavixHeader::deserialize(const QByteArray &bytes)
{
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::BigEndian);
    stream >> m_startByte >> m_headerByte1 >> m_operationCode >> m_markerByte >> m_headerWord >> m_deviceCode
        >> m_boxNumber;
    deserializeData(stream);
}
