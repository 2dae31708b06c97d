#include "network/PharosSocket.h"

#include "network/MulticastSupport.h"
#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"
#include "network/SocketSupport.h"

PharosSocket::PharosSocket(QNetworkAddressEntry *entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_spareSocket(std::make_unique<QUdpSocket>())
    , m_sendSocket(m_spareSocket.get())
{
}

PharosSocket::PharosSocket(QHostAddress &address, QObject *parent)
    : QObject(parent)
    , m_ownEntry(std::make_unique<QNetworkAddressEntry>())
    , m_entry(m_ownEntry.get())
    , m_spareSocket(std::make_unique<QUdpSocket>())
    , m_sendSocket(m_spareSocket.get())
{
    m_ownEntry->setIp(address);
}

PharosSocket::~PharosSocket()
{
    m_sendSocket = nullptr;
    m_writeSockets.clear();
    m_readSockets.clear();
}

void PharosSocket::initialize()
{
    const QString own = m_entry ? m_entry->ip().toString() : QString();
    MulticastSupport::forEachIPv4(true, [this, &own](const QNetworkInterface &, const QString &address) {
        auto writeSocket = std::make_unique<QUdpSocket>();
        if (!writeSocket->bind(QHostAddress(address), NetworkPorts::PHAROS, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Write Socket failed to bind to port:" << writeSocket->errorString();
        auto readSocket = std::make_unique<QUdpSocket>();
        if (!readSocket->bind(QHostAddress::AnyIPv4, NetworkPorts::PHAROS, SocketSupport::kSharedBind))
            qCDebug(lcNetwork).noquote() << "Read Socket failed to bind to port:" << readSocket->errorString();
        if (address == own)
            m_sendSocket = writeSocket.get();
        // A controller answering the request's source (this address, the
        // Pharos port) reaches the write socket, the most specific bind.
        connect(writeSocket.get(), &QUdpSocket::readyRead, this, &PharosSocket::handleReadReady);
        m_writeSockets[address] = std::move(writeSocket);
        m_readSockets[address] = std::move(readSocket);
    });
}

void PharosSocket::joinMultiCast()
{
    const QHostAddress group(QString::fromLatin1(NetworkPorts::PHAROS_GROUP));
    MulticastSupport::forEachIPv4(false, [this, &group](const QNetworkInterface &iface, const QString &address) {
        const auto it = m_readSockets.find(address);
        if (it == m_readSockets.end())
            return;
        QUdpSocket *socket = it->second.get();
        socket->setMulticastInterface(iface);
        if (socket->joinMulticastGroup(group, iface)) {
            connect(socket, &QUdpSocket::readyRead, this, &PharosSocket::handleReadReady, Qt::UniqueConnection);
        } else {
            qCDebug(lcNetwork) << "Pharos Socket failed to join multicast group";
        }
    });
}

bool PharosSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    const QHostAddress group(QString::fromLatin1(NetworkPorts::PHAROS_GROUP));
    bool sent = false;
    for (auto &[address, socket] : m_writeSockets) {
        if (socket->writeDatagram(datagram, group, NetworkPorts::PHAROS) > 0) {
            sent = true;
        } else {
            qCDebug(lcNetwork).noquote() << QStringLiteral("Pharos Socket write error: %1 %2")
                                                .arg(socket->localAddress().toString(), SocketSupport::errorText(*socket));
        }
    }
    return sent;
}

bool PharosSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_sendSocket)
        return false;
    const QHostAddress destination = SocketSupport::addressFromBytes(address, true);
    if (destination.isNull()) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("Pharos Socket write error: invalid destination address");
        return false;
    }
    if (m_sendSocket->writeDatagram(datagram, destination, port) < 0) {
        qCDebug(lcNetwork).noquote() << QStringLiteral("Pharos Socket write error: ") + SocketSupport::errorText(*m_sendSocket);
        return false;
    }
    return true;
}

QNetworkInterface PharosSocket::getNetworkInterfaceByAddress(const QString &address)
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().toString() == address)
                return iface;
        }
    }
    return QNetworkInterface();
}

void PharosSocket::handleReadReady()
{
    const auto deliver = [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        emit messageReceived(datagram, sender, port);
    };
    for (auto &[address, socket] : m_readSockets)
        SocketSupport::drainDatagrams(*socket, deliver);
    for (auto &[address, socket] : m_writeSockets)
        SocketSupport::drainDatagrams(*socket, deliver);
}

void PharosSocket::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}
