/*
 * Runs one device scan at a time as a state machine: Ethernet discovery, light discovery, property
 * reads, summary, with each operation entering at the phase it needs. Replies from the read
 * interface fill tables keyed by IP address, and discovery timers keyed by sequence number decide
 * which replies count and when a phase ends. startAddressRead moves an address out of those tables
 * into a task on its own thread, already during the light phase once that address's list is done,
 * with at most MAX_RUNNING_TASKS started together. A scan ends through completeScan or
 * terminateScan, which both clear the transitions, timers and task tables before reporting. Entry
 * handlers and delayed calls check m_scanActive first, since they can still arrive after the end.
 */
#include "access/ScanEngineV2.h"

#include "access/AccessLogging.h"
#include "access/VexaEthernetTask.h"
#include "access/VexaReadInterface.h"
#include "access/VexaTimer.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntry.h"
#include "dictionary/PropertyNames.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"

#include <QFinalState>
#include <QMetaMethod>
#include <QMetaType>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Given to discovery timers, which stand for a request to an address and not for one device.
const QString NO_SERIAL = QStringLiteral("00000000");
// indexOfSlot compares text, so this must stay in Qt's normalized form: no spaces, no parameter
// names, and the same parameter types as the slot's declaration.
const char TRIGGER_SLOT[] = "triggerDiscoverLights(quint32,QString,QString,QString,QString,QString,QString,QString)";

} // namespace

ScanEngineV2 *ScanEngineV2::s_instance = nullptr;

QStringList ScanEngineV2::defaultCategories()
{
    return {QStringLiteral("address"), QStringLiteral("output"), QStringLiteral("settings"),
            QStringLiteral("information"), QStringLiteral("statistics")};
}

ScanEngineV2 *ScanEngineV2::getInstance()
{
    if (!s_instance)
        s_instance = new ScanEngineV2(true);
    return s_instance;
}

// The broadcast choice is fixed for the object's lifetime and goes along with each device
// discovery it sends.
ScanEngineV2::ScanEngineV2(bool limitedBroadcast)
    : QObject(nullptr)
    , m_limitedBroadcast(limitedBroadcast)
{
    // Queued delivery of a signal carrying this map needs the type known to Qt's meta-object
    // system.
    qRegisterMetaType<IntToStringMap>("QMap<quint8,QString>");

    m_readInterface = VexaReadInterface::getInstance();
    // The read interface reports replies to other users' requests as well, so the discover and
    // light handlers compare the sequence number with their own timer tables.
    connect(m_readInterface, &VexaReadInterface::signalDiscoverReply, this, &ScanEngineV2::handleDiscoverReply);
    connect(m_readInterface, qOverload<quint32, QString, IntToStringMap>(&VexaReadInterface::signalDiscoverPortsReply),
            this, &ScanEngineV2::handleDiscoverPortsReply);
    connect(m_readInterface, &VexaReadInterface::signalDiscoverLightsReply, this,
            &ScanEngineV2::handleDiscoverLightsReply);
    connect(m_readInterface, &VexaReadInterface::signalDiscoverLightsComplete, this,
            &ScanEngineV2::handleDiscoverLightsComplete);

    m_deviceDictionary = DeviceDictionary::getInstance();
    m_discoveryTimeoutMs = DISCOVERY_TIMEOUT_MS;
    m_lightDiscoveryTimeoutMs = LIGHT_DISCOVERY_TIMEOUT_MS;

    // The states get no transitions here. Each operation adds the ones for its own path and
    // clearScanEngine takes them off again. addState makes the machine the owner of the states,
    // and entering the final state ends the machine's run.
    m_stateMachine = new QStateMachine(this);
    m_ethernetDevicesDiscoveryState = new QState();
    m_lightsDiscoveryState = new QState();
    m_readPropertiesState = new QState();
    m_scanSummaryState = new QFinalState();
    connect(m_ethernetDevicesDiscoveryState, &QState::entered, this, &ScanEngineV2::startEthernetDevicesDiscovery);
    connect(m_lightsDiscoveryState, &QState::entered, this, &ScanEngineV2::startLightsDiscovery);
    connect(m_readPropertiesState, &QState::entered, this, &ScanEngineV2::startReadProperties);
    connect(m_scanSummaryState, &QFinalState::entered, this, &ScanEngineV2::startScanSummary);
    m_stateMachine->addState(m_ethernetDevicesDiscoveryState);
    m_stateMachine->addState(m_lightsDiscoveryState);
    m_stateMachine->addState(m_readPropertiesState);
    m_stateMachine->addState(m_scanSummaryState);
}

