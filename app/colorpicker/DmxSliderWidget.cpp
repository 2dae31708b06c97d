/*
 * Keeps a vertical slider and a spin box on the same channel level and reports user changes as a
 * single signal. Whichever control the user moves updates the other with its signals blocked, then
 * valueChanged is emitted. setSliderValue blocks both controls, so changes made by code stay
 * silent. The spin box is the one read back by getValue, so it must be up to date before anything
 * is emitted.
 */
#include "DmxSliderWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ZQColorPickerLib {

namespace {

// Centres one control between two expanding spacers.
void addCentred(QVBoxLayout *column, QWidget *control)
{
    // Created without a parent; addLayout passes ownership to the column.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(control);
    row->addStretch();
    column->addLayout(row);
}

} // namespace

DmxSliderWidget::DmxSliderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("DmxSliderWidget"));
    setWindowTitle(tr("Form"));
    setMinimumWidth(82);

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ui->widget = new QWidget(this);
    ui->widget->setObjectName(QStringLiteral("widget"));
    ui->widget->setMinimumWidth(80);
    ui->widget->setMaximumWidth(100);
    outer->addWidget(ui->widget);

    auto *column = new QVBoxLayout(ui->widget);
    column->setSpacing(3);
    column->setContentsMargins(0, 0, 0, 0);

    // The text is a placeholder until setSliderName is called.
    ui->dmxSliderLabel = new QLabel(tr("Red"), ui->widget);
    ui->dmxSliderLabel->setObjectName(QStringLiteral("dmxSliderLabel"));
    ui->dmxSliderLabel->setMinimumWidth(60);
    ui->dmxSliderLabel->setAlignment(Qt::AlignCenter);

    ui->dmxSlider = new QSlider(Qt::Vertical, ui->widget);
    ui->dmxSlider->setObjectName(QStringLiteral("dmxSlider"));
    // Slider and spin box need the same range, or one would clamp a value that the other accepts
    // and they would drift apart.
    ui->dmxSlider->setRange(0, 255);
    // Tab passes over the slider and the keyboard goes to the spin box, which is also the focus
    // proxy.
    ui->dmxSlider->setFocusPolicy(Qt::ClickFocus);

    ui->dmxSpinBox = new QSpinBox(ui->widget);
    ui->dmxSpinBox->setObjectName(QStringLiteral("dmxSpinBox"));
    ui->dmxSpinBox->setRange(0, 255);
    ui->dmxSpinBox->setMinimumWidth(60);
    ui->dmxSpinBox->setMaximumWidth(65);

    addCentred(column, ui->dmxSliderLabel);
    addCentred(column, ui->dmxSlider);
    addCentred(column, ui->dmxSpinBox);
    setFocusProxy(ui->dmxSpinBox);

    connect(ui->dmxSlider, &QSlider::valueChanged, this, &DmxSliderWidget::onSliderChanged);
    connect(ui->dmxSpinBox, &QSpinBox::valueChanged, this, &DmxSliderWidget::onSpinBoxChanged);
}

DmxSliderWidget::~DmxSliderWidget()
{
    // Frees only the struct of pointers; the controls are child widgets and Qt deletes them with
    // their parent.
    delete ui;
}

void DmxSliderWidget::setSliderName(const QString &name)
{
    ui->dmxSliderLabel->setText(name);
}

QString DmxSliderWidget::sliderName() const
{
    return ui->dmxSliderLabel->text();
}

// Both controls clamp alike, so 300 shows as 255 in each. Signals are unblocked at the end even if
// the caller had blocked them beforehand.
void DmxSliderWidget::setSliderValue(int value)
{
    blockInternalSignals(true);
    ui->dmxSpinBox->setValue(value);
    ui->dmxSlider->setValue(value);
    blockInternalSignals(false);
}

int DmxSliderWidget::getValue() const
{
    return ui->dmxSpinBox->value();
}

void DmxSliderWidget::blockInternalSignals(bool block)
{
    ui->dmxSlider->blockSignals(block);
    ui->dmxSpinBox->blockSignals(block);
}

void DmxSliderWidget::applyAppStyle()
{
    // The style still belongs to the application, since setStyle does not take ownership.
    ui->dmxSpinBox->setStyle(QApplication::style());
}

void DmxSliderWidget::onSliderChanged(int value)
{
    // Without the block the spin box would call onSpinBoxChanged and valueChanged would be emitted
    // twice. The spin box is set before the emit because listeners read the level through
    // getValue.
    ui->dmxSpinBox->blockSignals(true);
    ui->dmxSpinBox->setValue(value);
    ui->dmxSpinBox->blockSignals(false);
    emit valueChanged(value);
}

void DmxSliderWidget::onSpinBoxChanged(int value)
{
    // The same guard in the other direction, keeping the slider from answering with a signal of
    // its own.
    ui->dmxSlider->blockSignals(true);
    ui->dmxSlider->setValue(value);
    ui->dmxSlider->blockSignals(false);
    emit valueChanged(value);
}

} // namespace ZQColorPickerLib
