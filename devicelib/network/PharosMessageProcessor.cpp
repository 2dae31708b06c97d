/*
 * Builds discovery datagrams and sorts received ones: a bare header reads the opcode, then the
 * whole datagram is parsed again as the matching message and handed out by signal.
 */
#include "network/PharosMessageProcessor.h"

#include "network/PharosDiscover.h"
#include "network/PharosDiscoverReply.h"

#include <memory>

QByteArray PharosMessageProcessor::createDiscoverPacket()
{
    return PharosDiscover().serialize();
}

QByteArray PharosMessageProcessor::createDiscoverReplyPacket()
{
    return PharosDiscoverReply().serialize();
}

void PharosMessageProcessor::parseReceivedMessage(QByteArray datagram, QString senderIp, quint16 senderPort)
{
    const PharosHeader header(datagram);
    switch (header.getOpCode()) {
    case PharosHeader::OPCODE_DISCOVER_REPLY: {
        const auto reply = std::make_unique<PharosDiscoverReply>(datagram);
        emit signalDiscoverReply(reply.get(), senderIp, senderPort);
        break;
    }
    case PharosHeader::OPCODE_DISCOVER: {
        const auto request = std::make_unique<PharosDiscover>(datagram);
        emit signalDiscover(request.get(), senderIp, senderPort);
        break;
    }
    // Other opcodes end here without a signal, as do datagrams too short to hold one, which read
    // as 0.
    default:
        break;
    }
}
