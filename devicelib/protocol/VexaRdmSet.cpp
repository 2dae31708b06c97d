/*
 * Wraps a caller's parameter id, data and port id as an RDM SET by fixing the message type, source
 * UID and command class; the rest is VexaRdmMessage's work.
 */
#include "protocol/VexaRdmSet.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

VexaRdmSet::VexaRdmSet(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
                       const QByteArray &parameterData, quint8 portId)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     parameterId, parameterData, portId)
{
}

VexaRdmSet::VexaRdmSet(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSet::~VexaRdmSet() = default;
