/*
 * Declares a Curve subclass with a static accessor for its points.
 */
#pragma once

#include "Curve.h"

// The incandescent-like curve.
class GammaCurveTungsten : public Curve
{
public:
    GammaCurveTungsten();

    static const unsigned short *points();
};
