/*
 * Holds the colour list of a wash and converts it to and from the keypad's JSON. Reading takes the
 * shared wash settings through the base class first, then replaces the list and passes each
 * colour's keypad numbers on with its position; writing asks for them again by that position.
 */
#include "CustomWashEffect.h"

#include "KeypadJson.h"

#include <QJsonArray>

CustomWashEffect::CustomWashEffect(QObject *parent, KeystraEffectType type)
    : ColorWashEffect(parent, type)
    , m_colorList({QStringLiteral("#ff0000"), QStringLiteral("#00ff00")})
{
}

void CustomWashEffect::setColorList(const QList<QString> &colorList)
{
    if (colorList == m_colorList)
        return;
    m_colorList = colorList;
    emit colorListChanged();
    emit effectParamsChanged();
}

void CustomWashEffect::setDataFromJson(QJsonObject &json)
{
    ColorWashEffect::setDataFromJson(json);
    m_colorList.clear();
    forgetReadColors();
    const QLatin1String countKey("num-custom-colors");
    // With no count key the list stays empty, without the two starting colours.
    if (!json.contains(countKey))
        return;
    const int count = KeypadJson::clamp(KeypadJson::toInt(json.value(countKey)), 0, MaxColors);
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("custom-color-%1").arg(i);
        if (!json.contains(key))
            continue;
        const QJsonArray array = json.value(key).toArray();
        if (array.size() != 3 && array.size() != 5) {
            // A malformed entry keeps its place as an empty string; a missing key, skipped above,
            // takes no place.
            m_colorList.append(QString());
            continue;
        }
        KeypadColor keypad;
        keypad.hue = KeypadJson::toInt(array.at(0));
        keypad.saturation = KeypadJson::toInt(array.at(1));
        keypad.intensity = KeypadJson::toInt(array.at(2));
        if (array.size() == 5) {
            keypad.x = KeypadJson::toInt(array.at(3));
            keypad.y = KeypadJson::toInt(array.at(4));
        }
        // The list's size, not i, is the position: if custom-color-1 is missing, custom-color-2 is
        // read as colour 1.
        m_colorList.append(readKeypadColor(int(m_colorList.size()), keypad));
    }
}

QJsonObject CustomWashEffect::getDataToJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("effect_name"), effectNameForType(CustomWash));
    json.insert(QLatin1String("duration"), KeypadJson::clamp(speed(), 1, MaxDuration));
    json.insert(QLatin1String("direction"), directionText());
    json.insert(QLatin1String("width"), KeypadJson::clamp(width(), 1, MaxWidth));
    // The setter takes a list of any length; at most MaxColors entries are written.
    const int count = KeypadJson::clamp(int(m_colorList.size()), 0, MaxColors);
    json.insert(QLatin1String("num-custom-colors"), count);
    for (int i = 0; i < count; ++i) {
        const KeypadColor keypad = keypadColorAt(i, m_colorList.at(i));
        json.insert(QStringLiteral("custom-color-%1").arg(i),
                    QJsonArray({keypad.hue, keypad.saturation, keypad.intensity, keypad.x, keypad.y}));
    }
    return json;
}
