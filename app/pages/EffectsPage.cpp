/*
 * Plays one of four light effects on the selected lights and forwards the resulting frames to the
 * network, limited to the selected ports. A selection is resolved into lights, which are swapped
 * into one selection group that the effects draw on, and ports, which filter the frames sent by
 * the map model. mayForward() holds frames back until ports are selected, no discovery runs and
 * the properties are ready. setMapModel() has to come first, as it creates the engine, the group
 * and the effects. After a change to the group's light array the effects need init() before the
 * next tick.
 */
#include "EffectsPage.h"

#include "CustomRainbowEffect.h"
#include "DataSupply.h"
#include "EffectKind.h"
#include "dictionary/DeviceDictionary.h"
#include "EffectEngine.h"
#include "EffectsPageKeypad.h"
#include "FixedColorEffect.h"
#include "Group.h"
#include "Light.h"
#include "MapModel.h"
#include "MetaEffect.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "OutputPausedNotice.h"
#include "StandardEffectsPage.h"
#include "StreakEffect.h"
#include "SweepEffect.h"
#include "colorEntry.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMetaMethod>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>

const QString EffectsPage::SelectionGroupName = QStringLiteral("LMS Selection Group");
// Also set while a selection that has lights is being checked; refreshCurrentPage() hides the
// banner once the properties prove complete.
const QString EffectsPage::IncompleteScanMessage =
    QStringLiteral("Scan for properties on this device is incomplete. Please wait until current scan is complete or "
                   "try to read from device again");
const QString EffectsPage::NoOutputChannelsMessage = QStringLiteral("Selected item(s) have no output channels.");
// Second text of the banner at construction; later calls here pass an empty string in its place.
const QString EffectsPage::ReadAllPropertiesText = QStringLiteral("Read all properties");

namespace {
// These values must match the index that signalEffectIndexChanged carries, because
// handleStandardEffectIndexChanged() picks the effect by them.
constexpr int FixedColorIndex = 0;
constexpr int CustomRainbowIndex = 1;
constexpr int SweepIndex = 2;
constexpr int StreakIndex = 3;

const char *const InitialFixedColor = "#ff0000";
} // namespace

EffectsPage::EffectsPage(QWidget *parent)
    : QWidget(parent)
    , m_desiredCategories({QStringLiteral("address"), QStringLiteral("output")})
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EffectsPage"));
    // Must run before the banner is made: setNotificationBanner() puts it into m_bannerLayout,
    // which is created here.
    setupForm();

    m_notificationBanner = new NotificationBanner(this);
    connect(m_notificationBanner, &NotificationBanner::clicked, this, &EffectsPage::onStatusClicked);
    setNotificationBanner(IncompleteScanMessage, ReadAllPropertiesText);

    m_networkActivity = NetworkActivity::getInstance();
    m_effectsPageStack->setCurrentIndex(0);
}

EffectsPage::~EffectsPage()
{
    // The engine goes first, so nothing ticks over the deleted effects.
    delete m_effectEngine;
    m_effectEngine = nullptr;
    delete m_rootEffect;
    m_rootEffect = nullptr;
    delete m_fixedColorEffect;
    delete m_sweepEffect;
    delete m_streakEffect;
    delete m_customRainbowEffect;
    deleteNotificationBanner();
    // The flag is static and so outlives the page. The page may have switched it off for lack of a
    // listener, so it is put back on here.
    Effect::setScreenColorsShown(true);
}

void EffectsPage::setupForm()
{
    resize(629, 865);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(0, 0);
    setMaximumSize(7000, 7000);
    setAcceptDrops(true);
    setWindowTitle(QStringLiteral("Form"));

    m_verticalLayout4 = new QVBoxLayout(this);
    m_verticalLayout4->setObjectName(QStringLiteral("verticalLayout_4"));
    m_verticalLayout4->setSpacing(0);
    m_verticalLayout4->setContentsMargins(0, 0, 0, 0);
    m_bannerLayout = new QHBoxLayout;
    m_bannerLayout->setObjectName(QStringLiteral("horizontalLayoutNotificationBanner"));
    m_verticalLayout4->addLayout(m_bannerLayout);
    m_outputPausedNotice = new OutputPausedNotice(this);
    m_verticalLayout4->addWidget(m_outputPausedNotice);
    m_effectsPageStack = new QStackedWidget(this);
    m_effectsPageStack->setObjectName(QStringLiteral("m_effectsPageStack"));
    m_verticalLayout4->addWidget(m_effectsPageStack);

    // The effect editors are built when the page is first shown, made
    // active, set running or asked for; until then an empty page holds
    // their place.
    m_standardPlaceholder = new QWidget;
    m_standardPlaceholder->setObjectName(QStringLiteral("StandardEffects"));
    // The keypad page is built when a keypad is first selected; until then
    // an empty page holds its place.
    m_keypadEffects = new QWidget;
    m_keypadEffects->setObjectName(QStringLiteral("KeystraEffects"));
    // The order fixes the stack indices: 0 for the standard effects, 1 for the keypad.
    // refreshCurrentPage() switches by these numbers, and the real pages are later inserted at the
    // index of the placeholder they replace.
    m_effectsPageStack->addWidget(m_standardPlaceholder);
    m_effectsPageStack->addWidget(m_keypadEffects);
}

