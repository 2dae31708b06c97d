#include "ZQColorPickerUtils.h"

#include "ColorScreenRepresentation.h"

namespace ZQColorPickerLib {

QColor ZQColorPickerUtils::getScreenRepresentationColor(const ZQColor& color)
{
    ZQColor copy(color);
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(copy);
}

} // namespace ZQColorPickerLib
