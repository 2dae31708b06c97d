#pragma once

#include "network/UdpSocketBase.h"

#include <memory>

// MBW controller discovery socket of one interface: bound to port 8081,
// broadcasts the discovery request to port 6775.
class MBWSocket : public UdpSocketBase
{
    Q_OBJECT

public:
    explicit MBWSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~MBWSocket() override;

    // Sends to the directed broadcast address, port 6775; `address` receives
    // the broadcast address text used. True when every byte was written.
    bool sendBroadcastPacket(const QByteArray &datagram, QString &address);
    void cleanup();
    bool isBound() const;

public slots:
    void initialize();
    void handleReadReady();

private:
    std::unique_ptr<QUdpSocket> m_socket;
};
