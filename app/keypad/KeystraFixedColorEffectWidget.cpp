/*
 * Joins a colour picker to a fixed-colour effect. Loading goes from the effect through setData and
 * setColor into the picker; user changes come back from the picker's signals through takeColor,
 * which stores the colour, announces it and writes it to the effect. Library clicks enter through
 * the picker as well.
 */
#include "KeystraFixedColorEffectWidget.h"

#include "KeystraFixedColorEffect.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"

#include <QVBoxLayout>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;

KeystraFixedColorEffectWidget::KeystraFixedColorEffectWidget(QWidget *parent, KeystraEffectType kind)
    : KeystraEffectWidget(parent, kind)
    , m_currentColor(KeystraFixedColorEffect::getDefaultColorString())
{
    setObjectName(QStringLiteral("KeystraFixedColorWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 510);
    setMinimumWidth(360);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    layout->setContentsMargins(0, 10, 0, 0);
    m_pickerButtons = new ZQColorPickerButtonsWidget(this);
    m_pickerButtons->setObjectName(QStringLiteral("colorPickerButtons"));
    m_pickerButtons->setFixedSize(149, 40);
    layout->addWidget(m_pickerButtons);
    m_picker = new ZQColorPicker(this);
    m_picker->setObjectName(QStringLiteral("colorPicker"));
    m_picker->setMinimumWidth(360);
    m_picker->setMaximumHeight(50000);
    m_picker->setAcceptDrops(true);
    layout->addWidget(m_picker);

    // The first colour is set before the signals are connected, so it is not reported as a change
    // through takeColor.
    m_picker->setColor(ZQColor(m_currentColor), QString());
    m_picker->setOpacitySelectorEnabled(false);
    m_picker->setColorComparisonsEnabled(true);
    m_pickerButtons->setColorPicker(m_picker);
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);

    connect(m_picker, &ZQColorPicker::mainColorChanged, this, &KeystraFixedColorEffectWidget::handleMainColorChanged);
    connect(m_picker, &ZQColorPicker::comparisonColorChanged, this,
            &KeystraFixedColorEffectWidget::handleComparisonColorChanged);
    connect(m_picker, &ZQColorPicker::colorAddedToFavorites, this, &KeystraEffectWidget::handleAddToFavorites);
    connect(m_picker, &ZQColorPicker::clearPreviousSelection, this,
            &KeystraFixedColorEffectWidget::clearPreviousColorSelection);
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, false);
}

bool KeystraFixedColorEffectWidget::setData(KeystraEffect *effect)
{
    auto *fixed = qobject_cast<KeystraFixedColorEffect *>(effect);
    if (!fixed)
        return false;
    // Stored before setColor touches the picker: if the picker reports the loaded colour,
    // takeColor then writes it to this effect and not to the one shown before.
    m_effect = fixed;
    setColor(fixed->color());
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::RGB_PICKER_BUTTON, true);
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::WHITE_PICKER_BUTTON, true);
    update();
    return true;
}

// Only shows the colour; it neither emits colorChanged nor writes to the effect itself. That
// happens in takeColor, if the picker reports a change.
void KeystraFixedColorEffectWidget::setColor(QString inColor)
{
    m_currentColor = inColor;
    m_picker->setColorAndSelectMainPreview(ZQColor(inColor), QString());
    m_picker->update();
}

// colorChanged goes out before the effect is updated, so a directly connected listener still finds
// the old colour in the effect. With no effect loaded, the colour is only kept and announced.
void KeystraFixedColorEffectWidget::takeColor(const ZQColor &color)
{
    m_currentColor = color.aName();
    emit colorChanged(m_currentColor);
    if (m_effect)
        m_effect->setColor(m_currentColor);
}

void KeystraFixedColorEffectWidget::handleMainColorChanged(ZQColor color, QString)
{
    takeColor(color);
}

// The effect has a single colour, so the comparison colour is written to the same place as the
// main one and the latest change wins.
void KeystraFixedColorEffectWidget::handleComparisonColorChanged(ZQColor color, QString)
{
    takeColor(color);
}

void KeystraFixedColorEffectWidget::setColorItemClicked(ZQColor color, QString uid)
{
    m_picker->setColor(color, uid);
}

void KeystraFixedColorEffectWidget::showEvent(QShowEvent *event)
{
    m_picker->reset();
    KeystraEffectWidget::showEvent(event);
}

// Runs also when the page's stack switches to another editor, so the picker's settings are saved
// at each such switch, and showEvent resets the picker on return.
void KeystraFixedColorEffectWidget::hideEvent(QHideEvent *event)
{
    m_picker->saveSettings();
    KeystraEffectWidget::hideEvent(event);
}
