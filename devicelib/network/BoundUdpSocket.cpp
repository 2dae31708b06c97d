#include "network/BoundUdpSocket.h"

#include "network/NetworkLogging.h"
#include "network/SocketSupport.h"

#include <QVariant>

BoundUdpSocket::BoundUdpSocket(QNetworkAddressEntry *entry, const QString &logName, quint16 bindPort,
                               quint16 broadcastPort, QObject *parent)
    : UdpSocketBase(entry, logName, parent)
    , m_bindPort(bindPort)
    , m_broadcastPort(broadcastPort)
{
}

BoundUdpSocket::~BoundUdpSocket()
{
    cleanup();
}

void BoundUdpSocket::initialize()
{
    cleanup();
    m_socket = SocketSupport::makeUdpSocket();
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    if (m_socket->bind(address, m_bindPort, SocketSupport::kSharedBind)) {
        m_bindError.clear();
        if (m_wantedReceiveBuffer > 0 && receiveBufferSize() < m_wantedReceiveBuffer)
            m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_wantedReceiveBuffer);
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &BoundUdpSocket::handleReadReady, Qt::DirectConnection);
        connect(m_socket.get(), &QUdpSocket::disconnected, this, &BoundUdpSocket::handleDisconnected);
    } else {
        m_bindError = m_socket->errorString();
        qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" failed to bind to port:") << m_bindError;
    }
}

void BoundUdpSocket::cleanup()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

quint16 BoundUdpSocket::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

int BoundUdpSocket::receiveBufferSize() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::BoundState)
        return 0;
    return m_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

QString BoundUdpSocket::bindError() const
{
    return m_bindError;
}

bool BoundUdpSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_socket)
        return false;
    return sendPacket(SocketSupport::addressFromBytes(address), datagram, port);
}

bool BoundUdpSocket::sendPacket(const QHostAddress &destination, const QByteArray &datagram, quint16 port)
{
    return writeTo(m_socket.get(), destination, datagram, port);
}

bool BoundUdpSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    return sendPacket(broadcastDestination().toLatin1(), datagram, m_broadcastPort);
}

QString BoundUdpSocket::broadcastDestination() const
{
    return broadcastText();
}

void BoundUdpSocket::handleReadReady()
{
    if (m_socket)
        deliverPending(*m_socket);
}
