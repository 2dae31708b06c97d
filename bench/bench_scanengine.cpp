// Wall time of one bulk scan (ScanEngineV2) of a simulated network of
// supplies with fixtures behind them, beside the bound the protocol sets:
// the discovery window plus the read round trips shared by 21 parallel
// tasks, at the round-trip time measured first; and the datagrams sent per
// property read.
//
// Run inside the test network: bench/run-bench-scan.sh

#include "access/ScanEngineV2.h"
#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "protocol/VexaMessageProcessor.h"
#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QNetworkDatagram>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRttSamples = 200;
constexpr int kServiceSamples = 3000;
constexpr int kMessageGet = 0x0105;
constexpr int kMessageEERead = 0x0203;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Mean time of `samples` reads of one property, one after the other.
double meanReadMs(VexaReadInterface *read, const QString &ip, const QString &serial,
                  const QString &property, int samples, int *lost)
{
    QElapsedTimer clock;
    double total = 0;
    for (int i = 0; i < samples; ++i) {
        QEventLoop loop;
        quint32 wanted = 0;
        bool answered = false;
        const auto done = [&](quint32 sequence) {
            if (sequence == wanted) {
                answered = true;
                loop.quit();
            }
        };
        const auto reply = QObject::connect(read, &VexaReadInterface::signalReadReply, &loop,
                                            [&](quint32 s) { done(s); });
        const auto failure = QObject::connect(read, &VexaReadInterface::signalReadFailed, &loop,
                                              [&](quint32 s) { done(s); });
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        clock.start();
        wanted = read->read(ip, serial, property);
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
// plain socket, `window` outstanding at a time as the scan's tasks keep
// them, no library in between. The simulator answers one request after the
// other, so this is the least time per read any client can reach.
double simulatorServiceMs(const QString &ip, const std::function<QByteArray(quint32)> &makeRequest,
                          int total, int window, int *lost)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(testnet::localIp()), 0)) {
        *lost = total;
        return 0;
    }
    quint32 sequence = 0x7F000000u;
    int sent = 0;
    int answered = 0;
    const auto sendOne = [&] {
        const QByteArray request = makeRequest(++sequence);
        if (socket.writeDatagram(request, QHostAddress(ip), 6038) == request.size())
            ++sent;
    };
    QElapsedTimer clock;
    clock.start();
    while (sent < window && sent < total)
        sendOne();
    while (answered < sent) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(1000))
            break;
        while (socket.hasPendingDatagrams()) {
            if (socket.receiveDatagram().isValid()) {
                ++answered;
                if (sent < total)
                    sendOne();
            }
        }
    }
    *lost = total - answered;
    return answered ? double(clock.nsecsElapsed()) / 1e6 / answered : 0;
}

