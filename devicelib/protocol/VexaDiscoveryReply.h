#pragma once

#include "protocol/VexaDiscoveryReplyBase.h"

// Discovery reply (type 0x0002) with a 32-bit serial number: address
// (first octet first), MAC, protocol version, serial number, universe, then
// a zero-terminated version text and a 512-byte user-defined name field.
class VexaDiscoveryReply : public VexaDiscoveryReplyBase
{
public:
    explicit VexaDiscoveryReply(quint32 sequenceNumber);
    VexaDiscoveryReply(quint32 sequenceNumber, const QString &ipAddress, const QString &macAddress,
                       quint32 serialNumber, quint32 universe, quint32 vexaVersion, const QString &versionString,
                       const QString &userDefinedName);
    explicit VexaDiscoveryReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    QString getSerialNumber() const;
    QString getFirmwareVersion() const;

private:
    quint32 m_serialNumber = 0;
};
