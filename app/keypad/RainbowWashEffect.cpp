/*
 * Extends the colour wash's JSON with a limited width.
 */
#include "RainbowWashEffect.h"

#include "KeypadJson.h"

RainbowWashEffect::RainbowWashEffect(QObject *parent, KeystraEffectType type)
    : ColorWashEffect(parent, type)
{
}

QJsonObject RainbowWashEffect::getDataToJson() const
{
    QJsonObject json = ColorWashEffect::getDataToJson();
    // Must follow the base call, so that it replaces any name put in there.
    json.insert(QLatin1String("effect_name"), effectNameForType(RainbowWash));
    json.insert(QLatin1String("width"), KeypadJson::clamp(width(), 1, MaxWidth));
    return json;
}
