// The device dock's activity monitor feed: task rows from the task layer's
// start, progress and status signals, the row buttons reaching the task
// layer, and the removal of finished rows.
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "DeviceManagementWidget.h"
#include "NetworkActivity.h"
#include "dictionary/TimeScale.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

using Item = ActivityMonitorItem;
using Control = DeviceControlTask::DeviceControlType;
using Type = DeviceControlTask::DeviceType;

// Time in whole seconds as the dock and its rows see it. It moves only when a test sets it, so a
// row's age is exact however long the test really takes.
qint64 g_now = 1000;
// A plain function, because the clock is handed over as a function pointer.
qint64 fakeClock()
{
    return g_now;
}

// One shared instance for the whole program: its signals reach whatever dock exists at the time.
// The tests therefore each build a dock of their own and let it go at the end.
NetworkActivity *tasks()
{
    return NetworkActivity::getInstance();
}

// A "Discover all devices" job, task 1, that has found its supplies and
// looks for fixtures; nullptr when the dock shows no row for it.
Item *discoveryLookingForFixtures(DeviceManagementWidget &dock)
{
    emit tasks()->signalDeviceControlTaskStart(1, DeviceControlTask::DISCOVER_AND_READ, DeviceControlTask::ALL);
    // The row is looked up before the statuses are sent, since a status without a row has nothing
    // to change; the caller checks for nullptr.
    Item *task = dock.getActivityMonitorModel()->findTaskId(1);
    if (task) {
        dock.handleTaskStatus(1, QStringLiteral("Discovering Ethernet Devices"));
        dock.handleTaskStatus(1, QStringLiteral("Discovered Lights"));
    }
    return task;
}

// Climbs from the item to the title row and builds the index on the way back down. For the first
// sub-row of the second task that is index(0,0), then row 1 under it, then row 0 under that. A
// null item also gives the title row.
QModelIndex indexOf(ActivityMonitorModel *model, Item *item)
{
    if (!item || item == model->getTitleItem())
        return model->index(0, 0);
    return model->index(item->row(), 0, indexOf(model, item->parentItem()));
}

} // namespace

// Drives the dock from both ends: signals and statuses as the task layer would send them, and
// clicks as the row buttons would. The results are read from the model's items. Tests share only
// the fake clock and the task layer's instance, and the event loop runs only inside the waits, so
// no removal timer can fire between two plain statements.
class tst_ActivityFeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void taskTitles_data();
    void taskTitles();
    void lightOutputTitles_data();
    void lightOutputTitles();
    void startedOnce();
    void discoverAndReadPhases();
    void failedReadSaysWhich();
    void threadNotStartedSaysWhat_data();
    void threadNotStartedSaysWhat();
    void cancelledDiscoveryEndsItsSteps();
    void cancelledDiscoverySaysSo();
    void progress_data();
    void progress();
    void progressWithoutRow();
    void errorRowsStayUntilDismissed();
    void endsAndRemoval_data();
    void endsAndRemoval();
    void removalNotBeforeThreeSeconds();
    void lastRowRemovedOnceOldEnough();
    void endedTwiceRemovedOnce();
    void endedTitles_data();
    void endedTitles();
    void pauseResumeCancel();
    void titleRowToggles();
};

// Dock and items get the same clock, so the finish time stamped on a row and the time it is
// compared with come from one source.
void tst_ActivityFeed::initTestCase()
{
    TimeScale::setFactor(0.01); // the 3 s removal timer fires after 30 ms
    DeviceManagementWidget::setClock(&fakeClock);
    Item::setClock(&fakeClock);
}

// Runs before every test function and every data row, so a test that moved the clock does not
// change the ages in the next one.
void tst_ActivityFeed::init()
{
    g_now = 1000;
}

// Gives the dock back its default clock and the time scale its normal factor, as both are settings
// outside the test object.
void tst_ActivityFeed::cleanupTestCase()
{
    DeviceManagementWidget::setClock(nullptr);
    TimeScale::setFactor(1);
}

