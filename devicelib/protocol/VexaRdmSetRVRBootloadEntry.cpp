/*
 * Builds an RDM SET whose data is a word from the device keys, or parses one from bytes. The
 * helper is a free function because its result is needed before the base message exists.
 */
#include "protocol/VexaRdmSetRVRBootloadEntry.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
QByteArray parameterData()
{
    // Shifts fix the byte order whatever the host's: a word of 0x11223344 would give 11 22 33 44.
    const quint32 word = VexaDeviceKeys::rvrBootloadEntryWord();
    QByteArray data;
    data.append(char(word >> 24));
    data.append(char(word >> 16));
    data.append(char(word >> 8));
    data.append(char(word));
    return data;
}
} // namespace

VexaRdmSetRVRBootloadEntry::VexaRdmSetRVRBootloadEntry(quint32 sequenceNumber, const QString &destinationUid)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     PARAMETER_ID, parameterData(), 0)
{
}

VexaRdmSetRVRBootloadEntry::VexaRdmSetRVRBootloadEntry(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetRVRBootloadEntry::~VexaRdmSetRVRBootloadEntry() = default;
