// Wall time of one bulk scan (ScanEngineV2) of a simulated network of
// supplies with fixtures behind them (the delivered PDS-150e and Lumatrace
// 12 RGB models), beside the bound the protocol sets: the discovery window,
// the fixed pacing, and the read round trips shared by 21 parallel tasks at
// the round-trip time measured first; and the requests sent per property
// read against the least the models need.
//
// Run inside the test network: bench/run-bench-scan.sh

#include "access/ScanEngineV2.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceEntryTypes.h"
#include "dictionary/PropertyEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "network/TavixInterface.h"
#include "protocol/VexaMessageProcessor.h"
#include "testnet/SimulatorClient.h"
#include "testnet/ThreadNames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Sequential reads timed per property; main measures two properties, so the printed loss is out of
// 400.
constexpr int kRttSamples = 200;
// Requests sent per kind in the parallel measurement of the simulator. It is far larger than the
// window, so filling and draining the window weigh little in the mean.
constexpr int kServiceSamples = 3000;
// The three message types double as keys into the hash from requestCounts(), where they appear in
// decimal: 0x0105 is looked up as 261 and 0x0203 as 515.
constexpr int kMessageDiscovery = 0x0001;
constexpr int kMessageGet = 0x0105;
constexpr int kMessageEERead = 0x0203;

