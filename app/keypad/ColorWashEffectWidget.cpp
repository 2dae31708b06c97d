#include "ColorWashEffectWidget.h"

#include "ColorListPicker.h"
#include "ColorWashEffect.h"
#include "CustomWashEffect.h"
#include "EffectTimeEditWidget.h"
#include "KeystraEffectForm.h"
#include "ZQColorPicker.h"
#include "ZQColorPickerButtonsWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

using ZQColorPickerLib::ZQColorPicker;
using ZQColorPickerLib::ZQColorPickerButtonsWidget;

ColorWashEffectWidget::ColorWashEffectWidget(QWidget *parent, KeystraEffectType kind)
    : KeystraEffectWidget(parent, kind)
{
    setObjectName(QStringLiteral("CustomWashWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(538, 722);
    setMinimumWidth(450);
    setMaximumHeight(50000);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(0, 0, 0, 0);

    m_colorList = new ColorListPicker(this);
    m_colorList->setObjectName(QStringLiteral("colorList"));
    m_colorList->setMinimumSize(200, 40);
    m_colorList->setMaximumWidth(300);
    m_layout->addWidget(m_colorList);
    addDurationRow();
    addLevelRows();
    addDirectionRow();
    addPicker();

    connectColorEditing();
    initValueControls();
    setToolTips();

    disableColorPicker();
    disableWidthSetting();
    enableSaturation();
    enableIntensity();
}

void ColorWashEffectWidget::addDurationRow()
{
    QLabel *label = nullptr;
    QHBoxLayout *row = KeystraEffectForm::row(m_layout, QStringLiteral("durationLayout"), &label,
                                              QStringLiteral("label"), tr("Duration:"), this);
    m_timeEditBox = new EffectTimeEditWidget(this, MinSeconds);
    m_timeEditBox->setObjectName(QStringLiteral("timeEditBox"));
    m_timeEditBox->setFixedSize(80, 36);
    row->addWidget(m_timeEditBox);
    row->addStretch();
}

// Width, saturation and intensity: a slider and a number box each.
void ColorWashEffectWidget::addLevelRows()
{
    m_widthLayout = KeystraEffectForm::row(m_layout, QStringLiteral("widthLayout"), &m_widthLabel,
                                           QStringLiteral("widthLabel"), tr("Width:"), this);
    KeystraEffectForm::addSliderAndBox(m_widthLayout, &m_widthSlider, QStringLiteral("widthSlider"), &m_widthEdit,
                                       QStringLiteral("widthEdit"), 1, 512, this);
    m_widthSlider->setPageStep(1);
    m_saturationLayout = KeystraEffectForm::row(m_layout, QStringLiteral("saturationLayout"), &m_saturationLabel,
                                                QStringLiteral("saturationLabel"), tr("Saturation:"), this);
    KeystraEffectForm::addSliderAndBox(m_saturationLayout, &m_saturationSlider, QStringLiteral("saturationSlider"),
                                       &m_saturationSpinBox, QStringLiteral("saturationSpinBox"), 0, 255, this);
    m_intensityLayout = KeystraEffectForm::row(m_layout, QStringLiteral("intensityLayout"), &m_intensityLabel,
                                               QStringLiteral("intensityLabel"), tr("Intensity:"), this);
    KeystraEffectForm::addSliderAndBox(m_intensityLayout, &m_intensitySlider, QStringLiteral("intensitySlider"),
                                       &m_intensitySpinBox, QStringLiteral("intensitySpinBox"), 0, 255, this);
}

void ColorWashEffectWidget::addDirectionRow()
{
    QLabel *label = nullptr;
    QHBoxLayout *row = KeystraEffectForm::row(m_layout, QStringLiteral("directionLayout"), &label,
                                              QStringLiteral("label_2"), tr("Direction:"), this);
    m_upButton = new QRadioButton(tr("Forward"), this);
    m_upButton->setObjectName(QStringLiteral("upButton"));
    m_downButton = new QRadioButton(tr("Reverse"), this);
    m_downButton->setObjectName(QStringLiteral("downButton"));
    row->addWidget(m_upButton);
    row->addWidget(m_downButton);
    row->addStretch();
}

// The picker's buttons row, the picker and the spacer under them.
void ColorWashEffectWidget::addPicker()
{
    m_pickerButtons = new ZQColorPickerButtonsWidget(this);
    m_pickerButtons->setObjectName(QStringLiteral("colorPickerButtons"));
    m_pickerButtons->setFixedSize(149, 40);
    m_layout->addWidget(m_pickerButtons);
    m_picker = new ZQColorPicker(this);
    m_picker->setObjectName(QStringLiteral("colorPicker"));
    m_picker->setMinimumSize(360, 360);
    m_picker->setMaximumHeight(50000);
    m_layout->addWidget(m_picker);
    m_bottomSpacer = new QSpacerItem(1, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_layout->addItem(m_bottomSpacer);
}

// The colour list and the picker edit the same swatch.
void ColorWashEffectWidget::connectColorEditing()
{
    m_colorList->m_minColorCount = 2;
    m_colorList->m_maxColorCount = 6;
    m_colorList->setEditSwatchIndex(0);
    connect(m_colorList, &ColorListPicker::editColor, this, &ColorWashEffectWidget::handleEditColorChanged);
    connect(m_colorList, &ColorListPicker::colorChanged, this, &ColorWashEffectWidget::handleColorListChanged);
    connect(m_colorList, &ColorListPicker::colorCountChanged, this, &ColorWashEffectWidget::handleColorListChanged);
    connect(this, &ColorWashEffectWidget::colorChanged, m_colorList, &ColorListPicker::editColorChanged);
    connect(m_picker, &ZQColorPicker::mainColorChanged, this, &ColorWashEffectWidget::handleMainColorChanged);
    connect(m_picker, &ZQColorPicker::comparisonColorChanged, this,
            &ColorWashEffectWidget::handleComparisonColorChanged);
    m_pickerButtons->setColorPicker(m_picker);
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::NCHANNEL_PICKER_BUTTON, false);
}

// Ranges and first values of the number controls; the duration and
// direction handlers.
void ColorWashEffectWidget::initValueControls()
{
    m_widthSlider->setRange(1, 512);
    m_widthEdit->setRange(1, 512);
    m_saturationSpinBox->setRange(0, 255);
    m_intensitySpinBox->setRange(0, 255);
    m_timeEditBox->clear();
    connect(m_timeEditBox, &QLineEdit::textEdited, this, &ColorWashEffectWidget::handleTimeEditBoxChanged);
    connect(m_timeEditBox, &QLineEdit::editingFinished, this, &ColorWashEffectWidget::handleTimeEditBoxEditingFinished);
    m_upButton->setChecked(true);
    connect(m_upButton, &QRadioButton::clicked, this, &ColorWashEffectWidget::handleUpClicked);
    connect(m_downButton, &QRadioButton::clicked, this, &ColorWashEffectWidget::handleDownClicked);
}

void ColorWashEffectWidget::setToolTips()
{
    m_timeEditBox->setToolTip(KeystraEffectForm::rangeText("ColorWashEffectWidget",
                                                           EffectTimeEditWidget::secondsToString(MinSeconds),
                                                           EffectTimeEditWidget::secondsToString(MaxSeconds)));
    m_widthEdit->setToolTip(
        KeystraEffectForm::rangeText("ColorWashEffectWidget", QStringLiteral("1"), QStringLiteral("512")));
    const QString range =
        KeystraEffectForm::rangeText("ColorWashEffectWidget", QStringLiteral("0"), QStringLiteral("255"));
    for (QWidget *w : {static_cast<QWidget *>(m_saturationSlider), static_cast<QWidget *>(m_saturationSpinBox),
                       static_cast<QWidget *>(m_intensitySlider), static_cast<QWidget *>(m_intensitySpinBox)})
        w->setToolTip(range);
    m_upButton->setToolTip(tr("Left to Right"));
    m_downButton->setToolTip(tr("Right to Left"));
}

void ColorWashEffectWidget::showRow(QHBoxLayout *layout, QLabel *label, QWidget *a, QWidget *b, bool on)
{
    layout->setEnabled(on);
    label->setVisible(on);
    a->setVisible(on);
    b->setVisible(on);
}

void ColorWashEffectWidget::enableColorPicker()
{
    m_colorList->setEnabled(true);
    m_colorList->show();
    m_picker->setEnabled(true);
    m_picker->show();
    m_picker->setOpacitySelectorEnabled(false);
    m_picker->setColorComparisonsEnabled(true);
    m_pickerButtons->show();
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, true);
    m_bottomSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout->invalidate();
    connect(m_picker, &ZQColorPicker::colorAddedToFavorites, this, &KeystraEffectWidget::handleAddToFavorites,
            Qt::UniqueConnection);
    connect(m_pickerButtons, &ZQColorPickerButtonsWidget::clearPreviousSelection, this,
            &ColorWashEffectWidget::relayClearSelection, Qt::UniqueConnection);
}

void ColorWashEffectWidget::disableColorPicker()
{
    m_colorList->setEnabled(false);
    m_colorList->hide();
    m_picker->setEnabled(false);
    m_picker->hide();
    m_picker->setOpacitySelectorEnabled(false);
    m_pickerButtons->hide();
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::ADD_TO_FAVORITES_BUTTON, false);
    m_bottomSpacer->changeSize(1, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_layout->invalidate();
}

void ColorWashEffectWidget::enableWidthSetting()
{
    m_widthSlider->setValue(1);
    m_widthEdit->setValue(1);
    showRow(m_widthLayout, m_widthLabel, m_widthSlider, m_widthEdit, true);
    connect(m_widthSlider, &QSlider::valueChanged, m_widthEdit, &QSpinBox::setValue, Qt::UniqueConnection);
    connect(m_widthSlider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleWidthSliderChanged,
            Qt::UniqueConnection);
    connect(m_widthEdit, qOverload<int>(&QSpinBox::valueChanged), m_widthSlider, &QSlider::setValue,
            Qt::UniqueConnection);
}

void ColorWashEffectWidget::disableWidthSetting()
{
    showRow(m_widthLayout, m_widthLabel, m_widthSlider, m_widthEdit, false);
}

void ColorWashEffectWidget::enableSaturation()
{
    showRow(m_saturationLayout, m_saturationLabel, m_saturationSlider, m_saturationSpinBox, true);
    connect(m_saturationSlider, &QSlider::valueChanged, m_saturationSpinBox, &QSpinBox::setValue, Qt::UniqueConnection);
    connect(m_saturationSpinBox, qOverload<int>(&QSpinBox::valueChanged), m_saturationSlider, &QSlider::setValue,
            Qt::UniqueConnection);
    connect(m_saturationSlider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleSaturationSliderChanged,
            Qt::UniqueConnection);
}

void ColorWashEffectWidget::disableSaturation()
{
    showRow(m_saturationLayout, m_saturationLabel, m_saturationSlider, m_saturationSpinBox, false);
}

void ColorWashEffectWidget::enableIntensity()
{
    showRow(m_intensityLayout, m_intensityLabel, m_intensitySlider, m_intensitySpinBox, true);
    connect(m_intensitySlider, &QSlider::valueChanged, m_intensitySpinBox, &QSpinBox::setValue, Qt::UniqueConnection);
    connect(m_intensitySpinBox, qOverload<int>(&QSpinBox::valueChanged), m_intensitySlider, &QSlider::setValue,
            Qt::UniqueConnection);
    connect(m_intensitySlider, &QSlider::valueChanged, this, &ColorWashEffectWidget::handleIntensitySliderChanged,
            Qt::UniqueConnection);
}

void ColorWashEffectWidget::disableIntensity()
{
    showRow(m_intensityLayout, m_intensityLabel, m_intensitySlider, m_intensitySpinBox, false);
}

bool ColorWashEffectWidget::loadWash(KeystraEffect *effect)
{
    auto *wash = qobject_cast<ColorWashEffect *>(effect);
    if (!wash)
        return false;
    m_effect = wash;
    const int seconds = clampSeconds(wash->speed());
    emit speedChanged(seconds);
    wash->setSpeed(seconds);
    m_timeEditBox->setSecondCount(seconds);
    if (wash->direction() != 0)
        m_downButton->setChecked(true);
    else
        m_upButton->setChecked(true);
    emit directionChanged(wash->direction());
    m_saturationSlider->setValue(wash->saturation());
    m_intensitySlider->setValue(wash->intensity());
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::RGB_PICKER_BUTTON, true);
    m_pickerButtons->setButtonEnabled(ZQColorPickerLib::WHITE_PICKER_BUTTON, true);
    return true;
}

