#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZQColorPickerLib {

// One intensity value shown on a slider, a spin box and a percentage taken
// against the range's maximum. Setters never emit; a user change emits
// intensityChanged exactly once.
class IntensitySliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit IntensitySliderWidget(QWidget *parent = nullptr);
    ~IntensitySliderWidget() override;

    // Refused (warning, previous range kept) unless maximum > minimum and
    // maximum > 0, so the percentage always has a divisor.
    void setIntensityRange(int minimum, int maximum);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    void setIntensity(int intensity);
    int getIntensity() const { return m_intensity; }

    QString getPercentString(int value) const;
    void blockInternalSignals(bool block);
    void eventIntensityChanged();

public slots:
    void onIntensitySliderChanged(int value);
    void onIntensitySpinBoxChanged(int value);

signals:
    void intensityChanged(int intensity);

private:
    struct Ui
    {
        QLabel *intensityLabel = nullptr;
        QSlider *intensitySlider = nullptr;
        QSpinBox *intensitySpinBox = nullptr;
        QLabel *intensityPercentLabel = nullptr;
    };

    Ui *ui;
    int m_intensity = 255;
    int m_minimum = 0;
    int m_maximum = 255;
};

} // namespace ZQColorPickerLib
