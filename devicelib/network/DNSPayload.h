#pragma once

#include "network/DNSServiceInstance.h"
#include "network/DNSServiceRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The gateway records of one mDNS message. Records are read by their type
// wherever they stand (answer, authority or additional section) and in any
// order, with compressed names followed, each name decoded once per message;
// questions are passed over. Kept: the PTR records of "_tavix._tcp.local"
// naming "<instance>._tavix._tcp.local", the SRV and TXT records such an
// instance owns, and every A record. Records of other services are not read.
// Never fails: a record cut off by the end of the datagram is not read at all.
class DNSPayload
{
public:
    // No legitimate name holds more: 255 bytes are at most 127 labels.
    static constexpr int MAX_POINTER_HOPS = 127;

    // The whole datagram, header included: compressed names point into it.
    explicit DNSPayload(const QByteArray &message);

    // The kept records, in message order.
    const QList<DNSServiceRecord> &records() const { return m_records; }
    // Every instance this message alone gives (DNSInstanceTable's rules), in
    // the order first named.
    const QList<DNSServiceInstance> &instances() const { return m_instances; }
    // The properties of the first instance that is not leaving; "Port" "0"
    // and "name" empty when there is none.
    const QMap<QString, QString> &properties() const { return m_properties; }

    // Text-record key ("SN", "DC", "BN", in any case) -> property name; empty
    // when unknown.
    static QString propertyNameForKey(const QString &key);
    // Display name of a gateway device code; empty for a code not known.
    static QString deviceCodeName(quint8 code);

private:
    QList<DNSServiceRecord> m_records;
    QList<DNSServiceInstance> m_instances;
    QMap<QString, QString> m_properties;
};
