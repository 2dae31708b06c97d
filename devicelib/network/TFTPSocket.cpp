/*
 * Answers TFTP peers with little delay. sendPacket() registers an AnswerChain with a datagram;
 * each datagram received is then matched against m_chains, and the chain that owes an answer has
 * it written at once. Datagrams a chain does not use up go on to BoundUdpSocket::received(). After
 * an answer, lockStep() keeps receiving in blocking mode for a limited time, so the exchange need
 * not return to the event loop for each datagram. ICMP errors take a separate path, from the
 * socket's error queue to the unreachable signal.
 */
#include "network/TFTPSocket.h"

#include "network/AnswerChain.h"
#include "network/NetworkLogging.h"
#include "network/NetworkPorts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

// Blocking reads with a time limit on a non-blocking descriptor, for as
// long as the object lives.
class BlockingReads
{
public:
    // The time limit is set first, and O_NONBLOCK is cleared only if that worked; otherwise a read
    // could wait without end. waitMs must stay below 1000, since all of it goes into the
    // microseconds field: 20 becomes 20000.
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
    // Undoes only the steps that succeeded. Non-blocking mode returns before the old timeout, so
    // the descriptor is not left blocking without the limit in between.
    ~BlockingReads()
    {
        if (m_blocking)
            ::fcntl(m_fd, F_SETFL, m_flags);
        if (m_timeoutSet)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &m_timeout, sizeof m_timeout);
    }
    // A copy would restore the descriptor a second time, perhaps while the other object still
    // relies on it.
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
    // Chains are asked in the order they were registered, and the first answer wins. The returned
    // chain pointer does not keep the chain alive, so use it before m_chains changes.
    for (const std::shared_ptr<AnswerChain> &chain : chains) {
        if (const QByteArray *reply = owed(*chain))
            return {chain.get(), reply};
    }
    return {nullptr, nullptr};
}

// What an ICMP destination-unreachable code says.
QString unreachableText(quint8 code)
{
    switch (code) {
    case ICMP_NET_UNREACH:
        return QStringLiteral("network unreachable");
    case ICMP_HOST_UNREACH:
        return QStringLiteral("host unreachable");
    case ICMP_PROT_UNREACH:
        return QStringLiteral("protocol unreachable");
    case ICMP_PORT_UNREACH:
        return QStringLiteral("port unreachable");
    case ICMP_FRAG_NEEDED:
        return QStringLiteral("fragmentation needed");
    case ICMP_NET_ANO:
    case ICMP_HOST_ANO:
    case ICMP_PKT_FILTERED:
        return QStringLiteral("communication administratively prohibited");
    default:
        return QStringLiteral("destination unreachable, code %1").arg(code);
    }
}

// The reason of one error the socket kept, and whether it refuses the
// destination for good. `offender`: who sent the ICMP error, or null.
QString errorReason(const sock_extended_err &error, const sockaddr_in *offender, bool *refused)
{
    *refused = false;
    // An error that did not come from ICMP, such as a local one, has only its errno to describe it
    // and leaves *refused false.
    if (error.ee_origin != SO_EE_ORIGIN_ICMP)
        return QString::fromLocal8Bit(std::strerror(int(error.ee_errno)));
    // The socket address holds network byte order, while QHostAddress expects host order.
    const QString from = offender && offender->sin_family == AF_INET
        ? QStringLiteral(" from ") + QHostAddress(ntohl(offender->sin_addr.s_addr)).toString()
        : QString();
    if (error.ee_type == ICMP_DEST_UNREACH) {
        *refused = error.ee_code == ICMP_PORT_UNREACH || error.ee_code == ICMP_PROT_UNREACH;
        return QStringLiteral("ICMP ") + unreachableText(error.ee_code) + from;
    }
    if (error.ee_type == ICMP_TIME_EXCEEDED)
        return QStringLiteral("ICMP time exceeded") + from;
    return QStringLiteral("ICMP type %1 code %2").arg(error.ee_type).arg(error.ee_code) + from;
}

} // namespace

// The buffer is allocated once, and its 65536 bytes hold the largest UDP datagram, so no read cuts
// one short.
TFTPSocket::TFTPSocket(QNetworkAddressEntry *entry, QObject *parent)
    : BoundUdpSocket(entry, QStringLiteral("TFTPSocket"), NetworkPorts::TFTP, NetworkPorts::TFTP, parent)
    , m_readBuffer(65536, Qt::Uninitialized)
{
}

TFTPSocket::~TFTPSocket() = default;

// IP_RECVERR makes Linux queue ICMP errors on the socket, where readErrors() finds them. A failure
// is only logged, since sending and receiving work without it.
void TFTPSocket::bound()
{
    const int on = 1;
    if (::setsockopt(int(m_socket->socketDescriptor()), IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0)
        qCDebug(lcNetwork).noquote() << QStringLiteral("TFTPSocket reads no ICMP errors:") << std::strerror(errno);
}

// Empties the error queue and emits unreachable for each IPv4 error, naming the destination of the
// datagram that failed and not the host that reported it.
void TFTPSocket::readErrors()
{
    const int fd = m_socket ? int(m_socket->socketDescriptor()) : -1;
    if (fd < 0)
        return;
    for (;;) {
        // Takes the start of the datagram that failed. The rest may be cut off, because the
        // destination arrives in msg_name and the error in the control data.
        char payload[4];
        sockaddr_in to{};
        // The CMSG macros read cmsghdr structures straight out of this buffer, hence the
        // alignment.
        alignas(cmsghdr) char control[256];
        iovec part{payload, sizeof payload};
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
            // A signal interrupted the call, so errors may still be queued.
            if (errno == EINTR)
                continue;
            return; // none left
        }
        for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_RECVERR || to.sin_family != AF_INET)
                continue;
            sock_extended_err error;
            std::memcpy(&error, CMSG_DATA(header), sizeof error);
            // The sender of the ICMP error follows in the same message.
            sockaddr_in offender{};
            // The length covers the control header too; the second address is copied only if the
            // message has room for both structures.
            const bool known = header->cmsg_len >= CMSG_LEN(sizeof error + sizeof offender);
            if (known)
                std::memcpy(&offender, CMSG_DATA(header) + sizeof error, sizeof offender);
            bool refused = false;
            const QString reason = errorReason(error, known ? &offender : nullptr, &refused);
            emit unreachable(QHostAddress(ntohl(to.sin_addr.s_addr)).toString(), ntohs(to.sin_port), refused, reason);
        }
    }
}

