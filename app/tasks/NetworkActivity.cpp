/*
 * Admits device jobs, runs each in a QThread of its own and passes the tasks' signals on to
 * listeners through its own signals. Targeted jobs start at once, except firmware updates beyond
 * MAX_FIRMWARE_UPDATES, which queue; untargeted jobs run one after another. A new job first asks
 * the earlier ones to pause on its addresses, confirmed pauses collect in m_pausedTasks, and the
 * end of a job releases its task and thread and may let paused ones resume. One light-output task
 * runs beside them in another thread, and endTasks shuts down both kinds.
 */
#include "NetworkActivity.h"

#include "DeviceControlBackend.h"

#include "DataSupply.h"
#include "Light.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Goes up where an update's thread is started and down in handleFirmwareUpdateTaks when that task
// is released; queued updates are not counted.
int NetworkActivity::s_firmwareUpdateThreadCounter = 0;

// Created on the first call and not deleted here. The object belongs to the thread that makes this
// first call, and signals from the workers are queued to that thread's event loop.
NetworkActivity *NetworkActivity::getInstance()
{
    static NetworkActivity *instance = new NetworkActivity;
    return instance;
}

// Arguments of queued signals are copied between threads through their metatypes, so these are
// registered before a task can be connected.
NetworkActivity::NetworkActivity()
{
    qRegisterMetaType<QMap<quint8, quint8>>("QMap<quint8,quint8>");
    qRegisterMetaType<QList<Light *>>("QList<Light*>");
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
}

// The three data supply writes count as targeted even with an empty target map, so they start at
// once and do not wait in the line of untargeted tasks.
bool NetworkActivity::isTargeted(const QHash<QString, QList<QString>> &targets,
                                 DeviceControlTask::DeviceControlType controlType)
{
    return !targets.isEmpty() || controlType == DeviceControlTask::WRITE_DATASUPPLY_NAME
        || controlType == DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS
        || controlType == DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE;
}

// --------------------------------------------------------------- admission

int NetworkActivity::createDeviceControlTask(const QHash<QString, QList<QString>> &targets,
                                             DeviceControlTask::DeviceType deviceType,
                                             DeviceControlTask::DeviceControlType controlType,
                                             const QList<QString> &categories, int option,
                                             const QHash<QString, QString> &properties, const QString &filePath)
{
    auto *task = new DeviceControlTask(targets, filePath, deviceType, controlType, categories, option, properties);
    const int id = task->getDeviceControlTaskID();
    // Emitted before the new task is connected, so it reaches the earlier tasks but not the new
    // one, which would otherwise be asked to pause for its own addresses.
    emit signalPauseDeviceControl(targets.keys());

    if (isTargeted(targets, controlType)) {
        // The thread is started before the task is stored. This order works because the task's
        // signals arrive here queued, so its end is handled only after this call has put it in the
        // map.
        startDeviceControlTaskThread(task);
        m_targetedTasks.insert(id, task);
    } else {
        // The emptiness test must come before the insert, or the task would see itself and never
        // start. Example: tasks 4 and 5 are both untargeted; 4 finds the map empty and starts, 5
        // is only stored. Until stopDeviceControlTask starts it, 5 has no thread and none of the
        // signal connections.
        if (m_broadcastTasks.isEmpty())
            startDeviceControlTaskThread(task);
        m_broadcastTasks.insert(id, task);
    }

    switch (controlType) {
    case DeviceControlTask::WRITE:
    case DeviceControlTask::WRITE_DATASUPPLY_NAME:
    case DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS:
    case DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE:
    case DeviceControlTask::FIRMWARE_UPDATE:
        break;
    default: {
        // Only the control types that reach this branch are entered in the address lists and the
        // discover states. Writes and firmware updates therefore do not count in isIPListInConfict
        // or isTaskInDiscoverState, and handleNICChange does not cancel them.
        const QStringList addresses = targets.keys();
        m_taskAddressLists.insert(id, addresses);
        for (const QString &address : addresses)
            m_addressTasks[address].append(id);
        m_discoverStates.insert(id, true);
        break;
    }
    }
    return id;
}

