/*
 * Drives light output from three timers: one blacks out ports being given up, one takes over the
 * selection and sends frames or identify commands, and one works off the queued identify-offs.
 * Selections are only stored when they arrive and take effect at a later output tick, while frames
 * that a page sends itself are forwarded at once if mayForward() agrees. A page change rewires the
 * timers, and output starts again only after the black frames are done. start() has to run before
 * the first page change. The paused list alone is locked; the other state is for the task's
 * thread.
 */
#include "LightControlTask.h"

#include "LightOutputBackend.h"

#include "dictionary/ZQUtilities.h"

#include <QMetaEnum>
#include <QMutexLocker>
#include <QTimer>

#include <utility>

namespace {
const QString LOG_ENDED = QStringLiteral("[INTERNAL][APP-TASK] Send light data Ended");
const QString STATUS_ENDED = QStringLiteral("Ended");
constexpr quint32 ALL_UNIVERSES = 0xFFFFFFFFu;

// Device types of the dictionary that take identify commands.
constexpr int FIXTURE_TYPE = 3;
constexpr int RDM_FIXTURE_TYPE = 5;
constexpr int RVR_DEVICE_TYPE = 6;

bool identifiable(int type)
{
    return type == FIXTURE_TYPE || type == RDM_FIXTURE_TYPE || type == RVR_DEVICE_TYPE;
}

template <typename Enum>
Enum enumFromText(const QString &text)
{
    bool ok = false;
    // An unknown name comes back through ok and yields the enumerator with value 0, so callers
    // cannot tell a misspelt name from that enumerator's own.
    const int value = QMetaEnum::fromType<Enum>().keyToValue(text.toLatin1().constData(), &ok);
    return ok ? static_cast<Enum>(value) : static_cast<Enum>(0);
}
} // namespace

int LightControlTask::counter = 0;

LightControlTask::LightControlTask(QObject *parent)
    : LightControlTask(SEND_LIGHT_DATA)
{
    // The delegated constructor takes no parent, so it is set here. Qt does not move an object
    // with a parent to another thread, so a task meant for a worker thread needs the other
    // constructor or a null parent.
    setParent(parent);
}

LightControlTask::LightControlTask(LightControlType type)
    : m_lightControlType(type)
    , m_backend(LightOutputBackend::instance())
    , m_taskId(counter)
{
    // Queued connections between threads have to copy their arguments, and Qt finds the types by
    // these names. A type added to a signal or slot that crosses threads belongs in this list too.
    qRegisterMetaType<LightControlTask::LightControlType>("LightControlTask::LightControlType");
    qRegisterMetaType<LightControlTask::InterfaceType>("LightControlTask::InterfaceType");
    qRegisterMetaType<LightControlTask::OutputInterface>("LightControlTask::OutputInterface");
    qRegisterMetaType<QList<LightControlTask::OutputInterface>>("QList<LightControlTask::OutputInterface>");
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
    qRegisterMetaType<QList<VexaLightDataInterface::PortOutFrame>>("QList<VexaLightDataInterface::PortOutFrame>");
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString,QList<quint64>>");
}

LightControlTask::~LightControlTask()
{
    // The backend is the shared instance and is not deleted here. The timers are children of the
    // task and go with it.
    m_backend = nullptr;
}

int LightControlTask::getLightControlTaskID() const
{
    return m_taskId;
}

LightControlTask::LightControlType LightControlTask::getLightControlType() const
{
    return m_lightControlType;
}

LightControlTask::LightControlType LightControlTask::getLightControlType(const QString &text)
{
    return enumFromText<LightControlType>(text);
}

LightControlTask::InterfaceType LightControlTask::getInterfaceType(const QString &text)
{
    return enumFromText<InterfaceType>(text);
}

QString LightControlTask::getLightControlTypeString(const LightControlType &type)
{
    // valueToKey() gives null for a value outside the enum, which becomes a null string here.
    return QString::fromLatin1(QMetaEnum::fromType<LightControlType>().valueToKey(type));
}

