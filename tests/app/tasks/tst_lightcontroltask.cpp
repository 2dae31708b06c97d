#include "DeviceControlTask.h"
#include "FakeTaskBackend.h"
#include "LightControlTask.h"
#include "NetworkActivity.h"
#include "RecordingTaskLayer.h"

#include <QTimer>

#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using Target = LightControlTask::OutputInterface;
using Sent = FakeLightBackend::Sent;

namespace {
Target ethernet(const QString &address, quint8 port, LightControlTask::InterfaceProtocol protocol,
                bool highlight = false)
{
    return {address, 0x100, 1, LightControlTask::ETHERNET, protocol, port, highlight};
}

Target usb(quint64 serial, quint8 port)
{
    return {QString::number(serial), serial, 0, LightControlTask::USB, LightControlTask::Vexa_v1, port, false};
}

// A started task on the given page with its ports applied.
struct Running
{
    LightControlTask task;
    explicit Running(int page, const QList<Target> &ports, const QList<quint64> &fixtures = {})
    {
        task.start();
        task.handleOutputInterfaceForLightOutput(ports);
        task.handleSelectedFixturesForLightOutput(fixtures);
        task.handleActivePageIndex(page);
    }
};

bool isBlack(const QByteArray &frame)
{
    return frame.size() == LightControlTask::FRAME_SIZE && frame.count('\0') == frame.size();
}
} // namespace

class tst_LightControlTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void enumValues();
    void textForms();
    void timersArePrecise();
    void dmxFrameAlwaysPortZero();
    void immediateSendsDropped_data();
    void immediateSendsDropped();
    void testPageSendsEveryPort();
    void passSendsPortRunsAsBatches();
    void leavingTestGivesFiveBlackFrames();
    void switchingOffSendsBlackAtOnce();
    void emptySelectionReleasesOnce();
    void identifyRepeats_data();
    void identifyRepeats();
    void identifyOffThroughCarrierPort();
    void unmatchedIdentifyOffIsDropped();
    void sameLogsCarryTaskZero();
    void relaysReachTaskInOrder();
    void equality_data();
    void equality();
    void queuedSignalCarriesTargets();
    void recordsRequestsWithTaskNumbers();

private:
    FakeDeviceBackend m_devices;
    FakeLightBackend m_light;
};

void tst_LightControlTask::initTestCase()
{
    DeviceControlBackend::setInstance(&m_devices);
    LightOutputBackend::setInstance(&m_light);
}

void tst_LightControlTask::cleanupTestCase()
{
    LightOutputBackend::setInstance(nullptr);
    DeviceControlBackend::setInstance(nullptr);
}

void tst_LightControlTask::enumValues()
{
    QCOMPARE(int(DeviceControlTask::ALL), 0);
    QCOMPARE(int(DeviceControlTask::CONTROLLER), 1);
    QCOMPARE(int(DeviceControlTask::HXU), 2);
    QCOMPARE(int(DeviceControlTask::FIXTURE), 3);
    QCOMPARE(int(DeviceControlTask::USB_FIXTURE), 4);
    QCOMPARE(int(DeviceControlTask::DISCOVER), 0);
    QCOMPARE(int(DeviceControlTask::DISCOVER_AND_READ), 1);
    QCOMPARE(int(DeviceControlTask::READ), 2);
    QCOMPARE(int(DeviceControlTask::WRITE), 3);
    QCOMPARE(int(DeviceControlTask::WRITE_DATASUPPLY_NAME), 4);
    QCOMPARE(int(DeviceControlTask::WRITE_DATASUPPLY_IPADDRESS), 5);
    QCOMPARE(int(DeviceControlTask::WRITE_DATASUPPLY_UNIVERSE), 6);
    QCOMPARE(int(DeviceControlTask::WRITE_DMX_ADDRESS), 7);
    QCOMPARE(int(DeviceControlTask::FIRMWARE_UPDATE), 8);
    QCOMPARE(int(LightControlTask::ETHERNET), 0);
    QCOMPARE(int(LightControlTask::USB), 1);
    QCOMPARE(int(LightControlTask::Vexa_v1), 1);
    QCOMPARE(int(LightControlTask::Vexa_v2), 2);
    QCOMPARE(int(LightControlTask::SEND_LIGHT_DATA), 0);
    QCOMPARE(int(LightControlTask::IDENTIFY_LIGHT), 1);
}