// Returns the effect editors, building them on the first call and swapping them in for the
// placeholder. Callers can use it at any time, with or without an engine.
StandardEffectsPage *EffectsPage::standardEffectsPage()
{
    if (m_standardEffects)
        return m_standardEffects;
    // Assigned before the connections and initializeEffects(), so a slot that calls back into this
    // method gets this page instead of building a second one.
    m_standardEffects = new StandardEffectsPage(nullptr);
    m_standardEffects->setObjectName(QStringLiteral("StandardEffects"));
    connect(m_standardEffects, &StandardEffectsPage::signalEffectIndexChanged, this,
            &EffectsPage::handleStandardEffectIndexChanged);
    connect(m_standardEffects, &StandardEffectsPage::signalFixedColorChanged, this,
            &EffectsPage::handleFixedColorChanged);
    connect(m_standardEffects, &StandardEffectsPage::signalCustomRainbowChanged, this,
            &EffectsPage::handleCustomRainbowChanged);
    connect(m_standardEffects, &StandardEffectsPage::signalSweepChanged, this, &EffectsPage::handleSweepChanged);
    connect(m_standardEffects, &StandardEffectsPage::signalStreakChanged, this, &EffectsPage::handleStreakChanged);
    // Inserting at the placeholder's index pushes the placeholder one place up, and removing it
    // while it is current makes the stack choose another page. The index and whether it was
    // current are therefore noted first and restored afterwards. removeWidget() does not delete,
    // hence the explicit delete.
    const int index = m_effectsPageStack->indexOf(m_standardPlaceholder);
    const bool current = m_effectsPageStack->currentIndex() == index;
    m_effectsPageStack->insertWidget(index, m_standardEffects);
    m_effectsPageStack->removeWidget(m_standardPlaceholder);
    delete m_standardPlaceholder;
    m_standardPlaceholder = nullptr;
    if (current)
        m_effectsPageStack->setCurrentIndex(index);
    // The editors hand their settings to the effects made before them.
    if (m_effectEngine)
        m_standardEffects->initializeEffects();
    return m_standardEffects;
}

void EffectsPage::showEvent(QShowEvent *event)
{
    standardEffectsPage();
    QWidget::showEvent(event);
}

void EffectsPage::connectNotify(const QMetaMethod &signal)
{
    // Switches the on-screen colours on as soon as a listener connects, without waiting for the
    // next compile of the properties. Switching them off again is left to the engine's
    // propertiesCompiled handler.
    if (signal == QMetaMethod::fromSignal(&EffectsPage::signalPropertiesCompiled))
        Effect::setScreenColorsShown(true);
    QWidget::connectNotify(signal);
}

// Returns the keypad page, replacing the empty one on the first call in the same way as
// standardEffectsPage() does.
QWidget *EffectsPage::keypadEffectsPage()
{
    if (m_keypadBuilt)
        return m_keypadEffects;
    // Set before the attempt, so creation is tried once. If it yields null, the empty page stays
    // in place and is returned from then on.
    m_keypadBuilt = true;
    QWidget *page = EffectsPageKeypad::instance()->createEffectsPage();
    if (!page)
        return m_keypadEffects;
    page->setObjectName(QStringLiteral("KeystraEffects"));
    const int index = m_effectsPageStack->indexOf(m_keypadEffects);
    const bool current = m_effectsPageStack->currentIndex() == index;
    m_effectsPageStack->insertWidget(index, page);
    m_effectsPageStack->removeWidget(m_keypadEffects);
    delete m_keypadEffects;
    m_keypadEffects = page;
    if (current)
        m_effectsPageStack->setCurrentIndex(index);
    return m_keypadEffects;
}

// Connects the first model given and builds the engine on it; null and later models are ignored.
// Frames, deletions and supply changes reach the page through these connections.
void EffectsPage::setMapModel(MapModel *model)
{
    if (!model)
        return;
    if (m_mapModel)
        return; // the page keeps the model it was first given
    m_mapModel = model;
    connect(m_mapModel, &MapModel::signalSendDmxFrame, this, &EffectsPage::handleSendDmxFrame);
    connect(m_mapModel, &MapModel::signalSendPortOut, this, &EffectsPage::handleSendPortOut);
    connect(m_mapModel, &MapModel::clearedMap, this, &EffectsPage::handleClearedMap);
    connect(m_mapModel, &MapModel::signalSendBufferByUSBPortIndex, this, &EffectsPage::handleSendBufferByUSBPortIndex);
    connect(m_mapModel, &MapModel::deletedLight, this, &EffectsPage::handleDeletedLight);
    connect(m_mapModel, &MapModel::newDataSupply, this, &EffectsPage::invalidatePortOutTargets);
    connect(m_mapModel, &MapModel::updatedDataSupply, this, &EffectsPage::invalidatePortOutTargets);
    initalizeEffectEngine();
}

