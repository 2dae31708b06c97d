/*
 * Checks how the lighting effects colour the lights of a node group at chosen moments. A test
 * builds a fixture with lights, starts an effect at testTime(0), asks for one frame at a given
 * number of milliseconds, and reads what a Recorder collected for the lights. Expected colours
 * come from the effect's timing formula, so rows depend on node count, cycle length and frame time
 * together. The XML tests take a shorter path: they construct an effect from an element and read
 * its settings without drawing. Slots build their own fixtures and effects, so no state passes
 * between them.
 */
#include "ChasingRainbowEffect.h"
#include "CrossFadeEffect.h"
#include "CustomRainbowEffect.h"
#include "EffectTestModel.h"
#include "FixedColorEffect.h"
#include "StreakEffect.h"
#include "SweepEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const ZQColor kRed(Qt::red);
const ZQColor kBlue(Qt::blue);
// Green and black also serve as expected defaults: several tests never set a colour and still
// compare against these two.
const ZQColor kGreen(Qt::green);
const ZQColor kBlack(Qt::black);

// An effect of kind T on the selection group of a fixture, running from testTime(0).
template <typename T>
struct Running
{
    // The recorder is attached only after the effect is initialised, running and given its start
    // time, so what it holds comes from the frames asked for through at().
    explicit Running(int nodes, quint64 gid = EffectTestModel::SelectionUid)
        : fixture(nodes)
        , effect(&fixture.model, gid, nullptr)
    {
        effect.init();
        effect.setRunning(true);
        effect.setStartDateTime(testTime(0));
        recorder.attach(&effect);
    }
    // Clearing first means the recorder holds this frame alone. Without it, a check that nothing
    // was drawn could see lights left over from an earlier call.
    void at(qint64 ms)
    {
        recorder.clear();
        frameAt(&effect, ms);
    }
    // Looks the light up by its identity in the fixture, not by paint order. A light the frame did
    // not paint gives a default Contribution, so a missing light shows up as a wrong colour.
    Contribution node(int i) const { return recorder.seen.value(fixture.lights.at(i)); }
    QString name(int i) const { return node(i).color.aName(); }

    // Declaration order matters: the effect is constructed with a pointer to the fixture's model,
    // so the fixture must come first. Destruction runs the other way, so the model outlives the
    // effect.
    EffectTestModel fixture;
    T effect;
    Recorder recorder;
};

// Wraps the body in a single root, as XML requires, and returns that root. The caller supplies the
// document and keeps it alive while the element is in use; parsing into it again replaces the
// earlier tree.
QDomElement parse(QDomDocument &doc, const QString &body)
{
    doc.setContent("<effect>" + body + "</effect>");
    return doc.documentElement();
}

ZQColor withAlpha(ZQColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// The tolerance is absolute, which suits alphas between 0 and 1.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-4;
}

} // namespace

// Qt Test runs the private slots as test cases. A slot ending in _data fills the table for the
// slot of the same name, and each QFETCH must match a column in both name and type.
class tst_NodeEffects : public QObject
{
    Q_OBJECT

private slots:
    // Fixed colour.
    void fixedColorPaintsEveryLight()
    {
        // The fixture must provide at least five lights, because index 4 is read below.
        EffectTestModel fixture(3, 2);
        FixedColorEffect effect(&fixture.model, EffectTestModel::SelectionUid, nullptr);
        effect.init();
        effect.setRunning(true);
        Recorder rec;
        rec.attach(&effect);
        frameAt(&effect, 10);
        // Comparing whole lists catches a light that is skipped, painted twice or painted out of
        // order.
        QCOMPARE(rec.order, fixture.lights);
        QCOMPARE(rec.seen.value(fixture.lights.at(4)).color.aName(), kGreen.aName());
        QCOMPARE(effect.getCycleTimeMS(), 1000u);
        effect.setColor(kBlue); // no init needed
        rec.clear();
        frameAt(&effect, 20);
        QCOMPARE(rec.seen.value(fixture.lights.at(0)).color.aName(), kBlue.aName());
    }

    void fixedColorTransparency()
    {
        Running<FixedColorEffect> r(1);
        r.effect.setTransparency(0.25);
        r.at(0);
        // Alpha is one minus transparency: 1 - 0.25 = 0.75. The screen colour must agree too, but
        // only within 0.01.
        QVERIFY(near(r.node(0).color.alphaF(), 0.75));
        QVERIFY(qAbs(r.node(0).screen.alphaF() - 0.75) < 0.01);
    }

