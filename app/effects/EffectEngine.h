#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>

class Effect;
class EngineTimer;
class MapModel;

// The frame clock of the live effects. Each tick gives every registered
// effect its frame, has the map model compose and send the frame, and asks
// for the next tick with a correction that keeps the mean frame rate at the
// nominal period although single ticks arrive late.
class EffectEngine : public QObject
{
    Q_OBJECT

public:
    // The error carried to the next tick and the interval to wait for it.
    struct Step
    {
        qint32 error;
        qint32 interval;
    };

    // `timer` replaces the precise single-shot timer (the engine owns it).
    EffectEngine(MapModel *model, QList<Effect *> *effects, unsigned int period, EngineTimer *timer = nullptr);
    ~EffectEngine() override;

    // The interval rule: from the nominal period, the error carried so far
    // and the time since the previous tick.
    static Step nextStep(unsigned int period, qint32 error, qint32 elapsed);

    void setPeriod(unsigned int period);
    unsigned int getPeriod() const { return m_period; }
    void setPaused(bool paused);
    bool getPaused() const;
    void addEffect(Effect *effect);
    void removeEffect(Effect *effect);
    void setModel(MapModel *model);
    void sortEffects();
    static bool compareItems(Effect *a, Effect *b);

    QList<Effect *> effects() const { return m_effects; }
    quint32 frame() const { return m_frame; }
    qint32 timingError() const { return m_timingError; }

    void handleTimer(QDateTime now);

signals:
    void EngineTick(QDateTime t);
    void propertiesCompiled();

private slots:
    void handleTimer();

private:
    MapModel *m_model;
    QList<Effect *> m_effects;
    quint32 m_frame = 0;
    EngineTimer *m_timer;
    quint32 m_period;
    qint32 m_timingError = 0;
    QDateTime m_lastTick;
};
