/*
 * Qt Test suite that runs DeviceControlTask against a fake backend, so no real device or network
 * is needed. A typical test builds a task, attaches signal spies, calls start(), then plays the
 * device side by emitting signals on the fake backend or on the fake scan engine the task was
 * given. It then compares the task's own signals, log lines and status texts, and the calls the
 * fakes recorded. The single fake backend is shared by the whole run, is installed before the
 * first test and goes back to a known state before each one. Some effects arrive only through the
 * event loop, which is why a number of checks poll or wait while others must hold as soon as a
 * call returns.
 */
#include "DataSupply.h"
#include "DeviceControlTask.h"
#include "FakeTaskBackend.h"
#include "Light.h"

#include "dictionary/TimeScale.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using Task = DeviceControlTask;
using Table = QHash<QString, QList<QString>>;
using Properties = QHash<QString, QString>;

namespace {
// Takes the second argument of each recorded emission, in emission order. It only suits signals
// that carry their text at index 1, and a signal with fewer arguments would run off the end of the
// list.
QStringList logs(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy)
        texts.append(arguments.at(1).toString());
    return texts;
}

// Status signals carry their text at the same index as log signals, so the same extraction serves
// both. The separate name only shows at the call site which spy is being read.
QStringList statuses(const QSignalSpy &spy)
{
    return logs(spy);
}
} // namespace

// Qt Test finds the private slots by reflection and runs them in the order they are declared here.
// A slot whose name ends in _data fills the table for the slot of the same name without the
// suffix, which then runs once per row, so the two names must be changed together.
class tst_DeviceControlTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void numbersCountUp();
    void textForms_data();
    void textForms();
    void startAnnouncesThenDispatches_data();
    void startAnnouncesThenDispatches();
    void pauseLogsAndConfirms_data();
    void pauseLogsAndConfirms();
    void otherJobsIgnorePauseAndCancel_data();
    void otherJobsIgnorePauseAndCancel();
    void discoveryReplyBecomesSupply_data();
    void discoveryReplyBecomesSupply();
    void discoveryReplyOnlyFromOwnRequestAndSender_data();
    void discoveryReplyOnlyFromOwnRequestAndSender();
    void fixtureReply_data();
    void fixtureReply();
    void readReplyAndFailure();
    void failedReadsEndInError_data();
    void failedReadsEndInError();
    void unstartedReadThreadEndsInError_data();
    void unstartedReadThreadEndsInError();
    void readPairs_data();
    void readPairs();
    void refusedFixtureRepliesTold();
    void completionByScanId();
    void completionOverDownInterfaceFails();
    void cancelEndsCancelled();
    void ethernetJobIgnoresUsbCompletion();
    void usbSupply_data();
    void usbSupply();
    void usbFixtureDiscoveryEndsAfterEveryPort_data();
    void usbFixtureDiscoveryEndsAfterEveryPort();
    void propertyWrite_data();
    void propertyWrite();
    void supplyNameAndUniverse();
    void supplyAddress_data();
    void supplyAddress();
    void usbWrite_data();
    void usbWrite();
    void firmwareStart_data();
    void firmwareStart();
    void firmwareEnd_data();
    void firmwareEnd();
    void unsupportedFirmwareEnds();
    void firmwareCancel();
    void firmwareCancelTask();

private:
    // Installed by address as the global backend instance, so it has to outlive the tasks made in
    // the tests. Tasks are locals of their test function and are gone before this member is.
    FakeDeviceBackend m_backend;
};

void tst_DeviceControlTask::initTestCase()
{
    // This has to come before the first task is made, since the tests create tasks without handing
    // them a backend. The time factor set next stays in force for every test of the run.
    DeviceControlBackend::setInstance(&m_backend);
    TimeScale::setFactor(0.02);
}

// Qt Test calls this before each test function and again before each data row. A test can
// therefore change one field, such as updateType = 0 or usable = false, without putting it back. A
// new setting on the fake that a test changes needs its default added here too, unless reset()
// covers it.
void tst_DeviceControlTask::init()
{
    m_backend.reset();
    m_backend.updateType = 3;
    m_backend.writeResult = QStringLiteral("Completed");
    // Any send that returns this nonzero number counts as sent. supplyNameAndUniverse sets it to 0
    // to get the failing case.
    m_backend.sendResult = 42;
    m_backend.limitedBroadcast = false;
    // A value of -1 means the number of USB port reports to expect is not known;
    // usbFixtureDiscoveryEndsAfterEveryPort covers both this and a known count.
    m_backend.usbReports = -1;
    m_backend.usbWriteResult = true;
    m_backend.attachedUsb.clear();
    // The handler set by usbSupply captures that test's locals by reference. Left in place, it
    // would be called by a later test's start() after those locals are gone, so both hooks are
    // emptied before each test.
    m_backend.onUsbDiscoverDevices = nullptr;
    m_backend.onUsbDiscoverLights = nullptr;
    m_backend.usable = true;
}

void tst_DeviceControlTask::cleanupTestCase()
{
    // Takes the global pointer away before the fake it points to is destroyed along with the test
    // object.
    DeviceControlBackend::setInstance(nullptr);
}

// Numbers are handed out at construction, without start(), from a counter shared by all tasks. The
// first is only required to be at least 1, not exactly 1, because the result must not depend on
// how many tasks other tests made earlier.
void tst_DeviceControlTask::numbersCountUp()
{
    Task first({}, QString(), Task::ALL, Task::DISCOVER, {}, 0, {});
    Task second({}, QString(), Task::ALL, Task::DISCOVER, {}, 0, {});
    QVERIFY(first.getDeviceControlTaskID() >= 1);
    QCOMPARE(second.getDeviceControlTaskID(), first.getDeviceControlTaskID() + 1);
}

// Each text is given to both parsers, so a row states two results. "HXU" is a device type but no
// control type and gives DISCOVER from the first parser; "READ" is the reverse and gives ALL from
// the second.
void tst_DeviceControlTask::textForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("controlType");
    QTest::addColumn<int>("deviceType");
    QTest::newRow("read") << "READ" << int(Task::READ) << int(Task::ALL);
    QTest::newRow("address write") << "WRITE_DATASUPPLY_IPADDRESS" << int(Task::WRITE_DATASUPPLY_IPADDRESS)
                                   << int(Task::ALL);
    QTest::newRow("hxu") << "HXU" << int(Task::DISCOVER) << int(Task::HXU);
    QTest::newRow("usb fixture") << "USB_FIXTURE" << int(Task::DISCOVER) << int(Task::USB_FIXTURE);
    // Text that neither parser knows falls back to DISCOVER and ALL instead of reporting an error.
    // Matching is exact and case-sensitive, so "read" falls back just as "REED" does.
    QTest::newRow("empty") << "" << int(Task::DISCOVER) << int(Task::ALL);
    QTest::newRow("unknown word") << "REED" << int(Task::DISCOVER) << int(Task::ALL);
    QTest::newRow("lower case") << "read" << int(Task::DISCOVER) << int(Task::ALL);
}

void tst_DeviceControlTask::textForms()
{
    QFETCH(QString, text);
    QFETCH(int, controlType);
    QFETCH(int, deviceType);
    QCOMPARE(int(Task::getDeviceControlType(text)), controlType);
    QCOMPARE(int(Task::getDeviceType(text)), deviceType);
    // The round trip back to text is checked only for nonzero values. A value of 0 may come from
    // the fallback, where the text cannot be recovered: "REED" parses to DISCOVER, whose own text
    // is not "REED".
    if (controlType != 0)
        QCOMPARE(Task::getDeviceControlTypeString(Task::DeviceControlType(controlType)), text);
    if (deviceType != 0)
        QCOMPARE(Task::getDeviceTypeString(Task::DeviceType(deviceType)), text);
    // Converting a number that has no text must give an empty string, both above the named values
    // and below zero.
    QCOMPARE(Task::getDeviceControlTypeString(Task::DeviceControlType(9)), QString());
    QCOMPARE(Task::getDeviceTypeString(Task::DeviceType(-1)), QString());
}

