#pragma once

#include "protocol/VexaHeader.h"

// Blink-scan reply with one light's 32-bit serial number (type 0x0202).
class VexaBlinkScanSNReply : public VexaHeader
{
public:
    VexaBlinkScanSNReply(quint32 sequenceNumber, quint32 serialNumber);
    explicit VexaBlinkScanSNReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // Upper-case hexadecimal without leading zeros.
    QString getSerialNumber() const;
    quint32 getRawSerialNumber() const { return m_serialNumber; }

private:
    quint32 m_serialNumber = 0;
};
