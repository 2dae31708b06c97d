#pragma once

#include "KeystraEffectType.h"

#include <QObject>

class KeystraEffect;

// Makes a keypad effect of a kind, with its default values.
class KeystraEffectFactory : public QObject
{
public:
    static KeystraEffectFactory *Instance();

    // A new effect owned by the caller; null for an unknown kind.
    KeystraEffect *getEffectForType(KeystraEffectType type, QObject *parent) const;

private:
    KeystraEffectFactory() = default;
};
