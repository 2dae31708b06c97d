/*
 * Configures a multicast socket with the Pharos port and group, from an interface entry or from an
 * address, and leaves the binding to initialize().
 */
#include "network/PharosSocket.h"

#include "network/NetworkPorts.h"

PharosSocket::PharosSocket(QNetworkAddressEntry *entry, QObject *parent)
    : MulticastUdpSocket(entry, std::nullopt, QStringLiteral("Pharos Socket"), NetworkPorts::PHAROS,
                         QString::fromLatin1(NetworkPorts::PHAROS_GROUP), parent)
{
}

PharosSocket::PharosSocket(QHostAddress &address, QObject *parent)
    : MulticastUdpSocket(nullptr, address, QStringLiteral("Pharos Socket"), NetworkPorts::PHAROS,
                         QString::fromLatin1(NetworkPorts::PHAROS_GROUP), parent)
{
}

void PharosSocket::initialize()
{
    // A controller answers the request's source: the write socket.
    bindPerInterface(true);
}

QNetworkInterface PharosSocket::getNetworkInterfaceByAddress(const QString &address)
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().toString() == address)
                return iface;
        }
    }
    return QNetworkInterface();
}
