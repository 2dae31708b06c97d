// USB jobs (controllers and the fixtures behind them) started through
// NetworkActivity against the USB layer's emulated devices: the widget and
// show-controller doubles of tools/usbfakes on socat pty pairs. The task
// layer brings up the network library too, hence the test network.

#include "DataSupply.h"
#include "EmulatedFTDIBackend.h"
#include "FTDIEngine.h"
#include "Light.h"
#include "NetworkActivity.h"
#include "USBInterface.h"
#include "uTXEngine.h"

#include "app/usb/FakeLine.h"
#include "dictionary/TimeScale.h"
#include "testnet/SimulatorClient.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Uids that the emulated devices are expected to report. Tests also spell them as text: controller
// targets use bare hexadecimal such as A1B2C3, while a fixture read keys its interface by the
// decimal form.
constexpr quint64 WIDGET = 0xA1B2C3;
constexpr quint64 SHOWBOX = 0x12345678;
// Written in targets both as 7A70:00001000 and as 7A7000001000; the two texts name this one value.
constexpr quint64 FIXTURE = 0x7A7000001000ull;

using Table = QHash<QString, QList<QString>>;
using Properties = QHash<QString, QString>;

// One task run through the task layer, with what it reported.
struct Run
{
    // Stays 0 until createDeviceControlTask returns, and the signal filters in runTask compare
    // against it at delivery time.
    int id = 0;
    QStringList logs;
    QStringList statuses;
    // False when no end signal came within the wait, so tests check it before they look at logs or
    // statuses.
    bool ended = false;
};

// Connects first, starts the task second and then runs the event loop until the end signal
// arrives. The end spy does not look at the task id, so only one task may be in flight per call.
Run runTask(const Table &targets, DeviceControlTask::DeviceType type, DeviceControlTask::DeviceControlType job,
            const Properties &properties = {})
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    Run run;
    // Context object for both lambdas, which hold run by reference. It is declared after run and
    // so destroyed before it, which drops the connections before those references can dangle.
    QObject receiver;
    QObject::connect(activity, &NetworkActivity::signalLog, &receiver, [&](int id, const QString &text) {
        if (id == run.id)
            run.logs.append(text);
    });
    QObject::connect(activity, &NetworkActivity::signalTaskStatus, &receiver, [&](int id, const QString &status) {
        if (id == run.id)
            run.statuses.append(status);
    });
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    run.id = activity->createDeviceControlTask(targets, type, job, {}, 0, properties, QString());
    // wait() counts only signals that arrive while it runs and returns false after 30 seconds.
    run.ended = ended.wait(30000);
    // Signals queued behind the end.
    QTest::qWait(50);
    return run;
}

// Builds an expected log line in two steps: the id fills %1, then the two-argument call fills %2
// and %3 together. With id 5, job READ and type CONTROLLER, the pattern "[APP-TASK] %1, %2, %3
// Ended" gives "[APP-TASK] 5, READ, CONTROLLER Ended".
QString line(const char *pattern, const Run &run, const char *job, const char *type)
{
    return QString::fromLatin1(pattern).arg(run.id).arg(QLatin1String(job), QLatin1String(type));
}
} // namespace

// Qt Test runs the slots in declaration order, and all of them share the same two doubles.
// writes() leaves address 40 in the fixture, so fixtureRead(), which expects 1, has to stay ahead
// of it.
class net_UsbTasks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controllerDiscovery();
    void fixtureDiscovery();
    void controllerRead();
    void fixtureRead();
    void writes_data();
    void writes();

private:
    FakeLine m_widget;
    FakeLine m_showbox;
};

// Starts the doubles before building the backend, because the backend's device list takes their
// path().
void net_UsbTasks::initTestCase()
{
    if (!testnet::available())
        QSKIP("not inside the test network");
    TimeScale::setFactor(0.05);
    QVERIFY(m_widget.start(QStringLiteral("fake_widget.py"), {"--responders", "1", "--break-time", "20"}));
    QVERIFY(m_showbox.start(QStringLiteral("fake_showbox.py")));
    // The show controller's third field holds the bytes 78 56 34 12; read with the least
    // significant byte first they make 0x12345678, the SHOWBOX uid. The widget is given an empty
    // field there.
    FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>(QList<EmulatedFTDIBackend::Device>{
        {m_widget.path(), QStringLiteral("DMX USB PRO"), {}},
        {m_showbox.path(), QStringLiteral("Showbox 3"), QByteArray::fromHex("78563412")}}));
    // No serial show player: nothing probes the machine's serial ports.
    uTXEngine::getInstance()->setPortLister([] { return QList<uTXEngine::PortEntry>{}; });
}

// The USB interface is released before the engine gives up its emulated backend. The doubles are
// members, so they are still there during both steps.
void net_UsbTasks::cleanupTestCase()
{
    USBInterface::requestDelete(USBInterface::getInstance());
    FTDIEngine::getInstance()->setBackend(nullptr);
}

