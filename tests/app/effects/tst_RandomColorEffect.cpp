/*
 * Renders single frames of a RandomColorEffect at chosen times and checks the recorded colours
 * against the effect's own hue table. Running ties a model, the effect and a recorder together:
 * at() draws one frame, hue() reads one light back. Because the table is drawn at random, the seed
 * source is pinned before each test and reset after it. Tests that look only at the table or at
 * parsed settings draw no frame and use an empty MapModel.
 */
#include "EffectRandom.h"
#include "EffectTestModel.h"
#include "RandomColorEffect.h"

#include <QtTest>

namespace {

// The effect is built on the address of fixture.model, so fixture has to be declared first:
// members are constructed in declaration order and destroyed in reverse.
struct Running
{
    explicit Running(int nodes)
        : fixture(nodes)
        , effect(&fixture.model, EffectTestModel::SelectionUid, nullptr)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    void at(qint64 ms)
    {
        // Dropping the previous frame's entries lets an empty recorder mean that this frame drew
        // nothing.
        recorder.clear();
        frameAt(&effect, ms);
    }
    int hue(int node) const
    {
        int h;
        unsigned s, v;
        recorder.seen.value(fixture.lights.at(node)).color.getHsv16(&h, &s, &v);
        return h;
    }
    EffectTestModel fixture;
    RandomColorEffect effect;
    Recorder recorder;
};

QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

} // namespace