    void missingGroupDrawsNothing_data()
    {
        QTest::addColumn<int>("kind");
        // The numbers select a case in the switch of the test below. A further effect needs both a
        // higher bound and its own case, since the default branch would otherwise build another
        // StreakEffect.
        for (int kind = 0; kind < 6; ++kind)
            QTest::addRow("kind %d", kind) << kind;
    }
    void missingGroupDrawsNothing()
    {
        QFETCH(int, kind);
        EffectTestModel fixture(2);
        auto *empty = new Group(MULTI_NODE_GROUP, 555, "empty");
        fixture.model.addGroup(empty);
        // Two ways to have no lights: 999 matches no group added here, while 555 is a group that
        // exists but was given no nodes.
        for (quint64 gid : {quint64(999), quint64(555)}) {
            // Declared inside the loop so that each effect is destroyed before the next is built,
            // and before the fixture whose model it points to. This also holds when a failed check
            // returns early.
            QScopedPointer<Effect> e;
            switch (kind) {
            case 0:
                e.reset(new FixedColorEffect(&fixture.model, gid, nullptr));
                break;
            case 1:
                e.reset(new ChasingRainbowEffect(&fixture.model, gid, nullptr));
                break;
            case 2:
                e.reset(new CrossFadeEffect(&fixture.model, gid, nullptr));
                break;
            case 3: {
                auto *c = new CustomRainbowEffect(&fixture.model, gid, nullptr);
                // An empty palette draws nothing by itself, so without this entry the case would
                // pass for the wrong reason and say nothing about the group.
                c->addColorEntryItem(new colorEntry);
                e.reset(c);
                break;
            }
            case 4:
                e.reset(new SweepEffect(&fixture.model, gid, nullptr));
                break;
            default:
                e.reset(new StreakEffect(&fixture.model, gid, nullptr));
                break;
            }
            e->init();
            e->setRunning(true);
            Recorder rec;
            rec.attach(e.data());
            frameAt(e.data(), 1500);
            QVERIFY(rec.seen.isEmpty());
        }
    }

    void fixedColorXml()
    {
        MapModel model;
        QDomDocument doc;
        // Text that is not a colour must leave the default green in place.
        QDomElement bad = parse(doc, "<color>not a colour</color>");
        FixedColorEffect kept(&model, 1, &bad);
        QCOMPARE(kept.getColor().aName(), kGreen.aName());
        // This replaces the tree that held the bad element, which is fine because the first effect
        // was already built from it.
        QDomElement good = parse(doc, "<color>#ff0000</color>");
        FixedColorEffect read(&model, 1, &good);
        QCOMPARE(read.getColor().aName(), kRed.aName());
    }

