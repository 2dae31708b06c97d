/*
 * Covers two effects that light nodes in random bursts and let them decay from level 1000 towards
 * 0: SparkleEffect runs on the frame time, SparkleGroupEffect on the wall clock. Running draws
 * frames of either one, and WallClock replaces the system clock with a number the test sets.
 * Density governs the first delay and how many lights a burst can reach, cycle time the later
 * delays, so tests choose both to force a burst in a known frame. Seed and clock sources are put
 * back after each test.
 */
#include "EffectClock.h"
#include "EffectRandom.h"
#include "EffectTestModel.h"
#include "SparkleEffect.h"
#include "SparkleGroupEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QDomElement parse(QDomDocument &doc, const QString &body)
{
    // The body goes in as raw XML and may hold several siblings, since the wrapper supplies the
    // single root.
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

// The wall clock the sparkle group reads, moved by the test.
struct WallClock
{
    WallClock()
    {
        // The source captures this object, so it must stay in place and be reset before it goes.
        // Tests declare the clock ahead of the effect, so that init() already reads the test's
        // time.
        EffectClock::setSource([this] { return testTime(ms); });
    }
    ~WallClock() { EffectClock::resetSource(); }
    qint64 ms = 0;
};

// Works for either effect, as both offer the same constructor and start calls. The start time
// matters to SparkleEffect; the group effect goes by the wall clock.
template <typename T>
struct Running
{
    explicit Running(int nodes, int lightsPerNode = 1)
        : fixture(nodes, lightsPerNode)
        , effect(&fixture.model, EffectTestModel::SelectionUid, nullptr)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    Contribution at(qint64 ms, int light = 0)
    {
        recorder.clear();
        frameAt(&effect, ms);
        return recorder.seen.value(fixture.lights.at(light));
    }
    EffectTestModel fixture;
    T effect;
    Recorder recorder;
};

} // namespace

