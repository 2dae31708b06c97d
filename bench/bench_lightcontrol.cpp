// Light output through the task layer: port-out frames forwarded through
// NetworkActivity into the light-output task for 1, 16 and 64 ports at the
// DMX refresh rate, by the Effects page's hand-over (one batch per tick) and
// by the earlier one (one queued call per port), and the Test page's own
// 25 ms cadence, beside the floor: the same datagrams, built once, written
// by a plain sendto() loop from one thread, the three taking turns in slices
// of one second. Quiet, and again beside busy
// processes (VEXA_BENCH_LOAD of them, default one per CPU), with the load
// average. Prints frames per second per port at the simulator, send
// intervals, forward-to-send latency, CPU and the ratio to the floor.
//
// Run inside the test network: bench/run-bench-lightcontrol.sh

#include "LightControlTask.h"
#include "NetworkActivity.h"
#include "VexaLightOutputBackend.h"

#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"
#include "protocol/VexaMessageProcessor.h"
#include "testnet/SimulatorClient.h"

#include "BenchLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Measures what the light task adds to the CPU cost of sending port-out datagrams. main() puts
// TimingBackend in as the output backend, gives the task a layout of simulator ports and drives
// each path through paced(). A tick's index travels in the first three bytes of its frame and its
// time is kept in forwardedAt, so that note() can match the two and work out the latency. s_clock
// has to be started before anything is timed, and reset() has to precede each slice, whose figures
// are copied out afterwards. What arrived is the difference between two readings of simPortOuts().
constexpr double kRate = 44.0;
constexpr int kPortOut = 0x0108;

// The process clock adds up the CPU time of every thread, so work done on the light task's side is
// counted along with the pacing here. Time spent asleep adds nothing.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Takes the value of the nearest rank; the vector is a copy, so sorting it leaves the caller's
// order alone. With 44 values, p 0.5 gives 0.5 * 43 + 0.5 = 22 and p 0.99 gives 43, the largest.
// No values give 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Both the forward times and the send times are read from this one clock; a difference between two
// clocks would mean nothing.
QElapsedTimer s_clock;

// The library backend, timing every frame the light task hands on.
class TimingBackend : public VexaLightOutputBackend
{
public:
    bool sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              const QByteArray &frame) override
    {
        // Noted before the base class sends, so the latency ends at the hand-over and leaves out
        // the cost of the send itself.
        note(address, port, frame);
        return VexaLightOutputBackend::sendPortOutLightData(address, universe, port, flags, startCode, frame);
    }
    bool sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame, quint8 priority, bool a,
                              bool b, bool c) override
    {
        note(address, port, frame);
        return VexaLightOutputBackend::sendPortOutLightData(address, port, frame, priority, a, b, c);
    }
    QList<bool> sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames) override
    {
        // The whole batch is noted before its first datagram goes out, so the frames of one batch
        // get nearly the same send time.
        for (const VexaLightDataInterface::PortOutFrame &frame : frames)
            note(frame.destination, frame.port, frame.data);
        return VexaLightOutputBackend::sendPortOutFrames(frames);
    }

    void reset(int ports)
    {
        QMutexLocker lock(&m_mutex);
        // -1 marks a port that has not sent since the reset. Its first send then sets the start of
        // an interval without recording one, and the pause between two slices stays out of the
        // figures.
        m_last.assign(size_t(ports), -1);
        intervals.clear();
        latencies.clear();
        sent = 0;
    }

    std::vector<qint64> forwardedAt; // by frame index (bytes 0-3)
    std::vector<double> intervals;
    std::vector<double> latencies;
    int sent = 0;
    QStringList supplies;

private:
    void note(const QString &address, quint8 port, const QByteArray &frame)
    {
        const qint64 now = s_clock.nsecsElapsed();
        QMutexLocker lock(&m_mutex);
        // Turns layout() round: with 4 supplies, the third supply (index 2) and port 3 give 2 + 4
        // * 2 = 10, the p that layout() started from.
        const int slot = int(supplies.indexOf(address)) + supplies.size() * (port - 1);
        // Port 0 gives a negative slot, and a port beyond the layout one past the end of m_last;
        // both return before sent is raised.
        if (slot < 0 || size_t(slot) >= m_last.size())
            return;
        if (m_last[size_t(slot)] >= 0)
            intervals.push_back(double(now - m_last[size_t(slot)]) / 1e6);
        m_last[size_t(slot)] = now;
        ++sent;
        if (frame.size() < 3)
            return;
        // The bytes go through quint8 first, since a signed char of 128 or more would otherwise
        // spread its sign over the upper bits. Index 44 is stored as 44, 0, 0, and index 300 as
        // 44, 1, 0. A frame of zeros reads as index 0, which counts as sent but adds no latency.
        const quint32 index =
            quint32(quint8(frame.at(0))) | quint32(quint8(frame.at(1))) << 8 | quint32(quint8(frame.at(2))) << 16;
        if (index > 0 && index < forwardedAt.size() && forwardedAt[index] > 0)
            latencies.push_back(double(now - forwardedAt[index]) / 1e6);
    }

    QMutex m_mutex;
    std::vector<qint64> m_last;
};