bool ColorWashEffectWidget::setData(KeystraEffect *effect)
{
    return loadWash(effect);
}

void ColorWashEffectWidget::setColorItemClicked(ZQColor color, QString uid)
{
    m_picker->setColor(color, uid);
}

int ColorWashEffectWidget::getSpeed() const
{
    return m_timeEditBox->readSecondCount();
}

int ColorWashEffectWidget::getWidth() const
{
    return m_widthSlider->value();
}

int ColorWashEffectWidget::getSaturation() const
{
    return m_saturationSlider->value();
}

int ColorWashEffectWidget::getIntensity() const
{
    return m_intensitySlider->value();
}

QList<QString> ColorWashEffectWidget::getColorList() const
{
    return m_colorList->text().split(QLatin1Char('|'));
}

void ColorWashEffectWidget::writeSpeed(int seconds)
{
    if (m_effect)
        m_effect->setSpeed(seconds);
    emit speedChanged(seconds);
}

void ColorWashEffectWidget::setSpeed(int inSpeed)
{
    const int seconds = clampSeconds(inSpeed);
    emit speedChanged(seconds);
    if (m_effect)
        m_effect->setSpeed(seconds);
    m_timeEditBox->setSecondCount(seconds);
}

void ColorWashEffectWidget::setDirection(int inDirection)
{
    if (inDirection != 0)
        m_downButton->setChecked(true);
    else
        m_upButton->setChecked(true);
    emit directionChanged(inDirection);
}

