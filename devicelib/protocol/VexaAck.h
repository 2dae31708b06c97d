/*
 * Carries a status word after the common VexaHeader fields: one constructor takes it for sending,
 * the other decodes it from bytes, and it has no setter.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Acknowledgement (type 0x0102): a 32-bit status.
class VexaAck : public VexaHeader
{
public:
    VexaAck(quint32 sequenceNumber, quint32 status);
    explicit VexaAck(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 getStatus() const { return m_status; }

private:
    quint32 m_status = 0;
};
