#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <memory>
#include <vector>

// The load beside a benchmark's runs: busy processes for the loaded rounds,
// and the load average each figure is printed with.
class BenchLoad
{
public:
    // Starts `busyProcesses` spinning shells and lets them take the cores.
    explicit BenchLoad(int busyProcesses)
    {
        for (int i = 0; i < busyProcesses; ++i) {
            m_busy.push_back(std::make_unique<QProcess>());
            m_busy.back()->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        }
        QThread::msleep(3000);
    }

    ~BenchLoad()
    {
        for (auto &process : m_busy) {
            process->kill();
            process->waitForFinished(3000);
        }
    }

    // "1.23 0.98 0.77", or "?" where the system does not say.
    static QString average()
    {
        QFile file(QStringLiteral("/proc/loadavg"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("?");
        return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_busy;
};
