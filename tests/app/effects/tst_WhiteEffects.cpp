/*
 * Tests a fixed white effect and a white cross-fade by the colours they give to lights at chosen
 * times. Running puts an effect on a small model, sets time zero and attaches a recorder; its at()
 * draws one frame and hands back the first light's share. The colour tests feed tables of settings
 * through that path, while the XML tests build effects from a parsed element and read the getters
 * to see which values fall back to defaults.
 */
#include "EffectTestModel.h"
#include "FixedWhiteEffect.h"
#include "WhiteCrossFadeEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QString rgbOf(const ZQColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red8()).arg(c.green8()).arg(c.blue8());
}

// The member order matters: effect is built from fixture.model, so fixture comes first and is
// destroyed last.
template <typename T>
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
    Contribution at(qint64 ms)
    {
        // Without the clear, a frame that draws nothing would still show the previous frame's
        // colours.
        recorder.clear();
        frameAt(&effect, ms);
        return recorder.seen.value(fixture.lights.first());
    }
    EffectTestModel fixture;
    T effect;
    Recorder recorder;
};

QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for its
// namesake, which then runs once per row.
class tst_WhiteEffects : public QObject
{
    Q_OBJECT

private slots:
    void whiteRule_data()
    {
        QTest::addColumn<uint>("temperature");
        QTest::addColumn<uint>("intensity");
        QTest::addColumn<uint>("warm");
        QTest::addColumn<uint>("cool");
        QTest::addColumn<uint>("inputType");
        QTest::addColumn<QString>("rgb");
        // 255 * 50 / 100 is 127.5, cut to 127 in each channel.
        QTest::newRow("defaults") << 255u << 50u << 127u << 127u << 0u << "127,127,127";
        // Red and blue follow the temperature while green stays at 255; by temperature 510 green
        // has dropped to 0.
        QTest::newRow("temperature 100, intensity 100") << 100u << 100u << 127u << 127u << 0u << "100,255,100";
        QTest::newRow("temperature 600 like 255") << 600u << 100u << 127u << 127u << 0u << "255,255,255";
        // 255 * 200 / 100 is 510, and its low eight bits are 254, so the result is not held at
        // 255.
        QTest::newRow("intensity 200 wraps") << 255u << 200u << 127u << 127u << 0u << "254,254,254";
        // Input type 1 takes red and blue from warm and green from cool, and intensity 0 does not
        // darken it: 300 - 256 leaves 44, and 20 stays.
        QTest::newRow("input type 1") << 0u << 0u << 300u << 20u << 1u << "44,20,44";
        QTest::newRow("temperature 0") << 0u << 100u << 0u << 0u << 0u << "0,255,0";
        QTest::newRow("temperature 510") << 510u << 100u << 0u << 0u << 0u << "255,0,255";
    }
    void whiteRule()
    {
        QFETCH(uint, temperature);
        QFETCH(uint, intensity);
        QFETCH(uint, warm);
        QFETCH(uint, cool);
        QFETCH(uint, inputType);
        QFETCH(QString, rgb);
        const ZQColor c = FixedWhiteEffect::whiteColor(temperature, intensity, warm, cool, inputType);
        QCOMPARE(rgbOf(c), rgb);
        QCOMPARE(c.alphaF(), 1.0);

        // The same settings must also reach the frame: the drawn colour equals the direct result,
        // and both lights get a contribution.
        Running<FixedWhiteEffect> r(2);
        r.effect.setTemperature(temperature);
        r.effect.setIntensity(intensity);
        r.effect.setWarm(warm);
        r.effect.setCool(cool);
        r.effect.setInputType(inputType);
        QCOMPARE(rgbOf(r.at(100).color), rgb);
        QCOMPARE(r.recorder.seen.size(), 2);
    }

    void fixedWhiteTransparency()
    {
        Running<FixedWhiteEffect> r(1);
        r.effect.setTransparency(0.25);
        const Contribution c = r.at(0);
        QVERIFY(qAbs(c.color.alphaF() - 0.75) < 1e-4);
        // The wider tolerance leaves room for alpha kept in steps of 1/255: 191 / 255 is about
        // 0.749.
        QVERIFY(qAbs(c.screen.alphaF() - 0.75) < 0.01);
        QCOMPARE(r.effect.getCycleTimeMS(), 1000u);
    }

