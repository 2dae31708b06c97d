/*
 * Sets up BoundUdpSocket with the sACN port in both port arguments.
 */
#include "network/SACNSocket.h"

#include "network/NetworkPorts.h"

SACNSocket::SACNSocket(QNetworkAddressEntry *entry, QObject *parent)
    : BoundUdpSocket(entry, QStringLiteral("SACNSocket"), NetworkPorts::SACN, NetworkPorts::SACN, parent)
{
}
