#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

#include <functional>

// Interface walks shared by the multicast discovery sockets.
namespace MulticastSupport {

inline bool usable(const QNetworkInterface &iface)
{
    const auto flags = iface.flags();
    return flags.testFlag(QNetworkInterface::IsRunning) && !flags.testFlag(QNetworkInterface::IsLoopBack)
        && flags.testFlag(QNetworkInterface::CanMulticast);
}

// Calls `visit` with each usable interface and its IPv4 address text: only the
// first IPv4 entry of each interface when `firstOnly`, else every one.
inline void forEachIPv4(bool firstOnly, const std::function<void(const QNetworkInterface &, const QString &)> &visit)
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        if (!usable(iface))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            visit(iface, entry.ip().toString());
            if (firstOnly)
                break;
        }
    }
}

} // namespace MulticastSupport
