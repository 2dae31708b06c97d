/*
 * Keeps a picker strip and a spin box on one colour temperature, held in m_colorTemp. A user
 * change in either child reaches its slot, which blocks the signals of both children, writes the
 * value to both, unblocks them and emits colorTempChanged. The blocks are on the children only, so
 * this widget's own signal still goes out. Intensity takes a separate path: it dims the strip's
 * gradient and leaves the temperature alone.
 */
#include "ColorTempSliderWidget.h"

#include "CCTPickerWidget.h"
#include "ColorScreenRepresentation.h"
#include "ColorSliderUtils.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QSpacerItem>
#include <QSpinBox>

namespace ZQColorPickerLib {

ColorTempSliderWidget::ColorTempSliderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setupUi();
    // Hiding the frame takes the label and the spin box with it; the hidden spin box still holds
    // the value and the range.
    ui->cctSpinBoxFrame->hide();
    m_minCCT = ColorScreenRepresentation::getMinCCT();
    m_maxCCT = ColorScreenRepresentation::getMaxCCT();
    // Replaces the placeholder range from setupUi. The range has to be in place before the value
    // is set further down, since a spin box clamps what it is given.
    ui->colorTempSpinBox->setRange(m_minCCT, m_maxCCT);
    ui->cctPickerWidget->setRange(m_minCCT, m_maxCCT);
    ui->colorTempSpinBox->setSingleStep(ColorScreenRepresentation::getCCTStepSize());
    ui->cctPickerWidget->setStep(ColorScreenRepresentation::getCCTStepSize());
    ui->cctPickerWidget->setIntensity(m_intensity);
    setGradientBackground(ui->cctPickerWidget, m_intensity);
    // The spin box is already connected in setupUi, so without the block its first value would run
    // the slot and emit colorTempChanged.
    blockInternalSignals(true);
    ui->colorTempSpinBox->setValue(m_colorTemp);
    ui->cctPickerWidget->setCCT(m_colorTemp);
    blockInternalSignals(false);
    connect(ui->cctPickerWidget, &CCTPickerWidget::cctChanged, this,
            &ColorTempSliderWidget::onCCTPickerWidgetTintChanged);
}

ColorTempSliderWidget::~ColorTempSliderWidget()
{
    // Frees only the pointers; the widgets belong to their Qt parents.
    delete ui;
}

