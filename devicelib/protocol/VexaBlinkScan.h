#pragma once

#include "protocol/VexaHeader.h"

// Blink-scan request of protocol version 1 (type 0x0201): a 32-bit zero pad.
class VexaBlinkScan : public VexaHeader
{
public:
    VexaBlinkScan(quint32 sequenceNumber);
    explicit VexaBlinkScan(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getPad() const { return QString::number(m_pad); }

private:
    quint32 m_pad = 0;
};
