#include "CustomRainbowWidget.h"

#include "ColorListPicker.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;

namespace {
const char *const IntensityText = "Intensity";
const char *const PaletteText = "Palette";
const char *const SpeedText = "Speed";
const char *const WidthText = "Width";
const char *const RestoreText = "Restore";
const char *const RestoreTooltip = "Restore default colors";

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

const QString CustomRainbowWidget::DefaultPalette =
    QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff");

CustomRainbowWidget::CustomRainbowWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
{
    setObjectName(QStringLiteral("CustomRainbowWidget"));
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

    ui->m_labelPalette = named(new QLabel(this), "m_labelPalette");
    ui->m_colorList = named(new ColorListPicker(this), "m_colorList");
    ui->m_pushButtonRestore = named(new QPushButton(this), "m_pushButtonRestore");
    line = row(grid, 1, ui->m_labelPalette);
    line->addWidget(ui->m_colorList);
    line->addWidget(ui->m_pushButtonRestore);
    closeRow(line);

    ui->m_labelSpeed = named(new QLabel(this), "m_labelSpeed");
    ui->m_customWashTimeEditBox = named(new EffectTimeEditWidget(this, MinSeconds), "m_customWashTimeEditBox");
    line = row(grid, 2, ui->m_labelSpeed);
    line->addWidget(ui->m_customWashTimeEditBox);
    closeRow(line);

    ui->m_labelWidth = named(new QLabel(this), "m_labelWidth");
    ui->m_spinBoxWidth = named(new QSpinBox(this), "m_spinBoxWidth");
    ui->m_sliderWidth = named(new QSlider(Qt::Horizontal, this), "m_sliderWidth");
    line = row(grid, 3, ui->m_labelWidth);
    line->addWidget(ui->m_spinBoxWidth);
    line->addWidget(ui->m_sliderWidth);
    closeRow(line);

    ui->m_colorPickerButtons = named(new ZQColorPickerButtonsWidget(this), "m_colorPickerButtons");
    outer->addWidget(ui->m_colorPickerButtons);
    ui->m_colorPicker = named(new ZQColorPicker(this), "m_colorPicker");
    outer->addWidget(ui->m_colorPicker);
    outer->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    ui->m_labelIntensity->setText(QString::fromLatin1(IntensityText));
    ui->m_labelPalette->setText(QString::fromLatin1(PaletteText));
    ui->m_labelSpeed->setText(QString::fromLatin1(SpeedText));
    ui->m_labelWidth->setText(QString::fromLatin1(WidthText));
    ui->m_pushButtonRestore->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestore->setToolTip(QString::fromLatin1(RestoreTooltip));

    ui->m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    setUpRange(ui->m_spinBoxIntensity, ui->m_sliderIntensity, 0, 100, 100, QStringLiteral("%1% - %2%").arg(0).arg(100));
    ui->m_colorList->m_minColorCount = MinColors;
    ui->m_colorList->m_maxColorCount = MaxColors;
    ui->m_colorList->setText(DefaultPalette);
    ui->m_colorList->setEditSwatchIndex(0);
    ui->m_customWashTimeEditBox->setSecondCount(10);
    ui->m_customWashTimeEditBox->setMaximumWidth(120);
    ui->m_colorPicker->setMinimumHeight(480);
    ui->m_customWashTimeEditBox->setToolTip(QStringLiteral("%1 - %2").arg(
        EffectTimeEditWidget::secondsToString(MinSeconds), EffectTimeEditWidget::secondsToString(MaxSeconds)));
    setUpRange(ui->m_spinBoxWidth, ui->m_sliderWidth, 0, 100, 0, QStringLiteral("%1 - %2").arg(0).arg(100));

    ui->m_colorPicker->setColor(ZQColor(ui->m_colorList->getOneColor(0)), QString());
    ui->m_colorPicker->setOpacitySelectorEnabled(false);
    ui->m_colorPicker->setFullOpacity(true);
    ui->m_colorPicker->setColorComparisonsEnabled(true);
    ui->m_colorPickerButtons->setColorPicker(ui->m_colorPicker);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, true);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    connect(ui->m_spinBoxIntensity, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderIntensity, &QSlider::setValue);
    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &CustomRainbowWidget::handleIntensitySliderChanged);
    connect(ui->m_colorList, &ColorListPicker::editColor, this, &CustomRainbowWidget::handleEditColorChanged);
    connect(ui->m_colorList, &ColorListPicker::colorCountChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(ui->m_colorList, &ColorListPicker::colorChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(ui->m_pushButtonRestore, &QPushButton::clicked, this, &CustomRainbowWidget::handleRestore);
    connect(ui->m_customWashTimeEditBox, &QLineEdit::textEdited, this, &CustomRainbowWidget::handleTimeEditBoxChanged);
    connect(ui->m_customWashTimeEditBox, &QLineEdit::editingFinished, this,
            &CustomRainbowWidget::handleTimeEditBoxEditingFinished);
    connect(ui->m_spinBoxWidth, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderWidth, &QSlider::setValue);
    connect(ui->m_sliderWidth, &QSlider::valueChanged, this, &CustomRainbowWidget::handleWidthSliderChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this,
            &CustomRainbowWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &CustomRainbowWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this,
            &CustomRainbowWidget::handleComparisonColorChanged);
}

CustomRainbowWidget::~CustomRainbowWidget()
{
    delete ui;
}

QString CustomRainbowWidget::getPalette() const
{
    return ui->m_colorList->text();
}

int CustomRainbowWidget::getSpeed() const
{
    return ui->m_customWashTimeEditBox->readSecondCount();
}

int CustomRainbowWidget::getWidth() const
{
    return ui->m_spinBoxWidth->value();
}

int CustomRainbowWidget::getIntensity()
{
    return ui->m_spinBoxIntensity->value();
}

void CustomRainbowWidget::setColorItemClicked(ZQColor color, QString name)
{
    ui->m_colorPicker->setColor(color, name);
}

void CustomRainbowWidget::handleIntensitySliderChanged(int value)
{
    if (ui->m_spinBoxIntensity->value() != value) {
        const QSignalBlocker blocker(ui->m_spinBoxIntensity);
        ui->m_spinBoxIntensity->setValue(value);
    }
    emit signalEffectChanged();
}

void CustomRainbowWidget::handleWidthSliderChanged(int value)
{
    if (ui->m_spinBoxWidth->value() != value) {
        const QSignalBlocker blocker(ui->m_spinBoxWidth);
        ui->m_spinBoxWidth->setValue(value);
    }
    emit signalEffectChanged();
}

void CustomRainbowWidget::handleColorChanged(ZQColor color)
{
    ui->m_colorList->editColorChanged(color.aName());
}

void CustomRainbowWidget::handlePaletteChanged()
{
    emit signalEffectChanged();
}

void CustomRainbowWidget::handleRestore()
{
    ui->m_colorList->setText(DefaultPalette);
    const ZQColor first(ui->m_colorList->getOneColor(ui->m_colorList->editSwatchIndex()));
    ui->m_colorPicker->setColorAndSelectMainPreview(first, QString());
    ui->m_colorPicker->update();
}

void CustomRainbowWidget::handleTimeEditBoxChanged()
{
    const int seconds = ui->m_customWashTimeEditBox->readSecondCount();
    if (seconds >= MinSeconds && seconds <= MaxSeconds) {
        emit signalEffectChanged();
        return;
    }
    {
        const QSignalBlocker blocker(ui->m_customWashTimeEditBox);
        ui->m_customWashTimeEditBox->setSecondCount(seconds > MaxSeconds ? MaxSeconds : MinSeconds);
    }
    emit signalEffectChanged();
}

void CustomRainbowWidget::handleTimeEditBoxEditingFinished()
{
    const int seconds = ui->m_customWashTimeEditBox->readSecondCount();
    {
        const QSignalBlocker blocker(ui->m_customWashTimeEditBox);
        ui->m_customWashTimeEditBox->setSecondCount(seconds);
    }
    emit signalEffectChanged();
}

void CustomRainbowWidget::handleEditColorChanged(QString text)
{
    ui->m_colorPicker->setColorAndSelectMainPreview(ZQColor(text), QString());
    ui->m_colorPicker->update();
}

void CustomRainbowWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    ui->m_colorList->editColorChanged(color.aName());
}

void CustomRainbowWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
