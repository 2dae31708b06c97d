#include "network/VexaSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

#include "dictionary/NetworkManagerConstants.h"

#include <QHostAddress>

VexaSocket::VexaSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
{
}

VexaSocket::~VexaSocket()
{
    cleanup();
}

void VexaSocket::initialize()
{
    cleanup();
    m_socket = std::make_unique<QUdpSocket>();
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    if (m_socket->bind(address, 0, SocketSupport::kSharedBind)) {
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &VexaSocket::handleReadReady, Qt::DirectConnection);
        connect(m_socket.get(), &QUdpSocket::disconnected, this, &VexaSocket::handleDisconnected);
    } else {
        qCDebug(lcNetwork).noquote() << QStringLiteral("VexaSocket failed to bind to port:") << m_socket->errorString();
    }
}

void VexaSocket::cleanup()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

quint16 VexaSocket::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool VexaSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    return sendPacket(SocketSupport::addressFromBytes(address), datagram, port);
}

bool VexaSocket::sendPacket(const QHostAddress &destination, const QByteArray &datagram, quint16 port)
{
    if (!m_socket)
        return false;
    if (destination.isNull()) {
        // A null address would make the system send to this host.
        qCDebug(lcNetwork).noquote() << "VexaSocket write error: invalid destination address";
        return false;
    }
    const qint64 written = m_socket->writeDatagram(datagram, destination, port);
    if (written < 0) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("VexaSocket write error: ") + SocketSupport::errorText(*m_socket);
        return false;
    }
    return true;
}

bool VexaSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    const QString destination = m_limitedBroadcastMode.load()
        ? LIMITED_BROADCAST_ADDRESS
        : (m_entry ? m_entry->broadcast().toString() : QString());
    return sendPacket(destination.toLatin1(), datagram, NetworkPorts::VEXA);
}

void VexaSocket::setLimitedBroadcastMode(bool limited)
{
    m_limitedBroadcastMode.store(limited);
}

bool VexaSocket::limitedBroadcastMode() const
{
    return m_limitedBroadcastMode.load();
}

void VexaSocket::handleReadReady()
{
    if (!m_socket)
        return;
    SocketSupport::drainDatagrams(*m_socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        emit messageReceived(datagram, sender, port);
    });
}

void VexaSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
