#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// One record of an mDNS message that tells of a gateway instance: the
// service's PTR, an instance's SRV or TXT, or the A record of a host. Names
// are kept as read and as keys (labels length-prefixed, ASCII letters
// folded), as names compare.
struct DNSServiceRecord
{
    enum class Kind {
        Pointer, // "_tavix._tcp.local" -> instance
        Service, // instance -> port and target host
        Text, // instance -> properties
        Address // host -> IPv4 address
    };

    Kind kind = Kind::Pointer;
    // A time to live of 0: the responder withdraws the record.
    bool goodbye = false;
    // The instance (Pointer: the one named; Service, Text: the owner), or the host (Address).
    QByteArray key;
    QString name;
    // Service: port, and the target host (`targetRead` false when its name cannot be read).
    quint16 port = 0;
    bool targetRead = false;
    QByteArray targetKey;
    QString targetLabel; // its first label
    // Text: "Serial number", "Device code", "Box Number" where present.
    QMap<QString, QString> properties;
    // Service, Text: what a goodbye must match to withdraw this record.
    QByteArray dataKey;
    // Address
    quint32 address = 0;
};
