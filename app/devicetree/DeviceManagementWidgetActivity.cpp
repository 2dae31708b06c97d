// The device dock's activity monitor: task rows from the task layer's start,
// progress and status signals, the row buttons, and the removal of finished
// rows.
#include "DeviceManagementWidget.h"

#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "ActivityMonitorViewDelegate.h"
#include "NetworkActivity.h"
#include "dictionary/TimeScale.h"

#include <QDateTime>
#include <QDebug>
#include <QTreeView>

namespace {
// Passed through TimeScale before it reaches a timer, whereas the age below is compared with clock
// seconds that are not scaled. The two can therefore disagree, and taskDone has to cope with a
// timer that fires before a row is old enough.
constexpr int kRemovalDelayMs = 3000;
constexpr qint64 kRemovalAgeSeconds = 2;

// Whole seconds, so ages worked out from it are whole numbers too.
qint64 systemClock()
{
    return QDateTime::currentSecsSinceEpoch();
}

// One clock for all widgets in the process, not one for each. queueTaskForRemoval stamps entries
// with it and taskDone measures their age with it, so swapping it while rows are queued mixes two
// time bases.
DeviceManagementWidget::Clock s_clock = &systemClock;

// Each prefix ends in a space because startActivityTask joins the device word directly to it.
// retitleEndedUpdate also uses the firmware prefix to recognise and cut the title, so both must
// keep getting it from here.
QString taskPrefix(DeviceControlTask::DeviceControlType type)
{
    switch (type) {
    case DeviceControlTask::DISCOVER:
        return QStringLiteral("Discovering ");
    case DeviceControlTask::DISCOVER_AND_READ:
        return QStringLiteral("Discovering and reading ");
    case DeviceControlTask::READ:
        return QStringLiteral("Reading from ");
    case DeviceControlTask::WRITE:
        return QStringLiteral("Writing to ");
    case DeviceControlTask::FIRMWARE_UPDATE:
        return QStringLiteral("Firmware update in progress on ");
    default:
        return {};
    }
}

QString deviceWord(DeviceControlTask::DeviceType type)
{
    switch (type) {
    case DeviceControlTask::ALL:
        return QStringLiteral("all devices");
    case DeviceControlTask::CONTROLLER:
        return QStringLiteral("controllers");
    case DeviceControlTask::HXU:
        return QStringLiteral("HXU devices");
    case DeviceControlTask::FIXTURE:
    case DeviceControlTask::USB_FIXTURE:
        return QStringLiteral("fixtures");
    default:
        return {};
    }
}

QString devices(int count)
{
    return count == 1 ? QStringLiteral("device") : QStringLiteral("devices");
}

// Reading with count 3 and remaining 1 gives "Reading from 3 devices. 1 device remaining." A
// firmware update has no case here, so its progress text is empty and handleActivityMetrics blanks
// the row's description.
QString progressText(DeviceControlTask::DeviceControlType type, int count, int remaining)
{
    switch (type) {
    case DeviceControlTask::DISCOVER:
        return QStringLiteral("Discovered %1 %2").arg(count).arg(devices(count));
    case DeviceControlTask::DISCOVER_AND_READ:
        return QStringLiteral("Discovering and reading (%1 %2)").arg(count).arg(devices(count));
    case DeviceControlTask::READ:
        return QStringLiteral("Reading from %1 %2. %3 %4 remaining.")
            .arg(count)
            .arg(devices(count))
            .arg(remaining)
            .arg(devices(remaining));
    case DeviceControlTask::WRITE:
        return QStringLiteral("Writing to %1 %2.").arg(count).arg(devices(count));
    default:
        return {};
    }
}

// The sub-row of that kind under a task row, made running when missing.
ActivityMonitorItem *findOrAddSubTask(ActivityMonitorModel *model, ActivityMonitorItem *task,
                                      DeviceControlTask::DeviceType deviceType,
                                      DeviceControlTask::DeviceControlType taskType, const QString &title)
{
    // The pair of device type and task type is the key, so a repeated status finds the row it made
    // before. The title is applied only to a new row; callers that want it on an existing one set
    // it again themselves.
    ActivityMonitorItem *sub = task->getTask(deviceType, taskType);
    if (!sub) {
        sub = model->appendItem(title, ActivityMonitorItem::SUB_TASK, task);
        sub->setTitle(title);
        sub->setDeviceType(deviceType);
        sub->setTaskType(taskType);
        sub->setTaskState(ActivityMonitorItem::RUNNING);
    }
    return sub;
}

// Steps in any state but RUNNING are left alone, so a step already marked as an error is not
// turned into a complete one when the next step begins.
void completeIfRunning(ActivityMonitorItem *task, DeviceControlTask::DeviceType deviceType,
                       DeviceControlTask::DeviceControlType taskType)
{
    ActivityMonitorItem *sub = task->getTask(deviceType, taskType);
    if (sub && sub->getTaskState() == ActivityMonitorItem::RUNNING)
        sub->setTaskState(ActivityMonitorItem::COMPLETE);
}

// A firmware-update row that has ended says how, not "in progress".
void retitleEndedUpdate(ActivityMonitorItem *task)
{
    // The prefix test also makes a second call harmless, since an already changed title no longer
    // starts with the running text. "Firmware update in progress on HXU devices" becomes "Firmware
    // update complete on HXU devices"; the part after the prefix is kept.
    const QString running = taskPrefix(DeviceControlTask::FIRMWARE_UPDATE);
    if (task->getTaskType() != DeviceControlTask::FIRMWARE_UPDATE || !task->getTitle().startsWith(running))
        return;
    QString ended;
    if (task->getTaskState() == ActivityMonitorItem::COMPLETE)
        ended = QStringLiteral("Firmware update complete on ");
    else if (task->getTaskState() == ActivityMonitorItem::ERROR_STATE)
        ended = QStringLiteral("Firmware update failed on ");
    else
        return;
    task->setTitle(ended + task->getTitle().mid(running.size()));
}

} // namespace

