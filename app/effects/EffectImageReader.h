#pragma once

#include <QImage>
#include <QString>

// Reads the image files that effect documents name. Files are only read;
// a file larger than MaxSide pixels on a side, or one whose decoding would
// allocate more than the limit, is refused like a file that does not decode
// (a null image). Images come back as 32-bit RGB.
class EffectImageReader
{
public:
    static constexpr int MaxSide = 8192;
    static constexpr int AllocationLimitMB = 256;

    static QImage read(const QString &path);
};