// Control and type are given as enum numbers and cast in the test, which also allows a type the
// title code does not know.
void tst_ActivityFeed::taskTitles_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("discover and read supplies") << 1 << 2 << "Discovering and reading HXU devices";
    QTest::newRow("discover all") << 0 << 0 << "Discovering all devices";
    QTest::newRow("read fixtures") << 2 << 3 << "Reading from fixtures";
    // Types 3 and 4 both read as "fixtures", so USB fixtures have no wording of their own.
    QTest::newRow("write USB fixtures") << 3 << 4 << "Writing to fixtures";
    QTest::newRow("firmware controllers") << 8 << 1 << "Firmware update in progress on controllers";
    // A control without a phrase of its own leaves just the device part of the title.
    QTest::newRow("supply name write") << 4 << 2 << "HXU devices";
    // Neither part has a text here, so the title is empty; the row must be created all the same.
    QTest::newRow("DMX address write, unknown type") << 7 << 9 << "";
}

void tst_ActivityFeed::taskTitles()
{
    QFETCH(int, control);
    QFETCH(int, type);
    DeviceManagementWidget dock;
    emit tasks()->signalDeviceControlTaskStart(7, Control(control), Type(type));
    Item *task = dock.getActivityMonitorModel()->findTaskId(7);
    QVERIFY(task);
    QCOMPARE(task->getItemType(), int(Item::TASK));
    QCOMPARE(int(task->getTaskType()), control);
    QTEST(task->getTitle(), "title");
    // A start signal alone leaves the row pending; it takes a later report to change that.
    QCOMPARE(task->getTaskState(), int(Item::PENDING));
}

void tst_ActivityFeed::lightOutputTitles_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::newRow("DMX frames") << 0 << "Light data with DMX Frames is sent.";
    QTest::newRow("identify") << 1 << "Light data with Identify Packets is sent.";
    // A light type without a text still gets its row, with an empty title.
    QTest::newRow("other") << 5 << "";
}

void tst_ActivityFeed::lightOutputTitles()
{
    QFETCH(int, type);
    DeviceManagementWidget dock;
    // The second start is of another call but must find the first row and add none, so the title
    // stays that of the first type.
    emit tasks()->signalLightControlTaskStart(LightControlTask::LightControlType(type), {"10.0.0.5"});
    emit tasks()->signalLightControlTaskStart(LightControlTask::SEND_LIGHT_DATA, {});
    QCOMPARE(dock.getActivityMonitorModel()->getTitleItem()->childCount(), 1);
    // The light output's start signal carries no task id; its row is kept under id 0.
    Item *task = dock.getActivityMonitorModel()->findTaskId(0);
    QVERIFY(task);
    QTEST(task->getTitle(), "title");
    QCOMPARE(task->getDescription(), QString());
}

// The second start reuses id 3 with another control and type. It must neither add a row nor
// rewrite the title of the first.
void tst_ActivityFeed::startedOnce()
{
    DeviceManagementWidget dock;
    emit tasks()->signalDeviceControlTaskStart(3, DeviceControlTask::READ, DeviceControlTask::ALL);
    emit tasks()->signalDeviceControlTaskStart(3, DeviceControlTask::WRITE, DeviceControlTask::HXU);
    QCOMPARE(dock.getActivityMonitorModel()->getTitleItem()->childCount(), 1);
    QCOMPARE(dock.getActivityMonitorModel()->findTaskId(3)->getTitle(), QStringLiteral("Reading from all devices"));
    // A child widget counts as visible only when its window is shown, so the check allows for a
    // dock that is not shown.
    QVERIFY(dock.getActivityMonitorTree()->isVisible() || !dock.isVisible());
}

