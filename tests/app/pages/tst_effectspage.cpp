// The Effects page offscreen: engine and effect set-up, the editor slots,
// the frame gate and the three frame slots, the selection handler and the
// readiness check, against a recorder of the task layer and a keypad double.
#include "EffectsPageFixture.h"

#include "CustomRainbowEffect.h"
#include "EffectEngine.h"
#include "FixedColorEffect.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "MetaEffect.h"
#include "NotificationBanner.h"
#include "StandardEffectsPage.h"
#include "StreakEffect.h"
#include "SweepEffect.h"
#include "colorEntry.h"

#include <QComboBox>
#include <QDateTime>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using Pairs = QList<QPair<quint64, int>>;

namespace {
constexpr quint64 SupplyA = 0x5001;
constexpr quint64 SupplyB = 0x5002;
constexpr quint64 SupplyC = 0x5003;
// The addresses rise from A to C. Chase order sorts by supply address first, so lights of A come
// before those of B and C in the expected lists.
const QString IpA = QStringLiteral("10.0.0.3");
const QString IpB = QStringLiteral("10.0.0.4");
const QString IpC = QStringLiteral("10.0.0.9");

} // namespace

// A page on a model of three supplies: A (10.0.0.3, two ports, lights 101 to
// 104), B (10.0.0.4, two ports, lights 201, 202) and C (10.0.0.9, one port,
// light 301), shown as the current page.
struct PageRig
{
    // The page is given its model after the supplies and lights are in it. The recorder comes last
    // because it attaches to the finished page.
    PageRig()
    {
        a = rig.addSupply(SupplyA, IpA, 2);
        b = rig.addSupply(SupplyB, IpB, 2);
        // C is added with a last argument of 1. Its output leaves as DMX-out frames, while A's
        // leaves as port-out frames, and tests that need the one or the other choose the supply
        // accordingly.
        c = rig.addSupply(SupplyC, IpC, 1, 1);
        // Light 101 has the higher DMX address, 10 against 1 for light 102, so the chase order
        // 102, 101 differs from the order of the uids and from the order of insertion.
        rig.addLight(101, a, 0, 10);
        rig.addLight(102, a, 0, 1);
        rig.addLight(103, a, 1, 4);
        rig.addLight(104, a, 1, 7);
        rig.addLight(201, b, 1, 1);
        rig.addLight(202, b, 0, 1);
        rig.addLight(301, c, 0, 1);
        page = std::make_unique<EffectsPage>();
        page->setMapModel(&rig.model);
        // 40 frames a second is a period of 1000 / 40 = 25 ms, the same as the default.
        page->setFrameRate(40);
        recorder = std::make_unique<TaskLayerRecorder>(page.get());
    }

    // Puts the page in the state of the current page without opening a window. Tests of the banner
    // therefore ask isVisibleTo() the page and not isVisible().
    void show()
    {
        page->setActive(true);
        page->setPaused(false);
    }
    void select(const QList<quint64> &lights, const Pairs &controllers = {}, const QStringList &networks = {})
    {
        page->handleSelectedDevicesChanged(lights, controllers, networks);
    }
    QList<quint64> groupChildren() const { return page->selectionGroup()->getChildList(); }
    // Calls the engine's timer handler directly, so a test gets one frame when it asks for one and
    // needs no running event loop.
    void tick() { page->effectEngine()->handleTimer(QDateTime::currentDateTimeUtc()); }
    // Port-out frames sent outside a tick go over from the event loop.
    void deliverPortOut() { QCoreApplication::sendPostedEvents(page.get(), QEvent::MetaCall); }
    StandardEffectsPage *editors() const { return page->standardEffectsPage(); }
    // Chooses an effect in the editors' combo box, as the user does.
    void choose(int index) { editors()->form()->m_standardEffectsComboBox->setCurrentIndex(index); }

    // Members are destroyed in reverse order: the recorder, the page, the model and last the
    // keypad double. The page thus never outlives what it was built on.
    FakeKeypad keypad;
    PagesRig rig;
    DataSupply *a = nullptr;
    DataSupply *b = nullptr;
    DataSupply *c = nullptr;
    std::unique_ptr<EffectsPage> page;
    std::unique_ptr<TaskLayerRecorder> recorder;
};

class tst_EffectsPage : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void editorsBuiltOnFirstUse_data();
    void editorsBuiltOnFirstUse();
    void framePeriod_data();
    void framePeriod();
    void frameGate_data();
    void frameGate();
    void portOutForwardedOnceForItsSupply_data();
    void portOutForwardedOnceForItsSupply();
    void usbBuffer_data();
    void usbBuffer();
    void tickForwardsComposedFrames();
    void screenColoursOnlyForASimulation();
    void customRainbowPalette();
    void customRainbowIgnoredUnlessCurrent();
    void effectIndex_data();
    void effectIndex();
    void editorSlotsReachEffects();
    void clearedMap();
    void deletedLightWaitsForInit();
    void selectionSets_data();
    void selectionSets();
    void addressableMarks();
    void switchSupplies();
    void readinessTable_data();
    void readinessTable();
    void usbLightNeverHoldsBack();
    void emptySelection();
    void keypadSelection_data();
    void keypadSelection();
    void inactivePageStoresOnly();
    void setActivePausesEveryPort();
    void setActiveWithoutPortsPausesNothing();
    void chaseOrderKeptAfterModelChange();
    void bannerClick();
};

