#pragma once

#include "protocol/VexaHeader.h"

#include <array>

// Set-IP request (type 0x0003): guard word, MAC address of the device that
// is to take the address, two reserved bytes, new IPv4 address.
class VexaSetIp : public VexaHeader
{
public:
    VexaSetIp(quint32 sequenceNumber, QString ipAddress, QString macAddress);
    explicit VexaSetIp(QByteArray bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // First octet in the most significant byte.
    quint32 getIP() const { return m_ipAddress; }
    QString getIpAddress() const;
    QString getMacAddress() const;

private:
    quint32 m_guardWord = 0;
    std::array<quint8, 6> m_macAddress{};
    quint16 m_reserved = 0;
    quint32 m_ipAddress = 0;
};
