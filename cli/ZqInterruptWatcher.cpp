/*
 * Carries SIGINT and SIGTERM out of the signal handler through a pipe, so that the real work runs
 * in ordinary code. The handler writes the signal number as one byte; then either the socket
 * notifier wakes readSignals(), which emits interrupted(), or takePending() empties the pipe
 * directly. A byte taken by one is not seen by the other. The pipe and the saved handlers live at
 * file scope because a handler receives no object pointer.
 */
#include "ZqInterruptWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int WATCHED[] = {SIGINT, SIGTERM};

// The read end doubles as the mark that a watcher exists; -1 means that none holds the pipe.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_writeEnd{-1};
std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");
struct sigaction g_previous[2];

// Async-signal-safe: one write(), errno kept.
void onSignal(int signalNumber)
{
    const int saved = errno;
    g_raised.store(true, std::memory_order_relaxed);
    const int fd = g_writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

ZqInterruptWatcher::ZqInterruptWatcher(QObject *parent)
    : QObject(parent)
{
    if (g_pipe[0] >= 0) {
        qWarning() << "An interrupt watcher is already installed";
        return;
    }
    // Without O_NONBLOCK a full pipe would block the handler, and the draining loops would hang on
    // the read that finds the pipe empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "Interrupts cannot be watched:" << qt_error_string(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    // Published before the handlers go in, so that the first signal already finds the pipe.
    g_writeEnd.store(g_pipe[1]);
    g_raised.store(false);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ZqInterruptWatcher::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    m_active = true;
    for (int i = 0; i < 2; ++i) {
        if (::sigaction(WATCHED[i], &action, &g_previous[i]) != 0)
            m_active = false;
    }
}

void ZqInterruptWatcher::stop()
{
    if (m_installed) {
        for (int i = 0; i < 2; ++i)
            ::sigaction(WATCHED[i], &g_previous[i], nullptr);
    }
    m_installed = false;
    m_active = false;
}

ZqInterruptWatcher::~ZqInterruptWatcher()
{
    // A watcher that was refused has no notifier and must leave the first one's pipe open.
    if (g_pipe[0] < 0 || !m_notifier)
        return;
    // Handlers go back before the pipe closes, or a late signal could write to a closed or reused
    // descriptor.
    stop();
    g_writeEnd.store(-1);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void ZqInterruptWatcher::readSignals()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(g_pipe[0], bytes, sizeof bytes);
        if (count <= 0)
            return;
        // A slot may call stop() during the batch, so m_active is tested before each byte.
        for (ssize_t i = 0; i < count && m_active; ++i)
            emit interrupted(bytes[i]);
    }
}

QString ZqInterruptWatcher::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QString::number(signalNumber);
    }
}

bool ZqInterruptWatcher::interruptRaised()
{
    return g_raised.load(std::memory_order_relaxed);
}

int ZqInterruptWatcher::takePending()
{
    if (g_pipe[0] < 0 || !m_active)
        return 0;
    int first = 0;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(g_pipe[0], bytes, sizeof bytes);
        if (count <= 0)
            return first;
        if (first == 0)
            first = bytes[0];
    }
}
