#include "DeviceControlTask.h"
#include "FakeTaskBackend.h"
#include "NetworkActivity.h"

#include "dictionary/TimeScale.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using Task = DeviceControlTask;
using Table = QHash<QString, QList<QString>>;

class tst_NetworkActivity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void broadcastTasksRunOneAtATime();
    void supplyWriteStartsBesideBroadcast();
    void sixFirmwareUpdates();
    void failedUpdateDropsQueue();
    void firmwareReportsCarryTaskNumber();
    void unsupportedUpdateFreesItsSlot();
    void scanEndDoesNotEndFirmwareUpdate_data();
    void scanEndDoesNotEndFirmwareUpdate();
    void queuedFirmwareTaskGetsCancelWhenStarted();
    void resumeSkipsConflictWithEndedTask();
    void resumeAfterBroadcastAndByList();
    void pausedBroadcastNeverConflicts();
    void resumeWithoutPausedTasks();
    void discoverState();
    void cancelDoesNotWaitForWrites();
    void writeEndOrder();
    void endOfUnknownTask();

private:
    int create(const Table &devices, Task::DeviceType type, Task::DeviceControlType job,
               const QHash<QString, QString> &properties = {});
    FakeScanEngine *engineOf(int engineIndex);
    // Firmware tasks of this test whose thread runs, and those still held
    // that neither run nor ended: the ones waiting for a place.
    int runningUpdates() const;
    QList<int> waitingUpdates() const;
    // Ends every device task still held, so that the next test starts empty.
    void drain();
    int liveTasks() const;

    NetworkActivity *m_activity = nullptr;
    FakeDeviceBackend m_backend;
    QList<int> m_open;
    QList<int> m_updates;
    QSet<int> m_endedUpdates;
};

void tst_NetworkActivity::initTestCase()
{
    DeviceControlBackend::setInstance(&m_backend);
    TimeScale::setFactor(0.02);
    m_activity = NetworkActivity::getInstance();
    connect(m_activity, &NetworkActivity::signalTaskFirmwareUpdateComplete, this,
            [this](int id) { m_endedUpdates.insert(id); });
}

void tst_NetworkActivity::init()
{
    m_backend.reset();
    m_backend.updateType = 3;
    m_backend.blockWrites = false;
    m_open.clear();
    m_updates.clear();
    m_endedUpdates.clear();
}

void tst_NetworkActivity::cleanup()
{
    drain();
}

void tst_NetworkActivity::cleanupTestCase()
{
    DeviceControlBackend::setInstance(nullptr);
}

int tst_NetworkActivity::liveTasks() const
{
    return m_backend.listeners();
}

int tst_NetworkActivity::create(const Table &devices, Task::DeviceType type, Task::DeviceControlType job,
                                const QHash<QString, QString> &properties)
{
    const int id =
        m_activity->createDeviceControlTask(devices, type, job, {QStringLiteral("address")}, 0, properties,
                                            job == Task::FIRMWARE_UPDATE ? QStringLiteral("/tmp/f.bin") : QString());
    m_open.append(id);
    if (job == Task::FIRMWARE_UPDATE)
        m_updates.append(id);
    return id;
}

int tst_NetworkActivity::runningUpdates() const
{
    return int(std::count_if(m_updates.cbegin(), m_updates.cend(),
                             [this](int id) { return m_activity->isTaskRunning(id); }));
}

QList<int> tst_NetworkActivity::waitingUpdates() const
{
    QList<int> waiting;
    for (const int id : m_updates) {
        if (!m_activity->isTaskRunning(id) && !m_endedUpdates.contains(id))
            waiting.append(id);
    }
    return waiting;
}

FakeScanEngine *tst_NetworkActivity::engineOf(int engineIndex)
{
    if (!QTest::qWaitFor([&] { return m_backend.engine(engineIndex) != nullptr; }, 5000))
        return nullptr;
    return m_backend.engine(engineIndex);
}

