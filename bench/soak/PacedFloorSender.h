#pragma once

#include <QString>

#include <atomic>
#include <thread>

// The floor of the soak's frame intervals: one thread of the same process
// that sends one port-out datagram of the soak's size per period with a
// plain sendto(), woken by an absolute clock_nanosleep(), to a port number
// no supply has (so the simulator counts it apart). It runs under the same
// machine load as the program's own light output.
class PacedFloorSender
{
public:
    static constexpr int FLOOR_PORT = 99;

    PacedFloorSender() = default;
    ~PacedFloorSender();
    PacedFloorSender(const PacedFloorSender &) = delete;
    PacedFloorSender &operator=(const PacedFloorSender &) = delete;

    // False when the socket cannot be opened.
    bool start(const QString &address, int periodMs);
    void stop();

private:
    void run(int fd, unsigned address, long long periodNs);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
