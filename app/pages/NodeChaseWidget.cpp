/*
 * Holds what chase effect editors have in common: a foreground and a background colour that share
 * one picker, a duration, a direction and an intensity. A form's rows are built first and then
 * handed to attach(), which stores the form and connects its widgets. From then on
 * m_foregroundSelected decides which of the two colours a pick in the picker changes. Edits to
 * colours and direction are reported through signalEffectChanged.
 */
#include "NodeChaseWidget.h"

#include "ColorSwatchWidget.h"
#include "EffectTimeEditWidget.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerUtils.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerUtils;

NodeChaseWidget::NodeChaseWidget(QWidget *parent)
    : StandardEffectWidget(parent)
    , m_foregroundColor(QColor(Qt::green))
    , m_backgroundColor(QColor(Qt::black))
{
}

// The form's pointers are handed to the shared row builder along with the object names, so this
// row has to be added before attach() uses the background swatch and its button.
void NodeChaseWidget::addBackgroundRow(QGridLayout *grid, int index, ChaseForm *form)
{
    addSwatchRow(grid, index,
                 {"Background Color", "m_labelBackgroundColor", "m_backgroundSwatch", "m_pushButtonRestoreBackground"},
                 QColor(Qt::black), false, form->m_labelBackgroundColor, form->m_backgroundSwatch,
                 form->m_pushButtonRestoreBackground);
}

void NodeChaseWidget::addDurationRow(QGridLayout *grid, int index, ChaseForm *form)
{
    StandardEffectWidget::addDurationRow(grid, index, "Duration, sec", "m_labelDuration", "m_timeEditDuration",
                                         MinSeconds, MaxSeconds, form->m_labelDuration, form->m_timeEditDuration);
}

void NodeChaseWidget::addDirectionRow(QGridLayout *grid, int index, ChaseForm *form)
{
    StandardEffectWidget::addDirectionRow(grid, index, form->m_labelDirection, form->groupBox,
                                          form->m_radioButtonForward, form->m_radioButtonReverse);
}

// Has to be called once the form's widgets exist, since the connections below dereference them,
// and before any getter, since those read through m_form. The foreground swatch comes separately
// because it is not reached through the form here.
void NodeChaseWidget::attach(ChaseForm *form, ColorSwatchWidget *foreground)
{
    m_form = form;
    m_foregroundSwatch = foreground;

    connect(form->m_sliderIntensity, &QSlider::valueChanged, this, &NodeChaseWidget::handleIntensitySliderChanged);
    connect(form->m_backgroundSwatch, &ColorSwatchWidget::signalSelected, this,
            &NodeChaseWidget::handleBackgroundSelected);
    connect(form->m_pushButtonRestoreBackground, &QPushButton::clicked, this,
            &NodeChaseWidget::handleRestoreBackground);
    // textEdited fires only for the user's typing, not for text set by code, so correcting the
    // text from the handler does not call it again.
    connect(form->m_timeEditDuration, &QLineEdit::textEdited, this, &NodeChaseWidget::handleTimeEditBoxChanged);
    connect(form->m_timeEditDuration, &QLineEdit::editingFinished, this,
            &NodeChaseWidget::handleTimeEditBoxEditingFinished);

    connect(form->m_colorPicker, &ZQColorPicker::clearPreviousSelection, this,
            &NodeChaseWidget::clearPreviousColorSelection);
    connect(form->m_colorPicker, &ZQColorPicker::mainColorChanged, this, &NodeChaseWidget::handleMainColorChanged);
    connect(form->m_colorPicker, &ZQColorPicker::comparisonColorChanged, this,
            &NodeChaseWidget::handleComparisonColorChanged);
}

int NodeChaseWidget::getDuration() const
{
    // Read from the edit field at each call; no copy is kept in this class.
    return m_form->m_timeEditDuration->readSecondCount();
}

bool NodeChaseWidget::getReverse() const
{
    return m_form->m_radioButtonReverse->isChecked();
}

int NodeChaseWidget::getIntensity()
{
    return m_form->m_spinBoxIntensity->value();
}

// Recolours the swatch only. m_foregroundColor and the picker stay as they are.
void NodeChaseWidget::showForeground(ZQColor color)
{
    m_foregroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

// Like showForeground, this changes what the swatch shows and leaves m_backgroundColor alone.
void NodeChaseWidget::setBackgroundColor(ZQColor color)
{
    m_form->m_backgroundSwatch->setColor(ZQColorPickerUtils::getScreenRepresentationColor(color));
}

void NodeChaseWidget::setColorItemClicked(ZQColor color, QString name)
{
    m_form->m_colorPicker->setColor(color, name);
}

void NodeChaseWidget::handleIntensitySliderChanged(int value)
{
    followSlider(m_form->m_spinBoxIntensity, value);
}

void NodeChaseWidget::selectForeground()
{
    m_form->m_backgroundSwatch->setSelected(false);
    // Set before the picker is loaded, so that a change the picker may report meanwhile lands in
    // the foreground colour and not in the background.
    m_foregroundSelected = true;
    showInPicker(m_form->m_colorPicker, m_foregroundColor);
}

void NodeChaseWidget::handleBackgroundSelected()
{
    // The mirror image of selectForeground(): the other swatch is released, and the flag is
    // switched before the picker gets the background colour.
    m_foregroundSwatch->setSelected(false);
    m_foregroundSelected = false;
    showInPicker(m_form->m_colorPicker, m_backgroundColor);
}

// Also makes the foreground the colour being edited, so the picker shows the restored green even
// if the background was selected before.
void NodeChaseWidget::restoreForeground()
{
    restoreSwatch(m_foregroundSwatch, m_foregroundColor, QColor(Qt::green));
    selectForeground();
    emit signalEffectChanged();
}

void NodeChaseWidget::handleRestoreBackground()
{
    restoreSwatch(m_form->m_backgroundSwatch, m_backgroundColor, QColor(Qt::black));
    handleBackgroundSelected();
    emit signalEffectChanged();
}

// Runs on each keystroke, while the final rewriting of the text waits until editing ends.
void NodeChaseWidget::handleTimeEditBoxChanged()
{
    keepDurationInRange(m_form->m_timeEditDuration, MinSeconds, MaxSeconds);
}

void NodeChaseWidget::handleTimeEditBoxEditingFinished()
{
    rewriteDuration(m_form->m_timeEditDuration);
}

void NodeChaseWidget::handleDirectionChanged()
{
    emit signalEffectChanged();
}

// Only the selected colour and its swatch change; the other one keeps its value.
void NodeChaseWidget::handleMainColorChanged(ZQColor color, QString name)
{
    Q_UNUSED(name)
    if (m_foregroundSelected)
        takePickedColor(m_foregroundSwatch, m_foregroundColor, color);
    else
        takePickedColor(m_form->m_backgroundSwatch, m_backgroundColor, color);
    emit signalEffectChanged();
}

// Picking the comparison colour edits the selected swatch in the same way as picking the main one.
void NodeChaseWidget::handleComparisonColorChanged(ZQColor color, QString name)
{
    handleMainColorChanged(color, name);
}
