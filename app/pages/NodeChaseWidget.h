#pragma once

#include "StandardEffectWidget.h"

// What the chase editors (sweep, streak) share: a foreground and a
// background swatch feeding one colour picker, a duration box and the
// direction row. Picked colours go to the selected swatch; the foreground
// one is selected at the start.
class NodeChaseWidget : public StandardEffectWidget
{
    Q_OBJECT

public:
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 86399;

    // The controls both forms have besides intensity and the picker.
    struct ChaseForm : EditorForm
    {
        QLabel *m_labelBackgroundColor = nullptr;
        ColorSwatchWidget *m_backgroundSwatch = nullptr;
        QPushButton *m_pushButtonRestoreBackground = nullptr;
        QLabel *m_labelDuration = nullptr;
        EffectTimeEditWidget *m_timeEditDuration = nullptr;
        QLabel *m_labelDirection = nullptr;
        QGroupBox *groupBox = nullptr;
        QRadioButton *m_radioButtonForward = nullptr;
        QRadioButton *m_radioButtonReverse = nullptr;
    };

    ZQColor getBackgroundColor() const { return m_backgroundColor; }
    int getDuration() const;
    bool getReverse() const;
    int getIntensity() override;
    void setBackgroundColor(ZQColor color);
    void setColorItemClicked(ZQColor color, QString name) override;

signals:
    void colorChanged(QString);
    void clearPreviousColorSelection();

public slots:
    void clearPreviousSelection() override {}
    void handleIntensitySliderChanged(int value);
    void handleBackgroundSelected();
    void handleRestoreBackground();
    void handleTimeEditBoxEditingFinished();
    void handleTimeEditBoxChanged();
    void handleDirectionChanged();
    void handleMainColorChanged(ZQColor color, QString name);
    void handleComparisonColorChanged(ZQColor color, QString name);

protected:
    explicit NodeChaseWidget(QWidget *parent);

    // The background, duration and direction rows of the form.
    void addBackgroundRow(QGridLayout *grid, int index, ChaseForm *form);
    void addDurationRow(QGridLayout *grid, int index, ChaseForm *form);
    void addDirectionRow(QGridLayout *grid, int index, ChaseForm *form);
    // Takes the built form and its foreground swatch, and connects what both
    // editors wire alike: intensity, background, duration and picker.
    void attach(ChaseForm *form, ColorSwatchWidget *foreground);
    void showForeground(ZQColor color);
    void selectForeground();
    void restoreForeground();

    ZQColor m_foregroundColor;
    ZQColor m_backgroundColor;
    bool m_foregroundSelected = true;

private:
    ChaseForm *m_form = nullptr;
    ColorSwatchWidget *m_foregroundSwatch = nullptr;
};
