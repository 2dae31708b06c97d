// The builder's requests: which jobs, in which order, with which tables.
// The jobs run against the task layer's scripted backend and are cancelled
// after each case.

#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include "app/tasks/FakeTaskBackend.h"
#include "app/tasks/RecordingTaskLayer.h"
#include "dictionary/TimeScale.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

using Table = QHash<QString, QList<QString>>;
using Request = std::function<void(MapBuilder &)>;
using Pairs = QList<std::pair<QString, QString>>;

// One expected job. The members stand for entries 0 to 4 of a recorded call, in that order;
// requests() compares them one by one. The table maps an address or interface to its serials, and
// an empty table is a broadcast.
struct Job
{
    Table table;
    DeviceControlTask::DeviceType type;
    DeviceControlTask::DeviceControlType kind;
    QList<QString> categories;
    int option;
};
using Jobs = QList<Job>;

// QTest columns and QFETCH carry values in QVariant, which needs these types declared as
// metatypes; the macro has to stand outside a namespace.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(Jobs)

namespace {
const QString USB = QStringLiteral("USB_Device");
const QList<QString> FIVE = {"address", "output", "settings", "information", "statistics"};
const QList<QString> TWO = {"address", "output"};
using Properties = QHash<QString, QString>;
} // namespace

// Each case calls a new builder, whose requests go through DeviceTaskLayer to the recorder, and
// compares the recorded argument lists. The jobs do start on the scripted backend, so cleanup()
// cancels them before the next case.
class tst_MapBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void requests_data();
    void requests();
    void recordsRequestsInOrder();
    void modelPointer();

private:
    void drain();

    FakeDeviceBackend m_backend;
    RecordingTaskLayer m_activityCalls;
};

void tst_MapBuilder::initTestCase()
{
    // Both doubles are members, installed by address for the whole run and taken out in
    // cleanupTestCase before they are destroyed. The backend goes in before the first request, so
    // no job starts on the real one.
    DeviceControlBackend::setInstance(&m_backend);
    TimeScale::setFactor(0.02);
    DeviceTaskLayer::setInstance(&m_activityCalls);
}

void tst_MapBuilder::cleanup()
{
    drain();
}

void tst_MapBuilder::cleanupTestCase()
{
    DeviceTaskLayer::setInstance(nullptr);
    DeviceControlBackend::setInstance(nullptr);
}

// Cancels every job until none listens any more.
void tst_MapBuilder::drain()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // The test does not know the ids of its jobs, so it cancels every id from 1 to 199. Ending
        // takes turns of the event loop, which is why it waits and repeats, for up to 10 seconds.
        for (int id = 1; id < 200; ++id)
            activity->cancelTask(id);
        QTest::qWait(20);
        if (m_backend.listeners() == 0 && activity->getBroadcastTaskCount() == 0)
            break;
    }
    // Fails the case when a job still listens. The backend is reset only after that, since a
    // failed comparison returns from here.
    QTRY_COMPARE(m_backend.listeners(), 0);
    m_backend.reset();
}

