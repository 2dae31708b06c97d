/*
 * Reads the fixtures' start addresses back one at a time and compares each with the address it was
 * given. readNext() takes the next pair from the queue and asks the reader; a reply, a failure or
 * a timeout ends in answer(), which notes the outcome and queues the next readNext(). Outside the
 * read() call, m_sequence is non-zero only while a sent read waits, so replies and timeouts
 * between reads are ignored. Once the queue is empty, conclude() reports the run.
 */
#include "AddressProgrammingCheck.h"

#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "dictionary/PropertyNames.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {
}

AddressProgrammingCheck::AddressProgrammingCheck(VexaReadInterface *reader, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &AddressProgrammingCheck::handleTimeout);
    if (m_reader) {
        connect(m_reader, &VexaReadInterface::signalReadReply, this, &AddressProgrammingCheck::handleReadReply);
        connect(m_reader, &VexaReadInterface::signalReadFailed, this, &AddressProgrammingCheck::handleReadFailed);
    }
}

void AddressProgrammingCheck::start(const QString &ipAddress, const QHash<QString, QString> &addresses)
{
    if (m_running)
        return;
    m_ipAddress = ipAddress;
    m_queue.clear();
    for (auto it = addresses.cbegin(); it != addresses.cend(); ++it)
        m_queue.append({it.key(), it.value()});
    // The hash gives its entries in no fixed order; sorted by serial text, the reads and the
    // failed list follow the same order each time.
    std::sort(m_queue.begin(), m_queue.end());
    m_failed.clear();
    m_held.clear();
    m_sequence = 0;
    m_running = true;
    // Later, so that the caller has connected to finished() and the GUI
    // thread gets back to its event loop between reads.
    QTimer::singleShot(0, this, &AddressProgrammingCheck::readNext);
}

void AddressProgrammingCheck::readNext()
{
    if (!m_running)
        return;
    // A run started with no addresses comes straight here and finishes with true.
    if (m_queue.isEmpty()) {
        conclude();
        return;
    }
    m_current = m_queue.takeFirst();
    m_sequence = 0;
    m_early = false;
    if (!m_reader) {
        answer(false, QString());
        return;
    }
    if (m_addressSource)
        m_ipAddress = m_addressSource();
    if (m_ipAddress.isEmpty()) {
        answer(false, QString());
        return;
    }
    m_inRead = true;
    const quint32 sequence = m_reader->read(m_ipAddress, m_current.first, PROPERTY_DMX_ADDRESS);
    m_inRead = false;
    if (sequence == 0) {
        answer(false, QString());
        return;
    }
    // The answer came inside read(), before its number was known. The timer is not started, since
    // nothing is left to wait for.
    if (m_early) {
        answer(m_earlyReplied, m_earlyValue);
        return;
    }
    m_sequence = sequence;
    m_timer->start(TimeScale::scaled(READ_WAIT_MS, READ_WAIT_FLOOR_MS));
}

void AddressProgrammingCheck::handleReadReply(quint32 sequenceNumber, const QString &, const QString &serialNumber,
                                              const QString &propertyName, const QString &,
                                              const QString &propertyValue)
{
    if (isAnswer(sequenceNumber, serialNumber, propertyName))
        take(true, propertyValue);
}

void AddressProgrammingCheck::handleReadFailed(quint32 sequenceNumber, const QString &, const QString &serialNumber,
                                               const QString &propertyName, const QString &, const QString &)
{
    if (isAnswer(sequenceNumber, serialNumber, propertyName))
        take(false, QString());
}

bool AddressProgrammingCheck::isAnswer(quint32 sequenceNumber, const QString &serialNumber,
                                       const QString &propertyName) const
{
    // Inside read() m_sequence is still 0, so m_inRead lets an answer through; at other times 0
    // means that no read is waiting.
    if (!m_running || (!m_inRead && m_sequence == 0))
        return false;
    if (sequenceNumber != 0 && sequenceNumber == m_sequence)
        return true;
    // A read spread over several memory addresses answers under the number
    // of its last request: the fixture and the property tell.
    return propertyName == PROPERTY_DMX_ADDRESS && sameSerial(serialNumber, m_current.first);
}

void AddressProgrammingCheck::take(bool replied, const QString &value)
{
    if (m_inRead) {
        m_early = true;
        m_earlyReplied = replied;
        m_earlyValue = value;
        return;
    }
    answer(replied, value);
}

void AddressProgrammingCheck::handleTimeout()
{
    if (m_running && m_sequence != 0)
        answer(false, QString());
}

void AddressProgrammingCheck::answer(bool replied, const QString &value)
{
    m_timer->stop();
    // From here until the next read, further replies to this one are refused.
    m_sequence = 0;
    // With 101 asked for, a reply of 1 puts the serial in both m_failed and m_held; a timeout or a
    // failed read puts it in m_failed alone.
    if (!replied || !sameAddress(value, m_current.second)) {
        qWarning().noquote() << QStringLiteral("DMX address of %1 at %2 reads back as \"%3\", not %4")
                                    .arg(m_current.first, m_ipAddress, value, m_current.second);
        m_failed.append(m_current.first);
        if (replied)
            m_held.insert(m_current.first, value);
    }
    QTimer::singleShot(0, this, &AddressProgrammingCheck::readNext);
}

void AddressProgrammingCheck::conclude()
{
    // Cleared before the signal, so that a slot of finished() can start another run.
    m_running = false;
    m_timer->stop();
    emit finished(m_failed.isEmpty());
}

// "00:1a:2b" and "1A2B" both parse to 0x1a2b and match. Text that is no hexadecimal number matches
// nothing, not even itself.
bool AddressProgrammingCheck::sameSerial(const QString &reply, const QString &asked)
{
    // Replies may drop the leading zeros or carry ":" separators.
    bool replyOk = false;
    bool askedOk = false;
    const quint64 replyNumber = QString(reply).remove(QLatin1Char(':')).toULongLong(&replyOk, 16);
    const quint64 askedNumber = QString(asked).remove(QLatin1Char(':')).toULongLong(&askedOk, 16);
    return replyOk && askedOk && replyNumber == askedNumber;
}

// "001" and "1" are the same address. If either text is no number, both must be equal as text, and
// an empty reply never matches.
bool AddressProgrammingCheck::sameAddress(const QString &held, const QString &wanted)
{
    bool heldOk = false;
    bool wantedOk = false;
    const uint heldNumber = held.trimmed().toUInt(&heldOk, 10);
    const uint wantedNumber = wanted.trimmed().toUInt(&wantedOk, 10);
    if (heldOk && wantedOk)
        return heldNumber == wantedNumber;
    return !held.isEmpty() && held == wanted;
}