MapModel *EffectsPage::getMapModel() const
{
    return m_mapModel;
}

// Only stores the rate. The engine takes its period from it when it is created, so a rate has to
// be set before setMapModel() to have an effect. Zero is refused because the rate is used as a
// divisor.
void EffectsPage::setFrameRate(quint8 framesPerSecond)
{
    if (framesPerSecond == 0)
        return; // no period to run at
    m_frameRate = framesPerSecond;
}

quint8 EffectsPage::frameRate() const
{
    return m_frameRate;
}

// Does nothing without an engine. Pausing leaves the editors unbuilt; resuming builds them first
// if needed.
void EffectsPage::setPaused(bool paused)
{
    if (!m_effectEngine)
        return;
    // No tick runs before the editors have handed the effects their settings.
    if (!paused)
        standardEffectsPage();
    m_effectEngine->setPaused(paused);
}

// Returns the fixed colour effect whichever effect is playing; the playing one is in
// m_currentEffect.
Effect *EffectsPage::getSelectedEffect() const
{
    return m_fixedColorEffect;
}

// Looks the group up by uid instead of trusting m_selectionGroup, which may point to a group the
// model has already dropped. The stored pointer is only compared, not followed. Null means no
// model, no group, or a foreign group under the same uid.
Group *EffectsPage::selectionGroup() const
{
    if (!m_mapModel || !m_selectionGroup)
        return nullptr;
    Group *group = m_mapModel->getGroup(SelectionGroupUid);
    return group == m_selectionGroup ? group : nullptr;
}

// Creates an empty group under the fixed uid and hands it to the model. After a successful
// addGroup() nothing in this class deletes it. Used at engine setup and again after the map is
// cleared.
void EffectsPage::addSelectionGroup()
{
    auto *group = new Group(MULTI_NODE_GROUP, SelectionGroupUid, SelectionGroupName);
    group->setMap(m_mapModel);
    if (!m_mapModel->addGroup(group)) {
        // The uid is taken: the effects draw on nothing rather than on a
        // group the page does not own.
        delete group;
        m_selectionGroup = nullptr;
        return;
    }
    m_selectionGroup = group;
}

// Lets an effect start at time 0 and end after one cycle, the same for all four effects.
void EffectsPage::setTiming(Effect *effect)
{
    effect->setStartType(Effect::START_FIXED);
    effect->setStartFixedTime(0);
    effect->setEndType(Effect::END_CYCLE_COUNT);
    effect->setEndCycleCount(1);
}

void EffectsPage::initalizeEffectEngine()
{
    if (!m_mapModel)
        return;
    // The period is a whole number of milliseconds: 40 frames per second give 1000 / 40 = 25,
    // while 30 give 33 because the division drops the remainder.
    m_effectEngine = new EffectEngine(m_mapModel, nullptr, 1000u / m_frameRate);
    connect(m_effectEngine, &EffectEngine::propertiesCompiled, this, [this] {
        emit signalPropertiesCompiled();
        // A light simulation listens while it is open; without one the
        // lights' on-screen colours are not mixed.
        static const QMetaMethod compiled = QMetaMethod::fromSignal(&EffectsPage::signalPropertiesCompiled);
        // Evaluated anew at every compile, so a listener that has disconnected is noticed here and
        // the mixing stops.
        Effect::setScreenColorsShown(isSignalConnected(compiled));
    });
    connect(m_effectEngine, &EffectEngine::propertiesCompiled, this, &EffectsPage::invalidatePortOutTargets);
    // Sends the port frames gathered during a tick as one batch when the engine reports the tick.
    connect(m_effectEngine, &EffectEngine::EngineTick, this, &EffectsPage::flushPortOut);
    // Paused while the effects are set up below. It stays so until setPaused(false) or the choice
    // of an effect starts it.
    m_effectEngine->setPaused(true);

    m_rootEffect = new MetaEffect(m_mapModel, 0, nullptr);
    m_rootEffect->setRunning(true);
    m_rootEffect->init();
    m_effectEngine->addEffect(m_rootEffect);

    // The group comes before the effects, which are given its uid and are initialised right after.
    addSelectionGroup();

    // Created without a parent, so the destructor deletes them itself. All four exist from here
    // on, though only the current one is a child of the root effect.
    m_fixedColorEffect = new FixedColorEffect(m_mapModel, SelectionGroupUid, nullptr);
    m_sweepEffect = new SweepEffect(m_mapModel, SelectionGroupUid, nullptr);
    m_streakEffect = new StreakEffect(m_mapModel, SelectionGroupUid, nullptr);
    m_customRainbowEffect = new CustomRainbowEffect(m_mapModel, SelectionGroupUid, nullptr);

    m_fixedColorEffect->setColor(ZQColor(QString::fromLatin1(InitialFixedColor)));
    m_fixedColorEffect->init();
    setTiming(m_fixedColorEffect);

    m_customRainbowEffect->init();
    setTiming(m_customRainbowEffect);

    m_sweepEffect->init();
    setTiming(m_sweepEffect);
    m_sweepEffect->setBgColor(ZQColor(QColor(Qt::black)));
    m_sweepEffect->setFgColor(ZQColor(QColor(Qt::green)));

    m_streakEffect->init();
    setTiming(m_streakEffect);
    m_streakEffect->setBgColor(ZQColor(QColor(Qt::black)));
    m_streakEffect->setFgColor(ZQColor(QColor(Qt::green)));

    // Counterpart of the call in standardEffectsPage(): whichever of editors and engine is created
    // second triggers the handover of the settings.
    if (m_standardEffects)
        m_standardEffects->initializeEffects();

    m_currentEffect = m_fixedColorEffect;
    m_rootEffect->addChild(m_fixedColorEffect);
    m_rootEffect->updateEffectTimes();
}