void tst_NetworkActivity::drain()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        m_backend.finishAll();
        QTest::qWait(20);
        bool busy = false;
        for (const int id : std::as_const(m_open))
            busy = busy || m_activity->isTaskRunning(id);
        if (!busy && m_activity->getBroadcastTaskCount() == 0 && runningUpdates() == 0)
            break;
    }
    QTRY_COMPARE(liveTasks(), 0);
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>());
}

void tst_NetworkActivity::broadcastTasksRunOneAtATime()
{
    QSignalSpy started(m_activity, &NetworkActivity::signalDeviceControlTaskStart);
    QSignalSpy resumed(m_activity, &NetworkActivity::signalResumeTask);
    const int first = create({}, Task::ALL, Task::DISCOVER_AND_READ);
    QVERIFY(engineOf(0)); // a task without its engine yet answers no pause
    const int second = create({}, Task::CONTROLLER, Task::DISCOVER_AND_READ);
    const int third = create({}, Task::ALL, Task::DISCOVER_AND_READ);
    QCOMPARE(m_activity->getBroadcastTaskCount(), 3);
    QTRY_COMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toInt(), first);
    QVERIFY(!m_activity->isTaskRunning(second));
    QVERIFY(!m_activity->isTaskRunning(third));
    // The waiting ones asked the running one to pause.
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>{first});

    engineOf(0)->complete();
    QTRY_COMPARE(started.count(), 2);
    QCOMPARE(started.at(1).at(0).toInt(), second); // the oldest waiting one
    QTest::qWait(50);
    QCOMPARE(started.count(), 2);
    QCOMPARE(m_activity->getBroadcastTaskCount(), 2);
    QCOMPARE(resumed.count(), 0);
}

void tst_NetworkActivity::supplyWriteStartsBesideBroadcast()
{
    QSignalSpy pauses(m_activity, &NetworkActivity::signalPauseDeviceControl);
    QSignalSpy changed(m_activity, &NetworkActivity::signalDataSupplyNameChanged);
    const int broadcast = create({}, Task::ALL, Task::DISCOVER_AND_READ);
    QVERIFY(engineOf(0));
    create({}, Task::HXU, Task::WRITE_DATASUPPLY_NAME, {{QStringLiteral("10.7.0.5"), QStringLiteral("North")}});
    QSignalSpy resumed(m_activity, &NetworkActivity::signalResumeTask);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(pauses.last().at(0).toStringList(), QStringList());
    // Paused by the write's creation, resumed by number when the write ended.
    QTRY_COMPARE(resumed.count(), 1);
    QCOMPARE(resumed.at(0).at(0).toInt(), broadcast);
    QTRY_COMPARE(engineOf(0)->calls.count(QStringLiteral("pause")), 1);
    QCOMPARE(engineOf(0)->calls.named(QStringLiteral("pause")).at(0).arguments.at(0).toStringList(), QStringList());
}

void tst_NetworkActivity::sixFirmwareUpdates()
{
    QSignalSpy status(m_activity, &NetworkActivity::signalFirmwareUpdateStatus);
    QList<int> ids;
    for (int i = 0; i < 6; ++i)
        ids.append(create({{QStringLiteral("10.8.0.%1").arg(i + 1), {QStringLiteral("0000010%1").arg(i)}}}, Task::HXU,
                          Task::FIRMWARE_UPDATE));
    QTRY_COMPARE(m_backend.methodCount(), 5);
    QCOMPARE(runningUpdates(), 5);
    QCOMPARE(waitingUpdates(), QList<int>{ids.last()});
    QVERIFY(!m_activity->isTaskRunning(ids.last()));

    for (int i = 0; i < 4; ++i)
        m_backend.method(i)->finish(true);
    QTRY_COMPARE(runningUpdates(), 1);
    QTest::qWait(50);
    QCOMPARE(m_backend.methodCount(), 5);
    const auto checks = [&] {
        QStringList texts;
        for (const QList<QVariant> &arguments : status)
            if (arguments.at(0).toString().startsWith(QLatin1String("Status: Check")))
                texts.append(arguments.at(0).toString());
        return texts;
    };
    QCOMPARE(checks(), QStringList());

    m_backend.method(4)->finish(true);
    QTRY_COMPARE(m_backend.methodCount(), 6);
    QCOMPARE(checks(), QStringList{QStringLiteral("Status: Check for pending updates. Count of pending devices: 1")});
    QCOMPARE(runningUpdates(), 1);
    QVERIFY(m_activity->isTaskRunning(ids.last()));
}

