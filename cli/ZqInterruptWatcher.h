#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a queued Qt signal for as long as it lives:
// the handler only writes the signal number to a pipe, whose read end a
// socket notifier watches in the thread that created the watcher. The
// previous handlers come back on destruction. One watcher at a time.
class ZqInterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ZqInterruptWatcher(QObject *parent = nullptr);
    ~ZqInterruptWatcher() override;

    // False when the pipe or the handlers could not be installed, or after stop().
    bool isActive() const { return m_active; }
    // Gives the previous handlers back at once; no more signals are reported.
    void stop();

    // "SIGINT", "SIGTERM" or the number.
    static QString signalName(int signalNumber);

    // Whether a watched signal came since the last watcher was created: set
    // by the handler itself, so it is seen while the watcher's thread is
    // busy. Thread-safe.
    static bool interruptRaised();
    // The first signal that came and is not yet reported, taken without
    // reporting it (the pipe is drained); 0 when none.
    int takePending();

signals:
    void interrupted(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
    bool m_active = false;
};
