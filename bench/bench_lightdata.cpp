// Light-data throughput and CPU cost of VexaLightDataInterface through
// NetworkManager: port-out frames of 512 channels to the supplies of the
// test network, paced at the DMX refresh rate and flat out, one datagram per
// call and in batches (every port of a supply, or the whole frame, in one
// call), beside a floor: a plain sendto() loop of the same datagrams from
// one thread, built into this program.
//
// Run inside the test network: bench/run-bench.sh

#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"
#include "protocol/VexaMessageProcessor.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTextStream>

#include <arpa/inet.h>
#include <chrono>
#include <ctime>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Compares four ways of sending the same load of port-out frames by their rate and CPU time.
// perDatagram(), batched() and Floor::sender() each return a function that sends one frame, and
// run() calls it frame by frame and measures the whole. Layout gives every path the same supplies
// and ports. main() sums the paced slices of each path, then runs each flat out, and ends each
// port count with the CPU time per frame divided by that of the floor. Floor::open() must succeed
// before its sender is used, and the Floor must outlive that sender.
constexpr int kChannels = 512;
constexpr double kDmxRate = 44.0;

// Counts the CPU time of every thread of the process, so work that a call passes to another thread
// is included if it runs before the second reading. Sleeping between frames costs nothing here.
double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Result
{
    double frames = 0; // full frames (every port once)
    double datagrams = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    // Counts the sends that reported a failure. A datagram lost on its way does not show up here.
    int failures = 0;
};

// Port p of a frame goes to supply p % n, as its port p / n + 1.
struct Layout
{
    QStringList supplies;
    int ports = 0;
    // With 3 supplies, p = 7 goes to the second supply (7 % 3 = 1) as its port 3 (7 / 3 + 1). An
    // empty list would divide by zero, so main() turns it away first.
    QString supply(int p) const { return supplies.at(p % supplies.size()); }
    quint8 port(int p) const { return quint8(p / supplies.size() + 1); }
};

// Runs `frames` frames at `rate` frames per second (0: as fast as possible);
// `send` sends frame f and returns its failures.
Result run(const Layout &layout, int frames, double rate, const std::function<int(int)> &send)
{
    Result r;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (int f = 0; f < frames; ++f) {
        if (rate > 0) {
            // The deadline is counted from the start, so frame 11 at 44 frames/s is due at 250 ms
            // however late the earlier ones were. A deadline already past returns at once and the
            // run catches up.
            std::this_thread::sleep_until(start
                                          + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(f / rate)));
        }
        r.failures += send(f);
    }
    r.cpuSeconds = processCpuSeconds() - cpuStart;
    // The time ends with the last send and not a period after it: 44 paced frames span 43 periods,
    // about 0.977 s, and print as roughly 45 frames/s.
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.frames = frames;
    r.datagrams = double(frames) * layout.ports;
    return r;
}

// One datagram per call, as before batches existed.
std::function<int(int)> perDatagram(VexaLightDataInterface *light, const Layout &layout)
{
    // The layout is captured by value, because the warm-up passes a temporary that is gone before
    // the function runs. The interface is held as a bare pointer and must outlive the function.
    return [light, layout](int f) {
        QByteArray data(kChannels, '\0');
        int failures = 0;
        for (int p = 0; p < layout.ports; ++p) {
            // The array is not cleared between ports, so the values build up: in frame 5, port p =
            // 2 carries the value 5 in its first three channels. The remainder keeps the position
            // inside the 512 channels.
            data[p % kChannels] = char(f);
            if (!light->sendPortOutLightData(layout.supply(p), layout.port(p), data, 1, false, false, false))
                ++failures;
        }
        return failures;
    };
}

