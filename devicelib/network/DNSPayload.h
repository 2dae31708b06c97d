#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The records of a gateway's mDNS reply, read by their type wherever they
// stand (answer, authority or additional section) and in any order, with
// compressed names followed. The PTR record for "_tavix._tcp.local" names the
// service instance; its SRV record gives "Port" and "name" (the first label of
// the target host) and its TXT record "Serial number", "Device code" and
// "Box Number". Without records owned by that instance the first SRV and TXT
// of the message are read. Never fails: "Port" is "0" and "name" empty when
// no SRV record is read, and a record cut off by the end of the datagram is
// not read at all.
class DNSPayload
{
public:
    // The whole datagram, header included: compressed names point into it.
    explicit DNSPayload(const QByteArray &message);

    const QMap<QString, QString> &properties() const { return m_properties; }

    // Text-record key ("SN", "DC", "BN") -> property name; empty when unknown.
    static QString propertyNameForKey(const QString &key);
    // Display name of a gateway device code; empty for a code not known.
    static QString deviceCodeName(quint8 code);

private:
    void readSrv(const QByteArray &message, int offset, int length);
    void readTxt(const QByteArray &message, int offset, int length);

    QMap<QString, QString> m_properties;
};
