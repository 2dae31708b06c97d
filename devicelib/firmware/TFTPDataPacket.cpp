/*
 * Builds TFTP data blocks, either field by field into a stream or as one finished datagram, and
 * refuses to build a block of more than 512 data bytes both ways.
 */
#include "firmware/TFTPDataPacket.h"

#include <QtEndian>

#include <cstring>

TFTPDataPacket::TFTPDataPacket(quint16 blockNumber, const QByteArray &data)
    : TFTPHeader(OPCODE_DATA)
    , m_data(data)
    , m_blockNumber(blockNumber)
{
}

QByteArray TFTPDataPacket::datagram(quint16 blockNumber, QByteArrayView data)
{
    if (data.size() > MAX_DATA_LENGTH)
        return {};
    QByteArray bytes(4 + data.size(), Qt::Uninitialized);
    // TFTP wants its numbers in network byte order: block 258 goes out as the bytes 01 02.
    qToBigEndian<quint16>(OPCODE_DATA, bytes.data());
    qToBigEndian<quint16>(blockNumber, bytes.data() + 2);
    // An empty last block carries no data, and memcpy must not be given a null pointer.
    if (!data.isEmpty())
        std::memcpy(bytes.data() + 4, data.data(), size_t(data.size()));
    return bytes;
}

void TFTPDataPacket::serializeBody(QDataStream &stream) const
{
    if (m_data.size() > MAX_DATA_LENGTH) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    stream << m_blockNumber;
    const int length = static_cast<int>(m_data.size());
    if (length > 0 && stream.writeRawData(m_data.constData(), length) != length)
        stream.setStatus(QDataStream::WriteFailed);
}

void TFTPDataPacket::deserializeBody(QDataStream &)
{
}
