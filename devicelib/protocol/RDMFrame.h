#pragma once

#include <QtGlobal>

// The byte layout of one ANSI E1.20 RDM message and the rules its readers and
// writers share: where each header field stands, the checksum (sum of every
// byte before it, modulo 65536, big-endian after the message) and the length
// checks, in the order size, declared length, parameter data length.
class RDMFrame
{
public:
    static constexpr quint8 START_CODE = 0xCC;
    static constexpr quint8 SUB_START_CODE = 0x01;
    static constexpr int HEADER_LENGTH = 24; // start code .. PDL
    static constexpr int CHECKSUM_LENGTH = 2;
    static constexpr int MAX_PARAMETER_DATA_LENGTH = 231;

    // Field offsets.
    static constexpr int START_CODE_AT = 0;
    static constexpr int SUB_START_CODE_AT = 1;
    static constexpr int MESSAGE_LENGTH_AT = 2;
    static constexpr int DESTINATION_UID_AT = 3;
    static constexpr int SOURCE_UID_AT = 9;
    static constexpr int TRANSACTION_NUMBER_AT = 15;
    static constexpr int PORT_ID_AT = 16; // the response type in a response
    static constexpr int MESSAGE_COUNT_AT = 17;
    static constexpr int SUB_DEVICE_AT = 18;
    static constexpr int COMMAND_CLASS_AT = 20;
    static constexpr int PARAMETER_ID_AT = 21;
    static constexpr int PARAMETER_DATA_LENGTH_AT = 23;
    static constexpr int PARAMETER_DATA_AT = 24;
    static constexpr int UID_LENGTH = 6;

    // Sum of `count` bytes, modulo 65536.
    static quint16 checksum(const quint8 *bytes, int count);
    // The message length agrees with the parameter data length.
    static bool lengthsAgree(int messageLength, int parameterDataLength)
    {
        return messageLength == HEADER_LENGTH + parameterDataLength;
    }
    // `count` bytes hold a whole message as its header declares it.
    static bool holdsMessage(const quint8 *frame, int count);

    // A message's own bytes (its declared length) and its checksum after them.
    static int packetLength(const quint8 *frame) { return frame[MESSAGE_LENGTH_AT] + CHECKSUM_LENGTH; }
    static quint16 messageChecksum(const quint8 *frame) { return checksum(frame, frame[MESSAGE_LENGTH_AT]); }
    static quint16 storedChecksum(const quint8 *frame);
    static void putChecksum(quint8 *frame);
    // Writes `length` bytes of parameter data (at most
    // MAX_PARAMETER_DATA_LENGTH), both lengths and the checksum after a header.
    static void putParameterData(quint8 *frame, const quint8 *data, int length);

    // The UID a discovery response carries: up to seven 0xFE bytes, 0xAA,
    // then the UID and its checksum, each byte sent twice (OR 0xAA, OR 0x55).
    // False where no separator, too few bytes or a wrong checksum.
    static bool discoveryUid(const quint8 *bytes, int count, quint64 *uid);

    static void putUid(quint8 *at, quint64 uid);
    static quint64 uidAt(const quint8 *at);
    static void putWord(quint8 *at, quint16 value);
    static quint16 wordAt(const quint8 *at);
};
