#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <map>
#include <memory>

// Pharos discovery sockets (UDP 38007, group 239.192.38.7): per usable host
// interface a write socket on its address and a read socket on the wildcard
// address. Lives on a thread of its own.
class PharosSocket : public QObject
{
    Q_OBJECT

public:
    PharosSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    PharosSocket(QHostAddress &address, QObject *parent = nullptr);
    ~PharosSocket() override;

    void joinMultiCast();
    bool sendBroadcastPacket(const QByteArray &datagram);
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);
    QNetworkInterface getNetworkInterfaceByAddress(const QString &address);

    int writeSocketCount() const { return int(m_writeSockets.size()); }
    bool hasOwnSendSocket() const { return m_sendSocket != m_spareSocket.get(); }

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:
    std::unique_ptr<QNetworkAddressEntry> m_ownEntry;
    QNetworkAddressEntry *m_entry;
    std::unique_ptr<QUdpSocket> m_spareSocket;
    QUdpSocket *m_sendSocket;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_writeSockets;
    std::map<QString, std::unique_ptr<QUdpSocket>> m_readSockets;
};
