#pragma once

#include "ZQColor.h"

#include <QColor>

#include <array>

// Fully saturated colours of the 360 whole-degree hues at one alpha, with
// their on-screen colours, made on first use and kept while the alpha stays:
// the XY kinds colour thousands of lights from a few hundred hues. The colours are handed
// over in RGB form, as a light's mixing turns them into RGB anyway.
class HueWheel
{
public:
    // Sets the alpha; a new one forgets the colours made so far.
    void reset(double alpha);
    // Hue in whole degrees, 0 to 359.
    const ZQColor &color(int hue);
    const QColor &screen(int hue);

private:
    void make(int hue);

    double m_alpha = 1.0;
    std::array<bool, 360> m_made{};
    std::array<ZQColor, 360> m_colors;
    std::array<QColor, 360> m_screens;
};
