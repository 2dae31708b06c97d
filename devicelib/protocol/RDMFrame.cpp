#include "protocol/RDMFrame.h"

quint16 RDMFrame::checksum(const quint8 *bytes, int count)
{
    quint16 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint16(sum + bytes[i]);
    return sum;
}

bool RDMFrame::holdsMessage(const quint8 *frame, int count)
{
    if (count < HEADER_LENGTH + CHECKSUM_LENGTH)
        return false;
    const int messageLength = frame[MESSAGE_LENGTH_AT];
    return messageLength + CHECKSUM_LENGTH <= count && lengthsAgree(messageLength, frame[PARAMETER_DATA_LENGTH_AT]);
}

quint16 RDMFrame::storedChecksum(const quint8 *frame)
{
    return wordAt(frame + frame[MESSAGE_LENGTH_AT]);
}

void RDMFrame::putChecksum(quint8 *frame)
{
    putWord(frame + frame[MESSAGE_LENGTH_AT], messageChecksum(frame));
}

void RDMFrame::putUid(quint8 *at, quint64 uid)
{
    for (int i = 0; i < UID_LENGTH; ++i)
        at[i] = quint8(uid >> (8 * (UID_LENGTH - 1 - i)));
}

quint64 RDMFrame::uidAt(const quint8 *at)
{
    quint64 uid = 0;
    for (int i = 0; i < UID_LENGTH; ++i)
        uid = (uid << 8) | at[i];
    return uid;
}

void RDMFrame::putWord(quint8 *at, quint16 value)
{
    at[0] = quint8(value >> 8);
    at[1] = quint8(value);
}

quint16 RDMFrame::wordAt(const quint8 *at)
{
    return quint16((at[0] << 8) | at[1]);
}