    void fixedWhiteXml_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<uint>>("fields"); // temperature, intensity, inputType, warm, cool
        QTest::newRow("words") << "<temperature>t</temperature><intensity>i</intensity><inputType>x</inputType>"
                                  "<warm>w</warm><cool>c</cool>"
                               << QList<uint>{255, 50, 0, 127, 127};
        // -1 and -2 keep their 32-bit pattern as unsigned numbers, but intensity -5 gives the
        // default 50.
        QTest::newRow("negative as bits") << "<temperature>-1</temperature><cool>-2</cool><intensity>-5</intensity>"
                                          << QList<uint>{4294967295u, 50, 0, 127, 4294967294u};
        // 2147483648 would fit an unsigned field, yet it gives the default, being one above the
        // largest signed 32-bit number.
        QTest::newRow("beyond 32 bits") << "<warm>4294967296</warm><temperature>2147483648</temperature>"
                                        << QList<uint>{255, 50, 0, 127, 127};
    }
    void fixedWhiteXml()
    {
        QFETCH(QString, body);
        QFETCH(QList<uint>, fields);
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc, body);
        FixedWhiteEffect e(&model, 1, &element);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE((QList<uint>{e.getTemperature(), e.getIntensity(), e.getInputType(), e.getWarm(), e.getCool()}),
                 fields);
    }

    void whiteCrossFade_data()
    {
        QTest::addColumn<bool>("startTrans");
        QTest::addColumn<bool>("endTrans");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("alpha");
        QTest::newRow("cycle start") << false << false << qint64(0) << 0.0 << 1.0;
        QTest::newRow("halfway") << false << false << qint64(2500) << 0.5 << 1.0;
        QTest::newRow("next cycle") << false << false << qint64(5000) << 0.0 << 1.0;
        // 1000 of 5000 ms is progress 0.2. A transparent start has risen to alpha 0.2, a
        // transparent end has fallen to 1 - 0.2, and with both ends transparent alpha is 0.
        QTest::newRow("transparent start") << true << false << qint64(1000) << 0.2 << 0.2;
        QTest::newRow("transparent end") << false << true << qint64(1000) << 0.2 << 0.8;
        QTest::newRow("both") << true << true << qint64(1000) << 0.2 << 0.0;
    }
    void whiteCrossFade()
    {
        QFETCH(bool, startTrans);
        QFETCH(bool, endTrans);
        QFETCH(qint64, at);
        QFETCH(double, progress);
        QFETCH(double, alpha);
        Running<WhiteCrossFadeEffect> r(1);
        r.effect.setTemperatureStart(0);
        r.effect.setIntensityStart(100);
        r.effect.setTemperatureEnd(510);
        r.effect.setIntensityEnd(100);
        r.effect.setStartTransparency(startTrans);
        r.effect.setEndTransparency(endTrans);
        QCOMPARE(r.effect.getCycleTimeMS(), 5000u);
        const Contribution c = r.at(at);
        ZQColor expected = ZQColor::blend(ZQColor(0x00ff00u), ZQColor(0xff00ffu), progress);
        QCOMPARE(c.color.red8(), expected.red8());
        QCOMPARE(c.color.green8(), expected.green8());
        QVERIFY2(qAbs(c.color.alphaF() - alpha) < 1e-4, qPrintable(QString::number(c.color.alphaF())));
        if (at == 0)
            QCOMPARE(rgbOf(c.color), QStringLiteral("0,255,0"));
    }

    void whiteCrossFadeWithoutCycleDrawsNothing()
    {
        Running<WhiteCrossFadeEffect> r(1);
        QSignalSpy cycle(&r.effect, &Effect::cycleTimeChanged);
        // 0.0004 s is less than one whole millisecond, so it counts as no cycle, like 0 and the
        // negative time. Each of the three calls must still emit cycleTimeChanged once.
        for (double time : {0.0, 0.0004, -3.0}) {
            r.effect.setTime(time);
            r.at(1000);
            QVERIFY(r.recorder.seen.isEmpty());
        }
        QCOMPARE(cycle.count(), 3);
    }

    void whiteCrossFadeXml()
    {
        MapModel model;
        QDomDocument doc;
        QDomElement element = parse(doc,
                                    "<temperatureStart>-1</temperatureStart><intensityEnd>x</intensityEnd>"
                                    "<coolEnd>12</coolEnd><starttrans>3</starttrans><time>bad</time>");
        WhiteCrossFadeEffect e(&model, 1, &element);
        QCOMPARE(e.getTemperatureStart(), 4294967295u);
        QCOMPARE(e.getIntensityEnd(), 50u);
        QCOMPARE(e.getCoolEnd(), 12u);
        QVERIFY(e.getStartTransparency());
        QCOMPARE(e.getTime(), 5.0);
    }
};

QTEST_MAIN(tst_WhiteEffects)
#include "tst_WhiteEffects.moc"
