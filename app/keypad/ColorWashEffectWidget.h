/*
 * Declares a Qt widget that shows the settings of one wash effect and lets the user change them.
 * An effect comes in through setData(), and the one under edit is held in a QPointer, so the
 * widget does not own it. Width, saturation and intensity each pair a slider with a spin box, with
 * a slot for setting the value from outside and a signal that reports changes. The enable and
 * disable pairs switch groups of controls, which lets one widget serve several wash kinds.
 */
#pragma once

#include "KeystraEffectWidget.h"

#include <QList>
#include <QPointer>
#include <QString>

class ColorListPicker;
#include "ColorWashEffect.h"
class EffectTimeEditWidget;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;

namespace ZQColorPickerLib {
class ZQColorPicker;
class ZQColorPickerButtonsWidget;
} // namespace ZQColorPickerLib

// Editor of the wash effects. It carries every control of the wash kinds and
// switches groups of them on or off; as built it edits a colour wash.
class ColorWashEffectWidget : public KeystraEffectWidget
{
    Q_OBJECT

public:
    explicit ColorWashEffectWidget(QWidget *parent = nullptr, KeystraEffectType kind = ColorWash);

    bool setData(KeystraEffect *effect) override;
    void setColorItemClicked(ZQColor color, QString uid) override;

    int getSpeed() const;
    int getWidth() const;
    int getSaturation() const;
    int getIntensity() const;
    QList<QString> getColorList() const;

    void enableColorPicker();
    void disableColorPicker();
    void enableWidthSetting();
    void disableWidthSetting();
    void enableSaturation();
    void disableSaturation();
    void enableIntensity();
    void disableIntensity();

signals:
    void speedChanged(int speed);
    void directionChanged(int direction);
    void saturationChanged(int saturation);
    void intensityChanged(int intensity);
    void widthChanged(int width);
    void colorListChanged(QList<QString> colorList);
    void colorChanged(const QString &color);

public slots:
    void setSpeed(int inSpeed);
    void setDirection(int inDirection);
    void setColorList(QList<QString> colorList);
    void setSaturation(int inSaturation);
    void setIntensity(int inIntensity);
    void setWidth(int inWidth);
    void setColor(QString inColor);
    // Empty at this level: the call changes nothing here, and a subclass that has a selection to
    // drop must override it again.
    void clearPreviousSelection() override {}
    void handleTimeEditBoxChanged();
    void handleTimeEditBoxEditingFinished();
    void handleUpClicked();
    void handleDownClicked();
    void handleWidthSliderChanged(int value);
    void handleSaturationSliderChanged(int value);
    void handleIntensitySliderChanged(int value);
    void handleEditColorChanged(const QString &color);
    void handleColorListChanged();
    void handleMainColorChanged(ZQColor color, QString uid);
    void handleComparisonColorChanged(ZQColor color, QString uid);

protected:
    // Loads the values every wash kind has; false for no wash effect.
    bool loadWash(KeystraEffect *effect);
    // The conversion from QPointer needs the complete ColorWashEffect type, which is why that
    // header is included while the control classes are only forward declared. The result is null
    // while no effect is set and after the effect has been destroyed, so check it before use.
    ColorWashEffect *effect() const { return m_effect; }
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // Relayed from the buttons row once the colour picker group is on.
    virtual void relayClearSelection() {}

private:
    void addDurationRow();
    void addLevelRows();
    void addDirectionRow();
    void addPicker();
    void connectColorEditing();
    void initValueControls();
    void setToolTips();
    void writeSpeed(int seconds);
    // Static, so it can touch only what it is passed. The width, saturation and intensity rows
    // each have these four parts, a layout, a label, a slider and a spin box.
    static void showRow(QHBoxLayout *layout, QLabel *label, QWidget *a, QWidget *b, bool on);

    // The pointers start as null, so code that can run before the rows are built must not rely on
    // them.
    QVBoxLayout *m_layout = nullptr;
    ColorListPicker *m_colorList = nullptr;
    EffectTimeEditWidget *m_timeEditBox = nullptr;
    QHBoxLayout *m_widthLayout = nullptr;
    QLabel *m_widthLabel = nullptr;
    QSlider *m_widthSlider = nullptr;
    QSpinBox *m_widthEdit = nullptr;
    QHBoxLayout *m_saturationLayout = nullptr;
    QLabel *m_saturationLabel = nullptr;
    QSlider *m_saturationSlider = nullptr;
    QSpinBox *m_saturationSpinBox = nullptr;
    QHBoxLayout *m_intensityLayout = nullptr;
    QLabel *m_intensityLabel = nullptr;
    QSlider *m_intensitySlider = nullptr;
    QSpinBox *m_intensitySpinBox = nullptr;
    QRadioButton *m_upButton = nullptr;
    QRadioButton *m_downButton = nullptr;
    ZQColorPickerLib::ZQColorPickerButtonsWidget *m_pickerButtons = nullptr;
    ZQColorPickerLib::ZQColorPicker *m_picker = nullptr;
    QSpacerItem *m_bottomSpacer = nullptr;
    // Becomes null by itself when the effect is destroyed elsewhere.
    QPointer<ColorWashEffect> m_effect;
};