void NetworkActivity::startDeviceControlTaskThread(DeviceControlTask *task)
{
    const int id = task->getDeviceControlTaskID();
    const DeviceControlTask::DeviceControlType controlType = task->getDeviceControlOption();
    auto *thread = new QThread;
    m_taskThreads.insert(id, thread);
    task->moveToThread(thread);
    // A reply after its read gave up reaches the map like any read reply;
    // every discovery answer reaches it too.
    if (DeviceControlBackend *backend = DeviceControlBackend::instance(); backend != m_lateReplies) {
        if (m_lateReplies)
            disconnect(m_lateReplies, nullptr, this, nullptr);
        // The backend is remembered so that it is connected once. Connecting it again for each
        // task would deliver every late reply as many times as tasks had been started.
        m_lateReplies = backend;
        connect(backend, &DeviceControlBackend::signalLateReadReply, this, &NetworkActivity::signalReadReply);
        connect(backend, &DeviceControlBackend::signalDiscoveryAnswer, this, &NetworkActivity::signalDiscoveryAnswer);
    }

    connect(thread, &QThread::started, task, &DeviceControlTask::start);
    // Direct connections run these four slots in the emitting thread, so a pause or resume gets
    // through even while the task's own thread is busy inside start() and not processing events.
    connect(this, &NetworkActivity::signalPauseDeviceControl, task, &DeviceControlTask::pause, Qt::DirectConnection);
    connect(this, &NetworkActivity::signalResumeDeviceControl, task, &DeviceControlTask::resume, Qt::DirectConnection);
    connect(this, &NetworkActivity::signalPauseTask, task, &DeviceControlTask::pauseTask, Qt::DirectConnection);
    connect(this, &NetworkActivity::signalResumeTask, task, &DeviceControlTask::resumeTask, Qt::DirectConnection);
    // Queued, never blocking: the GUI thread does not wait for a write job or
    // a held fixture scan, and a task still waiting for its thread gets the
    // request once that thread runs.
    connect(this, &NetworkActivity::signalCancelTask, task, &DeviceControlTask::cancelTask, Qt::QueuedConnection);
    connect(task, &DeviceControlTask::signalReadDevicesStart, this, &NetworkActivity::handleReadingStarted);
    connect(task, &DeviceControlTask::signalDataSupplyNameChanged, this, &NetworkActivity::signalDataSupplyNameChanged);
    connect(task, &DeviceControlTask::signalDataSupplyUniverseChanged, this,
            &NetworkActivity::signalDataSupplyUniverseChanged);
    connect(task, &DeviceControlTask::signalDataSupplyIPChanged, this, &NetworkActivity::signalDataSupplyIPChanged);
    connect(task, &DeviceControlTask::signalUSBReadReply, this, &NetworkActivity::signalUSBReadReply);
    // The thread object deletes itself after it finishes, which is why releaseTask only asks it to
    // quit. endTasks cuts this connection because it deletes the threads itself.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(task, &DeviceControlTask::signalStart, this, &NetworkActivity::signalDeviceControlTaskStart);
    connect(task, &DeviceControlTask::signalDiscoveredHXU, this, &NetworkActivity::signalDiscoveredHXU);
    connect(task, &DeviceControlTask::signalDiscoveredHXUPorts, this, &NetworkActivity::signalDiscoveredHXUPorts);
    connect(task, &DeviceControlTask::signalDiscoveredFixtures, this, &NetworkActivity::signalDiscoveredFixtures);
    connect(task, &DeviceControlTask::signalDiscoveredUSBFixtures, this, &NetworkActivity::signalDiscoveredUSBFixtures);
    connect(task, &DeviceControlTask::signalReadReply, this, &NetworkActivity::signalReadReply);
    connect(task, &DeviceControlTask::signalLog, this, &NetworkActivity::signalLog);
    connect(task, &DeviceControlTask::signalMetrics, this, &NetworkActivity::signalTaskMetrics);
    connect(task, &DeviceControlTask::signalEnd, this, &NetworkActivity::stopDeviceControlTask);
    connect(task, &DeviceControlTask::signalReadDeviceEnd, this, &NetworkActivity::handleSignalReadDeviceEnd);
    connect(task, &DeviceControlTask::signalWriteDeviceEnd, this, &NetworkActivity::handleSignalWriteDeviceEnd);
    connect(task, &DeviceControlTask::signalWriteDeviceUnconfirmed, this,
            &NetworkActivity::signalDeviceWriteUnconfirmed);
    connect(task, &DeviceControlTask::signalWriteNotSent, this, &NetworkActivity::signalDeviceWriteNotSent);
    connect(task, &DeviceControlTask::signalPauseConfirmation, this, &NetworkActivity::handleSignalPauseConfirmation);
    connect(task, &DeviceControlTask::signalTaskStatus, this, &NetworkActivity::signalTaskStatus);
    // Slots are called in the order they were connected, so stopDeviceControlTask has already
    // released the task when listeners hear that the properties changed.
    if (controlType == DeviceControlTask::WRITE || controlType == DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS)
        connect(task, &DeviceControlTask::signalEnd, this, &NetworkActivity::signalPropertiesChangedCompleted);
    if (controlType == DeviceControlTask::FIRMWARE_UPDATE) {
        connect(task, &DeviceControlTask::signalFirmwareUpdateStatus, this,
                &NetworkActivity::signalFirmwareUpdateStatus);
        // The task's signal carries no task id, so the id is captured here and sent along in a
        // second signal for listeners that follow one particular update.
        connect(task, &DeviceControlTask::signalFirmwareUpdateStatus, this,
                [this, id](const QString &status) { emit signalTaskFirmwareUpdateStatus(id, status); });
        connect(task, &DeviceControlTask::signalFirmwareUpdateComplete, this,
                &NetworkActivity::signalFirmwareUpdateComplete);
        connect(task, &DeviceControlTask::signalUpdateFirmwareState, this, &NetworkActivity::signalUpdateFirmwareState);
        connect(task, &DeviceControlTask::signalUpdateFirmwareState, this,
                [this, id](VexaFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &serials) {
                    emit signalTaskUpdateFirmwareState(id, state, serials);
                });
        connect(this, &NetworkActivity::signalCancelFirmwareUpdate, task,
                &DeviceControlTask::handleCancelFirmwareUpdate);
        connect(task, &DeviceControlTask::signalUpdateEnd, this, &NetworkActivity::handleFirmwareUpdateTaks);
        // True once MAX_FIRMWARE_UPDATES threads are counted. The task is then fully connected but
        // its thread stays unstarted, and handleFirmwareUpdateTaks starts it later through
        // m_taskThreads.
        if (s_firmwareUpdateThreadCounter > MAX_FIRMWARE_UPDATES - 1) {
            m_firmwareUpdateQueue.append(id);
            return;
        }
        ++s_firmwareUpdateThreadCounter;
    }
    // Started last: QThread::started is emitted once per run, so the connection to start() and all
    // the others have to exist by then.
    thread->start(QThread::InheritPriority);
}

