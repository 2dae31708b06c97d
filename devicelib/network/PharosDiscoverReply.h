#pragma once

#include "network/PharosHeader.h"

#include <QJsonObject>

// A discover reply: opcode 0x0102, total length, then UTF-8 text of entries
// "(key=value)" separated by ",". The text becomes the device data, a JSON
// object of text values (see deserializeBody for the key rewriting).
class PharosDiscoverReply : public PharosHeader
{
public:
    PharosDiscoverReply();
    explicit PharosDiscoverReply(const QByteArray &bytes);

    quint16 getLength() const { return m_length; }
    QJsonObject getDeviceData() const { return m_deviceData; }
    void setDeviceData(const QJsonObject &data) { m_deviceData = data; }

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override { return 4; }
    QString dumpBody() const override;

private:
    quint16 m_length = 0;
    QJsonObject m_deviceData;
};
