/*
 * Receives multicast DNS datagrams in one of two ways. initializeSocket() leaves the work to the
 * base class's sockets, while initialize() binds the object's own m_socket and joins it to the
 * group, after which readyRead leads through processPendingDatagrams() to the messageReceived
 * signal. Both constructors create m_socket, but it stays unbound until initialize() is called.
 */
#include "network/mDNSSocket.h"

#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

mDNSSocket::mDNSSocket(QNetworkAddressEntry *entry, QObject *parent)
    : MulticastUdpSocket(entry, std::nullopt, QStringLiteral("mDNS Socket"), NetworkPorts::MDNS,
                         QString::fromLatin1(NetworkPorts::MDNS_GROUP), parent)
    , m_socket(SocketSupport::makeUdpSocket())
{
}

mDNSSocket::mDNSSocket(QObject *parent)
    : MulticastUdpSocket(nullptr, QHostAddress(), QStringLiteral("mDNS Socket"), NetworkPorts::MDNS,
                         QString::fromLatin1(NetworkPorts::MDNS_GROUP), parent)
    , m_socket(SocketSupport::makeUdpSocket())
{
}

mDNSSocket::~mDNSSocket() = default;

void mDNSSocket::initializeSocket()
{
    // Answers from another link are not the selected network's.
    bindPerInterface(false, true);
}

bool mDNSSocket::initialize()
{
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    qCDebug(lcNetwork).noquote() << "bind" << address.toString();
    bool ok = m_socket->bind(address, NetworkPorts::MDNS, SocketSupport::kSharedBind);
    // A group can be joined only on a bound socket, so a failed bind skips this step.
    if (ok)
        ok = m_socket->joinMulticastGroup(m_group);
    // The unique connection keeps a second initialize() from running the slot twice for one
    // readyRead.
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