// Ends a task that the caller has already taken out of its map. Cutting the signals towards the
// task comes first, because the direct pause and resume slots would otherwise still be called on
// an object about to be deleted.
void NetworkActivity::releaseTask(DeviceControlTask *task)
{
    disconnect(this, nullptr, task, nullptr);
    const int id = task->getDeviceControlTaskID();
    QThread *thread = m_taskThreads.value(id);
    // Neither running nor finished means start() was never called, as for a queued firmware
    // update. Such a thread has no event loop that could carry out a deleteLater.
    if (thread && !thread->isRunning() && !thread->isFinished()) {
        // Never started: nothing runs in it, so both go now.
        QCoreApplication::removePostedEvents(task);
        delete task;
        delete thread;
        // Leaves a null entry in place of the deleted thread, so later lookups by this id find
        // nothing to use.
        m_taskThreads.insert(id, nullptr);
        return;
    }
    // The deferred delete is posted before the quit. Qt still carries out pending deferred deletes
    // while a thread finishes, so the task is destroyed in its own thread.
    task->deleteLater();
    if (thread)
        thread->quit();
}

// Updates run in batches: the next ones start only when the whole running batch has ended. If
// MAX_FIRMWARE_UPDATES were 2, five updates would run as 2, 2 and 1. The end of the first only
// lowers the counter to 1; the end of the second brings it to 0, reports three pending and starts
// two. One failure drops everything still queued.
void NetworkActivity::handleFirmwareUpdateTaks(int taskID, bool isSuccess)
{
    emit signalTaskFirmwareUpdateComplete(taskID, isSuccess);
    if (!isSuccess) {
        // The queue is copied and emptied, and the dropped tasks are released, before their
        // failures are announced, so a listener that reacts to the signal finds no stale entries.
        const QList<int> dropped = m_firmwareUpdateQueue;
        m_firmwareUpdateQueue.clear();
        for (const int queued : dropped) {
            if (DeviceControlTask *task = m_targetedTasks.take(queued))
                releaseTask(task);
        }
        // A dropped task never ran: it ends here, as a failed one.
        for (const int queued : dropped)
            emit signalTaskFirmwareUpdateComplete(queued, false);
    }
    // Only the task that ran lowers the counter. The dropped ones above were never counted, so
    // lowering it for them would make it wrong.
    if (DeviceControlTask *task = m_targetedTasks.take(taskID)) {
        releaseTask(task);
        --s_firmwareUpdateThreadCounter;
    }
    if (s_firmwareUpdateThreadCounter != 0)
        return;
    emit signalFirmwareUpdateStatus(QStringLiteral("Status: Check for pending updates. Count of pending devices: %1")
                                        .arg(m_firmwareUpdateQueue.size()));
    while (!m_firmwareUpdateQueue.isEmpty() && s_firmwareUpdateThreadCounter <= MAX_FIRMWARE_UPDATES - 1) {
        const int next = m_firmwareUpdateQueue.takeFirst();
        if (QThread *thread = m_taskThreads.value(next)) {
            thread->start(QThread::InheritPriority);
            ++s_firmwareUpdateThreadCounter;
        }
    }
}

