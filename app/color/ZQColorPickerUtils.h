#pragma once

#include "ZQColor.h"

#include <QColor>
#include <QString>

namespace ZQColorPickerLib {

// On-screen colours for the rest of the program. GUI thread only: the
// screen-representation service is a GUI-thread singleton.
class ZQColorPickerUtils
{
public:
    // The colour of a colour reference, resolved by the colour library
    // (defined with it in app/colorpicker: only widget code calls it).
    static QColor getScreenRepresentationColor(const QString &uid);
    static QColor getScreenRepresentationColor(const ZQColor &color);
};

} // namespace ZQColorPickerLib
