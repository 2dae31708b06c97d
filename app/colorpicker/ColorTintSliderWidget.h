#pragma once

#include <QColor>
#include <QGradientStops>
#include <QWidget>

class QLabel;
class QSpinBox;
class QVBoxLayout;

namespace ZQColorPickerLib {

class TintPickerWidget;

// A labelled vertical tint strip with a hidden spin box. Both show the tint
// scaled to the displayed range; the member and the signal carry the tint
// on the full -32767..32767 scale. Setters never emit; a user change emits
// colorTintChanged once.
class ColorTintSliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTintSliderWidget(QWidget *parent = nullptr);
    ~ColorTintSliderWidget() override;

    void setColorTint(int tint);
    int getColorTint() const { return m_colorTint; }
    // Refused (warning, previous range kept) unless minimum < 0 < maximum:
    // the conversion divides by both ends.
    void setTintRange(int minimum, int maximum);
    int minimumTint() const { return m_minTint; }
    int maximumTint() const { return m_maxTint; }
    void setColorTemp(int cct);
    void setColorTempAndIntensity(int cct, double intensity);
    void setIntensity(double intensity);
    double getIntensity() const { return m_intensity; }
    void blockInternalSignals(bool block);
    void eventColorTintChanged(int shown);
    void setGradientBackground(TintPickerWidget *picker, QColor top, QColor middle, QColor bottom, double intensity);
    QGradientStops getGradientStops(QColor top, QColor middle, QColor bottom, double intensity) const;
    QGradientStop getGradientStop(double position, QColor colour, double intensity) const;

    // Displayed value to the full scale.
    int toModelTint(int shown) const;

    TintPickerWidget *tintPicker() const;
    QSpinBox *spinBox() const;

signals:
    void colorTintChanged(int tint);

public slots:
    void onTintPickerWidgetTintChanged(int tint);
    void on_colorTintSpinBox_valueChanged(int value);

private:
    struct Ui
    {
        QVBoxLayout *verticalLayout = nullptr;
        QLabel *tintLabel = nullptr;
        TintPickerWidget *tintPickerWidget = nullptr;
        QSpinBox *colorTintSpinBox = nullptr;
    };

    void setupUi();

    Ui *ui;
    int m_colorTint = 0;
    int m_colorTemp = 0;
    int m_minTint = -10;
    int m_maxTint = 10;
    double m_intensity = 1.0;
};

} // namespace ZQColorPickerLib
