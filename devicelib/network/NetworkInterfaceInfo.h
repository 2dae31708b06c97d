#pragma once

#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

// One network interface as the interface walk sees it: what the platform
// reports, in a form that tests can build by hand.
struct NetworkInterfaceInfo
{
    QString name; // human-readable name
    QString hardwareAddress;
    bool valid = true;
    bool running = false;
    bool loopback = false;
    bool canMulticast = false;
    QList<QNetworkAddressEntry> addressEntries; // in the platform's order
};