// Timers are deleted directly instead of through dropTimer, whose deleteLater depends on an event
// loop that still runs afterwards.
ScanEngineV2::~ScanEngineV2()
{
    for (VexaTimer *timer : std::as_const(m_discoveryTimers)) {
        timer->stop();
        delete timer;
    }
    for (VexaTimer *timer : std::as_const(m_lightDiscoveryTimers)) {
        timer->stop();
        delete timer;
    }
    releaseLightTrigger();
    for (const QPointer<QThread> &thread : std::as_const(m_readThreads)) {
        // The pointer is null when the thread has finished and its deleteLater has run.
        if (!thread)
            continue;
        // quit takes effect when the thread returns to its event loop, so the wait has a limit. A
        // thread still running after it is left undeleted, because destroying a running QThread
        // aborts the program.
        thread->quit();
        if (thread->wait(READ_THREAD_END_MS))
            delete thread;
        else
            qCWarning(lcDeviceAccess) << "ScanEngineV2: a read thread did not end in time";
    }
    // An instance made directly through the constructor must not clear the pointer to the shared
    // one.
    if (s_instance == this)
        s_instance = nullptr;
}

// The id stays set for later scans until it is changed. It selects the form of the end signals:
// with the id when it is not empty, without an argument otherwise.
void ScanEngineV2::setScanId(const QString &scanId)
{
    m_scanId = scanId;
}

// ------------------------------------------------------------- operations

void ScanEngineV2::beginScan(const QStringList &categories, int propertyListID)
{
    m_categories = categories;
    m_propertyListId = propertyListID;
    m_ethernetDevices.clear();
    m_discoveryReplies.clear();
    // Must be set before the machine starts, since the handlers for entering a state return at
    // once while it is false.
    m_scanActive = true;
}

// Starts the machine in the state where the operation begins: device discovery for a full scan,
// light discovery for scanLights, the read phase for readDevices.
void ScanEngineV2::startMachine(QAbstractState *initial)
{
    m_stateMachine->setInitialState(initial);
    if (m_stateMachine->isRunning()) {
        // The previous scan's stop is still being processed.
        connect(
            m_stateMachine, &QStateMachine::runningChanged, this,
            [this](bool running) {
                // QStateMachine::stop finishes in the event loop and start is refused while the
                // machine runs, so a scan begun right after another one waits here for the change
                // to not running.
                if (!running)
                    m_stateMachine->start();
            },
            Qt::SingleShotConnection);
        return;
    }
    m_stateMachine->start();
}

void ScanEngineV2::scan(const QStringList &categories, int propertyListID)
{
    beginScan(categories, propertyListID);
    // The same end signal leads to different states: here to light discovery, in
    // scanEthernetDevices straight to the reads. That is why the transition is added per scan.
    m_ethernetDevicesDiscoveryState->addTransition(this, &ScanEngineV2::signalDiscoverEthernetDevicesEnd,
                                                   m_lightsDiscoveryState);
    startMachine(m_ethernetDevicesDiscoveryState);
}

void ScanEngineV2::scanEthernetDevices(const QStringList &categories, int propertyListID)
{
    beginScan(categories, propertyListID);
    m_ethernetDevicesDiscoveryState->addTransition(this, &ScanEngineV2::signalDiscoverEthernetDevicesEnd,
                                                   m_readPropertiesState);
    startMachine(m_ethernetDevicesDiscoveryState);
}

// Discovers the given addresses one by one, blocks the calling thread while they answer, then
// enters the light phase directly. As the machine is not in the device discovery state, the
// replies only fill the tables without asking for ports, and the discovery timeouts only drop
// their timers.
void ScanEngineV2::scanLights(QStringList ipAddressList, const QStringList &listOfcategory, int propertyListID)
{
    beginScan(listOfcategory, propertyListID);
    for (const QString &address : std::as_const(ipAddressList)) {
        // A failed send has already ended the scan through terminateScan, so starting the machine
        // would be wrong.
        if (!discoverDevices(address))
            return;
    }
    // Replies wait in the event queue and are handled before the machine
    // starts, which is queued behind them.
    QThread::msleep(ulong(TimeScale::scaled(m_discoveryTimeoutMs + SCAN_LIGHTS_EXTRA_WAIT_MS)));
    startMachine(m_lightsDiscoveryState);
}

