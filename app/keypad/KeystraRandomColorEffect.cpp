/*
 * Stores the values of a random-colour effect and converts them to and from the keypad's JSON.
 * Setters store what they are given and announce real changes; the limits are applied where JSON
 * is read or written.
 */
#include "KeystraRandomColorEffect.h"

#include "ColorWashEffect.h"
#include "KeypadJson.h"

KeystraRandomColorEffect::KeystraRandomColorEffect(QObject *parent, KeystraEffectType type)
    : KeystraEffect(parent, type)
{
}

void KeystraRandomColorEffect::setSpeed(int inSpeed)
{
    // Ignoring an equal value keeps an editor that writes back a value it has just loaded from
    // marking the effect as changed.
    if (inSpeed == m_speed)
        return;
    m_speed = inSpeed;
    emit speedChanged(inSpeed);
    emit effectParamsChanged();
}

void KeystraRandomColorEffect::setSaturation(int inSaturation)
{
    if (inSaturation == m_saturation)
        return;
    m_saturation = inSaturation;
    emit saturationChanged(inSaturation);
    emit effectParamsChanged();
}

void KeystraRandomColorEffect::setIntensity(int inIntensity)
{
    if (inIntensity == m_intensity)
        return;
    m_intensity = inIntensity;
    emit intensityChanged(inIntensity);
    emit effectParamsChanged();
}

// Each key is optional, and a missing one leaves its field alone. Values are limited, so a
// saturation of 300 becomes 255. No signals are emitted.
void KeystraRandomColorEffect::setDataFromJson(QJsonObject &json)
{
    const QLatin1String duration("duration"), intensity("intensity"), saturation("saturation"), fade("fade");
    if (json.contains(duration))
        m_speed = KeypadJson::clamp(KeypadJson::toInt(json.value(duration)), 1, ColorWashEffect::MaxDuration);
    if (json.contains(intensity))
        m_intensity = KeypadJson::clamp(KeypadJson::toInt(json.value(intensity)), 0, 255);
    if (json.contains(saturation))
        m_saturation = KeypadJson::clamp(KeypadJson::toInt(json.value(saturation)), 0, 255);
    if (json.contains(fade)) {
        const QJsonValue value = json.value(fade);
        // Only the string "enabled" turns fading on; any other value, even a JSON true, turns it
        // off.
        m_fade = value.isString() && value.toString() == QLatin1String("enabled");
    }
}

QJsonObject KeystraRandomColorEffect::getDataToJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("effect_name"), effectNameForType(RandomColor));
    // Limited again because the setters do not check: setSpeed(0) is stored as 0 but written as 1.
    json.insert(QLatin1String("duration"), KeypadJson::clamp(m_speed, 1, ColorWashEffect::MaxDuration));
    json.insert(QLatin1String("saturation"), KeypadJson::clamp(m_saturation, 0, 255));
    json.insert(QLatin1String("intensity"), KeypadJson::clamp(m_intensity, 0, 255));
    return json;
}
