// The bulk scan against the simulator: three supplies (versions 2, 1 and 3),
// serial-numbered fixtures, a node chain and an RDM fixture with a
// secondary profile (tests/access/scandata/scan-network.json).

#include "ScanTestSupport.h"

#include "access/ScanEngineV2.h"

#include <QSet>
#include <QSignalSpy>
#include <QThread>

#include <memory>

using namespace scantest;

namespace {

const QString S1 = QStringLiteral("7E700001"); // version 2: F1, F2 on port 1, RDM on port 2
const QString S2 = QStringLiteral("7E700002"); // version 1: F3 and a node chain
const QString S3 = QStringLiteral("7E700003"); // version 3, 64-bit discovery reply, no fixtures
const QString F1 = QStringLiteral("7E800001");
const QString F2 = QStringLiteral("7E800002");
const QString F3 = QStringLiteral("7E800003");
const QString RDM = QStringLiteral("7E9100000001");
const QString NODES = QStringLiteral("00000000");

QString ipOf(int index)
{
    return testnet::simIps().value(index, QStringLiteral("198.51.100.%1").arg(index + 2));
}

using Key = std::pair<QString, QString>;

} // namespace

class tst_ScanEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullScanInWorkerThread();
    void ethernetScanReadsSuppliesOnly();
    void readDevicesIsCategoryMajorWithOneTaskPerAddress();
    void scanLightsOfGivenSupply();
    void scanLightsStopsAtUnsendableAddress();
    void pauseAndResume();
    void pauseOfOtherAddressChangesNothing();
    void abortDuringRead();
    void abortBeforeMachineRuns_data();
    void abortBeforeMachineRuns();
    void devicesThatDoNotAnswer_data();
    void devicesThatDoNotAnswer();
    void nobodyAnswersDiscovery();
    void silentLightDiscoveryEndsByTimeout();
    void readsOverlapTheLightPhase();
    void rdmNackSkipsOneProperty();
    void serialTextInAnotherFormStillEnds_data();
    void serialTextInAnotherFormStillEnds();
    void unsendableReadsArePassedOver();
    void repeatedLightRepliesReadOnce();
    void lightPhaseEndLeavesNoTrigger_data();
    void lightPhaseEndLeavesNoTrigger();
    void nameAndAddressFromTheScanDiscovery_data();
    void nameAndAddressFromTheScanDiscovery();

private:
    std::unique_ptr<ScanEngineV2> newEngine(ScanRecorder &recorder, const QString &scanId = QString());
    int requestCount(qint64 since, const QList<int> &types, const QString &dst = QString());

    testnet::SimulatorClient m_sim;
    qint64 m_since = 0;
};

void tst_ScanEngine::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
}

void tst_ScanEngine::init()
{
    QVERIFY(m_sim.clearFaults());
    m_since = m_sim.mark();
}

void tst_ScanEngine::cleanup()
{
    m_sim.clearFaults();
    m_sim.setDevice(ipOf(2), {{QStringLiteral("protocol_version"), 3}});
    // Let late replies and retries of the last scan settle.
    QTest::qWait(300);
}

std::unique_ptr<ScanEngineV2> tst_ScanEngine::newEngine(ScanRecorder &recorder, const QString &scanId)
{
    auto engine = std::make_unique<ScanEngineV2>(true);
    engine->setScanId(scanId);
    recorder.attach(engine.get());
    return engine;
}

int tst_ScanEngine::requestCount(qint64 since, const QList<int> &types, const QString &dst)
{
    return int(requests(m_sim, since, types, dst).size());
}

