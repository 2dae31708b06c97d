/*
 * Builds a row of channel sliders and reports their levels together as one list. The sliders are
 * all created in the constructor; setSliderNames then shows as many as there are names and hides
 * the others. Position in m_sliders is the channel index for names, values and the emitted list
 * alike. A change in one slider makes onSliderChanged read every slider that is not hidden.
 */
#include "DmxSlidersWidget.h"

#include "DmxSliderWidget.h"

#include <QHBoxLayout>

namespace ZQColorPickerLib {

DmxSlidersWidget::DmxSlidersWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DmxSlidersWidget"));
    // The selector matches the object name set above, so the rule does not pass to the child
    // widgets.
    setStyleSheet(QStringLiteral("QWidget#DmxSlidersWidget {background-color: rgb(225, 225, 225);}"));
    QStringList labels = getDefaultSlidersLabels();
    createSliderLayout(labels);
}

QStringList DmxSlidersWidget::getDefaultSlidersLabels()
{
    // The length of this list decides how many sliders are created, so it has to agree with
    // SliderCount.
    return {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
}

QHBoxLayout *DmxSlidersWidget::createSliderLayout(QStringList &labels)
{
    // The layout is installed on this widget, which can hold only one, so this is a one-time step
    // of the constructor.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QString &label : labels)
        layout->addWidget(createDmxSlider(label));
    if (!m_sliders.isEmpty()) {
        // Each slider passes its focus on to its spin box, so focusing the row lands in the first
        // spin box.
        setFocusProxy(m_sliders.first());
        setTabOrder(this, m_sliders.first());
    }
    return layout;
}

DmxSliderWidget *DmxSlidersWidget::createDmxSlider(QString &label)
{
    auto *slider = new DmxSliderWidget(this);
    slider->setSliderName(label);
    m_sliders.append(slider);
    // The slot drops the signal's value, because it collects the levels of all shown sliders
    // again.
    connect(slider, &DmxSliderWidget::valueChanged, this, &DmxSlidersWidget::onSliderChanged);
    return slider;
}

void DmxSlidersWidget::setSliderNames(QStringList &names)
{
    for (int i = 0; i < m_sliders.size(); ++i) {
        DmxSliderWidget *slider = m_sliders.at(i);
        if (i < names.size()) {
            slider->setSliderName(names.at(i));
            slider->show();
            slider->applyAppStyle();
        } else {
            slider->hide();
        }
    }
    // Names past the last slider are ignored. With three names and a slider minimum of 82 the row
    // needs at least 246 pixels.
    const int shown = qMin(int(names.size()), int(m_sliders.size()));
    setMinimumWidth(m_sliders.isEmpty() ? 0 : shown * m_sliders.first()->minimumWidth());
}

void DmxSlidersWidget::setSliderValues(QList<int> values)
{
    // With fewer values than sliders, the remaining sliders keep their levels. dmxChanged is not
    // emitted, because setSliderValue blocks the controls' signals.
    const int count = qMin(int(values.size()), int(m_sliders.size()));
    for (int i = 0; i < count; ++i)
        m_sliders.at(i)->setSliderValue(values.at(i));
}

void DmxSlidersWidget::onSliderChanged()
{
    QList<int> values;
    for (DmxSliderWidget *slider : m_sliders) {
        // isHidden follows the show and hide calls in setSliderNames, while isVisible would also
        // be false whenever a parent is not on screen.
        if (!slider->isHidden())
            values.append(slider->getValue());
    }
    emit dmxChanged(values);
}

} // namespace ZQColorPickerLib