// Handles the end of a task from either map; an id found in neither still clears its states and
// emits the ended signal. For writes the address list is empty, since none was stored for them.
void NetworkActivity::stopDeviceControlTask(int taskID)
{
    // Has to come before resumeDeviceControl, which could otherwise pick the task that just ended
    // as the one to resume.
    m_pausedTasks.remove(taskID);
    const QStringList addresses = m_taskAddressLists.value(taskID);
    if (DeviceControlTask *task = m_targetedTasks.take(taskID)) {
        releaseTask(task);
        resumeDeviceControl(addresses);
    } else if (DeviceControlTask *task = m_broadcastTasks.take(taskID)) {
        releaseTask(task);
        // While untargeted tasks are waiting, the next one starts and no paused task is resumed
        // from here; that happens when the last of them ends.
        if (!m_broadcastTasks.isEmpty()) {
            // The oldest waiting task runs next.
            startDeviceControlTaskThread(m_broadcastTasks.first());
        } else {
            resumeDeviceControl(addresses);
        }
    }
    m_discoverStates.remove(taskID);
    emit signalDeviceControlTaskEnded();
}

// ------------------------------------------------- pause and resume rules

void NetworkActivity::handleSignalPauseConfirmation(int id)
{
    // Recorded only when the task confirms, not when a pause is requested. Until then the task
    // still counts as active in the conflict check.
    m_pausedTasks.insert(id, m_taskAddressLists.value(id));
}

// True when some address in the list also belongs to a task that is not paused. A paused task
// asking about its own list does not conflict with itself, and an empty list never conflicts.
bool NetworkActivity::isIPListInConfict(const QStringList &ipList) const
{
    // Same answer as walking every address list, through the address index.
    for (const QString &address : ipList) {
        const auto holders = m_addressTasks.constFind(address);
        if (holders == m_addressTasks.constEnd())
            continue;
        for (const int id : holders.value()) {
            if (!m_pausedTasks.contains(id))
                return true;
        }
    }
    return false;
}

// Resumes every paused task whose addresses are free, judged by the tasks' own lists; the
// addresses passed in are used only in the last fallback.
void NetworkActivity::resumeDeviceControl(const QList<QString> &addresses)
{
    if (m_pausedTasks.isEmpty())
        return;
    bool resumed = false;
    const QList<int> paused = m_pausedTasks.keys();
    // Highest id first, over a copy of the keys because the map shrinks in the loop. Example:
    // tasks 3 and 5 are paused on the same address and nobody else holds it. Task 5 is resumed and
    // removed, which makes it active again, so 3 now conflicts with it and stays paused.
    for (auto it = paused.crbegin(); it != paused.crend(); ++it) {
        const int id = *it;
        if (isIPListInConfict(m_pausedTasks.value(id)))
            continue;
        qInfo().noquote() << QStringLiteral("Read Task resumed. Task ID : %1").arg(id);
        emit signalResumeTask(id);
        m_pausedTasks.remove(id);
        resumed = true;
    }
    if (resumed)
        return;
    // Reached when every paused task conflicts. With two or more, the one with the highest id is
    // resumed regardless of the conflict, so that work goes on.
    if (m_pausedTasks.size() >= 2) {
        const int id = m_pausedTasks.lastKey();
        emit signalResumeTask(id);
        qInfo().noquote() << QStringLiteral("Read Task resumed after BC. Task ID : %1").arg(id);
        m_pausedTasks.remove(id);
    } else if (m_pausedTasks.size() == 1) {
        qDebug().noquote() << QStringLiteral("Read Task resumed after all with signal resume IP. Task ID : %1")
                                  .arg(m_pausedTasks.firstKey());
        // With a single paused task the request goes out by address instead of by id, and its
        // entry stays in m_pausedTasks.
        emit signalResumeDeviceControl(addresses);
    }
}