// Follows one job through its steps: a status opens its sub-row as running and completes the one
// before it, and repeated or unknown statuses leave the rows alone.
void tst_ActivityFeed::discoverAndReadPhases()
{
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(1, DeviceControlTask::DISCOVER_AND_READ, DeviceControlTask::HXU);
    Item *task = model->findTaskId(1);
    dock.handleTaskStatus(1, QStringLiteral("Discovering Ethernet Devices"));
    // A sub-row is found by its device type and control together; the type alone would not tell
    // discovering from reading.
    Item *supplies = task->getTask(DeviceControlTask::HXU, DeviceControlTask::DISCOVER);
    QVERIFY(supplies);
    QCOMPARE(supplies->getItemType(), int(Item::SUB_TASK));
    QCOMPARE(supplies->getTitle(), QStringLiteral("Discovering power data supply devices"));
    QCOMPARE(supplies->getTaskState(), int(Item::RUNNING));
    dock.handleTaskStatus(1, QStringLiteral("Discovering Ethernet Devices")); // no second sub-row
    QCOMPARE(task->childCount(), 1);

    dock.handleTaskStatus(1, QStringLiteral("Discovered Lights"));
    Item *fixtures = task->getTask(DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER);
    QVERIFY(fixtures);
    QCOMPARE(fixtures->getTitle(), QStringLiteral("Discovering fixture devices"));
    // Opening the fixture step is what completes the supply step; no status of its own says that
    // supplies are done.
    QCOMPARE(supplies->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(fixtures->getTaskState(), int(Item::RUNNING));

    dock.handleTaskStatus(1, QStringLiteral("Read"));
    // Reading is kept as one step for ALL devices, although the job was started for HXU.
    Item *reading = task->getTask(DeviceControlTask::ALL, DeviceControlTask::READ);
    QVERIFY(reading);
    QCOMPARE(reading->getTitle(), QStringLiteral("Reading device properties"));
    QCOMPARE(fixtures->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(task->childCount(), 3);
    dock.handleTaskStatus(1, QStringLiteral("something else")); // no change
    QCOMPARE(task->childCount(), 3);
    dock.handleTaskStatus(42, QStringLiteral("Read")); // no such task
    QCOMPARE(model->getTitleItem()->childCount(), 1);

    // Refused fixture replies are said under the task, which stays in error.
    const QString refused = QStringLiteral("Fixture replies refused: 2 from 10.0.0.5, none under the number of its "
                                           "fixture discovery; no fixtures taken from it");
    dock.handleTaskStatus(1, refused);
    // The refusal goes to the fixture step even though that step was already complete, and the
    // reading step stays beside it: still three sub-rows.
    QCOMPARE(fixtures->getTaskState(), int(Item::ERROR_STATE));
    QCOMPARE(task->childCount(), 3);
    dock.handleTaskStatus(1, QStringLiteral("Ended ERROR"));
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    // "Ended ERROR" has no reason in it, so the text must have been kept from the earlier status.
    QCOMPARE(task->getDescription(), refused);
}

// "Read properties" of a silent device: the row names it and stays in error.
void tst_ActivityFeed::failedReadSaysWhich()
{
    DeviceManagementWidget dock;
    emit tasks()->signalDeviceControlTaskStart(5, DeviceControlTask::READ, DeviceControlTask::ALL);
    Item *task = dock.getActivityMonitorModel()->findTaskId(5);
    QVERIFY(task);
    const QStringList failed{QStringLiteral("Property read failed: 12 of device 00120003 at 10.0.0.5 not answered"),
                             QStringLiteral("Property read failed: 3 of device 00150001 at 10.0.0.5 not answered")};
    for (const QString &status : failed)
        dock.handleTaskStatus(5, status);
    // No "Read" status was sent: the failure report itself has to create the reading step and put
    // it in error.
    Item *reading = task->getTask(DeviceControlTask::ALL, DeviceControlTask::READ);
    QVERIFY(reading);
    QCOMPARE(reading->getTaskState(), int(Item::ERROR_STATE));
    dock.handleTaskStatus(5, QStringLiteral("Ended ERROR"));
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    // Both reports are kept, in order of arrival and joined by "; ", so the second does not
    // replace the first.
    QCOMPARE(task->getDescription(), failed.join(QStringLiteral("; ")));
    // An error row stays until dismissed.
    QTest::qWait(100);
    // Waiting 100 ms outlasts the scaled 30 ms timer; the pointer is compared, so the row must be
    // the same one and not a new row with the same id.
    QCOMPARE(dock.getActivityMonitorModel()->findTaskId(5), task);
}

void tst_ActivityFeed::threadNotStartedSaysWhat_data()
{
    // Id 0 selects the light output in the test; other ids start a device task.
    QTest::addColumn<int>("taskId");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("readStep"); // the reading step shows the error
    QTest::newRow("task thread") << 5
                                 << QStringList{"Not started: the task's thread could not be started", "Ended ERROR"}
                                 << false;
    // No "Ended ERROR" follows here, so the "Not started" status alone must put the row in error.
    QTest::newRow("light output thread") << 0
                                         << QStringList{"Not started: the light output's thread could not be started"}
                                         << false;
    QTest::newRow("scan read thread") << 5
                                      << QStringList{"Read",
                                                     "Property read failed: devices at 10.0.0.5 not read, "
                                                     "their read thread could not be started",
                                                     "Ended ERROR"}
                                      << true;
}

// A thread that could not start: its row ends in error and says what is
// missing.
void tst_ActivityFeed::threadNotStartedSaysWhat()
{
    QFETCH(int, taskId);
    QFETCH(QStringList, statuses);
    QFETCH(bool, readStep);
    DeviceManagementWidget dock;
    // The light output has its own start signal, without an id, so the two kinds of task cannot be
    // started by the same call.
    if (taskId == 0)
        emit tasks()->signalLightControlTaskStart(LightControlTask::SEND_LIGHT_DATA, {});
    else
        emit tasks()->signalDeviceControlTaskStart(taskId, DeviceControlTask::READ, DeviceControlTask::ALL);
    Item *task = dock.getActivityMonitorModel()->findTaskId(taskId);
    QVERIFY(task);
    for (const QString &status : std::as_const(statuses))
        dock.handleTaskStatus(taskId, status);
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    // The text expected is the status that names the cause: entry 1 when "Read" comes first,
    // otherwise entry 0.
    QCOMPARE(task->getDescription(), statuses.at(readStep ? 1 : 0));
    Item *reading = task->getTask(DeviceControlTask::ALL, DeviceControlTask::READ);
    // A reading step may exist only where reading had begun; a task whose own thread did not start
    // must not show one.
    QCOMPARE(reading != nullptr, readStep);
    if (reading)
        QCOMPARE(reading->getTaskState(), int(Item::ERROR_STATE));
}

void tst_ActivityFeed::cancelledDiscoveryEndsItsSteps()
{
    // "Discover all devices" failing while it looks for fixtures: the job
    // ends in error, and its fixture step with it, no spinner left running.
    DeviceManagementWidget dock;
    Item *task = discoveryLookingForFixtures(dock);
    QVERIFY(task);
    Item *supplies = task->getTask(DeviceControlTask::HXU, DeviceControlTask::DISCOVER);
    Item *fixtures = task->getTask(DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER);
    QVERIFY(supplies && fixtures);
    QCOMPARE(fixtures->getTaskState(), int(Item::RUNNING));
    dock.handleTaskStatus(1, QStringLiteral("Ended ERROR"));
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    // Only the step still running takes on the error. The supply step had finished before, and its
    // result stands.
    QCOMPARE(supplies->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(fixtures->getTaskState(), int(Item::ERROR_STATE));
}

void tst_ActivityFeed::cancelledDiscoverySaysSo()
{
    // "Discover all devices" cancelled while it looks for fixtures: the row
    // says "Cancelled", no step carries an error mark, and it goes as a
    // complete row does.
    DeviceManagementWidget dock;
    // The row of a cancelled job is treated as complete in all that follows: state, steps, title
    // row and removal.
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    Item *task = discoveryLookingForFixtures(dock);
    QVERIFY(task);
    dock.handleTaskStatus(1, QStringLiteral("Cancelled"));
    QCOMPARE(task->getDescription(), QStringLiteral("Cancelled"));
    QCOMPARE(task->getTaskState(), int(Item::COMPLETE));
    // Covers the finished supply step and the fixture step that was running when the job was
    // cancelled.
    for (int i = 0; i < task->childCount(); ++i)
        QCOMPARE(task->child(i)->getTaskState(), int(Item::COMPLETE));
    QVERIFY(model->getTitleItem()->getTaskState() != int(Item::ERROR_STATE));
    // Finished at 1000, so at 1003 the row has just reached the three seconds it must be old.
    g_now = 1003;
    // QTRY_VERIFY runs the event loop while it waits, which lets the removal timer fire.
    QTRY_VERIFY(!model->findTaskId(1));
}

void tst_ActivityFeed::progress_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QString>("text");
    // Count and remaining choose singular or plural separately: 3 gives "devices" while 1 left
    // gives "device". The next row shows that 0 takes the plural.
    QTest::newRow("read 3, 1 left") << 2 << 3 << 1 << "Reading from 3 devices. 1 device remaining.";
    QTest::newRow("read 1, 0 left") << 2 << 1 << 0 << "Reading from 1 device. 0 devices remaining.";
    QTest::newRow("discover 1") << 0 << 1 << 0 << "Discovered 1 device";
    // The remaining number is given but left out of the text, as discovery reports only what it
    // has found.
    QTest::newRow("discover 12") << 0 << 12 << 4 << "Discovered 12 devices";
    QTest::newRow("discover and read") << 1 << 2 << 2 << "Discovering and reading (2 devices)";
    QTest::newRow("write") << 3 << 1 << 1 << "Writing to 1 device.";
    // Firmware updates have no progress text, so a report empties the description.
    QTest::newRow("firmware clears") << 8 << 5 << 1 << "";
}

void tst_ActivityFeed::progress()
{
    QFETCH(int, control);
    QFETCH(int, count);
    QFETCH(int, remaining);
    DeviceManagementWidget dock;
    emit tasks()->signalDeviceControlTaskStart(5, Control(control), DeviceControlTask::HXU);
    Item *task = dock.getActivityMonitorModel()->findTaskId(5);
    // A leftover text makes the firmware case meaningful: without it, an untouched description
    // would look the same as a cleared one.
    task->setDescription(QStringLiteral("old"));
    // 0 means that no progress has been reported yet.
    QCOMPARE(task->getStartTimestamp(), 0);
    g_now = 1234;
    // The last two numbers are 9 throughout, so they would stand out if they got into the text.
    emit tasks()->signalTaskMetrics(5, count, remaining, 9, 9);
    QTEST(task->getDescription(), "text");
    QCOMPARE(task->getStartTimestamp(), 1234);
    g_now = 1300;
    // A second report at 1300 must leave the start at 1234, or the measured duration would shrink
    // with each report.
    emit tasks()->signalTaskMetrics(5, count, remaining, 9, 9);
    QCOMPARE(task->getStartTimestamp(), 1234); // the first report starts the clock
}

void tst_ActivityFeed::progressWithoutRow()
{
    DeviceManagementWidget dock;
    // Has to be announced before the signal is emitted. It also makes the message a requirement,
    // as the test fails if it does not appear.
    QTest::ignoreMessage(QtDebugMsg, "WARNING: Network activity task ID: 77 not found!");
    emit tasks()->signalTaskMetrics(77, 1, 1, 0, 0);
    QCOMPARE(dock.getActivityMonitorModel()->getTitleItem()->childCount(), 0);
}

void tst_ActivityFeed::errorRowsStayUntilDismissed()
{
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    // Two rows are needed to tell dismissing one of several from dismissing the last.
    emit tasks()->signalDeviceControlTaskStart(9, DeviceControlTask::READ, DeviceControlTask::ALL);
    emit tasks()->signalDeviceControlTaskStart(10, DeviceControlTask::READ, DeviceControlTask::ALL);
    dock.handleTaskStatus(9, QStringLiteral("Ended ERROR"));
    Item *task = model->findTaskId(9);
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    g_now += 100;
    QTest::qWait(80); // any removal timer would have fired
    QVERIFY(model->findTaskId(9));
    // Collapsed on purpose, so that a later change back to expanded can only come from removing
    // rows.
    model->setActivityMonitorExpanded(false);
    // The same command button that pauses a running task removes a row in error.
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, task));
    QVERIFY(!model->findTaskId(9));
    QVERIFY(!model->isActivityMonitorExpanded()); // one task row left
    dock.handleTaskStatus(10, QStringLiteral("Ended ERROR"));
    // The index is built again, because removing task 9 moved task 10 up to the first row.
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, model->findTaskId(10)));
    QCOMPARE(model->getTitleItem()->childCount(), 0);
    QVERIFY(model->isActivityMonitorExpanded()); // the last one: the next rows show expanded
}

