#pragma once

#include "protocol/VexaHeader.h"

// Fixture reset frame (type 0x0101, start code 0x82): payload 00 AA.
class VexaResetFixture : public VexaHeader
{
public:
    explicit VexaResetFixture(quint32 sequenceNumber);
    explicit VexaResetFixture(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getTempIP() const { return QString::number(m_tempIp); }
    QString getUni() const { return QString::number(m_universe); }
    quint8 getStartCode() const { return m_startCode; }
    QByteArray getPayload() const { return m_payload; }

private:
    quint32 m_tempIp = 0;
    quint32 m_universe = 0;
    quint8 m_startCode = 0;
    QByteArray m_payload;
};