// Makes all four effects take up the group's present light arrays, including those not playing,
// since any of them may be chosen next. The effects are used unchecked, so the engine must have
// been set up.
void EffectsPage::initStandardEffects()
{
    m_fixedColorEffect->init();
    m_sweepEffect->init();
    m_streakEffect->init();
    m_customRainbowEffect->init();
}

// Swaps the playing effect under the root effect. The engine is paused during the swap, so no tick
// sees a half-made change.
void EffectsPage::handleStandardEffectIndexChanged(int index)
{
    if (!m_effectEngine)
        return;
    m_effectEngine->setPaused(true);
    if (m_rootEffect && m_currentEffect)
        m_rootEffect->removeEffect(m_currentEffect);
    Effect *chosen = nullptr;
    switch (index) {
    case FixedColorIndex:
        chosen = m_fixedColorEffect;
        break;
    case CustomRainbowIndex:
        chosen = m_customRainbowEffect;
        break;
    case SweepIndex:
        chosen = m_sweepEffect;
        break;
    case StreakIndex:
        chosen = m_streakEffect;
        break;
    default:
        break;
    }
    if (chosen) {
        // Initialised again before it is added, as the group may have changed since the effect
        // last played.
        chosen->init();
        m_rootEffect->addChild(chosen);
        // Has to be set before startEffect(): handleCustomRainbowChanged() drops settings that
        // arrive while the custom rainbow is not the current effect.
        m_currentEffect = chosen;
        standardEffectsPage()->startEffect();
    }
    // Runs the engine even if it was paused before the call, so choosing an effect also starts
    // playback.
    m_effectEngine->setPaused(false);
}

void EffectsPage::handleFixedColorChanged(ZQColor color)
{
    if (m_fixedColorEffect && m_fixedColorEffect->getTypeId() == typeId(EffectKind::FixedColor))
        m_fixedColorEffect->setColor(color);
}

// Applies the palette, the time of one run and the width, but only while the custom rainbow is the
// current effect. The palette is a list of colours separated by '|'.
void EffectsPage::handleCustomRainbowChanged(QString palette, int speed, int width)
{
    if (!m_currentEffect || m_currentEffect != m_customRainbowEffect
        || m_currentEffect->getTypeId() != typeId(EffectKind::CustomRainbow))
        return;
    CustomRainbowEffect *rainbow = m_customRainbowEffect;
    // Empty parts are kept, so even an empty palette yields one part and n is at least 1.
    const QStringList parts = palette.split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    const int n = int(parts.size());
    // Brings the number of entries to n, by removing from the front or adding defaults. Which
    // entries go does not matter, because the loop below rewrites the colour, duration and fade of
    // all that remain.
    while (rainbow->getColorEntryList().size() > n)
        rainbow->removeColorEntryItem(0);
    while (rainbow->getColorEntryList().size() < n) {
        auto *entry = new colorEntry;
        entry->color = ZQColor(Qt::red);
        entry->transparency = 0.0;
        entry->white = 0;
        entry->duration = 0.0;
        entry->fade = double(n);
        rainbow->addColorEntryItem(entry);
    }
    if (n > 0) {
        for (int i = 0; i < n; ++i) {
            rainbow->setColorEntryItemColor(i, ZQColor(parts.at(i)));
            rainbow->setColorEntryItemDuration(i, 0.0);
            // The run time is shared equally among the colours: 10 seconds over 4 colours make a
            // fade of 2.5 each. With a duration of 0 the time goes wholly into the fades.
            rainbow->setColorEntryItemFade(i, double(speed) / double(n));
        }
    }
    // Handled apart because the formula below would give a full cycle for width 0, not an offset
    // of 0.
    if (width == 0) {
        rainbow->setGroupOffset(0.0);
        return;
    }
    // Whole seconds: the integer division happens before the conversion, so 10999 ms count as 10.
    const double cycle = double(rainbow->getCycleTimeMS() / 1000u);
    // Maps the width linearly around one cycle. With a cycle of 10 seconds, width 100 gives 5,
    // width 50 gives 7.5 and width -100 gives 15.
    rainbow->setGroupOffset(0.5 * cycle * (double(width) / -100.0) + cycle);
}

