#pragma once

#include <QByteArray>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <atomic>
#include <memory>

// Vexa protocol (UDP 6038) socket of one interface; lives on a thread of its own.
class VexaSocket : public QObject
{
    Q_OBJECT

public:
    explicit VexaSocket(QNetworkAddressEntry *entry, QObject *parent = nullptr);
    ~VexaSocket() override;

    // `address` is the destination text as bytes; true when the write succeeded.
    bool sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port);
    // As above, to an address already parsed.
    bool sendPacket(const QHostAddress &destination, const QByteArray &datagram, quint16 port);
    bool sendBroadcastPacket(const QByteArray &datagram);
    // Broadcasts go to 255.255.255.255 when set, else to the directed address.
    void setLimitedBroadcastMode(bool limited);
    bool limitedBroadcastMode() const;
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
    std::atomic<bool> m_limitedBroadcastMode{false};
    std::unique_ptr<QUdpSocket> m_socket;
    QNetworkAddressEntry *m_entry;
};
