/*
 * Turns serial-number texts into six-byte entries behind a two-byte prefix and passes them to
 * VexaRdmMessage as RDM SET data.
 */
#include "protocol/VexaRdmSetRVRBootloadSNList.h"

#include "dictionary/MessageConstants.h"
#include "dictionary/ZQUtilities.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
QByteArray parameterData(quint8 packetIndex, quint8 serialCount, const QList<QString> &serialNumbers)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    // serialCount is written as passed, not counted from the list. The data takes 2 + 6 * n bytes
    // for n list entries, so 20 for three.
    stream << packetIndex << serialCount;
    for (const QString &text : serialNumbers) {
        const quint64 serial = ZQUtilities::serialNumberToInt(text);
        // QDataStream has no six-byte integer, so the low 48 bits go out in two parts:
        // 0x123456789ABC becomes 12 34, then 56 78 9A BC.
        stream << quint16(serial >> 32) << quint32(serial);
    }
    return data;
}
} // namespace

VexaRdmSetRVRBootloadSNList::VexaRdmSetRVRBootloadSNList(quint32 sequenceNumber, const QString &destinationUid,
                                                         quint8 packetIndex, quint8 serialCount,
                                                         const QList<QString> &serialNumbers)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     PARAMETER_ID, parameterData(packetIndex, serialCount, serialNumbers), 0)
{
}

VexaRdmSetRVRBootloadSNList::VexaRdmSetRVRBootloadSNList(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetRVRBootloadSNList::~VexaRdmSetRVRBootloadSNList() = default;
