/*
 * Checks which lights a SelectionEffect draws in its foreground colour and how often it signals
 * lightSelectionChanged, mostly on a model filled to its reserved size. Installation builds that
 * model, adds a supply and a small group, then starts the effect; frame() draws one frame and
 * returns the lit lights. The tests call slots and model-change handlers by hand, then compare
 * signals, known lights and drawn colours.
 */
#include "DataSupply.h"
#include "EffectTestModel.h"
#include "SelectionEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kLights = SelectionEffect::ReservedLights;
constexpr quint64 kSupply = 500000;
constexpr quint64 kTrio = 600000;

// 15 000 lights, the first 100 on one supply, and a group of three nodes
// (lights 0, 1 and 2).
struct Installation
{
    Installation()
        : fixture(kLights)
        , effect(&fixture.model, EffectTestModel::SelectionUid, nullptr)
    {
        auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        supply->setUID(kSupply);
        for (int i = 0; i < 100; ++i)
            supply->addLight(fixture.lights.at(i)->uid());
        fixture.model.addDataSupply(supply);
        auto *trio = new Group(MULTI_NODE_GROUP, kTrio, QStringLiteral("trio"));
        fixture.model.addGroup(trio);
        trio->appendChildren({fixture.lights.at(0)->uid(), fixture.lights.at(1)->uid(), fixture.lights.at(2)->uid()});
        // init() takes in the lights of the model, so it has to come after the fixture is filled;
        // a light added later stays unselectable until handleNewLight().
        effect.init();
        effect.setRunning(true);
        recorder.attach(&effect);
    }
    // The lights drawn in the foreground colour in one frame.
    QList<Light *> frame()
    {
        recorder.clear();
        // The time is the same for each frame, so the highlight walk seen through it advances by
        // frames and not by milliseconds.
        frameAt(&effect, 0);
        QList<Light *> lit;
        for (auto it = recorder.seen.constBegin(); it != recorder.seen.constEnd(); ++it) {
            if (it.value().color == effect.getFgColor())
                lit.append(it.key());
        }
        return lit;
    }
    EffectTestModel fixture;
    SelectionEffect effect;
    Recorder recorder;
};

} // namespace