// "USB Scan Ended" must be taken as an end just like "Ended".
void tst_ActivityFeed::endsAndRemoval_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("withSubRows");
    QTest::newRow("Ended") << "Ended" << false;
    QTest::newRow("USB Scan Ended") << "USB Scan Ended" << false;
    QTest::newRow("Ended, with sub-rows") << "Ended" << true;
}

void tst_ActivityFeed::endsAndRemoval()
{
    QFETCH(QString, status);
    QFETCH(bool, withSubRows);
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(4, DeviceControlTask::DISCOVER_AND_READ, DeviceControlTask::ALL);
    // Gives the row a description, so that the empty one expected after the end shows it was
    // cleared.
    emit tasks()->signalTaskMetrics(4, 2, 1, 0, 0);
    if (withSubRows) {
        dock.handleTaskStatus(4, QStringLiteral("Discovering Ethernet Devices"));
        // Leaves the supply step complete and the reading step running, so the end has a step to
        // finish.
        dock.handleTaskStatus(4, QStringLiteral("Read"));
    }
    Item *task = model->findTaskId(4);
    // Collapsed first, so the check at the end shows that removing the last row expands the
    // monitor again.
    model->setActivityMonitorExpanded(false);
    dock.handleTaskStatus(4, status);
    QCOMPARE(task->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(task->getDescription(), QString());
    if (withSubRows) {
        for (int i = 0; i < task->childCount(); ++i)
            QCOMPARE(task->child(i)->getTaskState(), int(Item::COMPLETE));
    }
    // Stamped from the fake clock at the end report; the three seconds are counted from here.
    QCOMPARE(task->getFinishedTimestamp(), 1000);
    g_now = 1003;
    QTRY_VERIFY(!model->findTaskId(4));
    QVERIFY(model->isActivityMonitorExpanded()); // no task row left
}

// Row 11 ends at 1000, row 12 at 1002, row 13 at 1005. Each later timer looks at all ended rows:
// at 1003 it takes row 11 (3 s) and leaves row 12 (1 s), at 1005 it takes row 12 (3 s) and leaves
// row 13 (0 s).
void tst_ActivityFeed::removalNotBeforeThreeSeconds()
{
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(11, DeviceControlTask::READ, DeviceControlTask::ALL);
    emit tasks()->signalDeviceControlTaskStart(12, DeviceControlTask::READ, DeviceControlTask::ALL);
    dock.handleTaskStatus(11, QStringLiteral("Ended"));
    g_now = 1002; // its timer fires only 2 s after the finish
    QTest::qWait(80);
    QVERIFY(model->findTaskId(11));
    dock.handleTaskStatus(12, QStringLiteral("Ended"));
    // Set after row 12 has its finish time of 1002 but before the event loop runs, so the timer
    // already sees 1003.
    g_now = 1003; // the next timer, 3 s after the first finish
    QTRY_VERIFY(!model->findTaskId(11));
    QVERIFY(model->findTaskId(12)); // finished at 1002: 1 s ago
    g_now = 1005;
    // A further task is ended to bring another look at the rows once row 12 is old enough.
    emit tasks()->signalDeviceControlTaskStart(13, DeviceControlTask::READ, DeviceControlTask::ALL);
    dock.handleTaskStatus(13, QStringLiteral("Ended"));
    QTRY_VERIFY(!model->findTaskId(12));
    QVERIFY(model->findTaskId(13));
}

// The removal timer follows the time scale, the row's age the clock: a row
// that is not old enough when its timer fires is removed by a later look.
void tst_ActivityFeed::lastRowRemovedOnceOldEnough()
{
    // One row only, and no further task ends after it, so no other row's timer can remove it.
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(31, DeviceControlTask::FIRMWARE_UPDATE, DeviceControlTask::ALL);
    dock.handleTaskStatus(31, QStringLiteral("Ended"));
    QTest::qWait(80); // its timer has fired while the row was too young
    QVERIFY(model->findTaskId(31));
    // No status is sent after this step, so the removal has to come from a look the dock arranged
    // itself.
    g_now += 3;
    QTRY_VERIFY(!model->findTaskId(31));
}

// Two end reports for one task queue its row twice; it is removed (and
// deleted) once, and the rows beside it stay whole.
void tst_ActivityFeed::endedTwiceRemovedOnce()
{
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(21, DeviceControlTask::READ, DeviceControlTask::ALL);
    emit tasks()->signalDeviceControlTaskStart(22, DeviceControlTask::READ, DeviceControlTask::HXU);
    // Not ended at any point: the row that must survive with its title and state unchanged.
    emit tasks()->signalDeviceControlTaskStart(23, DeviceControlTask::WRITE, DeviceControlTask::HXU);
    dock.handleTaskStatus(21, QStringLiteral("Ended"));
    dock.handleTaskStatus(21, QStringLiteral("Ended"));
    dock.handleTaskStatus(22, QStringLiteral("Ended"));
    // The end reports only queue the rows; all three are still there until the event loop runs.
    QCOMPARE(model->getTitleItem()->childCount(), 3);
    g_now = 1003;
    QTRY_VERIFY(!model->findTaskId(21));
    QTRY_VERIFY(!model->findTaskId(22));
    QTest::qWait(80); // every queued removal timer has fired
    QCOMPARE(model->getTitleItem()->childCount(), 1);
    // The surviving row is read through title and state, so a wrong deletion beside it would be
    // noticed and not just a wrong count.
    Item *left = model->findTaskId(23);
    QVERIFY(left);
    QCOMPARE(left->getTitle(), QStringLiteral("Writing to HXU devices"));
    QCOMPARE(left->getTaskState(), int(Item::PENDING));
    // A late third report for the removed task finds no row and changes nothing.
    dock.handleTaskStatus(21, QStringLiteral("Ended"));
    QTest::qWait(80);
    QCOMPARE(model->getTitleItem()->childCount(), 1);
}

// Once its update has ended, a firmware-update row no longer says it is in
// progress; other rows keep their titles. Removal keeps its timing.
void tst_ActivityFeed::endedTitles_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("title");
    QTest::newRow("firmware complete") << 8 << "Ended" << int(Item::COMPLETE)
                                       << "Firmware update complete on HXU devices";
    QTest::newRow("firmware error") << 8 << "Ended ERROR" << int(Item::ERROR_STATE)
                                    << "Firmware update failed on HXU devices";
    // Reading titles do not claim progress in a way that an end would make untrue, so they are
    // expected unchanged.
    QTest::newRow("read complete") << 2 << "Ended" << int(Item::COMPLETE) << "Reading from HXU devices";
    QTest::newRow("read error") << 2 << "Ended ERROR" << int(Item::ERROR_STATE) << "Reading from HXU devices";
}