class tst_SparkleEffects : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        EffectRandom::setSeedSource([] { return 417u; });
    }
    void cleanup()
    {
        EffectRandom::resetSeedSource();
        EffectClock::resetSource();
    }

    // A burst in the first frame lights the only node; the decay of the same
    // frame takes it down to the level the row asks for.
    void groupLevelColour_data()
    {
        QTest::addColumn<bool>("sparkleTrans");
        QTest::addColumn<bool>("bgTrans");
        QTest::addColumn<double>("transparency");
        QTest::addColumn<uint>("decay"); // level after 1 ms: 1000 - decay / 10
        QTest::addColumn<QString>("rgb");
        QTest::addColumn<double>("alpha");
        // 5000 / 10 takes 500 off in 1 ms; 255 * 500 / 1000 = 127.5 is cut to 127, not rounded to
        // 128.
        QTest::newRow("level 500 is 127") << false << false << 0.0 << 5000u << "127,127,127" << 1.0;
        QTest::newRow("level 750") << false << false << 0.0 << 2500u << "191,191,191" << 1.0;
        // Level 750 mixes 0.75 sparkle with 0.25 background, so a transparent sparkle leaves alpha
        // 0.25 and a transparent background 0.75. The colour channels keep the full mix.
        QTest::newRow("sparkle transparent") << true << false << 0.0 << 2500u << "191,191,191" << 0.25;
        QTest::newRow("background transparent") << false << true << 0.0 << 2500u << "191,191,191" << 0.75;
        QTest::newRow("both transparent") << true << true << 0.0 << 2500u << "191,191,191" << 0.0;
        QTest::newRow("effect transparency") << false << false << 0.5 << 2500u << "191,191,191" << 0.5;
        // The two factors multiply: 0.25 * (1 - 0.5) = 0.125.
        QTest::newRow("mixed with effect transparency") << true << false << 0.5 << 2500u << "191,191,191" << 0.125;
    }
    void groupLevelColour()
    {
        QFETCH(bool, sparkleTrans);
        QFETCH(bool, bgTrans);
        QFETCH(double, transparency);
        QFETCH(uint, decay);
        QFETCH(QString, rgb);
        QFETCH(double, alpha);
        WallClock clock;
        Running<SparkleGroupEffect> r(1, 3);
        r.effect.setDensity(1000); // first delay 0, up to 1000 draws
        r.effect.setSparkleColor(QColor(255, 255, 255));
        r.effect.setBgColor(QColor(0, 0, 0));
        r.effect.setDecayRate(decay);
        r.effect.setSparkleTransparency(sparkleTrans);
        r.effect.setBgTransparency(bgTrans);
        r.effect.setTransparency(transparency);
        // One millisecond is enough for the burst, whose delay is 0, and gives the decay exactly
        // one step.
        clock.ms = 1;
        const Contribution c = r.at(12345); // the frame time plays no part
        QCOMPARE(QStringLiteral("%1,%2,%3").arg(c.color.red8()).arg(c.color.green8()).arg(c.color.blue8()), rgb);
        QVERIFY2(qAbs(c.color.alphaF() - alpha) < 1e-4, qPrintable(QString::number(c.color.alphaF())));
        QVERIFY(!c.screen.isValid()); // no screen colour
        // All lights of the node light together.
        QCOMPARE(r.recorder.seen.size(), 3);
        for (Light *light : r.fixture.lights)
            QCOMPARE(r.recorder.seen.value(light).color, c.color);
    }

    void groupFollowsTheWallClock()
    {
        WallClock clock;
        Running<SparkleGroupEffect> r(1);
        r.effect.setDensity(1000);
        r.effect.setCycleTime(2000); // later delays 0
        r.effect.setBgTransparency(true);
        r.effect.init(); // first delay 0
        clock.ms = 1;
        // 255 * 999 / 1000 = 254.7, cut to 254.
        QCOMPARE(r.at(0).color.red8(), 254); // lit, then 1 ms of decay: 999
        // Frames whose engine time moves while the wall clock stands still
        // neither decay nor burst.
        QCOMPARE(r.at(700).color.red8(), 254);
        clock.ms = 501; // lit again, then 500 ms of decay at rate 10
        QCOMPARE(r.at(700).color.red8(), 127);
        r.effect.setDensity(0);
        r.effect.init(); // levels cleared; no burst lights anything now
        clock.ms = 502;
        const Contribution unlit = r.at(0);
        QCOMPARE(unlit.color.red8(), 0);
        // At level 0 just the background is left, and that was made transparent above.
        QCOMPARE(unlit.color.alphaF(), 0.0);
    }

    // Divisors from documents stay at least 1; density + 1 does not wrap.
    void divisorsFromDocuments_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("density 0") << "<density>0</density>";
        QTest::newRow("density above 1000") << "<density>5000</density>";
        // Read as unsigned, -1 is 4294967295, the one value for which density + 1 would give 0 in
        // 32 bits.
        QTest::newRow("density -1") << "<density>-1</density>";
        // A density of 2000 makes the first delay 0, so the frames reach the later delays, which
        // depend on the cycle time.
        QTest::newRow("cycle time 0") << "<cycletime>0</cycletime><density>2000</density>";
        QTest::newRow("cycle time above 1000 s") << "<cycletime>5000</cycletime><density>2000</density>";
        // Comparisons with nan are false, so a plain lower bound would let it through.
        QTest::newRow("cycle time nan") << "<cycletime>nan</cycletime><density>2000</density>";
    }
    void divisorsFromDocuments()
    {
        QFETCH(QString, body);
        WallClock clock;
        EffectTestModel fixture(50);
        QDomDocument doc;
        const QDomElement element =
            parse(doc, "<gid>" + QString::number(EffectTestModel::SelectionUid) + "</gid>" + body);
        QDomElement e1 = element;
        QDomElement e2 = element;
        SparkleGroupEffect group(&fixture.model, 1, &e1);
        SparkleEffect single(&fixture.model, 1, &e2);
        QVERIFY(group.getBurstDelay() >= 0);
        QVERIFY(single.getBurstDelay() >= 0);
        group.setRunning(true);
        single.setRunning(true);
        single.setStartDateTime(testTime(0));
        Recorder a;
        Recorder b;
        a.attach(&group);
        b.attach(&single);
        for (int f = 1; f <= 5; ++f) {
            // Both clocks move by 400 ms a frame, so each effect sees time pass.
            clock.ms = f * 400;
            frameAt(&group, f * 400);
            frameAt(&single, f * 400);
            QVERIFY(group.getBurstDelay() >= 0);
            QVERIFY(single.getBurstDelay() >= 0);
        }
        QCOMPARE(a.seen.size(), 50);
        QCOMPARE(b.seen.size(), 50);
    }

    // Gaps between bursts: 0 to 999 ms at a cycle of 1 s, up to 99 ms at 10 s.
    void burstSpans_data()
    {
        QTest::addColumn<double>("cycle");
        QTest::addColumn<qint64>("span");
        QTest::newRow("1 s") << 1.0 << qint64(1000);
        QTest::newRow("10 s") << 10.0 << qint64(100);
        QTest::newRow("3 s") << 3.0 << qint64(333);
        // 1000 / 1500 would be cut to 0; the span is held at 1, for which below() can return only
        // 0.
        QTest::newRow("above 1000 s") << 1500.0 << qint64(1);
        QTest::newRow("0") << 0.0 << qint64(1);
        QTest::newRow("negative") << -4.0 << qint64(1);
        QTest::newRow("not a number") << qQNaN() << qint64(1);
    }
    void burstSpans()
    {
        QFETCH(double, cycle);
        QFETCH(qint64, span);
        QCOMPARE(EffectRandom::burstSpan(cycle), span);
        for (int i = 0; i < 200; ++i) {
            const qint64 d = EffectRandom::below(span);
            QVERIFY(d >= 0 && d < span);
        }
    }

    void firstBurstSpans_data()
    {
        QTest::addColumn<uint>("density");
        QTest::addColumn<qint64>("span");
        // The span is 1000 / density in ms, at least 1: 100 for 10, and 1 where the quotient falls
        // below 1.
        QTest::newRow("10") << 10u << qint64(100);
        QTest::newRow("1") << 1u << qint64(1000);
        QTest::newRow("0 counts as 1") << 0u << qint64(1000);
        QTest::newRow("above 1000") << 1001u << qint64(1);
        QTest::newRow("largest") << 4294967295u << qint64(1);
    }
    void firstBurstSpans()
    {
        QFETCH(uint, density);
        QFETCH(qint64, span);
        QCOMPARE(EffectRandom::firstBurstSpan(density), span);
    }

    void sparkleFlags_data()
    {
        QTest::addColumn<bool>("sparkleTrans");
        QTest::addColumn<bool>("bgTrans");
        QTest::addColumn<double>("alpha");
        QTest::newRow("neither") << false << false << 1.0;
        QTest::newRow("sparkle transparent") << true << false << 0.25;
        // Unlike the group effect, which gives 0.75 at this level, a transparent background alone
        // leaves a lit light opaque here.
        QTest::newRow("background transparent") << false << true << 1.0;
        QTest::newRow("both") << true << true << 0.0;
    }
    // Every frame bursts (density 1000, cycle 1000 s: delays 0); the only
    // light is lit afresh and then decayed by the time since the last frame.
    void sparkleFlags()
    {
        QFETCH(bool, sparkleTrans);
        QFETCH(bool, bgTrans);
        QFETCH(double, alpha);
        WallClock clock; // the origin a first burst moves to
        Running<SparkleEffect> r(1);
        r.effect.setDensity(1000);
        r.effect.setCycleTime(1000);
        r.effect.setSparkleTransparency(sparkleTrans);
        r.effect.setBgTransparency(bgTrans);
        // Draws the first delay anew from the settings above, which the frames below count on.
        r.effect.init();
        QCOMPARE(r.effect.getBurstDelay(), 0);
        const Contribution fresh = r.at(1);
        // A full 255 means that the frame of the first burst takes nothing off the level; the
        // group effect already shows 254 after its first millisecond.
        if (!sparkleTrans)
            QCOMPARE(fresh.color.red8(), 255);
        // The 250 ms since the last frame take off 250: 255 * 750 / 1000 = 191.25, cut to 191.
        const Contribution c = r.at(251); // level 750
        QVERIFY2(qAbs(c.color.alphaF() - alpha) < 1e-3, qPrintable(QString::number(c.color.alphaF())));
        if (!sparkleTrans && !bgTrans)
            QCOMPARE(c.color.red8(), 191);
        QVERIFY(c.screen.isValid());
        QVERIFY(qAbs(c.screen.alphaF() - alpha) < 0.01);
    }

    void sparkleUnlitAndDecay()
    {
        WallClock clock;
        Running<SparkleEffect> r(4);
        r.effect.setDensity(0); // n is always 0: nothing lights
        r.effect.setTransparency(0.5);
        r.effect.init();
        r.at(1);
        r.at(400);
        QCOMPARE(r.recorder.seen.size(), 4);
        // Unlit lights are still drawn, with the effect transparency as their only alpha factor.
        for (const Contribution &c : r.recorder.seen)
            QVERIFY(qAbs(c.color.alphaF() - 0.5) < 1e-4);

        // A decay rate of 0 keeps a lit light at full sparkle.
        Running<SparkleEffect> kept(1);
        kept.effect.setDensity(1000);
        kept.effect.setDecayRate(0);
        kept.effect.init();
        kept.at(1);
        // A burst would lift the level back to 1000 and hide a decay, so bursts are first made to
        // light nothing.
        kept.effect.setDensity(0); // no further bursts
        for (qint64 t : {1000, 5000, 60000})
            QCOMPARE(kept.at(t).color.red8(), 255);
    }

    void cycleTimeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("sparkle");
        QTest::addColumn<double>("group");
        // SparkleEffect keeps whole seconds, SparkleGroupEffect the fraction.
        QTest::newRow("2.5") << "2.5" << 2.0 << 2.5;
        QTest::newRow("word") << "slow" << 10.0 << 10.0;
        // -1.5 loses its fraction and becomes -1, which is 4294967295 as unsigned. The group
        // effect stores it as it is.
        QTest::newRow("-1.5 wraps") << "-1.5" << 4294967295.0 << -1.5;
    }
    void cycleTimeFromText()
    {
        QFETCH(QString, text);
        QFETCH(double, sparkle);
        QFETCH(double, group);
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc, "<cycletime>" + text + "</cycletime>");
        // Built without an element so that the spy is in place before load() runs; signals sent
        // during construction could not be caught.
        SparkleEffect s(&model, 1, nullptr);
        QSignalSpy cycle(&s, &Effect::cycleTimeChanged);
        s.load(&element);
        QCOMPARE(s.getCycleTime(), sparkle);
        // A single load() signals twice, so a receiver has to expect more than one call.
        QCOMPARE(cycle.count(), 2);
        SparkleGroupEffect g(&model, 1, &element);
        QCOMPARE(g.getCycleTime(), group);
    }

    void coloursFromText()
    {
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc,
                                    "<sparklecolor>#80ff0000</sparklecolor><bgcolor>nonsense</bgcolor>"
                                    "<decay>-2</decay><density>x</density><sparkletrans>2</sparkletrans>");
        SparkleGroupEffect g(&model, 1, &element);
        // name() omits alpha in its default format, so the 80 in the text has no part in this
        // comparison.
        QCOMPARE(g.getSparkleColor().name(), QStringLiteral("#ff0000")); // written without alpha
        QCOMPARE(g.getBgColor(), QColor(Qt::black));
        // -2 wraps instead of falling back, whereas the unreadable density checked next gives the
        // default of 10.
        QCOMPARE(g.getDecayRate(), 4294967294u);
        QCOMPARE(g.getDensity(), 10u);
        QVERIFY(g.getSparkleTransparency());

        SparkleEffect s(&model, 1, &element);
        QCOMPARE(s.getBgColor(), ZQColor(Qt::black));
        QCOMPARE(s.getDecayRate(), 4294967294u);
    }
};

QTEST_MAIN(tst_SparkleEffects)
#include "tst_SparkleEffects.moc"