// Follows a bare page through its two stages: without a model it has no engine and no selected
// effect, and setMapModel() supplies both together with the selection group.
void tst_EffectsPage::construction()
{
    FakeKeypad keypad;
    EffectsPage page;
    QCOMPARE(page.objectName(), QStringLiteral("EffectsPage"));
    QVERIFY(!page.effectEngine());
    QVERIFY(!page.getSelectedEffect());
    page.setPaused(false); // no engine yet: nothing happens
    QCOMPARE(page.notificationBanner()->text(), EffectsPage::IncompleteScanMessage);
    QCOMPARE(page.effectsPageStack()->currentIndex(), 0);
    QCOMPARE(page.effectsPageStack()->count(), 2);

    PagesRig rig;
    page.setMapModel(&rig.model);
    QVERIFY(page.effectEngine());
    // The engine starts paused, so no frame goes out until the page is set running.
    QVERIFY(page.effectEngine()->getPaused());
    // The engine runs the root effect alone, and the chosen effect is the root's single child.
    // Changing the effect swaps that child and leaves the engine's own list as it is.
    QCOMPARE(page.effectEngine()->effects(), QList<Effect *>{page.rootEffect()});
    QCOMPARE(page.rootEffect()->getEffects(), QList<Effect *>{page.fixedColorEffect()});
    QCOMPARE(page.currentEffect(), static_cast<Effect *>(page.fixedColorEffect()));
    QCOMPARE(page.getSelectedEffect(), static_cast<Effect *>(page.fixedColorEffect()));
    // Red from the editor, with its intensity of 100 applied.
    QCOMPARE(page.fixedColorEffect()->getColor().red8(), 255);
    QCOMPARE(page.fixedColorEffect()->getColor().green8(), 0);
    QCOMPARE(page.fixedColorEffect()->getColor().blue8(), 0);
    QCOMPARE(page.sweepEffect()->getFgColor(), ZQColor(QColor(Qt::green)));
    QCOMPARE(page.streakEffect()->getBgColor(), ZQColor(QColor(Qt::black)));
    QCOMPARE(page.customRainbowEffect()->getColorEntryList().size(), 0);
    // The effects that are not current are set up as well, so a later choice needs just the swap.
    // The casts give the list one element type.
    for (Effect *effect : {static_cast<Effect *>(page.fixedColorEffect()), static_cast<Effect *>(page.sweepEffect()),
                           static_cast<Effect *>(page.streakEffect()),
                           static_cast<Effect *>(page.customRainbowEffect())}) {
        QCOMPARE(effect->getGid(), EffectsPage::SelectionGroupUid);
        QCOMPARE(effect->getEndType(), qint32(Effect::END_CYCLE_COUNT));
        QCOMPARE(effect->getEndCycleCount(), 1u);
        QCOMPARE(effect->getStartType(), qint32(Effect::START_FIXED));
    }
    Group *group = rig.model.getGroup(EffectsPage::SelectionGroupUid);
    QVERIFY(group);
    QCOMPARE(group->name(), QStringLiteral("LMS Selection Group"));
    QCOMPARE(int(group->groupType()), 1);
    QVERIFY(group->getChildList().isEmpty());
    // The same call as before the model was set, but now there is an engine for it to reach.
    page.setPaused(false);
    QVERIFY(!page.effectEngine()->getPaused());
    page.setPaused(true);
    QVERIFY(page.effectEngine()->getPaused());
}

void tst_EffectsPage::editorsBuiltOnFirstUse_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("shown") << QStringLiteral("show");
    QTest::newRow("made active") << QStringLiteral("active");
    QTest::newRow("set running") << QStringLiteral("run");
}

// The editors are built in the place kept for them when the page is first
// shown, made active or set running, and hand the effects their settings
// before any tick.
void tst_EffectsPage::editorsBuiltOnFirstUse()
{
    QFETCH(QString, use);
    FakeKeypad keypad;
    EffectsPage page;
    PagesRig rig;
    page.setMapModel(&rig.model);
    // The stack already holds a placeholder with the editors' object name, so searching by type is
    // what tells whether the editors exist.
    QVERIFY(!page.findChild<StandardEffectsPage *>());
    QCOMPARE(page.effectsPageStack()->widget(0)->objectName(), QStringLiteral("StandardEffects"));
    // Blue is set by hand so that the red checked further down can have come from the editors
    // alone.
    page.fixedColorEffect()->setColor(ZQColor(QColor(Qt::blue)));
    // Pausing is not a use: it must leave the editors unbuilt.
    page.setPaused(true);
    QVERIFY(!page.findChild<StandardEffectsPage *>());

    if (use == QLatin1String("show"))
        page.show();
    else if (use == QLatin1String("active"))
        page.setActive(true);
    else
        page.setPaused(false);
    StandardEffectsPage *editors = page.findChild<StandardEffectsPage *>();
    QVERIFY(editors);
    QCOMPARE(page.standardEffectsPage(), editors);
    QCOMPARE(editors->objectName(), QStringLiteral("StandardEffects"));
    // The editors replace the placeholder at index 0 and the count stays at 2, so the keypad's
    // place keeps index 1.
    QCOMPARE(page.effectsPageStack()->widget(0), static_cast<QWidget *>(editors));
    QCOMPARE(page.effectsPageStack()->currentIndex(), 0);
    QCOMPARE(page.effectsPageStack()->count(), 2);
    QCOMPARE(page.fixedColorEffect()->getColor().red8(), 255);
    QCOMPARE(page.fixedColorEffect()->getColor().blue8(), 0);
    // The rig is declared after the page and is destroyed before it, so the engine is left paused.
    page.setPaused(true);
}

