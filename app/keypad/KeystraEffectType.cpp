/*
 * Turns effect kinds into display text, and into the keypad's effect names and back. Display text
 * follows the installed translation, while the keypad names are fixed.
 */
#include "KeystraEffectType.h"

#include <QDebug>
#include <QObject>

QString EffectTypeToString(KeystraEffectType type)
{
    switch (type) {
    case FixedColor:
        return QObject::tr("Fixed Color");
    case VariableColor:
        return QObject::tr("Variable Color");
    case ColorWash:
        return QObject::tr("Color Wash");
    case RainbowWash:
        return QObject::tr("Rainbow Wash");
    case CustomWash:
        return QObject::tr("Custom Wash");
    case RandomColor:
        return QObject::tr("Random Color");
    }
    qDebug() << Q_FUNC_INFO << "reached default case in switch. passed value is " << int(type);
    return QObject::tr("undefined");
}

namespace {

// The position in the table is the enum value, so order matters: RainbowWash, 3, gives
// "chasing-rainbow". Adding a kind also means raising the bounds 5 and 6 used below.
const char *const kEffectNames[] = {"fixed-color",     "variable-color", "color-wash",
                                    "chasing-rainbow", "custom-wash",    "random-color"};

} // namespace

QString effectNameForType(KeystraEffectType type)
{
    const int index = int(type);
    if (index < 0 || index > 5)
        return QString();
    return QString::fromLatin1(kEffectNames[index]);
}

int effectTypeForName(const QString &name)
{
    // The match is exact and case-sensitive; the -1 for no match is outside the enum and needs a
    // check before a cast to a kind.
    for (int i = 0; i < 6; ++i) {
        if (name == QLatin1String(kEffectNames[i]))
            return i;
    }
    return -1;
}
