#pragma once

#include "ZQColor.h"

#include <QString>

#include <array>

namespace ZQColorPickerLib {

// The four swatches of one picker page: main, comparison 1, 2, 3.
struct ColorSwatches
{
    static constexpr int Count = 4;
    std::array<ZQColor, Count> colors;
    std::array<QString, Count> uids;
};

} // namespace ZQColorPickerLib
