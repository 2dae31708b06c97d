// Arbitrary bytes as a datagram on the keypad port: the reader must never
// read beyond the datagram and must keep to the two prefixes.

#include "KeypadDatagram.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size heap copy, so the sanitizer sees any read past the end.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const KeypadDatagram parsed = KeypadDatagram::parse(datagram);
    const bool query = datagram.startsWith(KeypadDatagram::queryPrefix());
    const bool level = datagram.startsWith(KeypadDatagram::levelNoticePrefix());
    switch (parsed.kind()) {
    case KeypadDatagram::Kind::Ignored:
        if (query || level)
            __builtin_trap();
        break;
    case KeypadDatagram::Kind::TooShort:
        if (!(query && size <= 13) && !(level && size <= 16))
            __builtin_trap();
        break;
    case KeypadDatagram::Kind::Query:
        if (!query || parsed.value() != data[13])
            __builtin_trap();
        break;
    case KeypadDatagram::Kind::LevelNotice:
        if (!level || parsed.value() != data[13] || parsed.lockOut() != (data[16] >= 1 && data[16] <= 127))
            __builtin_trap();
        break;
    }
    return 0;
}
