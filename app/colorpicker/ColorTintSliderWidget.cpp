/*
 * Keeps a vertical strip and a spin box on a displayed tint while m_colorTint holds the same tint
 * on the full scale. setColorTint converts from full to displayed scale; user changes go the other
 * way through toModelTint and are then emitted. The children's signals are blocked while they are
 * brought into line, so one user action gives one signal. Changes of temperature or intensity meet
 * in setColorTempAndIntensity, which rebuilds the strip's gradient.
 */
#include "ColorTintSliderWidget.h"

#include "ColorScreenRepresentation.h"
#include "ColorSliderUtils.h"
#include "TintPickerWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QtGlobal>

#include <cmath>

namespace ZQColorPickerLib {

namespace {

int roundHalfUp(double v)
{
    // Halves go upwards for both signs: 2.5 gives 3 and -2.5 gives -2. A plain int cast would cut
    // towards zero instead.
    return int(std::floor(v + 0.5));
}

} // namespace

ColorTintSliderWidget::ColorTintSliderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setupUi();
    ui->colorTintSpinBox->hide();
    ui->tintPickerWidget->setStyleSheet(QStringLiteral("color: rgb(%1, %2, %3)").arg(128).arg(128).arg(128));
    ui->colorTintSpinBox->setRange(m_minTint, m_maxTint);
    ui->tintPickerWidget->setRange(m_minTint, m_maxTint);
    setGradientBackground(ui->tintPickerWidget, Qt::white, Qt::white, Qt::white, 1.0);
    ui->colorTintSpinBox->setSingleStep(1);
    connect(ui->tintPickerWidget, &TintPickerWidget::tintChanged, this,
            &ColorTintSliderWidget::onTintPickerWidgetTintChanged);
    // This also resets m_colorTint: narrowing the range above clamped the spin box from -50 to
    // -10, and its connected slot stored the matching full-scale tint.
    setColorTint(0);
}

ColorTintSliderWidget::~ColorTintSliderWidget()
{
    // The widgets are children of this one and are deleted by Qt; only the pointer struct is freed
    // here.
    delete ui;
}

void ColorTintSliderWidget::setupUi()
{
    setObjectName(QStringLiteral("ColorTintSliderWidget"));
    resize(697, 419);
    setWindowTitle(tr("ColorTintSliderWidget"));
    ui->verticalLayout = new QVBoxLayout(this);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setSpacing(3);
    ui->verticalLayout->setContentsMargins(0, 0, 0, 0);

    ui->tintLabel = new QLabel(tr("Tint"), this);
    ui->tintLabel->setObjectName(QStringLiteral("tintLabel"));
    ui->tintLabel->setFont(ColorSliderUtils::labelFont());
    ui->tintLabel->setAlignment(Qt::AlignCenter);
    ui->tintLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->verticalLayout->addWidget(ui->tintLabel);

    ui->tintPickerWidget = new TintPickerWidget(this);
    ui->tintPickerWidget->setObjectName(QStringLiteral("tintPickerWidget"));
    ui->tintPickerWidget->setFixedWidth(35);
    ui->tintPickerWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    ui->tintPickerWidget->setFocusPolicy(Qt::StrongFocus);
    ui->verticalLayout->addWidget(ui->tintPickerWidget);

    ui->colorTintSpinBox = new QSpinBox(this);
    ui->colorTintSpinBox->setObjectName(QStringLiteral("colorTintSpinBox"));
    ui->colorTintSpinBox->setMinimumWidth(36);
    ui->colorTintSpinBox->setMaximumWidth(40);
    ui->colorTintSpinBox->setFocusPolicy(Qt::ClickFocus);
    // A wide temporary range that lets -50 be set below; the constructor narrows it to m_minTint
    // and m_maxTint.
    ui->colorTintSpinBox->setRange(-32767, 32767);
    ui->colorTintSpinBox->setSingleStep(100);
    ui->colorTintSpinBox->setValue(-50);
    ui->verticalLayout->addWidget(ui->colorTintSpinBox);

    // Connected after the initial setValue, so that -50 does not reach the slot.
    connect(ui->colorTintSpinBox, &QSpinBox::valueChanged, this,
            &ColorTintSliderWidget::on_colorTintSpinBox_valueChanged);
}

TintPickerWidget *ColorTintSliderWidget::tintPicker() const
{
    return ui->tintPickerWidget;
}

QSpinBox *ColorTintSliderWidget::spinBox() const
{
    return ui->colorTintSpinBox;
}

void ColorTintSliderWidget::setColorTint(int tint)
{
    blockInternalSignals(true);
    // The exact tint is kept and only the displayed value is rounded, so getColorTint returns what
    // was set.
    m_colorTint = tint;
    // With a full-scale maximum of 32767 and a displayed maximum of 10, a tint of 16384 gives
    // about 5.0002 and shows as 5. The cast keeps the ratio fractional.
    const int shown = roundHalfUp(m_maxTint * (double(tint) / ColorScreenRepresentation::getMaxTint()));
    ui->colorTintSpinBox->setValue(shown);
    ui->tintPickerWidget->setTint(shown);
    blockInternalSignals(false);
}

