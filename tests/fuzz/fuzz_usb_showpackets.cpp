// Arbitrary bytes as the show controller's escaped stream and as the show
// player's packets and HTTP replies.
#include "SB3Packet.h"
#include "uTXDevice.h"

#include <QByteArray>

#include <cstdint>

// Feeds every byte to two decoders that differ in buffer and capacity, and checks the packets they
// complete. The whole input then serves as a block to checksum and as a reply searched for four
// keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static quint8 reply[SB3Packet::REPLY_CAPACITY];
    static quint8 ack[SB3Packet::ACK_CAPACITY];
    SB3PacketDecoder replies(reply, sizeof reply);
    SB3PacketDecoder acks(ack, sizeof ack);
    for (size_t i = 0; i < size; ++i) {
        // The length test must come before valid() and sequence(), so that a packet shorter than a
        // header is never examined.
        if (replies.feed(data[i]) == SB3PacketDecoder::Result::Packet && replies.length() >= SB3Packet::HEADER_SIZE
            && SB3Packet::valid(reply, replies.length()))
            (void)SB3Packet::sequence(reply);
        if (acks.feed(data[i]) == SB3PacketDecoder::Result::Packet && acks.length() >= SB3Packet::HEADER_SIZE)
            (void)SB3Packet::valid(ack, acks.length());
    }

    // Capped so the size fits an int; the checksum below uses the same capped length.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size > 0x7FFFFFF ? 0x7FFFFFF : size));
    (void)uTXDevice::zqdp_generate_checksum(data, int(bytes.size()));
    for (const char *key : {"serial_number", "firmware_version", "active_effect", "output_stream"})
        (void)uTXDevice::getValueFor(QString::fromLatin1(key), bytes);
    return 0;
}
