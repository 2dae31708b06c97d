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
    // RFC 1350 error code for a packet from a port other than the transfer's.
    static constexpr quint16 ERROR_UNKNOWN_TID = 5;

    explicit TFTPHeader(quint16 opCode);
    // Reads a received datagram; a datagram shorter than 2 bytes gives opcode 0.
    explicit TFTPHeader(const QByteArray &datagram);

    quint16 getOpCode() const { return m_opCode; }

    // "code: text" of an ERROR packet (opcode, 16-bit code, text, zero byte);
    // a missing code reads as 0, the text ends at the first zero byte or the
    // datagram's end, and its control characters are shown as blanks.
    static QString errorText(const QByteArray &datagram);
    // The block number of an ACK packet (opcode 4 and at least 4 bytes);
    // false for any other datagram.
    static bool ackBlock(const QByteArray &datagram, quint16 *block);
    // An ERROR packet: opcode 5, the code, the text and a zero byte.
    static QByteArray errorDatagram(quint16 code, const QByteArray &text);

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