// Skips discovery and sorts the given devices by the type their serial number yields. A network
// node is stored once per address, a later one replacing an earlier one, while lights are
// collected in a list under their address. A device of neither kind is left out of the read.
void ScanEngineV2::readDevices(QList<std::pair<QString, QString>> devices, const QStringList &categories,
                               int propertyListID)
{
    beginScan(categories, propertyListID);
    for (const auto &[address, serialText] : std::as_const(devices)) {
        const DeviceEntryTypes::DeviceType type =
            m_deviceDictionary->getDeviceType(ZQUtilities::serialNumberToInt(serialText));
        if (DeviceDictionary::isNetworkNode(type))
            m_ethernetDevices.insert(address, ScanDeviceRecord{serialText, {}});
        else if (DeviceDictionary::isLight(type))
            m_lights[address].append(ScanDeviceRecord{serialText, {}});
    }
    startMachine(m_readPropertiesState);
}

void ScanEngineV2::abort()
{
    // A scan ends once: after its end there is nothing left to fail.
    if (m_scanActive)
        terminateScan();
}

// An empty list pauses everything, including addresses whose task has not started yet; those are
// covered by m_pausedAll, which processVexaEthernetTasks consults through isPaused. The signal
// itself carries only addresses that have had a thread in this scan.
void ScanEngineV2::pause(QStringList ipAddressList)
{
    if (ipAddressList.isEmpty()) {
        m_pausedAll = true;
        m_resumedAddresses.clear();
        ipAddressList = m_taskThreads.keys();
    } else {
        for (const QString &address : std::as_const(ipAddressList)) {
            m_pausedAddresses.insert(address);
            // Takes back an earlier exception, so the address no longer escapes a general pause.
            m_resumedAddresses.remove(address);
        }
    }
    emit signalPause(ipAddressList);
}

void ScanEngineV2::resume(QStringList ipAddressList)
{
    if (ipAddressList.isEmpty()) {
        m_pausedAll = false;
        m_pausedAddresses.clear();
        m_resumedAddresses.clear();
        ipAddressList = m_taskThreads.keys();
    } else {
        for (const QString &address : std::as_const(ipAddressList)) {
            m_pausedAddresses.remove(address);
            // Recorded as an exception to m_pausedAll, which stays set for the other addresses.
            m_resumedAddresses.insert(address);
        }
    }
    emit signalResume(ipAddressList);
}

// After pause with an empty list and resume of address A, A is in m_resumedAddresses and runs
// while B stays paused. A later pause of A alone moves it to m_pausedAddresses, which wins
// whatever m_pausedAll says.
bool ScanEngineV2::isPaused(const QString &ipAddress) const
{
    return (m_pausedAll && !m_resumedAddresses.contains(ipAddress)) || m_pausedAddresses.contains(ipAddress);
}

// -------------------------------------------------------------- discovery

VexaTimer *ScanEngineV2::makeTimer(const QString &target, quint32 sequenceNumber, int intervalMs)
{
    VexaTimer::Options options;
    options.ipAddress = target;
    options.sequenceNumber = sequenceNumber;
    options.serialNumber = NO_SERIAL;
    options.intervalMs = quint32(TimeScale::scaled(intervalMs));
    // The timer has no parent and is not started. The caller puts it in a table, which then owns
    // it until dropTimer or the destructor releases it.
    return new VexaTimer(options);
}

// Accepts null, so the result of a table lookup can be passed on unchecked.
void ScanEngineV2::dropTimer(VexaTimer *timer)
{
    if (!timer)
        return;
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    // Deletion is deferred because this also runs inside the timer's own timeout signal.
    timer->deleteLater();
}

// False before the machine has started and after it has stopped, so a reply that arrives then may
// fill tables but moves no phase on.
bool ScanEngineV2::isActive(QAbstractState *state) const
{
    return m_stateMachine->isRunning() && m_stateMachine->configuration().contains(state);
}

// Emits in a later pass of the event loop, so that a state's entry handler can end its own phase
// after the state has been fully entered.
void ScanEngineV2::emitQueued(void (ScanEngineV2::*signal)())
{
    QMetaObject::invokeMethod(
        this, [this, signal] { (this->*signal)(); }, Qt::QueuedConnection);
}