void tst_LightControlTask::equality_data()
{
    QTest::addColumn<Target>("other");
    QTest::addColumn<bool>("equal");

    const Target base{QStringLiteral("10.0.0.5"), 0x1234, 7,    LightControlTask::ETHERNET,
                      LightControlTask::Vexa_v2,  1,      false};
    Target t = base;
    QTest::newRow("same") << t << true;
    t = base;
    t.universe = 99;
    QTest::newRow("universe differs") << t << true;
    t = base;
    t.model = true;
    QTest::newRow("model flag differs") << t << true;
    t = base;
    t.address = QStringLiteral("10.0.0.6");
    QTest::newRow("address differs") << t << false;
    t = base;
    t.serialNumber = 0x1235;
    QTest::newRow("serial differs") << t << false;
    t = base;
    t.interfaceType = LightControlTask::USB;
    QTest::newRow("interface type differs") << t << false;
    t = base;
    t.protocol = LightControlTask::Vexa_v1;
    QTest::newRow("protocol differs") << t << false;
    t = base;
    t.port = 2;
    QTest::newRow("port differs") << t << false;
}

void tst_LightControlTask::equality()
{
    QFETCH(Target, other);
    QFETCH(bool, equal);
    const Target base{QStringLiteral("10.0.0.5"), 0x1234, 7,    LightControlTask::ETHERNET,
                      LightControlTask::Vexa_v2,  1,      false};
    QCOMPARE(base == other, equal);
    QCOMPARE(base != other, !equal);
    if (equal)
        QCOMPARE(qHash(base), qHash(other));
    // A hash set keeps one of two equal targets.
    const QSet<Target> set{base, other};
    QCOMPARE(set.size(), equal ? 1 : 2);
}

void tst_LightControlTask::queuedSignalCarriesTargets()
{
    qRegisterMetaType<QList<LightControlTask::OutputInterface>>("QList<LightControlTask::OutputInterface>");
    qRegisterMetaType<QHash<QString, QList<quint64>>>("QHash<QString, QList<quint64>>");
    NetworkActivity *activity = NetworkActivity::getInstance();
    QThread worker;
    QObject receiver;
    receiver.moveToThread(&worker);
    QList<Target> received;
    QHash<QString, QList<quint64>> deselected;
    connect(
        activity, &NetworkActivity::forwardOutputInterfaceForLightOutput, &receiver,
        [&](const QList<Target> &targets) { received = targets; }, Qt::QueuedConnection);
    connect(
        activity, &NetworkActivity::forwardDeselectedFixturesForLightOutput, &receiver,
        [&](const QHash<QString, QList<quint64>> &fixtures) { deselected = fixtures; }, Qt::QueuedConnection);
    worker.start();
    const QList<Target> sent{
        {QStringLiteral("10.0.0.5"), 1, 2, LightControlTask::ETHERNET, LightControlTask::Vexa_v1, 3, true},
        {QStringLiteral("77"), 9, 0, LightControlTask::USB, LightControlTask::Vexa_v1, 1, false}};
    emit activity->forwardOutputInterfaceForLightOutput(sent);
    emit activity->forwardDeselectedFixturesForLightOutput({{QStringLiteral("10.0.0.5"), {5, 6}}});
    QTRY_COMPARE(deselected.value(QStringLiteral("10.0.0.5")), (QList<quint64>{5, 6}));
    worker.quit();
    worker.wait();
    QCOMPARE(received, sent);
    QCOMPARE(received.at(0).universe, 2);
    QVERIFY(received.at(0).model);
}

