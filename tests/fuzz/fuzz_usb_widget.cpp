// Arbitrary bytes into the widget framing parser, fed in two chunks at an
// offset the input chooses, and into the received-packet reading of RDM.
#include "WidgetMessageParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t split = data[0] % (size + 1);
    WidgetMessageParser parser;
    long messages = 0;
    for (size_t i = 1; i < size; ++i) {
        if (i == split)
            (void)parser.wanted();
        const WidgetMessageParser::Result result = parser.feed(data[i]);
        if (result == WidgetMessageParser::Result::Message) {
            if (parser.dataLength() > WidgetMessageParser::MAX_IN_DATA)
                __builtin_trap();
            volatile uint8_t sink = parser.dataLength() ? parser.data()[parser.dataLength() - 1] : 0;
            (void)sink;
            ++messages;
        }
    }
    uint8_t out[WidgetMessageParser::MAX_OUT_DATA + 5];
    const int length = int(size > 1100 ? 1100 : size);
    const int written = WidgetMessageParser::encode(data[0], data, length, out);
    if (written != (length <= WidgetMessageParser::MAX_OUT_DATA ? length + 5 : 0))
        __builtin_trap();
    return 0;
}