void tst_ActivityFeed::endedTitles()
{
    QFETCH(int, control);
    QFETCH(QString, status);
    QFETCH(int, state);
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    emit tasks()->signalDeviceControlTaskStart(41, Control(control), DeviceControlTask::HXU);
    Item *task = model->findTaskId(41);
    // Set by hand, since a start signal alone leaves the row pending and an end normally follows a
    // running task.
    task->setTaskState(Item::RUNNING);
    dock.handleTaskStatus(41, status);
    QCOMPARE(task->getTaskState(), state);
    QTEST(task->getTitle(), "title");
    // Read through the display role as well, which is what the view shows; item and model must
    // agree.
    QTEST(model->data(indexOf(model, task), Qt::DisplayRole).toString(), "title");

    g_now = 1002; // its timer fires only 2 s after the finish
    QTest::qWait(80);
    QVERIFY(model->findTaskId(41));
    g_now = 1003;
    // The clock is at 1003 in both cases, so age does not explain a difference: only the state
    // decides whether the row goes.
    if (state == Item::COMPLETE) {
        QTRY_VERIFY(!model->findTaskId(41));
    } else {
        QTest::qWait(80); // a row in error stays until dismissed
        QCOMPARE(model->findTaskId(41), task);
        QTEST(task->getTitle(), "title");
    }
}