void tst_EffectsPage::framePeriod_data()
{
    // In both rate columns -1 means that setFrameRate() is not called at that point.
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<unsigned>("period");
    QTest::newRow("default") << -1 << -1 << 25u;
    // 1000 / 20 = 50 ms, because the engine takes the rate when it is created with the model.
    QTest::newRow("20 before the model") << 20 << -1 << 50u;
    // The engine exists by then and keeps the period it was created with, so the later rate does
    // not change it.
    QTest::newRow("20 after the model") << -1 << 20 << 25u;
    // A rate of 0 would give no usable period. It is ignored and the default of 25 ms stays.
    QTest::newRow("0 refused") << 0 << -1 << 25u;
}

void tst_EffectsPage::framePeriod()
{
    QFETCH(int, before);
    QFETCH(int, after);
    FakeKeypad keypad;
    PagesRig rig;
    EffectsPage page;
    if (before >= 0)
        page.setFrameRate(quint8(before));
    page.setMapModel(&rig.model);
    if (after >= 0)
        page.setFrameRate(quint8(after));
    QTEST(page.effectEngine()->getPeriod(), "period");
}

// One row in which the gate is open and three that each close it by a single condition, so a
// failing row names the condition that broke.
void tst_EffectsPage::frameGate_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<int>("forwarded");
    QTest::newRow("ready") << true << true << false << 1;
    QTest::newRow("empty selection") << false << true << false << 0;
    QTest::newRow("properties unread") << true << false << false << 0;
    QTest::newRow("discovery on the selection") << true << true << true << 0;
}

// Sends frames through the model's signals without an engine tick, so the result depends on the
// page's gate and not on what an effect composes.
void tst_EffectsPage::frameGate()
{
    QFETCH(bool, selected);
    QFETCH(bool, read);
    QFETCH(bool, discovery);
    QFETCH(int, forwarded);
    PageRig r;
    // One unread light on C is enough to hold back the supply's output, although light 301 there
    // has been read.
    if (!read)
        r.rig.addLight(302, r.c, 0, 4, false);
    r.show();
    if (selected)
        r.select({}, {{SupplyC, -1}});
    r.page->handleDiscoveryOnSelectedEnd(discovery);
    const QByteArray frame(512, '\x2A');
    emit r.rig.model.signalSendDmxFrame(IpC, 0, 0, frame);
    emit r.rig.model.signalSendPortOut(IpA, 0, 1, 0, 0, frame);
    // Without this the port-out count would be 0 simply because the frame was still waiting in the
    // event queue.
    r.deliverPortOut();
    QCOMPARE(r.recorder->count("dmx"), forwarded);
    QCOMPARE(r.recorder->count("portOut"), 0); // A is not selected
    // The end of the discovery opens the gate again. The frame sent meanwhile was dropped and not
    // stored, so the count after one more frame is 1 and not 2.
    if (discovery) {
        r.page->handleDiscoveryOnSelectedEnd(false);
        emit r.rig.model.signalSendDmxFrame(IpC, 0, 0, frame);
        QCOMPARE(r.recorder->count("dmx"), 1);
        QCOMPARE(r.recorder->named("dmx").first().data, frame);
    }
}

// The port column is the number used in the frame, which starts at 1, while the selection holds
// indexes from 0. Selected index 1 therefore matches port 2.
void tst_EffectsPage::portOutForwardedOnceForItsSupply_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("forwarded");
    // Port index 1 of A and of B selected.
    QTest::newRow("A port 2") << IpA << 2 << 1;
    QTest::newRow("B port 2") << IpB << 2 << 1;
    QTest::newRow("A port 1") << IpA << 1 << 0;
    QTest::newRow("unselected supply C port 2") << IpC << 2 << 0;
    QTest::newRow("unknown address port 2") << QStringLiteral("10.0.0.77") << 2 << 0;
    // Port 0 would turn into index -1, the value that stands for a whole supply in a selection,
    // and it must still match nothing.
    QTest::newRow("port 0") << IpA << 0 << 0;
}

void tst_EffectsPage::portOutForwardedOnceForItsSupply()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    PageRig r;
    r.show();
    // Both supplies have the same port index selected, so a match on the port alone would forward
    // a frame twice or for the wrong supply.
    r.select({}, {{SupplyA, 1}, {SupplyB, 1}});
    // The selection itself has already asked the task layer to pause and resume, so the record
    // starts afresh for the frames.
    r.recorder->clear();
    const QByteArray frame(512, '\x11');
    emit r.rig.model.signalSendPortOut(ip, 7, quint8(port), 0, 0, frame);
    r.deliverPortOut();
    QTEST(r.recorder->count("portOut"), "forwarded");
    for (const TaskCall &call : r.recorder->named("portOut")) {
        QCOMPARE(call.ip, ip);
        QCOMPARE(call.port, port);
        QCOMPARE(call.data, frame);
    }
}

// The port here is a zero-based index, unlike in the port-out rows: 1 matches the selected pair's
// index 1 directly.
void tst_EffectsPage::usbBuffer_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("forwarded");
    QTest::newRow("selected port") << true << quint64(0xABC) << 1 << 1;
    QTest::newRow("other port") << true << quint64(0xABC) << 0 << 0;
    QTest::newRow("other serial") << true << quint64(0xABD) << 1 << 0;
    QTest::newRow("page not active") << false << quint64(0xABC) << 1 << 0;
}

void tst_EffectsPage::usbBuffer()
{
    QFETCH(bool, active);
    QFETCH(quint64, serial);
    QFETCH(int, port);
    PageRig r;
    // The supply has uid 0x5009 but serial 0xABC. The selection names it by uid and the buffer
    // signal by serial, so the page has to translate between the two.
    DataSupply *usb = r.rig.addSupply(0x5009, QStringLiteral("0.0.0.0"), 2, 0, DATASUPPLY_USB, 0xABC);
    r.rig.addLight(901, usb, 1, 1, false); // behind USB: never holds output back
    r.show();
    r.select({}, {{0x5009, 1}});
    // The port stays selected when the page is made inactive, so in this row the active flag alone
    // stops the buffer.
    if (!active)
        r.page->setActive(false);
    const QByteArray buffer(512, '\x05');
    emit r.rig.model.signalSendBufferByUSBPortIndex(serial, port, buffer);
    QTEST(r.recorder->count("usb"), "forwarded");
    if (r.recorder->count("usb")) {
        const TaskCall call = r.recorder->named("usb").first();
        QCOMPARE(call.serial, serial);
        QCOMPARE(call.port, port);
        QCOMPARE(call.data, buffer);
    }
}

