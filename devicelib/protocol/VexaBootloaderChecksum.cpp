/*
 * Makes and stores the two-byte tail of bootloader payloads; since compute skips that tail, store
 * can run again on a finished payload and gives the same result.
 */
#include "protocol/VexaBootloaderChecksum.h"

namespace VexaBootloaderChecksum {

quint16 compute(const QByteArray &payload)
{
    quint16 sum = 0;
    // Sign extension makes 0xFF add 0xFFFF, that is -1. For the bytes 01 02 00 00 the sum is 3 and
    // the result 0xFFFD.
    for (qsizetype i = 0; i + 2 < payload.size(); ++i)
        sum = quint16(sum + quint16(qint16(qint8(payload.at(i)))));
    return quint16(0x10000u - sum);
}

quint16 store(QByteArray &payload)
{
    if (payload.size() < 2)
        return 0;
    const quint16 checksum = compute(payload);
    payload[payload.size() - 2] = char(checksum >> 8);
    payload[payload.size() - 1] = char(checksum);
    return checksum;
}

} // namespace VexaBootloaderChecksum
