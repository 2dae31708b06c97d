#pragma once

#include <QtGlobal>

// The show controller's packets: a 16-byte little-endian header (magic,
// payload length, type, checksum, reserved, sequence number) and the payload,
// each 0xBC sent as 0xBC 0x00, the packet ended by 0xBC 0xBC.
class SB3Packet
{
public:
    static constexpr quint32 MAGIC = 0x566F736Bu;
    static constexpr int HEADER_SIZE = 16;
    static constexpr quint8 ESCAPE = 0xBC;
    static constexpr int REPLY_CAPACITY = 16384;
    static constexpr int ACK_CAPACITY = 1024;

    static constexpr quint16 TYPE_CONNECT = 0x0001;
    static constexpr quint16 TYPE_DISCONNECT = 0x0009;
    static constexpr quint16 TYPE_SET_DATE_TIME = 0x000C;
    static constexpr quint16 TYPE_GET_DATE_TIME = 0x000D;
    static constexpr quint16 TYPE_GET_FIRMWARE = 0x000E;
    static constexpr quint16 TYPE_SET_PREFERENCE = 0x0012;
    static constexpr quint16 TYPE_GET_PREFERENCE = 0x0013;
    static constexpr quint16 TYPE_GET_MEMORY = 0x0018;
    static constexpr quint16 TYPE_DMX_FRAME = 0x001A;
    static constexpr quint16 TYPE_ACK = 0x0101;
    static constexpr quint16 REPLY_OFFSET = 0x0100;

    // Ones'-complement sum of little-endian words, carries folded back; an
    // odd last byte counts as followed by a zero byte.
    static quint16 onesSum(const quint8 *data, int length, quint32 start = 0);
    // Builds header and payload into `out` (room for HEADER_SIZE + length).
    static int build(quint16 type, quint32 sequence, const quint8 *payload, int length, quint8 *out);
    // Escapes `length` bytes into `out` (room for 2 * length + 2) and ends
    // the packet; returns the byte count.
    static int frame(const quint8 *packet, int length, quint8 *out);

    // Field readers of a decoded packet (at least HEADER_SIZE bytes).
    static quint32 magic(const quint8 *packet);
    static quint16 payloadLength(const quint8 *packet);
    static quint16 type(const quint8 *packet);
    static quint32 sequence(const quint8 *packet);
    // Sum over the whole packet (checksum included) is 0xFFFF, and the
    // payload length fits what was received.
    static bool valid(const quint8 *packet, int length);
};

// Decodes the escaped byte stream into one packet at a time.
class SB3PacketDecoder
{
public:
    enum class Result {
        None,
        Packet,
        Overflow, // more decoded bytes than the buffer holds
    };

    SB3PacketDecoder(quint8 *buffer, int capacity);
    Result feed(quint8 byte);
    // Decoded length of the packet just completed.
    int length() const { return m_completed; }
    void reset();

private:
    quint8 *m_buffer;
    int m_capacity;
    int m_length = 0;
    int m_completed = 0;
    bool m_escape = false;
    bool m_overflow = false;
};
