/*
 * Sets up the wash editor for picking colours without saturation or intensity and fills it from an
 * effect.
 */
#include "CustomWashEffectWidget.h"

#include "CustomWashEffect.h"

CustomWashEffectWidget::CustomWashEffectWidget(QWidget *parent, KeystraEffectType kind)
    : ColorWashEffectWidget(parent, kind)
{
    enableWidthSetting();
    enableColorPicker();
    disableSaturation();
    disableIntensity();
}

bool CustomWashEffectWidget::setData(KeystraEffect *effect)
{
    if (!loadWash(effect))
        return false;
    // Another kind of wash still loads its shared settings and returns true.
    if (auto *custom = qobject_cast<CustomWashEffect *>(effect)) {
        setColorList(custom->colorList());
        setWidth(custom->width());
    }
    return true;
}
