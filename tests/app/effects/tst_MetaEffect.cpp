/*
 * Drives a container effect that runs child effects on a timeline. Children are added with fixed,
 * linked or cycle-count times, and updateEffectTimes() turns these into begin and end. The playing
 * tests then set the start time and step through frames, on which the container switches children
 * on and off, fades them and restarts its loop. Timeline bundles the lights, the container and the
 * list that deletes the children. Further tests load containers from XML, where the caller owns
 * the container returned.
 */
#include "CrossFadeEffect.h"
#include "EffectFactory.h"
#include "EffectTestModel.h"
#include "FixedColorEffect.h"
#include "MetaEffect.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A container at origin testTime(0) with children it does not own.
struct Timeline
{
    Timeline()
        : fixture(2)
        , meta(&fixture.model, 0, nullptr)
    {
    }
    // A fixed end counts from the begin: child(500, 1000) ends at 1500 once updateEffectTimes()
    // has run. Adding the effect to meta also gives it an eid.
    FixedColorEffect *child(quint32 begin, quint32 length)
    {
        auto *e = new FixedColorEffect(&fixture.model, EffectTestModel::SelectionUid, nullptr);
        e->setStartFixedTime(begin);
        e->setEndFixedTime(length);
        e->init();
        children.append(e);
        meta.addChild(e);
        return e;
    }
    // The body runs before any member is destroyed, so the children go while the model they were
    // built with still exists. An effect a test creates itself must be appended to children, or
    // nothing here deletes it.
    ~Timeline() { qDeleteAll(children); }

    EffectTestModel fixture;
    MetaEffect meta;
    QList<Effect *> children;
};

} // namespace

class tst_MetaEffect : public QObject
{
    Q_OBJECT

private slots:
    void eidAssignment()
    {
        Timeline t;
        QCOMPARE(t.child(0, 10)->getEid(), 1u);
        QCOMPARE(t.child(0, 10)->getEid(), 2u);
        auto *seven = new FixedColorEffect(&t.fixture.model, 1, nullptr);
        seven->setEid(7);
        t.children.append(seven);
        t.meta.addChild(seven);
        QCOMPARE(seven->getEid(), 7u);
        // An eid set beforehand is kept, and the next automatic one follows the highest in use: 7
        // + 1 = 8, not 3.
        QCOMPARE(t.child(0, 10)->getEid(), 8u);
        QCOMPARE(t.meta.getEffect(7), seven);
        QCOMPARE(t.meta.getEffect(99), nullptr);
    }

    void fixedAndCycleCountTimes()
    {
        Timeline t;
        Effect *a = t.child(500, 1000);
        auto *b = new CrossFadeEffect(&t.fixture.model, 1, nullptr);
        b->setTime(1.0);
        b->setStartFixedTime(2000);
        b->setEndType(Effect::END_CYCLE_COUNT);
        // Three cycles of 1 s from 2000 give an end of 2000 + 3 * 1000 = 5000. As the latest end
        // of a child it also becomes the container's end and cycle time. With 2 s per cycle it
        // moves to 2000 + 3 * 2000 = 8000.
        b->setEndCycleCount(3);
        t.children.append(b);
        t.meta.addChild(b);
        QSignalSpy done(&t.meta, &MetaEffect::updateEffectTimesComplete);
        t.meta.updateEffectTimes();
        QCOMPARE(done.count(), 1);
        QCOMPARE(a->getBegin(), 500u);
        QCOMPARE(a->getEnd(), 1500u);
        QCOMPARE(b->getBegin(), 2000u);
        QCOMPARE(b->getEnd(), 5000u);
        QCOMPARE(t.meta.getEnd(), 5000u);
        QCOMPARE(t.meta.getCycleTimeMS(), 5000u);
        // A child's cycle-time change recomputes the times.
        b->setTime(2.0);
        QCOMPARE(b->getEnd(), 8000u);
        QCOMPARE(t.meta.getEnd(), 8000u);
    }

