#pragma once

#include "protocol/VexaBootloaderCommandFrame.h"

// Bootloader entry frame (type 0x0101, start code 0x66, command 1): the
// DMX-out fields with port 1, then a 265-byte payload: serial number
// (big-endian), command, 258 zero bytes, checksum. Only sent.
class VexaBootloaderInit : public VexaBootloaderCommandFrame
{
public:
    VexaBootloaderInit(quint32 sequenceNumber, quint32 serialNumber, quint16 version);

    QJsonObject toJsonData() const override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 serialNumber() const { return m_serialNumber; }
    quint8 command() const { return m_command; }
    quint8 getStartCode() const { return m_startCode; }
    QByteArray getPayload() const { return m_payload; }
};
