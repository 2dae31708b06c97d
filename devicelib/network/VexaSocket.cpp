/*
 * Sets up the Vexa socket with local port 0 and a larger receive buffer, and works out the
 * broadcast destination anew on each call from an atomic flag, so that another thread may switch
 * it.
 */
#include "network/VexaSocket.h"

#include "network/NetworkPorts.h"

#include "dictionary/NetworkManagerConstants.h"

VexaSocket::VexaSocket(QNetworkAddressEntry *entry, QObject *parent)
    : BoundUdpSocket(entry, QStringLiteral("VexaSocket"), 0, NetworkPorts::VEXA, parent)
{
    setWantedReceiveBuffer(RECEIVE_BUFFER_BYTES);
}

QString VexaSocket::broadcastDestination() const
{
    return m_limitedBroadcastMode.load() ? QString(LIMITED_BROADCAST_ADDRESS) : broadcastText();
}

void VexaSocket::setLimitedBroadcastMode(bool limited)
{
    m_limitedBroadcastMode.store(limited);
}

bool VexaSocket::limitedBroadcastMode() const
{
    return m_limitedBroadcastMode.load();
}
