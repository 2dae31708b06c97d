#pragma once

#include "protocol/VexaHeader.h"

// Fixture memory read reply (type 0x0204): serial number, address, byte, pad.
class VexaEEReadReply : public VexaHeader
{
public:
    VexaEEReadReply(quint32 sequenceNumber, quint32 serialNumber, quint16 address, quint8 value);
    explicit VexaEEReadReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // Upper-case hexadecimal text without leading zeros.
    QString getSerialNumber() const;
    quint32 getRawSerialNumber() const { return m_serialNumber; }
    quint16 getAddress() const { return m_address; }
    // The byte as unsigned decimal text.
    QString getValue() const;
    quint8 getRawValue() const { return m_value; }

private:
    quint32 m_serialNumber = 0;
    quint16 m_address = 0;
    quint8 m_value = 0;
    quint8 m_pad = 0;
};
