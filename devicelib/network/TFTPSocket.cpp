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

// The first chain that owes an answer (`owed` gives it, or null), with that answer.
template <typename Owed>
std::pair<AnswerChain *, const QByteArray *> firstOwed(const std::vector<std::shared_ptr<AnswerChain>> &chains,
                                                       Owed owed)
{
    for (const std::shared_ptr<AnswerChain> &chain : chains) {
        if (const QByteArray *reply = owed(*chain))
            return {chain.get(), reply};
    }
    return {nullptr, nullptr};
}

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
    if (!chain)
        return true;
    // The round trip of this datagram runs from here.
    chain->recordStart();
    if (std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(std::move(chain));
    return true;
}

void TFTPSocket::dropFinishedChains()
{
    m_chains.erase(std::remove_if(m_chains.begin(), m_chains.end(),
                                  [](const std::shared_ptr<AnswerChain> &chain) { return chain->finished(); }),
                   m_chains.end());
}

bool TFTPSocket::writeAnswer(AnswerChain &chain, const QByteArray &reply, bool *answered)
{
    if (!chain.beginAnswer())
        return false;
    // An empty answer only records its trigger.
    const bool written = reply.isEmpty() || writeTo(m_socket.get(), chain.peerAddress(), reply, chain.port());
    *answered = written;
    return !chain.recordAnswer(written);
}

bool TFTPSocket::take(const QByteArray &datagram, const QString &sender, quint16 port)
{
    bool answered = false;
    dropFinishedChains();
    const auto [chain, reply] =
        firstOwed(m_chains, [&](const AnswerChain &c) { return c.answerTo(sender, port, datagram); });
    if (reply && writeAnswer(*chain, *reply, &answered))
        return true;
    BoundUdpSocket::received(datagram, sender, port);
    return answered;
}

bool TFTPSocket::takeRead(const char *data, qsizetype size, const sockaddr_storage &from)
{
    const auto *from4 = reinterpret_cast<const sockaddr_in *>(&from);
    if (from.ss_family != AF_INET) {
        const QHostAddress sender(reinterpret_cast<const sockaddr *>(&from));
        const quint16 port = from.ss_family == AF_INET6
            ? ntohs(reinterpret_cast<const sockaddr_in6 *>(&from)->sin6_port)
            : ntohs(from4->sin_port);
        return take(QByteArray(data, size), sender.toString(), port);
    }
    const quint32 senderIPv4 = ntohl(from4->sin_addr.s_addr);
    const quint16 senderPort = ntohs(from4->sin_port);
    bool answered = false;
    dropFinishedChains();
    const auto [chain, reply] = firstOwed(
        m_chains, [&](const AnswerChain &c) { return c.answerTo(senderIPv4, senderPort, QByteArrayView(data, size)); });
    if (reply && writeAnswer(*chain, *reply, &answered))
        return true;
    BoundUdpSocket::received(QByteArray(data, size), QHostAddress(senderIPv4).toString(), senderPort);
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
        if (!takeRead(buffer.constData(), qsizetype(size), from))
            break;
    }
    m_inLockStep = false;
}
