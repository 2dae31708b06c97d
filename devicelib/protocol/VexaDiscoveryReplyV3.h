#pragma once

#include "protocol/VexaDiscoveryReplyBase.h"

// Discovery reply (type 0x000F) with a 64-bit serial number: address
// (first octet first), MAC, protocol version, serial number, universe, then
// a zero-terminated version text and a 512-byte user-defined name field.
class VexaDiscoveryReplyV3 : public VexaDiscoveryReplyBase
{
public:
    explicit VexaDiscoveryReplyV3(quint32 sequenceNumber);
    VexaDiscoveryReplyV3(quint32 sequenceNumber, const QString &ipAddress, const QString &macAddress,
                         quint64 serialNumber, quint32 universe, quint32 vexaVersion, const QString &versionString,
                         const QString &userDefinedName);
    explicit VexaDiscoveryReplyV3(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint64 getSerialNumber() const { return m_serialNumber; }
    QString getSerialNumberString() const;
    QString getBootloaderVersion() const;
    QString getFirmwareVersion() const;

private:
    quint64 m_serialNumber = 0;
};
