/*
 * Edits a random-colour effect's duration, saturation and intensity. setData copies the effect
 * into the controls; from there, slider changes and typed times go through the handlers, which
 * write them to the effect and emit this widget's own signals. Durations are held to MinSeconds
 * and MaxSeconds on the way.
 */
#include "RandomColorEffectWidget.h"

#include "EffectTimeEditWidget.h"
#include "KeystraEffectForm.h"
#include "KeystraRandomColorEffect.h"

#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

RandomColorEffectWidget::RandomColorEffectWidget(QWidget *parent, KeystraEffectType kind)
    : KeystraEffectWidget(parent, kind)
{
    setObjectName(QStringLiteral("RandomColorWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(420, 170);
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);

    QLabel *label = nullptr;
    QHBoxLayout *row = KeystraEffectForm::row(layout, QStringLiteral("durationLayout"), &label, QStringLiteral("label"),
                                              tr("Duration:"), this);
    m_timeEditBox = new EffectTimeEditWidget(this, MinSeconds);
    m_timeEditBox->setObjectName(QStringLiteral("timeEditBox"));
    m_timeEditBox->setFixedSize(80, 36);
    row->addWidget(m_timeEditBox);
    row->addStretch();
    row = KeystraEffectForm::row(layout, QStringLiteral("saturationLayout"), &label, QStringLiteral("label_2"),
                                 tr("Saturation:"), this);
    KeystraEffectForm::addSliderAndBox(row, &m_saturationSlider, QStringLiteral("saturationSlider"),
                                       &m_saturationSpinBox, QStringLiteral("saturationSpinBox"), 0, 255, this);
    row = KeystraEffectForm::row(layout, QStringLiteral("intensityLayout"), &label, QStringLiteral("label_3"),
                                 tr("Intensity:"), this);
    KeystraEffectForm::addSliderAndBox(row, &m_intensitySlider, QStringLiteral("intensitySlider"), &m_intensitySpinBox,
                                       QStringLiteral("intensitySpinBox"), 0, 255, this);
    layout->addStretch();

    // Slider and spin box drive each other without looping, because setValue with an unchanged
    // value emits nothing. If the box goes from 255 to 100, it moves the slider to 100; the slider
    // sets the box to 100 again, which is no change. Only the slider is connected to the handler,
    // so an edit in either control is written once.
    connect(m_saturationSlider, &QSlider::valueChanged, m_saturationSpinBox, &QSpinBox::setValue);
    connect(m_saturationSpinBox, qOverload<int>(&QSpinBox::valueChanged), m_saturationSlider, &QSlider::setValue);
    connect(m_saturationSlider, &QSlider::valueChanged, this, &RandomColorEffectWidget::handleSaturationSliderChanged);
    connect(m_intensitySlider, &QSlider::valueChanged, m_intensitySpinBox, &QSpinBox::setValue);
    connect(m_intensitySpinBox, qOverload<int>(&QSpinBox::valueChanged), m_intensitySlider, &QSlider::setValue);
    connect(m_intensitySlider, &QSlider::valueChanged, this, &RandomColorEffectWidget::handleIntensitySliderChanged);
    connect(m_timeEditBox, &QLineEdit::textEdited, this, &RandomColorEffectWidget::handleTimeEditChanged);
    connect(m_timeEditBox, &QLineEdit::editingFinished, this,
            &RandomColorEffectWidget::handleTimeEditBoxEditingFinished);

    const QString range =
        KeystraEffectForm::rangeText("RandomColorEffectWidget", QStringLiteral("0"), QStringLiteral("255"));
    // The upper bound of 86399 seconds is 23 hours, 59 minutes and 59 seconds.
    m_timeEditBox->setToolTip(KeystraEffectForm::rangeText("RandomColorEffectWidget",
                                                           EffectTimeEditWidget::secondsToString(MinSeconds),
                                                           EffectTimeEditWidget::secondsToString(MaxSeconds)));
    for (QWidget *w : {static_cast<QWidget *>(m_saturationSlider), static_cast<QWidget *>(m_saturationSpinBox),
                       static_cast<QWidget *>(m_intensitySlider), static_cast<QWidget *>(m_intensitySpinBox)})
        w->setToolTip(range);
}

bool RandomColorEffectWidget::setData(KeystraEffect *effect)
{
    auto *random = qobject_cast<KeystraRandomColorEffect *>(effect);
    if (!random)
        return false;
    // Set before the sliders move, because their signals write to m_effect at once. The new effect
    // already holds these values and ignores them; a previous effect would be overwritten with
    // them.
    m_effect = random;
    int seconds = random->speed();
    // An effect can hold such a speed because KeystraRandomColorEffect::setSpeed does not check
    // it. The limited value is written back, so loading may emit effectParamsChanged.
    if (seconds < MinSeconds || seconds > MaxSeconds) {
        seconds = clampSeconds(seconds);
        emit speedChanged(seconds);
        random->setSpeed(seconds);
    }
    m_timeEditBox->setSecondCount(seconds);
    m_saturationSlider->setValue(random->saturation());
    m_intensitySlider->setValue(random->intensity());
    return true;
}

// Read from the control, as the other two getters do, so it also gives a value when no effect is
// loaded.
int RandomColorEffectWidget::getSpeed() const
{
    return m_timeEditBox->readSecondCount();
}

int RandomColorEffectWidget::getSaturation() const
{
    return m_saturationSlider->value();
}

int RandomColorEffectWidget::getIntensity() const
{
    return m_intensitySlider->value();
}

// The effect is updated before speedChanged goes out, so a listener finds the new speed there. The
// signal is emitted even when the speed is the same as before.
void RandomColorEffectWidget::writeSpeed(int seconds)
{
    if (m_effect)
        m_effect->setSpeed(seconds);
    emit speedChanged(seconds);
}

void RandomColorEffectWidget::setSpeed(int inSpeed)
{
    if (inSpeed >= MinSeconds && inSpeed <= MaxSeconds) {
        m_timeEditBox->setSecondCount(inSpeed);
        return;
    }
    const int seconds = clampSeconds(inSpeed);
    writeSpeed(seconds);
    m_timeEditBox->setSecondCount(seconds);
}

void RandomColorEffectWidget::setSaturation(int inSaturation)
{
    m_saturationSlider->setValue(inSaturation);
}

void RandomColorEffectWidget::setIntensity(int inIntensity)
{
    m_intensitySlider->setValue(inIntensity);
}

// Runs while the user types. The box is rewritten only if the value had to be limited, so that
// acceptable text is not replaced in mid-typing.
void RandomColorEffectWidget::handleTimeEditChanged()
{
    const int read = m_timeEditBox->readSecondCount();
    const int seconds = clampSeconds(read);
    if (seconds != read)
        m_timeEditBox->setSecondCount(seconds);
    writeSpeed(seconds);
}

// Once editing ends the box is rewritten in every case, so it shows the duration that is stored,
// in the box's own format.
void RandomColorEffectWidget::handleTimeEditBoxEditingFinished()
{
    const int seconds = clampSeconds(m_timeEditBox->readSecondCount());
    {
        // Keeps the box from emitting signals for this rewrite; the single writeSpeed below
        // reports the result.
        const QSignalBlocker blocker(m_timeEditBox);
        m_timeEditBox->setSecondCount(seconds);
    }
    writeSpeed(seconds);
}

// The signal is emitted first and the effect written second, the reverse of writeSpeed, so a
// directly connected listener still sees the old saturation in the effect.
void RandomColorEffectWidget::handleSaturationSliderChanged(int value)
{
    emit saturationChanged(value);
    if (m_effect)
        m_effect->setSaturation(value);
}

void RandomColorEffectWidget::handleIntensitySliderChanged(int value)
{
    emit intensityChanged(value);
    if (m_effect)
        m_effect->setIntensity(value);
}
