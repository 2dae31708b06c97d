#pragma once

#include "KeystraFixedColorEffect.h"

// A fixed colour the keypad's dimming varies; only its name differs.
class VariableColorEffect : public KeystraFixedColorEffect
{
public:
    VariableColorEffect(QObject *parent, KeystraEffectType type);

    QJsonObject getDataToJson() const override;
};
