/*
 * Declares a panel for editing one random-colour effect: a time box for the speed, and a slider
 * paired with a spin box for saturation and for intensity. Each of the three values has a getter,
 * a setter slot and a change signal.
 */
#pragma once

#include "KeystraEffectWidget.h"

#include <QPointer>

class EffectTimeEditWidget;
#include "KeystraRandomColorEffect.h"
class QSlider;
class QSpinBox;

// Editor of a random-colour effect: duration, saturation and intensity.
class RandomColorEffectWidget : public KeystraEffectWidget
{
    Q_OBJECT

public:
    explicit RandomColorEffectWidget(QWidget *parent = nullptr, KeystraEffectType kind = RandomColor);

    bool setData(KeystraEffect *effect) override;

    int getSpeed() const;
    int getSaturation() const;
    int getIntensity() const;

signals:
    void speedChanged(int speed);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);

public slots:
    void setSpeed(int inSpeed);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);
    void handleTimeEditChanged();
    void handleTimeEditBoxEditingFinished();
    void handleSaturationSliderChanged(int value);
    void handleIntensitySliderChanged(int value);

private:
    void writeSpeed(int seconds);

    EffectTimeEditWidget *m_timeEditBox = nullptr;
    QSlider *m_saturationSlider = nullptr;
    QSpinBox *m_saturationSpinBox = nullptr;
    QSlider *m_intensitySlider = nullptr;
    QSpinBox *m_intensitySpinBox = nullptr;
    // Turns null by itself once the effect is destroyed, which can happen while the editor still
    // exists, so test it before use.
    QPointer<KeystraRandomColorEffect> m_effect;
};
