#pragma once

#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QSlider;
class QSpinBox;
class QWidget;

// Builders for the rows shared by the keypad effect editors' forms.
class KeystraEffectForm
{
public:
    // A 36-high row with a left label at least 80 wide.
    static QHBoxLayout *row(QBoxLayout *parent, const QString &layoutName, QLabel **label, const QString &labelName,
                            const QString &labelText, QWidget *owner);
    // Slider and right-aligned spin box over [low, high], appended to a row.
    static void addSliderAndBox(QHBoxLayout *row, QSlider **slider, const QString &sliderName, QSpinBox **box,
                                const QString &boxName, int low, int high, QWidget *owner);
    // "%1 - %2", translated in the given context.
    static QString rangeText(const char *context, const QString &low, const QString &high);

private:
    KeystraEffectForm() = delete;
};