    void linkedTimes_data()
    {
        QTest::addColumn<bool>("followBegin");
        QTest::addColumn<double>("offset");
        QTest::addColumn<uint>("begin");
        // The anchor runs from 1000 to 1000 + 2000 = 3000. Its begin plus 250 is 1250, its end
        // plus 0 is 3000, and 1000 - 5000 is below zero and becomes 0. The linked end is 3000 +
        // 100 = 3100 in each row.
        QTest::newRow("to begin") << true << 250.0 << 1250u;
        QTest::newRow("to end") << false << 0.0 << 3000u;
        QTest::newRow("negative gives 0") << true << -5000.0 << 0u;
    }
    void linkedTimes()
    {
        QFETCH(bool, followBegin);
        QFETCH(double, offset);
        QFETCH(uint, begin);
        Timeline t;
        Effect *linked = t.child(0, 500); // computed first, although it follows the other
        Effect *anchor = t.child(1000, 2000);
        linked->setStartType(Effect::START_LINKED);
        linked->setStartLinkEid(anchor->getEid());
        linked->setStartLinkStart(followBegin);
        linked->setStartLinkOffset(offset);
        linked->setEndType(Effect::END_LINKED);
        linked->setEndLinkEid(anchor->getEid());
        linked->setEndLinkStart(false);
        linked->setEndLinkOffset(100);
        t.meta.updateEffectTimes();
        QCOMPARE(linked->getBegin(), begin);
        QCOMPARE(linked->getEnd(), 3100u);
    }

    // A link to an eid nobody has is rewritten to a fixed time of 0, so the earlier 700 and 300
    // are lost too. The change is lasting: it shows in the getters, and the start type also in the
    // saved XML. In linkCycleEnds() the links stay.
    void linkToMissingEidBecomesFixed()
    {
        Timeline t;
        Effect *e = t.child(700, 300);
        e->setStartType(Effect::START_LINKED);
        e->setStartLinkEid(55);
        e->setEndType(Effect::END_LINKED);
        e->setEndLinkEid(56);
        t.meta.updateEffectTimes();
        QCOMPARE(e->getStartType(), int(Effect::START_FIXED));
        QCOMPARE(e->getStartFixedTime(), 0u);
        QCOMPARE(e->getEndType(), int(Effect::END_FIXED));
        QCOMPARE(e->getEndFixedTime(), 0u);
        QCOMPARE(e->getBegin(), 0u);
        QCOMPARE(e->getEnd(), 0u);
        QDomDocument doc;
        QCOMPARE(e->getDomElement(doc).firstChildElement("starttype").text(), QStringLiteral("0"));
    }

    // Two children linked to each other: the pass ends and both get times;
    // the link closing the cycle counts 0 and the settings stay.
    void linkCycleEnds()
    {
        Timeline t;
        Effect *a = t.child(0, 0);
        Effect *b = t.child(0, 0);
        Effect *self = t.child(0, 0);
        a->setStartType(Effect::START_LINKED);
        a->setStartLinkEid(b->getEid());
        a->setStartLinkOffset(100);
        a->setEndFixedTime(1000);
        b->setStartType(Effect::START_LINKED);
        b->setStartLinkEid(a->getEid());
        b->setStartLinkStart(false);
        // The offset of the link that closes the cycle is dropped with it: b begins at 0, not 50.
        // a then begins at 0 + 100, and the fixed lengths give the ends 400 and 1100.
        b->setStartLinkOffset(50);
        b->setEndFixedTime(400);
        self->setEndType(Effect::END_LINKED);
        self->setEndLinkEid(self->getEid());
        t.meta.updateEffectTimes();
        // a follows b, whose link back to a counts 0: b begins at 0.
        QCOMPARE(b->getBegin(), 0u);
        QCOMPARE(b->getEnd(), 400u);
        QCOMPARE(a->getBegin(), 100u);
        QCOMPARE(a->getEnd(), 1100u);
        QCOMPARE(self->getEnd(), 0u);
        QCOMPARE(a->getStartType(), int(Effect::START_LINKED));
        QCOMPARE(b->getStartType(), int(Effect::START_LINKED));
        QCOMPARE(b->getStartLinkEid(), a->getEid());
        QCOMPARE(self->getEndType(), int(Effect::END_LINKED));
    }