// The lights' on-screen colours are mixed while something listens for the
// compiled frames (the light simulation) and not otherwise; the composed
// frames are the same either way.
void tst_EffectsPage::screenColoursOnlyForASimulation()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    Light *light = r.rig.model.getLight(102);
    QVERIFY(light);
    // A simulation reads the lights' screen colours when a frame is compiled.
    QColor seen;
    // A plain object serves as the context of the connection. Destroying it disconnects the
    // lambda, which is how a closed simulation looks to the page.
    auto simulation = std::make_unique<QObject>();
    connect(r.page.get(), &EffectsPage::signalPropertiesCompiled, simulation.get(),
            [&] { seen = light->getScreenColor(); });
    QVERIFY(Effect::screenColorsShown());
    // Spies on the model and not on the recorder, so the comparison covers the composed frame
    // itself. Argument 5 of this signal is the frame's data.
    QSignalSpy composed(&r.rig.model, &MapModel::signalSendPortOut);
    r.tick();
    QCOMPARE(seen, QColor(Qt::red));
    QVERIFY(!composed.isEmpty());
    const QByteArray shownFrame = composed.first().at(5).toByteArray();

    simulation.reset();
    // Losing the listener is noticed during a tick, so this one switches the mixing off. The frame
    // to compare comes from the next tick, hence the clear() in between.
    r.tick(); // finds no listener
    QVERIFY(!Effect::screenColorsShown());
    composed.clear();
    r.tick();
    QVERIFY(!composed.isEmpty());
    QCOMPARE(composed.first().at(5).toByteArray(), shownFrame);

    // A simulation opened again gets them from its first tick.
    simulation = std::make_unique<QObject>();
    connect(r.page.get(), &EffectsPage::signalPropertiesCompiled, simulation.get(),
            [&] { seen = light->getScreenColor(); });
    // Connecting switches the mixing on at once, before a tick. Otherwise the first frame of a
    // reopened simulation would show old colours.
    QVERIFY(Effect::screenColorsShown());
    // A new colour makes sure that the value seen next is mixed afresh and is not the red left
    // from before.
    r.page->fixedColorEffect()->setColor(ZQColor(QColor(Qt::blue)));
    r.tick();
    QCOMPARE(seen, QColor(Qt::blue));
}

void tst_EffectsPage::tickForwardsComposedFrames()
{
    PageRig r;
    r.show();
    // A takes the port-out path and C the DMX-out path, so one tick covers both. B is left out to
    // show the filter at work.
    r.select({}, {{SupplyA, -1}, {SupplyC, -1}});
    r.recorder->clear();
    QSignalSpy compiled(r.page.get(), &EffectsPage::signalPropertiesCompiled);
    QSignalSpy composed(&r.rig.model, &MapModel::signalSendPortOut);
    r.tick();
    QCOMPARE(compiled.count(), 1);
    // A's two ports as port-out frames, C as one DMX-out frame; B is not
    // selected and its frames stay.
    QCOMPARE(composed.count(), 4);
    QCOMPARE(r.recorder->count("portOut"), 2);
    QCOMPARE(r.recorder->count("dmx"), 1);
    // Both port-out frames of the tick in one hand-over, at the tick's end.
    QCOMPARE(r.recorder->batches, 1);
    // Delivering the posted events finds nothing left over, so the batch number must not grow.
    r.deliverPortOut();
    QCOMPARE(r.recorder->batches, 1);
    // Red at full intensity on every light of the selection: light 102 at
    // DMX address 1 of A's first port.
    for (const TaskCall &call : r.recorder->named("portOut")) {
        QCOMPARE(call.ip, IpA);
        QCOMPARE(call.data.size(), 512);
    }
    // DMX address 1 is byte 0 of the frame, so light 102's red, green and blue are bytes 0 to 2.
    const QByteArray port1 = r.recorder->named("portOut").first().data;
    QCOMPARE(quint8(port1.at(0)), quint8(255));
    QCOMPARE(quint8(port1.at(1)), quint8(0));
    QCOMPARE(quint8(port1.at(2)), quint8(0));
}