class tst_RandomColorEffect : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        EffectRandom::setSeedSource([] { return 417u; });
    }
    void cleanup() { EffectRandom::resetSeedSource(); }

    void stepsDifferBy60To299()
    {
        MapModel model;
        RandomColorEffect e(&model, 1, nullptr);
        e.setStartColor(ZQColor(Qt::red));
        e.setCycleCount(500);
        const std::vector<int> &hues = e.hueTable();
        QCOMPARE(hues.size(), size_t(500));
        QCOMPARE(hues.front(), 0);
        for (size_t i = 1; i < hues.size(); ++i) {
            // Entries add up without wrapping at 360: after 499 steps of at least 60 the last one
            // is 29940 or more. Code that wants a hue takes the entry modulo 360.
            const int step = hues[i] - hues[i - 1];
            QVERIFY2(step >= 60 && step <= 299, qPrintable(QString::number(step)));
        }
        // The same seed gives the same table.
        const std::vector<int> first = hues;
        e.init();
        QCOMPARE(e.hueTable(), first);
    }

    // The drawn steps, read back by Python's colorsys: each lies 60 to 299
    // degrees of hue beyond the one before.
    void drawnStepsCheckedByColorsys()
    {
        Running r(1);
        r.effect.setStartColor(ZQColor(Qt::red));
        r.effect.setTime(1.0);
        r.effect.setFadeTime(0.0);
        r.effect.setCycleCount(24);
        QStringList rgb;
        for (int step = 0; step < 24; ++step) {
            // Steps last 1000 ms, so this samples the middle of each one, away from the switches.
            r.at(step * 1000 + 500);
            const ZQColor c = r.recorder.seen.value(r.fixture.lights.first()).color;
            rgb << QStringLiteral("%1,%2,%3").arg(c.red8()).arg(c.green8()).arg(c.blue8());
        }
        int code = -1;
        const QByteArray out =
            runPython("import colorsys,sys\n"
                      "print(' '.join(str(colorsys.rgb_to_hsv(*[int(x)/255 for x in a.split(',')])[0]*360)"
                      " for a in sys.argv[1:]))",
                      rgb, &code);
        QCOMPARE(code, 0);
        const QStringList hues = QString::fromLatin1(out).trimmed().split(' ');
        QCOMPARE(hues.size(), 24);
        const std::vector<int> &table = r.effect.hueTable();
        for (int step = 1; step < 24; ++step) {
            // The difference of two hues may be negative; adding 720 first makes fmod give the
            // forward distance. From 300 to 20: -280 + 720 = 440, which leaves 80.
            double d = std::fmod(hues.at(step).toDouble() - hues.at(step - 1).toDouble() + 720.0, 360.0);
            const int expected = (table[size_t(step)] - table[size_t(step - 1)]) % 360;
            // One degree of slack on either side, as the colours went through 8-bit channels.
            QVERIFY2(d >= 59 && d <= 300, qPrintable(QString::number(d)));
            QVERIFY2(qAbs(d - expected) <= 1.0, qPrintable(QStringLiteral("%1 against %2").arg(d).arg(expected)));
        }
    }

    void stepsAndOffsets()
    {
        Running r(3);
        r.effect.setStartColor(ZQColor(Qt::red));
        r.effect.setTime(1.0);
        r.effect.setFadeTime(0.0);
        r.effect.setCycleCount(4);
        QCOMPARE(r.effect.getCycleTimeMS(), 4000u);
        const std::vector<int> hues = r.effect.hueTable();
        r.at(200);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(r.hue(n), hues[0] % 360); // offset 0: one colour for all
        r.effect.setOffset(1.0);
        r.at(200);
        // An offset of 1.0 moves the first node one step ahead and each further node one more: in
        // step 0, nodes 0 to 2 show entries 1 to 3. Four entries are just enough to test this
        // without wrapping round.
        QCOMPARE(r.hue(0), hues[1] % 360);
        QCOMPARE(r.hue(1), hues[2] % 360);
        QCOMPARE(r.hue(2), hues[3] % 360);
    }

    void fadeIntoTheNextStep()
    {
        Running r(1);
        r.effect.setStartColor(ZQColor(Qt::red));
        r.effect.setTime(1.0);
        // With steps of 1000 ms the fade fills the last 500 ms, from 500 to 1000, which puts 750
        // at a blend of 0.5.
        r.effect.setFadeTime(0.5);
        r.effect.setCycleCount(2);
        const std::vector<int> hues = r.effect.hueTable();
        ZQColor current;
        current.setHsv16(hues[0], 65535, 65535, 65535);
        ZQColor next;
        // hues[1] needs no modulo: red is 0 and a step is at most 299.
        next.setHsv16(hues[1], 65535, 65535, 65535);
        r.at(750); // half way through the fade
        QCOMPARE(r.recorder.seen.value(r.fixture.lights.first()).color.aName(),
                 ZQColor::blend(current, next, 0.5).aName());
        r.effect.setFadeTime(3.0); // longer than a step: hard switches
        r.at(750);
        QCOMPARE(r.hue(0), hues[0]);
    }

    void greyStaysGrey()
    {
        Running r(1);
        r.effect.setStartColor(ZQColor::fromRgb8(90, 90, 90));
        // A grey has no hue, which the table marks with -1 in place of a degree.
        QCOMPARE(r.effect.hueTable().front(), -1);
        for (qint64 t : {0, 5000, 12000}) {
            r.at(t);
            const ZQColor c = r.recorder.seen.value(r.fixture.lights.first()).color;
            QCOMPARE(c.red8(), c.green8());
            QCOMPARE(c.green8(), c.blue8());
        }
    }

    void transparencyReplacesAlpha()
    {
        Running r(1);
        r.effect.setStartColor(ZQColor(Qt::red));
        r.effect.setTransparency(0.25);
        r.at(100);
        QVERIFY(qAbs(r.recorder.seen.value(r.fixture.lights.first()).color.alphaF() - 0.75) < 1e-4);
    }

    void noStepLengthDrawsNothing_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<uint>("count");
        QTest::newRow("time 0") << 0.0 << 10u;
        // 0.4 ms holds no whole millisecond, so it counts as no step length, like 0.
        QTest::newRow("under 1 ms") << 0.0004 << 10u;
        QTest::newRow("negative") << -1.0 << 10u;
        QTest::newRow("no steps") << 1.0 << 0u;
    }
    void noStepLengthDrawsNothing()
    {
        QFETCH(double, time);
        QFETCH(uint, count);
        Running r(2);
        r.effect.setTime(time);
        r.effect.setCycleCount(count);
        r.at(1234);
        QVERIFY(r.recorder.seen.isEmpty());
    }

    void cycleCountFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("count");
        QTest::newRow("7") << "7" << 7u;
        QTest::newRow("word") << "many" << 10u;
        QTest::newRow("huge") << "2000000000" << 10000u;
        // The result fits -5 wrapping to 4294967291 as an unsigned value and then meeting the cap
        // of 10000. A text that is no 32-bit number, as in the next row, falls back to 10.
        QTest::newRow("negative") << "-5" << 10000u;
        QTest::newRow("beyond 32 bits") << "99999999999" << 10u;
    }
    void cycleCountFromText()
    {
        QFETCH(QString, text);
        QFETCH(uint, count);
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc, "<cyclecount>" + text + "</cyclecount><startcolor>bad</startcolor>");
        RandomColorEffect e(&model, 1, &element);
        QCOMPARE(e.getCycleCount(), count);
        QCOMPARE(e.hueTable().size(), size_t(count));
        QCOMPARE(e.getStartColor().aName(), ZQColor(Qt::green).aName());
    }
};

QTEST_MAIN(tst_RandomColorEffect)
#include "tst_RandomColorEffect.moc"
