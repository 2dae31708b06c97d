#pragma once

#include <QString>

// The six kinds of keypad effect; the values are also the chooser positions.
enum KeystraEffectType : int {
    FixedColor = 0,
    VariableColor = 1,
    ColorWash = 2,
    RainbowWash = 3,
    CustomWash = 4,
    RandomColor = 5
};

// Display name of a kind ("Fixed Color" ...), "undefined" for any other value.
QString EffectTypeToString(KeystraEffectType type);

// The keypad's "effect_name" of a kind, and back; unknown names give -1.
QString effectNameForType(KeystraEffectType type);
int effectTypeForName(const QString &name);
