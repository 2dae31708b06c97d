#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>
#include <QUdpSocket>

// What every protocol socket shares: the interface entry it serves, the two
// signals, the checked write of a datagram and the read of pending ones.
// Each socket object lives on a thread of its own.
class UdpSocketBase : public QObject
{
    Q_OBJECT

public:
    ~UdpSocketBase() override;

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);
    void finished();

public slots:
    void handleDisconnected();

protected:
    // `logName` begins this socket's log lines.
    UdpSocketBase(QNetworkAddressEntry *entry, const QString &logName, QObject *parent);

    enum class WriteCheck {
        Accepted,
        Whole
    };

    // The entry's directed broadcast address text; empty without an entry.
    QString broadcastText() const;
    // False without a socket, for a null destination (which would reach this
    // host) and when the write fails: any error, or with Whole a short write.
    bool writeTo(QUdpSocket *socket, const QHostAddress &destination, const QByteArray &datagram, quint16 port,
                 WriteCheck check = WriteCheck::Accepted);
    void logWriteError(const QAbstractSocket &socket) const;
    // An error number that a send may report for an earlier datagram (an
    // ICMP error kept by the socket) rather than for its own.
    static bool isEarlierDatagramError(int error);
    // A refused system write: the error number, 0 for a short write.
    void logNativeWriteError(int error) const;
    // writeTo() for an IPv4 destination on a bound IPv4 socket.
    bool writeNative(QUdpSocket &socket, const QHostAddress &destination, const QByteArray &datagram, quint16 port,
                     WriteCheck check);
    // Hands every pending datagram of `socket` to received().
    void deliverPending(QUdpSocket &socket);
    virtual void received(const QByteArray &datagram, const QString &sender, quint16 port);

    QNetworkAddressEntry *m_entry;
    const QString m_logName;
};
