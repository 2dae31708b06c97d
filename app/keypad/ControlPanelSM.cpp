/*
 * Turns presses and releases of six on-screen buttons into scene changes and brightness steps, in
 * a thread of its own. The button mode picks one of three behaviours, and the press, release and
 * mode handlers pass each event on to the matching helper. One timer drives dimming, and a mode
 * change decides which dim slot it calls. getInstance() starts the thread, and initialize() must
 * have run there before the handlers react.
 */
#include "ControlPanelSM.h"

#include "NoticeBox.h"
#include "SystemConfiguration.h"
#include "WorkerThreadEnd.h"
#include "dictionary/TimeScale.h"

#include <QMutexLocker>
#include <QThread>
#include <QTimer>

ControlPanelSM *ControlPanelSM::s_instance = nullptr;

ControlPanelSM *ControlPanelSM::getInstance()
{
    if (s_instance)
        return s_instance;
    auto *thread = new QThread;
    // Created without a parent, because moveToThread() refuses an object that has one.
    s_instance = new ControlPanelSM(thread);
    s_instance->moveToThread(thread);
    connect(thread, &QThread::started, s_instance, &ControlPanelSM::initialize);
    connect(s_instance, &ControlPanelSM::finished, thread, &QThread::quit);
    connect(s_instance, &ControlPanelSM::finished, s_instance, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    // The instance is returned even when the thread did not start, so callers get a non-null
    // pointer; m_initialized then stays false and the button handlers return early.
    if (!thread->isRunning()) {
        const QString text = QStringLiteral("The on-screen keypad is missing: its thread could not be started, so its "
                                            "buttons do nothing.");
        qWarning().noquote() << text;
        NoticeBox::show(NoticeBox::Warning, QStringLiteral("Keypad Error"), text);
    }
    return s_instance;
}

void ControlPanelSM::requestDelete()
{
    ControlPanelSM *instance = s_instance;
    if (!instance)
        return;
    WorkerThreadEnd::deleteWithThread(instance, instance->m_thread);
}

ControlPanelSM::ControlPanelSM(QThread *thread, QObject *parent)
    : QObject(parent)
    , m_thread(thread)
{
}

ControlPanelSM::~ControlPanelSM()
{
    if (s_instance == this)
        s_instance = nullptr;
    // Connections last until the QObject base destructor runs, so this signal still reaches
    // QThread::quit.
    emit finished();
}

int ControlPanelSM::holdInterval()
{
    // The timer's interval is compared with this value to tell a tap from a hold, so the scale
    // must not change during a press.
    return TimeScale::scaled(HoldMs);
}

int ControlPanelSM::repeatInterval()
{
    return TimeScale::scaled(RepeatMs);
}

void ControlPanelSM::initialize()
{
    // Made here and not in the constructor, so that the timer belongs to the worker thread. The
    // flag below is set after it, so a handler that passes the flag check finds a timer.
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_initialized = true;
    connect(SystemConfiguration::Instance(), &SystemConfiguration::buttonModeChanged, this,
            &ControlPanelSM::handleButtonModeChanged);
}

void ControlPanelSM::resetStateMachine()
{
    m_buttonMode = -1;
    m_currentScene = -1;
    m_isDimming = false;
    m_dimUp = false;
    m_newSceneSelected = true;
    if (m_timer) {
        m_timer->stop();
        // Without this the dim slot of the previous mode would stay connected and step as well on
        // each tick.
        disconnect(m_timer, nullptr, this, nullptr);
    }
}

void ControlPanelSM::handleButtonModeChanged(int mode)
{
    if (!m_initialized)
        return;
    QMutexLocker lock(&m_mutex);
    // Saved first, because the reset sets m_currentScene to -1.
    int scene = m_currentScene;
    resetStateMachine();
    if (scene < 0 || scene > 5)
        scene = 0;
    m_currentScene = scene;
    m_buttonMode = mode;
    switch (mode) {
    case 1:
        sixShowsOnOffInit();
        break;
    case 2:
        fourShowsDimmableInit();
        break;
    case 3:
        sixShowsDimmableInit();
        break;
    default:
        break;
    }
    emit buttonModeChanged(m_buttonMode);
    emit activateScene(m_currentScene);
}

void ControlPanelSM::handleScenePressed(int scene)
{
    if (!m_initialized || scene < 0 || scene > 5)
        return;
    // The mode helpers do not lock; they count on the handler holding the mutex, so that a mode
    // change cannot fall into the middle of a press.
    QMutexLocker lock(&m_mutex);
    switch (m_buttonMode) {
    case 1:
        sixShowsOnOffPressed(scene);
        break;
    case 2:
        fourShowsDimmablePressed(scene);
        break;
    case 3:
        sixShowsDimmablePressed(scene);
        break;
    default:
        break;
    }
}

void ControlPanelSM::handleSceneReleased(int scene)
{
    if (!m_initialized || scene < 0 || scene > 5)
        return;
    QMutexLocker lock(&m_mutex);
    switch (m_buttonMode) {
    case 1:
        sixShowsOnOffReleased(scene);
        break;
    case 2:
        fourShowsDimmableReleased(scene);
        break;
    case 3:
        sixShowsDimmableReleased(scene);
        break;
    default:
        break;
    }
}

void ControlPanelSM::handleSceneRestored(int scene)
{
    const SystemConfiguration *config = SystemConfiguration::Instance();
    int other = -1;
    for (int i = 0; i < 5; ++i) {
        if (i != scene && config->isSceneEnabled(i)) {
            other = i;
            break;
        }
    }
    // Going through another scene keeps the second signal from repeating the active scene, which
    // Comm::setActiveButton() would answer by switching it off. With scenes 0 and 2 enabled,
    // restoring 0 emits 2 and then 0; if no other is found, -1 comes first.
    emit activateScene(other);
    emit activateScene(scene);
}

void ControlPanelSM::sixShowsOnOffInit()
{
}

void ControlPanelSM::sixShowsOnOffPressed(int scene)
{
    m_currentScene = scene;
}

void ControlPanelSM::sixShowsOnOffReleased(int scene)
{
    m_currentScene = scene;
    emit activateScene(scene);
}

void ControlPanelSM::fourShowsDimmableInit()
{
    // Buttons 4 and 5 dim in this mode, so a scene kept from another mode falls back to 0.
    if (m_currentScene > 3)
        m_currentScene = 0;
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &ControlPanelSM::fourShowsDim);
}

