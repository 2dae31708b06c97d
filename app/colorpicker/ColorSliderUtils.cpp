/*
 * Computes dimmed colours and the label font for sliders.
 */
#include "ColorSliderUtils.h"

namespace ZQColorPickerLib {

QColor ColorSliderUtils::dimmed(const QColor &colour, double intensity)
{
    int h = 0;
    int s = 0;
    int v = 0;
    colour.getHsv(&h, &s, &v);
    // The fraction is cut: 255 at 0.5 gives 127.
    return QColor::fromHsv(h, s, qBound(0, int(v * intensity), 255), 255).toRgb();
}

QFont ColorSliderUtils::labelFont()
{
    QFont font(QString::fromLatin1(FontFamily));
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace ZQColorPickerLib
