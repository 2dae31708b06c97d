// Log lines per second through the program's message handler: 8 threads log
// at once, each line opened, appended and closed as the handler does. After
// each run every line of the file is checked to be whole. The handler
// installed before the log's (which the log handler passes each message on
// to) is a no-op here, so only the log file is timed.
// Each figure is the median of 5 runs, printed beside its goal.
//
// Run: build/bench/bench_logfile  (VEXA_BENCH_LINES sets the lines per thread
// of one run, default 5000)

#include "AppVersion.h"
#include "LogFile.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int kThreads = 8;
constexpr int kRuns = 5;
constexpr double kGoal = 10000.0;

void silent(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Counts the message lines of the log and those that are not whole.
std::pair<int, int> countLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> lines = file.readAll().split('\n');
    int messages = 0;
    int broken = 0;
    for (const QByteArray &line : lines.mid(2)) {
        if (line.isEmpty())
            continue;
        ++messages;
        if (!line.startsWith("bench thread ") || !line.endsWith(" end"))
            ++broken;
    }
    return {messages, broken};
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    AppVersion::applyApplicationIdentity();
    UserSettings().setLogFileDirectory(dir.path());
    qInstallMessageHandler(silent);
    LogFile::open(UserSettings());

    const int asked = std::atoi(qgetenv("VEXA_BENCH_LINES").constData());
    const int perThread = asked > 0 ? asked : 5000;
    std::vector<double> rates;
    int totalBroken = 0;
    int expected = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::vector<QThread *> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.push_back(QThread::create([t, perThread] {
                for (int i = 0; i < perThread; ++i)
                    qWarning("bench thread %d line %d [APP-TASK] 12, DISCOVER_AND_READ, HXU \"Started\" end", t, i);
            }));
        }
        const auto start = std::chrono::steady_clock::now();
        for (QThread *worker : workers)
            worker->start();
        for (QThread *worker : workers) {
            worker->wait();
            delete worker;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rates.push_back(kThreads * perThread / seconds);
        expected += kThreads * perThread;
    }
    const auto [messages, broken] = countLines(LogFile::filePath());
    totalBroken = broken;
    std::sort(rates.begin(), rates.end());
    const double median = rates[kRuns / 2];
    std::printf("log lines from %d threads (%d lines each, %d runs)\n", kThreads, perThread, kRuns);
    std::printf("%-44s %12.0f /s   goal %10.0f /s   ratio %5.2f %s\n", "median", median, kGoal, median / kGoal,
                median >= kGoal ? "" : "(below goal)");
    std::printf("%-44s %12.0f /s .. %.0f /s\n", "runs", rates.front(), rates.back());
    std::printf("lines in the log %d of %d, not whole %d\n", messages, expected, totalBroken);
    return (messages == expected && totalBroken == 0) ? 0 : 1;
}