void tst_LightControlTask::recordsRequestsWithTaskNumbers()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    RecordingTaskLayer recorder;
    DeviceTaskLayer::setInstance(&recorder);
    const auto uninstall = qScopeGuard([] { DeviceTaskLayer::setInstance(nullptr); });
    DeviceTaskLayer *layer = DeviceTaskLayer::instance();
    const QHash<QString, QList<QString>> targets{{QStringLiteral("eth0"), {}}};
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    const int first =
        layer->createDeviceControlTask(targets, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ,
                                       {QStringLiteral("address")}, 1, {}, QString());
    const int second =
        layer->createDeviceControlTask({}, DeviceControlTask::ALL, DeviceControlTask::READ, {}, 0, {}, QString());
    QCOMPARE(second, first + 1);
    QVERIFY(first >= 1);

    // No task is paused by a request it made itself: nothing to resume.
    QSignalSpy resumed(activity, &NetworkActivity::signalResumeDeviceControl);
    QTRY_COMPARE(m_devices.engineCount(), 2);
    layer->resumeDeviceControl({});

    const auto calls = recorder.calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).first, QStringLiteral("createDeviceControlTask"));
    using Targets = QHash<QString, QList<QString>>;
    QCOMPARE(calls.at(0).second.at(0).value<Targets>(), targets);
    QCOMPARE(calls.at(0).second.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::HXU);
    QCOMPARE(calls.at(0).second.at(2).value<DeviceControlTask::DeviceControlType>(),
             DeviceControlTask::DISCOVER_AND_READ);
    QCOMPARE(calls.at(2).first, QStringLiteral("resumeDeviceControl"));
    for (int i = 0; i < 2; ++i) {
        FakeScanEngine *engine = m_devices.engine(i);
        QMetaObject::invokeMethod(
            engine, [engine] { engine->complete(); }, Qt::QueuedConnection);
    }
    QTRY_COMPARE(ended.count(), 2);
}

void tst_LightControlTask::textForms()
{
    QCOMPARE(LightControlTask::getLightControlType(QStringLiteral("IDENTIFY_LIGHT")), LightControlTask::IDENTIFY_LIGHT);
    QCOMPARE(LightControlTask::getLightControlType(QStringLiteral("identify")), LightControlTask::SEND_LIGHT_DATA);
    QCOMPARE(LightControlTask::getInterfaceType(QStringLiteral("USB")), LightControlTask::USB);
    QCOMPARE(LightControlTask::getInterfaceType(QString()), LightControlTask::ETHERNET);
    QCOMPARE(LightControlTask::getLightControlTypeString(LightControlTask::SEND_LIGHT_DATA),
             QStringLiteral("SEND_LIGHT_DATA"));
    QCOMPARE(LightControlTask::getInterfaceTypeString(LightControlTask::USB), QStringLiteral("USB"));
    LightControlTask task;
    QCOMPARE(task.getLightControlTaskID(), 0);
}

void tst_LightControlTask::timersArePrecise()
{
    LightControlTask task;
    task.start();
    const QList<QTimer *> timers = task.findChildren<QTimer *>();
    QCOMPARE(timers.size(), 3);
    QList<int> intervals;
    for (const QTimer *timer : timers) {
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(!timer->isSingleShot());
        QVERIFY(!timer->isActive());
        intervals.append(timer->interval());
    }
    std::sort(intervals.begin(), intervals.end());
    QCOMPARE(intervals, (QList<int>{25, 25, 250}));
    task.handleActivePageIndex(1);
    QVERIFY(std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->interval() == 250 && t->isActive(); }));
}

