#pragma once

#include "CustomWashEffectWidget.h"

// Editor of a rainbow wash: duration, width, saturation, intensity and
// direction; no colours.
class RainbowWashEffectWidget : public CustomWashEffectWidget
{
public:
    RainbowWashEffectWidget(QWidget *parent, KeystraEffectType kind);

    bool setData(KeystraEffect *effect) override;
};
