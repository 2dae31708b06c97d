#pragma once

#include "Curve.h"

// The near-square-law "normal" curve.
class GammaCurveZQNormal : public Curve
{
public:
    GammaCurveZQNormal();

    static const unsigned short *points();
};
