// Task admission cost of NetworkActivity against a scripted scan engine (no
// network): device tasks created and ended one after another, then the
// resume rule run once the address lists hold every ended task, beside a
// floor: creating and joining a bare worker thread.
//
//   bench_admission [tasks] [list tasks]    (defaults 1000 and 10000)

#include "FakeTaskBackend.h"
#include "NetworkActivity.h"

#include "dictionary/TimeScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Creates `count` read tasks, each on an address of its own, and ends each
// before the next; returns the milliseconds of each create-to-ended round.
std::vector<double> createAndEnd(NetworkActivity *activity, FakeDeviceBackend &backend, int count, int base)
{
    std::vector<double> rounds;
    rounds.reserve(size_t(count));
    int ended = 0;
    const auto connection =
        QObject::connect(activity, &NetworkActivity::signalDeviceControlTaskEnded, [&ended] { ++ended; });
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        const int before = backend.engineCount();
        const QString address = QStringLiteral("10.%1.%2.%3").arg(base).arg((i / 250) % 250).arg(i % 250 + 1);
        activity->createDeviceControlTask({{address, {QStringLiteral("00001234")}}}, DeviceControlTask::HXU,
                                          DeviceControlTask::READ, {QStringLiteral("address")}, 0, {}, QString());
        while (backend.engineCount() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        FakeScanEngine *engine = backend.engine(before);
        const int target = ended + 1;
        QMetaObject::invokeMethod(
            engine, [engine] { engine->complete(); }, Qt::QueuedConnection);
        while (ended < target)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        rounds.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    QObject::disconnect(connection);
    return rounds;
}

double threadFloorMs(int count)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        QThread thread;
        thread.start();
        thread.quit();
        thread.wait();
    }
    return double(clock.nsecsElapsed()) / 1e6 / count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int tasks = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int listTasks = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10000;
    QTextStream out(stdout);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));

    FakeDeviceBackend backend;
    DeviceControlBackend::setInstance(&backend);
    NetworkActivity *activity = NetworkActivity::getInstance();

    const double floor = threadFloorMs(200);
    const std::vector<double> rounds = createAndEnd(activity, backend, tasks, 1);
    double total = 0;
    for (const double round : rounds)
        total += round;
    out << "admission: " << tasks << " tasks created and ended, mean " << total / tasks << " ms, p50 "
        << percentile(rounds, 0.5) << " ms, p99 " << percentile(rounds, 0.99) << " ms\n";
    out << "floor: bare thread start and join " << floor << " ms; ratio mean/floor " << (total / tasks) / floor << "\n";

    // Fill the address lists (ended tasks stay in them) up to listTasks.
    createAndEnd(activity, backend, std::max(0, listTasks - tasks), 2);

    // Two tasks paused on one address, a third running on it: the rule
    // walks every list of every task before it resumes the highest.
    const QString shared = QStringLiteral("10.250.0.1");
    for (int i = 0; i < 3; ++i) {
        const int before = backend.engineCount();
        activity->createDeviceControlTask({{shared, {QStringLiteral("1")}}}, DeviceControlTask::HXU,
                                          DeviceControlTask::READ, {}, 0, {}, QString());
        while (backend.engineCount() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    std::vector<double> rule;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        activity->resumeDeviceControl({QStringLiteral("10.250.9.9")});
        rule.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    out << "resume rule with " << listTasks + 3 << " address lists: p50 " << percentile(rule, 0.5) << " ms, max "
        << *std::max_element(rule.begin(), rule.end()) << " ms (goal under 1 ms)\n";
    out << "discover-state query: ";
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100; ++i)
        activity->isTaskInDiscoverState(QStringLiteral("10.250.9.9"));
    out << double(clock.nsecsElapsed()) / 1e6 / 100 << " ms each\n";
    out.flush();
    for (int i = 0; i < backend.engineCount(); ++i) {
        if (FakeScanEngine *engine = backend.engine(i))
            QMetaObject::invokeMethod(
                engine, [engine] { engine->complete(); }, Qt::QueuedConnection);
    }
    QTest::qWait(200);
    return 0;
}
