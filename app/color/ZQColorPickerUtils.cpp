#include "ZQColorPickerUtils.h"

#include "ColorScreenRepresentation.h"

namespace ZQColorPickerLib {

// The uid overload resolves through the colour library and is defined with
// it (ZQColorLibrary.cpp, app/colorpicker), so the models need no widget code.

QColor ZQColorPickerUtils::getScreenRepresentationColor(const ZQColor &color)
{
    ZQColor copy(color);
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(copy);
}

} // namespace ZQColorPickerLib