// The last column names the one backend or engine call that start() must lead to for that device
// type. Ethernet types end up on the scan engine, USB types on the backend itself.
void tst_DeviceControlTask::startAnnouncesThenDispatches_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QString>("call");
    QTest::newRow("all") << int(Task::ALL) << int(Task::DISCOVER_AND_READ) << "scan";
    // DISCOVER leads to the same "scan" call as DISCOVER_AND_READ, but the test still expects the
    // start signal and the log line to name DISCOVER, the type the task was built with.
    QTest::newRow("discover runs as discover and read") << int(Task::ALL) << int(Task::DISCOVER) << "scan";
    QTest::newRow("hxu") << int(Task::HXU) << int(Task::DISCOVER_AND_READ) << "scanEthernetDevices";
    QTest::newRow("fixture") << int(Task::FIXTURE) << int(Task::DISCOVER_AND_READ) << "scanLights";
    QTest::newRow("controller") << int(Task::CONTROLLER) << int(Task::DISCOVER_AND_READ) << "usbDiscoverDevices";
    QTest::newRow("usb fixture") << int(Task::USB_FIXTURE) << int(Task::DISCOVER_AND_READ) << "usbDiscoverLights";
}

void tst_DeviceControlTask::startAnnouncesThenDispatches()
{
    QFETCH(int, deviceType);
    QFETCH(int, controlType);
    QFETCH(QString, call);
    const Table devices{{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234")}}};
    Task task(devices, QString(), Task::DeviceType(deviceType), Task::DeviceControlType(controlType),
              {QStringLiteral("address")}, 3, {});
    QSignalSpy started(&task, &Task::signalStart);
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    task.start();
    const int id = task.getDeviceControlTaskID();
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toInt(), id);
    QCOMPARE(started.at(0).at(1).value<Task::DeviceControlType>(), Task::DeviceControlType(controlType));
    QCOMPARE(started.at(0).at(2).value<Task::DeviceType>(), Task::DeviceType(deviceType));
    // The single arg(id) fills %1 first, then the two-string arg() fills %2 and %3 in one pass.
    // value(0) gives an empty string when nothing was logged, so a silent task fails the
    // comparison instead of crashing the run.
    QCOMPARE(logs(logged).value(0),
             QStringLiteral("[APP-TASK] %1, %2, %3 Started")
                 .arg(id)
                 .arg(Task::getDeviceControlTypeString(Task::DeviceControlType(controlType)),
                      Task::getDeviceTypeString(Task::DeviceType(deviceType))));
    // The last status after start() is this same text for every row, the USB ones included.
    QCOMPARE(statuses(status).last(), QStringLiteral("Discovering Ethernet Devices"));
    QVERIFY(m_backend.engine(0));
    // The scan id is the task number as text. It is what ties a completion report back to its
    // task, as completionByScanId checks.
    QCOMPARE(m_backend.engine(0)->scanId, QString::number(id));
    const bool onEngine = m_backend.engine(0)->calls.count(call) == 1;
    const bool onUsb = m_backend.calls.count(call) == 1;
    // Exactly one of the two recorders must hold the call, and hold it once. A call made twice,
    // made on both sides or not made at all fails here.
    QVERIFY(onEngine != onUsb);
    // A fixture scan is aimed at known supplies: the keys of the device table go to the engine as
    // the address list, without their serials.
    if (call == QLatin1String("scanLights"))
        QCOMPARE(m_backend.engine(0)->calls.named(call).at(0).arguments.at(0).toStringList(),
                 QStringList{QStringLiteral("10.0.0.5")});
}

// The bracket text is "[ ", then each address followed by one space, then " ]". Two addresses
// therefore leave two spaces before the closing bracket, and an empty list leaves just the two
// spaces between the brackets.
void tst_DeviceControlTask::pauseLogsAndConfirms_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("bracket");
    QTest::newRow("two addresses") << QStringList{"10.0.0.5", "10.0.0.6"} << "[ 10.0.0.5 10.0.0.6  ]";
    QTest::newRow("empty list") << QStringList() << "[  ]";
}

// Covers the two ways to pause: pause() and resume() with a list of addresses, and pauseTask() and
// resumeTask() with a task number. The confirmation signal and the log line come at once, while
// the engine itself is reached later through the event loop.
void tst_DeviceControlTask::pauseLogsAndConfirms()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, bracket);
    Task task({}, QString(), Task::HXU, Task::DISCOVER_AND_READ, {}, 0, {});
    QSignalSpy confirmed(&task, &Task::signalPauseConfirmation);
    QSignalSpy logged(&task, &Task::signalLog);
    task.pause(addresses); // no scan engine yet: nothing
    QCOMPARE(confirmed.count(), 0);
    task.start();
    // Drops the lines logged by start(), so that the whole list can be compared below and an extra
    // line would be noticed.
    logged.clear();
    task.pause(addresses);
    const int id = task.getDeviceControlTaskID();
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(confirmed.at(0).at(0).toInt(), id);
    QCOMPARE(
        logs(logged),
        QStringList{QStringLiteral("[INTERNAL][APP-TASK] %1, DISCOVER_AND_READ, HXU Paused for IP Addresses ").arg(id)
                    + bracket});
    // The engine is reached through its own thread's queue.
    QCOMPARE(m_backend.engine(0)->calls.count(QStringLiteral("pause")), 0);
    // Polling runs the event loop, which delivers the queued call. The check just above must come
    // first, with no event handling in between, or it could not tell a queued call from a direct
    // one.
    QTRY_COMPARE(m_backend.engine(0)->calls.count(QStringLiteral("pause")), 1);
    QCOMPARE(m_backend.engine(0)->calls.named(QStringLiteral("pause")).at(0).arguments.at(0).toStringList(), addresses);

    task.resume(addresses);
    QVERIFY(logs(logged).last().endsWith(QStringLiteral("Resumed for IP Addresses ") + bracket));
    QTRY_COMPARE(m_backend.engine(0)->calls.count(QStringLiteral("resume")), 1);
    // Only a pause is confirmed; resuming leaves the count at 1.
    QCOMPARE(confirmed.count(), 1);

    // A task number that is not this task's own is ignored. These calls take a number so that one
    // request can be offered to several tasks and only the one meant reacts.
    task.pauseTask(id + 1);
    task.resumeTask(id + 1);
    QCOMPARE(confirmed.count(), 1);
    task.pauseTask(id);
    QCOMPARE(confirmed.count(), 2);
    // The form by task number logs without the [INTERNAL] mark and without an address list, unlike
    // the form by addresses above.
    QCOMPARE(logs(logged).last(), QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, HXU Paused").arg(id));
    task.resumeTask(id);
    QCOMPARE(logs(logged).last(), QStringLiteral("[APP-TASK] %1, DISCOVER_AND_READ, HXU Resumed").arg(id));
}

void tst_DeviceControlTask::otherJobsIgnorePauseAndCancel_data()
{
    QTest::addColumn<int>("controlType");
    QTest::newRow("write") << int(Task::WRITE);
    QTest::newRow("reserved") << int(Task::WRITE_DMX_ADDRESS);
}

// Pause, resume and cancel have no effect on these control types, even when the task number
// matches: nothing is logged, nothing is confirmed and the engine is not aborted.
void tst_DeviceControlTask::otherJobsIgnorePauseAndCancel()
{
    QFETCH(int, controlType);
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("1")}}}, QString(), Task::HXU,
              Task::DeviceControlType(controlType), {QStringLiteral("f.bin")}, 0, {});
    task.start();
    // The spies are attached after start() so that its own log lines do not count against the
    // expected zero.
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy confirmed(&task, &Task::signalPauseConfirmation);
    const int id = task.getDeviceControlTaskID();
    task.pause({QStringLiteral("10.0.0.5")});
    task.resume({});
    task.pauseTask(id);
    task.resumeTask(id);
    task.cancelTask(id);
    // Gives a call queued for the engine time to arrive. Without the wait, the abort check below
    // would pass even if one were on its way.
    QTest::qWait(20);
    QCOMPARE(logged.count(), 0);
    QCOMPARE(confirmed.count(), 0);
    QCOMPARE(m_backend.engine(0)->calls.count(QStringLiteral("abort")), 0);
}