void tst_ScanEngine::fullScanInWorkerThread()
{
    // The engine in a thread of its own, as a command or task runs it.
    QThread worker;
    ScanRecorder recorder;
    auto *engine = new ScanEngineV2(true);
    recorder.attach(engine);
    engine->moveToThread(&worker);
    worker.start();
    QMetaObject::invokeMethod(
        engine,
        [engine] {
            engine->setScanId(QStringLiteral("all"));
            engine->scan();
        },
        Qt::QueuedConnection);

    const bool ended = recorder.waitForEnd();
    QMetaObject::invokeMethod(
        engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    QVERIFY2(ended, qPrintable(recorder.logs.join('\n')));

    QCOMPARE(recorder.completed, QStringList{QStringLiteral("all")});
    QVERIFY(recorder.failed.isEmpty());
    QVERIFY(recorder.logs.contains(QStringLiteral("Scan Completed")));
    QCOMPARE(recorder.readStarted, 1);

    // Every device ends once: supplies, fixtures, the RDM fixture and the node chain.
    QStringList ends = recorder.deviceEnds;
    ends.sort();
    QStringList expected{S1, S2, S3, F1, F2, F3, RDM, NODES};
    expected.sort();
    QCOMPARE(ends, expected);

    QHash<Key, int> count;
    const auto values = recorder.values(&count);
    const QList<std::pair<Key, QString>> wanted{
        {{S1, QStringLiteral("Device Name")}, QStringLiteral("Scan Supply 1")},
        {{S1, QStringLiteral("Scan Mode")}, QStringLiteral("2")},
        {{S3, QStringLiteral("Scan Packets")}, QStringLiteral("5000")},
        // Two memory bytes, the lower address first: 1 * 256 + 2.
        {{F2, QStringLiteral("Scan DMX Address")}, QStringLiteral("258")},
        {{F1, QStringLiteral("Scan DMX Address")}, QStringLiteral("17")},
        {{F3, QStringLiteral("Scan Firmware")}, QStringLiteral("33")},
        // Secondary profile of the supply, chosen by its "Model ID" 119 (D.0077).
        {{S1, QStringLiteral("Scan Fan Speed")}, QStringLiteral("70")},
        {{S1, QStringLiteral("Scan Fan Hours")}, QStringLiteral("12")},
    };
    for (const auto &[key, value] : wanted) {
        QVERIFY2(values.contains(key), qPrintable(key.first + QLatin1Char('/') + key.second));
        QCOMPARE(values.value(key), value);
    }
    // Secondary profile of the RDM fixture, chosen by its "Device Info" D.0078.
    for (const QString &name : {QStringLiteral("Device Info"), QStringLiteral("Scan Extra A"),
                                QStringLiteral("Scan Extra B"), QStringLiteral("Scan Extra C")})
        QVERIFY2(values.contains({RDM, name}), qPrintable(name));
    // Supply 2's model id (5) names no secondary profile.
    QVERIFY(!values.contains({S2, QStringLiteral("Scan Fan Speed")}));

    // "Scan Fan Hours" is filed under two categories, but read once.
    QCOMPARE(count.value({S1, QStringLiteral("Scan Fan Hours")}), 1);
    int fanHourRequests = 0;
    for (const testnet::SimRecord &r : requests(m_sim, m_since, {MSG_GET}, ipOf(0)))
        fanHourRequests += bodyWord(r, 0) == 130 ? 1 : 0;
    QCOMPARE(fanHourRequests, 1);

    // Ports of the version-2 supply, in port order.
    const QStringList ports =
        recorder.linesStartingWith(QStringLiteral("[NW-PKT] ")).filter(QStringLiteral("Discovered Ports, ") + ipOf(0));
    QCOMPARE(ports.size(), 1);
    QVERIFY2(ports.first().indexOf(QStringLiteral(" (1-")) < ports.first().indexOf(QStringLiteral(" (2-")),
             qPrintable(ports.first()));

    // The last report: 8 devices, none left; 29 primary properties, none left.
    QVERIFY(!recorder.metrics.isEmpty());
    const ScanRecorder::Metrics last = recorder.metrics.last();
    QCOMPARE(last.totalDevices, 8);
    QCOMPARE(last.remainingDevices, 0);
    QCOMPARE(last.totalProperties, 29);
    QCOMPARE(last.remainingProperties, 0);
}

void tst_ScanEngine::ethernetScanReadsSuppliesOnly()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scanEthernetDevices();
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed, QStringList{QString()});

    QStringList ends = recorder.deviceEnds;
    ends.sort();
    QCOMPARE(ends, (QStringList{S1, S2, S3}));
    QCOMPARE(requestCount(m_since, {MSG_BLINK_SCAN, MSG_BLINK_SCAN2, MSG_EE_READ, MSG_RDM_GET}), 0);
    QVERIFY(recorder.linesStartingWith(QStringLiteral("[INTERNAL] Discovering Lights")).isEmpty());
    QCOMPARE(recorder.values().value({S2, QStringLiteral("Scan Universe")}), QStringLiteral("1"));
}

