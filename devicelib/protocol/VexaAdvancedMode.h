#pragma once

#include "protocol/VexaHeader.h"

// Advanced-mode frame (type 0x0101, start code 0x7A): command type 0x04, the
// four advanced-mode entry key bytes, 0x00. The key is never dumped.
class VexaAdvancedMode : public VexaHeader
{
public:
    explicit VexaAdvancedMode(quint32 sequenceNumber);
    explicit VexaAdvancedMode(const QByteArray &bytes);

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
