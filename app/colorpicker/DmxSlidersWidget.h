#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace ZQColorPickerLib {

class DmxSliderWidget;

// A row of five channel sliders; a profile uses the first n of them and the
// rest are hidden. A user change emits the levels of the shown sliders.
class DmxSlidersWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SliderCount = 5;

    explicit DmxSlidersWidget(QWidget *parent = nullptr);

    static QStringList getDefaultSlidersLabels();
    QHBoxLayout *createSliderLayout(QStringList &labels);
    DmxSliderWidget *createDmxSlider(QString &label);
    void setSliderNames(QStringList &names);
    // Values past the fifth slider are ignored.
    void setSliderValues(QList<int> values);
    const QList<DmxSliderWidget *> &sliders() const { return m_sliders; }

signals:
    void dmxChanged(QList<int> dmx);

private slots:
    void onSliderChanged();

private:
    QList<DmxSliderWidget *> m_sliders;
};

} // namespace ZQColorPickerLib
