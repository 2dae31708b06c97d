#pragma once

#include "network/UdpSocketBase.h"

#include <cstddef>
#include <memory>

// One UDP socket on the interface address and a fixed port (0: a port the
// system chooses). Sending works even when the bind failed, through a port
// the system chose; what arrives then is not delivered.
class BoundUdpSocket : public UdpSocketBase
{
    Q_OBJECT

public:
    ~BoundUdpSocket() override;

    // `address` is the destination text as bytes; true when the write succeeded.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);
    // As above, to an address already parsed.
    bool sendPacket(const QHostAddress &destination, const QByteArray &datagram, quint16 port);
    bool sendBroadcastPacket(const QByteArray &datagram);

    // One datagram of a unicast batch: IPv4 address in host order and bytes.
    struct Unicast
    {
        quint32 address = 0;
        const QByteArray *bytes = nullptr;
    };
    // Writes the datagrams to `port` in their order with as few system calls
    // as the system allows; written[i] tells whether datagram i went out.
    // False (nothing written) while the socket is not bound to IPv4.
    bool sendUnicastBatch(const Unicast *datagrams, std::size_t count, quint16 port, bool *written);

    void cleanup();
    // Port the UDP socket is bound to (0 when unbound).
    quint16 localPort() const;
    // Empty when the socket holds its port, else the system's reason.
    QString bindError() const;
    // Receive buffer of the bound socket in bytes as the system reports it
    // (0 when unbound).
    int receiveBufferSize() const;

public slots:
    void initialize();
    void handleReadReady();

protected:
    BoundUdpSocket(QNetworkAddressEntry *entry, const QString &logName, quint16 bindPort, quint16 broadcastPort,
                   QObject *parent);

    virtual QString broadcastDestination() const;
    // Called once the socket holds its port.
    virtual void bound() {}
    // Reads what the socket has pending: deliverPending() here.
    virtual void readPending();
    // Asks for a receive buffer of at least this many bytes after binding (the
    // system caps it); 0 keeps the system's default.
    void setWantedReceiveBuffer(int bytes) { m_wantedReceiveBuffer = bytes; }

    std::unique_ptr<QUdpSocket> m_socket;

private:
    const quint16 m_bindPort;
    const quint16 m_broadcastPort;
    QString m_bindError = QStringLiteral("not started");
    int m_wantedReceiveBuffer = 0;
};