    // Custom rainbow.
    void customRainbowPalette_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QStringList>("nodes");
        const QString red = kRed.aName();
        const QString blue = kBlue.aName();
        // Each entry holds for 1 s and then fades for 0.5 s. Red's fade starts at 1000 ms, so at
        // 1250 ms it is 250 / 500 = 0.5 of the way to blue.
        QTest::newRow("half way red to blue")
            << 0.0 << qint64(1250) << QStringList{ZQColor::blend(kRed, kBlue, 0.5).aName()};
        // Blue holds from 1500 to 2500 ms and then fades back to the first entry: (2900 - 2500) /
        // 500 = 0.8.
        QTest::newRow("blue 0.8 to red") << 0.0 << qint64(2900)
                                         << QStringList{ZQColor::blend(kBlue, kRed, 0.8).aName()};
        // Each node lags the one before by 1 s, wrapped into the 3 s cycle. Nodes 0 to 3 therefore
        // sit at 0, 2000, 1000 and 0 ms: red held, blue held, red at the very start of its fade,
        // and red again.
        QTest::newRow("offset 1 s at 0") << 1.0 << qint64(0) << QStringList{red, blue, red, red};
        // The last millisecond before the fade starts. With no offset, both nodes show the same
        // colour.
        QTest::newRow("red held") << 0.0 << qint64(999) << QStringList{red, red};
    }
    void customRainbowPalette()
    {
        QFETCH(double, offset);
        QFETCH(qint64, at);
        QFETCH(QStringList, nodes);
        Running<CustomRainbowEffect> r(nodes.size());
        // A new entry is red by default, so only the blue one needs its colour set.
        auto *red = new colorEntry;
        auto *blue = new colorEntry;
        blue->color = kBlue;
        r.effect.setPaletteColors({red, blue});
        r.effect.setGroupOffset(offset);
        // Two entries of 1 s hold plus 0.5 s fade make 3000 ms.
        QCOMPARE(r.effect.getCycleTimeMS(), 3000u);
        r.at(at);
        for (int i = 0; i < nodes.size(); ++i)
            QCOMPARE(r.name(i), nodes.at(i));
    }

    // The order of frames matters. The frame at 2900 ms is the one the effect restarts from when
    // 3100 ms passes the 3000 ms cycle, so the new start is 2900 and not 3000.
    void customRainbowRestartsItsClock()
    {
        Running<CustomRainbowEffect> r(1);
        r.effect.addColorEntryItem(new colorEntry);
        auto *blue = new colorEntry;
        blue->color = kBlue;
        r.effect.addColorEntryItem(blue);
        r.effect.setGroupOffset(0);
        r.at(2900);
        r.at(3100); // beyond the cycle: restarts from the previous frame
        QCOMPARE(r.effect.startDateTime(), testTime(2900));
        r.at(3150); // 250 ms on: red held
        QCOMPARE(r.name(0), kRed.aName());
    }

    void customRainbowEmptyAndEdits()
    {
        Running<CustomRainbowEffect> r(2);
        // With no entries the cycle is zero, and the frame must be skipped rather than divided by
        // it.
        QCOMPARE(r.effect.getCycleTimeMS(), 0u);
        r.at(100);
        QVERIFY(r.recorder.seen.isEmpty());
        // Connected before the palette is set, so that changes to the cycle from here on are
        // counted.
        QSignalSpy cycle(&r.effect, &Effect::cycleTimeChanged);
        auto *a = new colorEntry;
        auto *b = new colorEntry;
        b->color = kBlue;
        r.effect.setPaletteColors({a, b});
        r.effect.setReverseDir(true);
        // The second identical call shows that the setter stores the value and does not toggle it.
        r.effect.setReverseDir(true);
        QVERIFY(r.effect.getReverseDir());
        // The comparison is by pointer: the effect hands back the very entries it was given, in
        // the same order.
        QCOMPARE(r.effect.getColorEntryList(), (QList<colorEntry *>{a, b}));
        r.effect.setColorEntryItemDuration(1, 2.0);
        // Now 1 + 0.5 for the first entry and 2 + 0.5 for the second, so 4000 ms.
        QCOMPARE(r.effect.getCycleTimeMS(), 4000u);
        QCOMPARE(r.effect.totalTime(), 4000u);
        QVERIFY(cycle.count() > 0);
        // A white level of 300 is refused and the old 0 stays; it is not clamped to a maximum. The
        // 200 that follows is accepted.
        r.effect.setColorEntryItemWhite(0, 300);
        QCOMPARE(r.effect.getColorEntryItemWhite(0), 0);
        r.effect.setColorEntryItemWhite(0, 200);
        QCOMPARE(r.effect.getColorEntryItemWhite(0), 200);
        // Reading an index outside the list, above or below, gives fallback values instead of
        // failing: black, 1 s hold and 0.5 s fade.
        QCOMPARE(r.effect.getColorEntryItemColor(5).aName(), kBlack.aName());
        QCOMPARE(r.effect.getColorEntryItemDuration(5), 1.0);
        QCOMPARE(r.effect.getColorEntryItemFade(-1), 0.5);
        // Removing an index that does not exist changes nothing. Removing index 0 then moves the
        // second entry to the front.
        r.effect.removeColorEntryItem(7);
        QCOMPARE(r.effect.getColorEntryList().size(), 2);
        r.effect.removeColorEntryItem(0);
        QCOMPARE(r.effect.getColorEntryList(), QList<colorEntry *>{b});
    }

    void customRainbowXml()
    {
        MapModel model;
        QDomDocument doc;
        // The number ending a tag picks the entry, so entry 1 may come before entry 0, and
        // color_x_1 still addresses entry 1. Later valid values win: white 12 follows the refused
        // 300, and green replaces blue. Unreadable numbers keep the defaults, 1 s for the duration
        // and 1.0 for the group offset.
        QDomElement element = parse(doc,
                                    "<color_1>#0000ff</color_1>"
                                    "<color_0>#0000ff</color_0><white_0>300</white_0><white_0>12</white_0>"
                                    "<duration_0>long</duration_0><fade_0>0.25</fade_0><trans_0>0.5</trans_0>"
                                    "<color_x_1>#00ff00</color_x_1><groupoffset>nan?</groupoffset>");
        CustomRainbowEffect e(&model, 1, &element);
        QCOMPARE(e.getColorEntryList().size(), 2);
        QCOMPARE(e.getColorEntryItemColor(0).aName(), kBlue.aName());
        QCOMPARE(e.getColorEntryItemWhite(0), 12);
        QCOMPARE(e.getColorEntryItemDuration(0), 1.0);
        QCOMPARE(e.getColorEntryItemFade(0), 0.25);
        QCOMPARE(e.getColorEntryItemTransparency(0), 0.5);
        QCOMPARE(e.getColorEntryItemColor(1).aName(), kGreen.aName());
        QCOMPARE(e.getGroupOffset(), 1.0);
    }

    // Sweep.
    void sweepNodes_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<double>("cycle");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QStringList>("nodes");
        const QString fg = kGreen.aName();
        const QString bg = kBlack.aName();
        const QString half = ZQColor::blend(kGreen, kBlack, 0.5).aName();
        QTest::newRow("start") << false << 10.0 << qint64(0) << QStringList{bg, bg, bg, bg};
        // P is the sweep position in nodes. Four nodes in a 10 s cycle advance by 0.5 per second,
        // so 3000 ms gives P = 1.5: node 0 is fully covered, node 1 half, and the rest not yet.
        QTest::newRow("P 1.5") << false << 10.0 << qint64(3000) << QStringList{fg, half, bg, bg};
        // P = 8 * 0.5 = 4, which covers the last node while the cycle still has 2 s to run.
        QTest::newRow("P 4") << false << 10.0 << qint64(8000) << QStringList{fg, fg, fg, fg};
        // The same position counted from the far end, so node 3 is covered first.
        QTest::newRow("reverse P 1.5") << true << 10.0 << qint64(3000) << QStringList{bg, bg, half, fg};
        // 0.0004 s is less than one millisecond. All lights then stay at the background instead of
        // the position being divided by zero.
        QTest::newRow("cycle under 1 ms") << false << 0.0004 << qint64(3000) << QStringList{bg, bg, bg, bg};
        // 13000 ms is 3000 ms into the second cycle, so it must match the P 1.5 row.
        QTest::newRow("next cycle") << false << 10.0 << qint64(13000) << QStringList{fg, half, bg, bg};
    }
    void sweepNodes()
    {
        QFETCH(bool, reverse);
        QFETCH(double, cycle);
        QFETCH(qint64, at);
        QFETCH(QStringList, nodes);
        Running<SweepEffect> r(4);
        r.effect.setReverse(reverse);
        r.effect.setCycleTime(cycle);
        r.at(at);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.name(i), nodes.at(i));
    }

    void sweepTransparencyFlags_data()
    {
        QTest::addColumn<bool>("fgTrans");
        QTest::addColumn<bool>("bgTrans");
        // The frame is taken at P 1.5 with the default 10 s cycle: node 0 is foreground, node 1 is
        // half way and nodes 2 and 3 are background. A transparent side contributes alpha 0, so
        // node 1 ends at 0.5 when just one side is transparent and at 0 when both are.
        QTest::addColumn<QList<double>>("alphas");
        QTest::newRow("foreground") << true << false << QList<double>{0, 0.5, 1, 1};
        QTest::newRow("background") << false << true << QList<double>{1, 0.5, 0, 0};
        QTest::newRow("both") << true << true << QList<double>{0, 0, 0, 0};
    }
    void sweepTransparencyFlags()
    {
        QFETCH(bool, fgTrans);
        QFETCH(bool, bgTrans);
        QFETCH(QList<double>, alphas);
        Running<SweepEffect> r(4);
        r.effect.setFgTransparency(fgTrans);
        r.effect.setBgTransparency(bgTrans);
        r.at(3000);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(near(r.node(i).color.alphaF(), alphas.at(i)), qPrintable(QString::number(i)));
    }

    void sweepXml()
    {
        MapModel model;
        QDomDocument doc;
        // Each bad value falls back alone: the background is still read after the unreadable
        // foreground. The word "yes" does not count as true.
        QDomElement element = parse(
            doc, "<fgcolor>bad</fgcolor><bgcolor>#0000ff</bgcolor><reverse>yes</reverse><cycletime>x</cycletime>");
        SweepEffect e(&model, 1, &element);
        QCOMPARE(e.getFgColor().aName(), kGreen.aName());
        QCOMPARE(e.getBgColor().aName(), kBlue.aName());
        QVERIFY(!e.getReverse());
        QCOMPARE(e.getCycleTime(), 10.0);
    }

    // Streak: "F" foreground, "B" background, a number the tail ratio.
    void streakNodes_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<uint>("width");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QStringList>("nodes");
        // Without wrap the head has 10 - 4 + 1 = 7 places, so a 7 s cycle gives P = 3.5 at 3500
        // ms. The body starts at the whole part and covers nodes 3 to 6. Ahead of it the forward
        // tail of 2 has ratios 0/2 and 1/2; behind it the reverse tail of 3 has 1/3 and 2/3.
        QTest::newRow("no wrap P 3.5") << false << 4u << qint64(3500)
                                       << QStringList{"B", "0.666667", "0.333333", "F", "F", "F", "F", "0", "0.5", "B"};
        // With wrap the head uses all 10 places: 6300 / 7000 * 10 = 9. The body covers node 9 and
        // then 0 to 2, and both tails continue from those ends.
        QTest::newRow("wrap P 9") << true << 4u << qint64(6300)
                                  << QStringList{"F", "F", "F", "0", "0.5", "B", "B", "0.666667", "0.333333", "F"};
        // A body as wide as the group leaves a single place, so every node stays foreground even
        // near the end of the cycle.
        QTest::newRow("width of all nodes") << false << 10u << qint64(6900) << QStringList(10, "F");
    }
    void streakNodes()
    {
        QFETCH(bool, wrap);
        QFETCH(uint, width);
        QFETCH(qint64, at);
        QFETCH(QStringList, nodes);
        Running<StreakEffect> r(10);
        r.effect.setWidth(width);
        r.effect.setFwdTail(2);
        r.effect.setRevTail(3);
        r.effect.setWrap(wrap);
        r.effect.setCycleTime(7.0);
        r.at(at);
        for (int i = 0; i < 10; ++i) {
            const QString want = nodes.at(i);
            // Turns the row's text into a colour, where ratio 0 is pure foreground and 1 pure
            // background. The two rounded thirds are mapped back to exact fractions before
            // blending, so a row must spell them with exactly these six decimals.
            QString expected;
            if (want == "F")
                expected = kGreen.aName();
            else if (want == "B")
                expected = kBlack.aName();
            else
                expected = ZQColor::blend(kGreen, kBlack,
                                          want.toDouble() == 0.666667       ? 2.0 / 3
                                              : want.toDouble() == 0.333333 ? 1.0 / 3
                                                                            : want.toDouble())
                               .aName();
            QVERIFY2(r.name(i) == expected, qPrintable(QStringLiteral("node %1 wants %2").arg(i).arg(want)));
        }
    }

    // A tail of one node behaves differently at each end. At P = 3 the body is nodes 3 and 4. The
    // reverse ratio is 1/1, which is already background, while the forward ratio is 0/1, which is
    // still full foreground.
    void streakShortTails()
    {
        Running<StreakEffect> r(10);
        r.effect.setWidth(2);
        r.effect.setRevTail(1);
        r.effect.setFwdTail(1);
        r.effect.setCycleTime(9.0); // span 9: P = e / 1000
        r.at(3000);
        QCOMPARE(r.name(2), kBlack.aName()); // reverse tail 1 holds no node
        QCOMPARE(r.name(5), kGreen.aName()); // forward tail 1 is at ratio 0
        QCOMPARE(r.name(6), kBlack.aName());
        // Only the foreground becomes transparent: node 3 in the body drops to alpha 0, while node
        // 6 in the background stays opaque.
        r.effect.setFgTransparency(true);
        r.at(3000);
        QCOMPARE(r.node(3).color.alphaF(), 0.0);
        QCOMPARE(r.node(6).color.alphaF(), 1.0);
        // A zero cycle pins the position to 0.
        r.effect.setCycleTime(0);
        r.at(3000);
        QCOMPARE(r.effect.currentPosition(), 0.0);
    }

    void streakXml()
    {
        MapModel model;
        QDomDocument doc;
        // A width that is no number keeps the default 4, and a wrap of 2 counts as true. The -1
        // must end as 0, not turn into a huge unsigned length.
        QDomElement element = parse(doc, "<width>wide</width><wrap>2</wrap><fwdtail>-1</fwdtail><revtail>5</revtail>");
        StreakEffect e(&model, 1, &element);
        QCOMPARE(e.getWidth(), 4u);
        QVERIFY(e.getWrap());
        QCOMPARE(e.getFwdTail(), 0u);
        QCOMPARE(e.getRevTail(), 5u);
    }

    // Chasing rainbow.
    void chasingRainbowHues_data()
    {
        QTest::addColumn<bool>("reverseDir");
        QTest::addColumn<bool>("reverseColor");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<QList<int>>("hues");
        // One second of a 5 s cycle is a fifth of a turn, so red at hue 0 moves to 72 degrees.
        // Each further node adds the group offset of 30.
        QTest::newRow("forward") << false << false << qint64(1000) << QList<int>{72, 102, 132};
        // The offset is now subtracted per node: 72, 42, 12, and then -18, which wraps to 342.
        QTest::newRow("reverse dir") << true << false << qint64(1000) << QList<int>{72, 42, 12, 342};
        // The hue turns backwards over time instead: 0 - 72 wraps to 288.
        QTest::newRow("reverse colour") << false << true << qint64(1000) << QList<int>{288};
        // A frame exactly at the cycle length is back at the start hue.
        QTest::newRow("full turn") << false << false << qint64(5000) << QList<int>{0, 30};
    }
    void chasingRainbowHues()
    {
        QFETCH(bool, reverseDir);
        QFETCH(bool, reverseColor);
        QFETCH(qint64, at);
        QFETCH(QList<int>, hues);
        Running<ChasingRainbowEffect> r(hues.size());
        r.effect.setStartColor(kRed);
        r.effect.setCycleTime(5.0);
        r.effect.setGroupOffset(30);
        r.effect.setReverseDir(reverseDir);
        r.effect.setReverseColor(reverseColor);
        r.at(at);
        QStringList rgb;
        for (int i = 0; i < hues.size(); ++i) {
            int hue;
            unsigned s, v;
            r.node(i).color.getHsv16(&hue, &s, &v);
            QCOMPARE(hue, hues.at(i));
            const ZQColor c = r.node(i).color;
            rgb << QStringLiteral("%1,%2,%3").arg(c.red8()).arg(c.green8()).arg(c.blue8());
        }
        // The same hues from Python's colorsys, off the 8-bit colours.
        int code = -1;
        // Each colour is one argument, and its hue is printed in degrees in the same order. The
        // last modulo turns a hue that rounds up to 360 into 0.
        const QByteArray out =
            runPython("import colorsys,sys\n"
                      "print(' '.join(str(round(colorsys.rgb_to_hsv(*[int(x)/255 for x in a.split(',')])[0]*360)%360)"
                      " for a in sys.argv[1:]))",
                      rgb, &code);
        QCOMPARE(code, 0);
        const QStringList pyHues = QString::fromLatin1(out).trimmed().split(' ');
        QCOMPARE(pyHues.size(), hues.size());
        // One degree of slack covers the rounding to 8-bit channels and to whole degrees.
        for (int i = 0; i < hues.size(); ++i)
            QVERIFY2(qAbs(pyHues.at(i).toInt() - hues.at(i)) <= 1, qPrintable(pyHues.at(i)));
    }

    void chasingRainbowAlphaAndGrey()
    {
        Running<ChasingRainbowEffect> r(2);
        ZQColor halfRed = withAlpha(kRed, 0.5);
        r.effect.setStartColor(halfRed);
        r.effect.setTransparency(0.5);
        r.at(1000);
        // The start colour's own alpha is multiplied by the opacity: 0.5 * (1 - 0.5) = 0.25.
        QVERIFY(qAbs(r.node(0).color.alphaF() - 0.25) < 1e-3);

        // Grey has no saturation, so turning its hue must change nothing, even on node 1 where the
        // group offset applies as well.
        ZQColor grey = ZQColor::fromRgb8(128, 128, 128);
        r.effect.setTransparency(0);
        r.effect.setStartColor(grey);
        r.at(1700);
        QCOMPARE(r.node(1).color.red8(), 128);
        QCOMPARE(r.node(1).color.green8(), 128);

        // With a zero cycle this effect paints no light at all, whereas the sweep still paints its
        // background.
        r.effect.setCycleTime(0);
        QCOMPARE(r.effect.getCycleTimeMS(), 0u);
        r.at(2000);
        QVERIFY(r.recorder.seen.isEmpty());
    }

    void chasingRainbowCycleCountEnd()
    {
        MapModel model;
        ChasingRainbowEffect e(&model, 1, nullptr);
        e.setEndType(Effect::END_CYCLE_COUNT);
        e.setBegin(2000);
        e.setEndCycleCount(3);
        // The spy is created after the other settings, so the single signal counted below comes
        // from the change of cycle time.
        QSignalSpy end(&e, &Effect::endChanged);
        e.setCycleTime(5.0);
        // Begin plus three cycles: 2000 + 3 * 5000 = 17000 ms.
        QCOMPARE(e.getEnd(), 17000u);
        QCOMPARE(end.count(), 1);
        QDomDocument doc;
        QDomElement element = parse(doc, "<startcolor>nope</startcolor><groupoffset>x</groupoffset>");
        ChasingRainbowEffect read(&model, 1, &element);
        QCOMPARE(read.getStartColor().aName(), kGreen.aName());
        QCOMPARE(read.getGroupOffset(), 0.5);
    }

    // Cross fade.
    void crossFade_data()
    {
        QTest::addColumn<bool>("startTrans");
        QTest::addColumn<bool>("endTrans");
        QTest::addColumn<double>("time");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("alpha");
        // Progress is the time within the period divided by its length: 1000 / 4000 = 0.25.
        QTest::newRow("quarter") << false << false << 4.0 << qint64(1000) << 0.25 << 1.0;
        // A full period starts over at the start colour; it does not rest on the end colour.
        QTest::newRow("period ends") << false << false << 4.0 << qint64(4000) << 0.0 << 1.0;
        // A transparent start makes alpha equal to progress, and a transparent end makes it 1 -
        // progress. With both set, alpha is 0 throughout.
        QTest::newRow("fade-in") << true << false << 4.0 << qint64(1000) << 0.25 << 0.25;
        QTest::newRow("fade-out") << false << true << 4.0 << qint64(1000) << 0.25 << 0.75;
        QTest::newRow("both") << true << true << 4.0 << qint64(1000) << 0.25 << 0.0;
        // A period shorter than 1 ms, or a negative one, holds the start colour at progress 0.
        QTest::newRow("under 1 ms") << false << false << 0.0005 << qint64(1000) << 0.0 << 1.0;
        QTest::newRow("negative time") << false << false << -2.0 << qint64(1000) << 0.0 << 1.0;
    }
    void crossFade()
    {
        QFETCH(bool, startTrans);
        QFETCH(bool, endTrans);
        QFETCH(double, time);
        QFETCH(qint64, at);
        QFETCH(double, progress);
        QFETCH(double, alpha);
        Running<CrossFadeEffect> r(2);
        r.effect.setStartColor(withAlpha(kRed, 0.5)); // its own alpha does not reach the lights
        r.effect.setEndColor(kBlue);
        r.effect.setStartTrans(startTrans);
        r.effect.setEndTrans(endTrans);
        r.effect.setTime(time);
        r.at(at);
        // The outer alpha replaces whatever the blend produced, so only the row's value is
        // expected on the lights.
        const ZQColor expected = withAlpha(ZQColor::blend(withAlpha(kRed, 0.5), kBlue, progress), alpha);
        QCOMPARE(r.name(1), expected.aName());
    }

    void crossFadeTransparency()
    {
        Running<CrossFadeEffect> r(1);
        r.effect.setTransparency(0.5);
        r.at(100);
        // No transparent ends are set here, so the alpha comes from the effect's transparency
        // alone, for both the light and the screen colour.
        QVERIFY(near(r.node(0).color.alphaF(), 0.5));
        QVERIFY(qAbs(r.node(0).screen.alphaF() - 0.5) < 0.01);
    }
};

// Supplies main() for this test class. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(tst_NodeEffects)
#include "tst_NodeEffects.moc"
