#pragma once

#include "ColorWashEffect.h"

// The chasing rainbow: a colour wash that also carries its width.
class RainbowWashEffect : public ColorWashEffect
{
    Q_OBJECT

public:
    RainbowWashEffect(QObject *parent, KeystraEffectType type);

    QJsonObject getDataToJson() const override;
};