void tst_LightControlTask::dmxFrameAlwaysPortZero()
{
    m_light.clear();
    Running running(3, {ethernet(QStringLiteral("10.0.0.5"), 2, LightControlTask::Vexa_v1)});
    QSignalSpy started(&running.task, &LightControlTask::signalStart);
    // The identify-off timer holds frames back for its first tick.
    QTest::qWait(400);
    const QByteArray frame(512, '\x11');
    running.task.handleSendDmxFrame(QStringLiteral("10.0.0.5"), 0x55, 0x1234, frame);
    const QList<Sent> sent = m_light.sent(QStringLiteral("dmx"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).port, 0);
    QCOMPARE(sent.at(0).flags, 0);
    QCOMPARE(sent.at(0).timer, 0);
    QCOMPARE(sent.at(0).universe, 0xFFFFFFFFu);
    QCOMPARE(sent.at(0).frame, frame);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(1).toStringList(), QStringList{QStringLiteral("10.0.0.5")});

    running.task.handleSendPortOut(QStringLiteral("10.0.0.5"), 7, 3, 0x104, 0xFFF0, frame);
    const QList<Sent> portOut = m_light.sent(QStringLiteral("portoutfull"));
    QCOMPARE(portOut.size(), 1);
    QCOMPARE(portOut.at(0).universe, 7u);
    QCOMPARE(portOut.at(0).flags, 0x104);
    QCOMPARE(portOut.at(0).startCode, 0xFFF0);
    QCOMPARE(m_light.sent(QStringLiteral("dmx")).size(), 1);
}

void tst_LightControlTask::immediateSendsDropped_data()
{
    QTest::addColumn<QString>("condition");
    QTest::newRow("address not current") << "other";
    QTest::newRow("address paused") << "paused";
    QTest::newRow("output off") << "off";
    QTest::newRow("identify-off timer running") << "identifyOff";
    QTest::newRow("usb serial not current") << "usbOther";
}

void tst_LightControlTask::immediateSendsDropped()
{
    QFETCH(QString, condition);
    m_light.clear();
    Running running(3, {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1), usb(77, 1)});
    QSignalSpy started(&running.task, &LightControlTask::signalStart);
    // The ports become current at the first debounce; the identify-off timer
    // then holds frames back until its first tick, 250 ms after the page change.
    QTest::qWait(condition == QLatin1String("identifyOff") ? 100 : 400);
    if (condition == QLatin1String("paused"))
        running.task.pause({QStringLiteral("10.0.0.5")});
    if (condition == QLatin1String("off")) {
        running.task.handleToggleLightOutput(false);
        QTest::qWait(300);
        m_light.clear();
    }
    const QByteArray frame(512, '\x22');
    const QString address =
        condition == QLatin1String("other") ? QStringLiteral("10.0.0.6") : QStringLiteral("10.0.0.5");
    running.task.handleSendDmxFrame(address, 0, 0, frame);
    running.task.handleSendBufferByUSBPortIndex(condition == QLatin1String("usbOther") ? 78 : 77, 1, frame);
    // A batch is held back frame by frame, by the same rule as the DMX frame.
    running.task.handleSendPortOutFrames({{address, 7, 1, 0x104, 0xFFF0, frame},
                                          {QStringLiteral("10.0.0.9"), 7, 2, 0x104, 0xFFF0, frame},
                                          {address, 7, 3, 0x104, 0xFFF0, frame}});
    // One of the two sends is the dropped one; both go when output is off or held.
    const bool usbRow = condition == QLatin1String("usbOther");
    const bool bothHeld = condition == QLatin1String("off") || condition == QLatin1String("identifyOff");
    QCOMPARE(int(m_light.sent(QStringLiteral("dmx")).size()), usbRow ? 1 : 0);
    QCOMPARE(int(m_light.sent(QStringLiteral("usblive")).size()), usbRow || bothHeld ? 0 : 1);
    const QList<Sent> portOut = m_light.sent(QStringLiteral("portoutfull"));
    QCOMPARE(int(portOut.size()), usbRow ? 2 : 0);
    for (int i = 0; i < portOut.size(); ++i) {
        QCOMPARE(portOut.at(i).port, 1 + 2 * i);
        QCOMPARE(portOut.at(i).batch, portOut.at(0).batch);
    }
    const int expected = bothHeld ? 0 : usbRow ? 2 : 1;
    QCOMPARE(started.count(), expected);
}

