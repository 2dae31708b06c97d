/*
 * Declares the request that asks for one property by its 16-bit address; the value comes back in a
 * VexaGetReply.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Property read request (type 0x0105): address, pad.
class VexaGet : public VexaHeader
{
public:
    VexaGet(quint32 sequenceNumber, quint16 address);
    explicit VexaGet(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint16 getAddress() const { return m_address; }

private:
    quint16 m_address = 0;
    // Stays 0 in a built request; decoding keeps what the datagram carried.
    quint16 m_pad = 0;
};