void ColorWashEffectWidget::setColorList(QList<QString> colorList)
{
    m_colorList->setText(colorList.join(QLatin1Char('|')));
    m_colorList->update();
    if (!colorList.isEmpty())
        m_picker->setColorAndSelectMainPreview(ZQColor(colorList.first()), QString());
    m_picker->update();
}

void ColorWashEffectWidget::setSaturation(int inSaturation)
{
    m_saturationSlider->setValue(inSaturation);
}

void ColorWashEffectWidget::setIntensity(int inIntensity)
{
    m_intensitySlider->setValue(inIntensity);
}

void ColorWashEffectWidget::setWidth(int inWidth)
{
    m_widthSlider->setValue(inWidth);
}

void ColorWashEffectWidget::setColor(QString inColor)
{
    m_picker->setColorAndSelectMainPreview(ZQColor(inColor), QString());
    m_picker->update();
}

void ColorWashEffectWidget::handleTimeEditBoxChanged()
{
    const int read = m_timeEditBox->readSecondCount();
    const int seconds = clampSeconds(read);
    if (seconds != read)
        m_timeEditBox->setSecondCount(seconds);
    writeSpeed(seconds);
}

void ColorWashEffectWidget::handleTimeEditBoxEditingFinished()
{
    const int seconds = clampSeconds(m_timeEditBox->readSecondCount());
    {
        const QSignalBlocker blocker(m_timeEditBox);
        m_timeEditBox->setSecondCount(seconds);
    }
    writeSpeed(seconds);
}

