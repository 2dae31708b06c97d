/*
 * Exercises a tree model of running jobs, in which an invisible root holds one title row, the
 * title holds task rows and tasks hold sub-task rows. Most of the tests set a state on one row and
 * check how it spreads: running, completion and errors move up towards the title, a user's pause
 * reaches down to the images of running steps. The others cover lookup, data roles, button hit
 * areas, time estimates and removal. Time comes from a hand-moved clock that is installed before
 * each test and taken out after it.
 */
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "DeviceControlTask.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using Item = ActivityMonitorItem;

namespace {
// Current time in seconds, as the estimate test shows by adding elapsed seconds to it. It stands
// at file scope because the clock hook takes a plain function, which cannot capture a local.
qint64 s_now = 0;
qint64 testClock()
{
    return s_now;
}

// Appends without a parent, which places the row under the title. The id is set afterwards, so
// handlers of itemAdded run before the row has it.
Item *addTask(ActivityMonitorModel &model, int taskId, const QString &text = QStringLiteral("Task\nStep"))
{
    Item *task = model.appendItem(text, Item::TASK);
    task->setTaskId(taskId);
    return task;
}
} // namespace

class tst_ActivityMonitorModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freshModel();
    void modelTester();
    void appendItemSplitsLines_data();
    void appendItemSplitsLines();
    void roles();
    void setDataRoles();
    void findTasks();
    void stepsCompleteTaskAndTitle();
    void errorWalksToRootAndSticks();
    void endChildTasksClearsError();
    void userPausePassesDown();
    void runningSetsImages();
    void stateImages_data();
    void stateImages();
    void outOfRangeStateChangesNothing();
    void endTimeEstimate_data();
    void endTimeEstimate();
    void buttonAreas();
    void removeDetachesOnly();
};

// Runs before each test and each data row, undoing the seconds an earlier row added. The start
// value is not zero because a start timestamp of 0 stands for "not started".
void tst_ActivityMonitorModel::init()
{
    s_now = 1'000'000;
    Item::setClock(&testClock);
}

void tst_ActivityMonitorModel::cleanup()
{
    Item::setClock(nullptr);
}

// Pins the smallest valid tree: the root has exactly one child, the title, and the title has none.
// Positions outside it give invalid indexes.
void tst_ActivityMonitorModel::freshModel()
{
    ActivityMonitorModel model;
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 1);
    const QModelIndex title = model.index(0, 0);
    QVERIFY(title.isValid());
    QCOMPARE(title.data().toString(), QStringLiteral("Network activity"));
    // The model reuses standard roles: the accessible description carries the row type and the
    // check state carries the row state.
    QCOMPARE(title.data(Qt::AccessibleDescriptionRole).toInt(), int(Item::TITLE));
    QCOMPARE(title.data(Qt::CheckStateRole).toInt(), int(Item::PENDING));
    QVERIFY(!model.parent(title).isValid());
    QVERIFY(!model.index(1, 0).isValid());
    QVERIFY(!model.index(0, 1).isValid());
    QCOMPARE(model.rowCount(model.index(0, 0).siblingAtColumn(0)), 0);
    // Only the horizontal header in the display role has content.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Root"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.flags(title), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // An invalid index stands for the root, as is usual in Qt item models; the root can be reached
    // as an item but has no index of its own.
    QCOMPARE(model.getItem(QModelIndex())->getItemType(), int(Item::ROOT));
    QVERIFY(model.isActivityMonitorExpanded());
    model.setActivityMonitorExpanded(false);
    QVERIFY(!model.isActivityMonitorExpanded());
}

