#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <map>
#include <memory>

// Multicast DNS sockets (UDP 5353, group 224.0.0.251), laid out like
// PharosSocket; also offers a single-socket mode for callers that make their own.
class mDNSSocket : public QObject
{
    Q_OBJECT

public:
    mDNSSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    explicit mDNSSocket(QObject *parent = nullptr);
    ~mDNSSocket() override;

    void joinMultiCast();
    bool sendBroadcastPacket(const QByteArray &datagram);
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);

    int writeSocketCount() const { return int(m_writeSockets.size()); }

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void initializeSocket();
    bool initialize();
    void handleReadReady();
    void processPendingDatagrams();

private:
    std::unique_ptr<QNetworkAddressEntry> m_ownEntry;
    QNetworkAddressEntry *m_entry;
    std::unique_ptr<QUdpSocket> m_spareSocket;
    QUdpSocket *m_sendSocket;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_writeSockets;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_readSockets;
    QHostAddress m_group;
    std::unique_ptr<QUdpSocket> m_socket;
};
