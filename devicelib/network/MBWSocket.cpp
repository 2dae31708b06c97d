#include "network/MBWSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

MBWSocket::MBWSocket(QNetworkAddressEntry *entry, QObject *parent)
    : UdpSocketBase(entry, QStringLiteral("MBW Socket"), parent)
{
}

MBWSocket::~MBWSocket()
{
    cleanup();
}

void MBWSocket::initialize()
{
    cleanup();
    if (!m_entry) {
        qCDebug(lcNetwork) << "MBW socket has no interface entry";
        return;
    }
    m_socket = SocketSupport::makeUdpSocket();
    if (m_socket->bind(m_entry->ip(), NetworkPorts::MBW_LISTEN, SocketSupport::kSharedBind)) {
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &MBWSocket::handleReadReady, Qt::DirectConnection);
    } else {
        qCDebug(lcNetwork).noquote() << "MBW socket failed to bind:" << m_socket->errorString();
        cleanup();
    }
}

void MBWSocket::cleanup()
{
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
}

bool MBWSocket::isBound() const
{
    return m_socket != nullptr;
}

bool MBWSocket::sendBroadcastPacket(const QByteArray &datagram, QString &address)
{
    address = broadcastText();
    return writeTo(m_socket.get(), QHostAddress(address), datagram, NetworkPorts::MBW_DISCOVERY, WriteCheck::Whole);
}

void MBWSocket::handleReadReady()
{
    if (m_socket)
        deliverPending(*m_socket);
}
