// Map builder throughput, each figure beside a floor measured in the same run:
//   results    20 supplies x 16 ports x 16 fixtures (5 120 lights) through the
//              builder's slots into the map model (ports, fixtures, placement),
//              against adding the same lights to the model directly;
//   replies    51 200 read replies, 10 per fixture, against storing the same
//              values on lights found in a hash;
//   nodes      a node-light rebuild for 100 fixtures x 10 nodes, against
//              creating and adding the same lights directly.
// With --network (inside the test network, bench/run-bench-mapbuilder.sh):
// a discover-and-read of the simulated network through the builder and the
// task layer, against the bulk scan alone (ScanEngineV2, as bench_scanengine
// runs it), alternating.

#include "DataSupply.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"

#include "access/ScanEngineV2.h"
#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Changing these sizes changes the serials, addresses and hash lookups below together. 20 x 16 x
// 16 gives 5 120 lights, and their serials run from 0x120000 to 0x1213FF, well below the first
// supply serial 0x150001, so no light shares a uid with a supply.
constexpr int kSupplies = 20;
constexpr int kPorts = 16;
constexpr int kFixturesPerPort = 16;
constexpr int kRepliesPerFixture = 10;
constexpr int kNodeFixtures = 100;
constexpr int kNodesPerFixture = 10;
constexpr int kRuns = 5;

// One buffered stream for the whole program. It is static, so text still in its buffer at the end
// of main is written when the stream is destroyed at exit.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Takes the list by value, so sorting leaves the caller's run order alone; benchNetwork prints
// that order afterwards. With an even count the upper middle value is returned (4 runs give the
// third smallest), and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

quint64 supplySerial(int s)
{
    return 0x00150001ull + quint64(s);
}

QString supplyIp(int s)
{
    return QStringLiteral("10.1.0.%1").arg(s + 2);
}

// Numbers the fixtures in supply, port, fixture order without gaps. Supply 1, port 2, fixture 3
// gives (1 * 16 + 2) * 16 + 3 = 291 = 0x123, so the serial is 0x00120123.
quint64 fixtureSerial(int s, int p, int f)
{
    return 0x00120000ull + quint64((s * kPorts + p) * kFixturesPerPort + f);
}

DataSupply *makeSupply(int s)
{
    auto *supply = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    // The uid equals the serial number, as it does for the lights, so either can be worked out
    // from the loop indices without asking the model.
    supply->setUID(supplySerial(s));
    supply->setSerialNumber(supplySerial(s));
    supply->setIPAddress(QHostAddress(supplyIp(s)));
    return supply;
}

QList<Light *> makeLights(int s, int p)
{
    QList<Light *> lights;
    for (int f = 0; f < kFixturesPerPort; ++f) {
        auto *light = new Light(nullptr);
        light->setUID(fixtureSerial(s, p, f));
        light->setSerialNumber(fixtureSerial(s, p, f));
        // Port numbers on lights count from 0, while the keys made by ports() count from 1.
        light->setPortNumber(quint8(p));
        // Three channels per light, counted from 0: fixture 0 starts at channel 0, fixture 15 at
        // channel 45.
        light->setChannel(3 * f);
        lights.append(light);
    }
    return lights;
}

// Port number, from 1 to 16, mapped to the value 1, which buildDirectly hands to setPortType.
QMap<quint8, quint8> ports()
{
    QMap<quint8, quint8> map;
    for (int p = 0; p < kPorts; ++p)
        map.insert(quint8(p + 1), 1);
    return map;
}

