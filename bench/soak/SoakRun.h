#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Lumaset;
class PacedFloorSender;
class QTimer;

// Drives the desktop program through a light-output soak inside the test
// network, as a user would: discover everything on the test interface, select
// every supply, show the Effects page and pick the Sweep effect; then, after a
// warm-up, count the frames the page hands to the light-output task for a
// fixed time and compare them with the simulator's frame counters, sample the
// resident memory and collect the warnings the program logged. Prints the
// report and writes it as JSON.
class SoakRun : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        int seconds = 600;
        int warmupSeconds = 15;
        int supplies = 32;
        int portsPerSupply = 2;
        int lightsPerSupply = 6;
        int setupTimeoutSeconds = 180;
        QString reportPath;
    };

    struct LoggedMessage
    {
        qint64 msSinceStart = 0;
        QString type; // "warning", "critical"
        QString category;
        QString text;
        bool inLogFile = false;
    };

    explicit SoakRun(const Options &options, QObject *parent = nullptr);
    ~SoakRun() override;

    // Records every warning and critical message and passes all but debug
    // messages on; installed before the program opens its log file, whose
    // handler then hands each message on to this one.
    static void installMessageTap();
    static QList<LoggedMessage> loggedMessages();

    // Starts the run on the shown main window; the program quits at the end.
    void start(Lumaset &window);
    int exitCode() const { return m_exitCode; }

private:
    void selectNetworkAndDiscover();
    void waitForInstallation();
    void selectSuppliesAndSweep();
    void waitForOutput();
    void beginWindow();
    void endWindow();
    void finish();
    void fail(const QString &why);
    // Runs `step` when the engine is half a frame past its last tick, so no
    // frame is between the page and the simulator.
    void atMidPeriod(const std::function<void()> &step);
    void sampleMemory();
    QJsonObject simulator(const QJsonObject &request);
    void report(const QJsonObject &received);
    // The ports of the installation that received no frame in the window.
    QStringList darkPorts(const QJsonObject &received) const;
    void noteHandOver();

    Options m_options;
    QPointer<Lumaset> m_window;
    QElapsedTimer m_clock; // since start()
    qint64 m_setupDeadline = 0;
    int m_exitCode = 1;

    // Frames handed to the light-output task, by "address/port".
    QHash<QString, qint64> m_forwarded;
    qint64 m_lastForwardNs = -1;
    bool m_counting = false;
    // Engine ticks seen at the page during the window: the intervals between
    // the first hand-overs of consecutive ticks, and each tick's spread from
    // its first to its last hand-over (ns).
    bool m_inWindow = false;
    qint64 m_tickStartNs = -1;
    QList<qint64> m_tickIntervals;
    QList<qint64> m_tickSpreads;

    QElapsedTimer m_measure;
    qint64 m_windowNs = 0;
    qint64 m_windowStartMs = 0;
    qint64 m_windowEndMs = 0;
    QList<QPair<qint64, qint64>> m_rss; // (ms since start, VmRSS kB)
    QTimer *m_memoryTimer = nullptr;
    QString m_loadAtStart;
    QString m_loadAtEnd;
    int m_period = 0;
    qint64 m_outputStartMs = -1; // the Sweep chosen: output phase from here
    std::unique_ptr<PacedFloorSender> m_floor;
};
