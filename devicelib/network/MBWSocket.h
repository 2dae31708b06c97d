#pragma once

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <memory>

// MBW controller discovery socket of one interface: bound to port 8081,
// broadcasts the discovery request to port 6775.
class MBWSocket : public QObject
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

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:
    QNetworkAddressEntry *m_entry;
    std::unique_ptr<QUdpSocket> m_socket;
};
