// Arbitrary bytes as the "fixture/x-fixture" drag data: every record read
// back has a channel count of 1 to 512, and no more records come out than
// whole 20-byte records went in.
#include "FixtureDragPayload.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto records = FixtureDragPayload::read(bytes);
    if (size_t(records.size()) > size / FixtureDragPayload::RecordSize)
        abort();
    for (const auto &record : records) {
        if (record.channelCount < 1 || record.channelCount > 512)
            abort();
    }
    if (FixtureDragPayload::totalChannels(records) > qint64(records.size()) * 512)
        abort();
    return 0;
}