QString LightControlTask::getInterfaceTypeString(const InterfaceType &type)
{
    return QString::fromLatin1(QMetaEnum::fromType<InterfaceType>().valueToKey(type));
}

// Creates the timers here and not in the constructor, because a QTimer has to be started and
// stopped in the thread it lives in. Call it once, in the task's thread: a second call would
// replace the pointers while the old timers lived on as children. None of the timers runs until a
// page is entered.
void LightControlTask::start()
{
    const auto makeTimer = [this](int interval) {
        auto *timer = new QTimer(this);
        timer->setInterval(interval);
        timer->setSingleShot(false);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    };
    m_blackoutTimer = makeTimer(FRAME_INTERVAL_MS);
    m_outputTimer = makeTimer(FRAME_INTERVAL_MS);
    m_identifyOffTimer = makeTimer(IDENTIFY_INTERVAL_MS);
}

void LightControlTask::pause(QStringList ipAddressList)
{
    // The lock lets another thread pause an address while the task's thread is asking isPaused().
    // Each address is kept once, however often it is paused, so a single resume releases it.
    QMutexLocker lock(&m_pausedMutex);
    for (const QString &address : std::as_const(ipAddressList)) {
        if (!m_pausedAddresses.contains(address))
            m_pausedAddresses.append(address);
    }
}

void LightControlTask::resume(QStringList ipAddressList)
{
    QMutexLocker lock(&m_pausedMutex);
    for (const QString &address : std::as_const(ipAddressList))
        m_pausedAddresses.removeAll(address);
}

bool LightControlTask::isPaused(const QString &address) const
{
    QMutexLocker lock(&m_pausedMutex);
    return m_pausedAddresses.contains(address);
}

// ------------------------------------------------------------ page change

void LightControlTask::handleActivePageIndex(int page)
{
    // Before start() there are no timers to wire. The page is not remembered either, so it has to
    // be announced again afterwards.
    if (!m_outputTimer)
        return;
    if (page != m_activePageIndex) {
        stopPageOutput();
        // The queueing falls back on the first output address, so it must not run with an empty
        // selection.
        if (m_activePageIndex == ADDRESS_PAGE && !m_outputAddresses.isEmpty())
            queueIdentifyOffForShownFixtures();
        // The ports stay selected as well: they get black first and then the new page's output.
        // The range test relies on the order of the page constants.
        if (page >= SETTINGS_PAGE && page <= EFFECTS_PAGE)
            m_releasedInterfaces.append(m_outputInterfaces);
        connectPageTimers(page, m_activePageIndex);
    }
    // Has to follow connectPageTimers(), which sets the task type on entering the Address, Test
    // and Effects pages. Settings keeps the type of the page before it.
    m_outputTimer->setInterval(m_lightControlType == IDENTIFY_LIGHT ? IDENTIFY_INTERVAL_MS : FRAME_INTERVAL_MS);
    m_outputTimer->setTimerType(Qt::PreciseTimer);
    // A blackout cut short by the page change starts again with its full number of frames.
    m_blackFrameCount = 0;
    m_activePageIndex = page;
}

// The page being left stops sending.
void LightControlTask::stopPageOutput()
{
    // The selection pass stays connected to the output timer, and so does the blackout timer's
    // slot. Unique connections keep a later page from adding them twice, which would run them
    // twice per tick.
    disconnect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendFrameDataLightOutput);
    disconnect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput);
    disconnect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendEnableIdentifyLightOutput);
    disconnect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput);
    m_outputTimer->stop();
    emit signalLog(m_taskId, LOG_ENDED);
    emit signalTaskStatus(m_taskId, STATUS_ENDED);
}

