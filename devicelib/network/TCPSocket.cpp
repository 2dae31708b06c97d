/*
 * Wraps one QTcpSocket, which doConnect() makes and close() gives up. A null m_socket stands for
 * "not connected" in sending and in the state check. Received bytes leave through messageReceived
 * as they arrive.
 */
#include "network/TCPSocket.h"

#include "network/NetworkLogging.h"

#include <QHostAddress>
#include <QTcpSocket>

TCPSocket::TCPSocket(QObject *parent)
    : QObject(parent)
{
}

TCPSocket::~TCPSocket()
{
    qCDebug(lcNetwork) << "~TCPSocket";
}

void TCPSocket::doConnect(const QString &address, quint64 port)
{
    // The pointer is simply overwritten, so a former connection has to be ended with close()
    // first.
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TCPSocket::connected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TCPSocket::disconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &TCPSocket::bytesWritten);
    connect(m_socket, &QTcpSocket::readyRead, this, &TCPSocket::readyRead);
    qCDebug(lcNetwork) << "connecting to " << address << port;
    // The address must be a numeric one, as QHostAddress looks up no names. A port of 65537 would
    // become 1.
    m_socket->connectToHost(QHostAddress(address), quint16(port & 0xFFFF), QIODevice::ReadWrite);
    if (!m_socket->waitForConnected(CONNECT_TIMEOUT_MS)) {
        qCDebug(lcNetwork) << "Error: " << m_socket->errorString();
        // A connection not made keeps its descriptor until the socket goes.
        disconnect(m_socket, nullptr, this, nullptr);
        delete m_socket;
        m_socket = nullptr;
    }
}

void TCPSocket::close()
{
    if (!m_socket)
        return;
    // abort() drops unsent bytes and can still trigger the disconnected slot, which reads
    // m_socket; the pointer is therefore cleared last.
    m_socket->abort();
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->deleteLater();
    m_socket = nullptr;
}

bool TCPSocket::sendPacket(const QByteArray &bytes)
{
    // write() only queues the bytes, so true means accepted, not delivered.
    const qint64 written = m_socket ? m_socket->write(bytes) : -1;
    if (written < 0) {
        if (m_socket)
            qCDebug(lcNetwork) << "TCPSocket write error: " << int(m_socket->error()) << m_socket->errorString();
        else
            qCDebug(lcNetwork) << "TCPSocket write error: "
                               << "not connected";
        return false;
    }
    return true;
}

bool TCPSocket::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void TCPSocket::connected()
{
    qCDebug(lcNetwork) << m_socket->peerAddress().toString() << " connected...";
}

void TCPSocket::disconnected()
{
    qCDebug(lcNetwork) << m_socket->peerAddress().toString() << " disconnected...";
}

void TCPSocket::bytesWritten(qint64 bytes)
{
    Q_UNUSED(bytes)
}

void TCPSocket::readyRead()
{
    // Null when the slot is called directly and not by a signal; nothing is read then.
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    const QByteArray bytes = socket->readAll();
    emit messageReceived(bytes, socket->peerAddress().toString(), socket->peerPort());
}