// The installation through the builder's slots; returns the model.
std::unique_ptr<MapModel> buildThroughBuilder(MapBuilder &builder, double *ms)
{
    // The caller owns the model while the builder keeps only a pointer to it, so the caller must
    // call setMapModel(nullptr) before the model goes if the builder outlives it.
    auto model = std::make_unique<MapModel>();
    builder.setMapModel(model.get());
    NetworkActivity *activity = NetworkActivity::getInstance();
    // All lights are made before the clock starts, so creating 5 120 objects is not counted as
    // builder time.
    QList<QList<QList<Light *>>> lights;
    for (int s = 0; s < kSupplies; ++s) {
        lights.append(QList<QList<Light *>>());
        for (int p = 0; p < kPorts; ++p)
            lights.last().append(makeLights(s, p));
    }
    const QMap<quint8, quint8> portMap = ports();
    QElapsedTimer clock;
    clock.start();
    // Supplies and their ports are announced before any fixture, because the fixture signal
    // carries only an IP address and a list of lights. No event loop runs between the emits, so
    // the time covers the slots that emit calls directly.
    for (int s = 0; s < kSupplies; ++s) {
        emit activity->signalDiscoveredHXU(makeSupply(s));
        emit activity->signalDiscoveredHXUPorts(supplyIp(s), portMap);
    }
    for (int s = 0; s < kSupplies; ++s)
        for (int p = 0; p < kPorts; ++p)
            emit activity->signalDiscoveredFixtures(supplyIp(s), lights[s][p]);
    *ms = elapsedMs(clock);
    return model;
}

// Floor: the same objects straight into the model, positions computed by
// counting.
double buildDirectly()
{
    MapModel model;
    QList<DataSupply *> supplies;
    // One flat list per supply, 256 lights in port order, unlike the list per port that the
    // builder's signal needs.
    QList<QList<Light *>> lights;
    for (int s = 0; s < kSupplies; ++s) {
        supplies.append(makeSupply(s));
        lights.append(QList<Light *>());
        for (int p = 0; p < kPorts; ++p)
            lights.last().append(makeLights(s, p));
    }
    const QMap<quint8, quint8> portMap = ports();
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < kSupplies; ++s) {
        DataSupply *supply = supplies.at(s);
        model.addDataSupply(supply);
        supply->setPortCount(quint8(portMap.size()));
        int i = 0;
        // The map gives its keys in ascending order, so index i from 0 is paired with port number
        // i + 1.
        for (auto it = portMap.cbegin(); it != portMap.cend(); ++it, ++i) {
            supply->setPortNumber(i, it.key());
            supply->setPortType(i, it.value());
        }
        // Runs once per supply, after its port count, numbers and types have all been set.
        supply->buildPortRedirect();
        int n = 0;
        for (Light *light : lights.at(s)) {
            // One row per supply with lights 12 apart, counted on across the ports: light 17 of
            // supply 0 (port 1, fixture 1) lands at x = 204, y = 12, and supply 19 has its row at
            // y = 240.
            Geometry g;
            g.x = 12.0 * n++;
            g.y = 12.0 * (s + 1);
            light->setGeometry(g);
            light->setDataSupplyUID(supply->uid());
            supply->addLight(light->uid());
            model.addLight(light);
        }
        // Comes after the loop, when every light of this supply is in the model and listed by uid
        // on the supply.
        supply->buildLightPtrList();
    }
    // The value is taken before the local model is destroyed, so tearing down the lights is not
    // part of the floor.
    return elapsedMs(clock);
}

// Builder and floor take turns within each run, so a slow spell of the machine tends to touch both
// medians.
void benchResults()
{
    QList<double> built;
    QList<double> floor;
    int lightCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        MapBuilder builder;
        double ms = 0;
        std::unique_ptr<MapModel> model = buildThroughBuilder(builder, &ms);
        // Read back from the model rather than computed, so a count other than 5 120 in the report
        // shows that lights were lost or added on the way.
        lightCount = int(model->getLights().size());
        // The model is declared after the builder and is therefore destroyed first; detaching here
        // keeps the builder from holding a dead pointer.
        builder.setMapModel(nullptr);
        built.append(ms);
        floor.append(buildDirectly());
    }
    const double b = median(built);
    const double f = median(floor);
    out() << QStringLiteral("results: %1 supplies x %2 ports x %3 fixtures = %4 lights: %5 ms (median of %6; "
                            "goal < 200 ms); direct into the model: %7 ms; ratio %8\n")
                 .arg(kSupplies)
                 .arg(kPorts)
                 .arg(kFixturesPerPort)
                 .arg(lightCount)
                 .arg(b, 0, 'f', 1)
                 .arg(kRuns)
                 .arg(f, 0, 'f', 1)
                 .arg(f > 0 ? b / f : 0, 0, 'f', 2);
}

