#pragma once

#include "access/VexaReadInterface.h"
#include "access/VexaTimer.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The outstanding requests of the read interface: request timers with their
// multi-address entries, pings, and the property reads answered by a
// discovery reply. Every operation takes the one lock for its own step and
// releases it before returning, so callers send and emit without it. The
// table lives in the read interface's thread, where its timers run.
class ReadRequestTable : public QObject
{
    Q_OBJECT

public:
    using PingEntry = VexaReadInterface::PingEntry;
    using MultiByteReadEntry = VexaReadInterface::MultiByteReadEntry;

    // A request taken out of the table for the reply that answers it.
    struct PendingRead
    {
        VexaTimer *timer = nullptr;
        QString ipAddress;
        QString serialNumber;
        quint16 token = 0;
        // The address (memory address, token id, parameter id) asked for.
        quint16 askedAddress = 0;
        // The reply names the address (and, for a memory read, the serial
        // number) asked for.
        bool sameAddress = false;
        std::optional<MultiByteReadEntry> multiByte;
    };

    // Stores a request timer, with the multi-address entry when one is
    // given; false when an entry under that number exists already (the
    // timer is stored all the same).
    bool storeRequest(quint32 sequenceNumber, VexaTimer *timer, std::optional<MultiByteReadEntry> entry = std::nullopt);
    // Takes the request stored under the reply's number when the reply comes
    // from the host it went to and is of its kind (`requestType`); leaves it
    // stored and gives nothing otherwise.
    std::optional<PendingRead> takeRequest(quint32 sequenceNumber, const QString &senderIp, quint16 requestType,
                                           quint16 address, quint32 serial, const char *replyName);
    // Puts a request taken by takeRequest back, its timer still running.
    void putBack(quint32 sequenceNumber, const PendingRead &pending);
    VexaTimer *takeTimer(quint32 sequenceNumber);
    void removeMultiByteRead(quint32 sequenceNumber);
    // Whether the request under the number continues a read that had given up.
    bool continuesLateRead(quint32 sequenceNumber) const;

    // Reads whose retries ran out (a longer value with the byte it was at):
    // a reply that comes after still tells what the device holds. The
    // oldest go beyond a bound.
    static constexpr int MAX_GIVEN_UP = 1024;
    void giveUp(quint32 sequenceNumber, const VexaTimer &timer);
    // The given-up read that a late reply answers: from the host it went
    // to, of its kind, for the address (and serial) asked. Taken once.
    std::optional<PendingRead> takeGivenUp(quint32 sequenceNumber, const QString &senderIp, quint16 requestType,
                                           quint16 address, quint32 serial);

    void storePing(quint32 sequenceNumber, const PingEntry &ping);
    void removePing(quint32 sequenceNumber);
    // Removes the ping under the number when `matches` accepts it.
    std::optional<PingEntry> takePing(quint32 sequenceNumber, const std::function<bool(const PingEntry &)> &matches);

    // Fixture discoveries (blink scans): the address each went to. Replies
    // count only from that address; the oldest entries go beyond a bound,
    // since version-1 supplies never report the end of their list.
    static constexpr int MAX_LIGHT_DISCOVERIES = 1024;
    void storeLightDiscovery(quint32 sequenceNumber, const QString &ipAddress);
    // Device discoveries sent, by number (the last MAX_LIGHT_DISCOVERIES):
    // a reply under one of them answers this program, late or not.
    void storeDiscovery(quint32 sequenceNumber);
    bool isDiscovery(quint32 sequenceNumber) const;
    bool lightDiscoveryAccepts(quint32 sequenceNumber, const QString &senderIp) const;
    void removeLightDiscovery(quint32 sequenceNumber);

    void storePropertyRead(quint32 sequenceNumber, VexaTimer *timer, const QString &token);
    std::optional<QString> takePropertyRead(quint32 sequenceNumber);
    // Takes the timer of a property read; `token` gets the property's token
    // when the read is still unanswered.
    VexaTimer *takePropertyTimer(quint32 sequenceNumber, std::optional<QString> *token);
    // False only when a property read under the number went to another host.
    bool propertyReadAccepts(quint32 sequenceNumber, const QString &senderIp) const;

    // A request timer living in this object's thread, reporting through
    // requestTimedOut (or propertyReadTimedOut); not stored, not started.
    VexaTimer *newTimer(const VexaTimer::Options &options, bool propertyRead);
    // Starts a stored timer after its request was sent, from any thread; a
    // timer no longer stored (its request has ended) is left alone.
    void arm(quint32 sequenceNumber, VexaTimer *timer);
    // Ends a timer: takes it out of the table if still stored there,
    // disconnects it and deletes it.
    void end(quint32 sequenceNumber, VexaTimer *timer);

    // A reply to a unicast request must come from the address it went to.
    static bool isSameHost(const QString &requestAddress, const QString &senderAddress);
    // Whether the calling thread holds the lock now.
    static bool heldByThisThread();

signals:
    void requestTimedOut(quint32 sequenceNumber);
    void propertyReadTimedOut(quint32 sequenceNumber);

private:
    bool isStored(quint32 sequenceNumber, VexaTimer *timer) const;
    void armPendingTimers();
    void timedOut(VexaTimer *timer, quint32 sequenceNumber, bool propertyRead);

    mutable QMutex m_mutex;
    QHash<quint32, MultiByteReadEntry> m_multiByteReads;
    QHash<quint32, PingEntry> m_pendingPings;
    QHash<quint32, QString> m_lightDiscoveries;
    QList<quint32> m_lightDiscoveryOrder;
    QSet<quint32> m_discoveries;
    QList<quint32> m_discoveryOrder;
    QHash<quint32, VexaTimer *> m_requestTimers;
    struct GivenUp
    {
        QString ipAddress;
        QString serialNumber;
        quint16 token = 0;
        QByteArray request;
        std::optional<MultiByteReadEntry> multiByte;
    };
    QHash<quint32, GivenUp> m_givenUp;
    QList<quint32> m_givenUpOrder;
    QHash<quint32, VexaTimer *> m_pendingPropertyTimers;
    QHash<quint32, QString> m_pendingPropertyReads;
    // Timers stored by other threads, to be started on this object's thread.
    QMutex m_armMutex;
    QList<std::pair<quint32, VexaTimer *>> m_timersToArm;
    bool m_armPosted = false;
    // The timer whose time-out is being reported.
    VexaTimer *m_expiring = nullptr;
};
