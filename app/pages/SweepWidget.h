#pragma once

#include "StandardEffectWidget.h"

// Editor of the sweep effect: foreground and background colour, intensity,
// the duration of one sweep and its direction. Picked colours go to the
// selected swatch.
class SweepWidget : public StandardEffectWidget
{
    Q_OBJECT

public:
    static constexpr int MinSeconds = 1;
    static constexpr int MaxSeconds = 86399;

    struct Form : EditorForm
    {
        QLabel *m_labelForegroundColor = nullptr;
        ColorSwatchWidget *m_foregroundSwatch = nullptr;
        QPushButton *m_pushButtonRestoreForeground = nullptr;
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

    explicit SweepWidget(QWidget *parent = nullptr);
    ~SweepWidget() override;

    ZQColor getForegroundColor() const { return m_foregroundColor; }
    ZQColor getBackgroundColor() const { return m_backgroundColor; }
    int getDuration() const;
    bool getReverse() const;
    int getIntensity() override;
    void setForegroundColor(ZQColor color);
    void setBackgroundColor(ZQColor color);
    void setColorItemClicked(ZQColor color, QString name) override;
    bool foregroundSelected() const { return m_foregroundSelected; }
    const Form *form() const { return ui; }

signals:
    void colorChanged(QString);
    void clearPreviousColorSelection();

public slots:
    void clearPreviousSelection() override {}
    void handleIntensitySliderChanged(int value);
    void handleForegroundSelected();
    void handleRestoreForeground();
    void handleBackgroundSelected();
    void handleRestoreBackground();
    void handleTimeEditBoxEditingFinished();
    void handleTimeEditBoxChanged();
    void handleDirectionChanged();
    void handleMainColorChanged(ZQColor color, QString name);
    void handleComparisonColorChanged(ZQColor color, QString name);

private:
    Form *ui;
    ZQColor m_foregroundColor;
    ZQColor m_backgroundColor;
    bool m_foregroundSelected = true;
};