void tst_NetworkActivity::failedUpdateDropsQueue()
{
    QSignalSpy status(m_activity, &NetworkActivity::signalFirmwareUpdateStatus);
    for (int i = 0; i < 7; ++i)
        create({{QStringLiteral("10.9.0.%1").arg(i + 1), {QStringLiteral("0000020%1").arg(i)}}}, Task::HXU,
               Task::FIRMWARE_UPDATE);
    QTRY_COMPARE(m_backend.methodCount(), 5);
    QCOMPARE(waitingUpdates().size(), 2);
    QCOMPARE(liveTasks(), 7);
    QSignalSpy ends(m_activity, &NetworkActivity::signalTaskFirmwareUpdateComplete);
    QSignalSpy plainEnds(m_activity, &NetworkActivity::signalFirmwareUpdateComplete);
    m_backend.method(0)->finish(false);
    QTRY_COMPARE(runningUpdates(), 4);
    QCOMPARE(waitingUpdates(), QList<int>());
    // The failed one, then the two dropped ones, each reported as failed;
    // the plain end signal comes for the one that ran only.
    QCOMPARE(ends.count(), 3);
    QVERIFY(m_open.mid(0, 5).contains(ends.at(0).at(0).toInt()));
    QCOMPARE(ends.at(1).at(0).toInt(), m_open.at(5));
    QCOMPARE(ends.at(2).at(0).toInt(), m_open.at(6));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(ends.at(i).at(1).toBool(), false);
    QCOMPARE(plainEnds.count(), 1);
    // The dropped tasks are gone, with their threads.
    QTRY_COMPARE(liveTasks(), 4);
    for (int i = 1; i < 5; ++i)
        m_backend.method(i)->finish(true);
    QTRY_COMPARE(runningUpdates(), 0);
    QTRY_COMPARE(status.last().at(0).toString(),
                 QStringLiteral("Status: Check for pending updates. Count of pending devices: 0"));
    QTest::qWait(50);
    QCOMPARE(m_backend.methodCount(), 5);
}

void tst_NetworkActivity::firmwareReportsCarryTaskNumber()
{
    QSignalSpy status(m_activity, &NetworkActivity::signalTaskFirmwareUpdateStatus);
    QSignalSpy states(m_activity, &NetworkActivity::signalTaskUpdateFirmwareState);
    QSignalSpy plainStates(m_activity, &NetworkActivity::signalUpdateFirmwareState);
    QSignalSpy ends(m_activity, &NetworkActivity::signalTaskFirmwareUpdateComplete);
    const int first = create({{QStringLiteral("10.12.0.1"), {QStringLiteral("00000401")}}}, Task::HXU,
                             Task::FIRMWARE_UPDATE);
    const int second = create({{QStringLiteral("10.12.0.2"), {QStringLiteral("00000402")}}}, Task::HXU,
                              Task::FIRMWARE_UPDATE);
    QTRY_COMPARE(m_backend.methodCount(), 2);
    QTRY_COMPARE(status.count(), 2);
    QMap<QString, int> senders; // status line to task number
    for (const QList<QVariant> &arguments : std::as_const(status))
        senders.insert(arguments.at(1).toString(), arguments.at(0).toInt());
    QCOMPARE(senders.value(QStringLiteral("Status: In Progress, State: Start, Details - 10.12.0.1")), first);
    QCOMPARE(senders.value(QStringLiteral("Status: In Progress, State: Start, Details - 10.12.0.2")), second);

    FakeFirmwareMethod *method = m_backend.method(0);
    const int methodTask =
        method->calls.all().first().arguments.at(0).toString() == QLatin1String("10.12.0.1") ? first : second;
    QMetaObject::invokeMethod(
        method,
        [method] {
            emit method->signalUpdateFirmwareState(VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED,
                                                   {QStringLiteral("00000401")});
        },
        Qt::QueuedConnection);
    QTRY_COMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), methodTask);
    QCOMPARE(states.at(0).at(1).value<VexaFirmwareUpdateInterface::FirmwareUpdateState>(),
             VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED);
    QCOMPARE(states.at(0).at(2).toStringList(), QStringList{QStringLiteral("00000401")});
    QCOMPARE(plainStates.count(), 1);

    method->finish(true);
    QTRY_COMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toInt(), methodTask);
    QCOMPARE(ends.at(0).at(1).toBool(), true);
}

