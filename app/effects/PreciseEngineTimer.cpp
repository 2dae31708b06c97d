#include "PreciseEngineTimer.h"

PreciseEngineTimer::PreciseEngineTimer(int intervalMs, QObject *parent)
    : EngineTimer(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &EngineTimer::timeout);
}

void PreciseEngineTimer::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void PreciseEngineTimer::stop()
{
    m_timer.stop();
}

bool PreciseEngineTimer::isActive() const
{
    return m_timer.isActive();
}

int PreciseEngineTimer::interval() const
{
    return m_timer.interval();
}