bool ScanEngineV2::discoverDevices(const QString &target)
{
    emit signalLog(QStringLiteral("[INTERNAL] Discovering Ethernet Devices"));
    const quint32 sequenceNumber = m_readInterface->discoverDevices(target, m_limitedBroadcast);
    // Zero means that no request went out. The whole scan fails then, and the caller has to stop
    // on the false result.
    if (sequenceNumber == 0) {
        terminateScan();
        return false;
    }
    VexaTimer *timer = makeTimer(target, sequenceNumber, m_discoveryTimeoutMs);
    // The table doubles as the list of open discoveries: handleDiscoverReply accepts a numbered
    // reply only while its timer is in here.
    m_discoveryTimers.insert(sequenceNumber, timer);
    connect(timer, &VexaTimer::timeout, this, &ScanEngineV2::handleDiscoverEthernetDevicesTimeout);
    timer->start();
    emit signalDiscoveryRequestSent(sequenceNumber);
    return true;
}

void ScanEngineV2::startEthernetDevicesDiscovery()
{
    // A machine stopped before its queued start still enters its initial
    // state once; an ended scan sends nothing more.
    if (!m_scanActive)
        return;
    discoverDevices(QString());
}

void ScanEngineV2::handleDiscoverReply(quint32 sequenceNumber, QString ipAddress, QString serialNumber, QString,
                                       QString vexaVersion, QString, QString, QString idString)
{
    // Number 0 belongs to no request and is let through; any other number must match a discovery
    // that is still open, so replies after the timeout are dropped.
    if (sequenceNumber != 0 && !m_discoveryTimers.contains(sequenceNumber))
        return;

    ScanDeviceRecord record{serialNumber, {}};
    // discoverLights reads this back later to choose between its two kinds of request.
    record.properties.insert(PROPERTY_PROTOCOL_VERSION, vexaVersion);
    // Keyed by address, so a repeated reply replaces the record and the device is read once.
    m_ethernetDevices.insert(ipAddress, record);
    // Kept apart from m_ethernetDevices because startAddressRead removes the record there before
    // the task is given this reply.
    m_discoveryReplies.insert(ipAddress, ScanDiscoveryReply{serialNumber, idString});

    bool ok = false;
    // The serial number is hexadecimal text, so "0000001F" gives 31. Text that does not parse is
    // looked up as serial 0.
    const quint64 serial = serialNumber.toULongLong(&ok, 16);
    const DeviceEntryTypes::DeviceType type = m_deviceDictionary->getDeviceType(ok ? serial : 0);
    // Ports are asked for only in the discovery phase, and nothing waits for the answer.
    if (isActive(m_ethernetDevicesDiscoveryState) && DeviceDictionary::hasPorts(type))
        discoverPorts(ipAddress);

    emit signalLog(QStringLiteral("[NW-PKT] %1, Discovered, %2, %3, %4, %5")
                       .arg(sequenceNumber)
                       .arg(ipAddress, serialNumber, DeviceEntry::getDeviceTypeName(type), idString));
}

// Replies neither stop nor extend the discovery timer, so the phase lasts its full interval
// however many devices answer. It ends when the last open discovery has timed out.
void ScanEngineV2::handleDiscoverEthernetDevicesTimeout(quint32 sequenceNumber)
{
    if (m_discoveryTimers.contains(sequenceNumber))
        dropTimer(m_discoveryTimers.take(sequenceNumber));
    if (m_discoveryTimers.isEmpty() && isActive(m_ethernetDevicesDiscoveryState))
        emit signalDiscoverEthernetDevicesEnd();
}

void ScanEngineV2::discoverPorts(QString ipAddress)
{
    emit signalLog(QStringLiteral("[INTERNAL] Discovering Ports on Ethernet Device %1").arg(ipAddress));
    // A failed port request costs only a warning in the log; the scan goes on.
    if (m_readInterface->discoverPorts(ipAddress) == 0) {
        emit signalLog(
            QStringLiteral("[INTERNAL][WARNING] Failed to discover ports on Ethernet Device %1").arg(ipAddress));
    }
}

// Port replies are only logged. Ports 1 and 2 with types X and Y come out as " (1-X)  (2-Y) ".
void ScanEngineV2::handleDiscoverPortsReply(quint32 sequenceNumber, QString ipAddress, IntToStringMap portTypes)
{
    QString ports;
    for (auto it = portTypes.cbegin(); it != portTypes.cend(); ++it) {
        ports +=
            QStringLiteral(" (") + QString::number(it.key()) + QLatin1Char('-') + it.value() + QStringLiteral(") ");
    }
    emit signalLog(
        QStringLiteral("[NW-PKT] %1, Discovered Ports, %2, Ports: %3").arg(sequenceNumber).arg(ipAddress, ports));
}

