#pragma once

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <memory>

// TFTP (UDP 69) socket of one interface; lives on a thread of its own.
class TFTPSocket : public QObject
{
    Q_OBJECT

public:
    explicit TFTPSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~TFTPSocket() override;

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
