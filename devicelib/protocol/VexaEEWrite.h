#pragma once

#include "protocol/VexaHeader.h"

// Fixture memory-write frame (type 0x0101, start code 0x8B). Its whole body
// is big-endian: temp IP 0, universe 0xFFFFFFFF, start code, parameter code
// 0x03, checksum, token address, fixed word 0x0001, serial number, data byte.
// The checksum makes parameter code, checksum and the nine bytes after it
// add up to 0xAA modulo 256.
class VexaEEWrite : public VexaHeader
{
public:
    VexaEEWrite(quint32 sequenceNumber, quint32 serialNumber, quint16 tokenAddress, quint8 data);
    explicit VexaEEWrite(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getTempIP() const { return QString::number(m_tempIp); }
    QString getUni() const { return QString::number(m_universe); }
    quint8 getStartCode() const { return m_startCode; }
    quint8 getParamCode() const { return m_paramCode; }
    quint8 getChecksum() const { return m_checksum; }
    quint8 getData() const { return m_data; }
    quint16 getTokenAddress() const { return m_tokenAddress; }
    QString getTokenAddressString() const;
    quint32 getSerialNumber() const { return m_serialNumber; }
    QString getSerialNumberString() const;

    static quint8 calculateChecksum(quint8 paramCode, quint16 tokenAddress, quint16 fixedWord, quint32 serialNumber,
                                    quint8 data);

private:
    // Writes to the bootloader request addresses carry an unlock value,
    // which dumps and JSON do not show.
    bool carriesKey() const;

    quint32 m_tempIp = 0;
    quint32 m_universe = 0;
    quint8 m_startCode = 0;
    quint8 m_paramCode = 0;
    quint8 m_checksum = 0;
    quint16 m_tokenAddress = 0;
    quint16 m_fixedWord = 0;
    quint32 m_serialNumber = 0;
    quint8 m_data = 0;
};
