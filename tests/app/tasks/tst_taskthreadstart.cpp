// Run with the thread-start failing library preloaded (see CMakeLists.txt):
// while $VEXA_FAIL_THREAD_FROM names QThread::start, every QThread start
// fails as in a process out of threads. The test arms it around one start and
// disarms it at the first thread the task layer reports as not started.

#include "DeviceControlTask.h"
#include "FakeTaskBackend.h"
#include "LightControlTask.h"
#include "NetworkActivity.h"

#include "dictionary/TimeScale.h"

#include <QSignalSpy>
#include <QTest>

using Task = DeviceControlTask;
using Table = QHash<QString, QList<QString>>;
using Properties = QHash<QString, QString>;

namespace {

const QByteArray kFailFrom = QByteArrayLiteral("VEXA_FAIL_THREAD_FROM");
const QString kTaskNotStarted = QStringLiteral("Not started: the task's thread could not be started");

// Statuses of one task, in order.
QStringList statusesOf(const QSignalSpy &spy, int taskId)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy) {
        if (arguments.at(0).toInt() == taskId)
            texts << arguments.at(1).toString();
    }
    return texts;
}

} // namespace

class tst_TaskThreadStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void unstartedTaskEnds_data();
    void unstartedTaskEnds();
    void waitingBroadcastTaskThreadFails();
    void unstartedLightOutput();

private:
    // The next QThread start fails; later ones run again.
    void armFailure() { qputenv(kFailFrom.constData(), QByteArrayLiteral("_ZN7QThread5start")); }
    void drain();

    NetworkActivity *m_activity = nullptr;
    FakeDeviceBackend m_backend;
    FakeLightBackend m_light;
};

void tst_TaskThreadStart::initTestCase()
{
    if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("fail_thread_start")))
        QSKIP("needs the thread-start failing library preloaded");
    DeviceControlBackend::setInstance(&m_backend);
    LightOutputBackend::setInstance(&m_light);
    TimeScale::setFactor(0.02);
    m_activity = NetworkActivity::getInstance();
    // Direct: disarmed inside the failed start, before anything else starts.
    connect(
        m_activity, &NetworkActivity::signalTaskStatus, this,
        [](int, const QString &status) {
            if (status.startsWith(QLatin1String("Not started")))
                qunsetenv(kFailFrom.constData());
        },
        Qt::DirectConnection);
}

void tst_TaskThreadStart::init()
{
    m_backend.reset();
    m_backend.updateType = 3;
}

void tst_TaskThreadStart::cleanup()
{
    qunsetenv(kFailFrom.constData());
    drain();
}

void tst_TaskThreadStart::cleanupTestCase()
{
    qunsetenv(kFailFrom.constData());
    if (m_activity)
        m_activity->endTasks(5000);
    DeviceControlBackend::setInstance(nullptr);
    LightOutputBackend::setInstance(nullptr);
}

void tst_TaskThreadStart::drain()
{
    for (int round = 0; round < 250 && m_activity->hasDeviceControlTasks(); ++round) {
        m_backend.finishAll();
        QTest::qWait(20);
    }
    QVERIFY(!m_activity->hasDeviceControlTasks());
}

void tst_TaskThreadStart::unstartedTaskEnds_data()
{
    QTest::addColumn<int>("job");
    QTest::addColumn<Table>("devices");
    QTest::addColumn<Properties>("properties");
    const Table one{{QStringLiteral("10.0.0.5"), {QStringLiteral("00120003")}}};
    QTest::newRow("broadcast discovery") << int(Task::DISCOVER_AND_READ) << Table() << Properties();
    QTest::newRow("read of a device") << int(Task::READ) << one << Properties();
    QTest::newRow("supply name write") << int(Task::WRITE_DATASUPPLY_NAME) << Table()
                                       << Properties{{QStringLiteral("10.0.0.5"), QStringLiteral("N")}};
    QTest::newRow("firmware update") << int(Task::FIRMWARE_UPDATE) << one << Properties();
}