// Unlike the custom rainbow, the sweep takes its settings while another effect is playing, so they
// are in place when it is chosen.
void EffectsPage::handleSweepChanged(ZQColor foreground, ZQColor background, int duration, bool reverse)
{
    if (!m_sweepEffect || m_sweepEffect->getTypeId() != typeId(EffectKind::Sweep))
        return;
    m_sweepEffect->setFgColor(foreground);
    m_sweepEffect->setBgColor(background);
    m_sweepEffect->setCycleTime(double(duration));
    m_sweepEffect->setReverse(reverse);
}

void EffectsPage::handleStreakChanged(ZQColor background, ZQColor pulse, int duration, int pulseWidth,
                                      int forwardTailWidth, int reverseTailWidth, bool reverse, bool wrap)
{
    if (!m_streakEffect || m_streakEffect->getTypeId() != typeId(EffectKind::Streak))
        return;
    m_streakEffect->setFgColor(pulse);
    m_streakEffect->setBgColor(background);
    m_streakEffect->setWrap(wrap);
    // Clamped before the cast: a negative width would otherwise wrap to a huge unsigned number, -1
    // to 4294967295 with 32 bits.
    m_streakEffect->setWidth(unsigned(qMax(0, pulseWidth)));
    m_streakEffect->setFwdTail(unsigned(qMax(0, forwardTailWidth)));
    m_streakEffect->setRevTail(unsigned(qMax(0, reverseTailWidth)));
    m_streakEffect->setCycleTime(double(duration));
    m_streakEffect->setReverse(reverse);
}

// The common gate of the three frame handlers. A frame arriving while it is closed is dropped, not
// kept for later.
bool EffectsPage::mayForward() const
{
    return !m_selectedPorts.empty() && !m_discoveryOnSelectedActive && m_propertiesReady;
}

void EffectsPage::handleSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData)
{
    if (!mayForward())
        return;
    emit m_networkActivity->forwardSendDmxFrame(ip, startCode, timerVal, dmxData);
}

void EffectsPage::handleSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                                    QByteArray dmxData)
{
    // Ports are counted from 1 in these frames, so 0 names no single port and is refused.
    if (!mayForward() || port == 0)
        return;
    // Once, and only for the selected port of the supply that sent it.
    const QHash<QString, QSet<int>> &targets = portOutTargets();
    const auto found = targets.constFind(ip);
    if (found == targets.constEnd() || !found->contains(int(port)))
        return;
    // The frames of a tick go over together at its end; frames sent outside
    // a tick follow once control is back in the event loop.
    if (m_pendingPortOut.isEmpty())
        QMetaObject::invokeMethod(this, &EffectsPage::flushPortOut, Qt::QueuedConnection);
    m_pendingPortOut.append({ip, universe, port, flags, startCode, dmxData});
}

// Called at the tick and from the event loop. The exchange empties the list before the signal goes
// out, so the later of the two calls finds nothing and no frame is sent twice.
void EffectsPage::flushPortOut()
{
    if (!m_pendingPortOut.isEmpty())
        emit m_networkActivity->forwardSendPortOutFrames(std::exchange(m_pendingPortOut, {}));
}

// Maps the address of each selected supply to its selected ports. The result is cached because it
// is asked for with every frame, so whatever changes the selection, a supply or its address must
// invalidate it.
const QHash<QString, QSet<int>> &EffectsPage::portOutTargets()
{
    if (m_portOutTargetsValid)
        return m_portOutTargets;
    m_portOutTargets.clear();
    for (const Port &selected : m_selectedPorts) {
        DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(selected.first) : nullptr;
        // Selected ports are stored from 0 and frames count from 1: the stored port 2 is entered
        // as 3. Supplies missing from the model are left out.
        if (supply)
            m_portOutTargets[supply->getIPAddress()].insert(selected.second + 1);
    }
    m_portOutTargetsValid = true;
    return m_portOutTargets;
}