void tst_LightControlTask::passSendsPortRunsAsBatches()
{
    m_light.clear();
    // Two port-out ports, a DMX-out port between them and the third: the
    // runs go as batches, the pass's order stays.
    Running running(2,
                    {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v2),
                     ethernet(QStringLiteral("10.0.0.5"), 2, LightControlTask::Vexa_v2),
                     ethernet(QStringLiteral("10.0.0.6"), 1, LightControlTask::Vexa_v1),
                     ethernet(QStringLiteral("10.0.0.7"), 3, LightControlTask::Vexa_v2)});
    const QByteArray frame(512, '\x3C');
    running.task.handleFrameDataForLightOutput(frame);
    QTRY_VERIFY(m_light.sent().size() >= 8);
    const QList<Sent> sent = m_light.sent().mid(0, 8);
    const QStringList kinds{QStringLiteral("portout"), QStringLiteral("portout"), QStringLiteral("dmx"),
                            QStringLiteral("portout")};
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(sent.at(i).kind, kinds.at(i % 4));
        QCOMPARE(sent.at(i).frame, frame);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int first = pass * 4;
        QVERIFY(sent.at(first).batch > 0);
        QCOMPARE(sent.at(first + 1).batch, sent.at(first).batch);
        QCOMPARE(sent.at(first + 1).port, 2);
        QCOMPARE(sent.at(first + 2).batch, 0);
        QCOMPARE(sent.at(first + 3).batch, sent.at(first).batch + 1);
        QCOMPARE(sent.at(first + 3).address, QStringLiteral("10.0.0.7"));
        QCOMPARE(sent.at(first + 3).universe, 0xFFFFFFFFu);
    }

    // Released, the same ports get their black frames the same way.
    QSignalSpy stopped(&running.task, &LightControlTask::signalStop);
    running.task.handleOutputInterfaceForLightOutput({});
    QVERIFY(stopped.wait(2000));
    const QList<Sent> all = m_light.sent();
    const auto firstBlack = std::find_if(all.begin(), all.end(), [](const Sent &s) { return isBlack(s.frame); });
    QCOMPARE(int(all.end() - firstBlack), 5 * 4);
    const QList<Sent> black(firstBlack, firstBlack + 4);
    for (int i = 0; i < black.size(); ++i)
        QCOMPARE(black.at(i).kind, kinds.at(i));
    QCOMPARE(black.at(1).batch, black.at(0).batch);
    QCOMPARE(black.at(3).batch, black.at(0).batch + 1);
}

void tst_LightControlTask::testPageSendsEveryPort()
{
    m_light.clear();
    Running running(2,
                    {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1),
                     ethernet(QStringLiteral("10.0.0.6"), 2, LightControlTask::Vexa_v2), usb(77, 1)});
    const QByteArray frame(512, '\x33');
    running.task.handleFrameDataForLightOutput(frame);
    running.task.pause({QStringLiteral("10.0.0.6")}); // the frame pass sends to it all the same
    QTRY_VERIFY(m_light.sent(QStringLiteral("usbframe")).size() >= 3);
    QVERIFY(m_light.sent(QStringLiteral("dmx")).size() >= 3);
    const QList<Sent> portOut = m_light.sent(QStringLiteral("portout"));
    QVERIFY(portOut.size() >= 3);
    QCOMPARE(portOut.last().address, QStringLiteral("10.0.0.6"));
    QCOMPARE(portOut.last().port, 2);
    QCOMPARE(portOut.last().frame, frame);
    QCOMPARE(m_light.sent(QStringLiteral("usbframe")).last().port, 1);
}