// Universe and version arrive as text and have different ranges. Universe 70000 is kept although
// it is above 65535, the 16-bit limit, while version 70000 becomes 0. Text that is not a number
// gives 0 for both, so "v2" is not read as 2.
void tst_DeviceControlTask::discoveryReplyBecomesSupply_data()
{
    QTest::addColumn<QString>("universe");
    QTest::addColumn<QString>("version");
    QTest::addColumn<quint32>("expectedUniverse");
    QTest::addColumn<int>("expectedVersion");
    QTest::newRow("plain") << "7"
                           << "2" << 7u << 2;
    QTest::newRow("wide universe") << "70000"
                                   << "3" << 70000u << 3;
    QTest::newRow("version too large") << "1"
                                       << "70000" << 1u << 0;
    QTest::newRow("not numbers") << "x"
                                 << "v2" << 0u << 0;
}

// Follows one reply all the way into a DataSupply and checks how each text field is converted.
void tst_DeviceControlTask::discoveryReplyBecomesSupply()
{
    QFETCH(QString, universe);
    QFETCH(QString, version);
    QFETCH(quint32, expectedUniverse);
    QFETCH(int, expectedVersion);
    Task task({}, QString(), Task::ALL, Task::DISCOVER_AND_READ, {}, 0, {});
    QList<DataSupply *> supplies;
    connect(&task, &Task::signalDiscoveredHXU, this, [&](DataSupply *supply) { supplies.append(supply); });
    task.start();
    // The task accepts a reply only under a request number its engine has announced. Without this
    // line the reply under number 5 would be dropped and the poll below would time out.
    emit m_backend.engine(0)->signalDiscoveryRequestSent(5);
    emit m_backend.signalDiscoverReply(5, QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.9"),
                                       QStringLiteral("0000ABCD"), QStringLiteral("00:11:22:33:44:55"), version,
                                       universe, QStringLiteral("1.2.3"), QStringLiteral("Hall east"));
    QTRY_COMPARE(supplies.size(), 1);
    DataSupply *supply = supplies.first();
    QCOMPARE(supply->name(), QStringLiteral("Hall east"));
    // The serial text is read as hexadecimal: "0000ABCD" becomes 0xABCD, which is 43981. The same
    // number serves as uid and as serial number.
    QCOMPARE(supply->uid(), quint64(0xABCD));
    QCOMPARE(supply->getSerialNumber(), quint64(0xABCD));
    QCOMPARE(supply->getUniverseNumber(), expectedUniverse);
    QCOMPARE(supply->getIPAddress(), QStringLiteral("10.0.0.9"));
    QCOMPARE(int(supply->getVersion()), expectedVersion);
    QCOMPARE(int(supply->getPortCount()), 1);
    // The adapter fields are not part of the reply; they come from the network interface the task
    // works over, here the one the fake offers.
    QCOMPARE(supply->getNetworkAdapterName(), QStringLiteral("veth0"));
    QCOMPARE(supply->getNetworkAdapterSubnet(), QStringLiteral("255.0.0.0"));
    // The supply must belong to the application's main thread, whichever thread handled the reply,
    // because the receivers that take it over live there.
    QCOMPARE(supply->thread(), QCoreApplication::instance()->thread());
    // Whoever receives the discovery signal owns the supplies, and here that is the test.
    qDeleteAll(supplies);
}

// A reply becomes a supply only if its number is one the task sent and the address it came from is
// the one it names. The last column holds the text expected in the drop notice, and is empty where
// the reply must be accepted.
void tst_DeviceControlTask::discoveryReplyOnlyFromOwnRequestAndSender_data()
{
    QTest::addColumn<quint32>("sequenceNumber");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("becomesSupply");
    QTest::addColumn<QString>("logged");
    // The engine has sent requests 5 and 9.
    QTest::newRow("own request, own address") << 5u << "10.0.0.9"
                                              << "10.0.0.9" << true << "";
    QTest::newRow("second request") << 9u << "10.0.0.7"
                                    << "10.0.0.7" << true << "";
    QTest::newRow("mapped sender") << 5u << "::ffff:10.0.0.9"
                                   << "10.0.0.9" << true << "";
    QTest::newRow("stranger names a device")
        << 5u << "10.0.0.254"
        << "10.0.0.9" << false << "Discovery reply dropped. Seq: 5 From: 10.0.0.254";
    QTest::newRow("device names another") << 5u << "10.0.0.9"
                                          << "10.0.0.8" << false << "Discovery reply dropped. Seq: 5 From: 10.0.0.9";
    QTest::newRow("no sender") << 5u << ""
                               << "10.0.0.9" << false << "Discovery reply dropped. Seq: 5 From: ";
    QTest::newRow("unknown number") << 6u << "10.0.0.9"
                                    << "10.0.0.9" << false << "not a reply to this task. Seq: 6";
    // Number 0 was not sent by the engine and is refused like any other unknown number; it does
    // not act as a wildcard.
    QTest::newRow("number 0") << 0u << "10.0.0.9"
                              << "10.0.0.9" << false << "not a reply to this task. Seq: 0";
}

// Two tasks listen to the same backend signal at once, but only the first one's engine has sent
// anything. The reply must produce at most one supply and at most one notice, both from the first
// task.
void tst_DeviceControlTask::discoveryReplyOnlyFromOwnRequestAndSender()
{
    QFETCH(quint32, sequenceNumber);
    QFETCH(QString, sender);
    QFETCH(QString, named);
    QFETCH(bool, becomesSupply);
    QFETCH(QString, logged);
    Task task({}, QString(), Task::HXU, Task::DISCOVER, {}, 0, {});
    Task other({}, QString(), Task::HXU, Task::DISCOVER, {}, 0, {});
    QList<DataSupply *> supplies;
    connect(&task, &Task::signalDiscoveredHXU, this, [&](DataSupply *supply) { supplies.append(supply); });
    connect(&other, &Task::signalDiscoveredHXU, this, [&](DataSupply *supply) { supplies.append(supply); });
    QSignalSpy log(&task, &Task::signalLog);
    QSignalSpy otherLog(&other, &Task::signalLog);
    task.start();
    other.start();
    emit m_backend.engine(0)->signalDiscoveryRequestSent(5);
    emit m_backend.engine(0)->signalDiscoveryRequestSent(9);
    // The other task has sent nothing: it takes no reply and notes none.
    const int otherLogsBefore = int(otherLog.size());
    emit m_backend.signalDiscoverReply(sequenceNumber, sender, named, QStringLiteral("0000ABCD"),
                                       QStringLiteral("00:11:22:33:44:55"), QStringLiteral("2"), QStringLiteral("1"),
                                       QStringLiteral("1.2.3"), QStringLiteral("Hall east"));
    // Handles what is already queued before counting. A poll would not do here, since several rows
    // expect that nothing arrives.
    QCoreApplication::processEvents();
    QCOMPARE(supplies.size(), becomesSupply ? 1 : 0);
    if (becomesSupply)
        QCOMPARE(supplies.first()->getIPAddress(), named);
    QCOMPARE(int(otherLog.size()), otherLogsBefore);
    const QStringList texts = logs(log);
    const QStringList dropped = texts.filter(QStringLiteral("Discovery reply dropped"));
    if (logged.isEmpty()) {
        QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(dropped.size(), 1);
        // Only a part of the notice is compared, so the rows need not repeat its fixed prefix. The
        // serial is checked separately and must appear as it was received, not as a parsed number.
        QVERIFY2(dropped.first().contains(logged), qPrintable(dropped.first()));
        QVERIFY(dropped.first().contains(QStringLiteral("SN: 0000ABCD")));
    }
    qDeleteAll(supplies);
}