// Leaving the Address page: every fixture with an identify state gets its
// identify-off, queued under its port's address or the first output address.
void LightControlTask::queueIdentifyOffForShownFixtures()
{
    const QList<quint64> fixtures = m_identifyStates.keys();
    QHash<QString, QList<quint64>> byPort;
    for (const quint64 fixture : fixtures) {
        // A fixture has a recorded port only after an identify-on was sent for it and until its
        // identify-off goes out.
        const QString address =
            m_identifyPorts.contains(fixture) ? m_identifyPorts.value(fixture).address : m_outputAddresses.first();
        byPort[address].append(fixture);
    }
    for (auto it = byPort.cbegin(); it != byPort.cend(); ++it)
        m_deselectedFixtures.insert(it.key(), it.value());
}

// What the timers send on the page being entered, coming from `previous`.
void LightControlTask::connectPageTimers(int page, int previous)
{
    const auto unique = Qt::UniqueConnection;
    switch (page) {
    case SETTINGS_PAGE:
        if (previous == ADDRESS_PAGE) {
            // No start is needed: the Address page leaves this timer running, and it stops itself
            // once the queue is empty.
            connect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput,
                    unique);
        } else if (previous == TEST_PAGE || previous == EFFECTS_PAGE) {
            // The blackout timer alone sends these black frames, since the output timer stays
            // stopped on Settings.
            connect(m_blackoutTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput, unique);
            m_blackoutTimer->start();
        }
        break;
    case ADDRESS_PAGE:
        m_lightControlType = IDENTIFY_LIGHT;
        connect(m_blackoutTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput, unique);
        // Qt calls slots in the order they were connected, so identify works with the selection
        // taken over in the same tick.
        connect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::debounceSelectedDevicesForLightOutput,
                unique);
        connect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendEnableIdentifyLightOutput, unique);
        connect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput, unique);
        m_blackoutTimer->start();
        m_identifyOffTimer->start();
        break;
    case TEST_PAGE:
        connectFrameTimers(true);
        break;
    case EFFECTS_PAGE:
        connectFrameTimers(false);
        // Holds back the frames forwarded by the page until the queued identify-offs are sent.
        // With an empty queue the first tick stops the timer again.
        m_identifyOffTimer->start();
        break;
    default:
        break;
    }
}

// The pages that send data frames: black first, the page's frames on the
// Test page only, then the selection and any identify-off still due.
void LightControlTask::connectFrameTimers(bool sendsFrames)
{
    const auto unique = Qt::UniqueConnection;
    m_lightControlType = SEND_LIGHT_DATA;
    connect(m_blackoutTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput, unique);
    // Connected ahead of the frame slot, so that within a tick released ports get their black
    // before selected ports get data. It also serves ports released while the page is open, when
    // the blackout timer is no longer running.
    connect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendBlackDataLightOutput, unique);
    if (sendsFrames)
        connect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::sendFrameDataLightOutput, unique);
    connect(m_outputTimer, &QTimer::timeout, this, &LightControlTask::debounceSelectedDevicesForLightOutput, unique);
    connect(m_identifyOffTimer, &QTimer::timeout, this, &LightControlTask::sendDisableIdentifyLightOutput, unique);
    m_blackoutTimer->start();
}

// A running timer is left alone: restarting it from its own tick would add
// each pass's time to the 25 ms period.
void LightControlTask::startOutputTimerUnlessSettings()
{
    // The selection pass hangs on this timer, so a selection stored while on Settings is taken
    // over only after another page has started it.
    if (m_activePageIndex != SETTINGS_PAGE && !m_outputTimer->isActive())
        m_outputTimer->start();
}

// ---------------------------------------------------------------- inputs

void LightControlTask::handleOutputInterfaceForLightOutput(QList<LightControlTask::OutputInterface> outputInterfaceList)
{
    // Kept apart from the current ports, so that the selection pass can compare the two and
    // release those that were dropped.
    m_pendingOutputInterfaces = outputInterfaceList;
}

