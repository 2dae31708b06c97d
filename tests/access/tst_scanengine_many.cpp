// The read phase over 25 supplies (tests/access/scandata/scan-many.json):
// at most 21 tasks at a time, the others start as tasks end, and every
// address is read.

#include "ScanTestSupport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace scantest;

class tst_ScanEngineMany : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twentyFiveAddressesAtMostTwentyOneTasks();
    void pauseReachesTasksThatStartLater();

private:
    testnet::SimulatorClient m_sim;
};

void tst_ScanEngineMany::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
}

void tst_ScanEngineMany::twentyFiveAddressesAtMostTwentyOneTasks()
{
    const QStringList ips = testnet::simIps();
    QCOMPARE(ips.size(), 25);
    const qint64 since = m_sim.mark();

    ScanRecorder recorder;
    ScanEngineV2 engine(true);
    recorder.attach(&engine);
    engine.scanEthernetDevices({QStringLiteral("address"), QStringLiteral("settings"), QStringLiteral("statistics")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);

    // Every read thread has ended, and every supply was read once (that 21
    // tasks run at once is seen while a scan is paused, below).
    QTRY_COMPARE(threadsNamed(READ_THREAD), 0);
    QCOMPARE(recorder.deviceEnds.size(), 25);
    QCOMPARE(QSet<QString>(recorder.deviceEnds.cbegin(), recorder.deviceEnds.cend()).size(), 25);
    QCOMPARE(recorder.metrics.last().totalDevices, 25);
    QCOMPARE(recorder.metrics.last().remainingDevices, 0);
    QVERIFY(recorder.linesStartingWith(QStringLiteral("[ERROR]")).isEmpty());

    // Seen from the devices: between the first and the last request to an
    // address its task was running, so no more than 21 such spans overlap;
    // and the 4 addresses that waited started after some task had ended.
    QHash<QString, std::pair<double, double>> span;
    for (const testnet::SimRecord &r : requests(m_sim, since, {MSG_DISCOVERY, MSG_GET})) {
        if (r.local == QLatin1String("0.0.0.0") || r.dst.endsWith(QLatin1String(".255")))
            continue; // the broadcast discovery of the scan itself
        auto it = span.find(r.dst);
        if (it == span.end())
            span.insert(r.dst, {r.mono, r.mono});
        else
            it->second = r.mono;
    }
    QCOMPARE(span.size(), 25);
    int peak = 0;
    for (auto a = span.cbegin(); a != span.cend(); ++a) {
        const double at = a->first;
        const int overlapping = int(
            std::count_if(span.cbegin(), span.cend(), [at](const auto &s) { return s.first <= at && at <= s.second; }));
        peak = std::max(peak, overlapping);
    }
    QVERIFY2(peak <= ScanEngineV2::MAX_RUNNING_TASKS, qPrintable(QString::number(peak)));
    QVERIFY2(peak >= 2, qPrintable(QString::number(peak)));
    QList<double> firsts;
    QList<double> lasts;
    for (const auto &s : std::as_const(span)) {
        firsts << s.first;
        lasts << s.second;
    }
    std::sort(firsts.begin(), firsts.end());
    std::sort(lasts.begin(), lasts.end());
    // The 22nd address to start did so after the first address was done.
    QVERIFY(firsts.at(ScanEngineV2::MAX_RUNNING_TASKS) >= lasts.first());
}

void tst_ScanEngineMany::pauseReachesTasksThatStartLater()
{
    // One property per supply: tasks end quickly and the waiting addresses
    // start while the scan is paused.
    QList<std::pair<QString, QString>> devices;
    for (const QJsonValue &d : m_sim.devices()) {
        const QJsonObject device = d.toObject();
        devices.append(
            {device.value(QStringLiteral("ip")).toString(), device.value(QStringLiteral("serial_hex")).toString()});
    }
    QCOMPARE(devices.size(), 25);

    ScanRecorder recorder;
    ScanEngineV2 engine(true);
    recorder.attach(&engine);
    const qint64 since = m_sim.mark();
    // Paused before the read phase: no task has started yet.
    engine.readDevices(devices, {QStringLiteral("output")});
    engine.pause();
    QTest::qWait(1500);
    // 21 tasks started, paused, and none asked anything.
    QCOMPARE(threadsNamed(READ_THREAD), ScanEngineV2::MAX_RUNNING_TASKS);
    QCOMPARE(requests(m_sim, since, {MSG_GET}).size(), 0);
    QVERIFY(!recorder.ended());

    // Resumed by name, 24 addresses go on, those whose task waited as well;
    // the last one stays paused, running or waiting.
    QStringList resumed;
    for (int i = 0; i + 1 < devices.size(); ++i)
        resumed << devices.at(i).first;
    engine.resume(resumed);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.deviceEnds.size(), 24, 20000);
    QVERIFY(!recorder.deviceEnds.contains(devices.last().second));
    QTest::qWait(500);
    QCOMPARE(recorder.deviceEnds.size(), 24);
    QVERIFY(!recorder.ended());

    engine.resume();
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QCOMPARE(recorder.deviceEnds.size(), 25);
    QCOMPARE(requests(m_sim, since, {MSG_GET}).size(), 25);
}

QTEST_GUILESS_MAIN(tst_ScanEngineMany)
#include "tst_scanengine_many.moc"
