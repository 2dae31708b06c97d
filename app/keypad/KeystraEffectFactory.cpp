/*
 * Maps an effect kind to a newly allocated effect object, through one shared factory made on first
 * use and kept until the process ends.
 */
#include "KeystraEffectFactory.h"

#include "CustomWashEffect.h"
#include "KeystraFixedColorEffect.h"
#include "KeystraRandomColorEffect.h"
#include "RainbowWashEffect.h"
#include "VariableColorEffect.h"

#include <QDebug>

KeystraEffectFactory *KeystraEffectFactory::Instance()
{
    static KeystraEffectFactory *instance = new KeystraEffectFactory;
    return instance;
}

KeystraEffect *KeystraEffectFactory::getEffectForType(KeystraEffectType type, QObject *parent) const
{
    // Without a default case a compiler can warn when a kind is added but not handled here.
    // Numbers outside the enum, such as -1, fall through to the log line and null.
    switch (type) {
    case FixedColor:
        return new KeystraFixedColorEffect(parent, type);
    case VariableColor:
        return new VariableColorEffect(parent, type);
    case ColorWash:
        return new ColorWashEffect(parent, type);
    case RainbowWash:
        return new RainbowWashEffect(parent, type);
    case CustomWash:
        return new CustomWashEffect(parent, type);
    case RandomColor:
        return new KeystraRandomColorEffect(parent, type);
    }
    qDebug() << "KeystraEffectFactory: no effect of type" << int(type);
    return nullptr;
}
