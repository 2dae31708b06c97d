#pragma once

#include "firmware/TFTPMessage.h"

// The 16-bit opcode that begins every TFTP datagram.
class TFTPHeader : public TFTPMessage
{
public:
    static constexpr quint16 OPCODE_RRQ = 1;
    static constexpr quint16 OPCODE_WRQ = 2;
    static constexpr quint16 OPCODE_DATA = 3;
    static constexpr quint16 OPCODE_ACK = 4;
    static constexpr quint16 OPCODE_ERROR = 5;

    explicit TFTPHeader(quint16 opCode);
    // Reads a received datagram; a datagram shorter than 2 bytes gives opcode 0.
    explicit TFTPHeader(const QByteArray &datagram);

    quint16 getOpCode() const { return m_opCode; }

    // "code: text" of an ERROR packet (opcode, 16-bit code, text, zero byte);
    // a missing code reads as 0, the text ends at the first zero byte or the
    // datagram's end, and its control characters are shown as blanks.
    static QString errorText(const QByteArray &datagram);

    void serializeHeader(QDataStream &stream) const override;
    void deserializeHeader(QDataStream &stream) override;
    quint32 getHeaderLength() const override;
    QString dumpHeader() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

protected:
    quint16 m_opCode = 0;
};