void LightControlTask::handleSelectedFixturesForLightOutput(QList<quint64> fixtureList)
{
    m_selectedFixtures = fixtureList;
}

void LightControlTask::handleDeselectedFixturesForLightOutput(QHash<QString, QList<quint64>> fixtureList)
{
    m_deselectedFixtures = fixtureList;
}

void LightControlTask::handleFrameDataForLightOutput(QByteArray lightData)
{
    // The output timer repeats this frame at each tick on the Test page until another one replaces
    // it.
    m_frameData = lightData;
}

void LightControlTask::handleToggleLightOutput(bool onOff)
{
    m_lightOutputEnabled = onOff;
    if (!onOff && m_outputTimer) {
        // The first black frame goes out at once. On the Test and Effects pages the output timer
        // sends the rest, which works with the output off because the black path does not test the
        // flag. The selection is kept for switching on again.
        m_releasedInterfaces.append(m_outputInterfaces);
        sendBlackDataLightOutput();
    }
}

// ---------------------------------------------------------------- sending

void LightControlTask::sendFrame(const OutputInterface &port, const QByteArray &frame)
{
    if (port.interfaceType == USB) {
        m_backend->usbSendBufferByPortIndex(port.serialNumber, port.port, 0, frame, int(frame.size()));
    } else if (port.interfaceType == ETHERNET) {
        // This protocol is addressed by supply, without a port number, and the frame goes to all
        // universes. The other protocols name the port.
        if (port.protocol == Vexa_v1)
            m_backend->sendDMXLightData(port.address, frame, 0, 0, 0, ALL_UNIVERSES);
        else
            m_backend->sendPortOutLightData(port.address, port.port, frame, 0, false, false, false);
    }
}

void LightControlTask::sendFrameToPorts(const QList<OutputInterface> &ports, const QByteArray &frame)
{
    QList<VexaLightDataInterface::PortOutFrame> batch;
    // Sends what has been collected and leaves the batch empty for reuse. Flushing before each
    // port that cannot be batched keeps the list's order: two batchable Ethernet ports, a USB port
    // and a third Ethernet port give a batch of two, the USB frame, then a batch of one.
    const auto flush = [this, &batch] {
        if (!batch.isEmpty())
            m_backend->sendPortOutFrames(std::exchange(batch, {}));
    };
    for (const OutputInterface &port : ports) {
        if (port.interfaceType == ETHERNET && port.protocol != Vexa_v1) {
            // The short form's fields: every universe, flags 0, start code 0.
            batch.append({port.address, ALL_UNIVERSES, port.port, 0, 0, frame});
            continue;
        }
        flush();
        sendFrame(port, frame);
    }
    flush();
}

void LightControlTask::sendBlackDataLightOutput()
{
    // Nothing is left to black out, so normal output may begin. This is also how the output timer
    // gets started after a page change with no ports selected.
    if (m_releasedInterfaces.isEmpty()) {
        m_blackFrameCount = 0;
        m_blackoutTimer->stop();
        startOutputTimerUnlessSettings();
        return;
    }
    static const QByteArray black(FRAME_SIZE, '\0');
    const int count = m_blackFrameCount;
    m_blackFrameCount = count + 1;
    // Counts 0 to BLACK_FRAMES - 1 each send one frame. The call after those sends nothing: it
    // resets the count, reports the stop and forgets the ports.
    if (count < BLACK_FRAMES) {
        sendFrameToPorts(m_releasedInterfaces, black);
        return;
    }
    m_blackFrameCount = 0;
    m_blackoutTimer->stop();
    startOutputTimerUnlessSettings();
    QStringList addresses;
    // Several ports can share one address, and the stop signal names each address once.
    for (const OutputInterface &port : std::as_const(m_releasedInterfaces)) {
        if (!addresses.contains(port.address))
            addresses.append(port.address);
    }
    emit signalStop(addresses);
    m_releasedInterfaces.clear();
}