void ScanEngineV2::startLightsDiscovery()
{
    if (!m_scanActive)
        return;
    // With no device there is nothing to read, and the scan counts as completed, not failed.
    if (m_ethernetDevices.isEmpty()) {
        completeScan();
        return;
    }
    m_lightsDiscoveryState->addTransition(this, &ScanEngineV2::signalDiscoverLightsEnd, m_readPropertiesState);
    // A copy of the addresses known now; a device that answers later gets no light discovery in
    // this scan.
    m_lightQueue = m_ethernetDevices.keys();
    // Keeps the phase open between two requests, when a fast device could already have finished
    // and left the timer table empty.
    m_lightsSending = true;
    discoverNextLights();
}

void ScanEngineV2::discoverNextLights()
{
    // The delayed call can arrive after the scan has ended or the phase was left.
    if (!m_scanActive || !isActive(m_lightsDiscoveryState)) {
        m_lightsSending = false;
        return;
    }
    if (m_lightQueue.isEmpty()) {
        // The pause after the last request is over.
        m_lightsSending = false;
        endLightsWhenDone();
        return;
    }
    discoverLights(m_lightQueue.takeFirst());
    // Spaces the requests and also adds one pause after the last. With three devices the calls
    // come at 0, 1, 2 and 3 pauses, and the fourth finds the queue empty and clears
    // m_lightsSending.
    QTimer::singleShot(LIGHT_DISCOVERY_PAUSE_MS, Qt::PreciseTimer, this, &ScanEngineV2::discoverNextLights);
}

// Called wherever one of its conditions may have changed: after the last pause, on a complete list
// and on a timeout. Whichever comes last ends the phase.
void ScanEngineV2::endLightsWhenDone()
{
    if (m_lightsSending || !m_lightDiscoveryTimers.isEmpty() || !isActive(m_lightsDiscoveryState))
        return;
    // Later discovery replies must not start light discoveries.
    releaseLightTrigger();
    emit signalDiscoverLightsEnd();
}

void ScanEngineV2::discoverLights(QString ipAddress)
{
    emit signalLog(QStringLiteral("[INTERNAL] Discovering Lights on Ethernet Device %1").arg(ipAddress));
    // Only the low 16 bits are kept, as the request takes a 16-bit version: 65537 would become 1.
    // A result of 0 selects the request without a version.
    const quint16 version = static_cast<quint16>(
        ZQUtilities::decimalToUInt32(m_ethernetDevices.value(ipAddress).properties.value(PROPERTY_PROTOCOL_VERSION))
        & 0xFFFF);
    quint32 sequenceNumber = 0;
    if (version != 0) {
        sequenceNumber = m_readInterface->discoverLights(ipAddress, version, 0);
    } else {
        sequenceNumber = m_readInterface->discoverLights(ipAddress);
        // This form of the request leaves the read interface's discover reply connected to its
        // trigger slot, which releaseLightTrigger has to undo.
        if (sequenceNumber != 0)
            m_lightTriggerMade = true;
    }
    if (sequenceNumber == 0) {
        // The device itself stays in m_ethernetDevices and is still read, without lights, when the
        // read phase starts.
        emit signalLog(
            QStringLiteral("[INTERNAL][WARNING] Failed to discover lights on Ethernet Device %1").arg(ipAddress));
        return;
    }
    VexaTimer *timer = makeTimer(ipAddress, sequenceNumber, m_lightDiscoveryTimeoutMs);
    m_lightDiscoveryTimers.insert(sequenceNumber, timer);
    connect(timer, &VexaTimer::timeout, this, &ScanEngineV2::handleDiscoverLightsTimeout);
    timer->start();
    emit signalLightDiscoveryRequestSent(sequenceNumber, ipAddress);
}

// Adds one light to its address's list. The timer is stopped on entry and started again at the
// end, so the timeout measures silence since the last reply and a long list does not run out of
// time while it keeps arriving.
void ScanEngineV2::handleDiscoverLightsReply(quint32 sequenceNumber, QString ipAddress, quint8 port, quint32 count,
                                             QString serialNumber, QString deviceName)
{
    VexaTimer *timer = m_lightDiscoveryTimers.value(sequenceNumber, nullptr);
    if (!timer)
        return;
    timer->stop();

    // A light reported twice (a repeated datagram or page) is read once.
    QList<ScanDeviceRecord> &lights = m_lights[ipAddress];
    // Compared as numbers, so two spellings of one serial match. Serial 0 identifies nothing, and
    // such lights are all kept.
    const quint64 serial = ZQUtilities::serialNumberToInt(serialNumber);
    const bool known = serial != 0 && std::any_of(lights.cbegin(), lights.cend(), [serial](const ScanDeviceRecord &r) {
                           return ZQUtilities::serialNumberToInt(r.serialNumber) == serial;
                       });
    if (!known)
        lights.append(ScanDeviceRecord{serialNumber, {}});

    emit signalLog(QStringLiteral("[NW-PKT] %1, Discovered Lights, %2, %3, Port: %4, Count: %5, %6")
                       .arg(sequenceNumber)
                       .arg(ipAddress, serialNumber)
                       .arg(port)
                       .arg(count)
                       .arg(deviceName));
    timer->start();
}