// One call per supply with all its ports, or one call for the whole frame.
std::function<int(int)> batched(VexaLightDataInterface *light, const Layout &layout, bool wholeFrame)
{
    return [light, layout, wholeFrame](int f) {
        QByteArray data(kChannels, '\0');
        QMap<QString, QList<VexaLightDataInterface::PortOutFrame>> bySupply;
        QList<VexaLightDataInterface::PortOutFrame> all;
        for (int p = 0; p < layout.ports; ++p) {
            data[p % kChannels] = char(f);
            VexaLightDataInterface::PortOutFrame frame;
            frame.destination = layout.supply(p);
            frame.port = layout.port(p);
            frame.flags = VexaLightDataInterface::packPortOutFlags(1, false, false);
            // Shares the bytes until the next port writes to data, which then makes its own copy;
            // each queued frame keeps the contents it was given.
            frame.data = data;
            (wholeFrame ? all : bySupply[frame.destination]).append(frame);
        }
        int failures = 0;
        // The interface returns one result per frame of the batch, so a batch that fails in part
        // adds just its failed frames.
        const auto count = [&failures](const QList<bool> &results) {
            for (bool sent : results)
                failures += sent ? 0 : 1;
        };
        // Just one of the two containers was filled. For the whole frame bySupply is empty and the
        // loop below does nothing; otherwise 16 ports on 4 supplies make 4 calls of 4 frames.
        if (wholeFrame)
            count(light->sendPortOutLightData(all));
        for (const auto &frames : std::as_const(bySupply))
            count(light->sendPortOutLightData(frames));
        return failures;
    };
}

// The floor: the same datagrams, built once, written with sendto() from this thread.
struct Floor
{
    int fd = -1;
    std::vector<QByteArray> datagrams;
    std::vector<sockaddr_in> destinations;