// One stream shared by the whole report. It buffers, so it is flushed by hand before the long
// command-line runs; otherwise the figures already known would stay hidden until the end.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Mean time of `samples` reads of one property, one after the other.
double meanReadMs(VexaReadInterface *read, const QString &ip, const QString &serial, const QString &property,
                  int samples, int *lost)
{
    QElapsedTimer clock;
    double total = 0;
    for (int i = 0; i < samples; ++i) {
        // A fresh loop per sample is also the context object of the connections and the timer
        // below, so nothing left over from one sample can end the wait of the next.
        QEventLoop loop;
        quint32 wanted = 0;
        bool answered = false;
        // Replies and failures both end the wait and both count as answered, so `lost` covers just
        // the reads that could not be sent or stayed silent. Other sequence numbers are ignored,
        // so a late reply to an earlier sample does not finish this one.
        const auto done = [&](quint32 sequence) {
            if (sequence == wanted) {
                answered = true;
                loop.quit();
            }
        };
        const auto reply =
            QObject::connect(read, &VexaReadInterface::signalReadReply, &loop, [&](quint32 s) { done(s); });
        const auto failure =
            QObject::connect(read, &VexaReadInterface::signalReadFailed, &loop, [&](quint32 s) { done(s); });
        // Caps the wait for a silent device at 3 s. Such a sample still enters the mean with its
        // full wait: one lost read among 200 raises the mean by about 15 ms, so read the round
        // trip together with the loss count.
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        clock.start();
        wanted = read->read(ip, serial, property);
        // A sequence of 0 is treated as "nothing was sent": the loop is skipped and the sample is
        // counted as lost straight away.
        if (wanted != 0)
            loop.exec();
        total += double(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(reply);
        QObject::disconnect(failure);
        if (!answered)
            ++*lost;
    }
    return total / samples;
}

// Service time of the simulated network alone: `total` requests from a
// plain socket, `window` outstanding at a time, the n-th to target n mod
// the number of targets, as the scan's tasks keep one per address; no
// library in between. This is the least time per request any client can
// reach in this network.
double simulatorServiceMs(const QList<std::pair<QString, QByteArray>> &targets,
                          const std::function<QByteArray(quint32, const QByteArray &)> &makeRequest, int total,
                          int window, int *lost)
{
    QUdpSocket socket;
    // Without targets the modulo below would divide by zero, and without a bound socket no answer
    // could arrive. Both cases report the entire total as lost and a service time of 0.
    if (targets.isEmpty() || !socket.bind(QHostAddress(testnet::localIp()), 0)) {
        *lost = total;
        return 0;
    }
    quint32 sequence = 0x7F000000u;
    int sent = 0;
    int answered = 0;
    // Sends one request and advances the round robin. With 21 targets, requests 0 to 20 go to
    // different addresses and request 21 returns to the first. `sent` grows only when the whole
    // datagram was accepted, whereas the sequence number moves on with each attempt.
    const auto sendOne = [&] {
        const auto &[ip, what] = targets.at(sent % targets.size());
        const QByteArray request = makeRequest(++sequence, what);
        if (socket.writeDatagram(request, QHostAddress(ip), 6038) == request.size())
            ++sent;
    };
    QElapsedTimer clock;
    clock.start();
    while (sent < window && sent < total)
        sendOne();
    // Answers drive the sending: the window is filled once, then each arrival releases one more
    // request until the total is reached. Lost requests are not repeated, so each one leaves the
    // window one smaller for the rest of the run.
    while (answered < sent) {
        // Datagrams already queued are taken before any waiting. A full second of silence ends the
        // measurement, and what is still open then counts as lost.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(1000))
            break;
        while (socket.hasPendingDatagrams()) {
            // Any valid datagram counts as an answer; its sequence number is not compared. The
            // socket is used for nothing but this measurement.
            if (socket.receiveDatagram().isValid()) {
                ++answered;
                if (sent < total)
                    sendOne();
            }
        }
    }
    *lost = total - answered;
    // Elapsed time over answers, not over requests sent. Because many are outstanding together
    // this is a throughput figure: 3000 answers in 150 ms give 0.05 ms, although a single round
    // trip may take much longer.
    return answered ? double(clock.nsecsElapsed()) / 1e6 / answered : 0;
}

// Requests the simulator received since its start, by Vexa type (all its
// processes: the devices' addresses are served by worker processes).
QHash<int, qint64> requestCounts(testnet::SimulatorClient &sim)
{
    // The counters run from the simulator's start, so callers take one reading before and one
    // after and use the difference. A type that is absent from the hash reads as 0 through
    // value().
    const QJsonObject counts =
        sim.call({{QStringLiteral("cmd"), QStringLiteral("counts")}}).value(QStringLiteral("counts")).toObject();
    QHash<int, qint64> out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out.insert(it.key().toInt(), it.value().toInteger());
    return out;
}

// The least requests one read of `name` needs on the device `serial`: one
// per byte of a fixture property, one get of a supply property, none for a
// value taken from the discovery or the description.
int leastRequests(const QString &serial, const QString &name)
{
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const quint64 number = ZQUtilities::serialNumberToInt(serial);
    // The name may belong to any of the three token lists, so they are joined before the mapper
    // picks the device's own token for it.
    QList<QString> tokens = dictionary->getTokenList(number);
    tokens += dictionary->getSecondaryTokenList(number);
    tokens += dictionary->getStaticTokenList(number);
    const QString token = PropertyMapper::getInstance()->getTokenFromPropertyName(name, tokens);
    const int addresses = int(dictionary->getTokenReadAddresses(number, token).size());
    // Fixture memory is read byte by byte, while one get fetches a supply property whole. A
    // property with four addresses therefore costs 4 requests on a fixture and 1 on a supply; one
    // without addresses costs 0 on either.
    if (dictionary->getDeviceType(number) == DeviceEntryTypes::FIXTURE)
        return addresses;
    return addresses > 0 ? 1 : 0;
}

// One run of the real program: `VexaCLI scan --all`, timed from its start to
// its end, with the requests the simulator counted and the least requests
// the properties it printed need.
struct CliRun
{
    // Stays false when the program does not start or ends by a crash; exitCode has a meaning only
    // when this is true.
    bool ran = false;
    int exitCode = -1;
    double wallMs = 0;
    qint64 gets = 0;
    qint64 memoryReads = 0;
    qint64 discoveries = 0;
    // Sums of leastRequests() over the properties the program printed, split by kind because gets
    // and memory reads have different round-trip times in the bound.
    qint64 leastGets = 0;
    qint64 leastMemoryReads = 0;
    int records = 0;
    int properties = 0;
    int stderrLines = 0;
};

CliRun runCli(const QString &program, testnet::SimulatorClient &sim)
{
    CliRun run;
    // Declared before the process, so it is destroyed after it and the settings folder outlives
    // the program that uses it.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's settings go to a folder of this run only.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments({QStringLiteral("scan"), QStringLiteral("--all"), QStringLiteral("--nic"),
                          testnet::localIp()});
    // Taken before the clock starts, so the question to the simulator is not part of the program's
    // wall time.
    const QHash<int, qint64> before = requestCounts(sim);
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(10000))
        return run;
    process.waitForFinished(600000);
    run.wallMs = double(clock.nsecsElapsed()) / 1e6;
    run.ran = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    // Gives the last requests time to be counted; the wall time has already been stored, so this
    // pause does not enter it.
    QThread::msleep(300);
    const QHash<int, qint64> after = requestCounts(sim);
    run.gets = after.value(kMessageGet) - before.value(kMessageGet);
    run.memoryReads = after.value(kMessageEERead) - before.value(kMessageEERead);
    run.discoveries = after.value(kMessageDiscovery) - before.value(kMessageDiscovery);
    run.stderrLines = int(process.readAllStandardError().count('\n'));

    // The records are indented JSON objects, one after the other.
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    // leastRequests() is worked out once per kind and name and then reused, which holds because
    // the network has one supply model and one fixture model. The flag is part of the key because
    // the same name can cost 1 request on a supply and several on a fixture.
    QHash<std::pair<bool, QString>, int> leastByName;
    QByteArray record;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        record += line + '\n';
        // Only the outermost closing brace stands alone at the start of a line; nested ones are
        // indented. That line completes a record, and the collected text is parsed and cleared for
        // the next.
        if (line != "}")
            continue;
        const QJsonObject object = QJsonDocument::fromJson(record).object();
        record.clear();
        ++run.records;
        const QString serial = object.value(QStringLiteral("serial")).toString();
        const bool fixture =
            dictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial)) == DeviceEntryTypes::FIXTURE;
        for (const QJsonValue &property : object.value(QStringLiteral("properties")).toArray()) {
            const QString name = property.toObject().value(QStringLiteral("name")).toString();
            ++run.properties;
            const std::pair<bool, QString> key{fixture, name};
            auto least = leastByName.find(key);
            if (least == leastByName.end())
                least = leastByName.insert(key, leastRequests(serial, name));
            (fixture ? run.leastMemoryReads : run.leastGets) += least.value();
        }
    }
    return run;
}