void ScanEngineV2::handleDiscoverLightsComplete(quint32 sequenceNumber, QString ipAddress)
{
    if (!m_lightDiscoveryTimers.contains(sequenceNumber))
        return;
    dropTimer(m_lightDiscoveryTimers.take(sequenceNumber));
    emit signalLog(QStringLiteral("[NW-PKT] %1, Discovered Lights, %2, Count: %3, Status: Complete")
                       .arg(sequenceNumber)
                       .arg(ipAddress)
                       .arg(m_lights.value(ipAddress).size()));
    // Reading starts as soon as this address's list is complete, without waiting for the other
    // devices.
    if (isActive(m_lightsDiscoveryState))
        startAddressRead(ipAddress);
    endLightsWhenDone();
}

// Silence also ends a list, since some supplies do not report its end. The lights found so far are
// read just as after a complete reply.
void ScanEngineV2::handleDiscoverLightsTimeout(quint32 sequenceNumber)
{
    VexaTimer *timer = m_lightDiscoveryTimers.take(sequenceNumber);
    // Read before the timer is released. A number with no timer gives null, and then no read is
    // started.
    const QString address = timer ? timer->getIpAddress() : QString();
    dropTimer(timer);
    if (timer && isActive(m_lightsDiscoveryState))
        startAddressRead(address);
    endLightsWhenDone();
}

// Cuts the read interface's own connection from discover reply to light discovery. Without a
// trigger made in this scan it does nothing, so calling it again at the end is harmless.
void ScanEngineV2::releaseLightTrigger()
{
    if (!m_lightTriggerMade)
        return;
    m_lightTriggerMade = false;
    const QMetaObject &meta = VexaReadInterface::staticMetaObject;
    const int index = meta.indexOfSlot(TRIGGER_SLOT);
    if (index < 0) {
        qCWarning(lcDeviceAccess) << "Light discovery trigger slot not found";
        return;
    }
    const QMetaMethod signal = QMetaMethod::fromSignal(&VexaReadInterface::signalDiscoverReply);
    const QMetaMethod slot = meta.method(index);
    // Repeated until disconnect finds nothing more to remove, as several requests may have been
    // made without a version.
    while (QObject::disconnect(m_readInterface, signal, m_readInterface, slot)) {
    }
}

// ------------------------------------------------------------- read phase

void ScanEngineV2::startReadProperties()
{
    if (!m_scanActive)
        return;
    emit signalReadPropertiesStarted();
    // A transition still in place is kept, so the end signal has a single one to trigger.
    if (m_readPropertiesState->transitions().isEmpty())
        m_readPropertiesState->addTransition(this, &ScanEngineV2::signalReadPropertiesEnd, m_scanSummaryState);
    // Tasks started during the light phase are running already.
    if (m_taskStates.isEmpty()) {
        m_runningTasks = 0;
        m_totalDevices = 0;
    }

    // Addresses whose read began in the light phase are gone from both tables, so only the rest
    // are gathered. They go into a separate list first because startAddressRead removes entries
    // from the tables being walked.
    QStringList addresses = m_ethernetDevices.keys();
    for (auto it = m_lights.cbegin(); it != m_lights.cend(); ++it) {
        if (!m_ethernetDevices.contains(it.key()))
            addresses.append(it.key());
    }
    for (const QString &address : std::as_const(addresses))
        startAddressRead(address);

    // Also true for an empty table. Without this check a scan with nothing to read, or whose tasks
    // all ended during the light phase, would stay here, since no further handleTaskEnd would
    // come.
    const bool allEnded = std::all_of(m_taskStates.cbegin(), m_taskStates.cend(),
                                      [](ScanTaskState s) { return s == ScanTaskState::Ended; });
    if (m_pendingTasks.isEmpty() && allEnded)
        emitQueued(&ScanEngineV2::signalReadPropertiesEnd);
}