void net_UsbTasks::controllerDiscovery()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    // Sorted by uid, which is why the expected key list has WIDGET before SHOWBOX. A repeated
    // report of a uid would replace the earlier pointer.
    QMap<quint64, DataSupply *> supplies;
    const auto connection = connect(activity, &NetworkActivity::signalDiscoveredHXU, this,
                                    [&](DataSupply *supply) { supplies.insert(supply->uid(), supply); });
    QSignalSpy values(activity, &NetworkActivity::signalUSBReadReply);
    const Run run = runTask({}, DeviceControlTask::CONTROLLER, DeviceControlTask::DISCOVER_AND_READ);
    // Done before the first check: a failing QVERIFY returns at once, and the lambda would then be
    // left with a reference to a dead local map, since its receiver is the test object.
    disconnect(connection);
    QVERIFY(run.ended);
    QCOMPARE(supplies.keys(), (QList<quint64>{WIDGET, SHOWBOX}));
    QCOMPARE(supplies.value(WIDGET)->getDeviceFamily(), QStringLiteral("Bridgelet Pro"));
    QCOMPARE(int(supplies.value(WIDGET)->getPortCount()), 1);
    QCOMPARE(supplies.value(SHOWBOX)->getDeviceFamily(), QStringLiteral("Showbox 3"));
    QCOMPARE(int(supplies.value(SHOWBOX)->getPortCount()), 2);
    // The supplies must already live in the test's thread, as this function takes them over and
    // deletes them below.
    for (DataSupply *supply : std::as_const(supplies)) {
        QCOMPARE(supply->getNetworkAdapterName(), QStringLiteral("USB Devices"));
        QCOMPARE(supply->thread(), thread());
    }
    qDeleteAll(supplies);
    // Each reply carries the uid as its first argument; the set folds many replies per device into
    // one entry.
    QSet<quint64> readFrom;
    for (const QList<QVariant> &value : std::as_const(values))
        readFrom.insert(value.at(0).toULongLong());
    QCOMPARE(readFrom, (QSet<quint64>{WIDGET, SHOWBOX}));
    QCOMPARE(run.logs.first(), line("[APP-TASK] %1, %2, %3 Started", run, "DISCOVER_AND_READ", "CONTROLLER"));
    // Whole strings are compared, so an end line with the [ERROR] prefix would not be counted
    // here.
    QCOMPARE(run.logs.count(line("[APP-TASK] %1, %2, %3 Ended", run, "DISCOVER_AND_READ", "CONTROLLER")), 1);
    QVERIFY(run.statuses.contains(QStringLiteral("USB Scan Ended")));
    QCOMPARE(run.statuses.last(), QStringLiteral("Ended"));
}

void net_UsbTasks::fixtureDiscovery()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    QList<Light *> lights;
    // A list and not a set, so a second report for the widget, or any report for the show
    // controller, would fail the comparison.
    QList<quint64> interfaces;
    const auto connection = connect(activity, &NetworkActivity::signalDiscoveredUSBFixtures, this,
                                    [&](quint64 uid, quint8, const QList<Light *> &found) {
                                        interfaces.append(uid);
                                        lights += found;
                                    });
    const Run run = runTask({}, DeviceControlTask::USB_FIXTURE, DeviceControlTask::DISCOVER_AND_READ);
    disconnect(connection);
    QVERIFY(run.ended);
    QCOMPARE(interfaces, QList<quint64>{WIDGET});
    QCOMPARE(lights.size(), 1);
    QCOMPARE(lights.first()->uid(), FIXTURE);
    // The receiver of the discovery signal owns the lights.
    qDeleteAll(lights);
    QCOMPARE(run.logs.count(line("[APP-TASK] %1, %2, %3 Ended", run, "DISCOVER_AND_READ", "USB_FIXTURE")), 1);
    QVERIFY(run.statuses.contains(QStringLiteral("Discovered Lights")));
}

void net_UsbTasks::controllerRead()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy values(activity, &NetworkActivity::signalUSBReadReply);
    // Expected once although three targets are passed: the two that are dropped bring no device
    // end of their own.
    QSignalSpy deviceEnds(activity, &NetworkActivity::signalDeviceReadEnd);
    // Not hexadecimal: left out; not attached: skipped by the USB layer.
    const Run run = runTask({{DeviceControlTask::USB_DEVICE_KEY,
                              {QStringLiteral("12345678"), QStringLiteral("zz"), QStringLiteral("0BADBEEF")}}},
                            DeviceControlTask::CONTROLLER, DeviceControlTask::READ);
    QVERIFY(run.ended);
    // Without this check the loop below would pass on an empty spy.
    QVERIFY(!values.isEmpty());
    for (const QList<QVariant> &value : std::as_const(values))
        QCOMPARE(value.at(0).toULongLong(), SHOWBOX);
    QCOMPARE(deviceEnds.size(), 1);
    QCOMPARE(run.logs.count(line("[APP-TASK] %1, %2, %3 Ended", run, "READ", "CONTROLLER")), 1);
}