// Deals the ports round the supplies: with 4 of them, p = 5 is the second supply's port 2. The
// list of supplies must not be empty, as its size is the divisor. note() relies on this same
// order.
QList<LightControlTask::OutputInterface> layout(const QStringList &supplies, int ports)
{
    QList<LightControlTask::OutputInterface> list;
    for (int p = 0; p < ports; ++p)
        list.append({supplies.at(p % supplies.size()), quint64(0x7E000000 + p % supplies.size()), 0,
                     LightControlTask::ETHERNET, LightControlTask::Vexa_v2, quint8(p / supplies.size() + 1), false});
    return list;
}

quint64 simPortOuts(testnet::SimulatorClient &sim)
{
    const QJsonObject answer = sim.call({{QStringLiteral("cmd"), QStringLiteral("counts")}});
    // JSON keys are text, so the message type is looked up in decimal, 0x0108 as "264". A missing
    // key reads as 0.
    return quint64(answer.value(QStringLiteral("counts")).toObject().value(QString::number(kPortOut)).toDouble());
}

// Keeps this thread's events running while it waits. With nothing pending processEvents() returns
// at once and the loop goes round again, which costs CPU time, so the CPU figures are read before
// this is called.
void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Calls `tick(k)` at the DMX rate for `seconds`, on absolute deadlines. The
// thread sleeps until each deadline (a precise timer, no spinning), so that
// the pacing itself costs next to nothing.
void paced(double seconds, const std::function<void(int)> &tick)
{
    // At 44 frames/s the period is 22,727,272 ns, and one second makes 44 ticks. Nothing is waited
    // for after the last tick, so those 44 ticks span 43 periods, about 977 ms.
    const qint64 period = qint64(1e9 / kRate);
    const qint64 start = s_clock.nsecsElapsed();
    const int frames = int(seconds * kRate);
    for (int k = 0; k < frames; ++k) {
        // Counted from the start and not from the previous tick, so one late tick does not push
        // back those after it.
        const qint64 due = start + k * period;
        const qint64 left = due - s_clock.nsecsElapsed();
        if (left > 0) {
            QEventLoop loop;
            // Rounded up to whole milliseconds, 22.7 ms to 23, because rounding down would fire
            // before the deadline. A tick that is already late skips the timer and runs at once.
            QTimer::singleShot(int((left + 999'999) / 1'000'000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        tick(k);
    }
}

// The floor: the datagrams built once, written with sendto() from this thread.
struct Floor
{
    int fd = -1;
    std::vector<QByteArray> datagrams;
    std::vector<sockaddr_in> destinations;

    Floor(const QList<LightControlTask::OutputInterface> &targets, const QString &localIp)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(QHostAddress(localIp).toIPv4Address());
        // Binding to the local address fixes the source of the datagrams, with the port left to
        // the system. After a failure fd goes back to -1, so the destructor does not close it a
        // second time.
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(fd);
            fd = -1;
        }
        const QByteArray data(512, '\0');
        for (const auto &target : targets) {
            // The first argument runs 1, 2, 3 over the targets and stays fixed, since the same
            // bytes are written again on each tick.
            datagrams.push_back(VexaMessageProcessor::createPortOutPacket(quint32(datagrams.size() + 1), target.port, 0,
                                                                          0xFFFFFFFFu, 0, data));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(6038);
            to.sin_addr.s_addr = htonl(QHostAddress(target.address).toIPv4Address());
            destinations.push_back(to);
        }
    }
    ~Floor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // The result of sendto() is not looked at; a datagram that failed to go out shows as a lower
    // count at the simulator.
    void send()
    {
        for (size_t i = 0; i < datagrams.size(); ++i)
            ::sendto(fd, datagrams[i].constData(), size_t(datagrams[i].size()), 0,
                     reinterpret_cast<const sockaddr *>(&destinations[i]), sizeof(sockaddr_in));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    s_clock.start();
    // Debug, info and warning messages are formatted to nothing, which keeps their text out of the
    // table of figures.
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}%{if-fatal}%{message}%{endif}"));
    if (!testnet::available()) {
        out << "run inside the test network (bench/run-bench-lightcontrol.sh)\n";
        return 1;
    }
    // Unset, zero, negative or unreadable values give 5 seconds.
    const double seconds =
        qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("VEXA_BENCH_SECONDS") : 5;
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    testnet::SimulatorClient sim;
    if (!sim.connectToSim()) {
        out << "no simulator\n";
        return 1;
    }
    TimingBackend backend;
    backend.supplies = testnet::simIps();
    // The backend lives on the stack of main(), so this pointer has to be taken out again before
    // main() returns.
    LightOutputBackend::setInstance(&backend);
    NetworkActivity *activity = NetworkActivity::getInstance();
    activity->createLightControlTask();
    waitMs(200);

    // Asks whether the variable is set, not whether it is above zero, so VEXA_BENCH_LOAD=0 means
    // no busy processes and not the default.
    const int loadCount = qEnvironmentVariableIsSet("VEXA_BENCH_LOAD") ? qEnvironmentVariableIntValue("VEXA_BENCH_LOAD")
                                                                       : QThread::idealThreadCount();
    out << "light control through the task layer, " << backend.supplies.size() << " supplies, " << seconds
        << " s per run, port-out frames of 512 channels at " << kRate << " frames/s; loaded rounds beside " << loadCount
        << " busy processes\n";
    for (const bool loaded : {false, true}) {
        // Null in the quiet round. In the loaded round the object lives until the end of this
        // pass, so one load covers the three port counts.
        std::unique_ptr<BenchLoad> load(loaded ? new BenchLoad(loadCount) : nullptr);
        for (const int ports : {1, 16, 64}) {
            const auto targets = layout(backend.supplies, ports);
            const QString machine = loaded ? QStringLiteral("loaded") : QStringLiteral("quiet");
            out << machine << ", ports " << ports << " (load average " << BenchLoad::average() << ")\n";

            // The pacing alone, for reference.
            double cpu0 = cpuSeconds();
            qint64 wall0 = s_clock.nsecsElapsed();
            paced(1, [](int) {});
            const double idleShare = 100.0 * (cpuSeconds() - cpu0) / (double(s_clock.nsecsElapsed() - wall0) / 1e9);
            out << "  pacing alone: CPU " << idleShare << " % of a core (included in every figure below)\n";

            Floor floor(targets, testnet::localIp());
            emit activity->forwardOutputInterfaceForLightOutput(targets);
            // After the first round the page index already stands at 3; going by way of 2 makes it
            // a change each time.
            emit activity->forwardActivePageIndex(2);
            waitMs(200);
            emit activity->forwardActivePageIndex(3);
            waitMs(700);

            // The three paths take turns in slices of one second, so that a
            // change of the machine's load touches each of them alike.
            enum Path {
                FLOOR,
                BATCH,
                PER_PORT
            };
            struct Figures
            {
                double cpu = 0;
                double wall = 0;
                quint64 received = 0;
                int forwarded = 0;
                int sent = 0;
                std::vector<double> intervals;
                std::vector<double> latencies;
            };
            Figures figures[3];
            // Has to equal the number of ticks that paced(1, ...) makes, since the forwarded count
            // and the size of forwardedAt are both worked out from it.
            const int ticks = int(kRate);
            for (int slice = 0; slice < int(seconds); ++slice) {
                for (const Path path : {FLOOR, BATCH, PER_PORT}) {
                    Figures &f = figures[path];
                    QByteArray frame(512, '\0');
                    backend.reset(ports);
                    // Indexes run from 1 to 44, so 46 entries hold them. Zeroing them for each
                    // slice keeps a time of the last slice from being matched with an index of
                    // this one.
                    backend.forwardedAt.assign(size_t(ticks) + 2, 0);
                    // Asked before the CPU clock is read, so that the talk with the simulator is
                    // not charged to the path.
                    const quint64 before = simPortOuts(sim);
                    const double sliceCpu = cpuSeconds();
                    const qint64 sliceWall = s_clock.nsecsElapsed();
                    paced(1, [&](int k) {
                        if (path == FLOOR) {
                            floor.send();
                            return;
                        }
                        const int index = k + 1;
                        // Frames already handed over share these bytes until this write, which
                        // detaches the array; a frame still queued therefore keeps its own index.
                        frame[0] = char(index & 0xFF);
                        frame[1] = char((index >> 8) & 0xFF);
                        frame[2] = char((index >> 16) & 0xFF);
                        // Stamped before the frames are put together and emitted, so the latency
                        // includes both. The ports of a tick share one stamp: in the per-port path
                        // the later ports also carry the time of the calls before them.
                        backend.forwardedAt[size_t(index)] = s_clock.nsecsElapsed();
                        if (path == BATCH) {
                            QList<VexaLightDataInterface::PortOutFrame> frames;
                            frames.reserve(targets.size());
                            for (const auto &target : targets)
                                frames.append({target.address, 0xFFFFFFFFu, target.port, 0, 0, frame});
                            emit activity->forwardSendPortOutFrames(frames);
                        } else {
                            // With 64 ports this makes 64 calls per tick, 2816 in a slice, against
                            // 44 in the batch path.
                            for (const auto &target : targets)
                                emit activity->forwardSendPortOutFrames(
                                    {{target.address, 0xFFFFFFFFu, target.port, 0, 0, frame}});
                        }
                    });
                    f.cpu += cpuSeconds() - sliceCpu;
                    f.wall += double(s_clock.nsecsElapsed() - sliceWall) / 1e9;
                    // Gives the last datagrams time to reach the simulator before its count is
                    // read again. CPU and wall time are already taken, so the wait weighs on
                    // neither.
                    waitMs(300);
                    f.received += simPortOuts(sim) - before;
                    f.forwarded += ticks * ports;
                    // Has to be copied here, before the reset() of the next slice clears it.
                    f.sent += backend.sent;
                    f.intervals.insert(f.intervals.end(), backend.intervals.begin(), backend.intervals.end());
                    f.latencies.insert(f.latencies.end(), backend.latencies.begin(), backend.latencies.end());
                }
            }
            const double floorShare = 100.0 * figures[FLOOR].cpu / figures[FLOOR].wall;
            out << "  sendto floor: CPU " << floorShare << " % of a core, at simulator " << figures[FLOOR].received
                << "\n";
            for (const Path path : {BATCH, PER_PORT}) {
                const Figures &f = figures[path];
                const double taskShare = 100.0 * f.cpu / f.wall;
                // Lost compares the frames forwarded with the count at the simulator, and stops at
                // 0 if the simulator counted more.
                out << (path == BATCH ? "  batch per tick: " : "  call per port:  ") << "forwarded " << f.forwarded
                    << ", sent " << f.sent << ", at simulator " << f.received << " ("
                    << double(f.received) / ports / f.wall << " frames/s per port, lost "
                    << qMax(0, f.forwarded - int(f.received)) << ")\n";
                out << "    interval p50 " << percentile(f.intervals, 0.5) << " ms, p99 "
                    << percentile(f.intervals, 0.99) << " ms (period " << 1000.0 / kRate << " ms); latency p50 "
                    << percentile(f.latencies, 0.5) << " ms, p99 " << percentile(f.latencies, 0.99) << " ms\n";
                // Both shares include the pacing. A path at 3 % over a floor of 2 % gives 1.5,
                // just the goal; a floor too small to measure gives 0 instead of a division by
                // zero.
                out << "    CPU " << taskShare << " % of a core; floor " << floorShare << " %; ratio "
                    << (floorShare > 0 ? taskShare / floorShare : 0) << " (goal 1.5); load average "
                    << BenchLoad::average() << "\n";
                out.flush();
            }
        }
    }

    // The Test page's own cadence: the frame pass every 25 ms on 16 ports.
    const auto targets = layout(backend.supplies, 16);
    emit activity->forwardOutputInterfaceForLightOutput(targets);
    // Read as an index these bytes give 0x101010, or 1,052,688, far beyond forwardedAt, so this
    // part yields intervals but no latencies.
    emit activity->forwardFrameDataForLightOutput(QByteArray(512, '\x10'));
    emit activity->forwardActivePageIndex(0);
    waitMs(300);
    emit activity->forwardActivePageIndex(2);
    waitMs(500);
    // The count must match the layout above, or note() would leave out the ports beyond it.
    backend.reset(16);
    const quint64 before = simPortOuts(sim);
    waitMs(int(seconds * 1000));
    const quint64 received = simPortOuts(sim) - before;
    // A pass every 25 ms comes to 40 frames/s per port, the figure to hold the result against.
    out << "test page, 16 ports: interval p50 " << percentile(backend.intervals, 0.5) << " ms, p99 "
        << percentile(backend.intervals, 0.99) << " ms (period 25 ms), " << double(received) / 16 / seconds
        << " frames/s per port at the simulator\n";
    out.flush();
    // The task is stopped while its backend is still in place; the backend itself goes away when
    // main() returns.
    activity->stopLightControlTask();
    LightOutputBackend::setInstance(nullptr);
    return 0;
}