void benchReplies()
{
    // Must hold at least kRepliesPerFixture names, since names.at(r) is called with every r below
    // that number.
    const QStringList names = {"DMX Address", "Dimming Curve", "Firmware Version", "SFT Number", "Light Number",
                               "Startup Channel 1", "Startup Channel 2", "Startup Channel 3", "Current Temperature",
                               "Maximum Temperature"};
    QList<double> built;
    QList<double> floor;
    int replies = 0;
    for (int run = 0; run < kRuns; ++run) {
        MapBuilder builder;
        // Building the installation is only preparation here, so its time is dropped.
        double ignored = 0;
        std::unique_ptr<MapModel> model = buildThroughBuilder(builder, &ignored);
        NetworkActivity *activity = NetworkActivity::getInstance();
        struct Reply
        {
            QString ip, serial, name, value;
        };
        // The replies and the floor's serials are filled in the same loop, so index i means the
        // same fixture and property in both lists. All strings are formatted here, outside both
        // timings.
        QList<Reply> list;
        QList<std::pair<quint64, int>> direct;
        for (int s = 0; s < kSupplies; ++s)
            for (int p = 0; p < kPorts; ++p)
                for (int f = 0; f < kFixturesPerPort; ++f)
                    for (int r = 0; r < kRepliesPerFixture; ++r) {
                        const quint64 serial = fixtureSerial(s, p, f);
                        // The serial travels as eight hex digits with leading zeros, such as
                        // 00120123. The value for fixture 3 and the first name, DMX Address, is 1
                        // + 3 * 3 + 0 = 10, the address counted from 1 that matches channel 9 from
                        // makeLights.
                        list.append({supplyIp(s), QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')),
                                     names.at(r), QString::number(1 + f * 3 + r)});
                        direct.append({serial, r});
                    }
        replies = int(list.size());
        QElapsedTimer clock;
        clock.start();
        for (const Reply &reply : list)
            emit activity->signalReadReply(reply.ip, reply.serial, reply.name, reply.value);
        built.append(elapsedMs(clock));

        // Floor: the same values set on lights found by uid.
        const QHash<quint64, Light *> lights = model->getLights();
        // The floor depends on each light being stored under its serial as uid: value() returns
        // null for a missing key and the result is used at once.
        clock.start();
        for (int i = 0; i < direct.size(); ++i)
            lights.value(direct.at(i).first)->setProperty(list.at(i).name, list.at(i).value);
        floor.append(elapsedMs(clock));
        builder.setMapModel(nullptr);
    }
    const double b = median(built);
    const double f = median(floor);
    out() << QStringLiteral("replies: %1 read replies (%2 per fixture): %3 ms (goal < 500 ms); "
                            "set on lights found by uid: %4 ms; ratio %5\n")
                 .arg(replies)
                 .arg(kRepliesPerFixture)
                 .arg(b, 0, 'f', 1)
                 .arg(f, 0, 'f', 1)
                 .arg(f > 0 ? b / f : 0, 0, 'f', 2);
}

