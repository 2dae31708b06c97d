#include "network/mDNSSocket.h"

#include "network/MulticastSupport.h"
#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

mDNSSocket::mDNSSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_spareSocket(std::make_unique<QUdpSocket>())
    , m_sendSocket(m_spareSocket.get())
    , m_group(QString::fromLatin1(NetworkPorts::MDNS_GROUP))
    , m_socket(std::make_unique<QUdpSocket>())
{
}

mDNSSocket::mDNSSocket(QObject *parent)
    : QObject(parent)
    , m_ownEntry(std::make_unique<QNetworkAddressEntry>())
    , m_entry(m_ownEntry.get())
    , m_spareSocket(std::make_unique<QUdpSocket>())
    , m_sendSocket(m_spareSocket.get())
    , m_group(QString::fromLatin1(NetworkPorts::MDNS_GROUP))
    , m_socket(std::make_unique<QUdpSocket>())
{
}

mDNSSocket::~mDNSSocket()
{
    m_sendSocket = nullptr;
    m_writeSockets.clear();
    m_readSockets.clear();
}

void mDNSSocket::initializeSocket()
{
    const QString own = m_entry ? m_entry->ip().toString() : QString();
    MulticastSupport::forEachIPv4(true, [this, &own](const QNetworkInterface &, const QString &address) {
        auto writeSocket = std::make_unique<QUdpSocket>();
        if (!writeSocket->bind(QHostAddress(address), NetworkPorts::MDNS, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Write Socket failed to bind to port:" << writeSocket->errorString();
        auto readSocket = std::make_unique<QUdpSocket>();
        if (!readSocket->bind(QHostAddress::AnyIPv4, NetworkPorts::MDNS, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Read Socket failed to bind to port:" << readSocket->errorString();
        if (address == own)
            m_sendSocket = writeSocket.get();
        m_writeSockets[address] = std::move(writeSocket);
        m_readSockets[address] = std::move(readSocket);
    });
}

void mDNSSocket::joinMultiCast()
{
    MulticastSupport::forEachIPv4(false, [this](const QNetworkInterface &iface, const QString &address) {
        const auto it = m_readSockets.find(address);
        if (it == m_readSockets.end())
            return;
        QUdpSocket *socket = it->second.get();
        socket->setMulticastInterface(iface);
        if (socket->joinMulticastGroup(m_group, iface)) {
            connect(socket, &QUdpSocket::readyRead, this, &mDNSSocket::handleReadReady, Qt::UniqueConnection);
            qCDebug(lcNetwork).noquote() << "mDNS Socket joined multicast group on" << address;
        } else {
            qCDebug(lcNetwork) << "mDNS Socket failed to join multicast group";
        }
    });
}

bool mDNSSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    bool sent = false;
    for (auto &[address, socket] : m_writeSockets) {
        if (socket->writeDatagram(datagram, m_group, NetworkPorts::MDNS) > 0) {
            sent = true;
        } else {
            qCDebug(lcNetwork).noquote() << QStringLiteral("mDNSSocket write error: ") + SocketSupport::errorText(*socket);
        }
    }
    return sent;
}

bool mDNSSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_sendSocket)
        return false;
    const QHostAddress destination = SocketSupport::addressFromBytes(address, true);
    if (destination.isNull()) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("mDNSSocket  write error: invalid destination address");
        return false;
    }
    if (m_sendSocket->writeDatagram(datagram, destination, port) < 0) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("mDNSSocket  write error: ") + SocketSupport::errorText(*m_sendSocket);
        return false;
    }
    return true;
}

void mDNSSocket::handleReadReady()
{
    for (auto &[address, socket] : m_readSockets) {
        SocketSupport::drainDatagrams(*socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
            emit messageReceived(datagram, sender, port);
        });
    }
}

bool mDNSSocket::initialize()
{
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    qCDebug(lcNetwork).noquote() << "bind" << address.toString();
    bool ok = m_socket->bind(address, NetworkPorts::MDNS, SocketSupport::kSharedBind);
    if (ok)
        ok = m_socket->joinMulticastGroup(m_group);
    connect(m_socket.get(), &QUdpSocket::readyRead, this, &mDNSSocket::processPendingDatagrams, Qt::UniqueConnection);
    if (!ok) {
        qCDebug(lcNetwork) << "Something is wrong with the bind or join";
        return false;
    }
    return true;
}

void mDNSSocket::processPendingDatagrams()
{
    SocketSupport::drainDatagrams(*m_socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        qCDebug(lcNetwork).noquote() << "mDNS datagram from" << sender << "size" << datagram.size();
        emit messageReceived(datagram, sender, port);
    });
}
