#include "access/ReadRequestTable.h"

#include "access/AccessLogging.h"
#include "access/VexaTimer.h"
#include "protocol/VexaEERead.h"
#include "protocol/VexaGet.h"
#include "protocol/VexaHeader.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QHostAddress>
#include <QMutexLocker>
#include <QThread>

namespace {

// Set while the calling thread holds the table lock.
thread_local bool t_holdsLock = false;

// The table lock, marking the calling thread as its holder.
class TableLock
{
public:
    explicit TableLock(QMutex &mutex)
        : m_mutex(mutex)
    {
        m_mutex.lock();
        t_holdsLock = true;
    }
    ~TableLock()
    {
        t_holdsLock = false;
        m_mutex.unlock();
    }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

private:
    QMutex &m_mutex;
};

// What a request asked for, read back from the bytes it went out as: a reply
// counts only when it is of the request's kind and names its address (token
// id, parameter id) and, for a memory read, its serial number.
struct AskedFor
{
    quint16 type = 0;
    quint16 address = 0;
    quint32 serial = 0;
};

AskedFor askedFor(const QByteArray &request)
{
    AskedFor asked;
    asked.type = VexaHeader(request).getMsgType();
    switch (asked.type) {
    case VexaMessageType::EE_READ: {
        const VexaEERead read(request);
        asked.address = read.getAddress();
        asked.serial = read.getSerialNumber();
        break;
    }
    case VexaMessageType::GET:
        asked.address = VexaGet(request).getAddress();
        break;
    case VexaMessageType::RDM_GET: {
        // Read in place: parsing the request would take a transaction number.
        // The RDM message follows the 12-byte Vexa header; its parameter id
        // comes after start codes, length, two UIDs, transaction number, port,
        // message count, sub-device and command class (21 bytes).
        constexpr int VEXA_HEADER_SIZE = 12;
        constexpr int PARAMETER_ID_OFFSET = VEXA_HEADER_SIZE + 21;
        QDataStream stream(request);
        stream.setByteOrder(QDataStream::BigEndian);
        if (stream.skipRawData(PARAMETER_ID_OFFSET) == PARAMETER_ID_OFFSET)
            stream >> asked.address;
        break;
    }
    default:
        break;
    }
    return asked;
}

} // namespace

bool ReadRequestTable::storeRequest(quint32 sequenceNumber, VexaTimer *timer, std::optional<MultiByteReadEntry> entry)
{
    TableLock lock(m_mutex);
    m_requestTimers.insert(sequenceNumber, timer);
    if (!entry)
        return true;
    if (m_multiByteReads.contains(sequenceNumber))
        return false;
    m_multiByteReads.insert(sequenceNumber, std::move(*entry));
    return true;
}

std::optional<ReadRequestTable::PendingRead> ReadRequestTable::takeRequest(quint32 sequenceNumber,
                                                                           const QString &senderIp, quint16 requestType,
                                                                           quint16 address, quint32 serial,
                                                                           const char *replyName)
{
    TableLock lock(m_mutex);
    VexaTimer *timer = m_requestTimers.value(sequenceNumber, nullptr);
    // A reply nobody waits for (late, duplicated or forged) is dropped: its
    // number may already stand for another result at the receiver.
    if (!timer)
        return std::nullopt;
    if (!isSameHost(timer->getIpAddress(), senderIp)) {
        qCWarning(lcDeviceAccess).noquote() << QStringLiteral("[NW-PKT] %1, reply from %2 ignored, request went to %3")
                                                   .arg(sequenceNumber)
                                                   .arg(senderIp, timer->getIpAddress());
        return std::nullopt;
    }
    const AskedFor asked = askedFor(timer->getMessage());
    if (asked.type != requestType) {
        qCWarning(lcDeviceAccess).noquote()
            << QStringLiteral("[NW-PKT] %1, %2 ignored, it answers no request of that kind")
                   .arg(sequenceNumber)
                   .arg(QLatin1String(replyName));
        return std::nullopt;
    }
    PendingRead pending;
    pending.timer = timer;
    pending.ipAddress = timer->getIpAddress();
    pending.serialNumber = timer->getSerialNumber();
    pending.token = timer->getPropertyToken();
    pending.askedAddress = asked.address;
    pending.sameAddress = address == asked.address && serial == asked.serial;
    m_requestTimers.remove(sequenceNumber);
    const auto found = m_multiByteReads.find(sequenceNumber);
    if (found != m_multiByteReads.end()) {
        pending.multiByte = std::move(found.value());
        m_multiByteReads.erase(found);
    }
    return pending;
}

void ReadRequestTable::putBack(quint32 sequenceNumber, const PendingRead &pending)
{
    TableLock lock(m_mutex);
    m_requestTimers.insert(sequenceNumber, pending.timer);
    if (pending.multiByte)
        m_multiByteReads.insert(sequenceNumber, *pending.multiByte);
}

VexaTimer *ReadRequestTable::takeTimer(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    return m_requestTimers.take(sequenceNumber);
}