// Prepares the primary lights through the signals, then times only the end-of-read calls that make
// the node lights.
void benchNodes()
{
    QList<double> built;
    QList<double> floor;
    int nodes = 0;
    for (int run = 0; run < kRuns; ++run) {
        MapModel model;
        MapBuilder builder;
        builder.setMapModel(&model);
        NetworkActivity *activity = NetworkActivity::getInstance();
        emit activity->signalDiscoveredHXU(makeSupply(0));
        QList<Light *> lights;
        for (int f = 0; f < kNodeFixtures; ++f) {
            auto *light = new Light(nullptr);
            light->setUID(fixtureSerial(0, 0, f));
            light->setSerialNumber(fixtureSerial(0, 0, f));
            lights.append(light);
        }
        emit activity->signalDiscoveredFixtures(supplyIp(0), lights);
        QStringList serials;
        for (int f = 0; f < kNodeFixtures; ++f) {
            const QString serial = QStringLiteral("%1").arg(fixtureSerial(0, 0, f), 8, 16, QLatin1Char('0'));
            serials << serial;
            // Each fixture takes 33 channels, 11 pixels of 3, so the addresses run 1, 34, 67 and
            // so on without overlap.
            emit activity->signalReadReply(supplyIp(0), serial, "DMX Address", QString::number(1 + f * 33));
            // One pixel more than the nodes wanted: the primary light stands for the first, and
            // the other ten become node lights.
            emit activity->signalReadReply(supplyIp(0), serial, "Physical Pixel Count",
                                           QString::number(kNodesPerFixture + 1));
            emit activity->signalReadReply(supplyIp(0), serial, "Pixel Cell Count", "1");
        }
        QElapsedTimer clock;
        clock.start();
        // The slot is called directly, so the figure leaves out signal delivery and the replies
        // sent above.
        for (const QString &serial : serials)
            builder.handleDeviceReadEnd(serial, 2);
        built.append(elapsedMs(clock));
        // The primaries were in the model before the rebuild, so they are taken off; the expected
        // result is 1 000.
        nodes = int(model.getLights().size()) - kNodeFixtures;
        builder.setMapModel(nullptr);

        // Floor: the same node lights made and added directly.
        MapModel plain;
        DataSupply *supply = makeSupply(0);
        plain.addDataSupply(supply);
        // The builder's model now holds primaries and nodes together, so the nodes are filtered
        // out to give the floor the same starting lights.
        QList<Light *> primaries;
        for (Light *light : model.getLights())
            if (light->isPrimaryLight())
                primaries.append(light);
        clock.start();
        for (Light *primary : primaries) {
            // A copy that moves on with each node, so node i sits 12 * i to the right of its
            // primary and the primary itself stays put.
            Geometry g = primary->geometry();
            for (int i = 1; i <= kNodesPerFixture; ++i) {
                auto *node = new Light(nullptr);
                node->copySyncProperties(primary);
                node->setDataSupplyUID(supply->uid());
                // The uid has to be set before the node is listed on the supply and added to the
                // model, as both steps use it.
                node->setUID(plain.getUniqueID());
                node->createNodeID();
                // channel() counts from 0 and the address from 1: for a primary at channel 0 the
                // nodes get 4, 7 and so on up to 31.
                node->setProperty("DMX Address", QString::number(primary->channel() + i * 3 + 1));
                g.x += 12;
                node->setGeometry(g);
                supply->addLight(node->uid());
                plain.addLight(node);
            }
        }
        floor.append(elapsedMs(clock));
    }
    const double b = median(built);
    const double f = median(floor);
    out() << QStringLiteral("nodes: rebuild of %1 fixtures x %2 nodes (%3 node lights): %4 ms (goal < 50 ms); "
                            "made and added directly: %5 ms; ratio %6\n")
                 .arg(kNodeFixtures)
                 .arg(kNodesPerFixture)
                 .arg(nodes)
                 .arg(b, 0, 'f', 1)
                 .arg(f, 0, 'f', 1)
                 .arg(f > 0 ? b / f : 0, 0, 'f', 2);
}

// ------------------------------------------------------------------ network

