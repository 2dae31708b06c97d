#pragma once

#include <QColor>
#include <QFont>

namespace ZQColorPickerLib {

// Shared drawing details of the white page's CCT and tint sliders.
class ColorSliderUtils
{
public:
    static constexpr const char *FontFamily = "Liberation Sans";

    // Same hue and saturation, HSV value times the intensity (truncated), opaque.
    static QColor dimmed(const QColor &colour, double intensity);
    // The bold label font of the sliders.
    static QFont labelFont();
};

} // namespace ZQColorPickerLib