// Forwards a USB buffer if its supply and port are selected. In contrast to the other two handlers
// it also requires the page to be active, and it compares the port index without a shift, as both
// sides count from 0.
void EffectsPage::handleSendBufferByUSBPortIndex(quint64 serialNumber, int portIndex, QByteArray buffer)
{
    if (!mayForward() || !m_active)
        return;
    for (const Port &selected : m_selectedPorts) {
        if (selected.second != portIndex)
            continue;
        DataSupply *supply = m_mapModel->getDataSupply(selected.first);
        if (!supply || supply->getSerialNumber() != serialNumber)
            continue;
        emit m_networkActivity->forwardSendBufferByUSBPortIndex(serialNumber, portIndex, buffer);
    }
}

// Gives the effects a new empty group after the model has been cleared, and leaves the engine
// paused.
void EffectsPage::handleClearedMap()
{
    if (!m_effectEngine)
        return;
    m_effectEngine->setPaused(true);
    // Also covers a deletion still waiting in the event loop: reinitializeAfterDeletion() will run
    // but not resume the engine.
    m_resumeAfterReinit = false; // a cleared map keeps the engine paused
    invalidatePortOutTargets();
    addSelectionGroup();
    // Every standard effect lets go of the old group's light arrays, not only
    // the fixed colour: the current one may be another and would draw on
    // freed arrays at the next tick.
    initStandardEffects();
}

void EffectsPage::handleDeletedLight(quint64 uid)
{
    // The model frees the selection group's light arrays with the light; the
    // effects hold them until their next init, so no tick may come first.
    Group *group = selectionGroup();
    if (!m_effectEngine || !group || !group->getChildList().contains(uid))
        return;
    // Several lights deleted in a row lead to one reinitialisation. The running state is noted on
    // the first deletion only; a second would find the engine already paused by the first and
    // record that it should stay so.
    if (!m_reinitPending) {
        m_reinitPending = true;
        m_resumeAfterReinit = !m_effectEngine->getPaused();
        m_effectEngine->setPaused(true);
        QMetaObject::invokeMethod(this, &EffectsPage::reinitializeAfterDeletion, Qt::QueuedConnection);
    }
}

// Queued by handleDeletedLight(), so it runs once control is back in the event loop and the
// deletions of that turn are done.
void EffectsPage::reinitializeAfterDeletion()
{
    if (!m_reinitPending)
        return;
    m_reinitPending = false;
    // The group's array is rebuilt first, since the effects take it up in the init() that follows.
    if (Group *group = selectionGroup())
        group->updateCollapsedLightArray();
    initStandardEffects();
    if (m_resumeAfterReinit && m_effectEngine)
        m_effectEngine->setPaused(false);
    m_resumeAfterReinit = false;
}

// Sets both texts and puts the banner into its layout on first use; it does not change whether the
// banner is shown.
void EffectsPage::setNotificationBanner(const QString &text, const QString &second)
{
    if (!m_notificationBanner)
        return;
    if (m_bannerLayout->indexOf(m_notificationBanner) < 0)
        m_bannerLayout->addWidget(m_notificationBanner, 0);
    m_notificationBanner->setNotificationBanner(text, second);
}

void EffectsPage::deleteNotificationBanner()
{
    delete m_notificationBanner;
    m_notificationBanner = nullptr;
}

void EffectsPage::onStatusClicked()
{
    setNotificationBanner(IncompleteScanMessage, QString());
}

// The argument tells whether a discovery is still running on the selection: true closes
// mayForward(), false may release light output held back until now.
void EffectsPage::handleDiscoveryOnSelectedEnd(bool active)
{
    m_discoveryOnSelectedActive = active;
    releaseHeldLightOutput();
}

