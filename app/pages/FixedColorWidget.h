/*
 * Declares the editor widget for a single colour with an intensity, its form of child widgets, and
 * the slots through which the picker, the slider and the restore button change them.
 */
#pragma once

#include "StandardEffectWidget.h"

class ColorSwatchWidget;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace ZQColorPickerLib {
class ZQColorPicker;
class ZQColorPickerButtonsWidget;
}

// Editor of the fixed colour effect: one colour and an intensity.
class FixedColorWidget : public StandardEffectWidget
{
    Q_OBJECT

public:
    // Both the starting colour and the one handleRestore() goes back to.
    static const QString DefaultColor;

    // The form's widgets, created by the constructor.
    struct Form
    {
        QLabel *m_labelIntensity = nullptr;
        QSpinBox *m_spinBoxIntensity = nullptr;
        QSlider *m_sliderIntensity = nullptr;
        QLabel *m_labelColor = nullptr;
        ColorSwatchWidget *m_colorSwatch = nullptr;
        QPushButton *m_pushButtonRestore = nullptr;
        ZQColorPickerLib::ZQColorPickerButtonsWidget *m_colorPickerButtons = nullptr;
        ZQColorPickerLib::ZQColorPicker *m_colorPicker = nullptr;
    };

    explicit FixedColorWidget(QWidget *parent = nullptr);
    ~FixedColorWidget() override;

    // The spin box value, from 0 to 100. It is not worked into getColor(), so a caller has to
    // apply it separately.
    int getIntensity() override;
    void setColorItemClicked(ZQColor color, QString name) override;
    // The current colour, without the intensity.
    ZQColor getColor() const { return m_color; }
    // The struct belongs to this widget and is gone once the widget is destroyed.
    const Form *form() const { return ui; }

signals:
    void clearPreviousColorSelection();

public slots:
    void setColor(ZQColor color);
    // Deliberately empty: the one swatch stays selected.
    void clearPreviousSelection() override {}
    void handleIntensitySliderChanged(int value);
    void handleRestore();
    void handleMainColorChanged(ZQColor color, QString name);
    void handleComparisonColorChanged(ZQColor color, QString name);

private:
    // Owned; allocated in the constructor's initializer list and deleted in the destructor.
    Form *ui;
    ZQColor m_color;
};
