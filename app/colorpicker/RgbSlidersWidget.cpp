/*
 * Edits a colour as three 8-bit channels, each on a row with a slider, a spin box and a percent
 * label. setColor splits a colour into m_red, m_green and m_blue and fills the rows with their
 * signals blocked, so no row slot runs. A user's change goes from the control's slot to
 * rowChanged, with the row's other control, label and channel; eventColorChanged builds the
 * outgoing colour from the three channels.
 */
#include "RgbSlidersWidget.h"

#include "SliderRowBuilder.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>

namespace ZQColorPickerLib {

RgbSlidersWidget::RgbSlidersWidget(QWidget *parent)
    : ColorSlidersWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("RgbSlidersWidget"));
    setWindowTitle(tr("RgbSlidersWidget"));
    QBoxLayout *layout = SliderRowBuilder::panelLayout(this);
    const QString full = tr("100.0%");
    // Each row gives back its label, slider, spin box and percent label; the assignment below
    // lists them in that order, row by row, and must match the member order of Ui.
    auto red = SliderRowBuilder::addRow(this, layout, QStringLiteral("red"), tr("R:"), tr("Red"), 255,
                                        QStringLiteral("redPercentLabel"), full);
    auto green = SliderRowBuilder::addRow(this, layout, QStringLiteral("green"), tr("G:"), tr("Green"), 255,
                                          QStringLiteral("greenPercentLabel"), full);
    auto blue = SliderRowBuilder::addRow(this, layout, QStringLiteral("blue"), tr("B:"), tr("Blue"), 255,
                                         QStringLiteral("bluePercentLabel"), full);
    *ui = {red.label,     red.slider,       red.spinBox, red.rightLabel, green.label,  green.slider,
           green.spinBox, green.rightLabel, blue.label,  blue.slider,    blue.spinBox, blue.rightLabel};

    connect(ui->redSlider, &QSlider::valueChanged, this, &RgbSlidersWidget::onRedSliderChanged);
    connect(ui->greenSlider, &QSlider::valueChanged, this, &RgbSlidersWidget::onGreenSliderChanged);
    connect(ui->blueSlider, &QSlider::valueChanged, this, &RgbSlidersWidget::onBlueSliderChanged);
    connect(ui->redSpinBox, &QSpinBox::valueChanged, this, &RgbSlidersWidget::onRedSpinBoxChanged);
    connect(ui->greenSpinBox, &QSpinBox::valueChanged, this, &RgbSlidersWidget::onGreenSpinBoxChanged);
    connect(ui->blueSpinBox, &QSpinBox::valueChanged, this, &RgbSlidersWidget::onBlueSpinBoxChanged);
    setColor(ZQColor(Qt::white));
}

RgbSlidersWidget::~RgbSlidersWidget()
{
    delete ui;
}

void RgbSlidersWidget::setColor(ZQColor color)
{
    // Channel fractions of 0 to 1 become 0 to 255, rounded: 0.5 gives 127.5 and so 128.
    m_red = qRound(color.redF() * 255);
    m_green = qRound(color.greenF() * 255);
    m_blue = qRound(color.blueF() * 255);

    // Unblocked, the first setValue that changes a value would run a row slot while the other rows
    // still show the old colour.
    blockInternalSignals(true);
    ui->redSpinBox->setValue(m_red);
    ui->greenSpinBox->setValue(m_green);
    ui->blueSpinBox->setValue(m_blue);
    ui->redSlider->setValue(m_red);
    ui->greenSlider->setValue(m_green);
    ui->blueSlider->setValue(m_blue);
    ui->redPercentLabel->setText(getPercentString(m_red));
    ui->greenPercentLabel->setText(getPercentString(m_green));
    ui->bluePercentLabel->setText(getPercentString(m_blue));
    blockInternalSignals(false);
}

void RgbSlidersWidget::blockInternalSignals(bool block)
{
    // A control left out of this list would still fire its slot during setColor.
    blockSignalsOf({ui->redSlider, ui->greenSlider, ui->blueSlider, ui->redSpinBox, ui->greenSpinBox, ui->blueSpinBox},
                   block);
}

void RgbSlidersWidget::eventColorChanged()
{
    // Opaque with profile id 0, whatever alpha or profile the colour given to setColor had, as
    // only the three channels are kept.
    emit colorChanged(ZQColor::fromRgb8(m_red, m_green, m_blue, 255, ColorUtils::TintlockProfileID(0)));
}

void RgbSlidersWidget::onRedSliderChanged(int value)
{
    // Null stands for the control that sent the change, which has the value already: the slider
    // slots pass null for the slider, the spin box slots for the spin box.
    rowChanged(nullptr, ui->redSpinBox, ui->redPercentLabel, m_red, value);
}

void RgbSlidersWidget::onGreenSliderChanged(int value)
{
    rowChanged(nullptr, ui->greenSpinBox, ui->greenPercentLabel, m_green, value);
}

void RgbSlidersWidget::onBlueSliderChanged(int value)
{
    rowChanged(nullptr, ui->blueSpinBox, ui->bluePercentLabel, m_blue, value);
}

void RgbSlidersWidget::onRedSpinBoxChanged(int value)
{
    rowChanged(ui->redSlider, nullptr, ui->redPercentLabel, m_red, value);
}

void RgbSlidersWidget::onGreenSpinBoxChanged(int value)
{
    rowChanged(ui->greenSlider, nullptr, ui->greenPercentLabel, m_green, value);
}

void RgbSlidersWidget::onBlueSpinBoxChanged(int value)
{
    rowChanged(ui->blueSlider, nullptr, ui->bluePercentLabel, m_blue, value);
}

} // namespace ZQColorPickerLib
