/*
 * Declares the fixture memory read request, which is built either from a serial number and address
 * or from received bytes.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Fixture memory read request (type 0x0203): 32-bit serial number, address, pad.
class VexaEERead : public VexaHeader
{
public:
    VexaEERead(quint32 sequenceNumber, quint32 serialNumber, quint16 address);
    explicit VexaEERead(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 getSerialNumber() const { return m_serialNumber; }
    QString getSerialNumberString() const;
    quint16 getAddress() const { return m_address; }

private:
    quint32 m_serialNumber = 0;
    quint16 m_address = 0;
    // Zero in a request built from values. A parsed request keeps the pad it received, so
    // serializing it again repeats that pad.
    quint16 m_pad = 0;
};
