/*
 * Turns payloads into checksummed packets for the wire and received bytes back into packets. To
 * send, build lays out header and payload and frame then escapes the result. To receive, the
 * decoder takes one byte at a time until the end mark, and valid then checks the decoded packet by
 * its length and sum.
 */
#include "SB3Packet.h"

#include <cstring>

quint16 SB3Packet::onesSum(const quint8 *data, int length, quint32 start)
{
    quint32 sum = start;
    for (int i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) | (quint32(data[i + 1]) << 8);
    if (length % 2)
        sum += data[length - 1];
    // One fold can carry again: 0x1FFFF becomes 0x10000 and then 0x0001, hence the loop.
    while (sum > 0xFFFF)
        sum = (sum >> 16) + (sum & 0xFFFF);
    return quint16(sum);
}

int SB3Packet::build(quint16 type, quint32 sequence, const quint8 *payload, int length, quint8 *out)
{
    out[0] = quint8(MAGIC);
    out[1] = quint8(MAGIC >> 8);
    out[2] = quint8(MAGIC >> 16);
    out[3] = quint8(MAGIC >> 24);
    out[4] = quint8(length);
    out[5] = quint8(length >> 8);
    out[6] = quint8(type);
    out[7] = quint8(type >> 8);
    // The checksum field has to be zero while the sum is taken; with the complement stored in it
    // afterwards, the receiver's sum comes to 0xFFFF.
    out[8] = out[9] = 0;
    out[10] = out[11] = 0;
    out[12] = quint8(sequence);
    out[13] = quint8(sequence >> 8);
    out[14] = quint8(sequence >> 16);
    out[15] = quint8(sequence >> 24);
    if (length > 0)
        std::memcpy(out + HEADER_SIZE, payload, size_t(length));
    const quint16 checksum = quint16(~onesSum(out, HEADER_SIZE + length));
    out[8] = quint8(checksum);
    out[9] = quint8(checksum >> 8);
    return HEADER_SIZE + length;
}

int SB3Packet::frame(const quint8 *packet, int length, quint8 *out)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        out[n++] = packet[i];
        if (packet[i] == ESCAPE)
            out[n++] = 0x00;
    }
    out[n++] = ESCAPE;
    out[n++] = ESCAPE;
    return n;
}

quint32 SB3Packet::magic(const quint8 *packet)
{
    return quint32(packet[0]) | (quint32(packet[1]) << 8) | (quint32(packet[2]) << 16) | (quint32(packet[3]) << 24);
}

quint16 SB3Packet::payloadLength(const quint8 *packet)
{
    return quint16(packet[4] | (packet[5] << 8));
}

quint16 SB3Packet::type(const quint8 *packet)
{
    return quint16(packet[6] | (packet[7] << 8));
}

quint32 SB3Packet::sequence(const quint8 *packet)
{
    return quint32(packet[12]) | (quint32(packet[13]) << 8) | (quint32(packet[14]) << 16) | (quint32(packet[15]) << 24);
}

bool SB3Packet::valid(const quint8 *packet, int length)
{
    // The header size is tested first, since payloadLength reads bytes 4 and 5. Bytes beyond the
    // stated payload are ignored.
    if (length < HEADER_SIZE || HEADER_SIZE + payloadLength(packet) > length)
        return false;
    return onesSum(packet, HEADER_SIZE + payloadLength(packet)) == 0xFFFF;
}

SB3PacketDecoder::SB3PacketDecoder(quint8 *buffer, int capacity)
    : m_buffer(buffer)
    , m_capacity(capacity)
{
}

void SB3PacketDecoder::reset()
{
    m_length = 0;
    m_escape = false;
    m_overflow = false;
}

SB3PacketDecoder::Result SB3PacketDecoder::feed(quint8 byte)
{
    quint8 decoded = byte;
    if (m_escape) {
        m_escape = false;
        if (byte == SB3Packet::ESCAPE) {
            const bool overflow = m_overflow;
            // The count is saved before reset clears it, so length() stays readable until the next
            // packet completes.
            m_completed = m_length;
            reset();
            return overflow ? Result::Overflow : Result::Packet;
        }
        decoded = SB3Packet::ESCAPE; // the other byte is dropped
    } else if (byte == SB3Packet::ESCAPE) {
        m_escape = true;
        return Result::None;
    }
    // Past capacity the bytes are dropped, but scanning goes on to the end mark so that the next
    // packet starts in step.
    if (m_length < m_capacity)
        m_buffer[m_length++] = decoded;
    else
        m_overflow = true;
    return Result::None;
}
