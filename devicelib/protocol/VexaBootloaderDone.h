#pragma once

#include "protocol/VexaBootloaderCommandFrame.h"

// Bootloader end-of-transfer frame (type 0x0101, start code 0x66, command 3): the
// DMX-out fields with port 1, then a 265-byte payload: serial number
// (big-endian), command, 258 zero bytes, checksum. Only sent.
class VexaBootloaderDone : public VexaBootloaderCommandFrame
{
public:
    VexaBootloaderDone(quint32 sequenceNumber, quint32 serialNumber, quint16 version);

    QJsonObject toJsonData() const override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 getSerialNumber() const { return m_serialNumber; }
    quint8 startCode() const { return m_startCode; }
    quint16 pageNumber() const { return m_pageNumber; }
    QByteArray payload() const { return m_payload; }

private:
    quint16 m_pageNumber = 0;
};