void tst_NetworkActivity::unsupportedUpdateFreesItsSlot()
{
    m_backend.updateType = 0;
    QSignalSpy status(m_activity, &NetworkActivity::signalFirmwareUpdateStatus);
    QTest::ignoreMessage(QtWarningMsg, "Unsupported type.");
    create({{QStringLiteral("10.10.0.1"), {QStringLiteral("00000001")}}}, Task::HXU, Task::FIRMWARE_UPDATE);
    QTRY_COMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("Status: Check for pending updates. Count of pending devices: 0"));
    QCOMPARE(runningUpdates(), 0);
}

void tst_NetworkActivity::scanEndDoesNotEndFirmwareUpdate_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("usbReport");
    QTest::newRow("own engine") << int(Task::HXU) << false;
    // The USB layer's end reports carry no task number.
    QTest::newRow("USB layer") << int(Task::CONTROLLER) << true;
}

// A scan end that reaches a running update's task, just before the update
// ends: the update ends as its own, and its place among the five is freed.
void tst_NetworkActivity::scanEndDoesNotEndFirmwareUpdate()
{
    QFETCH(int, deviceType);
    QFETCH(bool, usbReport);
    QSignalSpy status(m_activity, &NetworkActivity::signalFirmwareUpdateStatus);
    QSignalSpy ends(m_activity, &NetworkActivity::signalTaskFirmwareUpdateComplete);
    const int id = create({{QStringLiteral("10.13.0.1"), {QStringLiteral("00000501")}}}, Task::DeviceType(deviceType),
                          Task::FIRMWARE_UPDATE);
    QTRY_COMPARE(m_backend.methodCount(), 1);
    FakeFirmwareMethod *method = m_backend.method(0);
    QTRY_COMPARE(method->calls.count(QStringLiteral("updateFirmware")), 1);
    QCOMPARE(runningUpdates(), 1);
    // Both reach the task's thread in this order.
    if (usbReport)
        emit m_backend.usbScanComplete();
    else
        engineOf(0)->complete();
    QMetaObject::invokeMethod(
        method, [method] { method->finish(true); }, Qt::QueuedConnection);

    QTRY_COMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0), (QList<QVariant>{id, true}));
    QTRY_COMPARE(status.count(), 2);
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("Status: Check for pending updates. Count of pending devices: 0"));
    QCOMPARE(runningUpdates(), 0);
}