void DeviceManagementWidget::setClock(Clock clock)
{
    // A null clock puts the system clock back, so s_clock can be called without a check.
    s_clock = clock ? clock : &systemClock;
}

void DeviceManagementWidget::initializeConnections(ActivityMonitorViewDelegate *delegate)
{
    // Call this once per delegate. These are plain connections, so a second call would deliver
    // each click twice, and a pause would be followed at once by a resume.
    connect(delegate, &ActivityMonitorViewDelegate::itemCommandButtonClicked, this,
            &DeviceManagementWidget::onActivityMonitorItemCommandButtonClicked);
    connect(delegate, &ActivityMonitorViewDelegate::itemCancelButtonClicked, this,
            &DeviceManagementWidget::onActivityMonitorCancelButtonClicked);
}

void DeviceManagementWidget::refreshActivityView()
{
    // Resetting the view forgets which rows were expanded, so the state is put back from the
    // model's flag right afterwards.
    m_activityTree->reset();
    if (m_activityModel->isActivityMonitorExpanded())
        m_activityTree->expandAll();
    else
        m_activityTree->collapseAll();
    m_activityTree->updateGeometry();
    m_activityTree->viewport()->update();
}

void DeviceManagementWidget::expandActivityIfFlagged()
{
    // This opens rows added since the last call but does not collapse anything or reset the view,
    // which makes it cheap enough to run after each progress or status signal.
    if (m_activityModel->isActivityMonitorExpanded())
        m_activityTree->expandAll();
    m_activityTree->viewport()->update();
}

void DeviceManagementWidget::showActivityMonitor()
{
    m_activityTree->show();
    refreshActivityView();
}

void DeviceManagementWidget::startActivityTask(int taskNumber, DeviceControlTask::DeviceControlType taskType,
                                               DeviceControlTask::DeviceType deviceType)
{
    // A repeated start for a number that still has a row is ignored. Two rows with one number
    // would leave findTaskId, which the progress and status handlers depend on, with an ambiguous
    // answer.
    if (m_activityModel->findTaskId(taskNumber))
        return;
    const QString title = taskPrefix(taskType) + deviceWord(deviceType);
    ActivityMonitorItem *task = m_activityModel->appendItem(title, ActivityMonitorItem::TASK);
    task->setTaskId(taskNumber);
    task->setTaskType(taskType);
    task->setTitle(title);
    m_activityTree->viewport()->update();
}