void tst_LightControlTask::leavingTestGivesFiveBlackFrames()
{
    m_light.clear();
    Running running(2,
                    {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v2),
                     ethernet(QStringLiteral("10.0.0.5"), 2, LightControlTask::Vexa_v2)});
    running.task.handleFrameDataForLightOutput(QByteArray(512, '\x44'));
    QTRY_VERIFY(m_light.sent(QStringLiteral("portout")).size() >= 4);
    QSignalSpy stopped(&running.task, &LightControlTask::signalStop);
    QSignalSpy logged(&running.task, &LightControlTask::signalLog);
    m_light.clear();
    running.task.handleActivePageIndex(3);
    QCOMPARE(logged.count(), 1);
    QVERIFY(stopped.wait(2000));
    QCOMPARE(stopped.at(0).at(0).toStringList(), QStringList{QStringLiteral("10.0.0.5")});
    // One black frame per port on each of five ticks: every tick is one
    // batch of its own, whatever the machine's load does to their spacing.
    const QList<Sent> sent = m_light.sent();
    QCOMPARE(sent.size(), 10);
    QSet<int> ticks;
    for (int i = 0; i < sent.size(); ++i) {
        QVERIFY(isBlack(sent.at(i).frame));
        QCOMPARE(sent.at(i).port, i % 2 == 0 ? 1 : 2);
        QVERIFY(sent.at(i).batch > 0);
        QCOMPARE(sent.at(i).batch, sent.at(i - i % 2).batch);
        ticks.insert(sent.at(i).batch);
    }
    QCOMPARE(ticks.size(), 5);
}

void tst_LightControlTask::switchingOffSendsBlackAtOnce()
{
    m_light.clear();
    Running running(2, {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1)});
    running.task.handleFrameDataForLightOutput(QByteArray(512, '\x55'));
    QTRY_VERIFY(m_light.sent(QStringLiteral("dmx")).size() >= 2);
    QSignalSpy stopped(&running.task, &LightControlTask::signalStop);
    m_light.clear();
    running.task.handleToggleLightOutput(false);
    QCOMPARE(m_light.sent().size(), 1);
    QVERIFY(isBlack(m_light.sent().at(0).frame));
    QVERIFY(stopped.wait(2000));
    QCOMPARE(m_light.sent().size(), 5);
    QTest::qWait(100);
    QCOMPARE(m_light.sent().size(), 5);
    running.task.handleToggleLightOutput(true);
    QTRY_VERIFY(m_light.sent().size() > 5);
    QVERIFY(!isBlack(m_light.sent().last().frame));
}

void tst_LightControlTask::emptySelectionReleasesOnce()
{
    m_light.clear();
    Running running(3, {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v2)});
    QTest::qWait(400);
    QSignalSpy stopped(&running.task, &LightControlTask::signalStop);
    running.task.handleOutputInterfaceForLightOutput({});
    QVERIFY(stopped.wait(2000));
    QTest::qWait(400);
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(m_light.sent(QStringLiteral("portout")).size(), 5);
    running.task.handleSendDmxFrame(QStringLiteral("10.0.0.5"), 0, 0, QByteArray(512, '\x01'));
    QCOMPARE(m_light.sent(QStringLiteral("dmx")).size(), 0);
}

void tst_LightControlTask::identifyRepeats_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("overUsb");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("repeats");
    QTest::newRow("dmx fixture") << 3 << false << false << true;
    QTest::newRow("rdm fixture over usb") << 5 << true << false << false;
    QTest::newRow("rdm fixture over ethernet") << 5 << false << false << false;
    QTest::newRow("rdm fixture with highlight") << 5 << false << true << true;
    QTest::newRow("unknown device") << 0 << false << false << false;
}

void tst_LightControlTask::identifyRepeats()
{
    QFETCH(int, deviceType);
    QFETCH(bool, overUsb);
    QFETCH(bool, highlight);
    QFETCH(bool, repeats);
    const quint64 fixture = 0x00123456;
    m_light.types = {{fixture, deviceType}};
    m_light.clear();
    const Target port =
        overUsb ? usb(77, 1) : ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1, highlight);
    Running running(1, {port}, {fixture});
    QTest::qWait(1300);
    const QList<Sent> sent = m_light.sent(overUsb ? QStringLiteral("usbidentify") : QStringLiteral("identify"));
    if (deviceType == 0) {
        QCOMPARE(sent.size(), 0);
        return;
    }
    if (repeats)
        QVERIFY2(sent.size() >= 3, qPrintable(QString::number(sent.size())));
    else
        QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).serial, fixture);
    QVERIFY(sent.at(0).on);
    if (!overUsb)
        QCOMPARE(sent.at(0).highlight, highlight);
}

