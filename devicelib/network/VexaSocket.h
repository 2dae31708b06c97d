#pragma once

#include "network/BoundUdpSocket.h"

#include <atomic>

// Vexa protocol (UDP 6038) socket of one interface, bound to a port the
// system chooses; lives on a thread of its own.
class VexaSocket : public BoundUdpSocket
{
    Q_OBJECT

public:
    // A broadcast discovery is answered by every supply at once: hundreds of
    // replies overflow the system's default receive buffer.
    static constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

    explicit VexaSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);

    // Broadcasts go to 255.255.255.255 when set, else to the directed address.
    void setLimitedBroadcastMode(bool limited);
    bool limitedBroadcastMode() const;

protected:
    QString broadcastDestination() const override;

private:
    std::atomic<bool> m_limitedBroadcastMode{false};
};
