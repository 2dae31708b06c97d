/*
 * Packs one block of a file into RDM SET data behind a three-byte prefix and hands the result to
 * VexaRdmMessage. No state passes from one packet to the next, so splitting the file and numbering
 * the packets is up to the caller.
 */
#include "protocol/VexaRdmSetRVRBootloadFileTransfer.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
// blockLength is written as passed, so the caller must keep it in step with block: packet 0x0102,
// length 2 and block AA BB give 01 02 02 AA BB.
QByteArray parameterData(quint16 packetNumber, quint8 blockLength, const QByteArray &block)
{
    QByteArray data;
    data.append(char(packetNumber >> 8));
    data.append(char(packetNumber));
    data.append(char(blockLength));
    data.append(block);
    return data;
}
} // namespace

VexaRdmSetRVRBootloadFileTransfer::VexaRdmSetRVRBootloadFileTransfer(quint32 sequenceNumber,
                                                                     const QString &destinationUid,
                                                                     quint16 packetNumber, quint8 blockLength,
                                                                     const QByteArray &block)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     PARAMETER_ID, parameterData(packetNumber, blockLength, block), 0)
{
}

VexaRdmSetRVRBootloadFileTransfer::VexaRdmSetRVRBootloadFileTransfer(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetRVRBootloadFileTransfer::~VexaRdmSetRVRBootloadFileTransfer() = default;
