/*
 * Lays four 64-bit image figures end to end as RDM SET data before the base message is built from
 * them; the bytes constructor leaves parsing to VexaRdmMessage.
 */
#include "protocol/VexaRdmSetRVRBootloadImageInfo.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

#include <QDataStream>
#include <QIODevice>

namespace {
QByteArray parameterData(quint64 imageSize, quint64 crc, quint64 buildNumber, quint64 sftNumber)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    // This order is the wire order, so the values must not be swapped. Each takes eight bytes even
    // when small: an imageSize of 65536 becomes 00 00 00 00 00 01 00 00.
    stream << imageSize << crc << buildNumber << sftNumber;
    return data;
}
} // namespace

VexaRdmSetRVRBootloadImageInfo::VexaRdmSetRVRBootloadImageInfo(quint32 sequenceNumber, const QString &destinationUid,
                                                               quint64 imageSize, quint64 crc, quint64 buildNumber,
                                                               quint64 sftNumber)
    : VexaRdmMessage(VexaMessageType::RDM_SET, sequenceNumber, RDM_SOURCE_UID_TEXT, destinationUid, RDMMsg::SET_COMMAND,
                     PARAMETER_ID, parameterData(imageSize, crc, buildNumber, sftNumber), 0)
{
}

VexaRdmSetRVRBootloadImageInfo::VexaRdmSetRVRBootloadImageInfo(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmSetRVRBootloadImageInfo::~VexaRdmSetRVRBootloadImageInfo() = default;
