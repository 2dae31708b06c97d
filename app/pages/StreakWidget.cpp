#include "StreakWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtGlobal>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
const char *const PulseWidthText = "Pulse Width";
const char *const ForwardTailText = "Forward Tail Width";
const char *const ReverseTailText = "Reverse Tail Width";
const char *const WrapText = "Wrap";
} // namespace

StreakWidget::StreakWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
    , m_backgroundColor(QColor(Qt::black))
    , m_pulseColor(QColor(Qt::green))
{
    setObjectName(QStringLiteral("StreakWidget"));
    QGridLayout *grid = nullptr;
    QVBoxLayout *outer = createFormLayout(grid);

    addIntensityRow(grid, ui);
    addSwatchRow(grid, 1,
                 {"Background Color", "m_labelBackgroundColor", "m_backgroundSwatch", "m_pushButtonRestoreBackground"},
                 QColor(Qt::black), false, ui->m_labelBackgroundColor, ui->m_backgroundSwatch,
                 ui->m_pushButtonRestoreBackground);
    addSwatchRow(grid, 2, {"Pulse Color", "m_labelPulseColor", "m_pulseSwatch", "m_pushButtonRestorePulse"},
                 QColor(Qt::green), true, ui->m_labelPulseColor, ui->m_pulseSwatch, ui->m_pushButtonRestorePulse);
    addDurationRow(grid, 3, "Duration, sec", "m_labelDuration", "m_timeEditDuration", MinSeconds, MaxSeconds,
                   ui->m_labelDuration, ui->m_timeEditDuration);
    addWidthRow(grid, 4, PulseWidthText, "m_labelPulseWidth", "m_spinBoxPulseWidth", 1, ui->m_labelPulseWidth,
                ui->m_spinBoxPulseWidth);
    addWidthRow(grid, 5, ForwardTailText, "m_labelForwardTailWidth", "m_spinBoxForwardTailWidth", 0,
                ui->m_labelForwardTailWidth, ui->m_spinBoxForwardTailWidth);
    addWidthRow(grid, 6, ReverseTailText, "m_labelReverseTailWidth", "m_spinBoxReverseTailWidth", 0,
                ui->m_labelReverseTailWidth, ui->m_spinBoxReverseTailWidth);
    addDirectionRow(grid, 7, ui->m_labelDirection, ui->groupBox, ui->m_radioButtonForward, ui->m_radioButtonReverse);

    ui->m_labelWrap = named(new QLabel(this), "m_labelWrap");
    ui->m_checkBoxWrap = named(new QCheckBox(this), "m_checkBoxWrap");
    QHBoxLayout *line = row(grid, 8, ui->m_labelWrap);
    line->addWidget(ui->m_checkBoxWrap);
    closeRow(line);
    ui->m_labelWrap->setText(QString::fromLatin1(WrapText));
    ui->m_checkBoxWrap->setChecked(false);

    addColorPicker(outer, m_pulseColor, ui);

    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &StreakWidget::handleIntensitySliderChanged);
    connect(ui->m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this, &StreakWidget::handleBackgroundSelected);
    connect(ui->m_pulseSwatch, &ColorSwatchWidget::signalSelected, this, &StreakWidget::handlePulseSelected);
    connect(ui->m_pushButtonRestoreBackground, &QPushButton::clicked, this, &StreakWidget::handleRestoreBackground);
    connect(ui->m_pushButtonRestorePulse, &QPushButton::clicked, this, &StreakWidget::handleRestorePulse);
    connect(ui->m_timeEditDuration, &QLineEdit::textEdited, this, &StreakWidget::handleTimeEditBoxChanged);
    connect(ui->m_timeEditDuration, &QLineEdit::editingFinished, this, &StreakWidget::handleTimeEditBoxEditingFinished);
    connect(ui->m_spinBoxPulseWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handlePulseWidthChanged);
    connect(ui->m_spinBoxForwardTailWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handleForwardTailWidthChanged);
    connect(ui->m_spinBoxReverseTailWidth, qOverload<int>(&QSpinBox::valueChanged), this,
            &StreakWidget::handleReverseTailWidthChanged);
    connect(ui->m_radioButtonForward, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);
    connect(ui->m_radioButtonReverse, &QRadioButton::clicked, this, &StreakWidget::handleDirectionChanged);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    connect(ui->m_checkBoxWrap, &QCheckBox::checkStateChanged, this, &StreakWidget::handleWrapChanged);
