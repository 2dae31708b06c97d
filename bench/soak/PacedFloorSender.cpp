/*
 * Sends one datagram per period from a thread of its own, as a baseline for frame timing. start()
 * checks its arguments, opens the socket and hands it to run(), which owns it until it closes it.
 * The atomic m_running is the only state the two threads share; stop() clears it and joins.
 */
#include "PacedFloorSender.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {
constexpr unsigned MAGIC = 0x4ADC0104;
constexpr unsigned short PORT_OUT = 0x0108;

// Low byte first: 0x0108 is stored as 08 01.
void put16(std::vector<unsigned char> &out, size_t at, unsigned value)
{
    out[at] = static_cast<unsigned char>(value & 0xFF);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void put32(std::vector<unsigned char> &out, size_t at, unsigned value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}
} // namespace

PacedFloorSender::~PacedFloorSender()
{
    stop();
}

bool PacedFloorSender::start(const QString &address, int periodMs)
{
    in_addr target{};
    if (m_running || periodMs <= 0 || inet_pton(AF_INET, address.toLatin1().constData(), &target) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    // Set before the thread exists, since run() leaves its loop as soon as it reads false.
    m_running = true;
    m_thread = std::thread(&PacedFloorSender::run, this, fd, target.s_addr, periodMs * 1000000LL);
    return true;
}

void PacedFloorSender::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
}

void PacedFloorSender::run(int fd, unsigned address, long long periodNs)
{
    // Header (magic, version, type, sequence), universe, port, pad, flags,
    // length, start code, 512 slots: the size of the soak's frames.
    std::vector<unsigned char> frame(12 + 12 + 512, 0);
    put32(frame, 0, MAGIC);
    put16(frame, 4, 1);
    put16(frame, 6, PORT_OUT);
    put32(frame, 12, 0xFFFFFFFF);
    frame[16] = FLOOR_PORT;
    put16(frame, 20, 513);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(6038);
    to.sin_addr.s_addr = address;

    unsigned sequence = 1;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (m_running) {
        // The deadline advances from the previous deadline, not from the wake-up, so a late
        // wake-up does not shift later ones; 990000000 ns plus 33 ms carries to 23000000 ns of the
        // next second.
        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        put32(frame, 8, sequence++);
        // A datagram the kernel refuses shows up as missing at the simulator.
        ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    ::close(fd);
}
