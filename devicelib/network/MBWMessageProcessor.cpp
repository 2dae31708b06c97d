#include "network/MBWMessageProcessor.h"

#include "network/MBWDiscover.h"
#include "network/MBWDiscoverReply.h"
#include "network/NetworkLogging.h"

QByteArray MBWMessageProcessor::createDiscoverPacket(const QString &address)
{
    return MBWDiscover(address).serialize();
}

void MBWMessageProcessor::parseReceivedMessage(const QByteArray &datagram, QString senderIp, quint16 senderPort)
{
    const MBWDiscoverReply reply(datagram);
    qCDebug(lcNetwork, "Recieved MBW Message from: %s:%d; MBW reported address and port: %s:%u", qPrintable(senderIp),
            int(senderPort), qPrintable(reply.getAddress()), reply.getPort());
    emit signalDiscoverReply(reply.getAddress(), senderPort, quint16(reply.getPort()));
}
