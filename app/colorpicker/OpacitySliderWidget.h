#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QSpinBox;

namespace ZQColorPickerLib {

// The 8-bit opacity (0 to 255) on a slider, a spin box and a percentage of
// 255. Setters never emit; a user change emits opacityChanged exactly once.
class OpacitySliderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OpacitySliderWidget(QWidget *parent = nullptr);
    ~OpacitySliderWidget() override;

    void setOpacity(int opacity);
    int getOpacity() const { return m_opacity; }

    QString getPercentString(int value) const;
    void blockInternalSignals(bool block);
    void eventOpacityChanged();

public slots:
    void onOpacitySliderChanged(int value);
    void onOpacitySpinBoxChanged(int value);

signals:
    void opacityChanged(int opacity);

private:
    struct Ui
    {
        QLabel *opacityLabel = nullptr;
        QSlider *opacitySlider = nullptr;
        QSpinBox *opacitySpinBox = nullptr;
        QLabel *opacityPercentLabel = nullptr;
    };

    Ui *ui;
    int m_opacity = 255;
};

} // namespace ZQColorPickerLib
