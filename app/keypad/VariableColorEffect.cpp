/*
 * Reuses the fixed-colour JSON; insert() overwrites its effect name with VariableColor's, whatever
 * type the constructor received.
 */
#include "VariableColorEffect.h"

VariableColorEffect::VariableColorEffect(QObject *parent, KeystraEffectType type)
    : KeystraFixedColorEffect(parent, type)
{
}

QJsonObject VariableColorEffect::getDataToJson() const
{
    QJsonObject json = KeystraFixedColorEffect::getDataToJson();
    json.insert(QLatin1String("effect_name"), effectNameForType(VariableColor));
    return json;
}
