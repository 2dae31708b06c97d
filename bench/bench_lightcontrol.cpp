// Light output through the task layer: port-out frames forwarded through
// NetworkActivity into the light-output task for 1, 16 and 64 ports at the
// DMX refresh rate, and the Test page's own 25 ms cadence, beside the floor
// of the same frames sent straight through VexaLightDataInterface from one
// thread (the paced path of bench_lightdata). Prints frames per second per
// port at the simulator, send intervals, forward-to-send latency and CPU.
//
// Run inside the test network: bench/run-bench-lightcontrol.sh

#include "LightControlTask.h"
#include "NetworkActivity.h"
#include "VexaLightOutputBackend.h"

#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"
#include "testnet/SimulatorClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QMutex>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

constexpr double kRate = 44.0;
constexpr int kPortOut = 0x0108;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

QElapsedTimer s_clock;

// The library backend, timing every frame the light task hands on.
class TimingBackend : public VexaLightOutputBackend
{
public:
    bool sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              const QByteArray &frame) override
    {
        note(address, port, frame);
        return VexaLightOutputBackend::sendPortOutLightData(address, universe, port, flags, startCode, frame);
    }
    bool sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame, quint8 priority, bool a,
                              bool b, bool c) override
    {
        note(address, port, frame);
        return VexaLightOutputBackend::sendPortOutLightData(address, port, frame, priority, a, b, c);
    }

    void reset(int ports)
    {
        QMutexLocker lock(&m_mutex);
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
        const int slot = int(supplies.indexOf(address)) + supplies.size() * (port - 1);
        if (slot < 0 || size_t(slot) >= m_last.size())
            return;
        if (m_last[size_t(slot)] >= 0)
            intervals.push_back(double(now - m_last[size_t(slot)]) / 1e6);
        m_last[size_t(slot)] = now;
        ++sent;
        if (frame.size() < 3)
            return;
        const quint32 index =
            quint32(quint8(frame.at(0))) | quint32(quint8(frame.at(1))) << 8 | quint32(quint8(frame.at(2))) << 16;
        if (index > 0 && index < forwardedAt.size() && forwardedAt[index] > 0)
            latencies.push_back(double(now - forwardedAt[index]) / 1e6);
    }

    QMutex m_mutex;
    std::vector<qint64> m_last;
};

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
    return quint64(answer.value(QStringLiteral("counts")).toObject().value(QString::number(kPortOut)).toDouble());
}

