/*
 * Builds or parses the identify switch through VexaRdmMessage; the data byte is a number and not a
 * text digit, so switching on sends the single byte 01.
 */
#include "protocol/VexaRdmSetIdentify.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

VexaRdmSetIdentify::VexaRdmSetIdentify(quint32 sequenceNumber, const QString &destinationUid, bool on)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     0x1000, QByteArray(1, on ? char(1) : char(0)), 0)
{
}

VexaRdmSetIdentify::VexaRdmSetIdentify(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetIdentify::~VexaRdmSetIdentify() = default;