// Hands one address over to the reads: the node's serial first, then its lights. The address
// leaves both tables in the same step, so a later call for it finds no serials and returns.
void ScanEngineV2::startAddressRead(const QString &ipAddress)
{
    if (!m_scanActive)
        return;
    if (m_taskStates.isEmpty() && m_pendingTasks.isEmpty() && isActive(m_lightsDiscoveryState)) {
        // The first read of this scan.
        m_runningTasks = 0;
        m_totalDevices = 0;
    }
    QStringList serials;
    const auto device = m_ethernetDevices.constFind(ipAddress);
    if (device != m_ethernetDevices.constEnd())
        serials.append(device->serialNumber);
    for (const ScanDeviceRecord &light : m_lights.value(ipAddress))
        serials.append(light.serialNumber);
    m_ethernetDevices.remove(ipAddress);
    m_lights.remove(ipAddress);
    if (serials.isEmpty())
        return;
    // A node with 3 lights adds 4 to the address's count, to the remaining sum and to the total.
    m_remainingDevices[ipAddress] += int(serials.size());
    m_remainingDevicesSum += int(serials.size());
    m_totalDevices += int(serials.size());
    m_pendingTasks[ipAddress].append(serials);
    // With all task slots taken the address stays in m_pendingTasks until handleTaskEnd frees one.
    if (m_runningTasks < MAX_RUNNING_TASKS)
        processVexaEthernetTasks(ipAddress, m_pendingTasks.value(ipAddress));
}