void tst_DeviceControlTask::fixtureReply_data()
{
    QTest::addColumn<quint32>("sequenceNumber");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QList<quint64>>("ids");
    QTest::addColumn<QString>("logged");
    // The engine has asked 10.0.0.5 under 7 and 10.0.0.6 under 8.
    QTest::newRow("numbered") << 7u << "10.0.0.5"
                              << "00000000" << 3u << QList<quint64>{769, 770, 771} << "";
    QTest::newRow("shared serial") << 7u << "10.0.0.5"
                                   << "00001234" << 3u << QList<quint64>{0x1234, 0x1234, 0x1234} << "";
    // A reply that reports no lights is still an answer. The signal fires with an empty list and
    // the status says so, and the reply is not treated as dropped.
    QTest::newRow("none") << 7u << "10.0.0.5"
                          << "00001234" << 0u << QList<quint64>{} << "";
    QTest::newRow("mapped sender") << 8u << "::ffff:10.0.0.6"
                                   << "00001234" << 1u << QList<quint64>{0x1234} << "";
    QTest::newRow("number one past the last request")
        << 9u << "10.0.0.6"
        << "00001234" << 1u << QList<quint64>{} << "Light discovery reply dropped, not a reply to this task. Seq: 9";
    QTest::newRow("number 0") << 0u << "10.0.0.5"
                              << "00001234" << 1u << QList<quint64>{} << "Seq: 0 From: 10.0.0.5 SN: 00001234";
    QTest::newRow("other supply's number")
        << 8u << "10.0.0.5"
        << "00001234" << 1u << QList<quint64>{} << "Light discovery reply dropped, not a reply to this task. Seq: 8";
}

// Plays one light reply to two running tasks and checks either the list of lights built from it or
// the notice that it was dropped.
void tst_DeviceControlTask::fixtureReply()
{
    QFETCH(quint32, sequenceNumber);
    QFETCH(QString, sender);
    QFETCH(QString, serial);
    QFETCH(quint32, count);
    QFETCH(QList<quint64>, ids);
    QFETCH(QString, logged);
    const bool taken = logged.isEmpty();
    Task task({{QStringLiteral("10.0.0.5"), {}}, {QStringLiteral("10.0.0.6"), {}}}, QString(), Task::FIXTURE,
              Task::DISCOVER_AND_READ, {}, 0, {});
    Task other({}, QString(), Task::FIXTURE, Task::DISCOVER_AND_READ, {}, 0, {});
    task.start();
    other.start();
    emit m_backend.engine(0)->signalLightDiscoveryRequestSent(7, QStringLiteral("10.0.0.5"));
    emit m_backend.engine(0)->signalLightDiscoveryRequestSent(8, QStringLiteral("10.0.0.6"));
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy log(&task, &Task::signalLog);
    QSignalSpy otherLog(&other, &Task::signalLog);
    QSignalSpy otherFixtures(&other, &Task::signalDiscoveredFixtures);
    QList<Light *> lights;
    int got = 0;
    connect(&task, &Task::signalDiscoveredFixtures, this, [&](const QString &address, const QList<Light *> &list) {
        // The address is passed on as the sender wrote it, mapped form included. A failed QCOMPARE
        // in here only leaves the lambda, so got then stays 0 and the count check further down
        // does not pass either.
        QCOMPARE(address, sender);
        lights = list;
        ++got;
    });
    emit m_backend.signalDiscoverLightsReply(sequenceNumber, sender, 2, count, serial, QStringLiteral("Strip"), 4);
    QCoreApplication::processEvents();
    // A task that asked nothing takes nothing and notes nothing.
    QVERIFY(otherFixtures.isEmpty());
    QVERIFY(otherLog.isEmpty());
    const QStringList dropped = logs(log).filter(QStringLiteral("Light discovery reply dropped"));
    if (!taken) {
        QCOMPARE(got, 0);
        QVERIFY(statuses(status).isEmpty());
        QCOMPARE(dropped.size(), 1);
        QVERIFY2(dropped.first().contains(logged), qPrintable(dropped.first()));
        return;
    }
    QVERIFY2(dropped.isEmpty(), qPrintable(dropped.join(QLatin1Char('\n'))));
    QCOMPARE(got, 1);
    QCOMPARE(statuses(status), QStringList{QStringLiteral("Discovered Lights")});
    QCOMPARE(lights.size(), ids.size());
    for (int i = 0; i < lights.size(); ++i) {
        QCOMPARE(lights.at(i)->uid(), ids.at(i));
        QCOMPARE(lights.at(i)->serialNumber(), ids.at(i));
        // Lights follow each other on the port in steps of three channels, starting at 0, so three
        // lights get channels 0, 3 and 6. Port and name are the same for the whole reply.
        QCOMPARE(lights.at(i)->channel(), 3 * i);
        QCOMPARE(int(lights.at(i)->portNumber()), 2);
        QCOMPARE(lights.at(i)->name(), QStringLiteral("Strip"));
    }
    qDeleteAll(lights);
}

// The task is not started, yet it passes on replies and logs failures. It therefore listens to the
// backend from construction on, and the backend's sequence number plays no part in what is
// forwarded.
void tst_DeviceControlTask::readReplyAndFailure()
{
    Task task({}, QString(), Task::ALL, Task::READ, {}, 0, {});
    QSignalSpy replies(&task, &Task::signalReadReply);
    QSignalSpy logged(&task, &Task::signalLog);
    emit m_backend.signalReadReply(9, QStringLiteral("10.0.0.5"), QStringLiteral("1"), QString(),
                                   QStringLiteral("0x40"), QStringLiteral("12"));
    emit m_backend.signalReadReply(9, QStringLiteral("10.0.0.5"), QStringLiteral("1"), QStringLiteral("Name"),
                                   QStringLiteral("0x41"), QStringLiteral("A"));
    QCOMPARE(replies.count(), 2);
    // A property without a name is reported by its code, here 0x40. When a name is given, as in
    // the second reply, the name takes that place and the code is left out.
    QCOMPARE(replies.at(0), (QList<QVariant>{"10.0.0.5", "1", "0x40", "12"}));
    QCOMPARE(replies.at(1).at(2).toString(), QStringLiteral("Name"));
    emit m_backend.signalReadFailed(9, QStringLiteral("10.0.0.5"), QStringLiteral("1"), QStringLiteral("Name"),
                                    QStringLiteral("0x41"), QString());
    // The log line ends in a space because the failed read has an empty last field.
    QCOMPARE(logs(logged),
             QStringList{QStringLiteral("[ERROR] Property Read Failed. Seq: 9 IP Address: 10.0.0.5 "
                                        "SN: 1 Property Info: Name 0x41 ")});
}

// A failure counts against a task only if address and serial are both in its device table and the
// task is a plain READ. The rows change one of these at a time and expect an ordinary end.
void tst_DeviceControlTask::failedReadsEndInError_data()
{
    QTest::addColumn<int>("controlType");
    QTest::addColumn<QString>("failedAddress"); // the failures' device
    QTest::addColumn<QString>("failedSerial");
    QTest::addColumn<QStringList>("ends"); // the statuses at the end
    const QString failed = QStringLiteral("Property read failed: 2 of device 00120003 at 10.0.0.5 not answered");
    QTest::newRow("its device silent") << int(Task::READ) << "10.0.0.5" << "00120003"
                                       << QStringList{failed, "Ended ERROR"};
    // The task's own table has 00120003. The colon is ignored when the serials are compared, but
    // the message shows the serial as the failure reported it.
    QTest::newRow("serial with a colon") << int(Task::READ) << "10.0.0.5" << "0012:0003"
                                         << QStringList{"Property read failed: 2 of device 0012:0003 at 10.0.0.5 "
                                                        "not answered",
                                                        "Ended ERROR"};
    // Every task hears every failure: another device's is not its own.
    QTest::newRow("another device") << int(Task::READ) << "10.0.0.6" << "00120003"
                                    << QStringList{"Ended"};
    QTest::newRow("another serial") << int(Task::READ) << "10.0.0.5" << "00120004" << QStringList{"Ended"};
    QTest::newRow("a discovery's read") << int(Task::DISCOVER_AND_READ) << "10.0.0.5" << "00120003"
                                        << QStringList{"Ended"};
}

