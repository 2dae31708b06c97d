#pragma once

#include "firmware/TFTPHeader.h"

#include <QByteArrayView>

// One data block: block number and up to 512 bytes.
class TFTPDataPacket : public TFTPHeader
{
public:
    static constexpr int MAX_DATA_LENGTH = 512;

    TFTPDataPacket(quint16 blockNumber, const QByteArray &data);

    // The datagram serialize() writes, made without a stream, for the
    // thousands of blocks of one file; empty for more than 512 data bytes.
    static QByteArray datagram(quint16 blockNumber, QByteArrayView data);

    quint16 getBlockNumber() const { return m_blockNumber; }
    QByteArray getData() const { return m_data; }

    // Writes nothing and fails the stream for more than 512 data bytes.
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;

private:
    QByteArray m_data;
    quint16 m_blockNumber = 0;
};
