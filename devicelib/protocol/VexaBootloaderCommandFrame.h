#pragma once

#include "protocol/VexaHeader.h"

// Base of the bootloader command frames (type 0x0101, start code 0x66): the
// DMX-out fields with port 1, then a 265-byte payload: serial number
// (big-endian), command, 258 zero bytes, checksum.
class VexaBootloaderCommandFrame : public VexaHeader
{
public:
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;

    // Recomputes the checksum over the payload, stores and returns it.
    quint16 calculateCheckSum();

protected:
    VexaBootloaderCommandFrame(quint32 sequenceNumber, quint32 serialNumber, quint8 command, quint16 version);

    static constexpr int PAYLOAD_SIZE = 265;

    quint8 m_port = 1;
    quint8 m_flags = 0;
    quint16 m_timerVal = 0;
    quint32 m_universe = 0xFFFFFFFFu;
    quint8 m_startCode = 0x66;
    quint32 m_serialNumber = 0;
    quint8 m_command = 0;
    QByteArray m_payload;
};
