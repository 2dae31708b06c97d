/*
 * Finds the QColor that stands for a colour on screen, given the colour itself or its uid in the
 * colour library, by asking the ColorScreenRepresentation singleton.
 */
#include "ZQColorPickerUtils.h"

#include "ColorScreenRepresentation.h"
#include "ZQColorLibrary.h"

namespace ZQColorPickerLib {

QColor ZQColorPickerUtils::getScreenRepresentationColor(const QString &uid)
{
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(ZQColorLibrary::Instance()->get(uid));
}

QColor ZQColorPickerUtils::getScreenRepresentationColor(const ZQColor &color)
{
    ZQColor copy(color);
    return ColorScreenRepresentation::instance()->getScreenRepresentationColor(copy);
}

} // namespace ZQColorPickerLib