    void fades_data()
    {
        QTest::addColumn<uint>("fadein");
        QTest::addColumn<uint>("fadeout");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<double>("transparency");
        // The child runs from 1000 to 5000. At 1250 a quarter of the fade-in is done, so 1 - 250 /
        // 1000 = 0.75 is left transparent; 4750 mirrors that in the fade-out. With both fades,
        // 3000 lies between 2000 and 4000, where neither applies.
        QTest::newRow("250 ms into a 1 s fade-in") << 1000u << 0u << qint64(1250) << 0.75;
        QTest::newRow("250 ms before a 1 s fade-out") << 0u << 1000u << qint64(4750) << 0.75;
        QTest::newRow("between the fades") << 1000u << 1000u << qint64(3000) << 0.0;
    }
    void fades()
    {
        QFETCH(uint, fadein);
        QFETCH(uint, fadeout);
        QFETCH(qint64, at);
        QFETCH(double, transparency);
        Timeline t;
        Effect *e = t.child(1000, 4000);
        e->setFadeIn(fadein);
        e->setFadeOut(fadeout);
        t.meta.updateEffectTimes();
        t.meta.setStartDateTime(testTime(0));
        frameAt(&t.meta, at);
        QVERIFY(e->getRunning());
        QCOMPARE(e->getTransparency(), transparency);
    }

    void switchesChildrenAndRaisesPriority()
    {
        Timeline t;
        FixedColorEffect *e = t.child(1000, 1000);
        // A child of length 0 begins and ends at 500, so no frame falls inside it.
        FixedColorEffect *never = t.child(500, 0);
        e->setPriority(2);
        t.meta.setPriority(5);
        t.meta.setLoop(false);
        t.meta.updateEffectTimes();
        Recorder rec;
        rec.attach(e);
        Recorder none;
        none.attach(never);
        t.meta.setStartDateTime(testTime(0));
        frameAt(&t.meta, 900);
        QVERIFY(!e->getRunning());
        QVERIFY(rec.seen.isEmpty());
        frameAt(&t.meta, 1200);
        QVERIFY(e->getRunning());
        // Origin at the moment its begin was reached.
        QCOMPARE(e->startDateTime(), testTime(1000));
        QCOMPARE(rec.seen.size(), 2);
        // The container's priority is added for the contribution only: 5 + 2 = 7 reaches the
        // lights, while the child keeps its own 2.
        QCOMPARE(rec.seen.value(t.fixture.lights.first()).priority, 7);
        QCOMPARE(e->getPriority(), 2u);
        // The end is exclusive: at exactly 2000 the child is already off.
        frameAt(&t.meta, 2000);
        QVERIFY(!e->getRunning());
        QCOMPARE(e->getTransparency(), 0.0);
        QVERIFY(none.seen.isEmpty());
        QCOMPARE(t.meta.getCurrentEffect(1500), e);
        QCOMPARE(t.meta.getCurrentEffect(2500), nullptr);
    }

    void overlappingChildrenLowestPriorityFirst()
    {
        Timeline t;
        Effect *high = t.child(0, 1000);
        Effect *low = t.child(0, 1000);
        high->setPriority(4);
        low->setPriority(1);
        // Both children cover 10 ms and high was added first, so the order of adding alone would
        // not pick low.
        t.meta.sortEffects();
        t.meta.updateEffectTimes();
        QCOMPARE(t.meta.getCurrentEffect(10), low);
    }

    void loopRestartsAtTheEnd()
    {
        Timeline t;
        Effect *e = t.child(0, 1000);
        t.meta.updateEffectTimes();
        t.meta.setStartDateTime(testTime(0));
        frameAt(&t.meta, 500);
        // 1040 is past the end at 1000. With the origin moved to 500 the new cycle is already 540
        // ms old at this frame, while the child's own origin is the frame's time, 1040.
        frameAt(&t.meta, 1040);
        // Restarted with the origin at the previous frame; the child restarted too.
        QCOMPARE(t.meta.startDateTime(), testTime(500));
        QCOMPARE(e->startDateTime(), testTime(1040));
        QVERIFY(e->getRunning());

        t.meta.resetStartDateTime();
        frameAt(&t.meta, 1100);
        QCOMPARE(t.meta.startDateTime(), testTime(1040));
    }

    void loopAfterPauseLongerThanCycleStartsAtTheFrame()
    {
        Timeline t;
        Effect *e = t.child(0, 1000);
        t.meta.updateEffectTimes();
        Recorder rec;
        rec.attach(e);
        t.meta.setStartDateTime(testTime(0));
        frameAt(&t.meta, 500);
        rec.clear();
        // The engine was paused for 2.1 s: the child still draws this frame.
        frameAt(&t.meta, 2600);
        // Moving the origin to the previous frame, as in loopRestartsAtTheEnd(), would leave 2600
        // - 500 = 2100 ms elapsed, past the end of 1000 again. The origin therefore becomes this
        // frame's time, and 25 ms later no further restart happens.
        QCOMPARE(t.meta.startDateTime(), testTime(2600));
        QVERIFY(e->getRunning());
        QCOMPARE(rec.seen.size(), 2);
        frameAt(&t.meta, 2625);
        QCOMPARE(t.meta.startDateTime(), testTime(2600));
        QVERIFY(e->getRunning());
    }