// A "Read properties" whose device does not answer ends in error, and says
// which device, in the activity row.
void tst_DeviceControlTask::failedReadsEndInError()
{
    QFETCH(int, controlType);
    QFETCH(QString, failedAddress);
    QFETCH(QString, failedSerial);
    QFETCH(QStringList, ends);
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00120003")}}}, QString(), Task::ALL,
              Task::DeviceControlType(controlType), {}, 0, {});
    task.start();
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    // Two failures of one device under different numbers, 9 and 10, must be merged into a single
    // status line with the count 2. That line comes when the scan ends, ahead of the end status.
    for (int i = 0; i < 2; ++i)
        emit m_backend.signalReadFailed(9 + i, failedAddress, failedSerial, QStringLiteral("DMX Address"),
                                        QStringLiteral("0x40"), QString());
    m_backend.engine(0)->complete();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(statuses(status), ends);
}

// Both kinds of job fail here, unlike with a device that stays silent, where DISCOVER_AND_READ
// still ends normally.
void tst_DeviceControlTask::unstartedReadThreadEndsInError_data()
{
    QTest::addColumn<int>("controlType");
    QTest::newRow("read") << int(Task::READ);
    QTest::newRow("discover and read") << int(Task::DISCOVER_AND_READ);
}

// The engine's read thread for an address could not start: that address is
// not read, and the job says so and ends in error, once per address.
void tst_DeviceControlTask::unstartedReadThreadEndsInError()
{
    QFETCH(int, controlType);
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00120003")}}}, QString(), Task::ALL,
              Task::DeviceControlType(controlType), {}, 0, {});
    task.start();
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    // Reported twice for the same address on purpose: the expected statuses hold only one line for
    // it.
    emit m_backend.engine(0)->signalReadThreadNotStarted(QStringLiteral("10.0.0.5"));
    emit m_backend.engine(0)->signalReadThreadNotStarted(QStringLiteral("10.0.0.5"));
    m_backend.engine(0)->complete();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(statuses(status), (QStringList{"Property read failed: devices at 10.0.0.5 not read, their read thread "
                                            "could not be started",
                                            "Ended ERROR"}));
}

// Expected values are address and serial pairs, as text for the engine and as numbers for USB. The
// USB key "77" is read as decimal here and the serials as hexadecimal, so "0000:1234" becomes
// 0x1234 once its colon is removed.
void tst_DeviceControlTask::readPairs_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("hxu colons removed") << int(Task::HXU) << "readDevices"
                                        << QVariantList{QStringList{"10.0.0.5", "00001234"},
                                                        QStringList{"10.0.0.5", "12345678"}};
    QTest::newRow("usb fixtures") << int(Task::USB_FIXTURE) << "usbReadFromFixtures"
                                  << QVariantList{QVariantList{quint64(77), quint64(0x1234)},
                                                  QVariantList{quint64(77), quint64(0x12345678)}};
}

void tst_DeviceControlTask::readPairs()
{
    QFETCH(int, deviceType);
    QFETCH(QString, call);
    QFETCH(QVariantList, expected);
    const QString key = deviceType == Task::USB_FIXTURE ? QStringLiteral("77") : QStringLiteral("10.0.0.5");
    const Table devices{{key, {QStringLiteral("0000:1234"), QStringLiteral("1234:5678"), QStringLiteral("zz")}},
                        {QStringLiteral("10.0.0.6"), {}}};
    Task task(devices, QString(), Task::DeviceType(deviceType), Task::READ, {QStringLiteral("output")}, 2, {});
    task.start();
    QVariantList got;
    if (call == QLatin1String("readDevices")) {
        // The engine call records all pairs as one list argument, whereas the USB call records
        // each pair as an argument of its own.
        got = m_backend.engine(0)->calls.named(call).at(0).arguments.at(0).toList();
        expected.append(QStringList{"10.0.0.5", "zz"}); // passed on for the engine to judge
    } else {
        got = m_backend.calls.named(call).at(0).arguments;
    }
    QCOMPARE(got, expected);
}

void tst_DeviceControlTask::refusedFixtureRepliesTold()
{
    // Every fixture reply of 10.0.0.5 refused: said with the count, and the
    // task fails. 10.0.0.6 answered once, and a stranger asked nothing.
    Task task({{QStringLiteral("10.0.0.5"), {}}, {QStringLiteral("10.0.0.6"), {}}}, QString(), Task::FIXTURE,
              Task::DISCOVER_AND_READ, {}, 0, {});
    task.start();
    emit m_backend.engine(0)->signalLightDiscoveryRequestSent(7, QStringLiteral("10.0.0.5"));
    emit m_backend.engine(0)->signalLightDiscoveryRequestSent(8, QStringLiteral("10.0.0.6"));
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy ended(&task, &Task::signalEnd);
    // Numbers 70 and 71 are not the announced number 7, but a refusal is counted by its address.
    // The plain and the mapped form add up to 2 for 10.0.0.5.
    emit m_backend.signalDiscoverLightsReplyRefused(70, QStringLiteral("10.0.0.5"));
    emit m_backend.signalDiscoverLightsReplyRefused(71, QStringLiteral("::ffff:10.0.0.5"));
    emit m_backend.signalDiscoverLightsReplyRefused(80, QStringLiteral("10.0.0.6"));
    emit m_backend.signalDiscoverLightsReplyRefused(90, QStringLiteral("10.0.0.9"));
    emit m_backend.signalDiscoverLightsReply(8, QStringLiteral("10.0.0.6"), 1, 0, QStringLiteral("00001234"),
                                             QStringLiteral("Strip"), 0);
    QCoreApplication::processEvents();
    m_backend.engine(0)->complete();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(statuses(status),
             QStringList({QStringLiteral("Discovered Lights"),
                          QStringLiteral("Fixture replies refused: 2 from 10.0.0.5, none under the number of its "
                                         "fixture discovery; no fixtures taken from it"),
                          QStringLiteral("Ended ERROR")}));
}

// A task ends only on a completion report that carries its own scan id. The id used first belongs
// to no scan of this task, and the short wait gives a wrong end the chance to show up.
void tst_DeviceControlTask::completionByScanId()
{
    Task task({}, QString(), Task::ALL, Task::DISCOVER_AND_READ, {}, 0, {});
    task.start();
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    emit m_backend.engine(0)->signalScanComplete(QString::number(task.getDeviceControlTaskID() + 5));
    QTest::qWait(20);
    QCOMPARE(ended.count(), 0);
    m_backend.engine(0)->complete();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(statuses(status).last(), QStringLiteral("Ended"));
    // A second report ends nothing more.
    m_backend.engine(0)->complete();
    QTest::qWait(20);
    QCOMPARE(ended.count(), 1);
}

void tst_DeviceControlTask::completionOverDownInterfaceFails()
{
    Task task({}, QString(), Task::ALL, Task::DISCOVER_AND_READ, {}, 0, {});
    task.start();
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy logged(&task, &Task::signalLog);
    // Set after start(), because the point is an interface that fails during the run. Completion
    // then has to check the interface again, as the engine's report by itself looks like a
    // success.
    m_backend.usable = false; // went down while the engine sent
    m_backend.engine(0)->complete();
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(statuses(status).last(), QStringLiteral("Ended ERROR"));
    const int id = task.getDeviceControlTaskID();
    // Only the last two lines are compared, since their order matters: the reason is logged before
    // the error end.
    QCOMPARE(logs(logged).mid(logs(logged).size() - 2),
             QStringList({QStringLiteral("[ERROR][APP-TASK] %1, DISCOVER_AND_READ, ALL Network interface veth0 "
                                         "(10.0.0.1) is not up: its requests could not be sent")
                              .arg(id),
                          QStringLiteral("[ERROR][APP-TASK] %1, DISCOVER_AND_READ, ALL Ended").arg(id)}));
    // The window's network-error notice is asked for once.
    QCOMPARE(m_backend.calls.named(QStringLiteral("reportSendFailure")).size(), 1);
}