void DeviceManagementWidget::startActivityTaskForLightControl(LightControlTask::LightControlType type,
                                                              QList<QString> addresses)
{
    Q_UNUSED(addresses)
    if (m_activityModel->findTaskId(0))
        return;
    QString title;
    if (type == LightControlTask::SEND_LIGHT_DATA)
        title = QStringLiteral("Light data with DMX Frames is sent.");
    else if (type == LightControlTask::IDENTIFY_LIGHT)
        title = QStringLiteral("Light data with Identify Packets is sent.");
    ActivityMonitorItem *task = m_activityModel->appendItem(title, ActivityMonitorItem::TASK);
    // Light control jobs all share id 0. While such a row exists, another start of either type
    // adds nothing and the first title stays.
    task->setTaskId(0);
    task->setDescription(QString());
    task->setTitle(title);
    m_activityTree->viewport()->update();
}

void DeviceManagementWidget::handleActivityMetrics(int taskNumber, int deviceCount, int remaining, int, int)
{
    if (ActivityMonitorItem *task = m_activityModel->findTaskId(taskNumber)) {
        // A zero timestamp means no progress has been seen yet, so the start time is taken at the
        // first metrics signal and not when the row is added.
        if (task->getStartTimestamp() == 0)
            task->setStartTimestamp();
        task->setDescription(progressText(task->getTaskType(), deviceCount, remaining));
        m_activityTree->viewport()->update();
    } else {
        qDebug() << "WARNING: Network activity task ID:" << taskNumber << "not found!";
    }
    expandActivityIfFlagged();
}

void DeviceManagementWidget::handleTaskStatus(int taskNumber, const QString &status)
{
    // The first matching branch decides, and matching is case sensitive. The tests on how a status
    // begins come before the loose searches for words such as "Read", because the detail that
    // follows a failure text might contain those words as well.
    if (ActivityMonitorItem *task = m_activityModel->findTaskId(taskNumber)) {
        if (status.startsWith(QLatin1String("Not started"))) {
            // A task whose thread could not start: what is missing, under its row.
            task->setDescription(status);
            failTask(task);
        } else if (status.startsWith(QLatin1String("Fixture replies refused"))) {
            // Why a supply shows no fixtures, under the task; it then ends in error.
            const QString title = QStringLiteral("Discovering fixture devices");
            // A step added by this call starts as RUNNING and is turned into an error at once. The
            // error then survives the later completeIfRunning calls.
            findOrAddSubTask(m_activityModel, task, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER, title)
                ->setTaskState(ActivityMonitorItem::ERROR_STATE);
            // Reasons accumulate instead of replacing each other: with "A" already shown, a new
            // status "B" gives "A; B".
            const QString earlier = task->getDescription();
            task->setDescription(earlier.isEmpty() ? status : earlier + QStringLiteral("; ") + status);
        } else if (status.startsWith(QLatin1String("Property read failed"))) {
            // Which device did not answer a read, under the task; it then ends in error.
            findOrAddSubTask(m_activityModel, task, DeviceControlTask::ALL, DeviceControlTask::READ,
                             QStringLiteral("Reading device properties"))
                ->setTaskState(ActivityMonitorItem::ERROR_STATE);
            const QString earlier = task->getDescription();
            task->setDescription(earlier.isEmpty() ? status : earlier + QStringLiteral("; ") + status);
        } else if (status.contains(QLatin1String("Discovering Ethernet Devices"))) {
            task->setInDiscoveryState(true);
            const QString title = QStringLiteral("Discovering power data supply devices");
            findOrAddSubTask(m_activityModel, task, DeviceControlTask::HXU, DeviceControlTask::DISCOVER, title)
                ->setTitle(title);
        } else if (status.contains(QLatin1String("Discovered Lights"))) {
            task->setInDiscoveryState(true);
            const QString title = QStringLiteral("Discovering fixture devices");
            findOrAddSubTask(m_activityModel, task, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER, title)
                ->setTitle(title);
            // Lights being reported means the supply search is over, so that step is closed here;
            // no separate status ends it.
            completeIfRunning(task, DeviceControlTask::HXU, DeviceControlTask::DISCOVER);
        } else if (status.contains(QLatin1String("Read"))) {
            task->setInDiscoveryState(false);
            findOrAddSubTask(m_activityModel, task, DeviceControlTask::ALL, DeviceControlTask::READ,
                             QStringLiteral("Reading device properties"));
            completeIfRunning(task, DeviceControlTask::HXU, DeviceControlTask::DISCOVER);
            completeIfRunning(task, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER);
        } else if (status == QLatin1String("Cancelled")) {
            cancelledTask(task);
        } else if (status.contains(QLatin1String("Ended"))) {
            // A plain end clears the description and may queue the row for removal, while an error
            // leaves the row in place until the user dismisses it with its command button.
            if (status.contains(QLatin1String("ERROR")))
                failTask(task);
            else
                handleTaskEnd(taskNumber);
            // This must follow the state change, because the new title is chosen from the state.
            // The task pointer is still valid here, since ending a task only queues it and the
            // deletion waits for a timer.
            retitleEndedUpdate(task);
        }
        m_activityTree->viewport()->update();
    }
    expandActivityIfFlagged();
}

