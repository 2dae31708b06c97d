#include "network/MulticastUdpSocket.h"

#include "network/MulticastSupport.h"
#include "network/NetworkLogging.h"
#include "network/SocketSupport.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

MulticastUdpSocket::MulticastUdpSocket(QNetworkAddressEntry *entry, const std::optional<QHostAddress> &ownAddress,
                                       const QString &logName, quint16 port, const QString &group, QObject *parent)
    : UdpSocketBase(entry, logName, parent)
    , m_group(group)
    , m_port(port)
    , m_spareSocket(SocketSupport::makeUdpSocket())
    , m_sendSocket(m_spareSocket.get())
{
    if (ownAddress) {
        m_ownEntry = std::make_unique<QNetworkAddressEntry>();
        m_ownEntry->setIp(*ownAddress);
        m_entry = m_ownEntry.get();
    }
}

MulticastUdpSocket::~MulticastUdpSocket()
{
    m_sendSocket = nullptr;
    m_writeSockets.clear();
    m_readSockets.clear();
}

void MulticastUdpSocket::bindPerInterface(bool writeSocketsListen, bool ownLinkOnly)
{
    m_writeSocketsListen = writeSocketsListen;
    m_ownLinkOnly = ownLinkOnly;
    const QString own = m_entry ? m_entry->ip().toString() : QString();
    if (m_entry) {
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip() == m_entry->ip())
                    m_ownLinkIndex = iface.index();
            }
        }
    }
    MulticastSupport::forEachIPv4(true, [this, &own](const QNetworkInterface &, const QString &address) {
        auto writeSocket = SocketSupport::makeUdpSocket();
        if (!writeSocket->bind(QHostAddress(address), m_port, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Write Socket failed to bind to port:" << writeSocket->errorString();
        auto readSocket = SocketSupport::makeUdpSocket();
        if (!readSocket->bind(QHostAddress::AnyIPv4, m_port, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Read Socket failed to bind to port:" << readSocket->errorString();
        if (address == own)
            m_sendSocket = writeSocket.get();
        // A peer answering the request's source (this address, the port)
        // reaches the write socket, the most specific bind.
        if (m_writeSocketsListen)
            connect(writeSocket.get(), &QUdpSocket::readyRead, this, &MulticastUdpSocket::handleReadReady);
        m_writeSockets[address] = std::move(writeSocket);
        m_readSockets[address] = std::move(readSocket);
    });
}

void MulticastUdpSocket::joinMultiCast()
{
    MulticastSupport::forEachIPv4(false, [this](const QNetworkInterface &iface, const QString &address) {
        const auto it = m_readSockets.find(address);
        if (it == m_readSockets.end())
            return;
        QUdpSocket *socket = it->second.get();
        socket->setMulticastInterface(iface);
        if (socket->joinMulticastGroup(m_group, iface)) {
            connect(socket, &QUdpSocket::readyRead, this, &MulticastUdpSocket::handleReadReady, Qt::UniqueConnection);
            // A datagram that came before the join (a broadcast to the port)
            // is not read yet, and until it is the socket signals nothing more.
            if (socket->hasPendingDatagrams())
                QMetaObject::invokeMethod(this, &MulticastUdpSocket::handleReadReady, Qt::QueuedConnection);
            qCDebug(lcNetwork).noquote() << m_logName << "joined multicast group on" << address;
        } else {
            qCDebug(lcNetwork).noquote() << m_logName << "failed to join multicast group";
        }
    });
}

bool MulticastUdpSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    bool sent = false;
    for (auto &[address, socket] : m_writeSockets) {
        if (socket->writeDatagram(datagram, m_group, m_port) > 0) {
            sent = true;
        } else {
            qCDebug(lcNetwork).noquote() << m_logName
                    + QStringLiteral(" write error: %1 %2")
                          .arg(socket->localAddress().toString(), SocketSupport::errorText(*socket));
        }
    }
    return sent;
}

bool MulticastUdpSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_sendSocket)
        return false;
    return writeTo(m_sendSocket, SocketSupport::addressFromBytes(address, true), datagram, port);
}

void MulticastUdpSocket::deliverOwnLink(QUdpSocket &socket)
{
    while (socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        if (!datagram.isValid())
            break;
        if (m_ownLinkIndex == 0 || int(datagram.interfaceIndex()) != m_ownLinkIndex)
            continue;
        received(datagram.data(), datagram.senderAddress().toString(), quint16(datagram.senderPort()));
    }
}

void MulticastUdpSocket::handleReadReady()
{
    for (auto &[address, socket] : m_readSockets) {
        if (m_ownLinkOnly)
            deliverOwnLink(*socket);
        else
            deliverPending(*socket);
    }
    if (!m_writeSocketsListen)
        return;
    for (auto &[address, socket] : m_writeSockets)
        deliverPending(*socket);
}
