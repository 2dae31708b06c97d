#include "StreakWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

#include <QCheckBox>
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
#include <QtGlobal>

#include <algorithm>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;
using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
const char *const IntensityText = "Intensity";
const char *const BackgroundText = "Background Color";
const char *const PulseText = "Pulse Color";
const char *const DurationText = "Duration, sec";
const char *const PulseWidthText = "Pulse Width";
const char *const ForwardTailText = "Forward Tail Width";
const char *const ReverseTailText = "Reverse Tail Width";
const char *const DirectionText = "Direction";
const char *const WrapText = "Wrap";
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

void setUpWidth(QSpinBox *box, int value)
{
    box->setRange(0, StreakWidget::MaxWidth);
    box->setValue(value);
    box->setToolTip(QStringLiteral("%1 - %2").arg(0).arg(StreakWidget::MaxWidth));
}
} // namespace

StreakWidget::StreakWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
    , m_backgroundColor(QColor(Qt::black))
    , m_pulseColor(QColor(Qt::green))
{
    setObjectName(QStringLiteral("StreakWidget"));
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

    ui->m_labelBackgroundColor = named(new QLabel(this), "m_labelBackgroundColor");
    ui->m_backgroundSwatch = named(new ColorSwatchWidget(this), "m_backgroundSwatch");
    ui->m_pushButtonRestoreBackground = named(new QPushButton(this), "m_pushButtonRestoreBackground");
    line = row(grid, 1, ui->m_labelBackgroundColor);
    line->addWidget(ui->m_backgroundSwatch);
    line->addWidget(ui->m_pushButtonRestoreBackground);
    closeRow(line);

    ui->m_labelPulseColor = named(new QLabel(this), "m_labelPulseColor");
    ui->m_pulseSwatch = named(new ColorSwatchWidget(this), "m_pulseSwatch");
    ui->m_pushButtonRestorePulse = named(new QPushButton(this), "m_pushButtonRestorePulse");
    line = row(grid, 2, ui->m_labelPulseColor);
    line->addWidget(ui->m_pulseSwatch);
    line->addWidget(ui->m_pushButtonRestorePulse);
    closeRow(line);

    ui->m_labelDuration = named(new QLabel(this), "m_labelDuration");
    ui->m_timeEditDuration = named(new EffectTimeEditWidget(this, MinSeconds), "m_timeEditDuration");
    line = row(grid, 3, ui->m_labelDuration);
    line->addWidget(ui->m_timeEditDuration);
    closeRow(line);

    ui->m_labelPulseWidth = named(new QLabel(this), "m_labelPulseWidth");
    ui->m_spinBoxPulseWidth = named(new QSpinBox(this), "m_spinBoxPulseWidth");
    line = row(grid, 4, ui->m_labelPulseWidth);
    line->addWidget(ui->m_spinBoxPulseWidth);
    closeRow(line);

    ui->m_labelForwardTailWidth = named(new QLabel(this), "m_labelForwardTailWidth");
    ui->m_spinBoxForwardTailWidth = named(new QSpinBox(this), "m_spinBoxForwardTailWidth");
    line = row(grid, 5, ui->m_labelForwardTailWidth);
    line->addWidget(ui->m_spinBoxForwardTailWidth);
    closeRow(line);

    ui->m_labelReverseTailWidth = named(new QLabel(this), "m_labelReverseTailWidth");
    ui->m_spinBoxReverseTailWidth = named(new QSpinBox(this), "m_spinBoxReverseTailWidth");
    line = row(grid, 6, ui->m_labelReverseTailWidth);
    line->addWidget(ui->m_spinBoxReverseTailWidth);
    closeRow(line);

    ui->m_labelDirection = named(new QLabel(this), "m_labelDirection");
    ui->groupBox = named(new QGroupBox(this), "groupBox");
    auto *directions = new QHBoxLayout(ui->groupBox);
    ui->m_radioButtonForward = named(new QRadioButton(ui->groupBox), "m_radioButtonForward");
    ui->m_radioButtonReverse = named(new QRadioButton(ui->groupBox), "m_radioButtonReverse");
    directions->addWidget(ui->m_radioButtonForward);
    directions->addWidget(ui->m_radioButtonReverse);
    line = row(grid, 7, ui->m_labelDirection);
    line->addWidget(ui->groupBox);
    closeRow(line);

    ui->m_labelWrap = named(new QLabel(this), "m_labelWrap");
    ui->m_checkBoxWrap = named(new QCheckBox(this), "m_checkBoxWrap");
    line = row(grid, 8, ui->m_labelWrap);
    line->addWidget(ui->m_checkBoxWrap);
    closeRow(line);

    ui->m_colorPickerButtons = named(new ZQColorPickerButtonsWidget(this), "m_colorPickerButtons");
    outer->addWidget(ui->m_colorPickerButtons);
    ui->m_colorPicker = named(new ZQColorPicker(this), "m_colorPicker");
    outer->addWidget(ui->m_colorPicker);

    ui->m_labelIntensity->setText(QString::fromLatin1(IntensityText));
    ui->m_labelBackgroundColor->setText(QString::fromLatin1(BackgroundText));
    ui->m_labelPulseColor->setText(QString::fromLatin1(PulseText));
    ui->m_labelDuration->setText(QString::fromLatin1(DurationText));
    ui->m_labelPulseWidth->setText(QString::fromLatin1(PulseWidthText));
    ui->m_labelForwardTailWidth->setText(QString::fromLatin1(ForwardTailText));
    ui->m_labelReverseTailWidth->setText(QString::fromLatin1(ReverseTailText));
    ui->m_labelDirection->setText(QString::fromLatin1(DirectionText));
    ui->m_labelWrap->setText(QString::fromLatin1(WrapText));
    ui->m_pushButtonRestoreBackground->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestorePulse->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestoreBackground->setToolTip(QString::fromLatin1(RestoreTooltip));
    ui->m_pushButtonRestorePulse->setToolTip(QString::fromLatin1(RestoreTooltip));
    ui->m_radioButtonForward->setText(QString::fromLatin1(ForwardText));
    ui->m_radioButtonReverse->setText(QString::fromLatin1(ReverseText));

    ui->m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    setUpRange(ui->m_spinBoxIntensity, ui->m_sliderIntensity, 0, 100, 100, QStringLiteral("%1% - %2%").arg(0).arg(100));
    ui->m_backgroundSwatch->setColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setSelected(false);
    ui->m_pulseSwatch->setColor(QColor(Qt::green));
    ui->m_pulseSwatch->setSelected(true);
    ui->m_timeEditDuration->setSecondCount(10);
    ui->m_timeEditDuration->setMaximumWidth(120);
    ui->m_timeEditDuration->setToolTip(QStringLiteral("%1 - %2").arg(EffectTimeEditWidget::secondsToString(MinSeconds),
                                                                     EffectTimeEditWidget::secondsToString(MaxSeconds)));
    setUpWidth(ui->m_spinBoxPulseWidth, 1);
    setUpWidth(ui->m_spinBoxForwardTailWidth, 0);
    setUpWidth(ui->m_spinBoxReverseTailWidth, 0);
    ui->m_radioButtonForward->setChecked(true);
    ui->m_radioButtonReverse->setChecked(false);
    ui->m_checkBoxWrap->setChecked(false);

    connect(ui->m_spinBoxIntensity, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderIntensity, &QSlider::setValue);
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

    ui->m_colorPicker->setColor(m_pulseColor, QString());
    ui->m_colorPicker->setOpacitySelectorEnabled(false);
    ui->m_colorPicker->setFullOpacity(true);
    ui->m_colorPicker->setColorComparisonsEnabled(true);
    ui->m_colorPickerButtons->setColorPicker(ui->m_colorPicker);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, true);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    connect(ui->m_colorPicker, &ZQColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this, &StreakWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &StreakWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this, &StreakWidget::handleComparisonColorChanged);
}

