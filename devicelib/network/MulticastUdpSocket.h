#pragma once

#include "network/UdpSocketBase.h"

#include <QHostAddress>

#include <map>
#include <memory>
#include <optional>

// Multicast discovery sockets: per usable host interface a write socket on its
// address and a read socket on the wildcard address, both on one port; the
// read sockets join the group. Unicast goes out through the write socket of
// the entry's own address, else through a spare socket.
class MulticastUdpSocket : public UdpSocketBase
{
    Q_OBJECT

public:
    ~MulticastUdpSocket() override;

    void joinMultiCast();
    // To the group, through every write socket; true when one of them wrote.
    bool sendBroadcastPacket(const QByteArray &datagram);
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);

    int writeSocketCount() const { return int(m_writeSockets.size()); }
    bool hasOwnSendSocket() const { return m_sendSocket != m_spareSocket.get(); }

public slots:
    void handleReadReady();

protected:
    // `ownAddress`, when given, replaces `entry` by an entry of that address.
    MulticastUdpSocket(QNetworkAddressEntry *entry, const std::optional<QHostAddress> &ownAddress,
                       const QString &logName, quint16 port, const QString &group, QObject *parent);

    // Makes the socket pairs. With `writeSocketsListen` what reaches a write
    // socket (an answer to its own request) is delivered too. With
    // `ownLinkOnly` only datagrams that arrived on the interface holding the
    // entry's address are delivered (none when no interface holds it).
    void bindPerInterface(bool writeSocketsListen, bool ownLinkOnly = false);

    const QHostAddress m_group;

private:
    void deliverOwnLink(QUdpSocket &socket);

    std::unique_ptr<QNetworkAddressEntry> m_ownEntry;
    const quint16 m_port;
    bool m_writeSocketsListen = false;
    bool m_ownLinkOnly = false;
    int m_ownLinkIndex = 0; // 0: not known
    std::unique_ptr<QUdpSocket> m_spareSocket;
    QUdpSocket *m_sendSocket;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_writeSockets;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_readSockets;
};
