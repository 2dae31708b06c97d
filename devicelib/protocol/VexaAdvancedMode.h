#pragma once

#include "protocol/VexaStartCodeFrame.h"

// Advanced-mode frame (type 0x0101, start code 0x7A): command type 0x04, the
// four advanced-mode entry key bytes, 0x00. The key is never dumped.
class VexaAdvancedMode : public VexaStartCodeFrame
{
public:
    explicit VexaAdvancedMode(quint32 sequenceNumber);
    explicit VexaAdvancedMode(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    QString dumpBody() const override;

    QString getTempIP() const { return QString::number(m_tempIp); }
    QString getUni() const { return QString::number(m_universe); }
};