void tst_MapBuilder::requests_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<Jobs>("jobs");

    // A mixed selection is split by kind: the USB key gets its own USB_FIXTURE job, and both
    // network addresses share one FIXTURE job. The option and the categories go into both.
    QTest::newRow("fixtures: USB first, then network")
        << Request([](MapBuilder &b) { b.discoverAndReadFixtures({USB, "10.0.0.5", "10.0.0.6"}, FIVE, 1); })
        << Jobs{{{{USB, {}}}, DeviceControlTask::USB_FIXTURE, DeviceControlTask::DISCOVER_AND_READ, FIVE, 1},
                {{{"10.0.0.5", {}}, {"10.0.0.6", {}}},
                 DeviceControlTask::FIXTURE,
                 DeviceControlTask::DISCOVER_AND_READ,
                 FIVE,
                 1}};
    QTest::newRow("fixtures: other letter case is a network address")
        << Request([](MapBuilder &b) { b.discoverAndReadFixtures({"usb_device"}, FIVE, 0); })
        << Jobs{{{{"usb_device", {}}}, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER_AND_READ, FIVE, 0}};
    // The table is a hash, so the address given twice is one key and makes one job.
    QTest::newRow("fixtures: repeated address, one key")
        << Request([](MapBuilder &b) { b.discoverAndReadFixtures({"10.0.0.5", "10.0.0.5"}, TWO, 1); })
        << Jobs{{{{"10.0.0.5", {}}}, DeviceControlTask::FIXTURE, DeviceControlTask::DISCOVER_AND_READ, TWO, 1}};
    QTest::newRow("fixtures: nothing selected") << Request([](MapBuilder &b) {
        b.discoverAndReadFixtures({}, FIVE, 1);
    }) << Jobs{};
    // Pairs are address and serial. Those of one address are gathered in one list: "b" and "c"
    // both end under 10.0.0.9. USB devices are read as CONTROLLER, network ones as ALL.
    QTest::newRow("read: USB then network, serial order kept")
        << Request([](MapBuilder &b) {
               b.readDevices(Pairs{{USB, "a"}, {"10.0.0.9", "b"}, {"10.0.0.9", "c"}}, FIVE, 1);
           })
        << Jobs{{{{USB, {"a"}}}, DeviceControlTask::CONTROLLER, DeviceControlTask::READ, FIVE, 1},
                {{{"10.0.0.9", {"b", "c"}}}, DeviceControlTask::ALL, DeviceControlTask::READ, FIVE, 1}};
    // Only keys are merged; a repeated serial stays in the list twice.
    QTest::newRow("read: Ethernet only, a serial given twice")
        << Request([](MapBuilder &b) { b.readDevices(Pairs{{"10.0.0.9", "b"}, {"10.0.0.9", "b"}}, TWO, 0); })
        << Jobs{{{{"10.0.0.9", {"b", "b"}}}, DeviceControlTask::ALL, DeviceControlTask::READ, TWO, 0}};
    QTest::newRow("read: USB only")
        << Request([](MapBuilder &b) { b.readDevices(Pairs{{USB, "00AB"}, {USB, "00AC"}}, TWO, 0); })
        << Jobs{{{{USB, {"00AB", "00AC"}}}, DeviceControlTask::CONTROLLER, DeviceControlTask::READ, TWO, 0}};
    QTest::newRow("read: nothing") << Request([](MapBuilder &b) { b.readDevices({}, FIVE, 0); }) << Jobs{};
    // Unlike readDevices, this request does not split off the USB key: both keys go into one
    // USB_FIXTURE job.
    QTest::newRow("USB fixtures: no key is special")
        << Request([](MapBuilder &b) {
               b.readUSBFixtures(Pairs{{USB, "1"}, {"77", "2"}, {"77", "3"}}, FIVE, 0);
           })
        << Jobs{{{{USB, {"1"}}, {"77", {"2", "3"}}}, DeviceControlTask::USB_FIXTURE, DeviceControlTask::READ, FIVE, 0}};
    QTest::newRow("USB fixtures: nothing") << Request([](MapBuilder &b) { b.readUSBFixtures({}, FIVE, 0); })
                                           << Jobs{};
    // An empty table still makes a job here, whereas an empty selection of fixtures makes none.
    QTest::newRow("supplies: USB hardware, broadcast")
        << Request([](MapBuilder &b) { b.discoverAndReadHXU({}, {}, HW_USB, 0); })
        << Jobs{{{}, DeviceControlTask::CONTROLLER, DeviceControlTask::DISCOVER_AND_READ, {}, 0}};
    QTest::newRow("supplies: Ethernet, two networks")
        << Request([](MapBuilder &b) { b.discoverAndReadHXU({"eth0", "eth1", "eth0"}, FIVE, HW_ETHERNET, 1); })
        << Jobs{{{{"eth0", {}}, {"eth1", {}}}, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ, FIVE, 1}};
    QTest::newRow("supplies: Ethernet, no address is a broadcast")
        << Request([](MapBuilder &b) { b.discoverAndReadHXU({}, TWO, HW_ETHERNET, 1); })
        << Jobs{{{}, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ, TWO, 1}};
    // The option is handed through unchanged; 7 shows that it is not reduced to 0 or 1.
    QTest::newRow("all: always one broadcast job")
        << Request([](MapBuilder &b) { b.discoverAndRead(TWO, 7); })
        << Jobs{{{}, DeviceControlTask::ALL, DeviceControlTask::DISCOVER_AND_READ, TWO, 7}};
}

