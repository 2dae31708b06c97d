#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One instance of the gateway service as one mDNS message gives it: its own
// SRV and TXT records, and the IPv4 addresses the message holds for the SRV
// target host.
struct DNSServiceInstance
{
    // The instance's full name, e.g. "GXRN-60._tavix._tcp.local".
    QString name;
    // "Port" and "name" from the SRV record; "Serial number", "Device code"
    // and "Box Number" from the TXT record, where present.
    QMap<QString, QString> properties;
    // The A records of the SRV target, in message order; empty when none.
    QStringList addresses;
    // A time to live of 0 on its PTR, SRV or TXT record: the instance is leaving.
    bool goodbye = false;
};
