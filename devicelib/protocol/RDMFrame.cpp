/*
 * Reads and writes RDM message bytes in place, in buffers that the caller owns and sizes. To
 * write, the header comes first and putParameterData() then completes the frame. To read,
 * holdsMessage() must come first, because the checksum functions go by the length byte in the
 * frame. Words and UIDs are big-endian.
 */
#include "protocol/RDMFrame.h"

#include <cstring>

quint16 RDMFrame::checksum(const quint8 *bytes, int count)
{
    quint16 sum = 0;
    for (int i = 0; i < count; ++i)
        sum = quint16(sum + bytes[i]);
    return sum;
}

bool RDMFrame::holdsMessage(const quint8 *frame, int count)
{
    // Below 26 bytes the two length fields may not even be there to read.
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

void RDMFrame::putParameterData(quint8 *frame, const quint8 *data, int length)
{
    if (length > 0)
        std::memcpy(frame + PARAMETER_DATA_AT, data, size_t(length));
    frame[PARAMETER_DATA_LENGTH_AT] = quint8(length);
    frame[MESSAGE_LENGTH_AT] = quint8(HEADER_LENGTH + length);
    // Must come last: the sum covers both length bytes, and the message length also decides where
    // the checksum is put.
    putChecksum(frame);
}

bool RDMFrame::discoveryUid(const quint8 *bytes, int count, quint64 *uid)
{
    constexpr quint8 SEPARATOR = 0xAA;
    constexpr int ENCODED_LENGTH = 2 * (UID_LENGTH + CHECKSUM_LENGTH);
    int separator = -1;
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == SEPARATOR) {
            separator = i;
            break;
        }
    }
    if (separator < 0 || count - separator - 1 < ENCODED_LENGTH)
        return false;
    const quint8 *encoded = bytes + separator + 1;
    quint8 decoded[UID_LENGTH];
    quint16 sum = 0;
    for (int i = 0; i < UID_LENGTH; ++i) {
        // The AND undoes the doubling: 0x12 arrives as 0xBA and 0x57, and 0xBA & 0x57 is 0x12. The
        // sum runs over the twelve encoded bytes, not the six decoded ones.
        decoded[i] = encoded[2 * i] & encoded[2 * i + 1];
        sum = quint16(sum + encoded[2 * i] + encoded[2 * i + 1]);
    }
    const quint8 *check = encoded + 2 * UID_LENGTH;
    const quint16 checksum = quint16(((check[0] & check[1]) << 8) | (check[2] & check[3]));
    if (checksum != sum)
        return false;
    *uid = uidAt(decoded);
    return true;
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