// Builds a tree of two tasks first and attaches the tester afterwards, so its checks run over a
// populated model. In QtTest mode a broken model rule is reported as a failure of this test.
void tst_ActivityMonitorModel::modelTester()
{
    ActivityMonitorModel model;
    Item *first = addTask(model, 1);
    model.appendItem(QStringLiteral("Discovering supplies"), Item::SUB_TASK, first)->setTaskState(Item::RUNNING);
    model.appendItem(QStringLiteral("Reading properties"), Item::SUB_TASK, first)->setTaskState(Item::RUNNING);
    Item *second = addTask(model, 2);
    model.appendItem(QStringLiteral("Reading"), Item::SUB_TASK, second)->setTaskState(Item::RUNNING);
    second->setTaskState(Item::PAUSED_BY_USER);
    // The check-state role carries the row state; the tester accepts the
    // running and paused values (0 to 2) that these rows hold.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QModelIndex title = model.index(0, 0);
    QCOMPARE(model.rowCount(title), 2);
    const QModelIndex task = model.index(0, 0, title);
    QCOMPARE(model.rowCount(task), 2);
    QCOMPARE(model.parent(task), title);
    QCOMPARE(model.parent(model.index(1, 0, task)), task);
    // A column beyond the first has no children.
    QCOMPARE(model.rowCount(model.index(0, 0, title).sibling(0, 0)), 2);
    // The task has rows 0 and 1, so row 2 is the first one out of range.
    QVERIFY(!model.index(2, 0, task).isValid());
    QCOMPARE(model.getChildCount(task), 2);
}

// The first line becomes the title, the second the description, and anything after that is
// dropped. An empty second line still counts: "Discover\n\nlost" yields an empty description, not
// "lost".
void tst_ActivityMonitorModel::appendItemSplitsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::newRow("two lines") << "Discover\n3 devices"
                               << "Discover"
                               << "3 devices";
    QTest::newRow("one line") << "Discover"
                              << "Discover"
                              << "";
    QTest::newRow("empty middle line") << "Discover\n\nlost"
                                       << "Discover"
                                       << "";
    QTest::newRow("third line dropped") << "a\nb\nc"
                                        << "a"
                                        << "b";
    QTest::newRow("empty text") << ""
                                << ""
                                << "";
}

void tst_ActivityMonitorModel::appendItemSplitsLines()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, description);
    ActivityMonitorModel model;
    QSignalSpy added(&model, &ActivityMonitorModel::itemAdded);
    Item *item = model.appendItem(text, Item::TASK);
    QCOMPARE(added.count(), 1);
    // With no parent passed, the row goes under the title.
    QCOMPARE(item->parentItem(), model.getTitleItem());
    QCOMPARE(model.getTitleItem()->child(0), item);
    QCOMPARE(item->getTitle(), title);
    QCOMPARE(item->getDescription(), description);
    QCOMPARE(item->getItemType(), int(Item::TASK));
    QCOMPARE(item->getTaskState(), int(Item::PENDING));
    // A new row is pending but has no images yet; these arrive only when a state is set.
    QVERIFY(item->commandImage().isNull());
    QVERIFY(item->stateImage().isNull());
}

