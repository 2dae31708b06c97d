#pragma once

#include <QSpinBox>

// A value box that carries the channel offset its owner gives it. It runs
// none of its own timers, so holding an arrow steps once.
class DmxMapChannelSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit DmxMapChannelSpinBox(QWidget *parent = nullptr);

    void setChannel(unsigned channel) { m_channel = channel; }
    unsigned getChannel() const { return m_channel; }

public slots:
    void timerEvent(QTimerEvent *event) override;

private:
    unsigned m_channel = 1;
};
