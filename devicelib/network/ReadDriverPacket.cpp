/*
 * Encodes a driver status request for a channel range.
 */
#include "network/ReadDriverPacket.h"

ReadDriverPacket::ReadDriverPacket(quint8 deviceCode, quint16 boxNumber, quint8 firstChannel, quint8 lastChannel)
    : TavixHeader(4, OP_READ_DRIVER, deviceCode, boxNumber)
    , m_firstChannel(firstChannel)
    , m_lastChannel(lastChannel)
{
}

void ReadDriverPacket::serializeData(QDataStream &stream)
{
    // Each channel follows a zero byte: channels 1 to 4 give 01 03 00 01 00 04 00 00 00.
    stream << OPERATION_BYTE << PARAMETER << quint8(0) << m_firstChannel << quint8(0) << m_lastChannel << quint8(0)
           << quint8(0) << quint8(0);
}
