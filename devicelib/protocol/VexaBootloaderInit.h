#pragma once

#include "protocol/VexaHeader.h"

// Bootloader entry frame (type 0x0101, start code 0x66, command 1): the
// DMX-out fields with port 1, then a 265-byte payload: serial number
// (big-endian), command, 258 zero bytes, checksum. Only sent.
class VexaBootloaderInit : public VexaHeader
{
public:
    VexaBootloaderInit(quint32 sequenceNumber, quint32 serialNumber, quint16 version);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // Recomputes the checksum over the payload, stores and returns it.
    quint16 calculateCheckSum();

    quint32 serialNumber() const { return m_serialNumber; }
    quint8 command() const { return m_command; }
    quint8 getStartCode() const { return m_startCode; }
    QByteArray getPayload() const { return m_payload; }

private:
    static constexpr int PAYLOAD_SIZE = 265;

    quint8 m_port = 1;
    quint8 m_flags = 0;
    quint16 m_timerVal = 0;
    quint32 m_universe = 0xFFFFFFFFu;
    quint8 m_startCode = 0x66;
    quint32 m_serialNumber = 0;
    quint8 m_command = 1;
    QByteArray m_payload;
};
