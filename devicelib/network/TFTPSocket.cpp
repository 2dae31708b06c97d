#include "network/TFTPSocket.h"

#include "network/AnswerChain.h"
#include "network/NetworkPorts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

// Blocking reads with a time limit on a non-blocking descriptor, for as
// long as the object lives.
class BlockingReads
{
public:
    BlockingReads(int fd, int waitMs)
        : m_fd(fd)
        , m_flags(::fcntl(fd, F_GETFL))
    {
        socklen_t length = sizeof m_timeout;
        if (m_flags < 0 || ::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &m_timeout, &length) != 0)
            return;
        const timeval wait{0, suseconds_t(waitMs) * 1000};
        m_timeoutSet = ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
        m_blocking = m_timeoutSet && ::fcntl(fd, F_SETFL, m_flags & ~O_NONBLOCK) == 0;
    }
    ~BlockingReads()
    {
        if (m_blocking)
            ::fcntl(m_fd, F_SETFL, m_flags);
        if (m_timeoutSet)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &m_timeout, sizeof m_timeout);
    }
    BlockingReads(const BlockingReads &) = delete;
    BlockingReads &operator=(const BlockingReads &) = delete;

    bool active() const { return m_blocking; }

private:
    int m_fd;
    int m_flags;
    timeval m_timeout{};
    bool m_timeoutSet = false;
    bool m_blocking = false;
};

} // namespace

TFTPSocket::TFTPSocket(QNetworkAddressEntry *entry, QObject *parent)
    : BoundUdpSocket(entry, QStringLiteral("TFTPSocket"), NetworkPorts::TFTP, NetworkPorts::TFTP, parent)
{
}

TFTPSocket::~TFTPSocket() = default;

bool TFTPSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                            std::shared_ptr<AnswerChain> chain)
{
    if (!sendPacket(address, datagram, port))
        return false;
    if (chain && std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(std::move(chain));
    return true;
}

bool TFTPSocket::answer(const QByteArray &datagram, const QString &sender, bool *answered)
{
    m_chains.erase(std::remove_if(m_chains.begin(), m_chains.end(),
                                  [](const std::shared_ptr<AnswerChain> &chain) { return chain->finished(); }),
                   m_chains.end());
    for (const std::shared_ptr<AnswerChain> &chain : m_chains) {
        const QByteArray *reply = chain->answerTo(sender, datagram);
        if (!reply)
            continue;
        const qint64 written = m_socket->writeDatagram(*reply, chain->peerAddress(), chain->port());
        if (written < 0)
            logWriteError(*m_socket);
        chain->recordAnswer(written >= 0);
        *answered = written >= 0;
        return written >= 0 && !chain->finished() && chain->answeredCount() % HAND_ON_EVERY != 0;
    }
    *answered = false;
    return false;
}

bool TFTPSocket::take(const QByteArray &datagram, const QString &sender, quint16 port)
{
    bool answered = false;
    if (!m_chains.empty() && answer(datagram, sender, &answered))
        return true;
    BoundUdpSocket::received(datagram, sender, port);
    return answered;
}

void TFTPSocket::received(const QByteArray &datagram, const QString &sender, quint16 port)
{
    if (take(datagram, sender, port) && !m_inLockStep)
        lockStep();
}

void TFTPSocket::lockStep()
{
    const int fd = m_socket ? int(m_socket->socketDescriptor()) : -1;
    if (fd < 0)
        return;
    // One receive call per datagram; back to non-blocking before the event loop.
    const BlockingReads blocking(fd, LOCK_STEP_WAIT_MS);
    if (!blocking.active())
        return;
    m_inLockStep = true;
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer(65536, Qt::Uninitialized);
    while (!m_chains.empty() && clock.elapsed() < LOCK_STEP_MAX_MS) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size =
            ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (size < 0)
            break; // the wait ran out, or an error
        QHostAddress sender(reinterpret_cast<const sockaddr *>(&from));
        const quint16 port = from.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&from)->sin6_port)
            : ntohs(reinterpret_cast<const sockaddr_in *>(&from)->sin_port);
        if (!take(buffer.left(size), sender.toString(), port))
            break;
    }
    m_inLockStep = false;
}
