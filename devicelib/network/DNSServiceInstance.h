#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One instance of the gateway service as the answers gathered so far give it:
// its SRV and TXT records, and the IPv4 addresses held for the SRV target
// host.
struct DNSServiceInstance
{
    // The instance's full name as first read, e.g. "GXRN-60._tavix._tcp.local".
    QString name;
    // "Port" and "name" from the SRV record; "Serial number", "Device code"
    // and "Box Number" from the TXT record, where present.
    QMap<QString, QString> properties;
    // The A records of the SRV target, in the order first read; empty when none.
    QStringList addresses;
    // The address the SRV record held came from; empty when not told.
    QString sender;
    // The last word on its PTR, or the SRV or TXT record held, is a goodbye
    // (time to live 0): the instance is leaving.
    bool goodbye = false;
};
