#pragma once

#include "ZQColor.h"

#include <QColor>

namespace ZQColorPickerLib {

// On-screen colours for the rest of the program. GUI thread only: the
// screen-representation service is a GUI-thread singleton.
class ZQColorPickerUtils
{
public:
    static QColor getScreenRepresentationColor(const ZQColor& color);
};

} // namespace ZQColorPickerLib