void tst_ScanEngine::readDevicesIsCategoryMajorWithOneTaskPerAddress()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    const QString ip = ipOf(0);
    // The last serial belongs to no model and is not read.
    engine->readDevices({{ip, S1}, {ip, F1}, {ip, F2}, {ip, QStringLiteral("7E0F0001")}},
                        {QStringLiteral("address"), QStringLiteral("settings")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);

    // Ends come during the last category's pass, in reading order.
    QCOMPARE(recorder.deviceEnds, (QStringList{S1, F1, F2}));
    QVERIFY(!recorder.metrics.isEmpty());
    QCOMPARE(recorder.metrics.first().totalDevices, 3);

    // The requests: every device's "address" properties, then every
    // device's "settings" properties.
    QStringList order;
    for (const testnet::SimRecord &r : requests(m_sim, m_since, {MSG_DISCOVERY, MSG_GET, MSG_EE_READ}, ip)) {
        if (r.type == MSG_DISCOVERY)
            order << QStringLiteral("name");
        else if (r.type == MSG_GET)
            order << QStringLiteral("get %1").arg(bodyWord(r, 0));
        else
            order << QStringLiteral("ee %1").arg(bodyWord(r, 4));
    }
    const QStringList expected{
        QStringLiteral("name"), // S1 Device Name
        QStringLiteral("name"), // S1 IP Address
        QStringLiteral("ee 64"),  QStringLiteral("ee 65"), // F1 DMX address, two bytes
        QStringLiteral("ee 64"),  QStringLiteral("ee 65"), // F2
        QStringLiteral("get 64"), // S1 mode
        QStringLiteral("ee 10"),  QStringLiteral("ee 10"), // F1, F2 mode
    };
    QCOMPARE(order, expected);
}

void tst_ScanEngine::scanLightsOfGivenSupply()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scanLights({ipOf(0)}, {QStringLiteral("information")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QStringList ends = recorder.deviceEnds;
    ends.sort();
    QCOMPARE(ends, (QStringList{S1, F1, F2, RDM}));
    QCOMPARE(recorder.values().value({F1, QStringLiteral("Scan Firmware")}), QStringLiteral("31"));
    QCOMPARE(requestCount(m_since, {MSG_GET, MSG_DISCOVERY, MSG_EE_READ}, ipOf(1)), 0);
}

void tst_ScanEngine::scanLightsStopsAtUnsendableAddress()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder, QStringLiteral("all"));
    // The second address lies outside the selected network: nothing is sent to it.
    engine->scanLights({ipOf(0), QStringLiteral("203.0.113.9"), ipOf(1)});
    QVERIFY(recorder.waitForEnd());
    QTest::qWait(500);
    QCOMPARE(recorder.failed, QStringList{QStringLiteral("all")});
    QVERIFY(recorder.completed.isEmpty());
    QCOMPARE(recorder.logs.filter(QStringLiteral("Scan Failed")),
             QStringList{QStringLiteral("Scan Failed scanId=all")});
    QCOMPARE(requestCount(m_since, {MSG_DISCOVERY}, ipOf(1)), 0);
    QCOMPARE(recorder.readStarted, 0);
}

void tst_ScanEngine::pauseAndResume()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    const QString ip = ipOf(0);
    engine->readDevices({{ip, S1}, {ip, F1}, {ip, F2}});
    QVERIFY(QTest::qWaitFor([&] { return !recorder.values().isEmpty(); }, 10000));

    engine->pause({});
    QTRY_COMPARE(recorder.pauses.size(), 1);
    // An empty list reaches every address that got a task.
    QCOMPARE(recorder.pauses.first(), QStringList{ip});
    // The read in hand may still finish; after that nothing is asked.
    QTest::qWait(1500);
    const int readSoFar = int(recorder.values().size());
    const qint64 paused = m_sim.mark();
    QTest::qWait(1000);
    QCOMPARE(requestCount(paused, {MSG_DISCOVERY, MSG_GET, MSG_EE_READ}, ip), 0);
    QCOMPARE(recorder.values().size(), readSoFar);
    QVERIFY(!recorder.ended());

    engine->resume({});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    const auto values = recorder.values();
    for (const Key &key : {Key{S1, QStringLiteral("Scan Mode")}, Key{F2, QStringLiteral("Scan Firmware")},
                           Key{F1, QStringLiteral("Scan DMX Address")}, Key{S1, QStringLiteral("Scan Packets")}})
        QVERIFY2(values.contains(key), qPrintable(key.first + QLatin1Char('/') + key.second));
    // Nothing given up: no failure line.
    QVERIFY(recorder.linesStartingWith(QStringLiteral("[ERROR]")).isEmpty());
}