// The engine answers the abort as a failure: the job still ends as
// cancelled, without the error end.
void tst_DeviceControlTask::cancelEndsCancelled()
{
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("1")}}}, QString(), Task::HXU, Task::READ, {}, 0, {});
    task.start();
    const int id = task.getDeviceControlTaskID();
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    // First a number that belongs to another task, which must not reach the engine.
    task.cancelTask(id + 1);
    QCOMPARE(m_backend.engine(0)->calls.count(QStringLiteral("abort")), 0);
    task.cancelTask(id);
    QCOMPARE(logs(logged).value(0), QStringLiteral("[APP-TASK] %1, READ, HXU Cancelled").arg(id));
    // Checked with no event handling since cancelTask(), so the abort is a direct call, unlike
    // pause and resume, which wait in the engine thread's queue.
    QCOMPARE(m_backend.engine(0)->calls.count(QStringLiteral("abort")), 1);
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(logs(logged).contains(QStringLiteral("[APP-TASK] %1, READ, HXU Ended").arg(id)));
    QVERIFY(!logs(logged).contains(QStringLiteral("[ERROR][APP-TASK] %1, READ, HXU Ended").arg(id)));
    QCOMPARE(statuses(status).last(), QStringLiteral("Cancelled"));
    QVERIFY(!statuses(status).contains(QStringLiteral("Ended ERROR")));
}

// The USB completion signal carries no scan id, so a task has to decide by its own device type
// whether it is meant. Both tasks run side by side here and only the USB one may end or pass on
// the USB property.
void tst_DeviceControlTask::ethernetJobIgnoresUsbCompletion()
{
    Task ethernet({{QStringLiteral("10.0.0.5"), {QStringLiteral("1")}}}, QString(), Task::HXU, Task::READ, {}, 0, {});
    Task usb({{DeviceControlTask::USB_DEVICE_KEY, {QStringLiteral("ABCD")}}}, QString(), Task::CONTROLLER, Task::READ,
             {}, 0, {});
    ethernet.start();
    usb.start();
    // For USB controllers the table has one fixed key and the serials are the devices, read as
    // hexadecimal.
    QCOMPARE(m_backend.calls.named(QStringLiteral("usbReadFromDevices")).at(0).arguments,
             QVariantList{quint64(0xABCD)});
    QSignalSpy ethernetEnd(&ethernet, &Task::signalEnd);
    QSignalSpy usbEnd(&usb, &Task::signalEnd);
    QSignalSpy usbReads(&usb, &Task::signalUSBReadReply);
    QSignalSpy ethernetReads(&ethernet, &Task::signalUSBReadReply);
    emit m_backend.usbPropertyRead(0xABCD, QStringLiteral("Name"), QStringLiteral("Box"));
    emit m_backend.usbScanComplete();
    QTRY_COMPARE(usbEnd.count(), 1);
    QTest::qWait(20);
    QCOMPARE(ethernetEnd.count(), 0);
    QCOMPARE(usbReads.count(), 1);
    QCOMPARE(ethernetReads.count(), 0);
}

// The port count follows from the device name. The first two names give one port, while "Showbox
// 3" and a name with no special meaning, "Widget", give two.
void tst_DeviceControlTask::usbSupply_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ports");
    QTest::newRow("bridgelet") << "Bridgelet Pro" << 1;
    QTest::newRow("player") << "uTone Player" << 1;
    QTest::newRow("showbox") << "Showbox 3" << 2;
    QTest::newRow("other") << "Widget" << 2;
}

void tst_DeviceControlTask::usbSupply()
{
    QFETCH(QString, name);
    QFETCH(int, ports);
    Task task({}, QString(), Task::CONTROLLER, Task::DISCOVER_AND_READ, {}, 0, {});
    QList<DataSupply *> supplies;
    connect(&task, &Task::signalDiscoveredHXU, this, [&](DataSupply *supply) { supplies.append(supply); });
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy ended(&task, &Task::signalEnd);
    // Runs inside start(), at the moment the task asks the backend to discover. The device is thus
    // reported, and the scan finished, before start() returns.
    m_backend.onUsbDiscoverDevices = [&] {
        emit m_backend.usbCreatedDevice(name, 0xFFFFFFFF01ull);
        emit m_backend.usbDiscoverEnd();
        emit m_backend.usbScanComplete();
    };
    task.start();
    QCOMPARE(supplies.size(), 1);
    QCOMPARE(supplies.at(0)->getDeviceFamily(), name);
    QCOMPARE(int(supplies.at(0)->getPortCount()), ports);
    QCOMPARE(supplies.at(0)->getIPAddress(), QStringLiteral("USB_Device"));
    QCOMPARE(supplies.at(0)->getNetworkAdapterName(), QStringLiteral("USB Devices"));
    QCOMPARE(supplies.at(0)->getProperty(QStringLiteral("Port")), QStringLiteral("1"));
    // "USB Scan Ended" comes first because the fake answers during dispatch, and start() sets its
    // own status only after that.
    QCOMPARE(statuses(status), (QStringList{"USB Scan Ended", "Discovering Ethernet Devices"}));
    // Although completion was reported during start(), the end signal waits for the event loop.
    // Callers can still connect to it right after start() returns.
    QCOMPARE(ended.count(), 0);
    QTRY_COMPARE(ended.count(), 1);
    qDeleteAll(supplies);
}

void tst_DeviceControlTask::usbFixtureDiscoveryEndsAfterEveryPort_data()
{
    QTest::addColumn<int>("expectedReports");
    QTest::newRow("port count known") << 3;
    QTest::newRow("port count unknown") << -1;
}

// A USB fixture scan gets one report per port and must not end at the first of them. With three
// reports expected it ends after the third; with -1 there is no number to count to, and it still
// has to end exactly once.
void tst_DeviceControlTask::usbFixtureDiscoveryEndsAfterEveryPort()
{
    QFETCH(int, expectedReports);
    m_backend.usbReports = expectedReports;
    Task task({}, QString(), Task::USB_FIXTURE, Task::DISCOVER_AND_READ, {}, 0, {});
    QSignalSpy ended(&task, &Task::signalEnd);
    QList<QPair<quint8, int>> reports;
    connect(&task, &Task::signalDiscoveredUSBFixtures, this, [&](quint64, quint8 port, const QList<Light *> &list) {
        reports.append({port, int(list.size())});
        // The lights belong to the receiver, so they are deleted once their number has been noted.
        qDeleteAll(list);
    });
    task.start();
    // Device 1 port 1 with two fixtures, port 2 empty, device 2 port 1 with one.
    const auto report = [this](quint64 device, quint8 port, const QList<quint64> &fixtures) {
        emit m_backend.usbDiscoverFixturesEnd();
        if (fixtures.isEmpty())
            emit m_backend.usbScanComplete();
        else
            emit m_backend.usbDiscoveredFixtures(device, port, fixtures);
    };
    report(1, 1, {0x10, 0x11});
    report(1, 2, {});
    QTest::qWait(10);
    QCOMPARE(ended.count(), 0);
    report(2, 1, {0x20});
    QTRY_COMPARE(ended.count(), 1);
    // The empty port sends no fixture signal, so there are two entries for three reports. Both
    // show port 1, the first of device 1 and the second of device 2.
    QCOMPARE(reports, (QList<QPair<quint8, int>>{{1, 2}, {1, 1}}));
    // Waits long enough for a late second end to show up.
    QTest::qWait(100);
    QCOMPARE(ended.count(), 1);
}

void tst_DeviceControlTask::propertyWrite_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("notSent"); // serials at 10.0.0.5 the batch could not send "Name" to
    QTest::newRow("completed") << "Completed" << true << QStringList();
    QTest::newRow("incomplete") << "Incomplete" << false << QStringList();
    QTest::newRow("failure quoting the word") << "Failed with Error < 10.0.0.5, 00001234, Name, Completed >" << false
                                              << QStringList();
    QTest::newRow("mixed devices") << "Failed with Error <Incompatible Devices for multi write>" << false
                                   << QStringList();
    QTest::newRow("one device not sent") << "Failed with Error < 10.0.0.5, 00001235, Name, Completed >" << false
                                         << QStringList{"00001235"};
    QTest::newRow("no device sent") << "Failed with Error < 10.0.0.5, 00001234, Name, Completed >" << false
                                    << QStringList{"00001234", "00001235"};
}