    bool open(const Layout &layout, const QString &localIp)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(localIp).toIPv4Address());
        // If bind() fails the socket stays open in fd, and the destructor closes it.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
            return false;
        QByteArray data(kChannels, '\0');
        for (int p = 0; p < layout.ports; ++p) {
            // Builds up over the ports as in the other paths, but with a fixed value, since these
            // datagrams are made once and sent again for every frame. Their size is the same.
            data[p % kChannels] = char(1);
            datagrams.push_back(VexaMessageProcessor::createPortOutPacket(
                quint32(p + 1), layout.port(p), VexaLightDataInterface::packPortOutFlags(1, false, false), 0xFFFFFFFFu,
                0, data));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(6038);
            to.sin_addr.s_addr = htonl(QHostAddress(layout.supply(p)).toIPv4Address());
            destinations.push_back(to);
        }
        return true;
    }
    ~Floor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The function refers to this object and copies nothing, so the Floor must neither move nor go
    // away while it is in use. main() declares it before the list of paths, which is therefore
    // destroyed first.
    std::function<int(int)> sender()
    {
        return [this](int) {
            int failures = 0;
            for (size_t i = 0; i < datagrams.size(); ++i) {
                // A result of 0 or more means that the system took the datagram, not that it
                // arrived.
                if (::sendto(fd, datagrams[i].constData(), size_t(datagrams[i].size()), 0,
                             reinterpret_cast<const sockaddr *>(&destinations[i]), sizeof(sockaddr_in))
                    < 0)
                    ++failures;
            }
            return failures;
        };
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    const QStringList supplies = qEnvironmentVariable("VEXA_TESTNET_SIM_IPS").split(',', Qt::SkipEmptyParts);
    // An unset or empty address list splits into no parts at all and ends here, before Layout can
    // divide by its size.
    if (qEnvironmentVariable("VEXA_TESTNET") != QLatin1String("1") || supplies.isEmpty()) {
        QTextStream(stderr) << "bench_lightdata: run it inside the test network (bench/run-bench.sh)\n";
        return 2;
    }
    const double seconds =
        qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS") : 5;

    VexaLightDataInterface *light = VexaLightDataInterface::getInstance();
    const QString localIp = NetworkManager::getInstance()->getSelectedNicIp();
    out << "light-data benchmark: port-out frames of " << kChannels << " channels, " << supplies.size()
        << " supplies, selected interface " << localIp << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg("ports", 5)
               .arg("path", 14)
               .arg("mode", 9)
               .arg("frames/s", 9)
               .arg("dgrams/s", 9)
               .arg("cpu % core", 11)
               .arg("cpu us/dgram", 13)
               .arg("cpu us/frame", 13)
               .arg("failed", 7);
    out.flush();

    // Warm-up: first sends resolve addresses and grow caches.
    run({supplies, 64}, 20, 0, perDatagram(light, {supplies, 64}));

    // CPU time is shown against wall time, datagrams and frames, so none of these may be zero. For
    // example, 0.05 s over 44 frames of 16 ports gives 71.02 us per datagram and 1136.4 us per
    // frame.
    const auto row = [&out](int ports, const QString &path, bool paced, const Result &r) {
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                   .arg(ports, 5)
                   .arg(path, 14)
                   .arg(paced ? QStringLiteral("44 fps") : QStringLiteral("flat out"), 9)
                   .arg(r.frames / r.wallSeconds, 9, 'f', 1)
                   .arg(r.datagrams / r.wallSeconds, 9, 'f', 0)
                   .arg(100.0 * r.cpuSeconds / r.wallSeconds, 11, 'f', 2)
                   .arg(1e6 * r.cpuSeconds / r.datagrams, 13, 'f', 2)
                   .arg(1e6 * r.cpuSeconds / r.frames, 13, 'f', 1)
                   .arg(r.failures, 7);
        out.flush();
    };

    for (int ports : {1, 16, 64}) {
        const Layout layout{supplies, ports};
        Floor floor;
        if (!floor.open(layout, localIp)) {
            QTextStream(stderr) << "bench_lightdata: floor socket failed\n";
            return 2;
        }
        // These names are also the keys of the two maps below and are looked up by their text.
        // Renaming one here alone would make its lookup return 0.
        const QList<QPair<QString, std::function<int(int)>>> paths{
            {QStringLiteral("per datagram"), perDatagram(light, layout)},
            {QStringLiteral("batch/supply"), batched(light, layout, false)},
            {QStringLiteral("batch/frame"), batched(light, layout, true)},
            {QStringLiteral("sendto floor"), floor.sender()},
        };
        // Paced: the paths take turns in slices of one second, so that a change
        // of the machine's load touches all of them alike.
        QMap<QString, Result> paced;
        for (int slice = 0; slice < int(seconds); ++slice) {
            for (const auto &path : paths) {
                const Result r = run(layout, int(kDmxRate), kDmxRate, path.second);
                // The first slice creates the entry with zeros, and each later one adds to it.
                // Five seconds make 220 frames per path.
                Result &sum = paced[path.first];
                sum.frames += r.frames;
                sum.datagrams += r.datagrams;
                sum.wallSeconds += r.wallSeconds;
                sum.cpuSeconds += r.cpuSeconds;
                sum.failures += r.failures;
            }
        }
        QMap<QString, double> pacedCpuPerFrame;
        for (const auto &path : paths) {
            row(ports, path.first, true, paced.value(path.first));
            // Total CPU time over total frames, so a slice weighs by what it sent and not as an
            // average of averages.
            pacedCpuPerFrame.insert(path.first, paced.value(path.first).cpuSeconds / paced.value(path.first).frames);
        }
        // Fewer frames for more ports keep the runs comparable in size: 20,000 datagrams for 1
        // port, 32,000 for 16 and for 64.
        const int frames = ports == 1 ? 20000 : ports == 16 ? 2000 : 500;
        for (const auto &path : paths)
            row(ports, path.first, false, run(layout, frames, 0, path.second));
        // The divisor for the three ratios: 120 us per frame over a floor of 80 us prints as 1.50.
        const double floorCpu = pacedCpuPerFrame.value(QStringLiteral("sendto floor"));
        out << QStringLiteral("%1 ports at 44 fps, cpu per frame over the floor: per datagram %2, batch/supply "
                              "%3, batch/frame %4\n")
                   .arg(ports)
                   .arg(pacedCpuPerFrame.value(QStringLiteral("per datagram")) / floorCpu, 0, 'f', 2)
                   .arg(pacedCpuPerFrame.value(QStringLiteral("batch/supply")) / floorCpu, 0, 'f', 2)
                   .arg(pacedCpuPerFrame.value(QStringLiteral("batch/frame")) / floorCpu, 0, 'f', 2);
        out.flush();
    }
    return 0;
}
