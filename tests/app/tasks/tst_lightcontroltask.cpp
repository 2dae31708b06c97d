#include "DeviceControlTask.h"
#include "LightControlTask.h"
#include "NetworkActivity.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using Target = LightControlTask::OutputInterface;

class tst_LightControlTask : public QObject
{
    Q_OBJECT

private slots:
    void enumValues();
    void equality_data();
    void equality();
    void queuedSignalCarriesTargets();
    void recordsRequestsWithTaskNumbers();
};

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
    activity->clearRecordedCalls();
    const QHash<QString, QList<QString>> targets{{QStringLiteral("eth0"), {}}};
    const int first =
        activity->createDeviceControlTask(targets, DeviceControlTask::HXU, DeviceControlTask::DISCOVER_AND_READ,
                                          {QStringLiteral("address")}, 1, {}, QString());
    const int second =
        activity->createDeviceControlTask({}, DeviceControlTask::ALL, DeviceControlTask::READ, {}, 0, {}, QString());
    QCOMPARE(second, first + 1);
    QVERIFY(first >= 1);

    QSignalSpy resumed(activity, &NetworkActivity::signalResumeDeviceControl);
    activity->resumeDeviceControl({});
    QCOMPARE(resumed.count(), 1);

    const auto calls = activity->recordedCalls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).first, QStringLiteral("createDeviceControlTask"));
    using Targets = QHash<QString, QList<QString>>;
    QCOMPARE(calls.at(0).second.at(0).value<Targets>(), targets);
    QCOMPARE(calls.at(0).second.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::HXU);
    QCOMPARE(calls.at(0).second.at(2).value<DeviceControlTask::DeviceControlType>(),
             DeviceControlTask::DISCOVER_AND_READ);
    QCOMPARE(calls.at(2).first, QStringLiteral("resumeDeviceControl"));
}

QTEST_GUILESS_MAIN(tst_LightControlTask)
#include "tst_lightcontroltask.moc"