StreakWidget::~StreakWidget()
{
    delete ui;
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
    if (ui->m_spinBoxIntensity->value() != value) {
        const QSignalBlocker blocker(ui->m_spinBoxIntensity);
        ui->m_spinBoxIntensity->setValue(value);
    }
    emit signalEffectChanged();
}

void StreakWidget::handleBackgroundSelected()
{
    ui->m_pulseSwatch->setSelected(false);
    m_backgroundSelected = true;
    ui->m_colorPicker->setColorAndSelectMainPreview(m_backgroundColor, QString());
    ui->m_colorPicker->update();
}

void StreakWidget::handlePulseSelected()
{
    ui->m_backgroundSwatch->setSelected(false);
    m_backgroundSelected = false;
    ui->m_colorPicker->setColorAndSelectMainPreview(m_pulseColor, QString());
    ui->m_colorPicker->update();
}

void StreakWidget::handleRestoreBackground()
{
    m_backgroundColor = ZQColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setColor(QColor(Qt::black));
    ui->m_backgroundSwatch->setSelected(true);
    handleBackgroundSelected();
    emit signalEffectChanged();
}

void StreakWidget::handleRestorePulse()
{
    m_pulseColor = ZQColor(QColor(Qt::green));
    ui->m_pulseSwatch->setColor(QColor(Qt::green));
    ui->m_pulseSwatch->setSelected(true);
    handlePulseSelected();
    emit signalEffectChanged();
}

void StreakWidget::handleTimeEditBoxChanged()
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

void StreakWidget::handleTimeEditBoxEditingFinished()
{
    const int seconds = ui->m_timeEditDuration->readSecondCount();
    {
        const QSignalBlocker blocker(ui->m_timeEditDuration);
        ui->m_timeEditDuration->setSecondCount(seconds);
    }
    emit signalEffectChanged();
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
    if (m_backgroundSelected) {
        m_backgroundColor = color;
        ui->m_backgroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
    } else {
        m_pulseColor = color;
        ui->m_pulseSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
    }
    emit signalEffectChanged();
}

void StreakWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
