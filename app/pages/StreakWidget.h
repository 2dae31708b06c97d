#pragma once

#include "StandardEffectWidget.h"

class QCheckBox;

// Editor of the streak effect: background and pulse colour, intensity, the
// duration of one pass, the pulse and tail widths, direction and wrap.
// Picked colours go to the selected swatch.
class StreakWidget : public StandardEffectWidget
{
    Q_OBJECT

public:
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 86399;
    static constexpr int MaxWidth = 1000;

    struct Form : EditorForm
    {
        QLabel *m_labelBackgroundColor = nullptr;
        ColorSwatchWidget *m_backgroundSwatch = nullptr;
        QPushButton *m_pushButtonRestoreBackground = nullptr;
        QLabel *m_labelPulseColor = nullptr;
        ColorSwatchWidget *m_pulseSwatch = nullptr;
        QPushButton *m_pushButtonRestorePulse = nullptr;
        QLabel *m_labelDuration = nullptr;
        EffectTimeEditWidget *m_timeEditDuration = nullptr;
        QLabel *m_labelPulseWidth = nullptr;
        QSpinBox *m_spinBoxPulseWidth = nullptr;
        QLabel *m_labelForwardTailWidth = nullptr;
        QSpinBox *m_spinBoxForwardTailWidth = nullptr;
        QLabel *m_labelReverseTailWidth = nullptr;
        QSpinBox *m_spinBoxReverseTailWidth = nullptr;
        QLabel *m_labelDirection = nullptr;
        QGroupBox *groupBox = nullptr;
        QRadioButton *m_radioButtonForward = nullptr;
        QRadioButton *m_radioButtonReverse = nullptr;
        QLabel *m_labelWrap = nullptr;
        QCheckBox *m_checkBoxWrap = nullptr;
    };

    explicit StreakWidget(QWidget *parent = nullptr);
    ~StreakWidget() override;

    ZQColor getBackgroundColor() const { return m_backgroundColor; }
    ZQColor getPulseColor() const { return m_pulseColor; }
    int getDuration() const;
    int getPulseWidth() const;
    int getForwardTailWidth() const;
    int getReverseTailWidth() const;
    bool getReverse() const;
    bool getWrap() const;
    int getIntensity() override;
    void setBackgroundColor(ZQColor color);
    void setPulseColor(ZQColor color);
    void setColorItemClicked(ZQColor color, QString name) override;
    bool pulseSelected() const { return !m_backgroundSelected; }
    const Form *form() const { return ui; }

signals:
    void colorChanged(QString);
    void clearPreviousColorSelection();

public slots:
    void clearPreviousSelection() override {}
    void handleIntensitySliderChanged(int value);
    void handleBackgroundSelected();
    void handleRestoreBackground();
    void handlePulseSelected();
    void handleRestorePulse();
    void handleTimeEditBoxEditingFinished();
    void handleTimeEditBoxChanged();
    void handlePulseWidthChanged();
    void handleForwardTailWidthChanged();
    void handleReverseTailWidthChanged();
    void handleDirectionChanged();
    void handleWrapChanged();
    void handleMainColorChanged(ZQColor color, QString name);
    void handleComparisonColorChanged(ZQColor color, QString name);

private:
    // A width row: label and spin box, 0 to MaxWidth, starting at value.
    void addWidthRow(QGridLayout *grid, int index, const char *text, const char *labelName, const char *boxName,
                     int value, QLabel *&label, QSpinBox *&box);

    Form *ui;
    ZQColor m_backgroundColor;
    ZQColor m_pulseColor;
    bool m_backgroundSelected = false;
};