void ScanEngineV2::processVexaEthernetTasks(const QString &ipAddress, const QStringList &serialNumbers)
{
    if (m_runningTasks >= MAX_RUNNING_TASKS)
        return;
    ++m_runningTasks;

    auto *thread = new QThread();
    // The name the system shows for the thread (in a debugger or top).
    thread->setObjectName(QStringLiteral("scan read"));
    m_taskThreads.insert(ipAddress, thread);
    // The list outlives a scan, so entries whose threads have deleted themselves are cleared out
    // here.
    m_readThreads.removeAll(nullptr);
    m_readThreads.append(thread);
    auto *task = new VexaEthernetTask(ipAddress, serialNumbers, m_categories, m_propertyListId);
    task->setLogging(isSignalConnected(QMetaMethod::fromSignal(&ScanEngineV2::signalLog)));
    m_totalProperties += task->TotalProperties();
    const auto reply = m_discoveryReplies.constFind(ipAddress);
    // An address given to readDevices has no discovery reply, and its task starts without one.
    if (reply != m_discoveryReplies.constEnd())
        task->setDiscoveryReply(reply->serialNumber, reply->deviceName, ipAddress);
    m_pendingTasks.remove(ipAddress);
    // A task that starts while its address is paused starts paused.
    if (isPaused(ipAddress))
        task->pause({ipAddress});
    // The direct calls on the task must come before this line; from here on it belongs to the
    // other thread and is reached through signals only.
    task->moveToThread(thread);

    connect(thread, &QThread::started, task, &VexaEthernetTask::start);
    connect(this, &ScanEngineV2::signalPause, task, &VexaEthernetTask::pause);
    connect(this, &ScanEngineV2::signalResume, task, &VexaEthernetTask::resume);
    // Blocking, so terminateScan goes on only after each connected task has run cancel in its own
    // thread. It requires the task to live in a different thread from the emitter, or the emit
    // would deadlock.
    connect(this, &ScanEngineV2::signalCancelTasks, task, &VexaEthernetTask::cancel, Qt::BlockingQueuedConnection);
    connect(task, &VexaEthernetTask::signalLog, this, &ScanEngineV2::signalLog);
    // Progress goes over threads once per property read: only when someone
    // takes it.
    if (isSignalConnected(QMetaMethod::fromSignal(&ScanEngineV2::signalMetrics)))
        connect(task, &VexaEthernetTask::signalMetrics, this, &ScanEngineV2::handleTaskMetrics);
    connect(task, &VexaEthernetTask::signalReadDeviceEnd, this, &ScanEngineV2::signalReadDeviceEnd);
    connect(task, &VexaEthernetTask::signalEnd, this, &ScanEngineV2::handleTaskEnd);
    connect(task, &VexaEthernetTask::signalEnd, thread, &QThread::quit);
    // The task is deleted in its own thread, the thread object after it has finished.
    connect(task, &VexaEthernetTask::signalEnd, task, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    m_taskStates.insert(ipAddress, ScanTaskState::Running);
    thread->start();
}

void ScanEngineV2::handleTaskEnd(QString ipAddress)
{
    // Done before the table check so that a cancelled task gives its slot back too. The count may
    // have been reset for a new scan meanwhile, hence the guard against going below zero.
    if (m_runningTasks > 0)
        --m_runningTasks;
    // A task that ends after the scan was cleared (cancelled) changes nothing.
    if (!m_taskStates.contains(ipAddress))
        return;
    m_taskStates.insert(ipAddress, ScanTaskState::Ended);

    if (!m_pendingTasks.isEmpty()) {
        // The freed slot goes to the first waiting address.
        const QString next = m_pendingTasks.cbegin().key();
        const QStringList serialNumbers = m_pendingTasks.value(next);
        processVexaEthernetTasks(next, serialNumbers);
    }

    const bool allEnded = std::all_of(m_taskStates.cbegin(), m_taskStates.cend(),
                                      [](ScanTaskState s) { return s == ScanTaskState::Ended; });
    // Tasks that end during the light phase end nothing yet.
    if (allEnded && m_pendingTasks.isEmpty() && isActive(m_readPropertiesState))
        emit signalReadPropertiesEnd();
}

void ScanEngineV2::handleTaskMetrics(QString ipAddress, int taskDevices, int taskProperties)
{
    // The sums follow each change, so a report costs the same for 1 or 400
    // addresses.
    int &devices = m_remainingDevices[ipAddress];
    // Only the difference is applied: with a sum of 10, an address going from 4 to 3 adds -1 and
    // gives 9. An address seen for the first time counts from 0.
    m_remainingDevicesSum += taskDevices - devices;
    devices = taskDevices;
    int &properties = m_remainingProperties[ipAddress];
    m_remainingPropertiesSum += taskProperties - properties;
    properties = taskProperties;
    emit signalMetrics(m_totalDevices, m_remainingDevicesSum, m_totalProperties, m_remainingPropertiesSum);
}

// ---------------------------------------------------------------- the end

void ScanEngineV2::startScanSummary()
{
    // The final state may be entered after the scan has already ended, and the end is reported
    // once.
    if (m_scanActive)
        completeScan();
}

void ScanEngineV2::completeScan()
{
    emit signalLog(QStringLiteral("Scan Completed"));
    m_scanActive = false;
    // Everything is cleared before the signal, so a receiver can start the next scan from its
    // slot.
    clearScanEngine();
    if (!m_scanId.isEmpty())
        emit signalScanComplete(m_scanId);
    else
        emit signalScanComplete();
}

void ScanEngineV2::terminateScan()
{
    QString text = QStringLiteral("Scan Failed");
    if (!m_scanId.isEmpty())
        text += QStringLiteral(" scanId=") + m_scanId;
    emit signalLog(text);
    // Cleared before the tasks are cancelled, so anything that runs meanwhile already sees the
    // scan as ended.
    m_scanActive = false;
    emit signalCancelTasks();
    clearScanEngine();
    if (!m_scanId.isEmpty())
        emit signalScanFailed(m_scanId);
    else
        emit signalScanFailed();
}

void ScanEngineV2::clearScanEngine()
{
    // Tables are swapped out before their timers are released.
    const QHash<quint32, VexaTimer *> discoveryTimers = std::exchange(m_discoveryTimers, {});
    for (VexaTimer *timer : discoveryTimers)
        dropTimer(timer);
    const QHash<quint32, VexaTimer *> lightTimers = std::exchange(m_lightDiscoveryTimers, {});
    for (VexaTimer *timer : lightTimers)
        dropTimer(timer);
    releaseLightTrigger();

    // Transitions left over would add to those of the next scan: after scan and then
    // scanEthernetDevices, one end signal would have two targets.
    for (QState *state : {m_ethernetDevicesDiscoveryState, m_lightsDiscoveryState, m_readPropertiesState}) {
        const QList<QAbstractTransition *> transitions = state->transitions();
        for (QAbstractTransition *transition : transitions) {
            state->removeTransition(transition);
            transition->deleteLater();
        }
    }
    // Takes effect in the event loop, so the machine may still report running when the next scan
    // calls startMachine.
    m_stateMachine->stop();
    m_pausedAll = false;
    m_pausedAddresses.clear();
    m_resumedAddresses.clear();
    m_lightQueue.clear();
    m_lightsSending = false;
    // With the states gone, a late handleTaskEnd frees its slot and changes nothing else.
    m_taskStates.clear();
    m_pendingTasks.clear();
    // Only the lookup by address is emptied. m_readThreads keeps the threads, so the destructor
    // can still wait for those that have not finished.
    m_taskThreads.clear();
}