void tst_EffectsPage::customRainbowPalette()
{
    PageRig r;
    r.show();
    // Index 1 makes the rainbow current first, because its palette slot ignores changes while
    // another effect is current.
    emit r.editors()->signalEffectIndexChanged(1);
    CustomRainbowEffect *rainbow = r.page->customRainbowEffect();
    QCOMPARE(r.page->currentEffect(), static_cast<Effect *>(rainbow));
    // The editor hands over its colours as one string of names joined by a vertical bar.
    const QString three = ZQColor(QStringLiteral("#ff0000")).aName() + QLatin1Char('|')
        + ZQColor(QStringLiteral("#00ff00")).aName() + QLatin1Char('|') + ZQColor(QStringLiteral("#0000ff")).aName();
    emit r.editors()->signalCustomRainbowChanged(three, 9, 50);
    QCOMPARE(rainbow->getColorEntryList().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rainbow->getColorEntryItemDuration(i), 0.0);
        // The cycle is shared evenly among the colours: 9 seconds over 3 colours is a fade of 3.0
        // each, with no time spent holding a colour.
        QCOMPARE(rainbow->getColorEntryItemFade(i), 3.0);
    }
    QCOMPARE(rainbow->getColorEntryItemColor(1), ZQColor(QStringLiteral("#00ff00")));
    QCOMPARE(rainbow->getCycleTimeMS(), 9000u);
    // At 50 the offset is three quarters of the 9 second cycle. Below, 100 on a 4 second cycle
    // gives 2.0, half of it, and 0 gives no offset.
    QCOMPARE(rainbow->getGroupOffset(), 6.75);

    emit r.editors()->signalCustomRainbowChanged(three, 9, 0);
    QCOMPARE(rainbow->getGroupOffset(), 0.0);

    // Fewer colours drop the first entries: the last entry object stays.
    colorEntry *last = rainbow->getColorEntryList().last();
    emit r.editors()->signalCustomRainbowChanged(QStringLiteral("#ffffff"), 4, 100);
    QCOMPARE(rainbow->getColorEntryList().size(), 1);
    QCOMPARE(rainbow->getColorEntryList().first(), last);
    QCOMPARE(rainbow->getColorEntryItemFade(0), 4.0);
    QCOMPARE(rainbow->getGroupOffset(), 2.0);
}

void tst_EffectsPage::customRainbowIgnoredUnlessCurrent()
{
    PageRig r;
    r.show();
    r.choose(2);
    // The sweep is current here, so these two colours must not reach the rainbow.
    emit r.editors()->signalCustomRainbowChanged(QStringLiteral("#ff0000|#00ff00"), 9, 50);
    QCOMPARE(r.page->customRainbowEffect()->getColorEntryList().size(), 0);
    // Chosen later, the editor's values (eight default colours) apply.
    r.choose(1);
    QCOMPARE(r.page->customRainbowEffect()->getColorEntryList().size(), 8);
}

// The index is the position in the editors' combo box, while the type id belongs to the effect.
// The two number the effects differently, for example index 2 against type 12 for the sweep.
void tst_EffectsPage::effectIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("typeId"); // -1: no standard effect on the container
    QTest::newRow("fixed colour") << 0 << 0;
    QTest::newRow("custom rainbow") << 1 << 3;
    QTest::newRow("sweep") << 2 << 12;
    QTest::newRow("streak") << 3 << 11;
    QTest::newRow("outside") << 5 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void tst_EffectsPage::effectIndex()
{
    QFETCH(int, index);
    QFETCH(int, typeId);
    PageRig r;
    // Paused beforehand, so the check at the end proves that the slot itself sets the engine
    // running.
    r.page->setPaused(true);
    emit r.editors()->signalEffectIndexChanged(index);
    const QList<Effect *> children = r.page->rootEffect()->getEffects();
    if (typeId < 0) {
        // The old effect is taken off the container even when the index names no new one, so a bad
        // index leaves it empty.
        QVERIFY(children.isEmpty());
    } else {
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.first()->getTypeId(), typeId);
        QCOMPARE(r.page->currentEffect(), children.first());
    }
    QVERIFY(!r.page->effectEngine()->getPaused()); // resumed after the swap, also for a bad index
}

void tst_EffectsPage::editorSlotsReachEffects()
{
    PageRig r;
    const ZQColor blue(QStringLiteral("#0000ff"));
    const ZQColor white(QStringLiteral("#ffffff"));
    emit r.editors()->signalFixedColorChanged(blue);
    QCOMPARE(r.page->fixedColorEffect()->getColor(), blue);
    // Sweep and streak take their values whether current or not.
    emit r.editors()->signalSweepChanged(white, blue, 7, true);
    // The two signals order their colours differently: the sweep sends foreground first, the
    // streak background first. Swapping them would still compile, so both are checked with unlike
    // colours.
    QCOMPARE(r.page->sweepEffect()->getFgColor(), white);
    QCOMPARE(r.page->sweepEffect()->getBgColor(), blue);
    QCOMPARE(r.page->sweepEffect()->getCycleTime(), 7.0);
    QVERIFY(r.page->sweepEffect()->getReverse());
    emit r.editors()->signalStreakChanged(blue, white, 12, 3, 2, 1, true, true);
    StreakEffect *streak = r.page->streakEffect();
    QCOMPARE(streak->getBgColor(), blue);
    QCOMPARE(streak->getFgColor(), white);
    QCOMPARE(streak->getCycleTime(), 12.0);
    // Width 3, forward tail 2 and reverse tail 1 all differ, so arguments mixed up on the way
    // would show.
    QCOMPARE(streak->getWidth(), 3u);
    QCOMPARE(streak->getFwdTail(), 2u);
    QCOMPARE(streak->getRevTail(), 1u);
    QVERIFY(streak->getReverse());
    QVERIFY(streak->getWrap());
    // Passing values to the sweep and the streak must not make either of them current.
    QCOMPARE(r.page->currentEffect(), static_cast<Effect *>(r.page->fixedColorEffect()));
}

void tst_EffectsPage::clearedMap()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    r.choose(2); // the sweep draws on the group's arrays
    r.tick();
    Group *before = r.page->selectionGroup();
    QVERIFY(before);
    // Clearing the model deletes the selection group along with everything else. The page has to
    // pause the engine and create the group again under the same uid.
    r.rig.model.clear();
    QVERIFY(r.page->effectEngine()->getPaused());
    Group *after = r.page->selectionGroup();
    QVERIFY(after);
    QCOMPARE(after->uid(), EffectsPage::SelectionGroupUid);
    QCOMPARE(after->name(), QStringLiteral("LMS Selection Group"));
    QVERIFY(after->getChildList().isEmpty());
    // The current sweep holds no arrays of the deleted group: a tick runs
    // it over the new, empty group, and the empty map sends nothing.
    r.recorder->clear();
    QSignalSpy compiled(r.page.get(), &EffectsPage::signalPropertiesCompiled);
    r.tick();
    QCOMPARE(compiled.count(), 1);
    QVERIFY(r.recorder->calls.isEmpty());
    QCOMPARE(r.page->currentEffect(), static_cast<Effect *>(r.page->sweepEffect()));
}