void net_UsbTasks::fixtureRead()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy replies(activity, &NetworkActivity::signalReadReply);
    // The interface by its uid in decimal, the fixture by its serial text.
    const Run run = runTask({{QString::number(WIDGET), {QStringLiteral("7A70:00001000")}}},
                            DeviceControlTask::USB_FIXTURE, DeviceControlTask::READ);
    QVERIFY(run.ended);
    // Maps property name (argument 2) to value (argument 3); argument 1 names the fixture. If a
    // property is reported twice, the last value wins.
    QMap<QString, QString> values;
    for (const QList<QVariant> &reply : std::as_const(replies)) {
        QCOMPARE(reply.at(1).toString(), QStringLiteral("7A70:00001000"));
        values.insert(reply.at(2).toString(), reply.at(3).toString());
    }
    QCOMPARE(values.value(QStringLiteral("DMX Address")), QStringLiteral("1"));
    QCOMPARE(values.value(QStringLiteral("Firmware Version")), QStringLiteral("1.2.3"));
    QCOMPARE(run.logs.count(line("[APP-TASK] %1, %2, %3 Ended", run, "READ", "USB_FIXTURE")), 1);
}

// Write targets are keyed by the hexadecimal uid of the interface. The list behind the key names
// fixtures and stays empty when the controller itself is written.
void net_UsbTasks::writes_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<Table>("targets");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<bool>("success");
    const Properties latitude{{QStringLiteral("Latitude"), QStringLiteral("12.345")}};
    QTest::newRow("show controller") << int(DeviceControlTask::CONTROLLER) << Table{{QStringLiteral("12345678"), {}}}
                                     << latitude << true;
    QTest::newRow("controller not attached")
        << int(DeviceControlTask::CONTROLLER) << Table{{QStringLiteral("0BADBEEF"), {}}} << latitude << false;
    QTest::newRow("no controller") << int(DeviceControlTask::CONTROLLER) << Table{} << latitude << false;
    // The widget is attached, so here it is the property and not the target that makes the job end
    // in error.
    QTest::newRow("property the widget lacks")
        << int(DeviceControlTask::CONTROLLER) << Table{{QStringLiteral("A1B2C3"), {}}} << latitude << false;
    // 40 differs from the address 1 the fixture starts with, so the later read-back can only match
    // if the write took effect.
    QTest::newRow("fixture address") << int(DeviceControlTask::USB_FIXTURE)
                                     << Table{{QStringLiteral("A1B2C3"), {QStringLiteral("7A7000001000")}}}
                                     << Properties{{QStringLiteral("DMX Address"), QStringLiteral("40")}} << true;
}

// Checks that exactly one of the two end lines was logged, once, and that the last status is
// "Ended" for success and failure alike. Successful writes are then read back.
void net_UsbTasks::writes()
{
    QFETCH(int, deviceType);
    QFETCH(Table, targets);
    QFETCH(Properties, properties);
    QFETCH(bool, success);
    const auto type = DeviceControlTask::DeviceType(deviceType);
    const char *typeName = type == DeviceControlTask::CONTROLLER ? "CONTROLLER" : "USB_FIXTURE";
    const Run run = runTask(targets, type, DeviceControlTask::WRITE, properties);
    QVERIFY(run.ended);
    const QString ok = line("[APP-TASK] %1, %2, %3 Ended", run, "WRITE", typeName);
    const QString failed = line("[ERROR][APP-TASK] %1, %2, %3 Ended", run, "WRITE", typeName);
    QCOMPARE(run.logs.count(ok), success ? 1 : 0);
    QCOMPARE(run.logs.count(failed), success ? 0 : 1);
    QCOMPARE(run.statuses.last(), QStringLiteral("Ended"));

    if (type == DeviceControlTask::CONTROLLER && success) {
        // The stored value, read back from the double.
        QSignalSpy read(USBInterface::getInstance(), &USBInterface::signalPropertyRead);
        // The spy is checked without waiting, so the reply has to be emitted before this call
        // returns.
        USBInterface::getInstance()->getPropertyValue(SHOWBOX, QStringLiteral("Latitude"));
        QCOMPARE(read.count(), 1);
        // 12.345 was written; the value comes back with two decimals.
        QCOMPARE(read.at(0).at(2).toString(), QStringLiteral("12.35"));
    }
    // Not tied to success: a fixture row that is meant to fail would need its own condition here.
    if (type == DeviceControlTask::USB_FIXTURE) {
        // The fixture's new address, read back through the task layer.
        QSignalSpy replies(NetworkActivity::getInstance(), &NetworkActivity::signalReadReply);
        const Run read = runTask({{QString::number(WIDGET), {QStringLiteral("7A7000001000")}}},
                                 DeviceControlTask::USB_FIXTURE, DeviceControlTask::READ);
        QVERIFY(read.ended);
        // Stays empty if no address is reported, which then fails against "40".
        QString address;
        for (const QList<QVariant> &reply : std::as_const(replies)) {
            if (reply.at(2).toString() == QLatin1String("DMX Address"))
                address = reply.at(3).toString();
        }
        QCOMPARE(address, properties.value(QStringLiteral("DMX Address")));
    }
}

QTEST_MAIN(net_UsbTasks)
#include "net_usbtasks.moc"
