/*
 * Forms GET requests by fixing the message type, source UID and command class, and leaves storage
 * and wire handling to VexaRdmMessage, which also parses received bytes.
 */
#include "protocol/VexaRdmGet.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

VexaRdmGet::VexaRdmGet(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
                       const QByteArray &parameterData, quint8 portId)
    : VexaRdmMessage(VexaMessageType::RDM_GET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::GET_COMMAND,
                     parameterId, parameterData, portId)
{
}

VexaRdmGet::VexaRdmGet(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmGet::~VexaRdmGet() = default;
