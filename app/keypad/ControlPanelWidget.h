#pragma once

#include <QWidget>

class QPushButton;
class Ui_ControlPanelWidget;

// The on-screen copy of the six-button wall keypad: six image buttons, the
// brightness slider with its percentage, and Reset and Save for the scene being
// edited. Presses and releases go to ControlPanelSM, whose answers decide the
// check marks; selections go to Comm; the slider writes the brightness into
// SystemConfiguration.
class ControlPanelWidget : public QWidget
{
    Q_OBJECT

public:
    // Smallest slider movement, in levels, written while dragging.
    static constexpr int SliderThrottle = 5;

    explicit ControlPanelWidget(QWidget *parent = nullptr);
    ~ControlPanelWidget() override;

    void enableSaveButton(bool enabled);
    void enableResetButton(bool enabled);

    void resetPriorToChange();
    void setModeUnknown();
    void setMode6ButtonsOnOff();
    void setMode4ButtonsDiscreteDimming();
    void setMode6ButtonsHoldToDim();

    // Level 5..255 as the label shows it: level * 100 / 255 per cent.
    static QString percentText(int level);
    static QString normalStyleSheet(int button);
    static QString dimmingStyleSheet(int button);

signals:
    void buttonPressed(int buttonIndex);
    void buttonReleased(int buttonIndex);
    void sceneIndexSelected(int index);
    void signalSaveScene();
    void signalResetScene();

public slots:
    void handleButtonSelected(int index);
    void handleButtonModeSet(int buttonMode);
    void handleActivateScene(int index);
    void handleButtonStateChanged(bool enabled, int index);
    void handleBrightnessChanged(int dimLevel);
    void on_pushButton_1_pressed();
    void on_pushButton_2_pressed();
    void on_pushButton_3_pressed();
    void on_pushButton_4_pressed();
    void on_pushButton_5_pressed();
    void on_pushButton_6_pressed();
    void on_pushButton_1_released();
    void on_pushButton_2_released();
    void on_pushButton_3_released();
    void on_pushButton_4_released();
    void on_pushButton_5_released();
    void on_pushButton_6_released();
    void on_dimmingSlider_valueChanged(int value);
    void on_dimmingSlider_sliderReleased();

private:
    QPushButton *button(int index) const;
    void applyEnabledFlags();

    Ui_ControlPanelWidget *ui;
    int m_buttonMode = 0;
    int m_lastSentBrightness = 0;
};