void tst_LightControlTask::identifyOffThroughCarrierPort()
{
    const quint64 fixture = 0x00123457;
    m_light.types = {{fixture, 3}};
    m_light.clear();
    Running running(1,
                    {ethernet(QStringLiteral("10.0.0.1"), 1, LightControlTask::Vexa_v1),
                     ethernet(QStringLiteral("10.0.0.2"), 1, LightControlTask::Vexa_v1)},
                    {fixture});
    running.task.pause({QStringLiteral("10.0.0.1")});
    QTRY_VERIFY(!m_light.sent(QStringLiteral("identify")).isEmpty());
    for (const Sent &sent : m_light.sent(QStringLiteral("identify")))
        QCOMPARE(sent.address, QStringLiteral("10.0.0.2"));
    running.task.handleSelectedFixturesForLightOutput({});
    QTRY_VERIFY(!m_light.sent(QStringLiteral("identify")).last().on);
    const Sent off = m_light.sent(QStringLiteral("identify")).last();
    QCOMPARE(off.address, QStringLiteral("10.0.0.2"));
    QCOMPARE(off.serial, fixture);
}

void tst_LightControlTask::unmatchedIdentifyOffIsDropped()
{
    m_light.clear();
    Running running(3, {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1)});
    running.task.handleDeselectedFixturesForLightOutput({{QStringLiteral("10.99.0.1"), {7}}});
    QTest::qWait(700);
    running.task.handleSendDmxFrame(QStringLiteral("10.0.0.5"), 0, 0, QByteArray(512, '\x66'));
    QCOMPARE(m_light.sent(QStringLiteral("dmx")).size(), 1);
    QCOMPARE(m_light.sent(QStringLiteral("identify")).size(), 0);
}

void tst_LightControlTask::sameLogsCarryTaskZero()
{
    LightControlTask task;
    task.start();
    QSignalSpy logged(&task, &LightControlTask::signalLog);
    QSignalSpy status(&task, &LightControlTask::signalTaskStatus);
    task.handleActivePageIndex(0); // the page already shown: nothing
    QCOMPARE(logged.count(), 0);
    task.handleActivePageIndex(2);
    task.handleActivePageIndex(7);
    QCOMPARE(logged.count(), 2);
    QCOMPARE(logged.at(0), (QList<QVariant>{0, QStringLiteral("[INTERNAL][APP-TASK] Send light data Ended")}));
    QCOMPARE(status.at(1), (QList<QVariant>{0, QStringLiteral("Ended")}));
}

void tst_LightControlTask::relaysReachTaskInOrder()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    m_light.clear();
    activity->createLightControlTask();
    emit activity->forwardOutputInterfaceForLightOutput(
        {ethernet(QStringLiteral("10.0.0.5"), 1, LightControlTask::Vexa_v1)});
    emit activity->forwardActivePageIndex(3);
    QTest::qWait(450);
    QSignalSpy started(activity, &NetworkActivity::signalLightControlTaskStart);
    activity->toggleLightOutput(false);
    activity->toggleLightOutput(true);
    QTest::qWait(250);
    m_light.clear();
    for (int i = 0; i < 3; ++i)
        emit activity->forwardSendDmxFrame(QStringLiteral("10.0.0.5"), 0, 0, QByteArray(512, char(i + 1)));
    QTRY_COMPARE(m_light.sent(QStringLiteral("dmx")).size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_light.sent(QStringLiteral("dmx")).at(i).frame.at(0), char(i + 1));
    QTRY_COMPARE(started.count(), 3);
    activity->stopLightControlTask();
    m_light.clear();
    emit activity->forwardSendDmxFrame(QStringLiteral("10.0.0.5"), 0, 0, QByteArray(512, 'x'));
    QTest::qWait(100);
    QCOMPARE(m_light.sent().size(), 0);
}

QTEST_MAIN(tst_LightControlTask)
#include "tst_lightcontroltask.moc"
