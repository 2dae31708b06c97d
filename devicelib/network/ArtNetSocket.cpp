#include "network/ArtNetSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

ArtNetSocket::ArtNetSocket(QNetworkAddressEntry *entry, QObject *parent)
    : UdpSocketBase(entry, QStringLiteral("ArtNet Socket"), parent)
{
}

ArtNetSocket::~ArtNetSocket()
{
    cleanup();
}

void ArtNetSocket::initialize()
{
    cleanup();
    if (!m_entry) {
        qCDebug(lcNetwork) << "Art-Net socket has no interface entry";
        return;
    }
    m_socket = SocketSupport::makeUdpSocket();
    m_broadcastSocket = SocketSupport::makeUdpSocket();
    if (!m_socket->bind(m_entry->ip(), NetworkPorts::ARTNET, SocketSupport::kSharedBind)) {
        qCDebug(lcNetwork).noquote() << "Art-Net socket failed to bind:" << m_socket->errorString();
        cleanup();
        return;
    }
    if (!m_broadcastSocket->bind(m_entry->broadcast(), NetworkPorts::ARTNET, SocketSupport::kSharedBind)) {
        qCDebug(lcNetwork).noquote() << "Art-Net broadcast socket failed to bind:" << m_broadcastSocket->errorString();
        cleanup();
        return;
    }
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &ArtNetSocket::handleReadReady, Qt::DirectConnection);
    connect(m_socket.get(), &QUdpSocket::disconnected, this, &ArtNetSocket::handleDisconnected);
    connect(m_broadcastSocket.get(), &QUdpSocket::readyRead, this, &ArtNetSocket::handleBroadcastReadReady,
            Qt::DirectConnection);
}

void ArtNetSocket::cleanup()
{
    if (m_socket)
        m_socket->disconnect(this);
    m_socket.reset();
    m_broadcastSocket.reset();
}

bool ArtNetSocket::isBound() const
{
    return m_socket != nullptr;
}

bool ArtNetSocket::sendPacket(const QByteArray &address, const QByteArray &datagram)
{
    if (!m_socket)
        return false;
    return writeTo(m_socket.get(), SocketSupport::addressFromBytes(address), datagram, NetworkPorts::ARTNET,
                   WriteCheck::Whole);
}

bool ArtNetSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    return sendPacket(broadcastText().toLatin1(), datagram);
}

void ArtNetSocket::handleReadReady()
{
    if (m_socket)
        deliverPending(*m_socket);
}

void ArtNetSocket::handleBroadcastReadReady()
{
    if (m_broadcastSocket)
        deliverPending(*m_broadcastSocket);
}