// Reads a task through its index to fix which role returns which field. The decoration role gives
// the command image and the edit role the state image.
void tst_ActivityMonitorModel::roles()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 4, QStringLiteral("Read\nReading"));
    task->setTaskType(DeviceControlTask::READ);
    // The row is pending already, but this call is what loads the two 14 by 14 images checked
    // below.
    task->setTaskState(Item::PENDING);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("Read"));
    QCOMPARE(index.data(Qt::StatusTipRole).toString(), QStringLiteral("Reading"));
    QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Item::PENDING));
    QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toInt(), int(Item::TASK));
    QCOMPARE(index.data(Qt::UserRole + 1).toInt(), int(DeviceControlTask::READ));
    QCOMPARE(index.data(Qt::DecorationRole).value<QImage>().size(), QSize(14, 14));
    QCOMPARE(index.data(Qt::EditRole).value<QImage>().size(), QSize(14, 14));
    // Roles the model does not serve must return an invalid value, including the one just below
    // the task type's role.
    QVERIFY(!index.data(Qt::ToolTipRole).isValid());
    QVERIFY(!index.data(Qt::UserRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QVERIFY(model.isType(index, Item::TASK));
    QVERIFY(model.isTaskId(index, 4));
    QVERIFY(model.isTaskState(index, Item::PENDING));
}

// Works on a bare item without model or parent, so the effect of each role is seen on its own.
void tst_ActivityMonitorModel::setDataRoles()
{
    Item item({}, Item::TASK, nullptr);
    QCOMPARE(item.getTitle(), QString());
    QVERIFY(item.setData(QStringLiteral("T"), Qt::DisplayRole, 0));
    QVERIFY(item.setData(QStringLiteral("D"), Qt::StatusTipRole, 0));
    QVERIFY(item.setData(5, Qt::CheckStateRole, 0));
    QVERIFY(item.setData(3, Qt::AccessibleDescriptionRole, 0));
    QCOMPARE(item.getTitle(), QStringLiteral("T"));
    QCOMPARE(item.getDescription(), QStringLiteral("D"));
    QCOMPARE(item.getTaskState(), 5);
    QCOMPARE(item.getItemType(), 3);
    // A state set by role takes no images.
    QVERIFY(item.stateImage().isNull());
    // The image roles take a resource path and store the loaded image, yet return false, unlike
    // the text and number roles above.
    QVERIFY(!item.setData(QStringLiteral(":/Resources/pause.svg"), Qt::DecorationRole, 0));
    QCOMPARE(item.commandImage().size(), QSize(20, 20));
    QVERIFY(!item.setData(QStringLiteral(":/Resources/spinner.svg"), Qt::EditRole, 0));
    QCOMPARE(item.stateImage().size(), QSize(30, 30));
    // A path that cannot be loaded replaces the earlier image with a null one.
    QVERIFY(!item.setData(QStringLiteral(":/missing.svg"), Qt::EditRole, 0));
    QVERIFY(item.stateImage().isNull());
    QVERIFY(!item.setData(1, Qt::ToolTipRole, 0));
}

// Covers lookup by id, by task and step id together, by type, and by position. A miss gives a null
// pointer in each case.
void tst_ActivityMonitorModel::findTasks()
{
    ActivityMonitorModel model;
    // -1 asks for the first task, whatever its id; with no tasks there is nothing to return.
    QCOMPARE(model.findTaskId(-1), nullptr);
    Item *a = addTask(model, 7);
    Item *b = addTask(model, 9);
    QCOMPARE(model.findTaskId(-1), a);
    QCOMPARE(model.findTaskId(9), b);
    QCOMPARE(model.findTaskId(8), nullptr);
    Item *step = model.appendItem(QStringLiteral("step"), Item::SUB_TASK, b);
    step->setTaskId(2);
    step->setDeviceType(DeviceControlTask::FIXTURE);
    step->setTaskType(DeviceControlTask::DISCOVER);
    // The step id comes first and the task id second. The search is limited to that task, so the
    // same step id under task 7 or an unknown task 99 finds nothing.
    QCOMPARE(model.findSubTaskId(2, 9), step);
    QCOMPARE(model.findSubTaskId(2, 7), nullptr);
    QCOMPARE(model.findSubTaskId(2, 99), nullptr);
    // Looks among the row's children, and both device type and task type have to match.
    QCOMPARE(b->getTask(DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER), step);
    QCOMPARE(b->getTask(DeviceControlTask::HXU, DeviceControlTask::DISCOVER), nullptr);
    QCOMPARE(b->child(-1), nullptr);
    QCOMPARE(b->child(1), nullptr);
    QCOMPARE(step->row(), 0);
    QCOMPARE(b->row(), 1);
}

// Follows completion upwards: a parent completes only when the last of its running steps has done
// so.
void tst_ActivityMonitorModel::stepsCompleteTaskAndTitle()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    Item *a = model.appendItem(QStringLiteral("A"), Item::SUB_TASK, task);
    Item *b = model.appendItem(QStringLiteral("B"), Item::SUB_TASK, task);
    a->setTaskState(Item::RUNNING);
    b->setTaskState(Item::RUNNING);
    QCOMPARE(task->getTaskState(), int(Item::RUNNING));
    QCOMPARE(model.getTitleItem()->getTaskState(), int(Item::RUNNING));
    QCOMPARE(model.getTitleItem()->stateImage().size(), QSize(30, 30));

    // Step B is still running, so the task keeps its running state and both of its images.
    a->setTaskState(Item::COMPLETE);
    QCOMPARE(a->stateImage().size(), QSize(12, 12));
    QCOMPARE(task->getTaskState(), int(Item::RUNNING));
    QCOMPARE(task->stateImage().size(), QSize(30, 30));
    QCOMPARE(task->commandImage().size(), QSize(20, 20));

    // The last step ends, which completes the task and then the title. The task loses its state
    // image, whereas a completed step keeps a 12 by 12 one.
    b->setTaskState(Item::COMPLETE);
    QCOMPARE(task->getTaskState(), int(Item::COMPLETE));
    QVERIFY(task->stateImage().isNull());
    QCOMPARE(model.getTitleItem()->getTaskState(), int(Item::COMPLETE));
    // The title row keeps its images when it completes; the root is untouched.
    QCOMPARE(model.getTitleItem()->stateImage().size(), QSize(30, 30));
    QCOMPARE(model.getItem({})->getTaskState(), int(Item::PENDING));
}