int countRequests(testnet::SimulatorClient &sim, qint64 since, int type)
{
    const QJsonObject answer = sim.call({{QStringLiteral("cmd"), QStringLiteral("log")},
                                         {QStringLiteral("since"), since},
                                         {QStringLiteral("port"), 6038},
                                         {QStringLiteral("type"), type}},
                                        120000);
    return int(answer.value(QStringLiteral("records")).toArray().size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!testnet::available()) {
        std::fprintf(stderr, "bench_scanengine: run inside the test network (bench/run-bench-scan.sh)\n");
        return 1;
    }

    const QString data = QStringLiteral(VEXA_BENCH_SCAN_DATA);
    DeviceDictionary::getInstance()->loadJsonData(data + QStringLiteral("/DeviceConfigFiles"));
    if (!PropertyMapper::getInstance()->loadJsonData(data + QStringLiteral("/PropertyMap/BenchPropertyMap.json"),
                                                     PropertyEntryTypes::VEXA_TOKEN)) {
        std::fprintf(stderr, "bench_scanengine: catalogue not loaded from %s\n", qPrintable(data));
        return 1;
    }
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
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

    const QJsonArray devices = sim.devices();
    if (devices.isEmpty())
        return 1;
    const QJsonObject first = devices.first().toObject();
    const QString firstIp = first.value(QStringLiteral("ip")).toString();
    const QString firstSerial = first.value(QStringLiteral("serial_hex")).toString();
    const QJsonArray firstPorts = first.value(QStringLiteral("state")).toObject().value(QStringLiteral("ports")).toArray();
    const QJsonArray fixtures = firstPorts.first().toObject().value(QStringLiteral("fixtures")).toArray();
    const int supplies = int(devices.size());
    const int fixturesPerSupply = int(fixtures.size());
    const QString fixtureSerial = fixtures.first().toObject().value(QStringLiteral("serial")).toString().mid(2);
    const int propertiesPerDevice = int(read->getDevicePropertyList(firstSerial, 0).size());

    // Round trip of one read through the whole stack, no other load.
    int lost = 0;
    const double rttGetMs = meanReadMs(read, firstIp, firstSerial, QStringLiteral("Bench Supply Value 01"),
                                       kRttSamples, &lost);
    const double rttEEMs = meanReadMs(read, firstIp, fixtureSerial, QStringLiteral("Bench Fixture Value 01"),
                                      kRttSamples, &lost);

    const quint64 fixtureSerialNumber = ZQUtilities::serialNumberToInt(fixtureSerial);
    const QList<quint16> fixtureAddresses = DeviceDictionary::getInstance()->getTokenReadAddresses(
        fixtureSerialNumber,
        PropertyMapper::getInstance()->getTokenFromPropertyName(
            QStringLiteral("Bench Fixture Value 01"),
            DeviceDictionary::getInstance()->getTokenList(fixtureSerialNumber)));
    const quint64 supplySerialNumber = ZQUtilities::serialNumberToInt(firstSerial);
    const QList<quint16> supplyTokens = DeviceDictionary::getInstance()->getTokenReadAddresses(
        supplySerialNumber,
        PropertyMapper::getInstance()->getTokenFromPropertyName(
            QStringLiteral("Bench Supply Value 01"),
            DeviceDictionary::getInstance()->getTokenList(supplySerialNumber)));
    int simLost = 0;
    double serviceGetMs = 0;
    double serviceEEMs = 0;
    if (!fixtureAddresses.isEmpty() && !supplyTokens.isEmpty()) {
        const quint16 address = fixtureAddresses.first();
        const quint16 token = supplyTokens.first();
        const quint32 serial32 = quint32(fixtureSerialNumber & 0xFFFFFFFFu);
        serviceEEMs = simulatorServiceMs(
            firstIp, [&](quint32 s) { return VexaMessageProcessor::createEEReadPacket(s, serial32, address); },
            kServiceSamples, ScanEngineV2::MAX_RUNNING_TASKS, &simLost);
        int lostGets = 0;
        serviceGetMs = simulatorServiceMs(
            firstIp, [&](quint32 s) { return VexaMessageProcessor::createVGetPacket(s, token); },
            kServiceSamples, ScanEngineV2::MAX_RUNNING_TASKS, &lostGets);
        simLost += lostGets;
    }

    // The scan, with the engine in a thread of its own as a command runs it.
    const qint64 since = sim.mark();
    QThread worker;
    auto *engine = new ScanEngineV2(true);
    engine->moveToThread(&worker);
    worker.start();

    QElapsedTimer wall;
    double discoveryEndMs = 0;
    double readStartMs = 0;
    double endMs = 0;
    int readLines = 0;
    int failedLines = 0;
    bool completed = false;
    static const QRegularExpression readLine(QStringLiteral("^\\[NW-PKT\\] \\d+, Read, "));
    QObject::connect(engine, &ScanEngineV2::signalLog, &app, [&](const QString &text) {
        if (text.startsWith(QLatin1String("[ERROR][NW-PKT]")))
            ++failedLines;
        else if (readLine.match(text).hasMatch())
            ++readLines;
    });
    QObject::connect(engine, &ScanEngineV2::signalDiscoverEthernetDevicesEnd, &app,
                     [&] { discoveryEndMs = double(wall.nsecsElapsed()) / 1e6; });
    QObject::connect(engine, &ScanEngineV2::signalReadPropertiesStarted, &app,
                     [&] { readStartMs = double(wall.nsecsElapsed()) / 1e6; });
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanComplete), &app, [&] {
        endMs = double(wall.nsecsElapsed()) / 1e6;
        completed = true;
        app.quit();
    });
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanFailed), &app, [&] {
        endMs = double(wall.nsecsElapsed()) / 1e6;
        app.quit();
    });

    wall.start();
    QMetaObject::invokeMethod(engine, [engine] { engine->scan(); }, Qt::QueuedConnection);
    app.exec();
    const int peak = engine->peakRunningTaskCount();
    QMetaObject::invokeMethod(engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();

    // Let the last replies land before the simulator's record is read.
    QThread::msleep(200);
    const int gets = countRequests(sim, since, kMessageGet);
    const int memoryReads = countRequests(sim, since, kMessageEERead);
    const int propertyReads = readLines + failedLines;

    const int supplyReads = supplies * propertiesPerDevice;
    const int fixtureReads = supplies * fixturesPerSupply * propertiesPerDevice;
    const double windowMs = TimeScale::scaled(ScanEngineV2::DISCOVERY_TIMEOUT_MS);
    const double boundMs = windowMs
        + (supplyReads * rttGetMs + fixtureReads * rttEEMs) / ScanEngineV2::MAX_RUNNING_TASKS;

    out() << "bench_scanengine: " << supplies << " supplies x " << fixturesPerSupply
          << " fixtures, " << propertiesPerDevice << " properties per device, time scale "
          << TimeScale::factor() << "\n";
    out() << QStringLiteral("  round trip (sequential reads): get %1 ms, memory read %2 ms, %3 lost of %4\n")
                 .arg(rttGetMs, 0, 'f', 3).arg(rttEEMs, 0, 'f', 3).arg(lost).arg(2 * kRttSamples);
    out() << QStringLiteral("  scan %1: wall %2 ms (discovery phase %3 ms, light phase %4 ms, read phase %5 ms)\n")
                 .arg(completed ? QStringLiteral("completed") : QStringLiteral("FAILED"))
                 .arg(endMs, 0, 'f', 0).arg(discoveryEndMs, 0, 'f', 0)
                 .arg(readStartMs - discoveryEndMs, 0, 'f', 0).arg(endMs - readStartMs, 0, 'f', 0);
    out() << QStringLiteral("  bound: window %1 ms + (%2 gets x %3 ms + %4 memory reads x %5 ms) / %6 = %7 ms\n")
                 .arg(windowMs, 0, 'f', 0).arg(supplyReads).arg(rttGetMs, 0, 'f', 3)
                 .arg(fixtureReads).arg(rttEEMs, 0, 'f', 3)
                 .arg(ScanEngineV2::MAX_RUNNING_TASKS).arg(boundMs, 0, 'f', 0);
    out() << QStringLiteral("  wall / bound: %1 (goal <= 1.2)\n").arg(endMs / boundMs, 0, 'f', 2);
    // The bound leaves out the protocol's fixed pacing: the five syncs
    // before a discovery request and the pause between light discoveries.
    const double pacingMs = VexaReadInterface::DISCOVERY_SYNC_COUNT * VexaReadInterface::DISCOVERY_SYNC_PAUSE_MS
        + double(supplies) * ScanEngineV2::LIGHT_DISCOVERY_PAUSE_MS;
    out() << QStringLiteral("  with the pacing (%1 ms): bound %2 ms, wall / bound %3\n")
                 .arg(pacingMs, 0, 'f', 0).arg(boundMs + pacingMs, 0, 'f', 0)
                 .arg(endMs / (boundMs + pacingMs), 0, 'f', 2);
    // The floor the simulated network sets: it serves one request at a time.
    const double floorMs = windowMs + pacingMs + supplyReads * serviceGetMs + fixtureReads * serviceEEMs;
    out() << QStringLiteral("  simulator alone (%1 requests of each kind, %2 outstanding, %3 lost): get %4 ms, "
                            "memory read %5 ms per request\n")
                 .arg(kServiceSamples).arg(ScanEngineV2::MAX_RUNNING_TASKS).arg(simLost)
                 .arg(serviceGetMs, 0, 'f', 3).arg(serviceEEMs, 0, 'f', 3);
    out() << QStringLiteral("  simulator floor: pacing and window %1 ms + %2 gets + %3 memory reads served "
                            "one at a time = %4 ms, wall / floor %5\n")
                 .arg(windowMs + pacingMs, 0, 'f', 0).arg(supplyReads).arg(fixtureReads)
                 .arg(floorMs, 0, 'f', 0).arg(floorMs > 0 ? endMs / floorMs : 0.0, 0, 'f', 2);
    out() << QStringLiteral("  property reads: %1 answered, %2 failed, %3 expected; peak tasks %4\n")
                 .arg(readLines).arg(failedLines).arg(supplyReads + fixtureReads).arg(peak);
    out() << QStringLiteral("  requests: %1 gets + %2 memory reads = %3; per property read %4 (goal 1)\n")
                 .arg(gets).arg(memoryReads).arg(gets + memoryReads)
                 .arg(propertyReads ? double(gets + memoryReads) / propertyReads : 0.0, 0, 'f', 3);
    out().flush();
    return completed ? 0 : 1;
}
