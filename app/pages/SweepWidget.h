#pragma once

#include "NodeChaseWidget.h"

// Editor of the sweep effect: foreground and background colour, intensity,
// the duration of one sweep and its direction. Picked colours go to the
// selected swatch.
class SweepWidget : public NodeChaseWidget
{
    Q_OBJECT

public:
    struct Form : ChaseForm
    {
        QLabel *m_labelForegroundColor = nullptr;
        ColorSwatchWidget *m_foregroundSwatch = nullptr;
        QPushButton *m_pushButtonRestoreForeground = nullptr;
    };

    explicit SweepWidget(QWidget *parent = nullptr);
    ~SweepWidget() override;

    ZQColor getForegroundColor() const { return m_foregroundColor; }
    void setForegroundColor(ZQColor color) { showForeground(color); }
    bool foregroundSelected() const { return m_foregroundSelected; }
    const Form *form() const { return ui; }

public slots:
    void handleForegroundSelected() { selectForeground(); }
    void handleRestoreForeground() { restoreForeground(); }

private:
    Form *ui;
};
