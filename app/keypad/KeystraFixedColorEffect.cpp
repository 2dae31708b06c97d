/*
 * Keeps one colour as text and converts it to and from the five numbers of the keypad's JSON
 * through the base class's colour helpers.
 */
#include "KeystraFixedColorEffect.h"

#include "KeypadJson.h"

KeystraFixedColorEffect::KeystraFixedColorEffect(QObject *parent, KeystraEffectType type)
    : KeystraEffect(parent, type)
    , m_color(getDefaultColorString())
{
}

QString KeystraFixedColorEffect::getDefaultColorString()
{
    return QStringLiteral("#ff0000");
}

void KeystraFixedColorEffect::setColor(const QString &inColor)
{
    if (inColor == m_color)
        return;
    m_color = inColor;
    emit effectParamsChanged();
}

// All five keys must be present, or the old colour stays whole. The colour is stored directly, not
// through setColor, so loading emits no effectParamsChanged.
void KeystraFixedColorEffect::setDataFromJson(QJsonObject &json)
{
    for (const char *key : {"x", "y", "hue", "saturation", "intensity"}) {
        if (!json.contains(QLatin1String(key)))
            return;
    }
    KeypadColor keypad;
    keypad.hue = KeypadJson::toInt(json.value(QLatin1String("hue")));
    keypad.saturation = KeypadJson::toInt(json.value(QLatin1String("saturation")));
    keypad.intensity = KeypadJson::toInt(json.value(QLatin1String("intensity")));
    keypad.x = KeypadJson::toInt(json.value(QLatin1String("x")));
    keypad.y = KeypadJson::toInt(json.value(QLatin1String("y")));
    m_color = readKeypadColor(0, keypad);
}

// The inverse of setDataFromJson, using the same colour position 0. The name written is that of
// FixedColor, whatever type the constructor was given.
QJsonObject KeystraFixedColorEffect::getDataToJson() const
{
    const KeypadColor keypad = keypadColorAt(0, m_color);
    QJsonObject json;
    json.insert(QLatin1String("effect_name"), effectNameForType(FixedColor));
    json.insert(QLatin1String("x"), keypad.x);
    json.insert(QLatin1String("y"), keypad.y);
    json.insert(QLatin1String("hue"), keypad.hue);
    json.insert(QLatin1String("saturation"), keypad.saturation);
    json.insert(QLatin1String("intensity"), keypad.intensity);
    return json;
}