void tst_ScanEngine::pauseOfOtherAddressChangesNothing()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    const QString ip = ipOf(0);
    engine->readDevices({{ip, S1}, {ip, F1}});
    QVERIFY(QTest::qWaitFor([&] { return !recorder.values().isEmpty(); }, 10000));
    engine->pause({QStringLiteral("198.51.100.199")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    // The supply's secondary-profile records come last and postpone its end.
    QCOMPARE(recorder.deviceEnds, (QStringList{F1, S1}));
}

void tst_ScanEngine::abortDuringRead()
{
    ScanRecorder recorder;
    auto engine = newEngine(recorder, QStringLiteral("all"));
    const QString ip = ipOf(0);
    engine->readDevices({{ip, S1}, {ip, F1}, {ip, F2}});
    QVERIFY(QTest::qWaitFor([&] { return !recorder.values().isEmpty(); }, 10000));

    engine->abort();
    QVERIFY(recorder.waitForEnd());
    QTRY_COMPARE(threadsNamed(READ_THREAD), 0);
    QCOMPARE(recorder.failed, QStringList{QStringLiteral("all")});
    QVERIFY(recorder.logs.contains(QStringLiteral("Scan Failed scanId=all")));

    // The device in hand is reported ended; no property is asked any more.
    QTRY_VERIFY(!recorder.deviceEnds.isEmpty());
    QTest::qWait(500);
    const qint64 after = m_sim.mark();
    QTest::qWait(1000);
    QCOMPARE(requestCount(after, {MSG_DISCOVERY, MSG_GET, MSG_EE_READ}, ip), 0);
    QVERIFY(recorder.completed.isEmpty());

    // A second abort of the ended scan reports nothing more.
    engine->abort();
    QTest::qWait(100);
    QCOMPARE(recorder.failed.size(), 1);
}

void tst_ScanEngine::abortBeforeMachineRuns_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("scan") << 0;
    QTest::newRow("readDevices") << 1;
}

void tst_ScanEngine::abortBeforeMachineRuns()
{
    QFETCH(int, operation);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    if (operation == 0)
        engine->scan();
    else
        engine->readDevices({{ipOf(0), S1}});
    // The machine starts from the event loop; the abort comes first.
    engine->abort();
    QVERIFY(recorder.waitForEnd());
    QTest::qWait(1500);
    // Without a scan id: the plain signal and the plain log line.
    QCOMPARE(recorder.failed, QStringList{QString()});
    QCOMPARE(recorder.logs.filter(QStringLiteral("Scan Failed")), QStringList{QStringLiteral("Scan Failed")});
    QVERIFY(recorder.completed.isEmpty());
    QCOMPARE(recorder.readStarted, 0);
    QCOMPARE(threadsNamed(READ_THREAD), 0);
    QCOMPARE(requestCount(m_since, {MSG_DISCOVERY, MSG_GET}), 0);
}

void tst_ScanEngine::devicesThatDoNotAnswer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("extra");
    QTest::newRow("silent") << QStringLiteral("silence") << QJsonObject{};
    QTest::newRow("wrong sequence number") << QStringLiteral("wrong_seq") << QJsonObject{};
    QTest::newRow("truncated reply") << QStringLiteral("truncate") << QJsonObject{{QStringLiteral("length"), 14}};
    QTest::newRow("reply from a stranger")
        << QStringLiteral("wrong_sender") << QJsonObject{{QStringLiteral("from"), QStringLiteral("stranger")}};
}

