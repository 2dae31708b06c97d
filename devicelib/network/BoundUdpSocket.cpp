#include "network/BoundUdpSocket.h"

#include "network/NetworkLogging.h"
#include "network/SocketSupport.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

BoundUdpSocket::BoundUdpSocket(QNetworkAddressEntry *entry, const QString &logName, quint16 bindPort,
                               quint16 broadcastPort, QObject *parent)
    : UdpSocketBase(entry, logName, parent)
    , m_bindPort(bindPort)
    , m_broadcastPort(broadcastPort)
{
}

BoundUdpSocket::~BoundUdpSocket()
{
    cleanup();
}

void BoundUdpSocket::initialize()
{
    cleanup();
    m_socket = SocketSupport::makeUdpSocket();
    const QHostAddress address = m_entry ? m_entry->ip() : QHostAddress();
    if (m_socket->bind(address, m_bindPort, SocketSupport::kSharedBind)) {
        m_bindError.clear();
        if (m_wantedReceiveBuffer > 0 && receiveBufferSize() < m_wantedReceiveBuffer)
            m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_wantedReceiveBuffer);
        connect(m_socket.get(), &QUdpSocket::readyRead, this, &BoundUdpSocket::handleReadReady, Qt::DirectConnection);
        connect(m_socket.get(), &QUdpSocket::disconnected, this, &BoundUdpSocket::handleDisconnected);
        bound();
    } else {
        m_bindError = m_socket->errorString();
        qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" failed to bind to port:") << m_bindError;
    }
}

void BoundUdpSocket::cleanup()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.reset();
    }
}

quint16 BoundUdpSocket::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

int BoundUdpSocket::receiveBufferSize() const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::BoundState)
        return 0;
    return m_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

QString BoundUdpSocket::bindError() const
{
    return m_bindError;
}

bool BoundUdpSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port)
{
    if (!m_socket)
        return false;
    return sendPacket(SocketSupport::addressFromBytes(address), datagram, port);
}

bool BoundUdpSocket::sendPacket(const QHostAddress &destination, const QByteArray &datagram, quint16 port)
{
    return writeTo(m_socket.get(), destination, datagram, port);
}

bool BoundUdpSocket::sendUnicastBatch(const Unicast *datagrams, std::size_t count, quint16 port, bool *written)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::BoundState
        || m_socket->localAddress().protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const int descriptor = int(m_socket->socketDescriptor());
    // A frame of many ports goes out in a few system calls instead of one a
    // datagram; a refused datagram is logged and the rest still go.
    constexpr std::size_t kChunk = 64;
    std::array<sockaddr_in, kChunk> to{};
    std::array<iovec, kChunk> parts{};
    std::size_t next = 0;
    while (next < count) {
        const std::size_t n = std::min(kChunk, count - next);
        for (std::size_t i = 0; i < n; ++i) {
            const Unicast &datagram = datagrams[next + i];
            to[i] = sockaddr_in{};
            to[i].sin_family = AF_INET;
            to[i].sin_port = htons(port);
            to[i].sin_addr.s_addr = htonl(datagram.address);
            parts[i].iov_base = const_cast<char *>(datagram.bytes->constData());
            parts[i].iov_len = size_t(datagram.bytes->size());
        }
        int sent;
#if defined(__linux__)
        std::array<mmsghdr, kChunk> messages{};
        for (std::size_t i = 0; i < n; ++i) {
            messages[i].msg_hdr.msg_name = &to[i];
            messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        do {
            sent = ::sendmmsg(descriptor, messages.data(), unsigned(n), 0);
        } while (sent < 0 && errno == EINTR);
#else
        sent = 0;
        while (std::size_t(sent) < n) {
            ssize_t one;
            do {
                one = ::sendto(descriptor, parts[sent].iov_base, parts[sent].iov_len, 0,
                               reinterpret_cast<sockaddr *>(&to[sent]), sizeof(sockaddr_in));
            } while (one < 0 && errno == EINTR);
            if (one < 0) {
                if (sent == 0)
                    sent = -1;
                break;
            }
            ++sent;
        }
#endif
        if (sent <= 0) {
            logNativeWriteError(sent < 0 ? errno : 0);
            written[next] = false;
            ++next;
            continue;
        }
        std::fill(written + next, written + next + sent, true);
        next += std::size_t(sent);
    }
    return true;
}

bool BoundUdpSocket::sendBroadcastPacket(const QByteArray &datagram)
{
    return sendPacket(broadcastDestination().toLatin1(), datagram, m_broadcastPort);
}

QString BoundUdpSocket::broadcastDestination() const
{
    return broadcastText();
}

void BoundUdpSocket::handleReadReady()
{
    readPending();
}

void BoundUdpSocket::readPending()
{
    if (m_socket)
        deliverPending(*m_socket);
}