double loadAverage()
{
    // The first field of this Linux file is the one-minute average. A result of -1 means it could
    // not be opened.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!testnet::available()) {
        std::fprintf(stderr, "bench_scanengine: run inside the test network (bench/run-bench-scan.sh)\n");
        return 1;
    }

    const QString resources = QStringLiteral(VEXA_BENCH_RESOURCES);
    // The catalogue has to be in place before anything else here: leastRequests(), the property
    // names and the device types are all looked up in these two singletons.
    DeviceDictionary::getInstance()->loadJsonData(resources + QStringLiteral("/DeviceConfigFiles"));
    if (!PropertyMapper::getInstance()->loadJsonData(resources + QStringLiteral("/PropertyMap/PropertyMap.json"),
                                                     PropertyEntryTypes::VEXA_TOKEN)) {
        std::fprintf(stderr, "bench_scanengine: catalogue not loaded from %s\n", qPrintable(resources));
        return 1;
    }
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    // The selection is read back, since a scan on another interface would not reach the simulated
    // devices and the figures would mean nothing.
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        std::fprintf(stderr, "bench_scanengine: test interface not selected\n");
        return 1;
    }
    VexaReadInterface *read = VexaReadInterface::getInstance();
    testnet::SimulatorClient sim;
    if (!sim.connectToSim()) {
        std::fprintf(stderr, "bench_scanengine: %s\n", qPrintable(sim.lastError()));
        return 1;
    }

    // Supplies with the first fixture behind each.
    const QJsonArray devices = sim.devices();
    if (devices.isEmpty())
        return 1;
    QList<std::pair<QString, QByteArray>> supplyTargets;
    QList<std::pair<QString, QByteArray>> fixtureTargets;
    int fixturesPerSupply = 0;
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const QString ip = device.value(QStringLiteral("ip")).toString();
        // Looks at the first port only. A missing key anywhere in the chain yields an empty array,
        // so such a supply counts as having no fixtures.
        const QJsonArray fixtures = device.value(QStringLiteral("state"))
                                        .toObject()
                                        .value(QStringLiteral("ports"))
                                        .toArray()
                                        .first()
                                        .toObject()
                                        .value(QStringLiteral("fixtures"))
                                        .toArray();
        // Overwritten by each device, so the last one decides. The expected device count further
        // down multiplies it by the number of supplies and thus relies on all of them being
        // equipped alike.
        fixturesPerSupply = int(fixtures.size());
        supplyTargets.append({ip, device.value(QStringLiteral("serial_hex")).toString().toLatin1()});
        // Supplies without fixtures are left out, so this list can be shorter than supplyTargets
        // and the two must not be paired by index.
        if (!fixtures.isEmpty())
            fixtureTargets.append(
                {ip, fixtures.first().toObject().value(QStringLiteral("serial")).toString().mid(2).toLatin1()});
    }
    const int supplies = int(devices.size());
    const QString firstIp = supplyTargets.first().first;
    const QString supplySerial = QString::fromLatin1(supplyTargets.first().second);
    const QString fixtureSerial =
        fixtureTargets.isEmpty() ? QString() : QString::fromLatin1(fixtureTargets.first().second);

    PropertyMapper *mapper = PropertyMapper::getInstance();
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    const QString supplyProperty = mapper->getPropertyName(QStringLiteral("DMX_ADDRESS"));
    const QString fixtureProperty = mapper->getPropertyName(QStringLiteral("DMX_MODE"));

    // Round trip of one read through the whole stack, no other load.
    int lost = 0;
    const double rttGetMs = meanReadMs(read, firstIp, supplySerial, supplyProperty, kRttSamples, &lost);
    const double rttEEMs = meanReadMs(read, firstIp, fixtureSerial, fixtureProperty, kRttSamples, &lost);

    // Returns -1 when the device has no such token. An int is used because 0 is a possible quint16
    // address and could not mark absence.
    const auto firstAddress = [&](const QString &serial, const QString &token) {
        const quint64 number = ZQUtilities::serialNumberToInt(serial);
        const QList<quint16> addresses = dictionary->getTokenReadAddresses(number, token);
        return addresses.isEmpty() ? -1 : int(addresses.first());
    };
    const int eeAddress = firstAddress(fixtureSerial, QStringLiteral("DMX_MODE"));
    const int getToken = firstAddress(supplySerial, QStringLiteral("DMX_ADDRESS"));
    // The bare-socket measurement keeps as many requests open as the engine runs tasks, so the two
    // figures are comparable.
    const int window = ScanEngineV2::MAX_RUNNING_TASKS;
    int simLost = 0;
    double serviceGetMs = 0;
    double serviceEEMs = 0;
    if (eeAddress >= 0 && getToken >= 0) {
        // At most `window` targets are used, so with enough supplies about one request is open per
        // address. With fewer, several share an address.
        serviceEEMs = simulatorServiceMs(
            fixtureTargets.mid(0, window),
            [&](quint32 s, const QByteArray &serial) {
                // The packet takes the low 32 bits of the serial number: 0x5A5100000007 becomes
                // 0x00000007.
                return VexaMessageProcessor::createEEReadPacket(
                    s, quint32(ZQUtilities::serialNumberToInt(QString::fromLatin1(serial)) & 0xFFFFFFFFu),
                    quint16(eeAddress));
            },
            kServiceSamples, window, &simLost);
        // A counter of its own is needed, because simulatorServiceMs() assigns its loss and would
        // overwrite that of the memory reads.
        int lostGets = 0;
        serviceGetMs = simulatorServiceMs(
            supplyTargets.mid(0, window),
            [&](quint32 s, const QByteArray &) { return VexaMessageProcessor::createVGetPacket(s, quint16(getToken)); },
            kServiceSamples, window, &lostGets);
        simLost += lostGets;
    }

    // The scan, with the engine in a thread of its own as a command runs it.
    QThread::msleep(200);
    // Read after the measurements above, so their requests drop out of the difference and the
    // scan's own remain.
    const QHash<int, qint64> before = requestCounts(sim);
    QThread worker;
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    // It is deleted by hand after the scan.
    auto *engine = new ScanEngineV2(true);
    engine->moveToThread(&worker);
    worker.start();

    QElapsedTimer wall;
    double discoveryEndMs = 0;
    double readStartMs = 0;
    double endMs = 0;
    int readLines = 0;
    int failedLines = 0;
    qint64 leastGets = 0;
    qint64 leastMemoryReads = 0;
    QHash<std::pair<bool, QString>, int> leastByName;
    bool completed = false;
    // Matches answered and failed read lines alike. In "[NW-PKT] 17, Read, a, b, c: 5" it captures
    // b as the serial and c as the property name; "[ERROR][NW-PKT] ..." gives the same two
    // captures.
    static const QRegularExpression readLine(
        QStringLiteral("^\\[(?:ERROR\\]\\[)?NW-PKT\\] \\d+, Read, [^,]+, ([^,]+), ([^:]+): "));
    int discoveredSupplies = 0;
    int discoveredFixtures = 0;
    // With `app` as context the handlers run in the main thread, queued from the engine's thread.
    // The counters and the clock therefore need no lock, and the times include the short delay of
    // delivery.
    QObject::connect(engine, &ScanEngineV2::signalLog, &app, [&](const QString &text) {
        // The two discovery texts cannot be confused: the first needs a comma right after
        // "Discovered", which "Discovered Lights" lacks.
        if (text.contains(QLatin1String(", Discovered, ")))
            ++discoveredSupplies;
        else if (text.contains(QLatin1String(", Discovered Lights, ")) && text.contains(QLatin1String(", Port: ")))
            ++discoveredFixtures;
        const QRegularExpressionMatch match = readLine.match(text);
        if (!match.hasMatch())
            return;
        if (text.startsWith(QLatin1String("[ERROR]")))
            ++failedLines;
        else
            ++readLines;
        const QString serial = match.captured(1);
        const bool fixture =
            dictionary->getDeviceType(ZQUtilities::serialNumberToInt(serial)) == DeviceEntryTypes::FIXTURE;
        const std::pair<bool, QString> key{fixture, match.captured(2)};
        auto least = leastByName.find(key);
        if (least == leastByName.end())
            least = leastByName.insert(key, leastRequests(serial, key.second));
        (fixture ? leastMemoryReads : leastGets) += least.value();
    });
    int deviceEnds = 0;
    QObject::connect(engine, &ScanEngineV2::signalReadDeviceEnd, &app, [&] { ++deviceEnds; });
    QObject::connect(engine, &ScanEngineV2::signalDiscoverEthernetDevicesEnd, &app,
                     [&] { discoveryEndMs = double(wall.nsecsElapsed()) / 1e6; });
    QObject::connect(engine, &ScanEngineV2::signalReadPropertiesStarted, &app,
                     [&] { readStartMs = double(wall.nsecsElapsed()) / 1e6; });
    // The signal is overloaded; qOverload<>() picks the form without arguments. Quitting here
    // returns control from app.exec() below.
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanComplete), &app, [&] {
        endMs = double(wall.nsecsElapsed()) / 1e6;
        completed = true;
        app.quit();
    });
    // Ends the wait too, but leaves `completed` false, so the report says FAILED and the bench
    // exits with 1.
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanFailed), &app, [&] {
        endMs = double(wall.nsecsElapsed()) / 1e6;
        app.quit();
    });

    // Sampled: a thread that is ending may still be counted beside the
    // one that took its place.
    int peak = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &app,
                     [&] { peak = std::max(peak, testnet::threadsNamed(QStringLiteral("scan read"))); });
    sampler.start(2);
    wall.start();
    // Queued so that scan() runs in the engine's thread, leaving the main thread free for sampling
    // and log lines. The scan's end is queued back in the same way, so a very quick finish still
    // meets a running event loop.
    QMetaObject::invokeMethod(
        engine, [engine] { engine->scan(); }, Qt::QueuedConnection);
    app.exec();
    sampler.stop();
    // The engine is destroyed in its own thread while that thread's event loop still runs. After
    // worker.quit() the blocking call would wait for a loop that no longer takes it.
    QMetaObject::invokeMethod(
        engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();

    // Let the last requests land before the simulator's counts are read.
    QThread::msleep(300);
    const QHash<int, qint64> after = requestCounts(sim);
    const qint64 gets = after.value(kMessageGet) - before.value(kMessageGet);
    const qint64 memoryReads = after.value(kMessageEERead) - before.value(kMessageEERead);
    const qint64 discoveries = after.value(kMessageDiscovery) - before.value(kMessageDiscovery);
    const int propertyReads = readLines + failedLines;

    const double windowMs = TimeScale::scaled(ScanEngineV2::DISCOVERY_TIMEOUT_MS);
    // The protocol's fixed pacing: the syncs before the discovery request
    // and the pause between light discoveries.
    const double pacingMs =
        VexaReadInterface::DISCOVERY_SYNC_COUNT * TimeScale::scaled(VexaReadInterface::DISCOVERY_SYNC_PAUSE_MS)
        + double(supplies) * ScanEngineV2::LIGHT_DISCOVERY_PAUSE_MS;
    // Total reading time spread evenly over the tasks. For example 2100 gets at 1 ms and 4200
    // memory reads at 2 ms make 10500 ms, which 21 tasks share as 500 ms.
    const double roundTripsMs =
        (double(leastGets) * rttGetMs + double(leastMemoryReads) * rttEEMs) / ScanEngineV2::MAX_RUNNING_TASKS;
    const double boundMs = windowMs + pacingMs + roundTripsMs;

    out() << "bench_scanengine: " << supplies << " supplies (PDS-150e) x " << fixturesPerSupply
          << " fixtures (Lumatrace 12 RGB), time scale " << TimeScale::factor() << "\n";
    out() << QStringLiteral("  round trip (sequential reads): get %1 ms, memory read %2 ms, %3 lost of %4\n")
                 .arg(rttGetMs, 0, 'f', 3)
                 .arg(rttEEMs, 0, 'f', 3)
                 .arg(lost)
                 .arg(2 * kRttSamples);
    out() << QStringLiteral("  scan %1: wall %2 ms (discovery phase %3 ms, light phase %4 ms, read phase %5 ms)\n")
                 .arg(completed ? QStringLiteral("completed") : QStringLiteral("FAILED"))
                 .arg(endMs, 0, 'f', 0)
                 .arg(discoveryEndMs, 0, 'f', 0)
                 .arg(readStartMs - discoveryEndMs, 0, 'f', 0)
                 .arg(endMs - readStartMs, 0, 'f', 0);
    out() << QStringLiteral("  bound: window %1 ms + pacing %2 ms + (%3 gets x %4 ms + %5 memory reads x %6 ms) / %7"
                            " = %8 ms\n")
                 .arg(windowMs, 0, 'f', 0)
                 .arg(pacingMs, 0, 'f', 0)
                 .arg(leastGets)
                 .arg(rttGetMs, 0, 'f', 3)
                 .arg(leastMemoryReads)
                 .arg(rttEEMs, 0, 'f', 3)
                 .arg(ScanEngineV2::MAX_RUNNING_TASKS)
                 .arg(boundMs, 0, 'f', 0);
    out() << QStringLiteral("  wall / bound: %1 (goal <= 1.2); read phase / its share of the bound: %2\n")
                 .arg(endMs / boundMs, 0, 'f', 2)
                 .arg(roundTripsMs > 0 ? (endMs - readStartMs) / roundTripsMs : 0.0, 0, 'f', 2);
    // The floor the simulated network sets: the same requests at the
    // simulator's own parallel service time.
    const double floorMs =
        windowMs + pacingMs + double(leastGets) * serviceGetMs + double(leastMemoryReads) * serviceEEMs;
    // %2 occurs twice and one arg() fills both places, so the arguments after it stay in step with
    // %3 to %7.
    out() << QStringLiteral("  simulator alone (%1 requests of each kind, %2 outstanding over %2 supplies, %3 lost): "
                            "get %4 ms, memory read %5 ms per request; floor %6 ms, wall / floor %7\n")
                 .arg(kServiceSamples)
                 .arg(window)
                 .arg(simLost)
                 .arg(serviceGetMs, 0, 'f', 4)
                 .arg(serviceEEMs, 0, 'f', 4)
                 .arg(floorMs, 0, 'f', 0)
                 .arg(floorMs > 0 ? endMs / floorMs : 0.0, 0, 'f', 2);
    out() << QStringLiteral("  discovered: %1 supplies, %2 fixtures; devices read: %3 of %4; property reads: %5 "
                            "answered, %6 failed; most read threads at once %7\n")
                 .arg(discoveredSupplies)
                 .arg(discoveredFixtures)
                 .arg(deviceEnds)
                 .arg(supplies * (1 + fixturesPerSupply))
                 .arg(readLines)
                 .arg(failedLines)
                 .arg(peak);
    if (discoveredSupplies < supplies) {
        out() << QStringLiteral("  WARNING: %1 of %2 supplies answered within the discovery window; the rest were "
                                "not read (raise VEXA_TIME_SCALE)\n")
                     .arg(discoveredSupplies)
                     .arg(supplies);
    }
    out() << QStringLiteral("  requests: %1 gets + %2 memory reads, %3 discoveries; the least for these reads: "
                            "%4 + %5, 1 discovery\n")
                 .arg(gets)
                 .arg(memoryReads)
                 .arg(discoveries)
                 .arg(leastGets)
                 .arg(leastMemoryReads);
    // Can fall below 1, since values known from the discovery or the description need no request:
    // 100 reads needing 80 requests and the one discovery give 0.810.
    out() << QStringLiteral("  per property read: %1 requests (the models' least %2; goal: the least, 1 per "
                            "request-needing read)\n")
                 .arg(propertyReads ? double(gets + memoryReads + discoveries) / propertyReads : 0.0, 0, 'f', 3)
                 .arg(propertyReads ? double(leastGets + leastMemoryReads + 1) / propertyReads : 0.0, 0, 'f', 3);
    // Shows the scan's figures before the command-line runs, which may take minutes.
    out().flush();

    // The real program, quiet and under load, against the same bound with
    // the gateway lookup that ends its scan (one stage without gateways).
    const QString cli = qEnvironmentVariable("VEXA_BENCH_CLI");
    if (cli.isEmpty()) {
        out() << "  VexaCLI: not run (set VEXA_BENCH_CLI to the program)\n";
        return completed ? 0 : 1;
    }
    // The second question, then a stage time-out.
    const double lookupMs = TimeScale::scaled(TavixInterface::REPEAT_QUESTION_MS)
        + TimeScale::scaled(TavixInterface::STAGE_TIMEOUT_MS);
    // Takes the least requests from the given run, because the program may print a different set
    // of properties than the in-process scan read. Window, pacing and round trips are the values
    // measured or computed above.
    const auto cliBound = [&](const CliRun &run) {
        return windowMs + pacingMs + lookupMs
            + (double(run.leastGets) * rttGetMs + double(run.leastMemoryReads) * rttEEMs)
            / ScanEngineV2::MAX_RUNNING_TASKS;
    };
    const auto report = [&](const char *label, const CliRun &run, double load) {
        const double bound = cliBound(run);
        out() << QStringLiteral("  VexaCLI scan --all, %1 (load average %2): exit %3, wall %4 ms, bound %5 ms "
                                "(window %6 + pacing %7 + gateway lookup %8 + round trips), wall / bound %9 "
                                "(goal <= 1.2)\n")
                     .arg(QLatin1String(label))
                     .arg(load, 0, 'f', 1)
                     .arg(run.ran ? QString::number(run.exitCode) : QStringLiteral("none"))
                     .arg(run.wallMs, 0, 'f', 0)
                     .arg(bound, 0, 'f', 0)
                     .arg(windowMs, 0, 'f', 0)
                     .arg(pacingMs, 0, 'f', 0)
                     .arg(lookupMs, 0, 'f', 0)
                     .arg(bound > 0 ? run.wallMs / bound : 0.0, 0, 'f', 2);
        out() << QStringLiteral("    %1 records, %2 properties; requests %3 gets + %4 memory reads + %5 "
                                "discoveries (least %6 + %7 + 1); %8 lines on standard error\n")
                     .arg(run.records)
                     .arg(run.properties)
                     .arg(run.gets)
                     .arg(run.memoryReads)
                     .arg(run.discoveries)
                     .arg(run.leastGets)
                     .arg(run.leastMemoryReads)
                     .arg(run.stderrLines);
        out().flush();
    };
    QThread::msleep(500);
    // Read before the program starts, so the figure describes the machine it met and not the load
    // it caused.
    const double quietLoad = loadAverage();
    const CliRun quiet = runCli(cli, sim);
    report("quiet", quiet, quietLoad);

    // Under load: one busy process per core this bench may use.
    const int busy = qEnvironmentVariableIntValue("VEXA_BENCH_LOAD_PROCESSES") > 0
        ? qEnvironmentVariableIntValue("VEXA_BENCH_LOAD_PROCESSES")
        : QThread::idealThreadCount();
    QList<QProcess *> load;
    for (int i = 0; i < busy; ++i) {
        auto *process = new QProcess;
        // A loop of shell built-ins starts no further processes and does no input or output, so
        // each shell keeps about one core busy.
        process->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        load.append(process);
    }
    // Lets the busy shells get going. The average covers a minute, so after 3 s the printed load
    // still lies well below the number of busy processes.
    QThread::sleep(3);
    const double busyLoad = loadAverage();
    const CliRun loaded = runCli(cli, sim);
    // The shells never end by themselves, so they are killed and waited for before their objects
    // go; deleting a QProcess that still runs makes Qt print a warning.
    for (QProcess *process : std::as_const(load)) {
        process->kill();
        process->waitForFinished(2000);
        delete process;
    }
    report(qPrintable(QStringLiteral("under load, %1 busy processes").arg(busy)), loaded, busyLoad);
    // Success means that the scan completed and both program runs ended normally. A ratio above
    // the goal or a nonzero exit code of the program shows up in the report but does not change
    // this result.
    return completed && quiet.ran && loaded.ran ? 0 : 1;
}