bool NetworkActivity::isTaskInDiscoverState(const QString &address)
{
    // Only tasks not yet reading have a true state; ended ones have none.
    for (auto it = m_discoverStates.cbegin(); it != m_discoverStates.cend(); ++it) {
        if (!it.value())
            continue;
        const QStringList list = m_taskAddressLists.value(it.key());
        // An empty list belongs to an untargeted task, which is taken to cover every address.
        if (list.isEmpty() || list.contains(address))
            return true;
    }
    return false;
}

void NetworkActivity::handleReadingStarted(int deviceControlTaskId)
{
    m_discoverStates.insert(deviceControlTaskId, false);
}

void NetworkActivity::handleSignalReadDeviceEnd(QString serialNumber)
{
    emit signalDeviceReadEnd(serialNumber, 2);
}

void NetworkActivity::handleSignalWriteDeviceEnd(QString serialNumber)
{
    emit signalDeviceWriteEnd(serialNumber, 2);
}

void NetworkActivity::pauseTask(int taskID)
{
    emit signalPauseTask(taskID);
}

// Leaves m_pausedTasks as it is; only resumeDeviceControl and the end of a task take entries out.
void NetworkActivity::resumeTask(int taskID)
{
    emit signalResumeTask(taskID);
}

void NetworkActivity::cancelTask(int taskID)
{
    emit signalCancelTask(taskID);
}

// Counts the running untargeted task together with those waiting behind it.
int NetworkActivity::getBroadcastTaskCount() const
{
    return int(m_broadcastTasks.size());
}

void NetworkActivity::pauseDeviceControl(const QList<QString> &addresses)
{
    emit signalPauseDeviceControl(addresses);
}

void NetworkActivity::handleNICChange()
{
    const QList<int> ids = m_taskAddressLists.keys();
    for (const int id : ids)
        emit signalCancelTask(id);
}

// Each known address list chooses between pause and resume, but the pause signal then goes to
// every connected task, not just to the one being checked. A null selection changes nothing.
void NetworkActivity::handleSelectedDataSupplysChanged(DataSupply *selectedDataSupplys)
{
    if (!selectedDataSupplys)
        return;
    const QStringList list{selectedDataSupplys->getIPAddress()};
    const QList<int> ids = m_taskAddressLists.keys();
    for (const int id : ids) {
        if (m_taskAddressLists.value(id).contains(list.first()))
            pauseDeviceControl(list);
        else
            resumeDeviceControl(list);
    }
}

void NetworkActivity::handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                                QStringList serialNumberList)
{
    // Only the finished state matters here: each updated serial number is then announced with the
    // same signal as the end of a read.
    if (state != VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED)
        return;
    for (const QString &serial : std::as_const(serialNumberList))
        emit signalDeviceReadEnd(serial, 2);
}

QList<int> NetworkActivity::pausedTaskIds() const
{
    return m_pausedTasks.keys();
}

bool NetworkActivity::isTaskRunning(int taskID) const
{
    // The task maps are asked first because m_taskThreads can still hold an entry for a task that
    // has ended. An untargeted task waiting for its turn has no thread yet and gives false.
    if (!m_targetedTasks.contains(taskID) && !m_broadcastTasks.contains(taskID))
        return false;
    const QThread *thread = m_taskThreads.value(taskID);
    return thread && thread->isRunning();
}

// -------------------------------------------------------------- light task

void NetworkActivity::createLightControlTask()
{
    // A second light task would send to the same targets, so the call does nothing until
    // stopLightControlTask has cleared the pointer.
    if (m_lightTask)
        return;
    auto *task = new LightControlTask(LightControlTask::SEND_LIGHT_DATA);
    connect(this, &NetworkActivity::signalToggleLightOutput, task, &LightControlTask::handleToggleLightOutput);
    startLightControlTaskThread(task);
}

