// Light-data throughput and CPU cost of VexaLightDataInterface through
// NetworkManager: port-out frames of 512 channels to the supplies of the
// test network, paced at the DMX refresh rate and flat out.
//
// Run inside the test network: bench/run-bench.sh

#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

constexpr int kChannels = 512;
constexpr double kDmxRate = 44.0;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Result
{
    double frames = 0;      // full frames (every port once)
    double datagrams = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    int failures = 0;
};

// Sends `frames` frames of `ports` port-out datagrams, at `rate` frames per
// second (0: as fast as possible).
Result run(VexaLightDataInterface *light, const QStringList &supplies, int ports, int frames, double rate)
{
    QByteArray data(kChannels, '\0');
    Result r;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (int f = 0; f < frames; ++f) {
        if (rate > 0) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(f / rate)));
        }
        for (int p = 0; p < ports; ++p) {
            data[p % kChannels] = char(f);
            const QString &supply = supplies.at(p % supplies.size());
            const quint8 port = quint8(p / supplies.size() + 1);
            if (!light->sendPortOutLightData(supply, port, data, 1, false, false, false))
                ++r.failures;
        }
    }
    r.cpuSeconds = processCpuSeconds() - cpuStart;
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.frames = frames;
    r.datagrams = double(frames) * ports;
    return r;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QStringList supplies = qEnvironmentVariable("VEXA_TESTNET_SIM_IPS").split(',', Qt::SkipEmptyParts);
    if (qEnvironmentVariable("VEXA_TESTNET") != QLatin1String("1") || supplies.isEmpty()) {
        QTextStream(stderr) << "bench_lightdata: run it inside the test network (bench/run-bench.sh)\n";
        return 2;
    }
    const double seconds = qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS") > 0
        ? qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS")
        : 5;

    VexaLightDataInterface *light = VexaLightDataInterface::getInstance();
    out << "light-data benchmark: port-out frames of " << kChannels << " channels, " << supplies.size()
        << " supplies, selected interface " << NetworkManager::getInstance()->getSelectedNicIp() << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg("ports", 5).arg("mode", 10).arg("frames/s", 10).arg("dgrams/s", 10)
               .arg("cpu % core", 11).arg("cpu us/dgram", 13).arg("cpu us/frame", 13).arg("failed", 7);
    out.flush();

    // Warm-up: first sends resolve addresses and grow caches.
    run(light, supplies, 64, 20, 0);

    for (int ports : {1, 16, 64}) {
        for (bool paced : {true, false}) {
            const int frames = paced ? int(seconds * kDmxRate) : (ports == 1 ? 20000 : ports == 16 ? 2000 : 500);
            const Result r = run(light, supplies, ports, frames, paced ? kDmxRate : 0);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                       .arg(ports, 5)
                       .arg(paced ? QStringLiteral("44 fps") : QStringLiteral("flat out"), 10)
                       .arg(r.frames / r.wallSeconds, 10, 'f', 1)
                       .arg(r.datagrams / r.wallSeconds, 10, 'f', 0)
                       .arg(100.0 * r.cpuSeconds / r.wallSeconds, 11, 'f', 2)
                       .arg(1e6 * r.cpuSeconds / r.datagrams, 13, 'f', 2)
                       .arg(1e6 * r.cpuSeconds / r.frames, 13, 'f', 1)
                       .arg(r.failures, 7);
            out.flush();
        }
    }
    return 0;
}
