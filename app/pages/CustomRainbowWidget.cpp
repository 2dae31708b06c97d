/*
 * Builds the form of a rainbow effect, with rows for intensity, palette, speed and width above a
 * color picker, and reads the settings straight from those widgets. Palette and picker are coupled
 * both ways: choosing a swatch loads its color into the picker, and a color changed in the picker
 * is written to the swatch being edited. Changes the palette list reports are passed on as
 * signalEffectChanged. The row, range and duration helpers are shared with the other effect code
 * through names not defined here.
 */
#include "CustomRainbowWidget.h"

#include "ColorListPicker.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

using ZQColorPickerLib::ZQColorPicker;

namespace {
const char *const PaletteText = "Palette";
const char *const WidthText = "Width";
const char *const RestoreText = "Restore";
const char *const RestoreTooltip = "Restore default colors";
} // namespace

// Eight colors joined by "|", the text form that the list's setText takes. It serves both as the
// starting palette and as what Restore brings back.
const QString CustomRainbowWidget::DefaultPalette =
    QStringLiteral("#ff0000|#ffa500|#ffff00|#00ff00|#00ffff|#0000ff|#a020f0|#ff00ff");

CustomRainbowWidget::CustomRainbowWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
{
    setObjectName(QStringLiteral("CustomRainbowWidget"));
    QGridLayout *grid = nullptr;
    QVBoxLayout *outer = createFormLayout(grid);

    addIntensityRow(grid, ui);

    ui->m_labelPalette = named(new QLabel(this), "m_labelPalette");
    ui->m_colorList = named(new ColorListPicker(this), "m_colorList");
    ui->m_pushButtonRestore = named(new QPushButton(this), "m_pushButtonRestore");
    QHBoxLayout *line = row(grid, 1, ui->m_labelPalette);
    line->addWidget(ui->m_colorList);
    line->addWidget(ui->m_pushButtonRestore);
    closeRow(line);
    ui->m_labelPalette->setText(QString::fromLatin1(PaletteText));
    ui->m_pushButtonRestore->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestore->setToolTip(QString::fromLatin1(RestoreTooltip));
    // The count limits are set before the palette text, so they already hold when the list
    // receives its colors.
    ui->m_colorList->m_minColorCount = MinColors;
    ui->m_colorList->m_maxColorCount = MaxColors;
    ui->m_colorList->setText(DefaultPalette);
    ui->m_colorList->setEditSwatchIndex(0);

    // The helper fills in the label and edit box passed last; the connections below need the box.
    addDurationRow(grid, 2, "Speed", "m_labelSpeed", "m_customWashTimeEditBox", MinSeconds, MaxSeconds,
                   ui->m_labelSpeed, ui->m_customWashTimeEditBox);

    ui->m_labelWidth = named(new QLabel(this), "m_labelWidth");
    ui->m_spinBoxWidth = named(new QSpinBox(this), "m_spinBoxWidth");
    ui->m_sliderWidth = named(new QSlider(Qt::Horizontal, this), "m_sliderWidth");
    line = row(grid, 3, ui->m_labelWidth);
    line->addWidget(ui->m_spinBoxWidth);
    line->addWidget(ui->m_sliderWidth);
    closeRow(line);
    ui->m_labelWidth->setText(QString::fromLatin1(WidthText));
    setUpRange(ui->m_spinBoxWidth, ui->m_sliderWidth, 0, 100, 0, QStringLiteral("%1 - %2").arg(0).arg(100));

    // The picker starts with color 0, the swatch selected for editing above, so both agree from
    // the start. The list must have its palette by now.
    addColorPicker(outer, ZQColor(ui->m_colorList->getOneColor(0)), ui);
    ui->m_colorPicker->setMinimumHeight(480);
    outer->addItem(new QSpacerItem(10, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The connections come after the starting values are set, so building the form does not run
    // these handlers.
    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &CustomRainbowWidget::handleIntensitySliderChanged);
    connect(ui->m_colorList, &ColorListPicker::editColor, this, &CustomRainbowWidget::handleEditColorChanged);
    connect(ui->m_colorList, &ColorListPicker::colorCountChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(ui->m_colorList, &ColorListPicker::colorChanged, this, &CustomRainbowWidget::handlePaletteChanged);
    connect(ui->m_pushButtonRestore, &QPushButton::clicked, this, &CustomRainbowWidget::handleRestore);
    // Qt emits textEdited for typing only, not for setText, so a handler that rewrites the text
    // does not call itself again.
    connect(ui->m_customWashTimeEditBox, &QLineEdit::textEdited, this, &CustomRainbowWidget::handleTimeEditBoxChanged);
    connect(ui->m_customWashTimeEditBox, &QLineEdit::editingFinished, this,
            &CustomRainbowWidget::handleTimeEditBoxEditingFinished);
    // Spin box and slider drive each other. Entering 40 moves the slider to 40, whose handler
    // brings 40 back to the box; the loop ends there because Qt emits valueChanged only when the
    // value differs.
    connect(ui->m_spinBoxWidth, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderWidth, &QSlider::setValue);
    connect(ui->m_sliderWidth, &QSlider::valueChanged, this, &CustomRainbowWidget::handleWidthSliderChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this,
            &CustomRainbowWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &CustomRainbowWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this,
            &CustomRainbowWidget::handleComparisonColorChanged);
}

CustomRainbowWidget::~CustomRainbowWidget()
{
    // Frees only what the constructor allocated with new Form; the widgets created with this as
    // parent are destroyed later by Qt as its children.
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
    followSlider(ui->m_spinBoxIntensity, value);
}

void CustomRainbowWidget::handleWidthSliderChanged(int value)
{
    followSlider(ui->m_spinBoxWidth, value);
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
    // Read after the palette is replaced, so the picker gets the restored color and not the old
    // one. With swatch index 2, that is #ffff00.
    showInPicker(ui->m_colorPicker, ZQColor(ui->m_colorList->getOneColor(ui->m_colorList->editSwatchIndex())));
}

void CustomRainbowWidget::handleTimeEditBoxChanged()
{
    // Runs on every keystroke, while the rewriting of the text waits for editingFinished, when
    // Return is pressed or focus leaves.
    keepDurationInRange(ui->m_customWashTimeEditBox, MinSeconds, MaxSeconds);
}

void CustomRainbowWidget::handleTimeEditBoxEditingFinished()
{
    rewriteDuration(ui->m_customWashTimeEditBox);
}

void CustomRainbowWidget::handleEditColorChanged(QString text)
{
    showInPicker(ui->m_colorPicker, ZQColor(text));
}

// The picker's half of the coupling: only the color's own name reaches the swatch being edited,
// and the name passed along is dropped.
void CustomRainbowWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    ui->m_colorList->editColorChanged(color.aName());
}

// Treated exactly like the main color, so whichever of the two changed last is what the swatch
// holds.
void CustomRainbowWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
