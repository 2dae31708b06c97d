/*
 * Declares the random-colour effect, whose setters each emit the signal of their own value and
 * then the general effectParamsChanged.
 */
#pragma once

#include "KeystraEffect.h"

// Random colours at a cycle time in seconds, optionally fading.
class KeystraRandomColorEffect : public KeystraEffect
{
    Q_OBJECT
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(int intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(bool fade READ fade)

public:
    KeystraRandomColorEffect(QObject *parent, KeystraEffectType type);

    int speed() const { return m_speed; }
    int saturation() const { return m_saturation; }
    int intensity() const { return m_intensity; }
    // Has no setter or change signal, since the value changes only through setDataFromJson.
    bool fade() const { return m_fade; }

    void setDataFromJson(QJsonObject &json) override;
    QJsonObject getDataToJson() const override;

public slots:
    void setSpeed(int inSpeed);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);

signals:
    void speedChanged(int speed);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);

private:
    // In seconds. A new effect starts at 10 seconds with full saturation and intensity, and keeps
    // these for keys missing from the JSON.
    int m_speed = 10;
    int m_saturation = 255;
    int m_intensity = 255;
    bool m_fade = false;
};
