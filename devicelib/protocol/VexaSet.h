#pragma once

#include "protocol/VexaHeader.h"

// Property write (type 0x0103): address, pad, 32-bit value.
class VexaSet : public VexaHeader
{
public:
    VexaSet(quint32 sequenceNumber, quint16 address, quint32 value);
    explicit VexaSet(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint16 getAddress() const { return m_address; }
    quint32 getValue() const { return m_value; }
    QString getValueString() const;

private:
    quint16 m_address = 0;
    quint16 m_pad = 0;
    quint32 m_value = 0;
};
