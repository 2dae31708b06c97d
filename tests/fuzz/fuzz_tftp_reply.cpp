// Arbitrary bytes as a datagram from a device during a TFTP transfer: the
// opcode, the block number of an ACK and, for an ERROR packet, the code and
// text the update shows.

#include "firmware/TFTPHeader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const TFTPHeader header(datagram);
    const quint16 expected = size >= 2 ? quint16(data[0] << 8 | data[1]) : 0;
    if (header.getOpCode() != expected)
        __builtin_trap();
    quint16 block = 0;
    const bool ack = TFTPHeader::ackBlock(datagram, &block);
    if (ack != (size >= 4 && expected == TFTPHeader::OPCODE_ACK))
        __builtin_trap();
    if (ack && block != quint16(data[2] << 8 | data[3]))
        __builtin_trap();
    const QString text = TFTPHeader::errorText(datagram);
    // No control character of the device's text reaches the status line.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            __builtin_trap();
    }
    if (!text.contains(QLatin1String(": ")))
        __builtin_trap();
    return 0;
}