// An error climbs all the way to the root, further than completion does, and a later success
// elsewhere does not take it back.
void tst_ActivityMonitorModel::errorWalksToRootAndSticks()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    Item *a = model.appendItem(QStringLiteral("A"), Item::SUB_TASK, task);
    Item *b = model.appendItem(QStringLiteral("B"), Item::SUB_TASK, task);
    a->setTaskState(Item::RUNNING);
    b->setTaskState(Item::RUNNING);
    a->setTaskState(Item::ERROR_STATE);
    for (Item *row : {a, task, model.getTitleItem(), model.getItem({})})
        QCOMPARE(row->getTaskState(), int(Item::ERROR_STATE));
    QCOMPARE(task->stateImage().size(), QSize(14, 13));
    QCOMPARE(task->commandImage().size(), QSize(14, 14));
    // Every step has now ended, but the task and the title must stay in error.
    b->setTaskState(Item::COMPLETE);
    QCOMPARE(task->getTaskState(), int(Item::ERROR_STATE));
    QCOMPARE(model.getTitleItem()->getTaskState(), int(Item::ERROR_STATE));
}

// endChildTasks() is the way out of the sticky error: it completes the running step, the failed
// step and the task itself.
void tst_ActivityMonitorModel::endChildTasksClearsError()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    Item *a = model.appendItem(QStringLiteral("A"), Item::SUB_TASK, task);
    Item *b = model.appendItem(QStringLiteral("B"), Item::SUB_TASK, task);
    a->setTaskState(Item::RUNNING);
    // This also puts the task in error, so the call below has something to clear.
    b->setTaskState(Item::ERROR_STATE);
    task->endChildTasks();
    QCOMPARE(a->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(b->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(task->getTaskState(), int(Item::COMPLETE));
    QVERIFY(task->stateImage().isNull());
}

// A user's pause is stored on the task only. The steps keep their own states; the running one
// merely changes its image, and the completed one is left alone.
void tst_ActivityMonitorModel::userPausePassesDown()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    Item *running = model.appendItem(QStringLiteral("A"), Item::SUB_TASK, task);
    Item *done = model.appendItem(QStringLiteral("B"), Item::SUB_TASK, task);
    running->setTaskState(Item::RUNNING);
    done->setTaskState(Item::RUNNING);
    done->setTaskState(Item::COMPLETE);
    task->setTaskState(Item::PAUSED_BY_USER);
    QCOMPARE(task->getTaskState(), int(Item::PAUSED_BY_USER));
    QCOMPARE(task->commandImage().size(), QSize(20, 20));
    // The pause and resume images are both 20 by 20, so size cannot tell them apart and the pixels
    // are compared. QImage equality also depends on the format, hence the conversion.
    QCOMPARE(task->commandImage(),
             QImage(QStringLiteral(":/Resources/resume.svg")).convertToFormat(task->commandImage().format()));
    QCOMPARE(running->getTaskState(), int(Item::RUNNING));
    QCOMPARE(running->stateImage().size(), QSize(16, 16));
    QCOMPARE(done->getTaskState(), int(Item::COMPLETE));
    QCOMPARE(done->stateImage().size(), QSize(12, 12));
    // Moving from the user's pause to the plain paused state swaps the resume image for the pause
    // image.
    task->setTaskState(Item::PAUSED);
    QCOMPARE(task->getTaskState(), int(Item::PAUSED));
    QCOMPARE(task->commandImage(),
             QImage(QStringLiteral(":/Resources/pause.svg")).convertToFormat(task->commandImage().format()));
}