void tst_NetworkActivity::queuedFirmwareTaskGetsCancelWhenStarted()
{
    for (int i = 0; i < 6; ++i)
        create({{QStringLiteral("10.11.0.%1").arg(i + 1), {QStringLiteral("0000030%1").arg(i)}}}, Task::HXU,
               Task::FIRMWARE_UPDATE);
    QTRY_COMPARE(m_backend.methodCount(), 5);
    QTRY_VERIFY(m_backend.method(4)->calls.count(QStringLiteral("updateFirmware")) == 1);
    QElapsedTimer clock;
    clock.start();
    emit m_activity->signalCancelFirmwareUpdate();
    for (int id : std::as_const(m_open))
        m_activity->cancelTask(id);
    QVERIFY(clock.elapsed() < 1000);
    for (int i = 0; i < 5; ++i)
        QTRY_COMPARE(m_backend.method(i)->calls.count(QStringLiteral("abort")), 1);
    for (int i = 0; i < 5; ++i)
        m_backend.method(i)->finish(true);
    // The sixth starts its method, then takes the cancel that waited for it.
    QTRY_COMPARE(m_backend.methodCount(), 6);
    QTRY_COMPARE(m_backend.method(5)->calls.count(QStringLiteral("abort")), 1);
    const QList<Call> calls = m_backend.method(5)->calls.all();
    QCOMPARE(calls.first().name, QStringLiteral("updateFirmware"));
}