void LightControlTask::sendFrameDataLightOutput()
{
    // A running identify-off timer means that identify-offs may still be due, and data frames wait
    // for them.
    if (!m_lightOutputEnabled || m_identifyOffTimer->isActive() || m_outputInterfaces.isEmpty())
        return;
    sendFrameToPorts(m_outputInterfaces, m_frameData);
    emit signalStart(m_lightControlType, m_outputAddresses);
}

// The wire's guard for every frame the pages forward: output on, no identify
// pause or black frames under way, the address selected for output and not
// paused. Which port of a supply a frame is for, the Effects page picks.
bool LightControlTask::mayForward(const QString &address) const
{
    // The timer pointer is tested because a frame can arrive before start(). The pause check comes
    // last, so the mutex is taken only for an address that passed all the other tests.
    return m_lightOutputEnabled && m_identifyOffTimer && !m_identifyOffTimer->isActive() && m_blackFrameCount == 0
        && m_outputAddressSet.contains(address) && !isPaused(address);
}

void LightControlTask::handleSendDmxFrame(QString ip, quint16 startCode, quint16 timerVal, QByteArray dmxData)
{
    Q_UNUSED(startCode)
    Q_UNUSED(timerVal)
    if (!mayForward(ip))
        return;
    // The caller's start code and timer value are not passed on; zeros go out in their place.
    m_backend->sendDMXLightData(ip, dmxData, 0, 0, 0, ALL_UNIVERSES);
    emit signalStart(m_lightControlType, m_outputAddresses);
}

void LightControlTask::handleSendPortOut(QString ip, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                                         QByteArray dmxData)
{
    if (!mayForward(ip))
        return;
    m_backend->sendPortOutLightData(ip, universe, port, flags, startCode, dmxData);
    emit signalStart(m_lightControlType, m_outputAddresses);
}

void LightControlTask::handleSendPortOutFrames(QList<VexaLightDataInterface::PortOutFrame> frames)
{
    // Each frame is judged by its own destination, so one paused supply does not hold back the
    // others in the batch. The list is this slot's own copy and may be trimmed.
    frames.removeIf([this](const VexaLightDataInterface::PortOutFrame &frame) { return !mayForward(frame.destination); });
    if (frames.isEmpty())
        return;
    m_backend->sendPortOutFrames(frames);
    emit signalStart(m_lightControlType, m_outputAddresses);
}

void LightControlTask::handleSendBufferByUSBPortIndex(quint64 serialNumber, int port, QByteArray dmxData)
{
    // A USB interface is looked up by its serial number as decimal text, 1234 as "1234", so its
    // selected port has to carry the same text as its address.
    if (!mayForward(QString::number(serialNumber, 10)))
        return;
    m_backend->usbLivePlay(serialNumber, port, dmxData, int(dmxData.size()));
    emit signalStart(m_lightControlType, m_outputAddresses);
}

// --------------------------------------------------------------- selection

void LightControlTask::debounceSelectedDevicesForLightOutput()
{
    debounceSelectedInterfacesForLightOutput();
    debounceSelectedFixturesForLightOutput();
}

void LightControlTask::debounceSelectedInterfacesForLightOutput()
{
    if (!m_outputInterfaces.isEmpty()) {
        // With current ports A and B and pending ports B and C, A is released, B carries on
        // without a blackout and C joins. The same ports in another order release nothing but
        // still replace the list.
        for (const OutputInterface &port : std::as_const(m_outputInterfaces)) {
            if (!m_pendingOutputInterfaces.contains(port))
                m_releasedInterfaces.append(port);
        }
        if (m_outputInterfaces == m_pendingOutputInterfaces)
            return;
    }
    // An empty selection empties the current ports too, so that they are
    // released once, not at every pass.
    m_outputInterfaces = m_pendingOutputInterfaces;
    m_outputAddresses.clear();
    // Runs parallel to the port list, so a supply with two selected ports appears twice. The set
    // built from it serves the quick lookup in mayForward().
    for (const OutputInterface &port : std::as_const(m_pendingOutputInterfaces))
        m_outputAddresses.append(port.address);
    m_outputAddressSet = QSet<QString>(m_outputAddresses.cbegin(), m_outputAddresses.cend());
}