void ReadRequestTable::giveUp(quint32 sequenceNumber, const VexaTimer &timer)
{
    TableLock lock(m_mutex);
    if (!m_givenUp.contains(sequenceNumber))
        m_givenUpOrder.append(sequenceNumber);
    // A byte of a longer value is kept with the value read so far.
    std::optional<MultiByteReadEntry> multiByte;
    if (const auto entry = m_multiByteReads.constFind(sequenceNumber); entry != m_multiByteReads.cend())
        multiByte = entry.value();
    m_givenUp.insert(
        sequenceNumber,
        {timer.getIpAddress(), timer.getSerialNumber(), timer.getPropertyToken(), timer.getMessage(), multiByte});
    while (m_givenUpOrder.size() > MAX_GIVEN_UP)
        m_givenUp.remove(m_givenUpOrder.takeFirst());
}

std::optional<ReadRequestTable::PendingRead> ReadRequestTable::takeGivenUp(quint32 sequenceNumber,
                                                                           const QString &senderIp, quint16 requestType,
                                                                           quint16 address, quint32 serial)
{
    TableLock lock(m_mutex);
    const auto found = m_givenUp.constFind(sequenceNumber);
    if (found == m_givenUp.cend() || !isSameHost(found->ipAddress, senderIp))
        return std::nullopt;
    const AskedFor asked = askedFor(found->request);
    if (asked.type != requestType || asked.address != address || asked.serial != serial)
        return std::nullopt;
    PendingRead late;
    late.ipAddress = found->ipAddress;
    late.serialNumber = found->serialNumber;
    late.token = found->token;
    late.askedAddress = asked.address;
    late.sameAddress = true;
    late.multiByte = found->multiByte;
    if (late.multiByte)
        late.multiByte->late = true;
    m_givenUp.erase(found);
    m_givenUpOrder.removeOne(sequenceNumber);
    return late;
}

bool ReadRequestTable::continuesLateRead(quint32 sequenceNumber) const
{
    TableLock lock(m_mutex);
    const auto entry = m_multiByteReads.constFind(sequenceNumber);
    return entry != m_multiByteReads.cend() && entry->late;
}

void ReadRequestTable::removeMultiByteRead(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    m_multiByteReads.remove(sequenceNumber);
}

void ReadRequestTable::storePing(quint32 sequenceNumber, const PingEntry &ping)
{
    TableLock lock(m_mutex);
    m_pendingPings.insert(sequenceNumber, ping);
}

void ReadRequestTable::removePing(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    m_pendingPings.remove(sequenceNumber);
}

void ReadRequestTable::storeLightDiscovery(quint32 sequenceNumber, const QString &ipAddress)
{
    TableLock lock(m_mutex);
    if (!m_lightDiscoveries.contains(sequenceNumber))
        m_lightDiscoveryOrder.append(sequenceNumber);
    m_lightDiscoveries.insert(sequenceNumber, ipAddress);
    while (m_lightDiscoveryOrder.size() > MAX_LIGHT_DISCOVERIES)
        m_lightDiscoveries.remove(m_lightDiscoveryOrder.takeFirst());
}

void ReadRequestTable::storeDiscovery(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    if (m_discoveries.contains(sequenceNumber))
        return;
    m_discoveries.insert(sequenceNumber);
    m_discoveryOrder.append(sequenceNumber);
    while (m_discoveryOrder.size() > MAX_LIGHT_DISCOVERIES)
        m_discoveries.remove(m_discoveryOrder.takeFirst());
}

bool ReadRequestTable::isDiscovery(quint32 sequenceNumber) const
{
    TableLock lock(m_mutex);
    return m_discoveries.contains(sequenceNumber);
}

bool ReadRequestTable::lightDiscoveryAccepts(quint32 sequenceNumber, const QString &senderIp) const
{
    TableLock lock(m_mutex);
    const auto it = m_lightDiscoveries.constFind(sequenceNumber);
    return it != m_lightDiscoveries.cend() && isSameHost(it.value(), senderIp);
}

void ReadRequestTable::removeLightDiscovery(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    if (m_lightDiscoveries.remove(sequenceNumber))
        m_lightDiscoveryOrder.removeOne(sequenceNumber);
}

std::optional<ReadRequestTable::PingEntry> ReadRequestTable::takePing(
    quint32 sequenceNumber, const std::function<bool(const PingEntry &)> &matches)
{
    TableLock lock(m_mutex);
    const auto ping = m_pendingPings.constFind(sequenceNumber);
    if (ping == m_pendingPings.constEnd() || !matches(*ping))
        return std::nullopt;
    const PingEntry taken = *ping;
    m_pendingPings.erase(ping);
    return taken;
}

void ReadRequestTable::storePropertyRead(quint32 sequenceNumber, VexaTimer *timer, const QString &token)
{
    TableLock lock(m_mutex);
    m_pendingPropertyReads.insert(sequenceNumber, token);
    m_pendingPropertyTimers.insert(sequenceNumber, timer);
}

