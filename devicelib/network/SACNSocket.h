#pragma once

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <memory>

// sACN listening (UDP 5568) socket of one interface; lives on a thread of its own.
class SACNSocket : public QObject
{
    Q_OBJECT

public:
    explicit SACNSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~SACNSocket() override;

    // `address` is the destination text as bytes; true when the write succeeded.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);
    bool sendBroadcastPacket(const QByteArray &datagram);

    void cleanup();
    // Port the UDP socket is bound to (0 when unbound).
    quint16 localPort() const;

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void initialize();
    void handleReadReady();
    void handleDisconnected();

private:

    std::unique_ptr<QUdpSocket> m_socket;
    QNetworkAddressEntry *m_entry;
};
