/*
 * Matches datagrams from one peer against a fixed list of trigger and answer pairs, in list order,
 * and keeps the progress in atomics. For each match the socket thread goes through answerTo(),
 * beginAnswer(), the write and recordAnswer(), which moves m_next on. Other threads read the
 * counts, or call stop() or hold(), which wait for an answer in progress. m_next is stored after
 * the failure, hold and round-trip values of its step, so a reader that loads it first also sees
 * those.
 */
#include "network/AnswerChain.h"

#include <thread>
#include <utility>

AnswerChain::AnswerChain(const QString &peer, quint16 port, QList<Step> steps)
    : m_peer(peer)
    , m_peerAddress(peer)
    , m_port(port)
    , m_steps(std::move(steps))
    , m_roundTrips(std::make_unique<std::atomic<qint32>[]>(size_t(m_steps.size())))
{
    // Zero would be a valid round trip, so -1 marks a step without a sample.
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        m_roundTrips[size_t(i)].store(-1, std::memory_order_relaxed);
    // An IPv6 or differently spelled peer text leaves 0, which turns the numeric answerTo() off.
    if (m_peerAddress.protocol() == QAbstractSocket::IPv4Protocol && m_peerAddress.toString() == m_peer)
        m_peerIPv4 = m_peerAddress.toIPv4Address();
    m_clock.start();
}

const QByteArray *AnswerChain::answerTo(const QString &sender, quint16 senderPort, const QByteArray &datagram) const
{
    return sender == m_peer && senderPort == m_port ? owed(datagram) : nullptr;
}

const QByteArray *AnswerChain::answerTo(quint32 senderIPv4, quint16 senderPort, QByteArrayView datagram) const
{
    return m_peerIPv4 != 0 && senderIPv4 == m_peerIPv4 && senderPort == m_port ? owed(datagram) : nullptr;
}

const QByteArray *AnswerChain::owed(QByteArrayView datagram) const
{
    if (finished())
        return nullptr;
    const Step &step = m_steps.at(m_next.load(std::memory_order_relaxed));
    return datagram.startsWith(step.trigger) ? &step.answer : nullptr;
}

bool AnswerChain::beginAnswer()
{
    // Raised before the flags are read, while stop() and hold() set their flag before reading this
    // one. With sequentially consistent order, either this call sees the flag or they see the
    // answer and wait.
    m_answering.store(true);
    if (!m_stopped.load() && !m_held.load())
        return true;
    if (!m_stopped.load()) {
        // Held: the trigger is counted, nothing is written.
        const qsizetype step = m_next.load(std::memory_order_relaxed);
        qsizetype none = -1;
        // Only the first held step sticks: with steps 0 to 9 answered, held triggers 10 and 11
        // leave answeredCount() at 10 and acknowledgedCount() at 12.
        m_heldFrom.compare_exchange_strong(none, step);
        m_next.store(step + 1, std::memory_order_release);
    }
    m_answering.store(false);
    return false;
}

bool AnswerChain::recordAnswer(bool written)
{
    const qsizetype step = m_next.load(std::memory_order_relaxed);
    const qint64 now = m_clock.elapsed();
    // The trigger came: the round trip of what it answers, unless that went twice.
    if (step != m_handOn.load(std::memory_order_acquire)) {
        // Must run before m_lastAnswerMs is overwritten below, as it still holds the previous
        // send.
        const qint64 sample = now - m_lastAnswerMs.load(std::memory_order_relaxed);
        m_roundTrips[size_t(step)].store(qint32(qMin<qint64>(sample, 0x7fffffff)), std::memory_order_relaxed);
    }
    if (!written)
        m_failed.store(step, std::memory_order_release);
    else
        m_lastAnswerMs.store(now, std::memory_order_relaxed);
    m_next.store(step + 1, std::memory_order_release);
    m_answering.store(false);
    return !written || m_stopped.load(std::memory_order_acquire) || handsOn(step);
}

bool AnswerChain::handsOn(qsizetype step) const
{
    // Of 100 steps, 63 and 99 are handed on, plus the one set by handOn().
    return step + 1 >= m_steps.size() || (step + 1) % HAND_ON_EVERY == 0
        || step == m_handOn.load(std::memory_order_acquire);
}

void AnswerChain::handOn(qsizetype step)
{
    m_handOn.store(step, std::memory_order_release);
}

void AnswerChain::recordStart()
{
    m_lastAnswerMs.store(m_clock.elapsed(), std::memory_order_relaxed);
}

qint32 AnswerChain::roundTripMs(qsizetype step) const
{
    if (step < 0 || step >= answeredCount())
        return -1;
    return m_roundTrips[size_t(step)].load(std::memory_order_relaxed);
}

qint64 AnswerChain::msSinceLastAnswer() const
{
    return m_clock.elapsed() - m_lastAnswerMs.load(std::memory_order_relaxed);
}

bool AnswerChain::keptBack(qsizetype step) const
{
    return answered(step) && !handsOn(step);
}

bool AnswerChain::answered(qsizetype step) const
{
    // The step count first: a failure is stored before the count moves on.
    return step >= 0 && step < answeredCount();
}

qsizetype AnswerChain::answeredCount() const
{
    const qsizetype next = m_next.load(std::memory_order_acquire);
    const qsizetype failedStep = m_failed.load(std::memory_order_acquire);
    const qsizetype heldFrom = m_heldFrom.load(std::memory_order_acquire);
    // A failure at step 5 leaves m_next at 6, so the smaller value, 5, is the count.
    qsizetype count = failedStep < 0 ? next : qMin(next, failedStep);
    return heldFrom < 0 ? count : qMin(count, heldFrom);
}

qsizetype AnswerChain::acknowledgedCount() const
{
    return m_next.load(std::memory_order_acquire);
}

bool AnswerChain::failed(qsizetype step) const
{
    return step >= 0 && step == m_failed.load(std::memory_order_acquire);
}

void AnswerChain::stop()
{
    // Calling this between beginAnswer() and recordAnswer() on the socket thread would spin
    // forever.
    m_stopped.store(true);
    // The socket thread is inside one send at most.
    while (m_answering.load())
        std::this_thread::yield();
}

void AnswerChain::hold()
{
    m_held.store(true);
    while (m_answering.load())
        std::this_thread::yield();
}

bool AnswerChain::held() const
{
    return m_held.load();
}

bool AnswerChain::finished() const
{
    // m_held is left out so that triggers still match and get counted while held.
    return m_stopped.load(std::memory_order_acquire) || m_failed.load(std::memory_order_acquire) >= 0
        || m_next.load(std::memory_order_acquire) >= m_steps.size();
}
