#include "network/MBWSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

MBWSocket::MBWSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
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
    m_socket = std::make_unique<QUdpSocket>();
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
    address = m_entry ? m_entry->broadcast().toString() : QString();
    if (!m_socket)
        return false;
    const qint64 written = m_socket->writeDatagram(datagram, QHostAddress(address), NetworkPorts::MBW_DISCOVERY);
    if (written != datagram.size()) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("MBW Socket write error: ") + SocketSupport::errorText(*m_socket);
        return false;
    }
    return true;
}

void MBWSocket::handleReadReady()
{
    if (!m_socket)
        return;
    SocketSupport::drainDatagrams(*m_socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        emit messageReceived(datagram, sender, port);
    });
}

void MBWSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