// Deleting a selected light happens in two steps: the engine pauses at once, and the group is
// settled and the engine resumed from the event loop. The test looks at both sides of that gap.
void tst_EffectsPage::deletedLightWaitsForInit()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    r.choose(2);
    r.tick();
    QVERIFY(!r.page->effectEngine()->getPaused());
    r.rig.model.deleteLight(101);
    // No tick may reach the sweep before it lets go of the freed arrays.
    QVERIFY(r.page->effectEngine()->getPaused());
    // Lets the posted initialisation run. Until then the engine has to stay paused.
    QCoreApplication::processEvents();
    QVERIFY(!r.page->effectEngine()->getPaused());
    QCOMPARE(r.groupChildren(), (QList<quint64>{102, 103, 104}));
    r.recorder->clear();
    r.tick();
    // A still sends two frames, since light 102 remains on its first port and 103 and 104 on its
    // second.
    QCOMPARE(r.recorder->count("portOut"), 2);
    // A light outside the selection pauses nothing.
    r.rig.model.deleteLight(301);
    QVERIFY(!r.page->effectEngine()->getPaused());
    // Paused by the user, the engine stays paused after the deletion.
    r.page->setPaused(true);
    // Light 102 is in the selection, so this deletion takes the pausing path too, and the resume
    // that follows must respect the user's pause.
    r.rig.model.deleteLight(102);
    QCoreApplication::processEvents();
    QVERIFY(r.page->effectEngine()->getPaused());
}

// Each row gives a selection by lights, supplies and networks, then the lights and ports it must
// come down to. Expected lights stand in chase order, expected ports in ascending order.
void tst_EffectsPage::selectionSets_data()
{
    QTest::addColumn<QList<quint64>>("lights");
    QTest::addColumn<Pairs>("controllers");
    QTest::addColumn<QStringList>("networks");
    QTest::addColumn<QList<quint64>>("groupLights");
    QTest::addColumn<QList<EffectsPage::Port>>("ports");
    QTest::newRow("whole supply A") << QList<quint64>{} << Pairs{{SupplyA, -1}} << QStringList{}
                                    << QList<quint64>{102, 101, 103, 104}
                                    << QList<EffectsPage::Port>{{SupplyA, 0}, {SupplyA, 1}};
    QTest::newRow("A port index 1") << QList<quint64>{} << Pairs{{SupplyA, 1}} << QStringList{}
                                    << QList<quint64>{103, 104} << QList<EffectsPage::Port>{{SupplyA, 1}};
    // Light 201 sits on port index 1 of B, so choosing the light selects this port and leaves B's
    // other one out.
    QTest::newRow("one fixture") << QList<quint64>{201} << Pairs{} << QStringList{} << QList<quint64>{201}
                                 << QList<EffectsPage::Port>{{SupplyB, 1}};
    // The light is named twice and is also reached through its port, yet it must appear once in
    // the group.
    QTest::newRow("fixture twice and its port") << QList<quint64>{103, 103} << Pairs{{SupplyA, 1}} << QStringList{}
                                                << QList<quint64>{103, 104} << QList<EffectsPage::Port>{{SupplyA, 1}};
    // The network is named by one address and brings in all three supplies with their five ports.
    QTest::newRow("network") << QList<quint64>{} << Pairs{} << QStringList{QStringLiteral("10.0.0.1")}
                             << QList<quint64>{102, 101, 103, 104, 202, 201, 301}
                             << QList<EffectsPage::Port>{{SupplyA, 0}, {SupplyA, 1}, {SupplyB, 0}, {SupplyB, 1},
                                                         {SupplyC, 0}};
    // Uids that the model does not know are passed over and leave an empty group.
    QTest::newRow("missing supply and light") << QList<quint64>{999} << Pairs{{0x9999, -1}} << QStringList{}
                                              << QList<quint64>{} << QList<EffectsPage::Port>{};
}

void tst_EffectsPage::selectionSets()
{
    QFETCH(QList<quint64>, lights);
    QFETCH(Pairs, controllers);
    QFETCH(QStringList, networks);
    QFETCH(QList<quint64>, groupLights);
    QFETCH(QList<EffectsPage::Port>, ports);
    PageRig r;
    r.show();
    r.select(lights, controllers, networks);
    QCOMPARE(r.groupChildren(), groupLights); // in chase order
    // The ports come as a std::set, so they are already free of duplicates and sorted by supply
    // and then by index.
    const std::set<EffectsPage::Port> selected = r.page->selectedPorts();
    QCOMPARE(QList<EffectsPage::Port>(selected.begin(), selected.end()), ports);
}

void tst_EffectsPage::addressableMarks()
{
    PageRig r;
    r.show();
    QSignalSpy cleared(r.page.get(), &EffectsPage::signalClearAddressableState);
    QSignalSpy marks(r.page.get(), &EffectsPage::signalAddressablePortChanged);
    // One supply is reached through a light and the other through its own entry; both must be
    // marked.
    r.select({301}, {{SupplyA, -1}});
    QCOMPARE(cleared.count(), 1);
    // One signal per supply, not per port. The order of the signals is not fixed here, so they are
    // gathered by supply uid before comparing.
    QCOMPARE(marks.count(), 2);
    QHash<quint64, QList<quint8>> bySupply;
    for (const QList<QVariant> &args : std::as_const(marks))
        bySupply.insert(args.at(0).toULongLong(), args.at(1).value<QList<quint8>>());
    // The marks number the ports from 1, while the selection counts them from 0.
    QCOMPARE(bySupply.value(SupplyA), (QList<quint8>{1, 2}));
    QCOMPARE(bySupply.value(SupplyC), (QList<quint8>{1}));
}

