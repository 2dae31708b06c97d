#pragma once

#include "network/DNSServiceInstance.h"
#include "network/DNSServiceRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class DNSPayload;

// The gateway instances that the mDNS messages of one lookup window tell of,
// gathered over every message in arrival order: a responder may split one
// instance's records over several messages. What was said last holds:
// - an instance is named by its PTR record or by an SRV record it owns, and
//   is given with its SRV and TXT records, wherever each came;
// - a live SRV or TXT record replaces the one held (a cache-flush update or
//   not); a goodbye (time to live 0) withdraws the held record only when its
//   data match it (or none is held), so a goodbye for an old port does not
//   drop the new one, and within one message a live record after a goodbye
//   stands;
// - the last PTR word decides whether the instance is leaving;
// - a host's addresses gather; a goodbye A record withdraws its address;
// - names compare without regard to ASCII letter case.
// Memory is bounded: at most MAX_INSTANCES instances and MAX_HOSTS hosts of
// MAX_ADDRESSES_PER_HOST addresses each are held; records of further ones
// are not read. An instance that cannot be a gateway as it stands (leaving,
// or its TXT without a serial number) gives its room to a new one that may
// be; the instances that found no room are counted.
class DNSInstanceTable
{
public:
    static constexpr int MAX_INSTANCES = 256;
    static constexpr int MAX_HOSTS = 256;
    static constexpr int MAX_ADDRESSES_PER_HOST = 8;
    // Instances not held are kept count of up to this many.
    static constexpr int MAX_NOT_HELD_COUNTED = 4096;

    // The records of one more message; `sender` is the address it came from.
    void add(const DNSPayload &message, const QString &sender = QString());

    // Every instance with an SRV and a TXT record held, leaving ones marked,
    // in the order first named.
    QList<DNSServiceInstance> instances() const;

    // Instances that a live record told of (not leaving, a TXT with a
    // serial number, or only a PTR or an SRV) and that found the table full
    // of instances that may be gateways; not counted are those held since
    // (one that gives its room later cannot be a gateway) and those a later
    // record showed to be none (a goodbye, a TXT without a serial number).
    int instancesNotHeld() const;

private:
    enum class Pointer {
        Unknown,
        Live,
        Gone
    };

    struct Instance
    {
        QString name; // as first read
        int namedAt = -1; // order of first naming; -1 while only its TXT is known
        Pointer pointer = Pointer::Unknown;
        std::optional<DNSServiceRecord> srv;
        std::optional<DNSServiceRecord> txt;
        QString sender; // of the SRV held

        // Not leaving, and no TXT held that lacks a serial number.
        bool mayBeGateway() const;
    };

    Instance *instance(const DNSServiceRecord &record);
    static bool mayTellOfGateway(const DNSServiceRecord &record);
    void notHeld(const DNSServiceRecord &record, bool mayTellOfGateway);
    void name(Instance &entry);
    static void hold(std::optional<DNSServiceRecord> &held, const DNSServiceRecord &record);
    void address(const DNSServiceRecord &record);

    QHash<QByteArray, Instance> m_instances;
    QHash<QByteArray, QList<quint32>> m_hosts;
    // Keys of held instances that cannot be gateways as they stand.
    QSet<QByteArray> m_idle;
    // Instances not held -> whether what was said of them may make a gateway.
    QHash<QByteArray, bool> m_notHeld;
    int m_named = 0;
};