// Checks the two conditions on images for a running row: a task in discovery has no command image,
// and a title without children has no spinner.
void tst_ActivityMonitorModel::runningSetsImages()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    task->setInDiscoveryState(true);
    task->setTaskState(Item::RUNNING);
    QVERIFY(task->commandImage().isNull());
    // The title row shows the spinner only while a child has not ended.
    QVERIFY(!model.getTitleItem()->stateImage().isNull());
    task->setInDiscoveryState(false);
    // The state is set again after the flag changes, because that is the step that chooses the
    // images.
    task->setTaskState(Item::RUNNING);
    QCOMPARE(task->commandImage().size(), QSize(20, 20));

    ActivityMonitorModel empty;
    empty.getTitleItem()->setTaskState(Item::RUNNING);
    QCOMPARE(empty.getTitleItem()->getTaskState(), int(Item::RUNNING));
    QVERIFY(empty.getTitleItem()->stateImage().isNull());
}

// Sizes for a sub-task row. An invalid QSize() marks "no image"; a running step has no command
// image, although a running task has one of 20 by 20.
void tst_ActivityMonitorModel::stateImages_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QSize>("stateImage");
    QTest::addColumn<QSize>("commandImage");
    QTest::newRow("running") << int(Item::RUNNING) << QSize(30, 30) << QSize();
    QTest::newRow("pending") << int(Item::PENDING) << QSize(14, 14) << QSize(14, 14);
    QTest::newRow("complete") << int(Item::COMPLETE) << QSize(12, 12) << QSize();
    QTest::newRow("error") << int(Item::ERROR_STATE) << QSize(14, 13) << QSize(14, 14);
}

void tst_ActivityMonitorModel::stateImages()
{
    QFETCH(int, state);
    QFETCH(QSize, stateImage);
    QFETCH(QSize, commandImage);
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    Item *step = model.appendItem(QStringLiteral("step"), Item::SUB_TASK, task);
    step->setTaskState(state);
    QCOMPARE(step->getTaskState(), state);
    // A null image reports size 0 by 0 while a default QSize is -1 by -1, so the marker is
    // translated before comparing.
    QCOMPARE(step->stateImage().size(), stateImage.isValid() ? stateImage : QSize(0, 0));
    QCOMPARE(step->commandImage().size(), commandImage.isValid() ? commandImage : QSize(0, 0));
}

// Both values must be ignored completely: the state stays pending, and not even the pending images
// are loaded.
void tst_ActivityMonitorModel::outOfRangeStateChangesNothing()
{
    ActivityMonitorModel model;
    Item *task = addTask(model, 1);
    task->setTaskState(6);
    task->setTaskState(-1);
    QCOMPARE(task->getTaskState(), int(Item::PENDING));
    QVERIFY(task->stateImage().isNull());
    // Pause requests do not change a sub-task's state.
    Item *step = model.appendItem(QStringLiteral("s"), Item::SUB_TASK, task);
    step->setTaskState(Item::PAUSED_BY_USER);
    QCOMPARE(step->getTaskState(), int(Item::PENDING));
    QVERIFY(step->stateImage().isNull());
}

// The estimate scales elapsed time by the share still open: 100 s for 5 of 10 leaves 100 s for the
// other 5. -1 means no estimate, which also applies when only one item is done.
void tst_ActivityMonitorModel::endTimeEstimate_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("expected");
    QTest::newRow("half done after 100 s") << true << 100 << 5 << 10 << 100;
    QTest::newRow("one done") << true << 100 << 9 << 10 << -1;
    QTest::newRow("no start time") << false << 100 << 5 << 10 << -1;
    QTest::newRow("no time elapsed") << true << 0 << 5 << 10 << -1;
    // 3000 times 1000000 is 3,000,000,000, beyond a signed 32-bit integer, so the product has to
    // be formed in 64 bits.
    QTest::newRow("large total in 64 bits") << true << 3000 << 1000000 << 2000000 << 3000;
}

