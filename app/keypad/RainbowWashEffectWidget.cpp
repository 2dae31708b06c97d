/*
 * Adapts the custom wash editor to rainbows by turning the colour picker off.
 */
#include "RainbowWashEffectWidget.h"

#include "RainbowWashEffect.h"

RainbowWashEffectWidget::RainbowWashEffectWidget(QWidget *parent, KeystraEffectType kind)
    : CustomWashEffectWidget(parent, kind)
{
    disableColorPicker();
    enableSaturation();
    enableIntensity();
}

bool RainbowWashEffectWidget::setData(KeystraEffect *effect)
{
    if (!loadWash(effect))
        return false;
    // The width is loaded only from an actual RainbowWashEffect.
    if (auto *rainbow = qobject_cast<RainbowWashEffect *>(effect))
        setWidth(rainbow->width());
    return true;
}
