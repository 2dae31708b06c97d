#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZQColorPickerLib {

// One channel level, 0 to 255, on a vertical slider and a spin box under a
// channel name. Setters never emit; a user change emits valueChanged once.
class DmxSliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DmxSliderWidget(QWidget *parent = nullptr);
    ~DmxSliderWidget() override;

    void setSliderName(const QString &name);
    QString sliderName() const;
    void setSliderValue(int value);
    int getValue() const;
    void blockInternalSignals(bool block);
    void applyAppStyle();

public slots:
    void onSliderChanged(int value);
    void onSpinBoxChanged(int value);

signals:
    void valueChanged(int value);

private:
    struct Ui
    {
        QWidget *widget = nullptr;
        QLabel *dmxSliderLabel = nullptr;
        QSlider *dmxSlider = nullptr;
        QSpinBox *dmxSpinBox = nullptr;
    };

    Ui *ui;
};

} // namespace ZQColorPickerLib