void ColorWashEffectWidget::handleUpClicked()
{
    emit directionChanged(0);
    if (m_effect)
        m_effect->setDirection(0);
}

void ColorWashEffectWidget::handleDownClicked()
{
    emit directionChanged(1);
    if (m_effect)
        m_effect->setDirection(1);
}

void ColorWashEffectWidget::handleWidthSliderChanged(int value)
{
    emit widthChanged(value);
    if (m_effect)
        m_effect->setWidth(value);
}

void ColorWashEffectWidget::handleSaturationSliderChanged(int value)
{
    emit saturationChanged(value);
    if (m_effect)
        m_effect->setSaturation(value);
}

void ColorWashEffectWidget::handleIntensitySliderChanged(int value)
{
    emit intensityChanged(value);
    if (m_effect)
        m_effect->setIntensity(value);
}

void ColorWashEffectWidget::handleEditColorChanged(const QString &color)
{
    clearPreviousSelection();
    m_picker->setColorAndSelectMainPreview(ZQColor(color), QString());
    m_picker->update();
}

void ColorWashEffectWidget::handleColorListChanged()
{
    const QList<QString> list = getColorList();
    emit colorListChanged(list);
    if (auto *custom = qobject_cast<CustomWashEffect *>(m_effect.data()))
        custom->setColorList(list);
}

void ColorWashEffectWidget::handleMainColorChanged(ZQColor color, QString)
{
    emit colorChanged(color.aName());
}

void ColorWashEffectWidget::handleComparisonColorChanged(ZQColor color, QString)
{
    emit colorChanged(color.aName());
}

void ColorWashEffectWidget::showEvent(QShowEvent *event)
{
    m_picker->reset();
    KeystraEffectWidget::showEvent(event);
}

void ColorWashEffectWidget::hideEvent(QHideEvent *event)
{
    m_picker->saveSettings();
    KeystraEffectWidget::hideEvent(event);
}
