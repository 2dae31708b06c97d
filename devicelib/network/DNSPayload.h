#pragma once

#include "network/DNSServiceInstance.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The gateway instances of one mDNS message. Records are read by their type
// wherever they stand (answer, authority or additional section) and in any
// order, with compressed names followed; questions are passed over. An
// instance of "_tavix._tcp.local" is named by the service's PTR record or by
// an SRV record owned by "<instance>._tavix._tcp.local", and is taken only
// with its own SRV record ("Port", and "name": the first label of the target
// host) and its own TXT record ("Serial number", "Device code", "Box
// Number"). Records of other services are not read. Never fails: a record cut
// off by the end of the datagram is not read at all.
class DNSPayload
{
public:
    // No legitimate name holds more: 255 bytes are at most 127 labels.
    static constexpr int MAX_POINTER_HOPS = 127;

    // The whole datagram, header included: compressed names point into it.
    explicit DNSPayload(const QByteArray &message);

    // Every instance the message gives, in the order first named.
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
    QList<DNSServiceInstance> m_instances;
    QMap<QString, QString> m_properties;
};
