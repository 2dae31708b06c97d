/*
 * Keeps a slider, a spin box and a percentage label in step with one stored intensity. A user
 * change in either control enters its slot, which updates the other control with signals blocked,
 * stores the value and then emits once. setIntensity takes the same blocked route but leaves out
 * the emit.
 */
#include "IntensitySliderWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ZQColorPickerLib {

IntensitySliderWidget::IntensitySliderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("IntensitySliderWidget"));
    setWindowTitle(tr("IntensitySliderWidget"));

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(6, 0, 6, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    outer->addLayout(row);

    ui->intensityLabel = new QLabel(tr("Intensity:"), this);
    ui->intensityLabel->setObjectName(QStringLiteral("intensityLabel"));
    ui->intensityLabel->setToolTip(QString());
    ui->intensityLabel->setFixedWidth(54);

    ui->intensitySlider = new QSlider(Qt::Horizontal, this);
    ui->intensitySlider->setObjectName(QStringLiteral("intensitySlider"));
    ui->intensitySlider->setRange(0, 255);
    // Set before the connections below exist, so no slot runs during construction.
    ui->intensitySlider->setValue(255);
    ui->intensitySlider->setTickPosition(QSlider::NoTicks);
    ui->intensitySlider->setFocusPolicy(Qt::ClickFocus);
    ui->intensitySlider->setCursor(Qt::ArrowCursor);
    ui->intensitySlider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    ui->intensitySpinBox = new QSpinBox(this);
    ui->intensitySpinBox->setObjectName(QStringLiteral("intensitySpinBox"));
    ui->intensitySpinBox->setRange(0, 255);
    ui->intensitySpinBox->setFixedWidth(62);

    ui->intensityPercentLabel = new QLabel(this);
    ui->intensityPercentLabel->setObjectName(QStringLiteral("intensityPercentLabel"));
    ui->intensityPercentLabel->setFixedWidth(48);

    row->addWidget(ui->intensityLabel);
    row->addWidget(ui->intensitySlider);
    row->addWidget(ui->intensitySpinBox);
    row->addWidget(ui->intensityPercentLabel);

    connect(ui->intensitySlider, &QSlider::valueChanged, this, &IntensitySliderWidget::onIntensitySliderChanged);
    connect(ui->intensitySpinBox, &QSpinBox::valueChanged, this, &IntensitySliderWidget::onIntensitySpinBoxChanged);
    // Brings the spin box up from its default of 0 and fills the percentage label, which has no
    // text until now.
    setIntensity(255);
}

IntensitySliderWidget::~IntensitySliderWidget()
{
    // Frees only the struct of pointers; the controls are children of this widget and Qt deletes
    // them with it.
    delete ui;
}

void IntensitySliderWidget::setIntensityRange(int minimum, int maximum)
{
    // The second test matters for a range such as -10 to 0, which is ordered but would make
    // getPercentString divide by zero.
    if (maximum <= minimum || maximum <= 0) {
        qWarning("IntensitySliderWidget::setIntensityRange: range %d to %d refused", minimum, maximum);
        return;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    // The controls clamp their values to the new range; that is no user change.
    blockInternalSignals(true);
    ui->intensitySpinBox->setRange(minimum, maximum);
    ui->intensitySlider->setRange(minimum, maximum);
    blockInternalSignals(false);
}

void IntensitySliderWidget::setIntensity(int intensity)
{
    blockInternalSignals(true);
    m_intensity = intensity;
    ui->intensitySpinBox->setValue(intensity);
    ui->intensitySlider->setValue(intensity);
    ui->intensityPercentLabel->setText(getPercentString(intensity));
    blockInternalSignals(false);
}

QString IntensitySliderWidget::getPercentString(int value) const
{
    // The cast avoids integer division. With a maximum of 255, 128 gives "50.2%". The share is of
    // the maximum, not of the span: in a range of 100 to 200, the value 100 reads "50.0%".
    return QStringLiteral("%1%").arg(double(value) / m_maximum * 100.0, 0, 'f', 1);
}

// A plain switch, not a counter: the first call with false unblocks both controls, so blocked
// sections must not be nested.
void IntensitySliderWidget::blockInternalSignals(bool block)
{
    ui->intensitySpinBox->blockSignals(block);
    ui->intensitySlider->blockSignals(block);
}

void IntensitySliderWidget::eventIntensityChanged()
{
    emit intensityChanged(m_intensity);
}

void IntensitySliderWidget::onIntensitySliderChanged(int value)
{
    // Without the block, the spin box would report its new value, run the other slot and cause a
    // second emit.
    blockInternalSignals(true);
    ui->intensitySpinBox->setValue(value);
    ui->intensityPercentLabel->setText(getPercentString(value));
    // Must be stored before eventIntensityChanged, which sends m_intensity rather than an
    // argument.
    m_intensity = value;
    blockInternalSignals(false);
    eventIntensityChanged();
}

void IntensitySliderWidget::onIntensitySpinBoxChanged(int value)
{
    blockInternalSignals(true);
    ui->intensitySlider->setValue(value);
    ui->intensityPercentLabel->setText(getPercentString(value));
    m_intensity = value;
    blockInternalSignals(false);
    eventIntensityChanged();
}

} // namespace ZQColorPickerLib
