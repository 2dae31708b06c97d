#pragma once

#include "protocol/VexaPropertyFrame.h"

// Property read reply (type 0x0106): address, pad, 32-bit value.
class VexaGetReply : public VexaPropertyFrame
{
public:
    VexaGetReply(quint32 sequenceNumber, quint16 address, quint32 value);
    explicit VexaGetReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    QString dumpBody() const override;

    // The value as unsigned decimal text.
    QString getValue() const;
    quint32 getRawValue() const { return m_value; }
};