void ControlPanelSM::fourShowsDimmablePressed(int scene)
{
    if (scene <= 3) {
        m_timer->stop();
        m_isDimming = false;
        m_currentScene = scene;
        return;
    }
    m_isDimming = true;
    m_dimUp = (scene == 5);
    // Interval 0 gives the first step as soon as the event loop runs; fourShowsDim() then
    // lengthens it.
    m_timer->setInterval(0);
    m_timer->start();
}

void ControlPanelSM::fourShowsDimmableReleased(int scene)
{
    if (scene <= 3) {
        m_currentScene = scene;
        emit activateScene(scene);
        return;
    }
    m_isDimming = false;
    m_timer->stop();
}

void ControlPanelSM::sixShowsDimmableInit()
{
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &ControlPanelSM::sixShowsDim);
}

void ControlPanelSM::sixShowsDimmablePressed(int scene)
{
    m_isDimming = true;
    m_timer->setInterval(holdInterval());
    m_timer->start();
    if (scene == m_currentScene) {
        m_newSceneSelected = false;
        // Each new press of the current scene reverses the direction, while a newly chosen scene
        // starts by dimming down.
        m_dimUp = !m_dimUp;
        emit forceButtonChecked(scene);
    } else {
        m_currentScene = scene;
        m_dimUp = false;
        m_newSceneSelected = true;
        emit activateScene(scene);
    }
}

void ControlPanelSM::sixShowsDimmableReleased(int scene)
{
    m_isDimming = false;
    m_currentScene = scene;
    m_timer->stop();
    // stop() keeps the interval, so one still at the hold value means that no dim step has run. A
    // short tap on the current scene thus activates it again; after dimming, or for a scene
    // already activated by the press, the button is only kept checked.
    if (m_timer->interval() == holdInterval() && !m_newSceneSelected)
        emit activateScene(m_currentScene);
    else
        emit forceButtonChecked(m_currentScene);
}

void ControlPanelSM::sixShowsDim()
{
    if (!m_initialized)
        return;
    m_isDimming = true;
    if (m_timer->interval() != repeatInterval())
        m_timer->setInterval(repeatInterval());
    step();
}

void ControlPanelSM::fourShowsDim()
{
    if (!m_initialized || !m_isDimming)
        return;
    // The interval goes from 0 to hold to repeat: one step at once, the next after the hold time,
    // then steady repeats.
    if (m_timer->interval() != repeatInterval())
        m_timer->setInterval(m_timer->interval() == 0 ? holdInterval() : repeatInterval());
    step();
}

void ControlPanelSM::step()
{
    if (m_dimUp)
        dimUp();
    else
        dimDown();
}

int ControlPanelSM::steppedLevel(int level, bool up)
{
    // From MaxLevel - 5 a full step is taken, from MaxLevel - 4 the level jumps to the end, and
    // the lower end mirrors this. Results stay in range only while StepSize is at most 5.
    if (up)
        return level < MaxLevel - 4 ? level + StepSize : MaxLevel;
    return level > MinLevel + 4 ? level - StepSize : MinLevel;
}

namespace {

void stepIn(SystemConfiguration *config, bool up)
{
    // Runs in the configuration's thread: the read and the write cannot be
    // split by the slider's writes there.
    QMetaObject::invokeMethod(
        config,
        [config, up] {
            // Read when the call runs, not when it is posted, so queued steps build on each other.
            const int level = config->brightness();
            config->setBrightness(ControlPanelSM::steppedLevel(level, up), true, true);
        },
        Qt::AutoConnection);
}

} // namespace

void ControlPanelSM::dimUp()
{
    stepIn(SystemConfiguration::Instance(), true);
}

void ControlPanelSM::dimDown()
{
    stepIn(SystemConfiguration::Instance(), false);
}