void tst_EffectsPage::switchSupplies()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    r.recorder->clear();
    r.select({}, {{SupplyB, -1}});
    // A's resume comes before B's pause.
    QCOMPARE(r.recorder->controlLog(), (QStringList{"resumeDevice " + IpA, "pauseDevice " + IpB,
                                                    "resumeLight " + IpB}));
    // One of two ports of B dropped: B's address is still selected.
    r.recorder->clear();
    // Port index 1 leaves the selection but index 0 still uses the same address, so resuming B's
    // device tasks now would set them against the light output.
    r.select({}, {{SupplyB, 0}});
    QCOMPARE(r.recorder->count("resumeDevice"), 0);
}

void tst_EffectsPage::readinessTable_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<QStringList>("log");
    // What the page asks once the reads and the discovery have ended.
    QTest::addColumn<QStringList>("released");
    // The two requests that hand an address to the light output, in the order they must come. The
    // held-back rows expect them later, once the obstacle is gone.
    const QStringList driven{"pauseDevice " + IpC, "resumeLight " + IpC};
    // Nothing was held back here, so the end of the reads and the discovery must ask for nothing
    // more.
    QTest::newRow("ready") << true << false << driven << QStringList();
    QTest::newRow("ready, discovery") << true << true << QStringList{"pauseLight " + IpC} << driven;
    QTest::newRow("unread") << false << false << QStringList{"pauseLight " + IpC} << driven;
    QTest::newRow("unread, discovery") << false << true << QStringList{"pauseLight " + IpC} << driven;
}

void tst_EffectsPage::readinessTable()
{
    QFETCH(bool, read);
    QFETCH(bool, discovery);
    PageRig r;
    Light *light = r.rig.addLight(302, r.c, 0, 4, read);
    // The discovery is reported before the page is shown and the selection made, so the selection
    // already finds it running.
    r.page->handleDiscoveryOnSelectedEnd(discovery);
    r.show();
    r.select({}, {{SupplyC, -1}});
    QTEST(r.recorder->controlLog(), "log");
    // Readiness follows the reads alone: a running discovery holds output back but leaves this
    // flag and the banner as they are.
    QCOMPARE(r.page->propertiesReady(), read);
    QCOMPARE(r.page->notificationBanner()->isVisibleTo(r.page.get()), !read);
    QCOMPARE(r.page->notificationBanner()->text(), EffectsPage::IncompleteScanMessage);
    // The group follows the selection whatever the readiness; an unread
    // fixture has no DMX address yet and comes first.
    QCOMPARE(r.groupChildren(), (read ? QList<quint64>{301, 302} : QList<quint64>{302, 301}));

    // The task ends without a selection change: its last reads reach the
    // model, then the main window reports the discovery over. Output held
    // back by the page is let go once, and later model changes ask nothing.
    r.recorder->clear();
    PagesRig::markRead(light);
    // The refresh and the discovery's end are each sent twice. The first round may release the
    // output; the second shows that it is not released again.
    r.page->refreshCurrentPage();
    r.page->handleDiscoveryOnSelectedEnd(false);
    r.page->refreshCurrentPage();
    r.page->handleDiscoveryOnSelectedEnd(false);
    QTEST(r.recorder->controlLog(), "released");
}

void tst_EffectsPage::usbLightNeverHoldsBack()
{
    PageRig r;
    DataSupply *usb = r.rig.addSupply(0x5009, QStringLiteral("0.0.0.0"), 1, 0, DATASUPPLY_USB, 0xABC);
    Light *light = r.rig.addLight(901, usb, 0, 1, false);
    // Confirms that the light really is unread, since the test would prove nothing with a light
    // that had its properties.
    QVERIFY(!light->hasPropertiesOfCategories({QStringLiteral("address"), QStringLiteral("output")}));
    r.show();
    r.select({901});
    QVERIFY(r.page->propertiesReady());
}

void tst_EffectsPage::emptySelection()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    QVERIFY(r.page->propertiesReady());
    r.recorder->clear();
    QSignalSpy cleared(r.page.get(), &EffectsPage::signalClearAddressableState);
    // Nothing is selected any more, so A's device tasks resume and no address is paused in their
    // place.
    r.select({});
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(r.recorder->controlLog(), QStringList{"resumeDevice " + IpA});
    QCOMPARE(r.page->notificationBanner()->text(), EffectsPage::NoOutputChannelsMessage);
    QVERIFY(r.page->notificationBanner()->isVisibleTo(r.page.get()));
    QVERIFY(r.groupChildren().isEmpty());
    QVERIFY(r.page->propertiesReady()); // kept from before
}

// The stack column is 0 for the effect editors and 1 for the keypad page. The initialized column
// counts how often the keypad page was initialised.
void tst_EffectsPage::keypadSelection_data()
{
    QTest::addColumn<Pairs>("controllers");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<int>("stack");
    QTest::addColumn<int>("initialized");
    QTest::addColumn<bool>("bannerVisible");
    QTest::newRow("keypad") << Pairs{{0x5008, -1}} << false << 1 << 1 << false;
    // A discovery puts off the keypad's initialisation but not the switch to its page.
    QTest::newRow("keypad, discovery") << Pairs{{0x5008, -1}} << true << 1 << 0 << false;
    // With an ordinary supply in the selection the effect editors stay in front and the keypad is
    // not built.
    QTest::newRow("keypad and a supply") << Pairs{{0x5008, -1}, {SupplyA, -1}} << false << 0 << 0 << false;
}

