#pragma once

#include "StandardEffectWidget.h"

class ColorListPicker;

// Editor of the custom rainbow: a palette of two to eight colours, the time
// of one run through it, a width and an intensity. The edited swatch of the
// palette and the picker follow each other.
class CustomRainbowWidget : public StandardEffectWidget
{
    Q_OBJECT

public:
    static const QString DefaultPalette;
    static constexpr int MinColors = 2;
    static constexpr int MaxColors = 8;
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 86399;

    struct Form : EditorForm
    {
        QLabel *m_labelPalette = nullptr;
        ColorListPicker *m_colorList = nullptr;
        QPushButton *m_pushButtonRestore = nullptr;
        QLabel *m_labelSpeed = nullptr;
        EffectTimeEditWidget *m_customWashTimeEditBox = nullptr;
        QLabel *m_labelWidth = nullptr;
        QSpinBox *m_spinBoxWidth = nullptr;
        QSlider *m_sliderWidth = nullptr;
    };

    explicit CustomRainbowWidget(QWidget *parent = nullptr);
    ~CustomRainbowWidget() override;

    QString getPalette() const;
    int getSpeed() const;
    int getWidth() const;
    int getIntensity() override;
    void setColorItemClicked(ZQColor color, QString name) override;
    const Form *form() const { return ui; }

signals:
    void clearPreviousColorSelection();

public slots:
    void clearPreviousSelection() override {}
    void handleIntensitySliderChanged(int value);
    void handleColorChanged(ZQColor color);
    void handlePaletteChanged();
    void handleRestore();
    void handleTimeEditBoxChanged();
    void handleTimeEditBoxEditingFinished();
    void handleWidthSliderChanged(int value);
    void handleEditColorChanged(QString text);
    void handleMainColorChanged(ZQColor color, QString name);
    void handleComparisonColorChanged(ZQColor color, QString name);

private:
    Form *ui;
};