class tst_SelectionEffect : public QObject
{
    Q_OBJECT

private slots:
    void slotsOnAFullModel_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("notices");
        QTest::addColumn<int>("selected");
        QTest::newRow("one light") << "light" << 1 << 1;
        QTest::newRow("unknown light") << "unknown" << 0 << 0;
        QTest::newRow("group") << "group" << kLights << kLights;
        QTest::newRow("unknown group") << "nogroup" << 0 << 0;
        QTest::newRow("supply") << "supply" << 100 << 100;
        QTest::newRow("unknown supply") << "nosupply" << 0 << 0;
        QTest::newRow("all") << "all" << kLights << kLights;
        // Both calls signal once per light: 15 000 for selecting and 15 000 for clearing.
        QTest::newRow("all then none") << "none" << 2 * kLights << 0;
    }
    void slotsOnAFullModel()
    {
        QFETCH(QString, action);
        QFETCH(int, notices);
        QFETCH(int, selected);
        Installation s;
        QCOMPARE(s.effect.knownCount(), kLights);
        QSignalSpy spy(&s.effect, &SelectionEffect::lightSelectionChanged);
        const quint64 first = s.fixture.lights.first()->uid();
        if (action == "light")
            s.effect.setLightSelected(first, true);
        else if (action == "unknown")
            s.effect.setLightSelected(42, true);
        else if (action == "group")
            s.effect.setGroupSelected(EffectTestModel::SelectionUid, true);
        else if (action == "nogroup")
            s.effect.setGroupSelected(43, true);
        else if (action == "supply")
            s.effect.setDataSupplySelected(kSupply, true);
        else if (action == "nosupply")
            s.effect.setDataSupplySelected(44, true);
        else if (action == "all")
            s.effect.selectAll();
        else if (action == "none") {
            s.effect.selectAll();
            s.effect.clearSelection();
        }
        QCOMPARE(spy.count(), notices);
        // last() must not be called on an empty list, hence the guard. Argument 1 is the new flag,
        // false only after clearSelection().
        if (notices > 0)
            QCOMPARE(spy.last().at(1).toBool(), action != "none");
        const QList<Light *> lit = s.frame();
        QCOMPARE(lit.size(), selected);
        QCOMPARE(s.recorder.seen.size(), kLights); // every light drawn once
        QVERIFY(!s.recorder.seen.value(s.fixture.lights.first()).screen.isValid());
    }

    void sameFlagStillSignals()
    {
        Installation s;
        QSignalSpy spy(&s.effect, &SelectionEffect::lightSelectionChanged);
        const quint64 uid = s.fixture.lights.at(7)->uid();
        // The light is not selected to begin with, so neither call changes anything, yet both
        // signal. A receiver can't take a signal as proof of a change.
        s.effect.setLightSelected(uid, false);
        s.effect.setLightSelected(uid, false);
        QCOMPARE(spy.count(), 2);
    }

    void highlightWalk()
    {
        Installation s;
        s.effect.highlightGroup(kTrio);
        // Created after highlightGroup(), so that just the signals of the frames are counted.
        QSignalSpy spy(&s.effect, &SelectionEffect::lightSelectionChanged);
        QList<int> walk;
        for (int f = 0; f < 6; ++f) {
            const QList<Light *> lit = s.frame();
            QCOMPARE(lit.size(), 1);
            walk.append(int(s.fixture.lights.indexOf(lit.first())));
        }
        // The position moves on before drawing: the first frame shows the second child, and after
        // the third child the walk wraps to the first.
        QCOMPARE(walk, (QList<int>{1, 2, 0, 1, 2, 0}));
        QCOMPARE(spy.count(), 6 * kLights); // one per light and frame

        // An unknown group keeps the walk on the old nodes.
        s.effect.highlightGroup(45);
        QCOMPARE(s.fixture.lights.indexOf(s.frame().first()), 1);
        // selectAll leaves the walk on: the next frame shows the next node.
        s.effect.selectAll();
        QCOMPARE(s.frame().size(), 1);
        // A selecting slot turns it off.
        s.effect.setLightSelected(s.fixture.lights.at(9)->uid(), true);
        QVERIFY(!s.effect.highlightOn());
        // The last walk frame left light 2 selected, and the slot adds light 9 to it.
        QCOMPARE(s.frame().size(), 2);
    }

    void coloursDeselectSilently()
    {
        Installation s;
        s.effect.selectAll();
        QSignalSpy spy(&s.effect, &SelectionEffect::lightSelectionChanged);
        s.effect.setFgColor(ZQColor(Qt::blue));
        // Changing a colour drops the selection without a signal, so a receiver that mirrors the
        // flags has to clear them itself.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(s.frame().size(), 0);
        s.effect.selectAll();
        s.effect.setBgColor(ZQColor(Qt::white));
        QCOMPARE(s.frame().size(), 0);
        QCOMPARE(s.recorder.seen.value(s.fixture.lights.first()).color, ZQColor(Qt::white));
    }

    void modelChanges()
    {
        Installation s;
        auto *late = new Light(nullptr);
        late->setUID(777777);
        late->resetProperties();
        // The model now holds the light, but the effect has not been told: it is drawn in the
        // background colour and can't be selected.
        s.fixture.model.addLight(late);
        QSignalSpy spy(&s.effect, &SelectionEffect::lightSelectionChanged);
        s.effect.setLightSelected(777777, true); // not announced: nothing
        QCOMPARE(spy.count(), 0);
        QVERIFY(!s.frame().contains(late));
        QCOMPARE(s.recorder.seen.value(late).color, s.effect.getBgColor());
        s.effect.handleNewLight(777777);
        s.effect.setLightSelected(777777, true);
        QVERIFY(s.frame().contains(late));
        s.effect.handleDeletedLight(777777);
        QVERIFY(!s.effect.isKnown(777777));
        s.effect.handleUpdatedLight(1000);
        // After the deletion kLights lights are known, and the update brings the count up by one.
        // The selection of 777777 does not come back with it.
        QCOMPARE(s.effect.knownCount(), kLights + 1);
        QCOMPARE(s.frame().size(), 0);
    }

    // A walk over a group the map then drops: nothing dangles.
    void clearedMapDuringWalk()
    {
        Installation s;
        s.effect.highlightGroup(kTrio);
        s.frame();
        s.fixture.model.deleteGroup(kTrio);
        // With the group gone the walk has no node left to light, though the lights themselves are
        // still in the model.
        QCOMPARE(s.frame().size(), 0);
        s.fixture.model.clear();
        s.effect.handleClearedMap();
        QCOMPARE(s.effect.knownCount(), 0);
        s.frame();
        QVERIFY(s.recorder.seen.isEmpty());
        // These pointers refer to lights the model has given up, so the list is emptied before the
        // fixture goes.
        s.fixture.lights.clear();
    }

    void emptyModel()
    {
        MapModel model;
        SelectionEffect e(&model, 1, nullptr);
        e.init();
        e.setRunning(true);
        Recorder r;
        r.attach(&e);
        QSignalSpy spy(&e, &SelectionEffect::lightSelectionChanged);
        e.selectAll();
        e.setGroupSelected(1, true);
        frameAt(&e, 0);
        QVERIFY(r.seen.isEmpty());
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(tst_SelectionEffect)
#include "tst_SelectionEffect.moc"