double scanAlone(int *found)
{
    QThread worker;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto *engine = new ScanEngineV2(true);
    engine->moveToThread(&worker);
    worker.start();
    int supplies = 0;
    // With qApp as context the lambda runs on the main thread, so the counter needs no lock.
    // Supplies are counted by matching the log text, so a change of that wording would make the
    // count 0.
    QObject::connect(engine, &ScanEngineV2::signalLog, qApp, [&](const QString &text) {
        if (text.contains(QLatin1String(", Discovered, ")))
            ++supplies;
    });
    QEventLoop loop;
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanComplete), &loop, &QEventLoop::quit);
    // A failed scan ends the wait too, and its time is returned like any other.
    QObject::connect(engine, qOverload<>(&ScanEngineV2::signalScanFailed), &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    // Queued, so the scan runs on the worker while this thread goes on to loop.exec(). A
    // completion signal sent from the worker before exec() starts waits in this thread's event
    // queue and is not lost.
    QMetaObject::invokeMethod(
        engine, [engine] { engine->scan(); }, Qt::QueuedConnection);
    loop.exec();
    const double ms = elapsedMs(clock);
    // The engine is deleted on the thread it lives on, and the call waits for that. It must come
    // before worker.quit(): with the worker's event loop stopped, the blocking call would never
    // return.
    QMetaObject::invokeMethod(
        engine, [engine] { delete engine; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    *found = supplies;
    return ms;
}

double throughBuilder(int *supplies, int *lights)
{
    MapModel model;
    MapBuilder builder;
    builder.setMapModel(&model);
    NetworkActivity *activity = NetworkActivity::getInstance();
    QObject::connect(activity, &NetworkActivity::signalDeviceReadEnd, &builder, &MapBuilder::handleDeviceReadEnd);
    QEventLoop loop;
    // The end of the task is what stops the loop. There is no timeout, so without this signal the
    // run waits forever.
    QObject::connect(activity, &NetworkActivity::signalDeviceControlTaskEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    builder.discoverAndRead({"address", "output", "settings", "information", "statistics"}, 1);
    loop.exec();
    const double ms = elapsedMs(clock);
    *supplies = int(model.getDataSupplys().size());
    *lights = int(model.getLights().size());
    builder.setMapModel(nullptr);
    return ms;
}

int benchNetwork()
{
    // Checked before any interface is chosen or any scan is sent, so a start outside the test
    // network ends with exit code 1.
    if (!testnet::available()) {
        std::fprintf(stderr, "bench_mapbuilder: --network runs inside the test network "
                             "(bench/run-bench-mapbuilder.sh)\n");
        return 1;
    }
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    // The selection is read back, so the scans do not start on some other interface when the test
    // one could not be selected.
    if (manager->getSelectedNicIp() != testnet::localIp()) {
        std::fprintf(stderr, "bench_mapbuilder: test interface not selected\n");
        return 1;
    }
    VexaReadInterface::getInstance();
    testnet::SimulatorClient sim;
    // A failed connection to the simulator does not stop the run; the report then shows 0
    // simulated supplies beside the counts found.
    const int devices = sim.connectToSim() ? int(sim.devices().size()) : 0;
    // An unset, non-numeric, zero or negative value falls back to 3 runs.
    const int runs = qEnvironmentVariableIntValue("VEXA_BENCH_RUNS") > 0
        ? qEnvironmentVariableIntValue("VEXA_BENCH_RUNS")
        : 3;
    QList<double> scans;
    QList<double> builds;
    // These counts are overwritten by each run, so the report shows those of the last run beside
    // medians over all runs.
    int scanned = 0;
    int supplies = 0;
    int lights = 0;
    for (int run = 0; run < runs; ++run) {
        // Alternating, so that a change of the machine's load touches both.
        scans.append(scanAlone(&scanned));
        QThread::msleep(300);
        builds.append(throughBuilder(&supplies, &lights));
        QThread::msleep(300);
    }
    const double s = median(scans);
    const double b = median(builds);
    out() << QStringLiteral("network: %1 simulated supplies; bulk scan alone: %2 ms (found %3); discover-and-read "
                            "through the builder: %4 ms (%5 supplies, %6 lights in the model); medians of %7; "
                            "ratio %8 (goal <= 1.10)\n")
                 .arg(devices)
                 .arg(s, 0, 'f', 0)
                 .arg(scanned)
                 .arg(b, 0, 'f', 0)
                 .arg(supplies)
                 .arg(lights)
                 .arg(runs)
                 .arg(s > 0 ? b / s : 0, 0, 'f', 3);
    // The single times are listed in run order, so drift or one outlier behind a median can be
    // seen.
    out() << "  scan runs:";
    for (double v : scans)
        out() << ' ' << QString::number(v, 'f', 0);
    out() << "\n  builder runs:";
    for (double v : builds)
        out() << ' ' << QString::number(v, 'f', 0);
    out() << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const double scale = qEnvironmentVariableIsSet("VEXA_TIME_SCALE") ? qEnvironmentVariable("VEXA_TIME_SCALE").toDouble()
                                                                       : 1.0;
    // Set before the mode is chosen, so that it holds for the network run as well.
    TimeScale::setFactor(scale);
    if (app.arguments().contains(QStringLiteral("--network")))
        return benchNetwork();
    out() << "bench_mapbuilder (one core, no network)\n";
    benchResults();
    // Flushed after each part, so a finished figure is visible while the next one is still being
    // measured.
    out().flush();
    benchReplies();
    out().flush();
    benchNodes();
    return 0;
}
