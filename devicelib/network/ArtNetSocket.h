#pragma once

#include "network/UdpSocketBase.h"

#include <memory>

// Art-Net listening socket pair of one interface (UDP 6454): one socket on the
// interface address, one on its directed broadcast address.
class ArtNetSocket : public UdpSocketBase
{
    Q_OBJECT

public:
    explicit ArtNetSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~ArtNetSocket() override;

    // Always port 6454 through the unicast socket; true when every byte was written.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram);
    bool sendBroadcastPacket(const QByteArray &datagram);
    void cleanup();
    bool isBound() const;

public slots:
    void initialize();
    void handleReadReady();
    void handleBroadcastReadReady();

private:
    std::unique_ptr<QUdpSocket> m_socket;
    std::unique_ptr<QUdpSocket> m_broadcastSocket;
};