void tst_EffectsPage::keypadSelection()
{
    QFETCH(Pairs, controllers);
    QFETCH(bool, discovery);
    PageRig r;
    // The keypad has no output ports; its serial is what sets it apart from a light supply.
    r.rig.addSupply(0x5008, QStringLiteral("10.0.0.8"), 0, 2, DATASUPPLY_VEXA_IP, PagesRig::KeypadSerial);
    r.page->handleDiscoveryOnSelectedEnd(discovery);
    r.show();
    // The keypad page is built when a lone keypad is first chosen.
    QCOMPARE(r.keypad.created, 0);
    r.select({}, controllers);
    QTEST(r.page->effectsPageStack()->currentIndex(), "stack");
    QTEST(r.keypad.initialized, "initialized");
    QTEST(r.page->notificationBanner()->isVisibleTo(r.page.get()), "bannerVisible");
    // The keypad page receives the address even while a discovery delays its initialisation.
    QCOMPARE(r.keypad.addresses, controllers.size() == 1 ? QStringList{QStringLiteral("10.0.0.8")} : QStringList{});
    const bool keypadShown = r.page->effectsPageStack()->currentIndex() == 1;
    QCOMPARE(r.keypad.created, keypadShown ? 1 : 0);
    QCOMPARE(r.page->effectsPageStack()->count(), 2);
    if (keypadShown) {
        QCOMPARE(r.page->effectsPageStack()->currentWidget()->objectName(), QStringLiteral("KeystraEffects"));
        // Choosing the keypad again must reuse the page that is already in the stack.
        r.select({}, controllers);
        QCOMPARE(r.keypad.created, 1);
    }
}

void tst_EffectsPage::inactivePageStoresOnly()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    // Made inactive and paused, as when another page takes over, before the new selection arrives.
    r.page->setActive(false);
    r.page->setPaused(true);
    r.recorder->clear();
    QSignalSpy cleared(r.page.get(), &EffectsPage::signalClearAddressableState);
    r.select({}, {{SupplyB, -1}});
    QCOMPARE(cleared.count(), 0);
    QVERIFY(r.recorder->calls.isEmpty());
    QCOMPARE(r.page->effectsPageStack()->currentIndex(), 0);
    // The group still holds A's lights, because an inactive page does not apply the selection of
    // B.
    QCOMPARE(r.groupChildren(), (QList<quint64>{102, 101, 103, 104}));
    // Chosen again, the main window sends the selection again.
    r.show();
    r.select({}, {{SupplyB, -1}});
    QCOMPARE(r.groupChildren(), (QList<quint64>{202, 201}));
}

void tst_EffectsPage::setActivePausesEveryPort()
{
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, 0}, {SupplyA, 1}});
    r.recorder->clear();
    r.page->setActive(true);
    // The list has one entry per selected port, so A's address appears twice.
    QCOMPARE(r.recorder->controlLog(), QStringList{"pauseDevice " + IpA + "," + IpA});
    r.recorder->clear();
    // While a discovery runs on the selection, neither making the page active nor leaving it may
    // touch the tasks.
    r.page->handleDiscoveryOnSelectedEnd(true);
    r.page->setActive(true);
    r.page->setActive(false);
    QVERIFY(r.recorder->calls.isEmpty());
}

void tst_EffectsPage::setActiveWithoutPortsPausesNothing()
{
    // An empty list would pause the device tasks on every address.
    PageRig r;
    r.show();
    r.select({}, {{SupplyA, -1}});
    // Selecting A first leaves the page ready, and the empty selection keeps it so. The empty port
    // list is then the one thing that stops the pause request.
    r.select({});
    QVERIFY(r.page->propertiesReady());
    r.recorder->clear();
    r.page->setActive(true);
    QVERIFY(r.recorder->calls.isEmpty());
}

void tst_EffectsPage::chaseOrderKeptAfterModelChange()
{
    PageRig r;
    r.show();
    // Walk order B, C, A; chase order by supply address, port, DMX address.
    r.select({301, 201, 104, 101, 202, 102, 103});
    // Light 102 comes before 101 because its DMX address is 1 against 10, and 202 before 201
    // because port comes before address in the sort.
    const QList<quint64> chase{102, 101, 103, 104, 202, 201, 301};
    QCOMPARE(r.groupChildren(), chase);
    r.page->refreshCurrentPage(); // a map builder change
    QCOMPARE(r.groupChildren(), chase);
    // A read fixes a light's DMX address: the order follows it.
    r.rig.model.getLight(101)->setProperty(QStringLiteral("DMX Address"), QStringLiteral("0"));
    r.page->refreshCurrentPage();
    QCOMPARE(r.groupChildren(), (QList<quint64>{101, 102, 103, 104, 202, 201, 301}));
}

// A click on the banner swaps the no-output message for the scan message and must leave the
// readiness as it was.
void tst_EffectsPage::bannerClick()
{
    PageRig r;
    r.show();
    r.select({});
    QCOMPARE(r.page->notificationBanner()->text(), EffectsPage::NoOutputChannelsMessage);
    const bool ready = r.page->propertiesReady();
    emit r.page->notificationBanner()->clicked();
    QCOMPARE(r.page->notificationBanner()->text(), EffectsPage::IncompleteScanMessage);
    QCOMPARE(r.page->propertiesReady(), ready);
}

QTEST_MAIN(tst_EffectsPage)
#include "tst_effectspage.moc"
