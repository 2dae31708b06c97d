#include "SweepWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerUtils;

SweepWidget::SweepWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
    , m_foregroundColor(QColor(Qt::green))
    , m_backgroundColor(QColor(Qt::black))
{
    setObjectName(QStringLiteral("SweepWidget"));
    QGridLayout *grid = nullptr;
    QVBoxLayout *outer = createFormLayout(grid);

    addIntensityRow(grid, ui);
    addSwatchRow(grid, 1,
                 {"Foreground Color", "m_labelForegroundColor", "m_foregroundSwatch", "m_pushButtonRestoreForeground"},
                 QColor(Qt::green), true, ui->m_labelForegroundColor, ui->m_foregroundSwatch,
                 ui->m_pushButtonRestoreForeground);
    addSwatchRow(grid, 2,
                 {"Background Color", "m_labelBackgroundColor", "m_backgroundSwatch", "m_pushButtonRestoreBackground"},
                 QColor(Qt::black), false, ui->m_labelBackgroundColor, ui->m_backgroundSwatch,
                 ui->m_pushButtonRestoreBackground);
    addDurationRow(grid, 3, "Duration, sec", "m_labelDuration", "m_timeEditDuration", MinSeconds, MaxSeconds,
                   ui->m_labelDuration, ui->m_timeEditDuration);
    addDirectionRow(grid, 4, ui->m_labelDirection, ui->groupBox, ui->m_radioButtonForward, ui->m_radioButtonReverse);

    addColorPicker(outer, m_foregroundColor, ui);

    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &SweepWidget::handleIntensitySliderChanged);
    connect(ui->m_foregroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleForegroundSelected);
    connect(ui->m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleBackgroundSelected);
    connect(ui->m_pushButtonRestoreForeground, &QPushButton::clicked, this, &SweepWidget::handleRestoreForeground);
    connect(ui->m_pushButtonRestoreBackground, &QPushButton::clicked, this, &SweepWidget::handleRestoreBackground);
    connect(ui->m_timeEditDuration, &QLineEdit::textEdited, this, &SweepWidget::handleTimeEditBoxChanged);
    connect(ui->m_timeEditDuration, &QLineEdit::editingFinished, this, &SweepWidget::handleTimeEditBoxEditingFinished);
    connect(ui->m_radioButtonForward, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
    connect(ui->m_radioButtonReverse, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);

    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this, &SweepWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &SweepWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this, &SweepWidget::handleComparisonColorChanged);
}

SweepWidget::~SweepWidget()
{
    delete ui;
}

int SweepWidget::getDuration() const
{
    return ui->m_timeEditDuration->readSecondCount();
}

bool SweepWidget::getReverse() const
{
    return ui->m_radioButtonReverse->isChecked();
}

int SweepWidget::getIntensity()
{
    return ui->m_spinBoxIntensity->value();
}

void SweepWidget::setForegroundColor(ZQColor color)
{
    ui->m_foregroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

void SweepWidget::setBackgroundColor(ZQColor color)
{
    ui->m_backgroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

void SweepWidget::setColorItemClicked(ZQColor color, QString name)
{
    ui->m_colorPicker->setColor(color, name);
}

void SweepWidget::handleIntensitySliderChanged(int value)
{
    followSlider(ui->m_spinBoxIntensity, value);
}

void SweepWidget::handleForegroundSelected()
{
    ui->m_backgroundSwatch->setSelected(false);
    m_foregroundSelected = true;
    showInPicker(ui->m_colorPicker, m_foregroundColor);
}

void SweepWidget::handleBackgroundSelected()
{
    ui->m_foregroundSwatch->setSelected(false);
    m_foregroundSelected = false;
    showInPicker(ui->m_colorPicker, m_backgroundColor);
}

void SweepWidget::handleRestoreForeground()
{
    restoreSwatch(ui->m_foregroundSwatch, m_foregroundColor, QColor(Qt::green));
    handleForegroundSelected();
    emit signalEffectChanged();
}

void SweepWidget::handleRestoreBackground()
{
    restoreSwatch(ui->m_backgroundSwatch, m_backgroundColor, QColor(Qt::black));
    handleBackgroundSelected();
    emit signalEffectChanged();
}

void SweepWidget::handleTimeEditBoxChanged()
{
    keepDurationInRange(ui->m_timeEditDuration, MinSeconds, MaxSeconds);
}

void SweepWidget::handleTimeEditBoxEditingFinished()
{
    rewriteDuration(ui->m_timeEditDuration);
}

void SweepWidget::handleDirectionChanged()
{
    emit signalEffectChanged();
}

void SweepWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    if (!m_foregroundSelected)
        takePickedColor(ui->m_backgroundSwatch, m_backgroundColor, color);
    else
        takePickedColor(ui->m_foregroundSwatch, m_foregroundColor, color);
    emit signalEffectChanged();
}

void SweepWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