// A step still running when its task fails (a cancelled discovery) fails
// with it: no sub-row keeps its spinner.
void DeviceManagementWidget::failTask(ActivityMonitorItem *task)
{
    // Steps that already completed keep their mark; the task itself becomes an error even when it
    // has no steps. Nothing is queued for removal here.
    for (int i = 0; i < task->childCount(); ++i) {
        ActivityMonitorItem *step = task->child(i);
        if (step && step->getTaskState() == ActivityMonitorItem::RUNNING)
            step->setTaskState(ActivityMonitorItem::ERROR_STATE);
    }
    task->setTaskState(ActivityMonitorItem::ERROR_STATE);
}

// A job the user cancelled says so; its steps end without error marks and
// the row goes as a complete one does.
void DeviceManagementWidget::cancelledTask(ActivityMonitorItem *task)
{
    // Without steps there is nothing to settle, so the state is set directly. With steps,
    // endChildTasks runs and the resulting task state is read back below, because only a COMPLETE
    // row may be queued.
    if (task->childCount() == 0)
        task->setTaskState(ActivityMonitorItem::COMPLETE);
    else
        task->endChildTasks();
    task->setDescription(QStringLiteral("Cancelled"));
    if (task->getTaskState() == ActivityMonitorItem::COMPLETE)
        queueTaskForRemoval(task);
}

void DeviceManagementWidget::handleTaskEnd(int taskNumber)
{
    ActivityMonitorItem *task = m_activityModel->findTaskId(taskNumber);
    if (!task)
        return;
    // The last progress text, such as a count of remaining devices, would be out of date on an
    // ended row.
    task->setDescription(QString());
    if (task->childCount() == 0)
        task->setTaskState(ActivityMonitorItem::COMPLETE);
    else
        task->endChildTasks();
    if (task->getTaskState() == ActivityMonitorItem::COMPLETE)
        queueTaskForRemoval(task);
}

void DeviceManagementWidget::queueTaskForRemoval(ActivityMonitorItem *task)
{
    task->setFinished();
    // The queue holds plain pointers that it does not own, so whoever deletes a task must take its
    // entries out first, as removeActivityTask does.
    m_removalQueue.append({task, s_clock()});
    QTimer::singleShot(TimeScale::scaled(kRemovalDelayMs), this, &DeviceManagementWidget::taskDone);
}

