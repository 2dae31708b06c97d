/*
 * Keeps the controls of one slider row in step and reports each user change once, through the
 * panel's own eventColorChanged.
 */
#include "ColorSlidersWidget.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace ZQColorPickerLib {

ColorSlidersWidget::ColorSlidersWidget(QWidget *parent)
    : QWidget(parent)
{
}

QString ColorSlidersWidget::getPercentString(int value) const
{
    // For example, 128 gives 50.2%.
    return QStringLiteral("%1%").arg(value / 255.0 * 100.0, 0, 'f', 1);
}

void ColorSlidersWidget::blockSignalsOf(std::initializer_list<QObject *> controls, bool block)
{
    for (QObject *control : controls)
        control->blockSignals(block);
}

void ColorSlidersWidget::rowChanged(QSlider *slider, QSpinBox *spinBox, QLabel *percentLabel, int &component, int value)
{
    // Otherwise setValue on the twin control would signal and start this again.
    blockInternalSignals(true);
    if (slider)
        slider->setValue(value);
    if (spinBox)
        spinBox->setValue(value);
    if (percentLabel)
        percentLabel->setText(getPercentString(value));
    // Stored before eventColorChanged runs, so that it can read the new value.
    component = value;
    blockInternalSignals(false);
    eventColorChanged();
}

} // namespace ZQColorPickerLib
