#include "firmware/TFTPDataPacket.h"

TFTPDataPacket::TFTPDataPacket(quint16 blockNumber, const QByteArray &data)
    : TFTPHeader(OPCODE_DATA)
    , m_data(data)
    , m_blockNumber(blockNumber)
{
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