void tst_DeviceControlTask::propertyWrite()
{
    QFETCH(QString, result);
    QFETCH(bool, success);
    QFETCH(QStringList, notSent);
    m_backend.writeResult = result;
    // The list is emptied before this row's entries go in, so nothing carries over from the row
    // before. Each entry holds address, serial, property, value and the reason it was not sent.
    m_backend.writesNotSent.clear();
    for (const QString &serial : notSent)
        m_backend.writesNotSent.append({"10.0.0.5", serial, "Name", "Completed", "the request could not be sent"});
    const Table devices{{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234"), QStringLiteral("00001235")}},
                        {QStringLiteral("10.0.0.6"), {}}};
    const Properties properties{{QStringLiteral("Name"), QStringLiteral("Completed")}};
    Task task(devices, QString(), Task::FIXTURE, Task::WRITE, {}, 0, properties);
    QSignalSpy deviceEnds(&task, &Task::signalWriteDeviceEnd);
    QSignalSpy unconfirmed(&task, &Task::signalWriteDeviceUnconfirmed);
    QSignalSpy unsent(&task, &Task::signalWriteNotSent);
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    task.start();
    const int id = task.getDeviceControlTaskID();
    QCOMPARE(m_backend.calls.named(QStringLiteral("multiWrite")).at(0).arguments.at(0).value<Table>(), devices);
    QCOMPARE(logs(logged).last(),
             QStringLiteral("%1[APP-TASK] %2, WRITE, FIXTURE Ended")
                 .arg(success ? QString() : QStringLiteral("[ERROR]"))
                 .arg(id));
    QCOMPARE(deviceEnds.count(), success ? 2 : 0);
    // A failed run may have written some of them: each that was sent
    // something is named for a read-back; what was not sent is said so.
    QSet<QString> named;
    for (const QList<QVariant> &args : unconfirmed)
        named.insert(args.at(0).toString() + QLatin1Char('/') + args.at(1).toString());
    QSet<QString> sent;
    if (!success) {
        for (const QString &serial : {QStringLiteral("00001234"), QStringLiteral("00001235")}) {
            if (!notSent.contains(serial))
                sent.insert("10.0.0.5/" + serial);
        }
    }
    QCOMPARE(named, sent);
    // The set above would hide a device named twice, so the number of signals is compared as well.
    // In the row with one device not sent, only 00001234 is named here and 00001235 is reported as
    // unsent instead.
    QCOMPARE(unconfirmed.count(), int(sent.size()));
    QStringList said;
    for (const QList<QVariant> &args : unsent) {
        QStringList parts;
        for (const QVariant &arg : args)
            parts << arg.toString();
        said << parts.join(QLatin1Char('/'));
    }
    QStringList expected;
    for (const QString &serial : notSent)
        expected << "10.0.0.5/" + serial + "/Name/Completed/the request could not be sent";
    QCOMPARE(said, expected);
    QCOMPARE(ended.count(), 1);
    // A failed property write shows only in the log line's [ERROR] mark; the status still reads
    // "Ended", unlike a failed read or firmware update.
    QCOMPARE(statuses(status).last(), QStringLiteral("Ended"));
}

// The properties map here goes from supply address to new value, and the device table is empty.
// Each address is a write of its own with its own end, so two names give two ends and three log
// lines: one for the start and one per supply.
void tst_DeviceControlTask::supplyNameAndUniverse()
{
    const Properties names{{QStringLiteral("10.0.0.5"), QStringLiteral("North")},
                           {QStringLiteral("10.0.0.6"), QStringLiteral("South")}};
    Task task({}, QString(), Task::HXU, Task::WRITE_DATASUPPLY_NAME, {}, 0, names);
    QSignalSpy changed(&task, &Task::signalDataSupplyNameChanged);
    QSignalSpy ended(&task, &Task::signalEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy logged(&task, &Task::signalLog);
    task.start();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(ended.count(), 2);
    QCOMPARE(statuses(status), (QStringList{"Ended", "Ended"}));
    QCOMPARE(logs(logged).size(), 3);

    // A send result of 0 means the request did not go out. The change must then not be announced,
    // and the log ends with an error line.
    m_backend.sendResult = 0;
    Task universe({}, QString(), Task::HXU, Task::WRITE_DATASUPPLY_UNIVERSE, {}, 0,
                  {{QStringLiteral("10.0.0.5"), QStringLiteral("12")}});
    QSignalSpy universeChanged(&universe, &Task::signalDataSupplyUniverseChanged);
    QSignalSpy universeLogs(&universe, &Task::signalLog);
    universe.start();
    QCOMPARE(universeChanged.count(), 0);
    QVERIFY(logs(universeLogs).last().startsWith(QStringLiteral("[ERROR][APP-TASK]")));
}

// The value holds the new address and, after a "$", the MAC address. A limited broadcast reaches
// every supply on the segment, so the MAC is needed to say which one is meant; without it nothing
// is sent and the job fails. Sent straight to the supply's address, the MAC is optional.
void tst_DeviceControlTask::supplyAddress_data()
{
    QTest::addColumn<bool>("limited");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("success");
    QTest::newRow("unicast") << false << "10.0.0.50$00:11:22:33:44:55"
                             << "10.0.0.5" << true;
    QTest::newRow("limited broadcast") << true << "10.0.0.50$00:11:22:33:44:55"
                                       << "255.255.255.255" << true;
    QTest::newRow("broadcast without mac") << true << "10.0.0.50"
                                           << "" << false;
    QTest::newRow("broadcast with empty mac") << true << "10.0.0.50$"
                                              << "" << false;
    QTest::newRow("unicast without mac") << false << "10.0.0.50"
                                         << "10.0.0.5" << true;
}

// An empty target in the row means that no call may be made at all.
void tst_DeviceControlTask::supplyAddress()
{
    QFETCH(bool, limited);
    QFETCH(QString, value);
    QFETCH(QString, target);
    QFETCH(bool, success);
    m_backend.limitedBroadcast = limited;
    Task task({}, QString(), Task::HXU, Task::WRITE_DATASUPPLY_IPADDRESS, {}, 0, {{QStringLiteral("10.0.0.5"), value}});
    QSignalSpy changed(&task, &Task::signalDataSupplyIPChanged);
    QSignalSpy logged(&task, &Task::signalLog);
    task.start();
    const QList<Call> sent = m_backend.calls.named(QStringLiteral("setIpAddress"));
    QCOMPARE(sent.size(), target.isEmpty() ? 0 : 1);
    if (!target.isEmpty()) {
        QCOMPARE(sent.at(0).arguments.at(0).toString(), target);
        QCOMPARE(sent.at(0).arguments.at(1).toString(), QStringLiteral("10.0.0.50"));
    }
    QCOMPARE(changed.count(), success ? 1 : 0);
    if (success)
        QCOMPARE(changed.at(0), (QList<QVariant>{"10.0.0.5", "10.0.0.50"}));
    QCOMPARE(logs(logged).last().startsWith(QStringLiteral("[ERROR]")), !success);
}

// A controller is written only if it is attached; when it is not, the job fails although the
// backend would have returned true.
void tst_DeviceControlTask::usbWrite_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("success");
    QTest::newRow("controller attached") << int(Task::CONTROLLER) << true << true << true;
    QTest::newRow("controller write fails") << int(Task::CONTROLLER) << true << false << false;
    QTest::newRow("controller not attached") << int(Task::CONTROLLER) << false << true << false;
    QTest::newRow("fixtures") << int(Task::USB_FIXTURE) << true << true << true;
    QTest::newRow("fixture write fails") << int(Task::USB_FIXTURE) << true << false << false;
}

// The table key is the USB device in hexadecimal, so "0000ABCD" has to match the attached 0xABCD.
// For fixtures, each serial is paired with that device number.
void tst_DeviceControlTask::usbWrite()
{
    QFETCH(int, deviceType);
    QFETCH(bool, attached);
    QFETCH(bool, result);
    QFETCH(bool, success);
    if (attached)
        m_backend.attachedUsb = {0xABCD};
    m_backend.usbWriteResult = result;
    Task task({{QStringLiteral("0000ABCD"), {QStringLiteral("00000101"), QStringLiteral("00000102")}}}, QString(),
              Task::DeviceType(deviceType), Task::WRITE, {}, 0, {{QStringLiteral("DMX Address"), QStringLiteral("5")}});
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy deviceEnds(&task, &Task::signalWriteDeviceEnd);
    QSignalSpy ended(&task, &Task::signalEnd);
    task.start();
    QCOMPARE(logs(logged).last().startsWith(QStringLiteral("[ERROR]")), !success);
    // USB writes report no end per device, only the one end of the job.
    QCOMPARE(deviceEnds.count(), 0);
    QCOMPARE(ended.count(), 1);
    if (deviceType == Task::USB_FIXTURE) {
        QCOMPARE(m_backend.calls.named(QStringLiteral("usbUpdateLightListProperties")).at(0).arguments.at(0).toList(),
                 (QVariantList{QVariantList{quint64(0xABCD), quint64(0x101)},
                               QVariantList{quint64(0xABCD), quint64(0x102)}}));
    } else {
        QCOMPARE(m_backend.calls.count(QStringLiteral("usbUpdateProperties")), attached ? 1 : 0);
    }
}

// A list holding one empty serial is treated like an empty list: the update looks for devices at
// the address first instead of going to named ones.
void tst_DeviceControlTask::firmwareStart_data()
{
    QTest::addColumn<QList<QString>>("serials");
    QTest::addColumn<QString>("call");
    QTest::newRow("serial list") << QList<QString>{"00001234", "00001235"} << "updateFirmware";
    QTest::newRow("empty serial") << QList<QString>{""} << "updateFirmwareDiscover";
    QTest::newRow("no serials") << QList<QString>{} << "updateFirmwareDiscover";
}

void tst_DeviceControlTask::firmwareStart()
{
    QFETCH(QList<QString>, serials);
    QFETCH(QString, call);
    Task task({{QStringLiteral("10.0.0.5"), serials}}, QStringLiteral("Info"), Task::FIXTURE, Task::FIRMWARE_UPDATE,
              {QStringLiteral("/tmp/f.bin")}, 0, {});
    QSignalSpy status(&task, &Task::signalFirmwareUpdateStatus);
    task.start();
    // The update type is asked for before the method is made, using the first serial as a
    // hexadecimal number. With no serial, or with an empty one, that number is 0.
    QCOMPARE(m_backend.calls.named(QStringLiteral("firmwareUpdateType")).at(0).arguments,
             (QVariantList{serials.isEmpty() ? quint64(0) : quint64(serials.first().toULongLong(nullptr, 16)),
                           QStringLiteral("Info")}));
    FakeFirmwareMethod *method = m_backend.method(0);
    QVERIFY(method);
    const QList<Call> calls = method->calls.named(call);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).arguments.first().toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(calls.at(0).arguments.last().toString(), QStringLiteral("/tmp/f.bin"));
    // Only the row with known serials requires a firmware status as early as start(); the
    // discovering rows leave it unchecked.
    if (call == QLatin1String("updateFirmware"))
        QCOMPARE(status.count(), 1);
}

