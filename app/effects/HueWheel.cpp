#include "HueWheel.h"

#include "ZQColorPickerUtils.h"

void HueWheel::reset(double alpha)
{
    // The colours of one alpha stay the same from frame to frame.
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    m_made.fill(false);
}

void HueWheel::make(int hue)
{
    ZQColor color;
    color.setHsv16(hue, 0xFFFF, 0xFFFF, 0xFFFF, ColorUtils::TintlockProfileID(0));
    color.setAlphaF(m_alpha);
    color = color.toRgb16();
    QColor screen = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    screen.setAlphaF(float(color.alphaF()));
    m_colors[size_t(hue)] = color;
    m_screens[size_t(hue)] = screen;
    m_made[size_t(hue)] = true;
}

const ZQColor &HueWheel::color(int hue)
{
    if (!m_made[size_t(hue)])
        make(hue);
    return m_colors[size_t(hue)];
}

const QColor &HueWheel::screen(int hue)
{
    if (!m_made[size_t(hue)])
        make(hue);
    return m_screens[size_t(hue)];
}
