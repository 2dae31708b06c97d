#pragma once

#include "network/MulticastUdpSocket.h"

#include <memory>

// Multicast DNS sockets (UDP 5353, group 224.0.0.251). The read sockets
// deliver only what arrived on the link of the entry's interface. Also offers
// a single-socket mode for callers that make their own.
class mDNSSocket : public MulticastUdpSocket
{
    Q_OBJECT

public:
    mDNSSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    explicit mDNSSocket(QObject *parent = nullptr);
    ~mDNSSocket() override;

public slots:
    void initializeSocket();
    // The single socket: bound to the entry's address and joined to the group.
    bool initialize();
    void processPendingDatagrams();

private:
    std::unique_ptr<QUdpSocket> m_socket;
};
