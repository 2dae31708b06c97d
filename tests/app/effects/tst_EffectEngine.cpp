#include "EffectEngine.h"
#include "EffectTestModel.h"
#include "EngineTimer.h"
#include "FixedColorEffect.h"

#include "DataSupply.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Records the intervals the engine asks for; fires only when told.
class FakeTimer : public EngineTimer
{
public:
    void start(int intervalMs) override
    {
        m_interval = intervalMs;
        m_active = true;
        requests.append(intervalMs);
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    QList<int> requests;

private:
    int m_interval = 0;
    bool m_active = false;
};

// Counts its frames and records the order effects ran in.
class CountingEffect : public FixedColorEffect
{
public:
    CountingEffect(MapModel *model, QList<Effect *> *log)
        : FixedColorEffect(model, 0, nullptr)
        , m_log(log)
    {
        setRunning(true);
    }
    void internalUpdateLights() override { m_log->append(this); }

private:
    QList<Effect *> *m_log;
};

} // namespace

class tst_EffectEngine : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { EffectClock::resetSource(); }

    void intervalRule_data()
    {
        QTest::addColumn<uint>("period");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<int>("newError");
        QTest::addColumn<int>("interval");
        QTest::newRow("50 ms late by 10") << 40u << 0 << 50 << 10 << 36;
        QTest::newRow("36 ms after it") << 40u << 10 << 36 << 6 << 39;
        QTest::newRow("41 ms after a clean tick") << 40u << 0 << 41 << 1 << 40;
        QTest::newRow("10 s pause drops the error") << 40u << 0 << 10000 << 0 << 10;
        QTest::newRow("10 ms after the pause") << 40u << 0 << 10 << 0 << 46;
        QTest::newRow("early tick clamps error at 0") << 40u << 3 << 20 << 0 << 44;
        QTest::newRow("error kept at 100 periods") << 40u << 3990 << 100 << 4000 << 10;
        QTest::newRow("period 0") << 0u << 0 << 7 << 0 << 0;
        QTest::newRow("period 3: minimum 0") << 3u << 0 << 20 << 17 << 0;
    }
    void intervalRule()
    {
        QFETCH(uint, period);
        QFETCH(int, error);
        QFETCH(int, elapsed);
        QFETCH(int, newError);
        QFETCH(int, interval);
        const EffectEngine::Step step = EffectEngine::nextStep(period, error, elapsed);
        QCOMPARE(step.error, newError);
        QCOMPARE(step.interval, interval);
    }

    void ticksAskForCorrectedIntervals()
    {
        EffectClock::setSource([] { return testTime(0); });
        EffectTestModel fixture(1);
        auto *timer = new FakeTimer;
        EffectEngine engine(&fixture.model, nullptr, 40, timer);
        QCOMPARE(timer->requests, QList<int>{40});
        engine.handleTimer(testTime(50));
        engine.handleTimer(testTime(86));
        QCOMPARE(timer->requests, (QList<int>{40, 36, 39}));
        QCOMPARE(engine.timingError(), 6);
        QCOMPARE(engine.frame(), 2u);
    }

    void tickWithoutEffects()
    {
        EffectTestModel fixture(1);
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(9);
        supply->setVersion(2);
        supply->setPortCount(1);
        supply->setIPAddress(QHostAddress(QStringLiteral("10.0.0.9")));
        fixture.model.addDataSupply(supply);
        Light *light = fixture.lights.first();
        light->setDataSupplyUID(supply->uid());
        light->setPortNumber(0);
        supply->addLight(light->uid());
        auto *timer = new FakeTimer;
        EffectEngine engine(&fixture.model, nullptr, 25, timer);
        QSignalSpy compiled(&engine, &EffectEngine::propertiesCompiled);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        QSignalSpy frames(&fixture.model, &MapModel::signalSendPortOut);
        engine.handleTimer(testTime(25));
        QCOMPARE(compiled.count(), 1);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(ticks.first().first().toDateTime(), testTime(25));
        QCOMPARE(frames.count(), 1);
        QCOMPARE(engine.frame(), 1u);
    }

    void effectsRunByPriority()
    {
        EffectTestModel fixture(1);
        QList<Effect *> log;
        CountingEffect high(&fixture.model, &log);
        CountingEffect low(&fixture.model, &log);
        high.setPriority(9);
        low.setPriority(1);
        QList<Effect *> start{&high};
        EffectEngine engine(&fixture.model, &start, 25, new FakeTimer);
        engine.addEffect(&low);
        engine.addEffect(nullptr);
        engine.addEffect(&high);
        engine.handleTimer(testTime(25));
        QCOMPARE(log, (QList<Effect *>{&low, &high, &high}));

        log.clear();
        engine.removeEffect(&high);
        engine.removeEffect(nullptr);
        engine.handleTimer(testTime(50));
        QCOMPARE(log, QList<Effect *>{&low});

        MapModel other;
        engine.setModel(&other);
        QVERIFY(engine.effects().isEmpty());
    }

    void pauseStopsTheTimer()
    {
        auto *timer = new FakeTimer;
        EffectTestModel fixture(1);
        EffectEngine engine(&fixture.model, nullptr, 25, timer);
        QVERIFY(!engine.getPaused());
        engine.setPaused(true);
        QVERIFY(engine.getPaused());
        engine.setPaused(false);
        QVERIFY(!engine.getPaused());
        QCOMPARE(timer->requests.last(), 25);
    }

    // After a pause the ticks come at the period again, no burst of short
    // intervals catching up the pause.
    void resumeAfterPauseKeepsThePace()
    {
        qint64 now = 0;
        EffectClock::setSource([&now] { return testTime(now); });
        EffectTestModel fixture(1);
        auto *timer = new FakeTimer;
        EffectEngine engine(&fixture.model, nullptr, 25, timer);
        for (int i = 0; i < 20; ++i) {
            now += timer->interval();
            engine.handleTimer(testTime(now));
        }
        engine.setPaused(true);
        now += 1000;
        engine.setPaused(false);
        const int before = timer->requests.size();
        for (int i = 0; i < 20; ++i) {
            now += timer->interval();
            engine.handleTimer(testTime(now));
        }
        const QList<int> after = timer->requests.mid(before);
        for (int k = 1; k < after.size(); ++k)
            QVERIFY2(qAbs(after.at(k) - 25) <= 5,
                     qPrintable(QStringLiteral("interval %1 at tick %2").arg(after.at(k)).arg(k)));
    }

    void realTimerTicks()
    {
        EffectTestModel fixture(1);
        EffectEngine engine(&fixture.model, nullptr, 5);
        QSignalSpy ticks(&engine, &EffectEngine::EngineTick);
        QVERIFY(ticks.wait(2000));
        engine.setPaused(true);
        QVERIFY(engine.getPaused());
    }
};

QTEST_MAIN(tst_EffectEngine)
#include "tst_EffectEngine.moc"
