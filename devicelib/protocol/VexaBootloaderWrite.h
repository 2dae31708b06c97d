#pragma once

#include "protocol/VexaHeader.h"

// Bootloader page frame (type 0x0101, start code 0x66, command 2): the
// DMX-out fields with port 1 (little-endian), then big-endian serial number,
// command and page number, then the page data (padded with zeros to 256
// bytes; longer pages go out whole) and its 2-byte checksum. Only sent.
class VexaBootloaderWrite : public VexaHeader
{
public:
    VexaBootloaderWrite(quint32 sequenceNumber, quint32 serialNumber, quint16 pageNumber, const QByteArray &data,
                        quint16 version);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // Recomputes the checksum over the page data, stores and returns it.
    quint16 calculateCheckSum();

    quint32 getSerialNumber() const { return m_serialNumber; }
    quint8 getCommand() const { return m_command; }
    quint8 getStartCode() const { return m_startCode; }
    quint16 getPageNumber() const { return m_pageNumber; }
    QByteArray getPayload() const { return m_payload; }

private:
    static constexpr int PAGE_SIZE = 256;

    quint8 m_port = 1;
    quint8 m_flags = 0;
    quint16 m_timerVal = 0;
    quint32 m_universe = 0xFFFFFFFFu;
    quint8 m_startCode = 0x66;
    quint32 m_serialNumber = 0;
    quint8 m_command = 2;
    quint16 m_pageNumber = 0;
    QByteArray m_payload;
};
