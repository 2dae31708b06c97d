#pragma once

#include "Curve.h"

// The incandescent-like curve.
class GammaCurveTungsten : public Curve
{
public:
    GammaCurveTungsten();
    void createLut() override;

    static const unsigned short* points();
};
