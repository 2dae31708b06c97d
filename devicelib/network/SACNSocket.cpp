#include "network/SACNSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

#include <QHostAddress>

SACNSocket::SACNSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
{
}

SACNSocket::~SACNSocket()
{
    cleanup();
}

void SACNSocket::initialize()
{
    cleanup();
    m_socket = std::make_unique<QUdpSocket>();
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    if (m_socket->bind(address, NetworkPorts::SACN, SocketSupport::kSharedBind)) {
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &SACNSocket::handleReadReady, Qt::DirectConnection);
        connect(m_socket.get(), &QUdpSocket::disconnected, this, &SACNSocket::handleDisconnected);
    } else {
        qCDebug(lcNetwork).noquote() << QStringLiteral("SACNSocket failed to bind to port:") << m_socket->errorString();
    }
}

void SACNSocket::cleanup()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

quint16 SACNSocket::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool SACNSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_socket)
        return false;
    const QHostAddress destination = SocketSupport::addressFromBytes(address);
    if (destination.isNull()) {
        // A null address would make the system send to this host.
        qCDebug(lcNetwork).noquote() << "SACNSocket write error: invalid destination address";
        return false;
    }
    const qint64 written = m_socket->writeDatagram(datagram, destination, port);
    if (written < 0) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("SACNSocket write error: ") + SocketSupport::errorText(*m_socket);
        return false;
    }
    return true;
}

bool SACNSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    const QString destination = m_entry ? m_entry->broadcast().toString() : QString();
    return sendPacket(destination.toLatin1(), datagram, NetworkPorts::SACN);
}

void SACNSocket::handleReadReady()
{
    if (!m_socket)
        return;
    SocketSupport::drainDatagrams(*m_socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        emit messageReceived(datagram, sender, port);
    });
}

void SACNSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
