// Keypad client against the keypad double (inside the test network): the
// map builder's keypad read sequence (address, four reads, a delay, save,
// six scene reads, a delay, restore: 18 ticks) with its drain time against
// the 1.8 s tick floor and the request spacing measured at the double; then
// the time per request against a keypad that accepts and never answers,
// against the 20 s of the transport's two waits.

#include "app/keypad/KeypadDouble.h"

#include "Comm.h"
#include "SceneModel.h"
#include "TristimulusFactory.h"
#include "ZQNetworkAccessManager.h"

#include "dictionary/TimeScale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop until the condition holds or the time is up; the client's timers and replies
// live on this thread and need it to move. The condition is asked once more at the end, so one met
// by the last batch of events still counts.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TristimulusFactory::getInstance();
    TimeScale::setFactor(1.0);
    KeypadDouble keypad;
    if (!keypad.start()) {
        std::fprintf(stderr, "bench_keypad: the keypad double did not start (run inside the test network)\n");
        return 1;
    }
    Comm *comm = Comm::Instance();
    // The 1.8 s floor over 18 ticks means 100 ms a tick; the goal of 1.100 allows a drain of up to
    // 1980 ms.
    const double floorMs = 18 * Comm::TickMs;
    std::printf("keypad read sequence: 10 requests in 18 ticks, floor %.0f ms\n", floorMs);

    std::vector<double> gaps;
    std::vector<double> drains;
    for (int round = 0; round < 5; ++round) {
        // Drops the last round's records, so the wait for ten below counts this round alone.
        keypad.clear();
        bool restored = false;
        // Connected before the first command, so the signal cannot be missed. The lambda refers to
        // a variable of this round and is disconnected before the round ends.
        auto c = QObject::connect(comm, &Comm::sceneRestored, [&] { restored = true; });
        QElapsedTimer clock;
        clock.start();
        comm->setAddress(keypad.ip());
        comm->getConfig();
        comm->getStatus();
        comm->getAmbient();
        comm->getSupport();
        comm->sendDelay(300);
        comm->sendSaveActiveScene();
        comm->getAllSceneData();
        comm->sendDelay(300);
        // Issued last, so its signal marks the whole sequence as drained.
        comm->sendRestoreActiveScene();
        // The result is not looked at: a round without the signal goes into the drain list at
        // about 10 000 ms.
        waitFor([&] { return restored; }, 10000);
        const double drain = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
        drains.push_back(drain);
        const QJsonArray records = keypad.waitForRecords(10, 3000);
        int wire = 0;
        for (const QJsonValue &r : records)
            wire += r.toObject().value("stamp").toString() == QLatin1String("wire") ? 1 : 0;
        if (round == 0)
            std::printf("  arrival stamps from the kernel (SYN): %d of %d\n", wire, int(records.size()));
        // Starts at 1 and stays within one round, so the pause between rounds is never a gap; ten
        // records give nine gaps. Arrival times are in seconds, hence the factor 1000. The gap
        // across the second delay group is longer but hardly moves the median.
        for (int i = 1; i < records.size(); ++i)
            gaps.push_back((records.at(i).toObject().value("arrival").toDouble()
                            - records.at(i - 1).toObject().value("arrival").toDouble())
                           * 1000.0);
        std::printf("  round %d: drained in %.1f ms (%.3f x floor), %d requests at the double\n", round + 1, drain,
                    drain / floorMs, int(records.size()));
        // The condition is never true, so this is a fixed half second of event handling that lets
        // late replies finish before the records are cleared again.
        waitFor([] { return false; }, 500); // last replies
    }
    std::sort(gaps.begin(), gaps.end());
    std::sort(drains.begin(), drains.end());
    if (!gaps.empty())
        std::printf("request spacing at the double: min %.1f ms, median %.1f ms (floor %d ms)\n", gaps.front(),
                    gaps[gaps.size() / 2], Comm::TickMs);
    std::printf("drain: median %.1f ms = %.3f x the tick floor (goal <= 1.100)\n", drains[drains.size() / 2],
                drains[drains.size() / 2] / floorMs);

    // A keypad that takes the connection and never answers.
    keypad.clear();
    keypad.script({{"mode", "silence"}});
    const int requests = 2;
    int replies = 0;
    std::vector<double> costs;
    QElapsedTimer clock;
    // Notes the time of each reply since the common start, so the list holds running totals, not
    // single costs.
    auto c = QObject::connect(ZQNetworkAccessManager::getInstance(), &ZQNetworkAccessManager::replyFinished, [&] {
        ++replies;
        costs.push_back(clock.nsecsElapsed() / 1e6);
    });
    clock.start();
    for (int i = 0; i < requests; ++i)
        comm->getStatus();
    // Allows 21 s per request, 1 s above the two waits: 42 s for both.
    waitFor([&] { return replies >= requests; }, requests * 21000);
    QObject::disconnect(c);
    for (int i = 0; i < int(costs.size()); ++i) {
        // Takes the difference between neighbouring totals: replies at 20 000 and 40 000 ms cost
        // 20 000 ms each. The loop covers the replies that came, so a missing one prints no line.
        const double cost = i == 0 ? costs[i] : costs[i] - costs[i - 1];
        std::printf("silent keypad, request %d: %.0f ms (%.3f x the 20000 ms of both waits)\n", i + 1, cost,
                    cost / 20000.0);
    }
    keypad.stop();
    return 0;
}