void LightControlTask::queueIdentifyOff(quint64 fixture, const QString &fallbackAddress)
{
    // Identify-off has to go out by the port that carried the identify-on, even if that port is no
    // longer selected. The fallback is for a fixture with no recorded port.
    const QString address =
        m_identifyPorts.contains(fixture) ? m_identifyPorts.value(fixture).address : fallbackAddress;
    QList<quint64> &queued = m_deselectedFixtures[address];
    if (!queued.contains(fixture))
        queued.append(fixture);
}

void LightControlTask::debounceSelectedFixturesForLightOutput()
{
    // State 0 means that no identify-on has been sent yet; sendEnableIdentifyLightOutput() raises
    // it from there.
    if (m_identifyStates.isEmpty()) {
        for (const quint64 fixture : std::as_const(m_selectedFixtures))
            m_identifyStates.insert(fixture, 0);
        return;
    }
    const QList<quint64> known = m_identifyStates.keys();
    for (const quint64 fixture : known) {
        if (m_selectedFixtures.contains(fixture))
            continue;
        // Only a fixture that was told to identify needs an identify-off. It is queued before its
        // state is dropped, since a fixture without a state is not looked at again.
        if (m_identifyStates.value(fixture) > 0 && !m_outputAddresses.isEmpty())
            queueIdentifyOff(fixture, m_outputAddresses.first());
        m_identifyStates.remove(fixture);
    }
    for (const quint64 fixture : std::as_const(m_selectedFixtures)) {
        if (!m_identifyStates.contains(fixture))
            m_identifyStates.insert(fixture, 0);
    }
}

// ---------------------------------------------------------------- identify

void LightControlTask::sendEnableIdentifyLightOutput()
{
    if (!m_lightOutputEnabled || m_outputInterfaces.isEmpty())
        return;
    for (const OutputInterface &port : std::as_const(m_outputInterfaces)) {
        // Pausing affects Ethernet ports only; USB ports are scanned regardless.
        const bool scanned = port.interfaceType == USB || (port.interfaceType == ETHERNET && !isPaused(port.address));
        if (scanned) {
            const bool holdsRdm = port.interfaceType == USB || (port.interfaceType == ETHERNET && !port.model);
            // With no fixtures n is 0, but the loop below then has no passes, so the modulo never
            // divides by zero.
            const qint32 n = qint32(m_identifyStates.size());
            const QList<quint64> fixtures = m_identifyStates.keys();
            for (const quint64 fixture : fixtures) {
                const int type = m_backend->deviceType(fixture);
                // On such a port an RDM fixture gets one identify-on and then stays at state 1.
                // Without this it would count on and be sent the command again.
                const bool held = holdsRdm && type == RDM_FIXTURE_TYPE;
                const qint32 value = m_identifyStates.value(fixture);
                qint32 next = value;
                // The state counts passes since the last identify-on, which is repeated at a
                // multiple of n. With one port and three fixtures A, B and C that are not held,
                // pass 1 sends A, pass 2 raises A to 2 and sends B, pass 3 raises A to 3 and B to
                // 2 and sends C, and pass 4 finds A at 3 and sends it again.
                if (value % n != 0) {
                    if (!held)
                        next = value + 1;
                } else if (!(held && value == 1)) {
                    next = 0;
                }
                m_identifyStates.insert(fixture, next);
                // A fixture of another type stays at 0 and does not use up the pass; the loop goes
                // on to the next one.
                if (next == 0 && identifiable(type)) {
                    if (port.interfaceType == USB)
                        m_backend->usbIdentifyLight(port.serialNumber, port.port, fixture, true);
                    else
                        m_backend->identifyLight(port.address, ZQUtilities::serialNumberToString(fixture), true,
                                                 port.model);
                    m_identifyPorts.insert(fixture, port);
                    m_identifyStates.insert(fixture, 1);
                    // At most one identify-on per port and pass. The fixtures after this one keep
                    // their states until a later pass reaches them.
                    break;
                }
            }
        }
        if (!m_identifyStates.isEmpty())
            emit signalStart(m_lightControlType, m_outputAddresses);
    }
}

