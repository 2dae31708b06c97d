/*
 * Builds an editor for one colour and an intensity in percent, and reports edits through
 * signalEffectChanged. The colour lives in m_color, written by setColor and by the handlers of the
 * picker's signals, while the swatch shows a screen version of it. The intensity has no field of
 * its own: the spin box holds it. Edits in the spin box travel through the slider, so one handler
 * reports both controls.
 */
#include "FixedColorWidget.h"

#include "ColorSwatchWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"
#include "ZQColorPickerUtils.h"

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
using ZQColorPickerLib::ZQColorPickerUtils;

namespace {
const char *const IntensityText = "Intensity";
const char *const ColorText = "Color";
const char *const RestoreText = "Restore";
const char *const RestoreTooltip = "Restore default color";
} // namespace

const QString FixedColorWidget::DefaultColor = QStringLiteral("#ff0000");

FixedColorWidget::FixedColorWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , ui(new Form)
    , m_color(DefaultColor)
{
    setObjectName(QStringLiteral("FixedColorWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    outer->addLayout(grid);

    ui->m_labelIntensity = new QLabel(this);
    ui->m_labelIntensity->setObjectName(QStringLiteral("m_labelIntensity"));
    ui->m_spinBoxIntensity = new QSpinBox(this);
    ui->m_spinBoxIntensity->setObjectName(QStringLiteral("m_spinBoxIntensity"));
    ui->m_sliderIntensity = new QSlider(Qt::Horizontal, this);
    ui->m_sliderIntensity->setObjectName(QStringLiteral("m_sliderIntensity"));
    QHBoxLayout *intensity = row(grid, 0, ui->m_labelIntensity);
    intensity->addWidget(ui->m_spinBoxIntensity);
    intensity->addWidget(ui->m_sliderIntensity);
    intensity->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    ui->m_labelColor = new QLabel(this);
    ui->m_labelColor->setObjectName(QStringLiteral("m_labelColor"));
    ui->m_colorSwatch = new ColorSwatchWidget(this);
    ui->m_colorSwatch->setObjectName(QStringLiteral("m_colorSwatch"));
    ui->m_pushButtonRestore = new QPushButton(this);
    ui->m_pushButtonRestore->setObjectName(QStringLiteral("m_pushButtonRestore"));
    QHBoxLayout *color = row(grid, 1, ui->m_labelColor);
    color->addWidget(ui->m_colorSwatch);
    color->addWidget(ui->m_pushButtonRestore);
    color->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));

    ui->m_colorPickerButtons = new ZQColorPickerButtonsWidget(this);
    ui->m_colorPickerButtons->setObjectName(QStringLiteral("m_colorPickerButtons"));
    outer->addWidget(ui->m_colorPickerButtons);
    ui->m_colorPicker = new ZQColorPicker(this);
    ui->m_colorPicker->setObjectName(QStringLiteral("m_colorPicker"));
    outer->addWidget(ui->m_colorPicker);

    ui->m_labelIntensity->setText(QString::fromLatin1(IntensityText));
    ui->m_labelColor->setText(QString::fromLatin1(ColorText));
    ui->m_pushButtonRestore->setText(QString::fromLatin1(RestoreText));
    ui->m_pushButtonRestore->setToolTip(QString::fromLatin1(RestoreTooltip));
    ui->m_spinBoxIntensity->setSuffix(QStringLiteral("%"));
    // The two arg() calls fill the markers in turn, which gives the text "0% - 100%".
    setUpRange(ui->m_spinBoxIntensity, ui->m_sliderIntensity, 0, 100, 100, QStringLiteral("%1% - %2%").arg(0).arg(100));
    // The swatch gets a converted colour for the screen; m_color keeps the unconverted one, and
    // that is what getColor() returns.
    ui->m_colorSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(m_color));
    // With a single colour to edit there is nothing to switch between, so the swatch is marked
    // once and its selection is not connected to anything here.
    ui->m_colorSwatch->setSelected(true);

    ui->m_colorPicker->setOpacitySelectorEnabled(false);
    ui->m_colorPicker->setFullOpacity(true);
    ui->m_colorPicker->setColorComparisonsEnabled(true);
    ui->m_colorPicker->setColor(m_color, QString());
    ui->m_colorPickerButtons->setColorPicker(ui->m_colorPicker);
    ui->m_colorPickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    // These connections come after the starting values, so setting those up does not run the
    // handlers below. Only the spin box to slider direction is connected directly; the way back is
    // in handleIntensitySliderChanged.
    connect(ui->m_spinBoxIntensity, qOverload<int>(&QSpinBox::valueChanged), ui->m_sliderIntensity, &QSlider::setValue);
    connect(ui->m_sliderIntensity, &QSlider::valueChanged, this, &FixedColorWidget::handleIntensitySliderChanged);
    connect(ui->m_pushButtonRestore, &QPushButton::clicked, this, &FixedColorWidget::handleRestore);
    connect(ui->m_colorPicker, &ZQColorPicker::colorAddedToFavorites, this, &StandardEffectWidget::handleAddToFavorites);
    // Passed on signal to signal, so the owner of this widget can react without knowing the
    // picker.
    connect(ui->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this,
            &FixedColorWidget::clearPreviousColorSelection);
    connect(ui->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &FixedColorWidget::handleMainColorChanged);
    connect(ui->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this,
            &FixedColorWidget::handleComparisonColorChanged);
}

FixedColorWidget::~FixedColorWidget()
{
    // Frees only the struct of pointers. The widgets in it are children of this widget, and Qt
    // deletes them with it.
    delete ui;
}

int FixedColorWidget::getIntensity()
{
    return ui->m_spinBoxIntensity->value();
}

void FixedColorWidget::setColorItemClicked(ZQColor color, QString name)
{
    ui->m_colorPicker->setColor(color, name);
}

// Stores the colour before the picker is told, so a listener to either signal already finds the
// new value in getColor(). The swatch is not touched here; it is recoloured in
// handleMainColorChanged when the picker reports a main colour.
void FixedColorWidget::setColor(ZQColor color)
{
    m_color = color;
    ui->m_colorPicker->setColorAndSelectMainPreview(color, QString());
    ui->m_colorPicker->update();
    emit signalEffectChanged();
}

// Runs for both controls. Typing 40 moves the slider to 40, and this handler then finds the spin
// box already there and only reports the change. Dragging the slider to 40 finds the spin box at
// its old value and has to bring it along first.
void FixedColorWidget::handleIntensitySliderChanged(int value)
{
    if (ui->m_spinBoxIntensity->value() != value) {
        // Keeps the spin box from sending the value back to the slider it has just come from. The
        // block ends with this scope.
        const QSignalBlocker blocker(ui->m_spinBoxIntensity);
        ui->m_spinBoxIntensity->setValue(value);
    }
    emit signalEffectChanged();
}

// Brings back the colour only; the intensity stays as the user set it.
void FixedColorWidget::handleRestore()
{
    setColor(ZQColor(DefaultColor));
}

void FixedColorWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    m_color = color;
    ui->m_colorSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(m_color));
    // Sent last, when both the colour and the swatch are up to date.
    emit signalEffectChanged();
}

// A picked comparison colour becomes the effect's colour just as a main colour does.
void FixedColorWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