// Resolves lights, controllers and networks into distinct lights and ports counted from 0. Unknown
// uids are skipped, and without a model the result is empty. With checkKeypad it also sets
// m_keypadSelected and the keypad's address, so only the call that evaluates the page state passes
// true.
EffectsPage::Collected EffectsPage::collect(const QList<quint64> &lights,
                                            const QList<std::pair<quint64, int>> &controllers,
                                            const QStringList &networks, bool checkKeypad)
{
    Collected out;
    if (!m_mapModel)
        return out;
    // A light can be reached through its network, its controller and by itself. The set keeps it
    // from entering the list twice, while the list keeps the order of the walk.
    QSet<Light *> seen;
    auto addLight = [&](Light *light) {
        if (light && !seen.contains(light)) {
            seen.insert(light);
            out.lights.append(light);
        }
    };
    auto addSupply = [&](DataSupply *supply) {
        for (Light *light : supply->getAllLights())
            addLight(light);
        for (int i = 0; i < supply->getPortCount(); ++i) {
            const int number = supply->getPortNumber(i);
            if (number >= 1)
                out.ports.insert({supply->uid(), number - 1});
        }
    };

    for (const QString &network : networks) {
        QList<DataSupply *> supplies = m_mapModel->getDataSupplyOnNIC(network).values();
        // Sorted by uid to give a fixed walk order, which sortedLights() preserves for lights it
        // cannot tell apart.
        std::sort(supplies.begin(), supplies.end(),
                  [](const DataSupply *a, const DataSupply *b) { return a->uid() < b->uid(); });
        for (DataSupply *supply : std::as_const(supplies))
            addSupply(supply);
    }
    for (const auto &[uid, port] : controllers) {
        DataSupply *supply = m_mapModel->getDataSupply(uid);
        if (!supply)
            continue;
        // Port -1 stands for the whole controller. Others are limited to 0 to 254, so that port +
        // 1 still fits into a quint8.
        if (port == -1) {
            addSupply(supply);
        } else if (port >= 0 && port < 255) {
            for (Light *light : supply->getLightsOnPort(quint8(port + 1)))
                addLight(light);
            out.ports.insert({uid, port});
        }
        // A keypad counts only if it is the sole selected controller, because the keypad page
        // serves one address.
        if (checkKeypad && controllers.size() == 1
            && DeviceDictionary::getInstance()->isKeystraUToneKeypad(supply->getSerialNumber())) {
            m_keypadSelected = true;
            EffectsPageKeypad::instance()->setAddress(supply->getIPAddress());
        }
    }
    for (quint64 uid : lights) {
        Light *light = m_mapModel->getLight(uid);
        if (!light)
            continue;
        addLight(light);
        out.ports.insert({light->DataSupplyUID(), int(light->portNumber())});
    }
    return out;
}

QList<Light *> EffectsPage::sortedLights(QList<Light *> lights)
{
    // Nulls must go first, as the comparison below dereferences both lights.
    lights.removeAll(nullptr);
    // Stable: lights the order cannot tell apart (a supply missing from the
    // model) keep their walk order, and a comparison that is no strict order
    // cannot run the sort out of bounds.
    std::stable_sort(lights.begin(), lights.end(), [](Light *a, Light *b) { return *a < *b; });
    return lights;
}

// Makes these lights the group's children, rebuilds its light array and then reinitialises the
// effects. The order matters, since init() has to find the new array.
void EffectsPage::applySelection(const QList<Light *> &lights)
{
    if (Group *group = selectionGroup()) {
        group->swapChildren(lights);
        group->updateCollapsedLightArray();
    }
    initStandardEffects();
}

// Judges whether the selection can be played, setting the banner text and the flags that
// refreshCurrentPage() and mayForward() read. The first light lacking properties ends the check as
// not ready.
void EffectsPage::checkForPropertiesOfDesiredCategories()
{
    m_keypadSelected = false;
    const Collected selection = collect(m_selectedLights, m_selectedControllers, m_selectedNetworks, true);
    if (!selection.lights.isEmpty()) {
        setNotificationBanner(IncompleteScanMessage, QString());
        m_hasOutputChannels = true;
    } else {
        setNotificationBanner(NoOutputChannelsMessage, QString());
        m_hasOutputChannels = false;
    }
    for (Light *light : selection.lights) {
        if (light->hasPropertiesOfCategories(m_desiredCategories))
            continue;
        // Lights on USB supplies pass without the properties; a light whose supply is not in the
        // model counts as not ready.
        DataSupply *supply = m_mapModel->getDataSupply(light->DataSupplyUID());
        if (supply && supply->isUsbType())
            continue;
        m_propertiesReady = false;
        return;
    }
    // With no lights there is nothing to judge, so m_propertiesReady keeps its value and the group
    // its children.
    if (selection.lights.isEmpty())
        return;
    m_propertiesReady = true;
    // The same chase order as the selection handler gives the group.
    applySelection(sortedLights(selection.lights));
}

// Evaluates the whole selection again, whatever address is given, and shows the page that fits it.
// An inactive page skips the evaluation and works with the flags it has.
void EffectsPage::refreshCurrentPage(const QString &ipAddress)
{
    Q_UNUSED(ipAddress)
    if (m_active)
        checkForPropertiesOfDesiredCategories();
    // Hidden when the selection can be played or is a keypad, which has a page of its own.
    if (m_notificationBanner)
        m_notificationBanner->setVisible(!((m_propertiesReady && m_hasOutputChannels) || m_keypadSelected));
    // Comes after the check, which may just have made the properties ready.
    releaseHeldLightOutput();
    if (m_active && m_keypadSelected) {
        keypadEffectsPage();
        if (m_effectsPageStack->currentIndex() != 1)
            m_effectsPageStack->setCurrentIndex(1);
        // During a discovery the keypad page is shown but not initialised; a later refresh with
        // the discovery over does that.
        if (!m_discoveryOnSelectedActive)
            EffectsPageKeypad::instance()->initializeToActiveScene(keypadEffectsPage());
        return;
    }
    if (m_effectsPageStack->currentIndex() != 0)
        m_effectsPageStack->setCurrentIndex(0);
}

