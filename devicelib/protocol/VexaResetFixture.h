#pragma once

#include "protocol/VexaStartCodeFrame.h"

// Fixture reset frame (type 0x0101, start code 0x82): payload 00 AA.
class VexaResetFixture : public VexaStartCodeFrame
{
public:
    explicit VexaResetFixture(quint32 sequenceNumber);
    explicit VexaResetFixture(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    QString dumpBody() const override;

    QString getTempIP() const { return QString::number(m_tempIp); }
    QString getUni() const { return QString::number(m_universe); }
};
