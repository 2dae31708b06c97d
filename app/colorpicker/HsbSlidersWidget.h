#pragma once

#include "ColorSlidersWidget.h"

namespace ZQColorPickerLib {

// Hue (degrees 0 to 359), saturation and value (0 to 255) on three slider
// and spin box rows. setColor never emits; each user change emits
// colorChanged once with the 8-bit HSV colour.
class HsbSlidersWidget : public ColorSlidersWidget
{
    Q_OBJECT

public:
    explicit HsbSlidersWidget(QWidget *parent = nullptr);
    ~HsbSlidersWidget() override;

    void setColor(ZQColor color) override;
    ZQColor getColor() const;

    void blockInternalSignals(bool block) override;
    void eventColorChanged() override;

private slots:
    void onHueSliderChanged(int value);
    void onSaturationSliderChanged(int value);
    void onBrightnessSliderChanged(int value);
    void onHueSpinBoxChanged(int value);
    void onSaturationSpinBoxChanged(int value);
    void onBrightnessSpinBoxChanged(int value);

private:
    struct Ui
    {
        QLabel *hueLabel = nullptr;
        QSlider *hueSlider = nullptr;
        QSpinBox *hueSpinBox = nullptr;
        QLabel *hueSpacerLabel = nullptr;
        QLabel *saturationLabel = nullptr;
        QSlider *saturationSlider = nullptr;
        QSpinBox *saturationSpinBox = nullptr;
        QLabel *saturationPercentLabel = nullptr;
        QLabel *brightnessLabel = nullptr;
        QSlider *brightnessSlider = nullptr;
        QSpinBox *brightnessSpinBox = nullptr;
        QLabel *brightnessPercentLabel = nullptr;
    };

    Ui *ui;
    int m_hue = 0;
    int m_saturation = 255;
    int m_value = 255;
};

} // namespace ZQColorPickerLib