// Returns each address once, even if several ports of a supply are in the set. Supplies no longer
// in the model are skipped.
QStringList EffectsPage::addressesOf(const std::set<Port> &ports) const
{
    QStringList addresses;
    for (const Port &port : ports) {
        DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(port.first) : nullptr;
        if (supply && !addresses.contains(supply->getIPAddress()))
            addresses.append(supply->getIPAddress());
    }
    return addresses;
}

// Takes over a new selection: refreshes the page, works out the ports gained and lost, tells the
// device and light tasks which addresses to pause or resume, and hands the lights to the group. An
// inactive page stops after the refresh and keeps its former ports.
void EffectsPage::handleSelectedDevicesChanged(const QList<quint64> &fixtures,
                                               const QList<QPair<quint64, int>> &supplies,
                                               const QList<QString> &networks)
{
    // Decided anew for this selection below.
    m_heldLightAddresses.clear();
    m_selectedLights = fixtures;
    m_selectedControllers.clear();
    for (const auto &pair : supplies)
        m_selectedControllers.append({pair.first, pair.second});
    m_selectedNetworks = networks;
    refreshCurrentPage();
    if (!m_active || !m_mapModel)
        return;

    // Passes false because the refresh above has already dealt with the keypad.
    const Collected selection = collect(m_selectedLights, m_selectedControllers, m_selectedNetworks, false);
    m_deselectedPorts.clear();
    // Both sets are ordered, as std::set_difference requires. With ports 0 and 1 of supply A
    // selected before, and port 1 of A and port 0 of B now, only port 0 of A is deselected.
    std::set_difference(m_selectedPorts.begin(), m_selectedPorts.end(), selection.ports.begin(),
                        selection.ports.end(), std::inserter(m_deselectedPorts, m_deselectedPorts.end()));
    m_selectedPorts = selection.ports;
    invalidatePortOutTargets();

    emit signalClearAddressableState();
    std::map<quint64, QList<quint8>> numbers;
    // Groups the ports by supply and counts them from 1 for the signal: stored ports 0 and 2 go
    // out as 1 and 3.
    for (const Port &port : m_selectedPorts)
        numbers[port.first].append(quint8(port.second + 1));
    for (const auto &[uid, ports] : numbers)
        emit signalAddressablePortChanged(uid, ports);

    const QStringList selected = addressesOf(m_selectedPorts);
    QStringList dropped;
    // Device control works per address, not per port. A supply that lost one port but keeps
    // another is still in use, so its device tasks are not resumed.
    for (const QString &address : addressesOf(m_deselectedPorts)) {
        if (!selected.contains(address))
            dropped.append(address);
    }
    if (!dropped.isEmpty())
        emit signalResumeDeviceControl(dropped);
    if (!selected.isEmpty()) {
        // Either the effects or the device tasks get an address. If a scan still needs it, light
        // output is paused and the addresses are kept for releaseHeldLightOutput().
        if (m_propertiesReady && !m_discoveryOnSelectedActive) {
            emit signalPauseDeviceControl(selected);
            emit signalResumeLightControl(selected);
        } else {
            m_heldLightAddresses = selected;
            emit signalPauseLightControl(selected);
        }
    }
    applySelection(sortedLights(selection.lights));
}

// Run when the readiness or the discovery flag changes: a task ending on the
// selection brings no new selection, so the light output paused for it is
// resumed here, or the page would hand over frames the light task drops.
void EffectsPage::releaseHeldLightOutput()
{
    if (!m_active || m_heldLightAddresses.isEmpty() || !mayForward())
        return;
    // Emptied before the signals go out, so the release happens once per hold even if a slot leads
    // back here.
    const QStringList held = std::exchange(m_heldLightAddresses, {});
    emit signalPauseDeviceControl(held);
    emit signalResumeLightControl(held);
}

// Activating builds the editors and pauses the device tasks of the selected supplies if their
// properties are ready. Deactivating sends no signal; it only clears the flag.
void EffectsPage::setActive(bool active)
{
    m_active = active;
    if (m_active)
        standardEffectsPage();
    QStringList addresses;
    for (const Port &port : m_selectedPorts) {
        if (DataSupply *supply = m_mapModel ? m_mapModel->getDataSupply(port.first) : nullptr)
            addresses.append(supply->getIPAddress());
    }
    // An empty list would pause the device tasks on every address.
    if (m_active && m_propertiesReady && !m_discoveryOnSelectedActive && !addresses.isEmpty())
        emit signalPauseDeviceControl(addresses);
}

bool EffectsPage::isActive() const
{
    return m_active;
}

// Only switches the notice shown on the page; the engine and the forwarding of frames are not
// touched.
void EffectsPage::setLightOutputPaused(bool paused)
{
    m_outputPausedNotice->setPaused(paused);
}
