#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// Client connection to one gateway: connect once, send whole packets, hand
// every received chunk on unframed. No retry, no reconnection.
class TCPSocket : public QObject
{
    Q_OBJECT

public:
    static constexpr int CONNECT_TIMEOUT_MS = 2000;

    explicit TCPSocket(QObject *parent = nullptr);
    ~TCPSocket() override;

    // Blocks up to 2000 ms; uses the low 16 bits of the port. A connection
    // not made is closed at once.
    void doConnect(const QString &address, quint64 port);
    // False on a write error (also when not connected).
    bool sendPacket(const QByteArray &bytes);
    bool isConnected() const;
    // Ends the connection at once (the socket object goes when control
    // returns to the event loop); later writes fail.
    void close();

signals:
    void messageReceived(QByteArray datagram, QString returnAddress, quint16 returnPort);

private slots:
    void connected();
    void disconnected();
    void bytesWritten(qint64 bytes);
    void readyRead();

private:
    QTcpSocket *m_socket = nullptr; // child of this object; none after close()
};
