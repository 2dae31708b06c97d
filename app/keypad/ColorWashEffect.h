#pragma once

#include "KeystraEffect.h"

// A wash through the colour circle: cycle time in seconds, direction,
// saturation, intensity and width.
class ColorWashEffect : public KeystraEffect
{
    Q_OBJECT
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(int direction READ direction WRITE setDirection NOTIFY directionChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(int intensity READ intensity WRITE setIntensity NOTIFY intensityChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)

public:
    static constexpr int MaxDuration = 86399;
    static constexpr int MaxWidth = 512;

    ColorWashEffect(QObject *parent, KeystraEffectType type);

    int speed() const { return m_speed; }
    int direction() const { return m_direction; }
    int saturation() const { return m_saturation; }
    int intensity() const { return m_intensity; }
    int width() const { return m_width; }

    void setDataFromJson(QJsonObject &json) override;
    QJsonObject getDataToJson() const override;

public slots:
    void setSpeed(int inSpeed);
    void setDirection(int inDirection);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);
    void setWidth(int inWidth);

signals:
    void speedChanged(int speed);
    void directionChanged(int direction);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);
    void widthChanged(int width);

protected:
    QString directionText() const;

private:
    int m_speed = 10;
    int m_direction = 0;
    int m_saturation = 255;
    int m_intensity = 255;
    int m_width = 1;
};
