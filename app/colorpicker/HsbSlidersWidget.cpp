/*
 * Keeps a hue, saturation and value triple in step with three rows of slider, spin box and label.
 * Outside changes arrive through setColor, which stores rounded integers and fills the controls
 * with their signals blocked. User changes arrive at one slot per control, which hands the new
 * value to rowChanged with the field and the partner control. getColor builds the colour from the
 * stored integers, not from the controls.
 */
#include "HsbSlidersWidget.h"

#include "SliderRowBuilder.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace ZQColorPickerLib {

HsbSlidersWidget::HsbSlidersWidget(QWidget *parent)
    : ColorSlidersWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("HsbSlidersWidget"));
    setWindowTitle(tr("HsbSlidersWidget"));
    QBoxLayout *layout = SliderRowBuilder::panelLayout(this);
    const QString full = tr("100.0%");
    // Hue stops at 359 because 360 degrees would be red again; its row has a spacer in place of a
    // percentage label.
    auto hue = SliderRowBuilder::addRow(this, layout, QStringLiteral("hue"), tr("H:"), tr("Hue"), 359,
                                        QStringLiteral("hueSpacerLabel"), QString());
    auto saturation = SliderRowBuilder::addRow(this, layout, QStringLiteral("saturation"), tr("S:"), tr("Saturation"),
                                               255, QStringLiteral("saturationPercentLabel"), full);
    auto brightness =
        SliderRowBuilder::addRow(this, layout, QStringLiteral("brightness"), tr("V:"), tr("Value/Brightness"), 255,
                                 QStringLiteral("brightnessPercentLabel"), full);
    *ui = {hue.label,        hue.slider,        hue.spinBox,        hue.rightLabel,
           saturation.label, saturation.slider, saturation.spinBox, saturation.rightLabel,
           brightness.label, brightness.slider, brightness.spinBox, brightness.rightLabel};
    ui->hueSpinBox->setSuffix(QString(QChar(0x00B0)));

    connect(ui->hueSlider, &QSlider::valueChanged, this, &HsbSlidersWidget::onHueSliderChanged);
    connect(ui->saturationSlider, &QSlider::valueChanged, this, &HsbSlidersWidget::onSaturationSliderChanged);
    connect(ui->brightnessSlider, &QSlider::valueChanged, this, &HsbSlidersWidget::onBrightnessSliderChanged);
    connect(ui->hueSpinBox, &QSpinBox::valueChanged, this, &HsbSlidersWidget::onHueSpinBoxChanged);
    connect(ui->saturationSpinBox, &QSpinBox::valueChanged, this, &HsbSlidersWidget::onSaturationSpinBoxChanged);
    connect(ui->brightnessSpinBox, &QSpinBox::valueChanged, this, &HsbSlidersWidget::onBrightnessSpinBoxChanged);
    // Fills the controls from the field defaults 0, 255 and 255, which is full red; setColor
    // blocks the signals, so this emits nothing.
    setColor(getColor());
}

HsbSlidersWidget::~HsbSlidersWidget()
{
    // Frees the struct of pointers, not the widgets they point to.
    delete ui;
}

void HsbSlidersWidget::setColor(ZQColor color)
{
    const ZQColor hsv = color.toHsv16();
    const int hue = hsv.hue8();
    // A colour without hue (grey, black, white) shows hue 0.
    m_hue = hue >= 0 ? qMin(hue, 359) : 0;
    // A saturation of 0.25 is 63.75 and is stored as 64, so getColor returns an 8-bit
    // approximation.
    m_saturation = qRound(hsv.saturationF() * 255);
    m_value = qRound(hsv.valueF() * 255);

    // Without the block, setValue would run the slots and report the change as the user's. As the
    // slots are silent meanwhile, the percentage labels are set here directly.
    blockInternalSignals(true);
    ui->hueSpinBox->setValue(m_hue);
    ui->saturationSpinBox->setValue(m_saturation);
    ui->brightnessSpinBox->setValue(m_value);
    ui->saturationPercentLabel->setText(getPercentString(m_saturation));
    ui->brightnessPercentLabel->setText(getPercentString(m_value));
    ui->hueSlider->setValue(m_hue);
    ui->saturationSlider->setValue(m_saturation);
    ui->brightnessSlider->setValue(m_value);
    blockInternalSignals(false);
}

ZQColor HsbSlidersWidget::getColor() const
{
    return ZQColor::fromHsv8(m_hue, m_saturation, m_value, 255, ColorUtils::TintlockProfileID(0));
}

void HsbSlidersWidget::blockInternalSignals(bool block)
{
    blockSignalsOf({ui->hueSlider, ui->saturationSlider, ui->brightnessSlider, ui->hueSpinBox, ui->saturationSpinBox,
                    ui->brightnessSpinBox},
                   block);
}

// Reads the stored fields, so they must hold the new value before this is called.
void HsbSlidersWidget::eventColorChanged()
{
    emit colorChanged(getColor());
}

// The slots pass null for the control that sent the change, here the slider, and hand over its
// partner. Hue also passes null for the percentage label it lacks.
void HsbSlidersWidget::onHueSliderChanged(int value)
{
    rowChanged(nullptr, ui->hueSpinBox, nullptr, m_hue, value);
}

void HsbSlidersWidget::onSaturationSliderChanged(int value)
{
    rowChanged(nullptr, ui->saturationSpinBox, ui->saturationPercentLabel, m_saturation, value);
}

void HsbSlidersWidget::onBrightnessSliderChanged(int value)
{
    rowChanged(nullptr, ui->brightnessSpinBox, ui->brightnessPercentLabel, m_value, value);
}

void HsbSlidersWidget::onHueSpinBoxChanged(int value)
{
    rowChanged(ui->hueSlider, nullptr, nullptr, m_hue, value);
}

void HsbSlidersWidget::onSaturationSpinBoxChanged(int value)
{
    rowChanged(ui->saturationSlider, nullptr, ui->saturationPercentLabel, m_saturation, value);
}

void HsbSlidersWidget::onBrightnessSpinBoxChanged(int value)
{
    rowChanged(ui->brightnessSlider, nullptr, ui->brightnessPercentLabel, m_value, value);
}

} // namespace ZQColorPickerLib