void tst_MapBuilder::requests()
{
    QFETCH(Request, request);
    QFETCH(Jobs, jobs);

    MapBuilder builder;
    m_activityCalls.clear();
    request(builder);

    const QList<QVariantList> calls = m_activityCalls.jobs();
    // The sizes come first because a mismatch returns here, so calls.at(i) below stays in range.
    QCOMPARE(calls.size(), jobs.size());
    for (int i = 0; i < jobs.size(); ++i) {
        const QVariantList &got = calls.at(i);
        const Job &want = jobs.at(i);
        QCOMPARE(got.at(0).value<Table>(), want.table);
        QCOMPARE(got.at(1).value<DeviceControlTask::DeviceType>(), want.type);
        QCOMPARE(got.at(2).value<DeviceControlTask::DeviceControlType>(), want.kind);
        QCOMPARE(got.at(3).value<QList<QString>>(), want.categories);
        QCOMPARE(got.at(4).toInt(), want.option);
        // The requests give no property values and no seventh argument, so both must arrive empty.
        QCOMPARE(got.at(5).value<Properties>(), Properties());
        QCOMPARE(got.at(6).toString(), QString());
    }
}

void tst_MapBuilder::recordsRequestsInOrder()
{
    MapBuilder builder;
    m_activityCalls.clear();
    const QList<QString> categories{QStringLiteral("address"), QStringLiteral("output")};
    builder.discoverAndRead(categories, 1);
    builder.discoverAndReadHXU({QStringLiteral("eth0")}, categories, HW_ETHERNET, 1);
    builder.readDevices({{QStringLiteral("10.0.0.5"), QStringLiteral("00001234")}}, categories, 0);

    const QList<QVariantList> jobs = m_activityCalls.jobs();
    QCOMPARE(jobs.size(), 3);
    QCOMPARE(jobs.at(0).at(0).value<Table>(), Table());
    QCOMPARE(jobs.at(0).at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::ALL);
    QCOMPARE(jobs.at(0).at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::DISCOVER_AND_READ);
    QCOMPARE(jobs.at(0).at(3).value<QList<QString>>(), categories);
    QCOMPARE(jobs.at(0).at(4).toInt(), 1);
    QCOMPARE(jobs.at(1).at(0).value<Table>(), (Table{{QStringLiteral("eth0"), {}}}));
    QCOMPARE(jobs.at(1).at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::HXU);
    QCOMPARE(jobs.at(2).at(0).value<Table>(), (Table{{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234")}}}));
    QCOMPARE(jobs.at(2).at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::READ);
    QCOMPARE(jobs.at(2).at(4).toInt(), 0);
    // With the default layer back nothing reaches the double.
    DeviceTaskLayer::setInstance(nullptr);
    // The builder was made before the swap, so this shows that it asks for the current layer when
    // a request is made. The job runs unrecorded, and cleanup() cancels it.
    builder.discoverAndRead(categories, 1);
    // Put back before the comparison, so that a failure there does not leave the following cases
    // unrecorded.
    DeviceTaskLayer::setInstance(&m_activityCalls);
    QCOMPARE(m_activityCalls.jobs().size(), 3);
}

void tst_MapBuilder::modelPointer()
{
    MapBuilder builder;
    QVERIFY(builder.getMapModel() == nullptr);
    MapModel model;
    builder.setMapModel(&model);
    QCOMPARE(builder.getMapModel(), &model);
    // The model is declared after the builder and is destroyed first, so the pointer is taken back
    // before the scope ends.
    builder.setMapModel(nullptr);
    QVERIFY(builder.getMapModel() == nullptr);
}

QTEST_GUILESS_MAIN(tst_MapBuilder)
#include "tst_mapbuilder.moc"