void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Calls `tick(k)` at the DMX rate for `seconds`, on absolute deadlines.
void paced(double seconds, const std::function<void(int)> &tick)
{
    const qint64 period = qint64(1e9 / kRate);
    const qint64 start = s_clock.nsecsElapsed();
    const int frames = int(seconds * kRate);
    for (int k = 0; k < frames; ++k) {
        const qint64 due = start + k * period;
        const qint64 left = due - s_clock.nsecsElapsed();
        if (left > 2'000'000) {
            QEventLoop loop;
            QTimer::singleShot(int(left / 1'000'000) - 1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        while (s_clock.nsecsElapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        tick(k);
    }
}

struct Figures
{
    double cpu = 0;
    double wall = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    s_clock.start();
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}%{if-fatal}%{message}%{endif}"));
    if (!testnet::available()) {
        out << "run inside the test network (bench/run-bench-lightcontrol.sh)\n";
        return 1;
    }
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
    LightOutputBackend::setInstance(&backend);
    VexaLightDataInterface *direct = VexaLightDataInterface::getInstance();
    NetworkActivity *activity = NetworkActivity::getInstance();
    activity->createLightControlTask();
    waitMs(200);

    out << "light control through the task layer, " << backend.supplies.size() << " supplies, " << seconds
        << " s per run, port-out frames of 512 channels at " << kRate << " frames/s\n";
    for (const int ports : {1, 16, 64}) {
        const auto targets = layout(backend.supplies, ports);
        // Floor: the same frames straight through the light-data sender.
        QByteArray frame(512, '\0');
        quint64 before = simPortOuts(sim);
        double cpu0 = cpuSeconds();
        const qint64 wall0 = s_clock.nsecsElapsed();
        paced(seconds, [&](int k) {
            frame[3] = char(k);
            for (const auto &target : targets)
                direct->sendPortOutLightData(target.address, 0xFFFFFFFFu, target.port, 0, 0, frame);
        });
        const double floorCpu = cpuSeconds() - cpu0;
        const double floorWall = double(s_clock.nsecsElapsed() - wall0) / 1e9;
        waitMs(300);
        const quint64 floorReceived = simPortOuts(sim) - before;

        // Through the task layer on the Effects page.
        emit activity->forwardOutputInterfaceForLightOutput(targets);
        emit activity->forwardActivePageIndex(2);
        waitMs(200);
        emit activity->forwardActivePageIndex(3);
        waitMs(700);
        backend.reset(ports);
        backend.forwardedAt.assign(size_t(seconds * kRate) + 2, 0);
        before = simPortOuts(sim);
        cpu0 = cpuSeconds();
        const qint64 wall1 = s_clock.nsecsElapsed();
        paced(seconds, [&](int k) {
            const int index = k + 1;
            frame[0] = char(index & 0xFF);
            frame[1] = char((index >> 8) & 0xFF);
            frame[2] = char((index >> 16) & 0xFF);
            backend.forwardedAt[size_t(index)] = s_clock.nsecsElapsed();
            for (const auto &target : targets)
                emit activity->forwardSendPortOut(target.address, 0xFFFFFFFFu, target.port, 0, 0, frame);
        });
        waitMs(300);
        const double taskCpu = cpuSeconds() - cpu0 - 0.3 * 0; // the settle wait idles
        const double taskWall = double(s_clock.nsecsElapsed() - wall1) / 1e9;
        const quint64 received = simPortOuts(sim) - before;
        const int forwarded = int(seconds * kRate) * ports;
        out << "ports " << ports << ": forwarded " << forwarded << ", sent " << backend.sent << ", at simulator "
            << received << " (" << double(received) / ports / seconds << " frames/s per port, lost "
            << qMax(0, forwarded - int(received)) << ")\n";
        out << "  interval p50 " << percentile(backend.intervals, 0.5) << " ms, p99 "
            << percentile(backend.intervals, 0.99) << " ms (period " << 1000.0 / kRate << " ms); latency p50 "
            << percentile(backend.latencies, 0.5) << " ms, p99 " << percentile(backend.latencies, 0.99) << " ms\n";
        const double taskShare = 100.0 * taskCpu / taskWall;
        const double floorShare = 100.0 * floorCpu / floorWall;
        out << "  CPU " << taskShare << " % of a core; floor (direct sends) " << floorShare << " %, at simulator "
            << floorReceived << "; ratio " << (floorShare > 0 ? taskShare / floorShare : 0) << "\n";
        out.flush();
    }

    // The Test page's own cadence: the frame pass every 25 ms on 16 ports.
    const auto targets = layout(backend.supplies, 16);
    emit activity->forwardOutputInterfaceForLightOutput(targets);
    emit activity->forwardFrameDataForLightOutput(QByteArray(512, '\x10'));
    emit activity->forwardActivePageIndex(0);
    waitMs(300);
    emit activity->forwardActivePageIndex(2);
    waitMs(500);
    backend.reset(16);
    const quint64 before = simPortOuts(sim);
    waitMs(int(seconds * 1000));
    const quint64 received = simPortOuts(sim) - before;
    out << "test page, 16 ports: interval p50 " << percentile(backend.intervals, 0.5) << " ms, p99 "
        << percentile(backend.intervals, 0.99) << " ms (period 25 ms), " << double(received) / 16 / seconds
        << " frames/s per port at the simulator\n";
    out.flush();
    activity->stopLightControlTask();
    LightOutputBackend::setInstance(nullptr);
    return 0;
}
