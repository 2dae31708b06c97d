#include "ColorWashEffect.h"

#include "KeypadJson.h"

ColorWashEffect::ColorWashEffect(QObject *parent, KeystraEffectType type)
    : KeystraEffect(parent, type)
{
}

void ColorWashEffect::setSpeed(int inSpeed)
{
    if (inSpeed == m_speed)
        return;
    m_speed = inSpeed;
    emit speedChanged(inSpeed);
    emit effectParamsChanged();
}

void ColorWashEffect::setDirection(int inDirection)
{
    if (inDirection == m_direction)
        return;
    m_direction = inDirection;
    emit directionChanged(inDirection);
    emit effectParamsChanged();
}

void ColorWashEffect::setSaturation(int inSaturation)
{
    if (inSaturation == m_saturation)
        return;
    m_saturation = inSaturation;
    emit saturationChanged(inSaturation);
    emit effectParamsChanged();
}

void ColorWashEffect::setIntensity(int inIntensity)
{
    if (inIntensity == m_intensity)
        return;
    m_intensity = inIntensity;
    emit intensityChanged(inIntensity);
    emit effectParamsChanged();
}

void ColorWashEffect::setWidth(int inWidth)
{
    if (inWidth == m_width)
        return;
    m_width = inWidth;
    emit widthChanged(inWidth);
    emit effectParamsChanged();
}

void ColorWashEffect::setDataFromJson(QJsonObject &json)
{
    const QLatin1String duration("duration"), intensity("intensity"), saturation("saturation"), direction("direction"),
        width("width");
    if (json.contains(duration))
        m_speed = KeypadJson::clamp(KeypadJson::toInt(json.value(duration)), 1, MaxDuration);
    if (json.contains(intensity))
        m_intensity = KeypadJson::clamp(KeypadJson::toInt(json.value(intensity)), 0, 255);
    if (json.contains(saturation))
        m_saturation = KeypadJson::clamp(KeypadJson::toInt(json.value(saturation)), 0, 255);
    if (json.contains(direction)) {
        const QJsonValue value = json.value(direction);
        m_direction = (value.isString() && value.toString() == QLatin1String("forward")) ? 0 : 1;
    }
    if (json.contains(width))
        m_width = KeypadJson::clamp(KeypadJson::toInt(json.value(width)), 1, MaxWidth);
}

QString ColorWashEffect::directionText() const
{
    return m_direction == 0 ? QStringLiteral("forward") : QStringLiteral("reverse");
}

QJsonObject ColorWashEffect::getDataToJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("effect_name"), effectNameForType(ColorWash));
    json.insert(QLatin1String("duration"), KeypadJson::clamp(m_speed, 1, MaxDuration));
    json.insert(QLatin1String("saturation"), KeypadJson::clamp(m_saturation, 0, 255));
    json.insert(QLatin1String("intensity"), KeypadJson::clamp(m_intensity, 0, 255));
    json.insert(QLatin1String("direction"), directionText());
    return json;
}