// Each side is scaled by its own end, so both ends of the displayed range land exactly on the
// full-scale ends even when they differ in size. With 32767 and 10 as maxima, 3 gives 9830.1 and
// so 9830; 0 stays 0.
int ColorTintSliderWidget::toModelTint(int shown) const
{
    if (shown <= 0)
        return roundHalfUp(ColorScreenRepresentation::getMinTint() * (double(shown) / m_minTint));
    return roundHalfUp(ColorScreenRepresentation::getMaxTint() * (double(shown) / m_maxTint));
}

void ColorTintSliderWidget::onTintPickerWidgetTintChanged(int tint)
{
    // Blocking the spin box stops its slot from emitting colorTintChanged a second time for the
    // same move.
    blockInternalSignals(true);
    ui->tintPickerWidget->setTint(tint);
    ui->colorTintSpinBox->setValue(tint);
    blockInternalSignals(false);
    // The children work in displayed units; the member and the signal need the full scale, so
    // conversion comes before the emit.
    m_colorTint = toModelTint(tint);
    emit colorTintChanged(m_colorTint);
}

void ColorTintSliderWidget::on_colorTintSpinBox_valueChanged(int value)
{
    blockInternalSignals(true);
    ui->tintPickerWidget->setTint(value);
    blockInternalSignals(false);
    m_colorTint = toModelTint(value);
    emit colorTintChanged(m_colorTint);
}

// Takes a displayed value, not a full-scale one, and stores and emits it without moving the strip
// or the spin box.
void ColorTintSliderWidget::eventColorTintChanged(int shown)
{
    m_colorTint = toModelTint(shown);
    emit colorTintChanged(m_colorTint);
}

// Stores the temperature but uses the intensity for this gradient only; setIntensity is what
// stores one, and a later setColorTemp goes back to that stored value.
void ColorTintSliderWidget::setColorTempAndIntensity(int cct, double intensity)
{
    m_colorTemp = cct;
    ColorScreenRepresentation *rep = ColorScreenRepresentation::instance();
    // The top end depends on the temperature, as the highest valid tint varies with it, while the
    // bottom end uses the fixed minimum. White in the middle marks zero tint.
    const QColor top = rep->getColorForCCTTint(cct, rep->getMaxValidTintForCCT(cct));
    const QColor bottom = rep->getColorForCCTTint(cct, ColorScreenRepresentation::getMinTint());
    setGradientBackground(ui->tintPickerWidget, top, Qt::white, bottom, intensity);
}

void ColorTintSliderWidget::setColorTemp(int cct)
{
    setColorTempAndIntensity(cct, m_intensity);
}

void ColorTintSliderWidget::setIntensity(double intensity)
{
    m_intensity = intensity;
    setColorTempAndIntensity(m_colorTemp, intensity);
}

QGradientStop ColorTintSliderWidget::getGradientStop(double position, QColor colour, double intensity) const
{
    return QGradientStop(position, ColorSliderUtils::dimmed(colour, intensity));
}

QGradientStops ColorTintSliderWidget::getGradientStops(QColor top, QColor middle, QColor bottom, double intensity) const
{
    return {getGradientStop(0.0, top, intensity), getGradientStop(0.5, middle, intensity),
            getGradientStop(1.0, bottom, intensity)};
}

void ColorTintSliderWidget::setGradientBackground(TintPickerWidget *picker, QColor top, QColor middle, QColor bottom,
                                                  double intensity)
{
    // Runs from top to bottom in unit coordinates that stretch with the device, so stop 0.0 is the
    // upper edge at any height.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::StretchToDeviceMode);
    gradient.setStops(getGradientStops(top, middle, bottom, intensity));
    picker->setGradient(gradient);
}

void ColorTintSliderWidget::setTintRange(int minimum, int maximum)
{
    if (minimum >= 0 || maximum <= 0) {
        qWarning("ColorTintSliderWidget::setTintRange: range %d to %d needs a negative minimum and a "
                 "positive maximum",
                 minimum, maximum);
        // Leaves before anything is changed, so members and children keep a matching range.
        return;
    }
    m_minTint = minimum;
    m_maxTint = maximum;
    // A narrower range can clamp the spin box, for example from 10 to 5, and its slot would then
    // overwrite m_colorTint and emit. The block leaves the full-scale tint as it was.
    blockInternalSignals(true);
    ui->colorTintSpinBox->setRange(minimum, maximum);
    blockInternalSignals(false);
    ui->tintPickerWidget->setRange(minimum, maximum);
}

// A single on/off switch without nesting: false lifts a block set by an outer caller too.
void ColorTintSliderWidget::blockInternalSignals(bool block)
{
    ui->colorTintSpinBox->blockSignals(block);
    ui->tintPickerWidget->blockSignals(block);
}

} // namespace ZQColorPickerLib
