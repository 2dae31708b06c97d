#pragma once

#include "ZQColor.h"

// One palette entry of the custom rainbow: a colour held for `duration`
// seconds, then faded into the next entry's colour over `fade` seconds.
// `transparency` and `white` are kept and stored, not drawn.
struct colorEntry
{
    ZQColor color = ZQColor(Qt::red);
    double transparency = 0;
    int white = 0;
    double duration = 1.0;
    double fade = 0.5;
};
