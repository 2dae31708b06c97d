/*
 * Gives the discovery messages their common first field and empty body defaults, so that a bare
 * header can be built from a datagram just to learn its kind.
 */
#pragma once

#include "network/PharosMessage.h"

// Header of every Pharos datagram: the 16-bit opcode.
class PharosHeader : public PharosMessage
{
public:
    static constexpr quint16 OPCODE_DISCOVER = 0x0101;
    static constexpr quint16 OPCODE_DISCOVER_REPLY = 0x0102;

    PharosHeader() = default;
    explicit PharosHeader(quint16 opCode);
    // Reads only the opcode of a received datagram.
    explicit PharosHeader(const QByteArray &bytes);

    quint16 getOpCode() const { return m_opCode; }

    void serializeHeader(QDataStream &stream) const override;
    void deserializeHeader(QDataStream &stream) override;
    // Must agree with the bytes serializeHeader() writes, since getPacketLength() adds it up.
    quint32 getHeaderLength() const override { return 2; }
    QString dumpHeader() const override { return QString(); }
    void serializeBody(QDataStream &) const override {}
    void deserializeBody(QDataStream &) override {}
    quint32 getBodyLength() const override { return 0; }
    QString dumpBody() const override { return QString(); }

private:
    // 0 matches neither opcode constant.
    quint16 m_opCode = 0;
};