void DeviceManagementWidget::removeActivityTask(ActivityMonitorItem *task)
{
    // Every entry for this task goes, since one left behind would point to a deleted item at the
    // next taskDone. Walking from the end keeps the remaining indexes right as entries are
    // removed.
    for (int i = m_removalQueue.size() - 1; i >= 0; --i) {
        if (m_removalQueue.at(i).first == task)
            m_removalQueue.removeAt(i);
    }
    // The task leaves the model before it is deleted, and the view is reset afterwards so that it
    // drops indexes to the old rows.
    m_activityModel->removeTask(task);
    delete task; // with its sub-rows
    refreshActivityView();
}

void DeviceManagementWidget::taskDone()
{
    const qint64 now = s_clock();
    // Due tasks are collected first because removeActivityTask edits m_removalQueue, which must
    // not change while it is being iterated. The comparison is strict: a row queued at second 100
    // stays at 102 and goes at 103.
    QList<ActivityMonitorItem *> due;
    for (const auto &entry : std::as_const(m_removalQueue)) {
        // A task that ended twice is queued twice: remove it once.
        if (now - entry.second > kRemovalAgeSeconds && !due.contains(entry.first))
            due.append(entry.first);
    }
    for (ActivityMonitorItem *task : std::as_const(due))
        removeActivityTask(task);
    // Rows not yet old enough (the timer follows the time scale, their age the
    // clock) are looked at again, so the last row of a run goes too.
    if (!m_removalQueue.isEmpty())
        QTimer::singleShot(TimeScale::scaled(kRemovalDelayMs), this, &DeviceManagementWidget::taskDone);
    expandActivityIfFlagged();
    // With the last row gone the monitor returns to expanded, so the next task is visible even if
    // the user had collapsed the list before.
    if (m_activityModel->getTitleItem()->childCount() == 0) {
        m_removalQueue.clear();
        m_activityModel->setActivityMonitorExpanded(true);
    }
}

void DeviceManagementWidget::onActivityMonitorItemCommandButtonClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    ActivityMonitorItem *item = m_activityModel->getItem(index);
    switch (item->getItemType()) {
    case ActivityMonitorItem::TITLE:
        // The view's real state decides the toggle, and the model's flag is then updated to match.
        // Without that, the next refresh would undo the user's click.
        if (m_activityTree->isExpanded(index)) {
            m_activityTree->collapse(index);
            m_activityModel->setActivityMonitorExpanded(false);
        } else {
            m_activityTree->expandAll();
            m_activityModel->setActivityMonitorExpanded(true);
        }
        break;
    case ActivityMonitorItem::TASK:
        switch (item->getTaskState()) {
        case ActivityMonitorItem::RUNNING:
            // Write tasks can be neither paused nor resumed, so the button has no effect on them
            // while they run.
            if (item->getTaskType() != DeviceControlTask::WRITE) {
                item->setTaskState(ActivityMonitorItem::PAUSED_BY_USER);
                m_networkActivity->pauseTask(item->getTaskId());
            }
            break;
        case ActivityMonitorItem::PAUSED_BY_USER:
            if (item->getTaskType() != DeviceControlTask::WRITE) {
                item->setTaskState(ActivityMonitorItem::RUNNING);
                m_networkActivity->resumeTask(item->getTaskId());
            }
            break;
        case ActivityMonitorItem::ERROR_STATE:
            // The item is deleted by this call and the index no longer refers to a live row, so
            // nothing after this may use either of them. The code below touches just the model and
            // the view.
            removeActivityTask(item);
            expandActivityIfFlagged();
            if (m_activityModel->getTitleItem()->childCount() == 0)
                m_activityModel->setActivityMonitorExpanded(true);
            break;
        default:
            break;
        }
        m_activityTree->viewport()->update();
        break;
    default:
        break;
    }
}

void DeviceManagementWidget::onActivityMonitorCancelButtonClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    ActivityMonitorItem *item = m_activityModel->getItem(index);
    // The row keeps its state here. It changes when a status such as "Cancelled" arrives in
    // handleTaskStatus.
    if (item->getItemType() == ActivityMonitorItem::TASK || item->getItemType() == ActivityMonitorItem::SUB_TASK)
        m_networkActivity->cancelTask(item->getTaskId());
}
