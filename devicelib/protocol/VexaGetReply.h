#pragma once

#include "protocol/VexaHeader.h"

// Property read reply (type 0x0106): address, pad, 32-bit value.
class VexaGetReply : public VexaHeader
{
public:
    VexaGetReply(quint32 sequenceNumber, quint16 address, quint32 value);
    explicit VexaGetReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint16 getAddress() const { return m_address; }
    // The value as unsigned decimal text.
    QString getValue() const;
    quint32 getRawValue() const { return m_value; }

private:
    quint16 m_address = 0;
    quint16 m_pad = 0;
    quint32 m_value = 0;
};
