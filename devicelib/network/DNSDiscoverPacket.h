#pragma once

#include <QByteArray>

// The one mDNS question of the gateway lookup: PTR "_tavix._tcp.local", class IN.
class DNSDiscoverPacket
{
public:
    DNSDiscoverPacket() = default;

    // The same 35 bytes every time.
    QByteArray serialize() const;
};
