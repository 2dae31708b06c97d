/*
 * Holds the answer to an RDM SET and sorts it by response type. The base constructor's last
 * argument, the port id in a request, carries the response type here.
 */
#include "protocol/VexaRdmSetReply.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

VexaRdmSetReply::VexaRdmSetReply(quint32 sequenceNumber, const QString &sourceUid, const QString &destinationUid,
                                 quint16 parameterId, const QByteArray &parameterData, quint8 responseType)
    : VexaRdmMessage(VexaMessageType::RDM_SET_REPLY, sequenceNumber, sourceUid, destinationUid,
                     RDMMsg::SET_COMMAND_RESPONSE, parameterId, parameterData, responseType)
{
}

VexaRdmSetReply::VexaRdmSetReply(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetReply::~VexaRdmSetReply() = default;

bool VexaRdmSetReply::isAckMsg() const
{
    return getResponseType() == RDMMsg::ACK;
}

bool VexaRdmSetReply::isAckTimerMsg() const
{
    return getResponseType() == RDMMsg::ACK_TIMER;
}

// ACK_TIMER passes this test too, so a caller that must tell a delay from a refusal has to ask
// isAckTimerMsg() first.
bool VexaRdmSetReply::isNAckMsg() const
{
    return getResponseType() != RDMMsg::ACK;
}
