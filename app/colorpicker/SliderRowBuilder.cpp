/*
 * Lays out the rows of a slider panel. panelLayout gives the panel its vertical layout once, then
 * each addRow call appends one horizontal row to it and hands back the widgets it made. Those
 * widgets are children of the panel, so Qt deletes them with it and the returned Row owns nothing.
 */
#include "SliderRowBuilder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ZQColorPickerLib {

QBoxLayout *SliderRowBuilder::panelLayout(QWidget *panel)
{
    panel->resize(304, 96);
    auto *layout = new QVBoxLayout(panel);
    layout->setSpacing(0);
    layout->setContentsMargins(6, 0, 6, 0);
    return layout;
}

SliderRowBuilder::Row SliderRowBuilder::addRow(QWidget *panel, QBoxLayout *layout, const QString &name,
                                               const QString &text, const QString &toolTip, int maximum,
                                               const QString &rightName, const QString &rightText)
{
    Row r;
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    layout->addLayout(row);

    r.label = new QLabel(text, panel);
    // Object names grow from name: "red" gives redLabel, redSlider and redSpinBox, while the right
    // label takes rightName unchanged.
    r.label->setObjectName(name + QStringLiteral("Label"));
    r.label->setToolTip(toolTip);
    r.label->setMinimumWidth(14);

    r.slider = new QSlider(Qt::Horizontal, panel);
    r.slider->setObjectName(name + QStringLiteral("Slider"));
    r.slider->setRange(0, maximum);
    r.slider->setTickPosition(QSlider::NoTicks);
    r.slider->setCursor(Qt::ArrowCursor);
    r.slider->setFocusPolicy(Qt::ClickFocus);
    // The spin box and right label have fixed widths, so the slider takes the width left over.
    r.slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    r.spinBox = new QSpinBox(panel);
    r.spinBox->setObjectName(name + QStringLiteral("SpinBox"));
    // Same range as the slider, so a value copied between the two is never clamped.
    r.spinBox->setRange(0, maximum);
    r.spinBox->setFixedWidth(62);

    r.rightLabel = new QLabel(rightText, panel);
    r.rightLabel->setObjectName(rightName);
    r.rightLabel->setFixedWidth(58);

    row->addWidget(r.label);
    row->addWidget(r.slider);
    row->addWidget(r.spinBox);
    row->addWidget(r.rightLabel);
    return r;
}

} // namespace ZQColorPickerLib