// A task whose thread cannot start ends at once as a failed one, its row
// saying why, and a broadcast discovery asked after it still runs.
void tst_TaskThreadStart::unstartedTaskEnds()
{
    QFETCH(int, job);
    QFETCH(Table, devices);
    QFETCH(Properties, properties);
    QSignalSpy status(m_activity, &NetworkActivity::signalTaskStatus);
    QSignalSpy log(m_activity, &NetworkActivity::signalLog);
    QSignalSpy rows(m_activity, &NetworkActivity::signalDeviceControlTaskStart);
    QSignalSpy updates(m_activity, &NetworkActivity::signalTaskFirmwareUpdateComplete);

    armFailure();
    const int failed = m_activity->createDeviceControlTask(
        devices, Task::ALL, Task::DeviceControlType(job), {QStringLiteral("address")}, 0, properties,
        job == Task::FIRMWARE_UPDATE ? QStringLiteral("/tmp/f.bin") : QString());
    const int next = m_activity->createDeviceControlTask({}, Task::ALL, Task::DISCOVER_AND_READ,
                                                         {QStringLiteral("address")}, 0, {}, QString());

    QCOMPARE(statusesOf(status, failed), (QStringList{kTaskNotStarted, QStringLiteral("Ended ERROR")}));
    QCOMPARE(rows.count(), 1); // the activity monitor's row of the failed task
    QCOMPARE(rows.at(0).at(0).toInt(), failed);
    QVERIFY(!log.isEmpty());
    QVERIFY(log.at(0).at(1).toString().startsWith(QLatin1String("[ERROR][APP-TASK] ")));
    QVERIFY(log.at(0).at(1).toString().contains(kTaskNotStarted));
    if (job == Task::FIRMWARE_UPDATE) {
        QTRY_COMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0), (QList<QVariant>{failed, false}));
    }
    // The discovery behind it runs and ends.
    QVERIFY(QTest::qWaitFor([&] { return m_backend.engine(0) != nullptr; }, 5000));
    QVERIFY(m_activity->isTaskRunning(next));
    QVERIFY(!m_activity->isTaskRunning(failed));
    m_backend.engine(0)->complete();
    QTRY_VERIFY(statusesOf(status, next).contains(QStringLiteral("Ended")));
    QTRY_VERIFY(!m_activity->hasDeviceControlTasks());
    QTRY_COMPARE(m_backend.listeners(), 0);
}

// A waiting broadcast task whose thread cannot start when its turn comes
// ends as failed, and the one behind it runs.
void tst_TaskThreadStart::waitingBroadcastTaskThreadFails()
{
    QSignalSpy status(m_activity, &NetworkActivity::signalTaskStatus);
    const auto discover = [this] {
        return m_activity->createDeviceControlTask({}, Task::ALL, Task::DISCOVER_AND_READ, {QStringLiteral("address")},
                                                   0, {}, QString());
    };
    const int first = discover();
    QVERIFY(QTest::qWaitFor([&] { return m_backend.engine(0) != nullptr; }, 5000));
    const int second = discover();
    const int third = discover();
    QCOMPARE(m_activity->getBroadcastTaskCount(), 3);

    armFailure();
    m_backend.engine(0)->complete();
    QTRY_COMPARE(statusesOf(status, second), (QStringList{kTaskNotStarted, QStringLiteral("Ended ERROR")}));
    QVERIFY(QTest::qWaitFor([&] { return m_backend.engine(1) != nullptr; }, 5000));
    QVERIFY(m_activity->isTaskRunning(third));
    QVERIFY(statusesOf(status, first).contains(QStringLiteral("Ended")));
    m_backend.engine(1)->complete();
    QTRY_VERIFY(!m_activity->hasDeviceControlTasks());
}

// The light output's thread cannot start: the activity monitor says so, and
// a later start makes a new task.
void tst_TaskThreadStart::unstartedLightOutput()
{
    QSignalSpy status(m_activity, &NetworkActivity::signalTaskStatus);
    QSignalSpy rows(m_activity, &NetworkActivity::signalLightControlTaskStart);
    armFailure();
    m_activity->createLightControlTask();
    QCOMPARE(statusesOf(status, 0),
             QStringList{QStringLiteral("Not started: the light output's thread could not be started")});
    QCOMPARE(rows.count(), 1);
    // Frames handed on now go nowhere, and nothing waits for them.
    emit m_activity->forwardFrameDataForLightOutput(QByteArray(12, '\x7f'));
    m_activity->stopLightControlTask();

    m_activity->createLightControlTask();
    QTest::qWait(50);
    QCOMPARE(statusesOf(status, 0).size(), 1);
    m_activity->stopLightControlTask(); // deletes the task in its running thread
}

QTEST_GUILESS_MAIN(tst_TaskThreadStart)
#include "tst_taskthreadstart.moc"