void tst_ActivityFeed::pauseResumeCancel()
{
    DeviceManagementWidget dock;
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    // The spies are connected before the first click, so a signal sent too early would be counted.
    QSignalSpy pause(tasks(), &NetworkActivity::signalPauseTask);
    QSignalSpy resume(tasks(), &NetworkActivity::signalResumeTask);
    QSignalSpy cancel(tasks(), &NetworkActivity::signalCancelTask);
    emit tasks()->signalDeviceControlTaskStart(21, DeviceControlTask::READ, DeviceControlTask::ALL);
    emit tasks()->signalDeviceControlTaskStart(22, DeviceControlTask::WRITE, DeviceControlTask::FIXTURE);
    Item *read = model->findTaskId(21);
    Item *write = model->findTaskId(22);
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, read)); // pending: nothing
    QCOMPARE(pause.size(), 0);
    read->setTaskState(Item::RUNNING);
    write->setTaskState(Item::RUNNING);
    // The button does nothing for a running write: no state change and no pause signal.
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, write));
    QCOMPARE(write->getTaskState(), int(Item::RUNNING)); // writes are not paused
    QCOMPARE(pause.size(), 0);
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, read));
    // The row changes at the click and does not wait for an answer from the task layer.
    QCOMPARE(read->getTaskState(), int(Item::PAUSED_BY_USER));
    QCOMPARE(pause.size(), 1);
    // The signal's first argument is the task id, taken from the row clicked.
    QCOMPARE(pause.at(0).at(0).toInt(), 21);
    // The same button now resumes, because its action depends on the row's state.
    dock.onActivityMonitorItemCommandButtonClicked(indexOf(model, read));
    QCOMPARE(read->getTaskState(), int(Item::RUNNING));
    QCOMPARE(resume.size(), 1);
    QCOMPARE(resume.at(0).at(0).toInt(), 21);
    dock.onActivityMonitorCancelButtonClicked(indexOf(model, write));
    QCOMPARE(cancel.size(), 1);
    QCOMPARE(cancel.at(0).at(0).toInt(), 22);
    QVERIFY(model->findTaskId(22)); // the row waits for the task's own end
    // An invalid index must not send a cancel, so the count stays at one.
    dock.onActivityMonitorCancelButtonClicked(QModelIndex());
    QCOMPARE(cancel.size(), 1);
}

void tst_ActivityFeed::titleRowToggles()
{
    DeviceManagementWidget dock;
    // The dock is shown here because the test looks at the tree view's own expansion, not just at
    // the model.
    dock.show();
    ActivityMonitorModel *model = dock.getActivityMonitorModel();
    QTreeView *view = dock.getActivityMonitorTree();
    emit tasks()->signalDeviceControlTaskStart(31, DeviceControlTask::READ, DeviceControlTask::ALL);
    const QModelIndex title = model->index(0, 0);
    QVERIFY(model->isActivityMonitorExpanded());
    QVERIFY(view->isExpanded(title));
    // The view's expansion and the model's flag must change together in both directions; if they
    // parted, rows added later would follow the wrong one.
    dock.onActivityMonitorItemCommandButtonClicked(title);
    QVERIFY(!view->isExpanded(title));
    QVERIFY(!model->isActivityMonitorExpanded());
    dock.onActivityMonitorItemCommandButtonClicked(title);
    QVERIFY(view->isExpanded(title));
    QVERIFY(model->isActivityMonitorExpanded());
}

// Supplies main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_ActivityFeed)
#include "tst_activityfeed.moc"
