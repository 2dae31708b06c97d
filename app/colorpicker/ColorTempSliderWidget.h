#pragma once

#include <QGradientStops>
#include <QWidget>

class QFrame;
class QLabel;
class QSpinBox;

namespace ZQColorPickerLib {

class CCTPickerWidget;

// A CCT strip over the black-body gradient with a hidden spin box that
// carries the same value in kelvin. Setters never emit; a user change emits
// colorTempChanged once.
class ColorTempSliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTempSliderWidget(QWidget *parent = nullptr);
    ~ColorTempSliderWidget() override;

    void setColorTemp(int cct);
    int getColorTemp() const { return m_colorTemp; }
    // As setColorTemp, but the spin box's change is reported.
    void setColorTempInternal(int cct);
    void setRange(int min, int max);
    void setIntensity(double intensity);
    double getIntensity() const { return m_intensity; }
    void blockInternalSignals(bool block);
    void eventColorTempChanged();
    void setGradientBackground(CCTPickerWidget *picker, double intensity);
    QGradientStops getGradientStops(double intensity) const;

    CCTPickerWidget *cctPicker() const;
    QSpinBox *spinBox() const;

signals:
    void colorTempChanged(int colorTemp);

public slots:
    void onCCTPickerWidgetTintChanged(int cct);
    void on_colorTempSpinBox_valueChanged(int value);

private:
    struct Ui
    {
        QLayout *verticalLayout = nullptr;
        CCTPickerWidget *cctPickerWidget = nullptr;
        QFrame *cctSpinBoxFrame = nullptr;
        QLayout *horizontalLayout = nullptr;
        QLabel *cctLabel = nullptr;
        QSpinBox *colorTempSpinBox = nullptr;
    };

    void setupUi();

    Ui *ui;
    int m_colorTemp = 4000;
    int m_minCCT = 0;
    int m_maxCCT = 0;
    double m_intensity = 1.0;
};

} // namespace ZQColorPickerLib
