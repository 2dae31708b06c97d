#pragma once

#include "EngineTimer.h"

#include <QTimer>

// The engine's real timer: a single-shot QTimer of type Qt::PreciseTimer.
class PreciseEngineTimer : public EngineTimer
{
    Q_OBJECT

public:
    explicit PreciseEngineTimer(int intervalMs, QObject *parent = nullptr);

    void start(int intervalMs) override;
    void stop() override;
    bool isActive() const override;
    int interval() const override;

private:
    QTimer m_timer;
};
