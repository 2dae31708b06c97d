#pragma once

#include "protocol/VexaHeader.h"

// Discovery request (type 0x0001): one temporary IPv4 address, first octet
// first on the wire.
class VexaDiscovery : public VexaHeader
{
public:
    VexaDiscovery(const QString &tempIp, quint32 sequenceNumber);
    explicit VexaDiscovery(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    // The four body bytes read as a little-endian number, in hexadecimal.
    QString getTempIp() const;

private:
    quint32 m_tempIp = 0; // first octet in the most significant byte
};