std::optional<QString> ReadRequestTable::takePropertyRead(quint32 sequenceNumber)
{
    TableLock lock(m_mutex);
    const auto found = m_pendingPropertyReads.find(sequenceNumber);
    if (found == m_pendingPropertyReads.end())
        return std::nullopt;
    const QString token = found.value();
    m_pendingPropertyReads.erase(found);
    return token;
}

VexaTimer *ReadRequestTable::takePropertyTimer(quint32 sequenceNumber, std::optional<QString> *token)
{
    TableLock lock(m_mutex);
    VexaTimer *timer = m_pendingPropertyTimers.take(sequenceNumber);
    if (timer && m_pendingPropertyReads.contains(sequenceNumber))
        *token = m_pendingPropertyReads.take(sequenceNumber);
    return timer;
}

bool ReadRequestTable::propertyReadAccepts(quint32 sequenceNumber, const QString &senderIp) const
{
    TableLock lock(m_mutex);
    const VexaTimer *pending = m_pendingPropertyTimers.value(sequenceNumber, nullptr);
    return !pending || isSameHost(pending->getIpAddress(), senderIp);
}

VexaTimer *ReadRequestTable::newTimer(const VexaTimer::Options &options, bool propertyRead)
{
    auto *timer = new VexaTimer(options);
    connect(timer, &VexaTimer::timeout, this,
            [this, timer, propertyRead](quint32 sequenceNumber) { timedOut(timer, sequenceNumber, propertyRead); });
    // Timers run in this object's thread, where every reply and time-out is
    // handled, so that they expire whether or not the caller's thread runs
    // an event loop, and are restarted and deleted in one thread only.
    if (QThread::currentThread() != thread())
        timer->moveToThread(thread());
    return timer;
}

void ReadRequestTable::timedOut(VexaTimer *timer, quint32 sequenceNumber, bool propertyRead)
{
    VexaTimer *const outer = m_expiring;
    m_expiring = timer;
    if (propertyRead)
        emit propertyReadTimedOut(sequenceNumber);
    else
        emit requestTimedOut(sequenceNumber);
    m_expiring = outer;
}

void ReadRequestTable::arm(quint32 sequenceNumber, VexaTimer *timer)
{
    if (QThread::currentThread() == thread()) {
        bool stored = false;
        {
            TableLock lock(m_mutex);
            stored = isStored(sequenceNumber, timer);
        }
        if (stored)
            timer->start();
        return;
    }
    // From other threads the timers are started in batches: one queued call
    // starts every timer stored since the last one.
    bool post = false;
    {
        QMutexLocker locker(&m_armMutex);
        m_timersToArm.append({sequenceNumber, timer});
        post = !m_armPosted;
        m_armPosted = true;
    }
    if (post)
        QMetaObject::invokeMethod(this, &ReadRequestTable::armPendingTimers, Qt::QueuedConnection);
}

void ReadRequestTable::armPendingTimers()
{
    QList<std::pair<quint32, VexaTimer *>> batch;
    {
        QMutexLocker locker(&m_armMutex);
        batch.swap(m_timersToArm);
        m_armPosted = false;
    }
    // A timer whose record has ended (its reply came first) is no longer
    // stored and may be gone: only stored timers are started.
    QList<VexaTimer *> stored;
    {
        TableLock lock(m_mutex);
        for (const auto &[sequenceNumber, timer] : std::as_const(batch)) {
            if (isStored(sequenceNumber, timer))
                stored.append(timer);
        }
    }
    for (VexaTimer *timer : std::as_const(stored))
        timer->start();
}

void ReadRequestTable::end(quint32 sequenceNumber, VexaTimer *timer)
{
    if (!timer)
        return;
    {
        TableLock lock(m_mutex);
        if (m_requestTimers.value(sequenceNumber, nullptr) == timer)
            m_requestTimers.remove(sequenceNumber);
        else if (m_pendingPropertyTimers.value(sequenceNumber, nullptr) == timer)
            m_pendingPropertyTimers.remove(sequenceNumber);
    }
    disconnect(timer, nullptr, this, nullptr);
    // Deleting stops it and drops a start still queued; from another thread,
    // or from inside its own time-out, it is deleted through its event loop.
    if (QThread::currentThread() == timer->thread() && timer != m_expiring)
        delete timer;
    else
        timer->deleteLater();
}

bool ReadRequestTable::isStored(quint32 sequenceNumber, VexaTimer *timer) const
{
    return m_requestTimers.value(sequenceNumber, nullptr) == timer
        || m_pendingPropertyTimers.value(sequenceNumber, nullptr) == timer;
}

bool ReadRequestTable::isSameHost(const QString &requestAddress, const QString &senderAddress)
{
    const QHostAddress request(requestAddress);
    const QHostAddress sender(senderAddress);
    if (request.isNull() || sender.isNull())
        return false;
    return request.isEqual(sender, QHostAddress::TolerantConversion);
}

bool ReadRequestTable::heldByThisThread()
{
    return t_holdsLock;
}
