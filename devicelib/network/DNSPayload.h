#pragma once

#include <QDataStream>
#include <QMap>
#include <QString>

// The answer section of a gateway's mDNS reply, read in the gateway's fixed
// layout: PTR, SRV, one record skipped, TXT. Fills at most "Port", "name",
// "Serial number", "Device code" and "Box Number". Never fails: reads past
// the end give zero.
class DNSPayload
{
public:
    explicit DNSPayload(QDataStream &stream);

    const QMap<QString, QString> &properties() const { return m_properties; }

    // Text-record key ("SN", "DC", "BN") -> property name; empty when unknown.
    static QString propertyNameForKey(const QString &key);
    // Display name of a gateway device code; empty for a code not known.
    static QString deviceCodeName(quint8 code);

private:
    QMap<QString, QString> m_properties;
};