void tst_NetworkActivity::resumeSkipsConflictWithEndedTask()
{
    const QString a = QStringLiteral("10.20.0.1");
    const QString b = QStringLiteral("10.20.0.2");
    const int t1 = create({{a, {QStringLiteral("1")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(0));
    const int t2 = create({{a, {QStringLiteral("2")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(1));
    const int t3 = create({{b, {QStringLiteral("3")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(2));
    create({{QStringLiteral("10.20.0.3"), {QStringLiteral("4")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(3));
    QCOMPARE(m_activity->pausedTaskIds(), (QList<int>{t1, t2, t3}));

    QSignalSpy resumed(m_activity, &NetworkActivity::signalResumeTask);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Read Task resumed. Task ID : %1").arg(t3)));
    engineOf(1)->complete(); // t2 ends; its address list stays
    QTRY_COMPARE(resumed.count(), 1);
    QCOMPARE(resumed.at(0).at(0).toInt(), t3);
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>{t1});
    QTRY_COMPARE(engineOf(2)->calls.count(QStringLiteral("resume")), 1);
}

void tst_NetworkActivity::resumeAfterBroadcastAndByList()
{
    const QString p = QStringLiteral("10.21.0.1");
    const int t1 = create({{p, {QStringLiteral("1")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(0));
    const int t2 = create({{p, {QStringLiteral("2")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(1));
    create({{p, {QStringLiteral("3")}}}, Task::HXU, Task::READ);
    QVERIFY(engineOf(2));
    QCOMPARE(m_activity->pausedTaskIds(), (QList<int>{t1, t2}));

    QSignalSpy resumedTask(m_activity, &NetworkActivity::signalResumeTask);
    QSignalSpy resumedList(m_activity, &NetworkActivity::signalResumeDeviceControl);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Read Task resumed after BC. Task ID : %1").arg(t2)));
    m_activity->resumeDeviceControl({});
    QCOMPARE(resumedTask.count(), 1);
    QCOMPARE(resumedTask.at(0).at(0).toInt(), t2);
    QCOMPARE(resumedList.count(), 0);
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>{t1});

    m_activity->resumeDeviceControl({QStringLiteral("10.21.9.9")});
    QCOMPARE(resumedTask.count(), 1);
    QCOMPARE(resumedList.count(), 1);
    QCOMPARE(resumedList.at(0).at(0).toStringList(), QStringList{QStringLiteral("10.21.9.9")});
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>{t1});

    // Paused and resumed from the tree: still counted as paused.
    m_activity->pauseTask(t2);
    m_activity->resumeTask(t2);
    QCOMPARE(m_activity->pausedTaskIds(), (QList<int>{t1, t2}));
}

void tst_NetworkActivity::pausedBroadcastNeverConflicts()
{
    const int broadcast = create({}, Task::ALL, Task::DISCOVER_AND_READ);
    QVERIFY(engineOf(0));
    create({{QStringLiteral("10.22.0.1"), {QStringLiteral("1")}}}, Task::HXU, Task::READ);
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>{broadcast});
    QSignalSpy resumed(m_activity, &NetworkActivity::signalResumeTask);
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("Read Task resumed. Task ID : %1").arg(broadcast)));
    m_activity->resumeDeviceControl({});
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(m_activity->pausedTaskIds(), QList<int>());
}

void tst_NetworkActivity::resumeWithoutPausedTasks()
{
    QSignalSpy resumedTask(m_activity, &NetworkActivity::signalResumeTask);
    QSignalSpy resumedList(m_activity, &NetworkActivity::signalResumeDeviceControl);
    m_activity->resumeDeviceControl({});
    m_activity->resumeDeviceControl({QStringLiteral("10.0.0.5")});
    QCOMPARE(resumedTask.count(), 0);
    QCOMPARE(resumedList.count(), 0);
}

void tst_NetworkActivity::discoverState()
{
    const QString address = QStringLiteral("10.23.0.1");
    QVERIFY(!m_activity->isTaskInDiscoverState(address));
    create({}, Task::ALL, Task::DISCOVER_AND_READ);
    QVERIFY(m_activity->isTaskInDiscoverState(address));
    QVERIFY(m_activity->isTaskInDiscoverState(QStringLiteral("anything")));
    emit engineOf(0)->signalReadPropertiesStarted();
    QTRY_VERIFY(!m_activity->isTaskInDiscoverState(address));
}

void tst_NetworkActivity::cancelDoesNotWaitForWrites()
{
    m_backend.blockWrites = true;
    QSignalSpy ended(m_activity, &NetworkActivity::signalDeviceControlTaskEnded);
    const int write = create({{QStringLiteral("10.24.0.1"), {QStringLiteral("1")}}}, Task::HXU, Task::WRITE,
                             {{QStringLiteral("Name"), QStringLiteral("x")}});
    QTRY_COMPARE(m_backend.calls.count(QStringLiteral("multiWrite")), 1);
    QElapsedTimer clock;
    clock.start();
    m_activity->cancelTask(write);
    m_activity->handleNICChange();
    QVERIFY(clock.elapsed() < 500);
    m_backend.blockWrites = false;
    m_backend.writeGate.release();
    QTRY_COMPARE(ended.count(), 1);
}

void tst_NetworkActivity::writeEndOrder()
{
    QStringList order;
    const auto a = connect(m_activity, &NetworkActivity::signalDeviceControlTaskEnded, this,
                           [&] { order.append(QStringLiteral("ended")); });
    const auto b = connect(m_activity, &NetworkActivity::signalPropertiesChangedCompleted, this,
                           [&] { order.append(QStringLiteral("completed")); });
    QSignalSpy deviceEnds(m_activity, &NetworkActivity::signalDeviceWriteEnd);
    create({{QStringLiteral("10.25.0.1"), {QStringLiteral("00001234")}}}, Task::HXU, Task::WRITE,
           {{QStringLiteral("Name"), QStringLiteral("x")}});
    QTRY_COMPARE(order.size(), 2);
    QCOMPARE(order, (QStringList{"ended", "completed"}));
    QCOMPARE(deviceEnds.count(), 1);
    QCOMPARE(deviceEnds.at(0), (QList<QVariant>{"00001234", 2}));
    disconnect(a);
    disconnect(b);
}

void tst_NetworkActivity::endOfUnknownTask()
{
    QSignalSpy ended(m_activity, &NetworkActivity::signalDeviceControlTaskEnded);
    QVERIFY(QMetaObject::invokeMethod(m_activity, "stopDeviceControlTask", Q_ARG(int, 99999)));
    QCOMPARE(ended.count(), 1);
}

QTEST_MAIN(tst_NetworkActivity)
#include "tst_networkactivity.moc"