void ColorTempSliderWidget::setupUi()
{
    setObjectName(QStringLiteral("ColorTempSliderWidget"));
    resize(805, 418);
    setWindowTitle(tr("ColorTempSliderWidget"));
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(0, 0, 0, 0);
    ui->verticalLayout = vertical;

    ui->cctPickerWidget = new CCTPickerWidget(this);
    ui->cctPickerWidget->setObjectName(QStringLiteral("cctPickerWidget"));
    ui->cctPickerWidget->setFixedHeight(45);
    ui->cctPickerWidget->setFocusPolicy(Qt::StrongFocus);
    vertical->addWidget(ui->cctPickerWidget);

    ui->cctSpinBoxFrame = new QFrame(this);
    ui->cctSpinBoxFrame->setObjectName(QStringLiteral("cctSpinBoxFrame"));
    ui->cctSpinBoxFrame->setFrameShape(QFrame::NoFrame);
    ui->cctSpinBoxFrame->setFrameShadow(QFrame::Plain);
    auto *horizontal = new QHBoxLayout(ui->cctSpinBoxFrame);
    horizontal->setObjectName(QStringLiteral("horizontalLayout"));
    horizontal->setSpacing(0);
    horizontal->setContentsMargins(0, 6, 0, 0);
    ui->horizontalLayout = horizontal;
    // This spacer and its twin after the spin box expand equally, which keeps the label and spin
    // box centred.
    horizontal->addItem(new QSpacerItem(352, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->cctLabel = new QLabel(tr("CCT"), ui->cctSpinBoxFrame);
    ui->cctLabel->setObjectName(QStringLiteral("cctLabel"));
    ui->cctLabel->setFont(ColorSliderUtils::labelFont());
    horizontal->addWidget(ui->cctLabel);
    ui->colorTempSpinBox = new QSpinBox(ui->cctSpinBoxFrame);
    ui->colorTempSpinBox->setObjectName(QStringLiteral("colorTempSpinBox"));
    ui->colorTempSpinBox->setMinimumWidth(72);
    ui->colorTempSpinBox->setMaximumWidth(62);
    ui->colorTempSpinBox->setFocusPolicy(Qt::ClickFocus);
    ui->colorTempSpinBox->setRange(2700, 6500);
    ui->colorTempSpinBox->setSingleStep(100);
    ui->colorTempSpinBox->setSuffix(QStringLiteral(" K"));
    horizontal->addWidget(ui->colorTempSpinBox);
    horizontal->addItem(new QSpacerItem(352, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addWidget(ui->cctSpinBoxFrame);

    // Connected after setRange, which moves the spin box from its initial 0 up to 2700; an earlier
    // connection would run the slot and overwrite the default 4000 in m_colorTemp.
    connect(ui->colorTempSpinBox, &QSpinBox::valueChanged, this,
            &ColorTempSliderWidget::on_colorTempSpinBox_valueChanged);
}

CCTPickerWidget *ColorTempSliderWidget::cctPicker() const
{
    return ui->cctPickerWidget;
}

QSpinBox *ColorTempSliderWidget::spinBox() const
{
    return ui->colorTempSpinBox;
}

QGradientStops ColorTempSliderWidget::getGradientStops(double intensity) const
{
    // Works on a local copy of the stops, so the black-body gradient itself stays undimmed. Only
    // the colours change; the positions are kept.
    QGradientStops stops = ColorScreenRepresentation::instance()->getBBCGradient().stops();
    for (QGradientStop &stop : stops)
        stop.second = ColorSliderUtils::dimmed(stop.second, intensity);
    return stops;
}

void ColorTempSliderWidget::setGradientBackground(CCTPickerWidget *picker, double intensity)
{
    // In StretchToDeviceMode the coordinates run from 0 to 1 across the painted device, so this
    // goes from the left edge to the right edge at any width.
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    gradient.setStops(getGradientStops(intensity));
    picker->setGradient(gradient);
}

void ColorTempSliderWidget::setColorTemp(int cct)
{
    // Without the block, a differing value would make the spin box report a change that came from
    // code and not from the user.
    blockInternalSignals(true);
    setColorTempInternal(cct);
    blockInternalSignals(false);
}

// Blocks nothing itself, so the caller decides whether listeners hear of it. Called directly, a
// new value makes the spin box run its slot, which emits colorTempChanged; a value equal to the
// current one emits nothing from the spin box.
void ColorTempSliderWidget::setColorTempInternal(int cct)
{
    m_colorTemp = cct;
    ui->colorTempSpinBox->setValue(cct);
    ui->cctPickerWidget->setCCT(cct);
}

void ColorTempSliderWidget::onCCTPickerWidgetTintChanged(int cct)
{
    const int step = ColorScreenRepresentation::getCCTStepSize();
    blockInternalSignals(true);
    // Integer division rounds down to a whole step: with a step of 100, 4370 becomes 43 * 100 =
    // 4300. The result is written back to the strip as well, so its position matches the emitted
    // value. The step must not be zero.
    m_colorTemp = cct / step * step;
    ui->colorTempSpinBox->setValue(m_colorTemp);
    ui->cctPickerWidget->setCCT(m_colorTemp);
    blockInternalSignals(false);
    emit colorTempChanged(m_colorTemp);
}

// Takes the spin box value as it is, without rounding to the step: a typed 4370 stays 4370, where
// the strip's slot would round it.
void ColorTempSliderWidget::on_colorTempSpinBox_valueChanged(int value)
{
    blockInternalSignals(true);
    m_colorTemp = value;
    ui->colorTempSpinBox->setValue(value);
    ui->cctPickerWidget->setCCT(value);
    blockInternalSignals(false);
    emit colorTempChanged(value);
}

void ColorTempSliderWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    // The strip needs the intensity twice: as its own value and, on the next line, baked into the
    // gradient colours.
    ui->cctPickerWidget->setIntensity(intensity);
    setGradientBackground(ui->cctPickerWidget, intensity);
}

// Overrides the limits the constructor took from ColorScreenRepresentation; the step size stays as
// it was.
void ColorTempSliderWidget::setRange(int min, int max)
{
    m_minCCT = min;
    m_maxCCT = max;
    ui->colorTempSpinBox->setRange(min, max);
    ui->cctPickerWidget->setRange(min, max);
}

// The blocks do not nest: passing false unblocks both children even if an outer caller had blocked
// them, so a block held around setColorTemp is gone when that returns.
void ColorTempSliderWidget::blockInternalSignals(bool block)
{
    ui->colorTempSpinBox->blockSignals(block);
    ui->cctPickerWidget->blockSignals(block);
}

// Announces the stored temperature again without changing it or touching the children.
void ColorTempSliderWidget::eventColorTempChanged()
{
    emit colorTempChanged(m_colorTemp);
}

} // namespace ZQColorPickerLib