void LightControlTask::sendDisableIdentifyLightOutput()
{
    // With the output off the queue is kept and the timer goes on running, so the identify-offs go
    // out once the output is on again.
    if (!m_lightOutputEnabled)
        return;
    QStringList finished;
    const QList<QString> addresses = m_deselectedFixtures.keys();
    for (const QString &address : addresses) {
        // An empty list marks an address whose last identify-off went out at an earlier tick.
        // Fixtures 7 and 9 queued at one address take three ticks: one for 7, one for 9 and one to
        // remove the entry.
        if (m_deselectedFixtures.value(address).isEmpty()) {
            if (!m_outputAddresses.contains(address) && !finished.contains(address)) {
                m_releasedInterfaces.clear();
                finished.append(address);
            }
            m_deselectedFixtures.remove(address);
            continue;
        }
        const QList<OutputInterface> &ports =
            m_outputAddresses.contains(address) ? m_outputInterfaces : m_releasedInterfaces;
        // True means that a command was sent, and the tick ends there, which spaces identify-offs
        // one timer interval apart.
        if (processDisableIdentifyLightOutput(address, ports))
            return;
    }
    if (!finished.isEmpty())
        emit signalStop(finished);
    // Stopping the timer lets data frames through again. On the Address page it keeps running,
    // because a fixture can be deselected there at any time.
    if (m_deselectedFixtures.isEmpty() && m_activePageIndex != ADDRESS_PAGE)
        m_identifyOffTimer->stop();
}

bool LightControlTask::processDisableIdentifyLightOutput(const QString &outputInterfaceAddress,
                                                         const QList<OutputInterface> &outputInterfaceList)
{
    if (!m_lightOutputEnabled)
        return true;
    QList<quint64> &queued = m_deselectedFixtures[outputInterfaceAddress];
    // The list must not be empty; the caller removes empty ones before it gets here.
    const quint64 fixture = queued.first();
    // The port that carried identify on, else a port of the list at the address.
    const OutputInterface *carrier = nullptr;
    // The recorded port counts only if it has the address being worked on, since the fixture may
    // have been queued under a different one.
    auto recorded = m_identifyPorts.constFind(fixture);
    if (recorded != m_identifyPorts.constEnd() && recorded->address == outputInterfaceAddress)
        carrier = &recorded.value();
    for (int i = 0; !carrier && i < outputInterfaceList.size(); ++i) {
        const OutputInterface &port = outputInterfaceList.at(i);
        if (port.address == outputInterfaceAddress && (port.interfaceType == USB || port.interfaceType == ETHERNET))
            carrier = &port;
    }
    if (!carrier) {
        // Nothing can carry it: dropped, so that it holds back no output.
        m_deselectedFixtures.remove(outputInterfaceAddress);
        return false;
    }
    // Copied because the carrier may point into m_identifyPorts, whose entry is removed below.
    const OutputInterface port = *carrier;
    // Even when this was the last fixture, the empty list stays in the map, so that the next tick
    // can see that the address is finished.
    queued.removeFirst();
    if (port.interfaceType == USB)
        m_backend->usbIdentifyLight(port.serialNumber, port.port, fixture, false);
    else
        m_backend->identifyLight(outputInterfaceAddress, ZQUtilities::serialNumberToString(fixture), false, port.model);
    m_identifyPorts.remove(fixture);
    return true;
}
