#pragma once

#include "ColorSlidersWidget.h"

namespace ZQColorPickerLib {

// Red, green and blue (0 to 255) on three slider and spin box rows with
// their percentages. setColor never emits; each user change emits
// colorChanged once with the 8-bit colour.
class RgbSlidersWidget : public ColorSlidersWidget
{
    Q_OBJECT

public:
    explicit RgbSlidersWidget(QWidget *parent = nullptr);
    ~RgbSlidersWidget() override;

    void setColor(ZQColor color) override;

    void blockInternalSignals(bool block) override;
    void eventColorChanged() override;

private slots:
    void onRedSliderChanged(int value);
    void onGreenSliderChanged(int value);
    void onBlueSliderChanged(int value);
    void onRedSpinBoxChanged(int value);
    void onGreenSpinBoxChanged(int value);
    void onBlueSpinBoxChanged(int value);

private:
    struct Ui
    {
        QLabel *redLabel = nullptr;
        QSlider *redSlider = nullptr;
        QSpinBox *redSpinBox = nullptr;
        QLabel *redPercentLabel = nullptr;
        QLabel *greenLabel = nullptr;
        QSlider *greenSlider = nullptr;
        QSpinBox *greenSpinBox = nullptr;
        QLabel *greenPercentLabel = nullptr;
        QLabel *blueLabel = nullptr;
        QSlider *blueSlider = nullptr;
        QSpinBox *blueSpinBox = nullptr;
        QLabel *bluePercentLabel = nullptr;
    };

    Ui *ui;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
};

} // namespace ZQColorPickerLib
