/*
 * Sends and receives datagrams for the protocol sockets built on it. writeTo() checks the socket
 * and the destination, then takes one direct system call path for an IPv4 destination on a bound
 * IPv4 socket and Qt's own path for the rest; both judge the result by the same WriteCheck test.
 * Incoming datagrams run from deliverPending() through the virtual received() to the
 * messageReceived signal, so a subclass can act before the signal goes out. The interface entry is
 * held as a plain pointer and is not deleted here.
 */
#include "network/UdpSocketBase.h"

#include "network/NetworkLogging.h"
#include "network/SocketSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

UdpSocketBase::UdpSocketBase(QNetworkAddressEntry *entry, const QString &logName, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
    , m_logName(logName)
{
}

UdpSocketBase::~UdpSocketBase() = default;

bool UdpSocketBase::isEarlierDatagramError(int error)
{
    switch (error) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENONET:
    case ENOPROTOOPT:
    case EPROTO:
        return true;
    default:
        return false;
    }
}

void UdpSocketBase::handleDisconnected()
{
    qCDebug(lcNetwork) << "Disconnected";
}

QString UdpSocketBase::broadcastText() const
{
    return m_entry ? m_entry->broadcast().toString() : QString();
}

bool UdpSocketBase::writeTo(QUdpSocket *socket, const QHostAddress &destination, const QByteArray &datagram,
                            quint16 port, WriteCheck check)
{
    if (!socket)
        return false;
    if (destination.isNull()) {
        qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" write error: invalid destination address");
        return false;
    }
    if (socket->state() == QAbstractSocket::BoundState && destination.protocol() == QAbstractSocket::IPv4Protocol
        && socket->localAddress().protocol() == QAbstractSocket::IPv4Protocol)
        return writeNative(*socket, destination, datagram, port, check);
    const qint64 written = socket->writeDatagram(datagram, destination, port);
    // For a datagram of 100 bytes, a result of 60 passes Accepted but fails Whole. A result of -1
    // fails both, since it never equals a size.
    if (check == WriteCheck::Whole ? written != datagram.size() : written < 0) {
        logWriteError(*socket);
        return false;
    }
    return true;
}

bool UdpSocketBase::writeNative(QUdpSocket &socket, const QHostAddress &destination, const QByteArray &datagram,
                                quint16 port, WriteCheck check)
{
    // The light output writes thousands of datagrams a second: one system
    // call each on the bound descriptor, without the socket object's layers.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // toIPv4Address() gives the address in host byte order, while sockaddr_in wants network order,
    // for the port too.
    to.sin_addr.s_addr = htonl(destination.toIPv4Address());
    const int fd = int(socket.socketDescriptor());
    ssize_t written;
    // Allows one repeat for an earlier datagram's error: ECONNREFUSED followed by success returns
    // true, ECONNREFUSED twice ends the loop and returns false.
    bool again = true;
    do {
        written = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                           sizeof to);
        // A socket that reads ICMP errors has the error of an earlier
        // datagram, maybe to another peer, reported by this send, which then
        // did not go: it goes once more.
        if (written < 0 && again && isEarlierDatagramError(errno)) {
            again = false;
            // EINTR makes the loop condition hold, so this case joins that of a send interrupted
            // by a signal, which is repeated without a limit.
            errno = EINTR;
        }
    } while (written < 0 && errno == EINTR);
    if (check == WriteCheck::Whole ? written != datagram.size() : written < 0) {
        // errno has a meaning only after a negative result, so a short write passes 0 instead of a
        // stale number.
        logNativeWriteError(written < 0 ? errno : 0);
        return false;
    }
    return true;
}

void UdpSocketBase::logNativeWriteError(int error) const
{
    qCDebug(lcNetwork).noquote() << m_logName
            + QStringLiteral(" write error: %1 %2")
                  .arg(error)
                  .arg(error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("short write"));
}

void UdpSocketBase::logWriteError(const QAbstractSocket &socket) const
{
    qCDebug(lcNetwork).noquote() << m_logName + QStringLiteral(" write error: ") + SocketSupport::errorText(socket);
}

void UdpSocketBase::deliverPending(QUdpSocket &socket)
{
    SocketSupport::drainDatagrams(socket, [this](const QByteArray &datagram, const QString &sender, quint16 port) {
        received(datagram, sender, port);
    });
}

void UdpSocketBase::received(const QByteArray &datagram, const QString &sender, quint16 port)
{
    emit messageReceived(datagram, sender, port);
}
