/*
 * Models the fixed discover request: a default-built object carries the values to send, one built
 * from bytes carries what was read.
 */
#pragma once

#include "network/PharosHeader.h"

// The discover request: 01 01 00 06 00 F8 (opcode, total length 6, request word).
class PharosDiscover : public PharosHeader
{
public:
    static constexpr quint16 LENGTH = 6;
    static constexpr quint16 REQUEST_WORD = 0x00F8;

    PharosDiscover();
    explicit PharosDiscover(const QByteArray &bytes);

    quint16 getLength() const { return m_length; }
    quint16 getRequestWord() const { return m_requestWord; }

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    // Two words of 2 bytes each. The opcode's 2 bytes are not counted here; with them the total is
    // LENGTH, 6.
    quint32 getBodyLength() const override { return 4; }
    QString dumpBody() const override;

private:
    quint16 m_length = LENGTH;
    quint16 m_requestWord = REQUEST_WORD;
};