// Stamps the start, moves the clock by hand and asks for the estimate; no real time passes.
void tst_ActivityMonitorModel::endTimeEstimate()
{
    QFETCH(bool, started);
    QFETCH(int, elapsed);
    QFETCH(int, remaining);
    QFETCH(int, total);
    QFETCH(int, expected);
    Item item({}, Item::TASK, nullptr);
    if (started)
        item.setStartTimestamp();
    // An item that was never started reports 0.
    QCOMPARE(item.getStartTimestamp(), started ? s_now : 0);
    s_now += elapsed;
    QCOMPARE(item.getEndTimeEstimateInSeconds(remaining, total), expected);
    item.setFinished();
    QCOMPARE(item.getFinishedTimestamp(), s_now);
}

// Hit areas are kept per row and set from x, y, width and height; the far edges lie outside.
void tst_ActivityMonitorModel::buttonAreas()
{
    ActivityMonitorModel model;
    addTask(model, 1);
    const QModelIndex index = model.index(0, 0, model.index(0, 0));
    // Until an area is set nothing counts as a hit, not even the origin, and clearing its y does
    // not change that.
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(0, 0)));
    model.clearItemCmdBtnY(index);
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(0, 0)));
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(-1, -1)));

    // Covers x 100 to 119 and y 40 to 69, so (119, 69) is the last point inside and (120, 69) the
    // first one past the right edge.
    model.setItemCmdBtnRect(index, 100, 40, 20, 30);
    QVERIFY(model.itemCmdButtonContains(index, QPoint(100, 40)));
    QVERIFY(model.itemCmdButtonContains(index, QPoint(119, 69)));
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(120, 69)));
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(110, 39)));
    model.clearItemCmdBtnY(index);
    // After the clear the area reaches up to y 0; its x range still applies, and y 70 remains
    // outside.
    QVERIFY(model.itemCmdButtonContains(index, QPoint(110, 0)));
    QVERIFY(!model.itemCmdButtonContains(index, QPoint(110, 70)));

    // The cancel button has its own area, here x 10 to 59 and y 15 to 29.
    model.setItemCancelBtnRect(index, 10, 15, 50, 15);
    QVERIFY(model.itemCancelButtonContains(index, QPoint(59, 29)));
    QVERIFY(!model.itemCancelButtonContains(index, QPoint(60, 29)));
    QVERIFY(!model.itemCancelButtonContains(index, QPoint(10, 14)));
}

// Removing takes a row out of the tree without deleting it, so whoever holds the pointer must free
// it. Both removeTask overloads, by item and by index, are covered.
void tst_ActivityMonitorModel::removeDetachesOnly()
{
    ActivityMonitorModel model;
    Item *a = addTask(model, 1);
    Item *b = addTask(model, 2);
    Item *step = model.appendItem(QStringLiteral("s"), Item::SUB_TASK, b);
    model.removeTask(step); // not a task row: nothing
    QCOMPARE(model.getTitleItem()->childCount(), 2);
    model.removeTask(model.index(0, 0, model.index(0, 0)));
    QCOMPARE(model.getTitleItem()->childCount(), 1);
    // With the first task gone, -1 now finds the second.
    QCOMPARE(model.findTaskId(-1), b);
    // An invalid index is ignored and does not remove the title or another row.
    model.removeTask(QModelIndex());
    QCOMPARE(model.getTitleItem()->childCount(), 1);
    // The detached row stays valid for its holder.
    QCOMPARE(a->getTaskId(), 1);
    model.removeTask(b);
    QCOMPARE(model.getTitleItem()->childCount(), 0);
    // A detached task keeps its own steps.
    QCOMPARE(b->childCount(), 1);
    // The first task is not a child of the second, so nothing may change.
    b->removeChild(a);
    QCOMPARE(b->childCount(), 1);
    // Detaches the step but leaves it alive, which is why the three rows are deleted one by one
    // below.
    b->removeAllChildren();
    QCOMPARE(b->childCount(), 0);
    delete a;
    delete b;
    delete step;
}

QTEST_MAIN(tst_ActivityMonitorModel)
#include "tst_activitymonitormodel.moc"
