/*
 * Builds or parses an RDM SET that says everything through its parameter id, with the sequence
 * number and destination UID as the caller's only inputs.
 */
#include "protocol/VexaRdmSetRVRFirmwareUpdateBegin.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
QByteArray parameterData()
{
    // An empty array, not a zero byte, so the parameter data has length 0.
    return {};
}
} // namespace

VexaRdmSetRVRFirmwareUpdateBegin::VexaRdmSetRVRFirmwareUpdateBegin(quint32 sequenceNumber,
                                                                   const QString &destinationUid)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     PARAMETER_ID, parameterData(), 0)
{
}

VexaRdmSetRVRFirmwareUpdateBegin::VexaRdmSetRVRFirmwareUpdateBegin(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetRVRFirmwareUpdateBegin::~VexaRdmSetRVRFirmwareUpdateBegin() = default;