// Reports kept errors, then passes datagrams to received() until a read fails.
void TFTPSocket::readPending()
{
    if (!m_socket)
        return;
    readErrors();
    // A wake-up for an ICMP error alone brings no datagram; the socket
    // signals again only after a read, so the last read is one that finds
    // nothing (or a kept error, whose report follows at the next wake-up).
    for (;;) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = m_socket->readDatagram(m_readBuffer.data(), m_readBuffer.size(), &sender, &senderPort);
        if (read < 0)
            return;
        // The datagram is copied because m_readBuffer is reused by the next read, and also by a
        // nested readPending() if a receiver calls sendPacket() with a held chain.
        received(QByteArray(m_readBuffer.constData(), read), sender.toString(), senderPort);
        // Handling the datagram may have closed the socket.
        if (!m_socket)
            return;
    }
}

// Registers the chain only after the datagram was sent, so a failed send leaves m_chains as it
// was. A null chain makes this a plain send.
bool TFTPSocket::sendPacket(const QByteArray &address, const QByteArray &datagram, quint16 port,
                            std::shared_ptr<AnswerChain> chain)
{
    // A held chain counts what its peer acknowledged before this datagram
    // leaves: what has arrived is read first.
    if (chain && chain->held())
        readPending();
    if (!sendPacket(address, datagram, port))
        return false;
    if (!chain || chain->held())
        return true;
    // The round trip of this datagram runs from here.
    chain->recordStart();
    // A chain used for several sends is listed once. The list shares its ownership until
    // dropFinishedChains() finds it finished.
    if (std::find(m_chains.begin(), m_chains.end(), chain) == m_chains.end())
        m_chains.push_back(std::move(chain));
    return true;
}

// Runs before each match, so a finished chain is not asked for an answer. The order of the
// remaining chains is kept, which firstOwed() depends on.
void TFTPSocket::dropFinishedChains()
{
    m_chains.erase(std::remove_if(m_chains.begin(), m_chains.end(),
                                  [](const std::shared_ptr<AnswerChain> &chain) { return chain->finished(); }),
                   m_chains.end());
}

// The two results differ: the return value says that the datagram is used up, *answered that the
// reply was written. If recordAnswer() returns true after a successful write, *answered is true
// but the datagram still goes on to the base class. If beginAnswer() declines, *answered keeps the
// caller's value.
bool TFTPSocket::writeAnswer(AnswerChain &chain, const QByteArray &reply, bool *answered)
{
    if (!chain.beginAnswer())
        return false;
    // An empty answer only records its trigger.
    const bool written = reply.isEmpty() || writeTo(m_socket.get(), chain.peerAddress(), reply, chain.port());
    *answered = written;
    return !chain.recordAnswer(written);
}

// True lets the lock step start or go on. With no matching chain the datagram goes to the base
// class and the result is false; with a written answer it is true, whether or not the datagram is
// passed on as well.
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

// Decides like take(), but for raw bytes from recvfrom(). For IPv4 the chains compare a number and
// a view of the buffer, so the copy and the address text are made only for a datagram that is
// passed on.
bool TFTPSocket::takeRead(const char *data, qsizetype size, const sockaddr_storage &from)
{
    const auto *from4 = reinterpret_cast<const sockaddr_in *>(&from);
    // Other address families go through take(), which matches on the sender's text.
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

// The flag keeps lockStep() from nesting: a receiver called during the loop can reach this method
// again through sendPacket() and readPending().
void TFTPSocket::received(const QByteArray &datagram, const QString &sender, quint16 port)
{
    if (take(datagram, sender, port) && !m_inLockStep)
        lockStep();
}

// Holds this thread while chains remain. The total time is checked only before a read, so the last
// read can run past LOCK_STEP_MAX_MS by up to one LOCK_STEP_WAIT_MS.
void TFTPSocket::lockStep()
{
    const int fd = m_socket ? int(m_socket->socketDescriptor()) : -1;
    if (fd < 0)
        return;
    // One receive call per datagram; back to non-blocking before the event loop.
    const BlockingReads blocking(fd, LOCK_STEP_WAIT_MS);
    // Without the time limit in place a read could hang or return at once, so the event loop keeps
    // the work.
    if (!blocking.active())
        return;
    m_inLockStep = true;
    QElapsedTimer clock;
    clock.start();
    QByteArray buffer(65536, Qt::Uninitialized);
    // takeRead() drops finished chains, so the list can become empty and end the loop.
    while (!m_chains.empty() && clock.elapsed() < LOCK_STEP_MAX_MS) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size =
            ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (size < 0)
            break; // the wait ran out, or an error
        // A datagram without an answer was already passed on, and the event loop takes over from
        // there.
        if (!takeRead(buffer.constData(), qsizetype(size), from))
            break;
    }
    m_inLockStep = false;
}