void NetworkActivity::startLightControlTaskThread(LightControlTask *task)
{
    const int id = task->getLightControlTaskID();
    auto *thread = new QThread;
    m_lightTaskThreads.insert(id, thread);
    task->moveToThread(thread);
    m_lightTask = task;

    connect(thread, &QThread::started, task, &LightControlTask::start);
    // Pause and resume run directly in the emitting thread and do not wait for the light thread.
    // The frame and selection slots below are queued to the light thread and handled there in the
    // order they were emitted.
    connect(this, &NetworkActivity::signalPauseLightControl, task, &LightControlTask::pause, Qt::DirectConnection);
    connect(this, &NetworkActivity::signalResumeLightControl, task, &LightControlTask::resume, Qt::DirectConnection);
    connect(this, &NetworkActivity::forwardActivePageIndex, task, &LightControlTask::handleActivePageIndex);
    connect(this, &NetworkActivity::forwardOutputInterfaceForLightOutput, task,
            &LightControlTask::handleOutputInterfaceForLightOutput);
    connect(this, &NetworkActivity::forwardSelectedFixturesForLightOutput, task,
            &LightControlTask::handleSelectedFixturesForLightOutput);
    connect(this, &NetworkActivity::forwardDeselectedFixturesForLightOutput, task,
            &LightControlTask::handleDeselectedFixturesForLightOutput);
    connect(this, &NetworkActivity::forwardFrameDataForLightOutput, task,
            &LightControlTask::handleFrameDataForLightOutput);
    connect(this, &NetworkActivity::forwardSendDmxFrame, task, &LightControlTask::handleSendDmxFrame);
    connect(this, &NetworkActivity::forwardSendPortOutFrames, task, &LightControlTask::handleSendPortOutFrames);
    connect(this, &NetworkActivity::forwardSendBufferByUSBPortIndex, task,
            &LightControlTask::handleSendBufferByUSBPortIndex);
    connect(task, &LightControlTask::signalStart, this, &NetworkActivity::signalLightControlTaskStart);
    connect(task, &LightControlTask::signalLog, this, &NetworkActivity::signalLog);
    connect(task, &LightControlTask::signalTaskStatus, this, &NetworkActivity::signalTaskStatus);

    thread->start(QThread::InheritPriority);
}

void NetworkActivity::stopLightControlTask()
{
    LightControlTask *task = m_lightTask;
    if (!task)
        return;
    // Cleared and disconnected first, so no new frames are queued. Those already posted are still
    // handled, since the delete below is posted behind them.
    m_lightTask = nullptr;
    disconnect(this, nullptr, task, nullptr);
    QThread *thread = m_lightTaskThreads.take(task->getLightControlTaskID());
    if (thread && thread->isRunning()) {
        // The task and its timers go in their own thread; nothing is sent after.
        QMetaObject::invokeMethod(
            task, [task] { delete task; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
    } else {
        delete task;
    }
    delete thread;
}

// Returns true when every device thread has ended within waitMs. The light task is stopped before
// that time starts to count, and its stop waits without a limit.
bool NetworkActivity::endTasks(int waitMs)
{
    if (m_lightTask)
        stopLightControlTask();
    const QList<DeviceControlTask *> tasks = m_targetedTasks.values() + m_broadcastTasks.values();
    // A signal already queued is still delivered after a disconnect. With the maps empty, its
    // handler finds no task to release a second time.
    m_targetedTasks.clear();
    m_broadcastTasks.clear();
    m_firmwareUpdateQueue.clear();
    QList<QThread *> running;
    for (DeviceControlTask *task : tasks) {
        const int id = task->getDeviceControlTaskID();
        disconnect(this, nullptr, task, nullptr);
        disconnect(task, nullptr, this, nullptr);
        QThread *thread = m_taskThreads.take(id);
        if (!thread || (!thread->isRunning() && !thread->isFinished())) {
            QCoreApplication::removePostedEvents(task);
            delete task;
            delete thread;
            continue;
        }
        // The task goes in its own thread once the job has given up.
        disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // Posted straight to the task, since the connection that carries signalCancelTask was cut
        // above.
        QMetaObject::invokeMethod(
            task, [task, id] { task->cancelTask(id); }, Qt::QueuedConnection);
        task->deleteLater();
        thread->quit();
        running << thread;
    }
    bool ended = true;
    // One deadline is shared by all threads. With waitMs 3000, a first thread that takes 2000
    // leaves 1000 for all the others together.
    const QDeadlineTimer deadline(waitMs);
    for (QThread *thread : std::as_const(running)) {
        if (thread->wait(deadline))
            delete thread;
        else
            ended = false;
    }
    return ended;
}

// The state is not stored here, so a light task created later does not learn of an earlier toggle.
void NetworkActivity::toggleLightOutput(bool on)
{
    emit signalToggleLightOutput(on);
}
