/*
 * Keeps a slider and a spin box in step on one value. Either control's valueChanged lands in its
 * own slot, which copies the value to the other control and the percent label, stores it in
 * m_opacity and only then emits opacityChanged. Both controls are signal-blocked during the copy,
 * so the partner's change does not come back as a second report.
 */
#include "OpacitySliderWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ZQColorPickerLib {

OpacitySliderWidget::OpacitySliderWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui)
{
    setObjectName(QStringLiteral("OpacitySliderWidget"));
    setWindowTitle(tr("OpacitySliderWidget"));

    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(6, 0, 6, 0);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    outer->addLayout(row);

    ui->opacityLabel = new QLabel(tr("Opacity:"), this);
    ui->opacityLabel->setObjectName(QStringLiteral("opacityLabel"));
    ui->opacityLabel->setToolTip(tr("Opacity"));
    ui->opacityLabel->setMinimumWidth(56);
    ui->opacityLabel->setMaximumWidth(58);

    ui->opacitySlider = new QSlider(Qt::Horizontal, this);
    ui->opacitySlider->setObjectName(QStringLiteral("opacitySlider"));
    ui->opacitySlider->setRange(0, 255);
    ui->opacitySlider->setValue(255);
    ui->opacitySlider->setMinimumWidth(55);
    ui->opacitySlider->setTickPosition(QSlider::NoTicks);
    ui->opacitySlider->setFocusPolicy(Qt::ClickFocus);
    ui->opacitySlider->setCursor(Qt::ArrowCursor);
    ui->opacitySlider->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    ui->opacitySpinBox = new QSpinBox(this);
    ui->opacitySpinBox->setObjectName(QStringLiteral("opacitySpinBox"));
    ui->opacitySpinBox->setRange(0, 255);
    ui->opacitySpinBox->setFixedWidth(62);

    ui->opacityPercentLabel = new QLabel(this);
    ui->opacityPercentLabel->setObjectName(QStringLiteral("opacityPercentLabel"));
    ui->opacityPercentLabel->setFixedWidth(58);

    row->addWidget(ui->opacityLabel);
    row->addWidget(ui->opacitySlider);
    row->addWidget(ui->opacitySpinBox);
    row->addWidget(ui->opacityPercentLabel);

    connect(ui->opacitySlider, &QSlider::valueChanged, this, &OpacitySliderWidget::onOpacitySliderChanged);
    connect(ui->opacitySpinBox, &QSpinBox::valueChanged, this, &OpacitySliderWidget::onOpacitySpinBoxChanged);
    // The spin box still stands at 0 and the percent label is blank; this fills both. It runs
    // after the connects but blocks the controls, so no slot fires.
    setOpacity(255);
}

OpacitySliderWidget::~OpacitySliderWidget()
{
    // Ui holds only pointers; the widgets are children of this one and Qt deletes them.
    delete ui;
}

void OpacitySliderWidget::setOpacity(int opacity)
{
    blockInternalSignals(true);
    m_opacity = opacity;
    ui->opacitySpinBox->setValue(opacity);
    ui->opacitySlider->setValue(opacity);
    ui->opacityPercentLabel->setText(getPercentString(opacity));
    blockInternalSignals(false);
}

QString OpacitySliderWidget::getPercentString(int value) const
{
    // One decimal place: 128 gives 50.196, shown as 50.2%, and 255 gives 100.0%.
    return QStringLiteral("%1%").arg(value / 255.0 * 100.0, 0, 'f', 1);
}

void OpacitySliderWidget::blockInternalSignals(bool block)
{
    // QObject keeps a flag, not a count, so calls do not nest: the first false unblocks, however
    // many trues came before.
    ui->opacitySpinBox->blockSignals(block);
    ui->opacitySlider->blockSignals(block);
}

void OpacitySliderWidget::eventOpacityChanged()
{
    emit opacityChanged(m_opacity);
}

void OpacitySliderWidget::onOpacitySliderChanged(int value)
{
    blockInternalSignals(true);
    ui->opacitySpinBox->setValue(value);
    ui->opacityPercentLabel->setText(getPercentString(value));
    m_opacity = value;
    blockInternalSignals(false);
    // Comes last so that a listener reads the new value from getOpacity and may call setOpacity,
    // with the controls already unblocked.
    eventOpacityChanged();
}

void OpacitySliderWidget::onOpacitySpinBoxChanged(int value)
{
    blockInternalSignals(true);
    ui->opacitySlider->setValue(value);
    ui->opacityPercentLabel->setText(getPercentString(value));
    m_opacity = value;
    blockInternalSignals(false);
    eventOpacityChanged();
}

} // namespace ZQColorPickerLib
