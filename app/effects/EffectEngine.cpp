#include "EffectEngine.h"

#include "Effect.h"
#include "EffectClock.h"
#include "MapModel.h"
#include "PreciseEngineTimer.h"

#include <algorithm>

EffectEngine::EffectEngine(MapModel *model, QList<Effect *> *effects, unsigned int period, EngineTimer *timer)
    : m_model(model)
    , m_timer(timer ? timer : new PreciseEngineTimer(int(period)))
    , m_period(period)
{
    if (!m_model)
        qFatal("EffectEngine: no map model");
    if (effects) {
        for (Effect *effect : *effects) {
            if (!effect)
                qFatal("EffectEngine: null effect");
            m_effects.append(effect);
        }
        sortEffects();
    }
    m_timer->setParent(nullptr);
    connect(m_timer, &EngineTimer::timeout, this, qOverload<>(&EffectEngine::handleTimer));
    m_lastTick = EffectClock::now();
    m_timer->start(int(period));
}

EffectEngine::~EffectEngine()
{
    delete m_timer;
}

EffectEngine::Step EffectEngine::nextStep(unsigned int period, qint32 error, qint32 elapsed)
{
    const qint32 p = qint32(period);
    const qint32 minInterval = p / 4;
    const qint32 maxInterval = p * 2;
    const qint32 maxError = p * 100;
    const qint32 deviation = elapsed - p;
    qint32 err = error + deviation;
    if (err > 2 * maxError)
        err = 0; // gives up catching up, e.g. after a long stall
    const qint32 kept = std::clamp(err, qint32(0), std::max(maxError, qint32(0)));
    qint32 next = p + deviation / -5 + kept / -5;
    if (next > maxInterval)
        next = maxInterval;
    if (next < minInterval)
        next = minInterval;
    return {kept, next};
}

void EffectEngine::setPeriod(unsigned int period)
{
    m_period = period;
    m_timingError = 0;
}

void EffectEngine::setPaused(bool paused)
{
    if (paused) {
        m_timer->stop();
        return;
    }
    // The pause is no lateness: the next tick measures from now.
    m_timingError = 0;
    m_lastTick = EffectClock::now();
    m_timer->start(m_timer->interval());
}

bool EffectEngine::getPaused() const
{
    return !m_timer->isActive();
}

void EffectEngine::addEffect(Effect *effect)
{
    if (!effect)
        return;
    m_effects.append(effect);
    if (m_effects.size() >= 2)
        sortEffects();
}

void EffectEngine::removeEffect(Effect *effect)
{
    if (!effect)
        return;
    m_effects.removeAll(effect);
}

void EffectEngine::setModel(MapModel *model)
{
    if (!model)
        qFatal("EffectEngine: no map model");
    m_model = model;
    m_effects.clear();
}

void EffectEngine::sortEffects()
{
    std::sort(m_effects.begin(), m_effects.end(), compareItems);
}

bool EffectEngine::compareItems(Effect *a, Effect *b)
{
    return a->m_priority < b->m_priority;
}

void EffectEngine::handleTimer()
{
    handleTimer(EffectClock::now());
}

void EffectEngine::handleTimer(QDateTime now)
{
    const QList<Effect *> effects = m_effects;
    for (Effect *effect : effects)
        effect->updateLights(now, m_frame);
    emit propertiesCompiled();
    m_model->updateLights();
    ++m_frame;
    emit EngineTick(now);

    const qint32 elapsed = qint32(m_lastTick.msecsTo(now));
    m_lastTick = now;
    const Step step = nextStep(m_period, m_timingError, elapsed);
    m_timingError = step.error;
    m_timer->start(step.interval);
}
