// Arbitrary bytes as the colour screen image cache file.
#include "ColorScreenRepresentation.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QImage screen, lookup;
    ColorScreenRepresentation::decodeCachedImages(bytes, QSize(3, 2), &screen, &lookup);
    return 0;
}
