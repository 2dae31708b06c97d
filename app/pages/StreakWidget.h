#pragma once

#include "NodeChaseWidget.h"

class QCheckBox;

// Editor of the streak effect: background and pulse colour, intensity, the
// duration of one pass, the pulse and tail widths, direction and wrap.
// Picked colours go to the selected swatch.
class StreakWidget : public NodeChaseWidget
{
    Q_OBJECT

public:
    static constexpr int MaxWidth = 1000;

    struct Form : ChaseForm
    {
        QLabel *m_labelPulseColor = nullptr;
        ColorSwatchWidget *m_pulseSwatch = nullptr;
        QPushButton *m_pushButtonRestorePulse = nullptr;
        QLabel *m_labelPulseWidth = nullptr;
        QSpinBox *m_spinBoxPulseWidth = nullptr;
        QLabel *m_labelForwardTailWidth = nullptr;
        QSpinBox *m_spinBoxForwardTailWidth = nullptr;
        QLabel *m_labelReverseTailWidth = nullptr;
        QSpinBox *m_spinBoxReverseTailWidth = nullptr;
        QLabel *m_labelWrap = nullptr;
        QCheckBox *m_checkBoxWrap = nullptr;
    };

    explicit StreakWidget(QWidget *parent = nullptr);
    ~StreakWidget() override;

    ZQColor getPulseColor() const { return m_foregroundColor; }
    int getPulseWidth() const;
    int getForwardTailWidth() const;
    int getReverseTailWidth() const;
    bool getWrap() const;
    void setPulseColor(ZQColor color) { showForeground(color); }
    bool pulseSelected() const { return m_foregroundSelected; }
    const Form *form() const { return ui; }

public slots:
    void handlePulseSelected() { selectForeground(); }
    void handleRestorePulse() { restoreForeground(); }
    void handlePulseWidthChanged();
    void handleForwardTailWidthChanged();
    void handleReverseTailWidthChanged();
    void handleWrapChanged();

private:
    // A width row: label and spin box, 0 to MaxWidth, starting at value.
    void addWidthRow(QGridLayout *grid, int index, const char *text, const char *labelName, const char *boxName,
                     int value, QLabel *&label, QSpinBox *&box);

    Form *ui;
};
