#pragma once

#include "protocol/VexaHeader.h"

// Port-out frame (type 0x0108): universe, port, pad, flags word, data length,
// start code word, then `length` data bytes (no start code inside).
class VexaPortOut : public VexaHeader
{
public:
    VexaPortOut(quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                const QByteArray &buffer);
    explicit VexaPortOut(const QByteArray &bytes);

    // The datagram serialize() gives for these fields, written straight into
    // one buffer (the light output sends thousands a second).
    static QByteArray frame(quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                            const QByteArray &buffer);
    // Bytes of frame() for `dataSize` bytes of data (at most 65535).
    static qsizetype frameSize(qsizetype dataSize);
    // frame() written to `out`, which holds frameSize(buffer.size()) bytes.
    static void writeFrame(uchar *out, quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags,
                           quint16 startCode, const QByteArray &buffer);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // A received frame's data field is at least 512 bytes (zero-filled).
    QByteArray getBuffer() const { return m_buffer; }
    quint16 getLength() const { return m_length; }
    quint8 getPort() const { return m_port; }
    quint16 getStartCode() const { return m_startCode; }
    quint32 getUniverse() const { return m_universe; }
    quint16 getFlags() const { return m_flags; }

private:
    static constexpr int MIN_RECEIVED_DATA = 512;

    quint32 m_universe = 0;
    quint8 m_port = 0;
    quint8 m_pad = 0;
    quint16 m_flags = 0;
    quint16 m_length = 0;
    quint16 m_startCode = 0;
    QByteArray m_buffer;
};