    // Without children the end is 0, so both frames are past it. The frame at 200 moves the origin
    // to the previous one at 100, not to itself as after a long pause.
    void emptyContainerRestartsEveryFrame()
    {
        MapModel model;
        MetaEffect meta(&model, 0, nullptr);
        meta.setStartDateTime(testTime(0));
        frameAt(&meta, 100);
        frameAt(&meta, 200);
        QCOMPARE(meta.startDateTime(), testTime(100));
    }

    void initTakesEndAndLights()
    {
        Timeline t;
        t.child(0, 3000);
        t.meta.updateEffectTimes();
        QSignalSpy begin(&t.meta, &Effect::beginChanged);
        QSignalSpy end(&t.meta, &Effect::endChanged);
        // init() announces begin and end once each and keeps the 3000. It also collects the
        // lights, which resetTransparency() then reaches even though meta was built with group id
        // 0.
        QVERIFY(t.meta.init());
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 1);
        QCOMPARE(t.meta.getEnd(), 3000u);
        t.meta.resetTransparency(0.5);
        QVERIFY(qAbs(t.fixture.lights.first()->getZQColor().alphaF() - 0.5) < 1e-6);
    }

    void removeAndDelete()
    {
        MapModel model;
        MetaEffect meta(&model, 0, nullptr);
        auto *a = new FixedColorEffect(&model, 1, nullptr);
        auto *b = new FixedColorEffect(&model, 2, nullptr);
        meta.addChild(a);
        meta.insertEffect(b);
        // A second insert of the same child and a null pointer are both ignored, so the list still
        // holds two entries.
        meta.insertEffect(b);
        meta.insertEffect(nullptr);
        QCOMPARE(meta.getEffects().size(), 2);
        QCOMPARE(meta.groupList(), (QList<quint64>{1, 2}));
        meta.removeEffect(b);
        meta.removeEffect(nullptr);
        QCOMPARE(meta.getEffects(), QList<Effect *>{a});
        // removeEffect() only takes the child out of the list, so deleting it is left to the
        // caller. deleteAllChildren() does delete, and at once: the QPointer is null directly
        // after the call.
        delete b;
        QPointer<Effect> watch(a);
        meta.deleteAllChildren();
        QVERIFY(watch.isNull());
        QVERIFY(meta.getEffects().isEmpty());
    }

    // The page takes the current effect out and adds it again on each switch:
    // a cycle-time change still recomputes the times once, and not at all
    // for an effect taken out.
    void reAddedChildRecomputesOnce()
    {
        Timeline t;
        auto *b = new CrossFadeEffect(&t.fixture.model, 1, nullptr);
        b->setTime(1.0);
        t.children.append(b);
        t.meta.addChild(b);
        // Had removing left its connection behind, the four adds would make one setTime()
        // recompute four times.
        for (int k = 0; k < 3; ++k) {
            t.meta.removeEffect(b);
            t.meta.addChild(b);
        }
        QSignalSpy recomputed(&t.meta, &MetaEffect::updateEffectTimesComplete);
        b->setTime(2.0);
        QCOMPARE(recomputed.count(), 1);
        t.meta.removeEffect(b);
        b->setTime(3.0);
        QCOMPARE(recomputed.count(), 1);
    }

    // Lights deleted after init are not touched by the brightness and
    // transparency passes (the sanitizer build sees any read of them).
    void deletedLightsUnderBrightness()
    {
        Timeline t;
        // A child on no group: only the container's own passes reach the lights.
        auto *e = new FixedColorEffect(&t.fixture.model, 1, nullptr);
        e->setEndFixedTime(10000);
        t.children.append(e);
        t.meta.addChild(e);
        t.meta.setBrightness(0.5);
        t.meta.updateEffectTimes();
        t.meta.init();
        t.meta.setStartDateTime(testTime(0));
        Light *kept = t.fixture.lights.last();
        t.fixture.model.deleteLight(t.fixture.lights.first()->uid());
        frameAt(&t.meta, 10);
        t.meta.resetTransparency(0.25);
        QVERIFY(qAbs(kept->getZQColor().alphaF() - 0.25) < 1e-6);
        // From here on kept must not be read. The two calls below have no result to compare; they
        // only have to leave the deleted lights alone.
        t.fixture.model.clear();
        frameAt(&t.meta, 20);
        t.meta.resetTransparency(0.5);
    }

    void brightnessScalesLights()
    {
        Timeline t;
        FixedColorEffect *e = t.child(0, 10000);
        e->setColor(ZQColor(Qt::white));
        t.meta.setBrightness(0.5);
        t.meta.updateEffectTimes();
        t.meta.init();
        t.meta.setStartDateTime(testTime(0));
        frameAt(&t.meta, 10);
        const ZQColor c = t.fixture.lights.first()->getZQColor();
        // White has value 1.0, so a brightness of 0.5 leaves about 0.5. init() has to come before
        // the frame, as it gives the container its lights.
        QVERIFY(qAbs(c.valueF() - 0.5) < 0.01);
    }

    void xmlKeys_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<double>("brightness");
        QTest::newRow("loop 0") << "<loop>0</loop>" << false << 1.0;
        // Text that is not a number keeps the default, here looping on and brightness 1. The
        // version element in the last row does not stop the brightness from being read.
        QTest::newRow("loop abc") << "<loop>abc</loop>" << true << 1.0;
        QTest::newRow("brightness word") << "<brightness>dim</brightness>" << true << 1.0;
        QTest::newRow("brightness 0.25, any version")
            << "<brightness>0.25</brightness><version>9.9</version>" << true << 0.25;
    }
    void xmlKeys()
    {
        QFETCH(QString, body);
        QFETCH(bool, loop);
        QFETCH(double, brightness);
        MapModel model;
        QScopedPointer<MetaEffect> meta(
            EffectFactory::loadShowString("<effect><type>Meta Effect</type>" + body + "</effect>", &model));
        QVERIFY(meta);
        QCOMPARE(meta->getLoop(), loop);
        QCOMPARE(meta->getBrightness(), brightness);
    }

    void childrenReadBackInOrderAndNested()
    {
        MapModel model;
        MetaEffect meta(&model, 0, nullptr);
        auto *a = new FixedColorEffect(&model, 1, nullptr);
        auto *inner = new MetaEffect(&model, 2, nullptr);
        inner->addChild(new CrossFadeEffect(&model, 3, nullptr));
        // Automatic numbering starts at 1, so finding 4 and 9 again shows that the ids were saved
        // and read, not handed out anew.
        a->setEid(4);
        inner->setEid(9);
        meta.addChild(a);
        meta.addChild(inner);
        QString text;
        QTextStream stream(&text);
        meta.save(stream);
        stream.flush();
        QScopedPointer<MetaEffect> read(EffectFactory::loadShowString(text, &model));
        QVERIFY(read);
        const QList<Effect *> children = read->getEffects();
        QCOMPARE(children.size(), 2);
        QCOMPARE(children.at(0)->getTypeId(), 0);
        QCOMPARE(children.at(0)->getEid(), 4u);
        QCOMPARE(children.at(1)->getTypeId(), 7);
        QCOMPARE(children.at(1)->getEid(), 9u);
        auto *readInner = qobject_cast<MetaEffect *>(children.at(1));
        QCOMPARE(readInner->getEffects().size(), 1);
        QCOMPARE(readInner->getEffects().first()->getTypeId(), 2);
        // The scoped pointer deletes just the container read back, so its children, like those of
        // meta, are deleted explicitly first.
        read->deleteAllChildren();
        meta.deleteAllChildren();
    }

    void unknownChildIsSkipped()
    {
        MapModel model;
        // Has to be registered before the load, and makes the test fail if the message does not
        // appear.
        QTest::ignoreMessage(QtDebugMsg, "Unsupported Effect Type: Laser");
        QScopedPointer<MetaEffect> meta(EffectFactory::loadShowString(
            "<effect><effect><type>Laser</type></effect><effect><name>no type</name></effect>"
            "<effect><type>Fixed Color</type></effect></effect>",
            &model));
        QVERIFY(meta);
        // The child of unknown type and the one without a type are both dropped, without spoiling
        // the load of the third.
        QCOMPARE(meta->getEffects().size(), 1);
        meta->deleteAllChildren();
    }
};

QTEST_MAIN(tst_MetaEffect)
#include "tst_MetaEffect.moc"
