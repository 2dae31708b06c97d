#pragma once

#include "ZQColor.h"

#include <QColor>

// Memo of the lights' recent colour work: the results of ZQColor::mix (which
// converts the top colour into the light's colour model) and of the on-screen
// colour. Both are pure functions of their arguments, so a remembered result
// is the result. Each thread has its own table; an entry is replaced by the
// next colour whose hash picks the same slot (mixes: the same set of four
// slots, the least recently made).
class LightColorMemo
{
public:
    static constexpr int Slots = 4096;

    // ZQColor::mix(top, bottom, 24, weight).
    static ZQColor mix(const ZQColor &top, const ZQColor &bottom, double weight);
    // ZQColorPickerUtils::getScreenRepresentationColor(color).
    static QColor screenColor(const ZQColor &color);
    // screenColor(mix(ZQColor(color), ZQColor(current), weight)): a light's
    // next on-screen colour, remembered by its QColor inputs.
    static QColor screenMix(const QColor &color, const QColor &current, double weight);

    // The results this thread's tables hold, counted on request (each new
    // result takes a slot; a remembered one takes none).
    struct Held
    {
        int mix = 0;
        int screen = 0;
        int screenMix = 0;
    };
    static Held held();
    static void clear();
};