#else
    connect(ui->m_checkBoxWrap, &QCheckBox::stateChanged, this, &StreakWidget::handleWrapChanged);
#endif

    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this, &StreakWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &StreakWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this, &StreakWidget::handleComparisonColorChanged);
}

StreakWidget::~StreakWidget()
{
    delete ui;
}

void StreakWidget::addWidthRow(QGridLayout *grid, int index, const char *text, const char *labelName,
                               const char *boxName, int value, QLabel *&label, QSpinBox *&box)
{
    label = named(new QLabel(this), labelName);
    box = named(new QSpinBox(this), boxName);
    QHBoxLayout *line = row(grid, index, label);
    line->addWidget(box);
    closeRow(line);

    label->setText(QString::fromLatin1(text));
    box->setRange(0, MaxWidth);
    box->setValue(value);
    box->setToolTip(QStringLiteral("%1 - %2").arg(0).arg(MaxWidth));
}

int StreakWidget::getDuration() const
{
    return ui->m_timeEditDuration->readSecondCount();
}

int StreakWidget::getPulseWidth() const
{
    return ui->m_spinBoxPulseWidth->value();
}

int StreakWidget::getForwardTailWidth() const
{
    return ui->m_spinBoxForwardTailWidth->value();
}

int StreakWidget::getReverseTailWidth() const
{
    return ui->m_spinBoxReverseTailWidth->value();
}

bool StreakWidget::getReverse() const
{
    return ui->m_radioButtonReverse->isChecked();
}

bool StreakWidget::getWrap() const
{
    return ui->m_checkBoxWrap->isChecked();
}

int StreakWidget::getIntensity()
{
    return ui->m_spinBoxIntensity->value();
}

void StreakWidget::setBackgroundColor(ZQColor color)
{
    ui->m_backgroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

void StreakWidget::setPulseColor(ZQColor color)
{
    ui->m_pulseSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

void StreakWidget::setColorItemClicked(ZQColor color, QString name)
{
    ui->m_colorPicker->setColor(color, name);
}

void StreakWidget::handleIntensitySliderChanged(int value)
{
    followSlider(ui->m_spinBoxIntensity, value);
}

void StreakWidget::handleBackgroundSelected()
{
    ui->m_pulseSwatch->setSelected(false);
    m_backgroundSelected = true;
    showInPicker(ui->m_colorPicker, m_backgroundColor);
}

void StreakWidget::handlePulseSelected()
{
    ui->m_backgroundSwatch->setSelected(false);
    m_backgroundSelected = false;
    showInPicker(ui->m_colorPicker, m_pulseColor);
}

void StreakWidget::handleRestoreBackground()
{
    restoreSwatch(ui->m_backgroundSwatch, m_backgroundColor, QColor(Qt::black));
    handleBackgroundSelected();
    emit signalEffectChanged();
}

void StreakWidget::handleRestorePulse()
{
    restoreSwatch(ui->m_pulseSwatch, m_pulseColor, QColor(Qt::green));
    handlePulseSelected();
    emit signalEffectChanged();
}

void StreakWidget::handleTimeEditBoxChanged()
{
    keepDurationInRange(ui->m_timeEditDuration, MinSeconds, MaxSeconds);
}

void StreakWidget::handleTimeEditBoxEditingFinished()
{
    rewriteDuration(ui->m_timeEditDuration);
}

void StreakWidget::handlePulseWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleForwardTailWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleReverseTailWidthChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleDirectionChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleWrapChanged()
{
    emit signalEffectChanged();
}

void StreakWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    if (m_backgroundSelected)
        takePickedColor(ui->m_backgroundSwatch, m_backgroundColor, color);
    else
        takePickedColor(ui->m_pulseSwatch, m_pulseColor, color);
    emit signalEffectChanged();
}

void StreakWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
