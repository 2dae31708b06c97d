#include "SweepWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;
using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
const char *const IntensityText = "Intensity";
const char *const ForegroundText = "Foreground Color";
const char *const BackgroundText = "Background Color";
const char *const DurationText = "Duration, sec";
const char *const DirectionText = "Direction";
const char *const RestoreText = "Restore";
const char *const ForwardText = "Forward";
const char *const ReverseText = "Reverse";
const char *const RestoreTooltip = "Restore default color";

QHBoxLayout *row(QGridLayout *grid, int index, QLabel *label)
{
    grid->addWidget(label, index, 0);
    auto *line = new QHBoxLayout;
    grid->addLayout(line, index, 1);
    return line;
}

void closeRow(QHBoxLayout *line)
{
    line->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

SweepWidget::SweepWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
    , m_foregroundColor(QColor(Qt::green))
    , m_backgroundColor(QColor(Qt::black))
{
    setObjectName(QStringLiteral("SweepWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);

    ui->m_labelIntensity = named(new QLabel(this), "m_labelIntensity");
    ui->m_spinBoxIntensity = named(new QSpinBox(this), "m_spinBoxIntensity");
    ui->m_sliderIntensity = named(new QSlider(Qt::Horizontal, this), "m_sliderIntensity");
    QHBoxLayout *line = row(grid, 0, ui->m_labelIntensity);
    line->addWidget(ui->m_spinBoxIntensity);
    line->addWidget(ui->m_sliderIntensity);
    closeRow(line);

    ui->m_labelForegroundColor = named(new QLabel(this), "m_labelForegroundColor");
    ui->m_foregroundSwatch = named(new ColorSwatchWidget(this), "m_foregroundSwatch");
    ui->m_pushButtonRestoreForeground = named(new QPushButton(this), "m_pushButtonRestoreForeground");
    line = row(grid, 1, ui->m_labelForegroundColor);
    line->addWidget(ui->m_foregroundSwatch);
    line->addWidget(ui->m_pushButtonRestoreForeground);
    closeRow(line);

    ui->m_labelBackgroundColor = named(new QLabel(this), "m_labelBackgroundColor");
    ui->m_backgroundSwatch = named(new ColorSwatchWidget(this), "m_backgroundSwatch");
    ui->m_pushButtonRestoreBackground = named(new QPushButton(this), "m_pushButtonRestoreBackground");
    line = row(grid, 2, ui->m_labelBackgroundColor);
    line->addWidget(ui->m_backgroundSwatch);
    line->addWidget(ui->m_pushButtonRestoreBackground);
    closeRow(line);

    ui->m_labelDuration = named(new QLabel(this), "m_labelDuration");
    ui->m_timeEditDuration = named(new EffectTimeEditWidget(this, MinSeconds), "m_timeEditDuration");
    line = row(grid, 3, ui->m_labelDuration);
    line->addWidget(ui->m_timeEditDuration);
    closeRow(line);

    ui->m_labelDirection = named(new QLabel(this), "m_labelDirection");
    ui->groupBox = named(new QGroupBox(this), "groupBox");
    auto *directions = new QHBoxLayout(ui->groupBox);
    ui->m_radioButtonForward = named(new QRadioButton(ui->groupBox), "m_radioButtonForward");
    ui->m_radioButtonReverse = named(new QRadioButton(ui->groupBox), "m_radioButtonReverse");
    directions->addWidget(ui->m_radioButtonForward);
    directions->addWidget(ui->m_radioButtonReverse);
    line = row(grid, 4, ui->m_labelDirection);
    line->addWidget(ui->groupBox);
    closeRow(line);

    ui->m_colorPickerButtons = named(new ZQColorPickerButtonsWidget(this), "m_colorPickerButtons");
    outer->addWidget(ui->m_colorPickerButtons);
    ui->m_colorPicker = named(new ZQColorPicker(this), "m_colorPicker");
    outer->addWidget(ui->m_colorPicker);

    ui->m_labelIntensity->setText(QString::fromLatin1(IntensityText));
    ui->m_labelForegroundColor->setText(QString::fromLatin1(ForegroundText));
    ui->m_labelBackgroundColor->setText(QString::fromLatin1(BackgroundText));
    ui->m_labelDuration->setText(QString::fromLatin1(DurationText));
    ui->m_labelDirection->setText(QString::fromLatin1(DirectionText));
    ui->m_pushButtonRestoreForeground->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestoreBackground->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestoreForeground->setToolTip(QString::fromLatin1(RestoreTooltip));
    ui->m_pushButtonRestoreBackground->setToolTip(QString::fromLatin1(RestoreTooltip));
    ui->m_radioButtonForward->setText(QString::fromLatin1(ForwardText));
    ui->m_radioButtonReverse->setText(QString::fromLatin1(ReverseText));

    ui->m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    setUpRange(ui->m_spinBoxIntensity, ui->m_sliderIntensity, 0, 100, 100, QStringLiteral("%1% - %2%").arg(0).arg(100));
    ui->m_foregroundSwatch->setColor(QColor(Qt::green));
    ui->m_foregroundSwatch->setSelected(true);
    ui->m_backgroundSwatch->setColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setSelected(false);
    ui->m_timeEditDuration->setSecondCount(10);
    ui->m_timeEditDuration->setMaximumWidth(120);
    ui->m_timeEditDuration->setToolTip(QStringLiteral("%1 - %2").arg(EffectTimeEditWidget::secondsToString(MinSeconds),
                                                                     EffectTimeEditWidget::secondsToString(MaxSeconds)));
    ui->m_radioButtonForward->setChecked(true);
    ui->m_radioButtonReverse->setChecked(false);

    connect(ui->m_spinBoxIntensity, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderIntensity, &QSlider::setValue);
    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &SweepWidget::handleIntensitySliderChanged);
    connect(ui->m_foregroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleForegroundSelected);
    connect(ui->m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this, &SweepWidget::handleBackgroundSelected);
    connect(ui->m_pushButtonRestoreForeground, &QPushButton::clicked, this, &SweepWidget::handleRestoreForeground);
    connect(ui->m_pushButtonRestoreBackground, &QPushButton::clicked, this, &SweepWidget::handleRestoreBackground);
    connect(ui->m_timeEditDuration, &QLineEdit::textEdited, this, &SweepWidget::handleTimeEditBoxChanged);
    connect(ui->m_timeEditDuration, &QLineEdit::editingFinished, this, &SweepWidget::handleTimeEditBoxEditingFinished);
    connect(ui->m_radioButtonForward, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);
    connect(ui->m_radioButtonReverse, &QRadioButton::toggled, this, &SweepWidget::handleDirectionChanged);

    ui->m_colorPicker->setColor(m_foregroundColor, QString());
    ui->m_colorPicker->setOpacitySelectorEnabled(false);
    ui->m_colorPicker->setFullOpacity(true);
    ui->m_colorPicker->setColorComparisonsEnabled(true);
    ui->m_colorPickerButtons->setColorPicker(ui->m_colorPicker);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, true);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    connect(ui->m_colorPicker, &ZQColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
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
    if (ui->m_spinBoxIntensity->value() != value) {
        const QSignalBlocker blocker(ui->m_spinBoxIntensity);
        ui->m_spinBoxIntensity->setValue(value);
    }
    emit signalEffectChanged();
}

void SweepWidget::handleForegroundSelected()
{
    ui->m_backgroundSwatch->setSelected(false);
    m_foregroundSelected = true;
    ui->m_colorPicker->setColorAndSelectMainPreview(m_foregroundColor, QString());
    ui->m_colorPicker->update();
}

void SweepWidget::handleBackgroundSelected()
{
    ui->m_foregroundSwatch->setSelected(false);
    m_foregroundSelected = false;
    ui->m_colorPicker->setColorAndSelectMainPreview(m_backgroundColor, QString());
    ui->m_colorPicker->update();
}

void SweepWidget::handleRestoreForeground()
{
    m_foregroundColor = ZQColor(QColor(Qt::green));
    ui->m_foregroundSwatch->setColor(QColor(Qt::green));
    ui->m_foregroundSwatch->setSelected(true);
    handleForegroundSelected();
    emit signalEffectChanged();
}

void SweepWidget::handleRestoreBackground()
{
    m_backgroundColor = ZQColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setSelected(true);
    handleBackgroundSelected();
    emit signalEffectChanged();
}

void SweepWidget::handleTimeEditBoxChanged()
{
    const int seconds = ui->m_timeEditDuration->readSecondCount();
    if (seconds >= MinSeconds && seconds <= MaxSeconds) {
        emit signalEffectChanged();
        return;
    }
    {
        const QSignalBlocker blocker(ui->m_timeEditDuration);
        ui->m_timeEditDuration->setSecondCount(std::clamp(seconds, MinSeconds, MaxSeconds));
    }
    emit signalEffectChanged();
}

void SweepWidget::handleTimeEditBoxEditingFinished()
{
    const int seconds = ui->m_timeEditDuration->readSecondCount();
    {
        const QSignalBlocker blocker(ui->m_timeEditDuration);
        ui->m_timeEditDuration->setSecondCount(seconds);
    }
    emit signalEffectChanged();
}

void SweepWidget::handleDirectionChanged()
{
    emit signalEffectChanged();
}

void SweepWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    if (!m_foregroundSelected) {
        m_backgroundColor = color;
        ui->m_backgroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
    } else {
        m_foregroundColor = color;
        ui->m_foregroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
    }
    emit signalEffectChanged();
}

void SweepWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
