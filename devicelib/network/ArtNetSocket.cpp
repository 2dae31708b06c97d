#include "network/ArtNetSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

ArtNetSocket::ArtNetSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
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
    m_socket = std::make_unique<QUdpSocket>();
    m_broadcastSocket = std::make_unique<QUdpSocket>();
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
    const QHostAddress destination = SocketSupport::addressFromBytes(address);
    if (destination.isNull()) {
        qCDebug(lcNetwork) << "ArtNet Socket write error: invalid destination address";
        return false;
    }
    const qint64 written = m_socket->writeDatagram(datagram, destination, NetworkPorts::ARTNET);
    if (written != datagram.size()) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("ArtNet Socket write error: ") + SocketSupport::errorText(*m_socket);
        return false;
    }
    return true;
}

bool ArtNetSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    const QString destination = m_entry ? m_entry->broadcast().toString() : QString();
    return sendPacket(destination.toLatin1(), datagram);
}

void ArtNetSocket::handleReadReady()
{
    doHandleReadReady(m_socket.get());
}

void ArtNetSocket::handleBroadcastReadReady()
{
    doHandleReadReady(m_broadcastSocket.get());
}

void ArtNetSocket::doHandleReadReady(QUdpSocket *socket)
{
    if (!socket)
        return;
    SocketSupport::drainDatagrams(*socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        emit messageReceived(datagram, sender, port);
    });
}

void ArtNetSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