void tst_DeviceControlTask::firmwareEnd_data()
{
    QTest::addColumn<bool>("success");
    QTest::newRow("success") << true;
    QTest::newRow("failure") << false;
}

// finish() stands for the update method reporting its result. Everything checked here must already
// have happened when it returns, as no event loop runs in between.
void tst_DeviceControlTask::firmwareEnd()
{
    QFETCH(bool, success);
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234")}}}, QString(), Task::HXU, Task::FIRMWARE_UPDATE,
              {QStringLiteral("/tmp/f.bin")}, 0, {});
    task.start();
    QSignalSpy logged(&task, &Task::signalLog);
    QSignalSpy complete(&task, &Task::signalFirmwareUpdateComplete);
    QSignalSpy updateEnd(&task, &Task::signalUpdateEnd);
    QSignalSpy status(&task, &Task::signalTaskStatus);
    QSignalSpy ended(&task, &Task::signalEnd);
    m_backend.method(0)->finish(success);
    const int id = task.getDeviceControlTaskID();
    QCOMPARE(logs(logged),
             QStringList{QStringLiteral("%1[APP-TASK] %2, FIRMWARE_UPDATE, HXU Ended")
                             .arg(success ? QString() : QStringLiteral("[ERROR]"))
                             .arg(id)});
    QCOMPARE(complete.count(), 1);
    QCOMPARE(updateEnd.count(), 1);
    QCOMPARE(updateEnd.at(0), (QList<QVariant>{id, success}));
    QCOMPARE(statuses(status), QStringList{success ? QStringLiteral("Ended") : QStringLiteral("Ended ERROR")});
    // Listeners must watch signalUpdateEnd, which carries the task number and the result, since
    // signalEnd has not been raised at this point.
    QCOMPARE(ended.count(), 0);
}

void tst_DeviceControlTask::unsupportedFirmwareEnds()
{
    m_backend.updateType = 0;
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00000001")}}}, QString(), Task::HXU, Task::FIRMWARE_UPDATE,
              {QStringLiteral("/tmp/f.bin")}, 0, {});
    QSignalSpy updateEnd(&task, &Task::signalUpdateEnd);
    // Has to be registered before start(). It keeps the expected warning out of the output, and it
    // also makes the test fail if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "Unsupported type.");
    task.start();
    QCOMPARE(m_backend.methodCount(), 0);
    // With no update method there is nobody to report a result, so the task has to end itself as
    // failed. Otherwise a listener would wait for an end that does not come.
    QTRY_COMPARE(updateEnd.count(), 1);
    QCOMPARE(updateEnd.at(0).at(1).toBool(), false);
}

void tst_DeviceControlTask::firmwareCancel()
{
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234")}}}, QString(), Task::HXU, Task::FIRMWARE_UPDATE,
              {QStringLiteral("/tmp/f.bin")}, 0, {});
    task.handleCancelFirmwareUpdate(); // before the method exists: nothing
    task.start();
    QSignalSpy updateEnd(&task, &Task::signalUpdateEnd);
    task.handleCancelFirmwareUpdate();
    QCOMPARE(m_backend.method(0)->calls.count(QStringLiteral("abort")), 1);
    m_backend.method(0)->finish(false); // the method's summary step
    // Abort and the method's own finish together must give one end signal, not two.
    QCOMPARE(updateEnd.count(), 1);
}

void tst_DeviceControlTask::firmwareCancelTask()
{
    // "Cancel task" of the activity monitor asks the task's own method to
    // abort; pause and resume do not apply to an update.
    Task task({{QStringLiteral("10.0.0.5"), {QStringLiteral("00001234")}}}, QString(), Task::HXU, Task::FIRMWARE_UPDATE,
              {QStringLiteral("/tmp/f.bin")}, 0, {});
    task.start();
    const int id = task.getDeviceControlTaskID();
    QSignalSpy logged(&task, &Task::signalLog);
    task.pauseTask(id);
    task.resumeTask(id);
    task.cancelTask(id + 1);
    QCOMPARE(m_backend.method(0)->calls.count(QStringLiteral("abort")), 0);
    QCOMPARE(logged.count(), 0);
    task.cancelTask(id);
    QCOMPARE(m_backend.method(0)->calls.count(QStringLiteral("abort")), 1);
    // This is the only line logged since the spy was attached, so pause, resume and the cancel
    // with another task's number left no trace.
    QCOMPARE(logs(logged), QStringList{QStringLiteral("[APP-TASK] %1, FIRMWARE_UPDATE, HXU Cancelled").arg(id)});
    m_backend.method(0)->finish(false);
    // Once the run has ended there is nothing to cancel.
    task.cancelTask(id);
    QCOMPARE(m_backend.method(0)->calls.count(QStringLiteral("abort")), 1);
}

// Supplies main() with an application object, which the event loop and the queued signals depend
// on. The moc output is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_DeviceControlTask)
#include "tst_devicecontroltask.moc"