void tst_ScanEngine::devicesThatDoNotAnswer()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, extra);
    QJsonObject faulty = rule(action, extra);
    faulty.insert(QStringLiteral("type"), MSG_GET);
    faulty.insert(QStringLiteral("device"), ipOf(2));
    QVERIFY(m_sim.addFault(faulty) >= 0);

    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scanEthernetDevices({QStringLiteral("settings"), QStringLiteral("statistics")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QVERIFY(recorder.failed.isEmpty());

    // Supply 3's properties are given up one by one; the others are read.
    const QStringList errors = recorder.linesStartingWith(QStringLiteral("[ERROR][NW-PKT] "));
    QCOMPARE(errors.filter(QStringLiteral(", Read, ") + ipOf(2) + QStringLiteral(", ") + S3).size(), 2);
    QCOMPARE(errors.size(), 2);
    QVERIFY(!errors.filter(QStringLiteral("Scan Mode: ")).isEmpty());
    const auto values = recorder.values();
    QCOMPARE(values.value({S1, QStringLiteral("Scan Packets")}), QStringLiteral("5000"));
    QVERIFY(!values.contains({S3, QStringLiteral("Scan Mode")}));
    QVERIFY(recorder.deviceEnds.contains(S3));
}

void tst_ScanEngine::nobodyAnswersDiscovery()
{
    QVERIFY(m_sim.addFault(rule(QStringLiteral("silence"), {{QStringLiteral("type"), MSG_DISCOVERY}})) >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scan();
    QVERIFY(recorder.waitForEnd());
    QCOMPARE(recorder.completed.size(), 1);
    QVERIFY(recorder.logs.contains(QStringLiteral("Scan Completed")));
    QCOMPARE(recorder.readStarted, 0);
    QVERIFY(recorder.metrics.isEmpty());
    QCOMPARE(requestCount(m_since, {MSG_BLINK_SCAN, MSG_BLINK_SCAN2}), 0);
}

void tst_ScanEngine::silentLightDiscoveryEndsByTimeout()
{
    // Supply 1 never answers its blink scan; supply 2 (version 1) never
    // reports completion either. Both light discoveries end by time-out.
    QVERIFY(m_sim.addFault(rule(QStringLiteral("silence"),
                                {{QStringLiteral("type"), MSG_BLINK_SCAN2}, {QStringLiteral("device"), ipOf(0)}}))
            >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scan({QStringLiteral("information")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QStringList ends = recorder.deviceEnds;
    ends.sort();
    QCOMPARE(ends, (QStringList{NODES, S1, S2, S3, F3}));
}

void tst_ScanEngine::readsOverlapTheLightPhase()
{
    // Supply 2 speaks version 1, which never reports the end of its list:
    // its light discovery stays open for the whole light time-out (1500 ms
    // at this scale) after its last reply. Supply 1 is read meanwhile.
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scan({QStringLiteral("information")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);

    const QList<int> lightTypes{MSG_BLINK_SCAN, MSG_BLINK_SCAN2};
    const QList<int> readTypes{MSG_GET, MSG_EE_READ, MSG_RDM_GET};
    const QList<testnet::SimRecord> lights = requests(m_sim, m_since, lightTypes);
    QCOMPARE(lights.size(), 3);
    // The protocol's pause between light discoveries stays (10 ms when sent;
    // the simulator's arrival times shift by a few milliseconds under load).
    for (int i = 1; i < lights.size(); ++i)
        QVERIFY2(lights.at(i).mono - lights.at(i - 1).mono >= 0.007,
                 qPrintable(QString::number(lights.at(i).mono - lights.at(i - 1).mono)));
    // Per supply, the light discovery still comes before every read.
    for (int supply = 0; supply < 3; ++supply) {
        const QList<testnet::SimRecord> own = requests(m_sim, m_since, lightTypes + readTypes, ipOf(supply));
        QVERIFY(!own.isEmpty());
        QVERIFY2(lightTypes.contains(own.first().type), qPrintable(ipOf(supply)));
    }
    const QList<testnet::SimRecord> versionOne = requests(m_sim, m_since, {MSG_BLINK_SCAN}, ipOf(1));
    const QList<testnet::SimRecord> firstReads = requests(m_sim, m_since, readTypes, ipOf(0));
    QCOMPARE(versionOne.size(), 1);
    QVERIFY(!firstReads.isEmpty());
    QVERIFY2(firstReads.first().mono < versionOne.first().mono + 1.2,
             qPrintable(QString::number(firstReads.first().mono - versionOne.first().mono)));
}

void tst_ScanEngine::rdmNackSkipsOneProperty()
{
    QVERIFY(m_sim.addFault(rule(QStringLiteral("nack"), {{QStringLiteral("pid"), 240}})) >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->readDevices({{ipOf(0), RDM}});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    const QStringList errors = recorder.linesStartingWith(QStringLiteral("[ERROR][NW-PKT] "));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("Scan RDM Address: ")), qPrintable(errors.first()));
    const auto values = recorder.values();
    QVERIFY(values.contains({RDM, QStringLiteral("Device Info")}));
    QVERIFY(values.contains({RDM, QStringLiteral("Scan Extra C")}));
    QCOMPARE(recorder.deviceEnds, QStringList{RDM});
}

void tst_ScanEngine::serialTextInAnotherFormStillEnds_data()
{
    QTest::addColumn<QString>("serialText");
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("nack");
    // A two-byte value arrives under its last byte's number, named by the
    // serial text of the reply ("7E800001"), not by the text the task holds.
    QTest::newRow("fixture, two-byte value")
        << QStringLiteral("07e800001") << QStringLiteral("Scan DMX Address") << false;
    QTest::newRow("fixture, lower case") << QStringLiteral("7e800001") << QStringLiteral("Scan DMX Address") << false;
    QTest::newRow("RDM fixture, NACK") << QStringLiteral("7e9100000001") << QStringLiteral("Scan RDM Address") << true;
}

void tst_ScanEngine::serialTextInAnotherFormStillEnds()
{
    QFETCH(QString, serialText);
    QFETCH(QString, property);
    QFETCH(bool, nack);
    if (nack)
        QVERIFY(m_sim.addFault(rule(QStringLiteral("nack"), {{QStringLiteral("pid"), 240}})) >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->readDevices({{ipOf(0), serialText}}, {QStringLiteral("address")});
    QVERIFY2(recorder.waitForEnd(20000), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QCOMPARE(recorder.deviceEnds, QStringList{serialText});
    const QStringList lines = recorder.logs.filter(property + QStringLiteral(": "));
    QVERIFY2(lines.size() == 1, qPrintable(recorder.logs.join('\n')));
    QCOMPARE(lines.first().startsWith(QStringLiteral("[ERROR]")), nack);
    if (!nack)
        QVERIFY2(lines.first().endsWith(QStringLiteral(": 17")), qPrintable(lines.first()));
}

void tst_ScanEngine::unsendableReadsArePassedOver()
{
    // Thirteen digits make no RDM UID: the read interface sends nothing for
    // any property, and the task passes each over without a line.
    const QString serialText = QStringLiteral("07E9100000001");
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->readDevices({{ipOf(0), serialText}, {ipOf(1), S2}},
                        {QStringLiteral("address"), QStringLiteral("settings")});
    QVERIFY2(recorder.waitForEnd(20000), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QStringList ends = recorder.deviceEnds;
    ends.sort();
    QCOMPARE(ends, (QStringList{serialText, S2}));
    QCOMPARE(recorder.logs.filter(serialText).size(), 0);
    QCOMPARE(requestCount(m_since, {MSG_RDM_GET}), 0);
    QCOMPARE(recorder.values().value({S2, QStringLiteral("Scan Mode")}), QStringLiteral("2"));
}

void tst_ScanEngine::repeatedLightRepliesReadOnce()
{
    QVERIFY(m_sim.addFault(rule(QStringLiteral("duplicate"),
                                {{QStringLiteral("type"), MSG_BLINK_SCAN2}, {QStringLiteral("device"), ipOf(0)}}))
            >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    engine->scan({QStringLiteral("information")});
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(recorder.completed.size(), 1);
    QCOMPARE(recorder.deviceEnds.count(F1), 1);
    QCOMPARE(recorder.deviceEnds.count(RDM), 1);
    QCOMPARE(recorder.metrics.last().totalDevices, 8);
    int firmwareReads = 0;
    for (const testnet::SimRecord &r : requests(m_sim, m_since, {MSG_EE_READ}, ipOf(0)))
        firmwareReads += (bodyWord(r, 4) == 6 && bodyWord(r, 0) == 0x0001) ? 1 : 0;
    QCOMPARE(firmwareReads, 1);
}

void tst_ScanEngine::lightPhaseEndLeavesNoTrigger_data()
{
    QTest::addColumn<bool>("abortScan");
    QTest::newRow("time-out") << false;
    QTest::newRow("abort") << true;
}

void tst_ScanEngine::lightPhaseEndLeavesNoTrigger()
{
    QFETCH(bool, abortScan);
    // Supply 3 announces protocol version 0 at first, so its lights are
    // asked by address alone: the read interface turns the next discovery
    // reply into a blink scan. By then it reports version 3, and its blink
    // scan stays unanswered, so that light discovery ends by time-out.
    const QString ip3 = ipOf(2);
    QVERIFY(m_sim.setDevice(ip3, {{QStringLiteral("protocol_version"), 0}}));
    QVERIFY(m_sim.addFault(rule(QStringLiteral("silence"),
                                {{QStringLiteral("type"), MSG_BLINK_SCAN2}, {QStringLiteral("device"), ip3}}))
            >= 0);
    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    connect(engine.get(), &ScanEngineV2::signalDiscoverEthernetDevicesEnd, this, [this, ip3] {
        m_sim.setDevice(ip3, {{QStringLiteral("protocol_version"), 3}});
    });
    engine->scan({QStringLiteral("statistics")});

    // Polled, so the engine in this thread goes on meanwhile.
    const bool blinkScanSent =
        QTest::qWaitFor([&] { return requestCount(m_since, {MSG_BLINK_SCAN2}, ip3) > 0; }, 20000);
    QVERIFY2(blinkScanSent, qPrintable(recorder.logs.join('\n')));
    if (abortScan)
        engine->abort();
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QCOMPARE(abortScan ? recorder.failed.size() : recorder.completed.size(), 1);

    // Later discovery replies start no blink scans.
    QTest::qWait(300);
    const qint64 after = m_sim.mark();
    QSignalSpy replies(VexaReadInterface::getInstance(), &VexaReadInterface::signalDiscoverReply);
    QVERIFY(VexaReadInterface::getInstance()->discoverDevices(QString(), true) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(replies.size() >= 3, 5000);
    QTest::qWait(500);
    QCOMPARE(requestCount(after, {MSG_BLINK_SCAN, MSG_BLINK_SCAN2}), 0);
}

QTEST_GUILESS_MAIN(tst_ScanEngine)
void tst_ScanEngine::nameAndAddressFromTheScanDiscovery_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("supplies");
    // Discovery requests of the whole scan: its own, plus one per name or
    // address read that no discovery of the scan has answered.
    QTest::addColumn<int>("discoveries");
    QTest::newRow("broadcast discovery") << QStringLiteral("scanEthernetDevices") << QStringList{S1, S2, S3} << 1;
    QTest::newRow("unicast discovery") << QStringLiteral("scanLights") << QStringList{S1} << 1;
    QTest::newRow("no discovery of its own") << QStringLiteral("readDevices") << QStringList{S1} << 2;
}

void tst_ScanEngine::nameAndAddressFromTheScanDiscovery()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, supplies);
    QFETCH(int, discoveries);

    // What a listener of the read interface (a command) receives.
    QHash<Key, QString> replies;
    QStringList replyAddresses;
    const auto connection = connect(
        VexaReadInterface::getInstance(), &VexaReadInterface::signalReadReply, this,
        [&](quint32, const QString &, const QString &serial, const QString &name, const QString &address,
            const QString &value) {
            replies.insert({serial, name}, value);
            if (name == QLatin1String("Device Name") || name == QLatin1String("IP Address"))
                replyAddresses << address;
        },
        Qt::QueuedConnection);

    ScanRecorder recorder;
    auto engine = newEngine(recorder);
    const QStringList categories{QStringLiteral("address")};
    if (operation == QLatin1String("scanEthernetDevices"))
        engine->scanEthernetDevices(categories);
    else if (operation == QLatin1String("scanLights"))
        engine->scanLights({ipOf(0)}, categories);
    else
        engine->readDevices({{ipOf(0), S1}}, categories);
    QVERIFY2(recorder.waitForEnd(), qPrintable(recorder.logs.join('\n')));
    QTest::qWait(100);
    disconnect(connection);
    QCOMPARE(recorder.completed.size(), 1);

    const QHash<Key, QString> values = recorder.values();
    for (int i = 0; i < supplies.size(); ++i) {
        const QString &serial = supplies.at(i);
        const QString name = QStringLiteral("Scan Supply %1").arg(i + 1);
        QCOMPARE(values.value({serial, QStringLiteral("Device Name")}), name);
        QCOMPARE(values.value({serial, QStringLiteral("IP Address")}), ipOf(i));
        QCOMPARE(replies.value({serial, QStringLiteral("Device Name")}), name);
        QCOMPARE(replies.value({serial, QStringLiteral("IP Address")}), ipOf(i));
    }
    QCOMPARE(replyAddresses, QStringList(2 * supplies.size(), QString()));
    QCOMPARE(requestCount(m_since, {MSG_DISCOVERY}), discoveries);
}

#include "tst_scanengine.moc"
