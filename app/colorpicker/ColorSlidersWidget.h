#pragma once

#include "ZQColor.h"

#include <QWidget>

#include <initializer_list>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZQColorPickerLib {

// Abstract base of the slider panels: each shows a colour on its sliders and
// emits colorChanged when the user moves one (never from setColor).
class ColorSlidersWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorSlidersWidget(QWidget *parent = nullptr);

    virtual void setColor(ZQColor color) = 0;

    // A 0..255 value as a percentage with one decimal.
    QString getPercentString(int value) const;
    virtual void blockInternalSignals(bool block) = 0;
    virtual void eventColorChanged() = 0;

signals:
    void colorChanged(ZQColor color);

protected:
    static void blockSignalsOf(std::initializer_list<QObject *> controls, bool block);
    // One row changed by the user: the twin control and the percent label
    // (where there is one) follow with the panel's signals blocked, then one
    // signal.
    void rowChanged(QSlider *slider, QSpinBox *spinBox, QLabel *percentLabel, int &component, int value);
};

} // namespace ZQColorPickerLib
