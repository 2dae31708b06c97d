/*
 * Declares a request without parameters: beyond the sequence number there is nothing for the
 * sender to set.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Port-discovery request (type 0x000A): one zero pad byte.
class VexaDiscoverPorts : public VexaHeader
{
public:
    explicit VexaDiscoverPorts(quint32 sequenceNumber);
    explicit VexaDiscoverPorts(const QByteArray &bytes);

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    QString dumpBody() const override;

private:
    // Stays 0 in a request built for sending; after reading it holds the received byte.
    quint8 m_pad = 0;
};
