/*
 * Copies what Qt reports for each host interface into plain NetworkInterfaceInfo values. Nothing
 * is filtered: invalid, stopped and loopback interfaces are listed too, so the caller decides
 * which to skip. interfaces() only forwards to the static walk, so an override replaces the whole
 * listing.
 */
#include "network/NetworkInterfaceLister.h"

#include <QNetworkInterface>

QList<NetworkInterfaceInfo> NetworkInterfaceLister::interfaces() const
{
    return systemInterfaces();
}

QList<NetworkInterfaceInfo> NetworkInterfaceLister::systemInterfaces()
{
    QList<NetworkInterfaceInfo> out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        NetworkInterfaceInfo info;
        info.name = iface.humanReadableName();
        info.hardwareAddress = iface.hardwareAddress();
        info.valid = iface.isValid();
        const auto flags = iface.flags();
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        info.canMulticast = flags.testFlag(QNetworkInterface::CanMulticast);
        info.addressEntries = iface.addressEntries();
        out.append(info);
    }
    return out;
}
