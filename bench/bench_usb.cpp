// DMX output through the USB interface manager into the emulated widget (a
// device double over a socat pty pair): flat out, and paced at 44 frames/s
// alone and beside an RDM fixture read on the same widget. Also RDM
// discovery requests per responder against simulated responders.

#include "EmulatedFTDIBackend.h"
#include "FTDIEngine.h"
#include "RDMHelper.h"
#include "USBDevice.h"
#include "USBInterface.h"
#include "dictionary/TimeScale.h"
#include "uTXEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <vector>

namespace {
// Counted per thread, so the figure read in main holds only what the sending thread itself
// allocates and needs no lock.
thread_local long t_allocations = 0;
}

// Replaces the global operator new of the whole program, so allocations made through it inside the
// measured code are counted too; direct malloc calls are not. A size of 0 asks for one byte
// because malloc(0) may return null, which would be taken for a failure here.
void *operator new(std::size_t size)
{
    ++t_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms of delete must release with free, since the memory comes from malloc above.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {
constexpr quint64 WIDGET = 0xA1B2C3;
constexpr quint64 FIXTURE = 0x7A7000001000ull;

// User plus system time of the calling thread alone. A difference makes sense only between two
// calls on the same thread, and work handed to other threads is not in it.
double threadCpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
}

struct Paced
{
    double meanMs = 0;
    double jitterMs = 0;
    double largestGapMs = 0;
    int frames = 0;
};

// Sends 44 frames for each second asked for and measures the gaps between the starts of the sends.
// A send that blocks therefore shows up as a longer gap before the next stamp.
Paced paced(USBInterface *usb, const quint8 *frame, int seconds)
{
    constexpr double period = 1000.0 / 44.0;
    std::vector<double> stamps;
    QElapsedTimer clock;
    clock.start();
    const int count = 44 * seconds;
    for (int i = 0; i < count; ++i) {
        // Due times count from the start of the run, not from the previous frame, so one late
        // frame does not shift the rest: frame 3 is due at 68.2 ms even if frame 2 went out late.
        // Overdue frames go out without a sleep until the schedule is met again.
        const double due = i * period;
        const double now = clock.nsecsElapsed() / 1e6;
        if (due > now)
            QThread::usleep(ulong((due - now) * 1000));
        stamps.push_back(clock.nsecsElapsed() / 1e6);
        usb->sendBufferByPortIndex(WIDGET, 1, 0, frame, 512);
    }
    Paced result;
    result.frames = count;
    double sum = 0;
    double sumSq = 0;
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double gap = stamps[i] - stamps[i - 1];
        result.largestGapMs = std::max(result.largestGapMs, gap);
        sum += gap;
        sumSq += gap * gap;
    }
    // One gap fewer than stamps: 3 seconds give 132 stamps and 131 gaps.
    const double n = double(stamps.size() - 1);
    result.meanMs = sum / n;
    // Standard deviation as the mean of the squares minus the squared mean. Rounding can push that
    // difference just below zero for even gaps, and the clamp keeps the root from becoming NaN.
    result.jitterMs = std::sqrt(std::max(0.0, sumSq / n - result.meanMs * result.meanMs));
    return result;
}

// Responders on a simulated line, answering discovery at once.
class SimulatedLine : public USBDevice
{
public:
    explicit SimulatedLine(int responders)
        : USBDevice(BRIDGELET_PRO)
    {
        // The multiplier scatters the UIDs over the range instead of leaving them in one run, and
        // the index in the low digits keeps them distinct: index 1 gives 0x7A701EEF0001. Each one
        // starts unmuted.
        for (int i = 0; i < responders; ++i)
            m_uids.push_back({0x7A7000000000ull + 0x10000ull * quint64(i * 7919 % 100003) + quint64(i), false});
    }
    // Counts every frame handled, mutes and unmutes as well as branch requests.
    long requests = 0;

    bool livePlay(quint8, const quint8 *, int) override { return true; }
    bool sendBufferByPortIndex(int, unsigned int, const uchar *, int) override { return true; }
    quint64 getRDMSerialNumber() override { return 0x454E00000001ull; }
    bool sendRDMDiscover(const quint8 *frame, quint16 length) override { return handle(frame, length); }
    bool sendRDMCommand(const quint8 *frame, quint16 length) override { return handle(frame, length); }
    // Hands out the reply that the last request left behind, once: a second read without a new
    // request finds nothing and returns 2. The length comes in as the room in the buffer and goes
    // out as the size of the reply.
    int recvRDMResponse(quint8 *buffer, quint16 &length) override
    {
        if (m_reply.empty())
            return 2;
        const int n = std::min<int>(int(m_reply.size()), length);
        std::copy(m_reply.begin(), m_reply.begin() + n, buffer);
        length = quint16(m_reply.size());
        m_reply.clear();
        return 0;
    }

private:
    static quint64 uidAt(const quint8 *p)
    {
        quint64 v = 0;
        for (int i = 0; i < 6; ++i)
            v = (v << 8) | p[i];
        return v;
    }
    // Works out the reply while the request is being sent and keeps it for recvRDMResponse.
    // Clearing the old reply first means that a request nobody answers reads as silence. The
    // result is true even then, because the sending itself succeeded.
    bool handle(const quint8 *frame, quint16)
    {
        ++requests;
        m_reply.clear();
        const quint16 pid = quint16((frame[21] << 8) | frame[22]);
        const quint64 dest = uidAt(frame + 3);
        if (pid == RDMHelper::PID_DISC_UNIQUE_BRANCH) {
            const quint64 lower = uidAt(frame + 24);
            const quint64 upper = uidAt(frame + 30);
            int hits = 0;
            quint64 hit = 0;
            for (const auto &r : m_uids) {
                // Muted responders stay silent, so each mute uncovers the ones still to be found.
                // Both bounds belong to the range.
                if (!r.second && r.first >= lower && r.first <= upper) {
                    ++hits;
                    hit = r.first;
                }
            }
            if (hits == 0)
                return true;
            // Preamble and separator, then each UID byte sent twice, once with 0xAA and once with
            // 0x55 set, so that the AND of the two restores it: 0x7A goes out as 0xFA and 0x7F.
            // The checksum adds up the encoded bytes and is encoded the same way.
            m_reply.assign(7, 0xFE);
            m_reply.push_back(0xAA);
            quint16 sum = 0;
            for (int i = 0; i < 6; ++i) {
                const quint8 b = quint8(hit >> (8 * (5 - i)));
                m_reply.push_back(b | 0xAA);
                m_reply.push_back(b | 0x55);
                sum = quint16(sum + (b | 0xAA) + (b | 0x55));
            }
            if (hits > 1)
                ++sum; // a collision never checks out
            m_reply.push_back(quint8(sum >> 8) | 0xAA);
            m_reply.push_back(quint8(sum >> 8) | 0x55);
            m_reply.push_back(quint8(sum) | 0xAA);
            m_reply.push_back(quint8(sum) | 0x55);
            return true;
        }
        for (auto &r : m_uids) {
            if (dest == RDMHelper::BROADCAST_UID || dest == r.first)
                r.second = pid == RDMHelper::PID_DISC_MUTE;
        }
        // Only a mute addressed to a single UID is answered; after a broadcast the line stays
        // silent.
        if (pid == RDMHelper::PID_DISC_MUTE && dest != RDMHelper::BROADCAST_UID) {
            quint8 reply[28];
            std::copy(frame, frame + 24, reply);
            // The answer goes back to the sender, so source and destination change places.
            for (int i = 0; i < 6; ++i) {
                reply[3 + i] = frame[9 + i];
                reply[9 + i] = frame[3 + i];
            }
            reply[16] = 0;
            reply[20] = RDMHelper::CC_DISCOVERY_RESPONSE;
            reply[2] = 24;
            // Comes after all the header changes, as the checksum covers them. It adds two bytes
            // to the 24 of the message, hence the 26 kept.
            RDMHelper::addChecksum(reply);
            m_reply.assign(reply, reply + 26);
        }
        return true;
    }

    std::vector<std::pair<quint64, bool>> m_uids;
    std::vector<quint8> m_reply;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TimeScale::setFactor(0.0);
    const QString fakes = QStringLiteral(VEXA_BENCH_SOURCE_DIR "/tools/usbfakes/");

    QTemporaryDir dir;
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("pty,raw,echo=0,link=") + dir.filePath("program"),
                 QStringLiteral("pty,raw,echo=0,link=") + dir.filePath("device")});
    // Waits up to 3 seconds for socat to create the link, which the widget script opens as its
    // port.
    for (int i = 0; i < 300 && !QFile::exists(dir.filePath("device")); ++i)
        QThread::msleep(10);
    QProcess widget;
    widget.start(
        QStringLiteral("/usr/bin/python3"),
        {fakes + "fake_widget.py", "--port", dir.filePath("device"), "--responders", "1", "--break-time", "20"});
    widget.waitForReadyRead(5000);

    // The backend and the empty port list must be in place before discoverDevices, so that the
    // search meets the emulated widget and not the serial ports of this machine.
    FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>(
        QList<EmulatedFTDIBackend::Device>{{dir.filePath("program"), QStringLiteral("DMX USB PRO"), {}}}));
    uTXEngine::getInstance()->setPortLister([] { return QList<uTXEngine::PortEntry>{}; });
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    if (!usb->findUSBDevice(WIDGET)) {
        std::fprintf(stderr, "bench_usb: the emulated widget was not found\n");
        return 1;
    }

    quint8 frame[512];
    for (int i = 0; i < 512; ++i)
        frame[i] = quint8(i);

    // Flat out.
    const int flatFrames = 4000;
    // Warm-up frames, sent before the counters are read, keep one-time costs of the first sends
    // out of the figures.
    for (int i = 0; i < 50; ++i)
        usb->sendBufferByPortIndex(WIDGET, 1, 0, frame, 512);
    const long allocationsBefore = t_allocations;
    const double cpuBefore = threadCpuMicros();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < flatFrames; ++i)
        usb->sendBufferByPortIndex(WIDGET, 1, 0, frame, 512);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = threadCpuMicros() - cpuBefore;
    const long allocations = t_allocations - allocationsBefore;
    // The goal of 20x means 880 frames/s, that is 4000 frames in about 4.5 seconds.
    const double rate = flatFrames / seconds;
    std::printf("flat out: %.0f frames/s (%.1fx the 44 frames/s DMX limit, goal 20x), %.1f us CPU per frame, "
                "%.3f allocations per frame\n",
                rate, rate / 44.0, cpu / flatFrames, double(allocations) / flatFrames);

    const Paced alone = paced(usb, frame, 3);
    std::printf("44 frames/s alone: mean interval %.2f ms, jitter %.2f ms, largest gap %.2f ms (goal <= 45)\n",
                alone.meanMs, alone.jitterMs, alone.largestGapMs);

    std::atomic<bool> reading{true};
    std::atomic<int> reads{0};
    // Reads the fixture without a pause on the same widget, so the paced frames compete with RDM
    // traffic. The lambda refers to locals of main, so the thread has to end before they do.
    QThread *reader = QThread::create([&] {
        while (reading) {
            usb->readFromFixtures({{WIDGET, FIXTURE}});
            ++reads;
        }
    });
    reader->start();
    const Paced beside = paced(usb, frame, 3);
    // The flag is checked between reads only, so wait() lasts until the read under way returns;
    // deleting a QThread that still runs would abort the program.
    reading = false;
    reader->wait();
    delete reader;
    std::printf("44 frames/s beside fixture reads (%d reads): mean interval %.2f ms, jitter %.2f ms, largest gap "
                "%.2f ms (goal <= 45)\n",
                reads.load(), beside.meanMs, beside.jitterMs, beside.largestGapMs);

    for (const int responders : {1, 40, 500}) {
        // A fresh line for each size starts with nobody muted and a count of zero. It is declared
        // before the helper, which holds a pointer to it and so is destroyed first.
        SimulatedLine line(responders);
        RDMHelper rdm(&line);
        const QList<quint64> found = rdm.discoverFixtures();
        std::printf("RDM discovery, %d responders: %d found, %.2f requests per responder (goal <= 12)\n", responders,
                    int(found.size()), double(line.requests) / responders);
    }

    // The interface goes first, while the widget and the pty pair at the other end are still
    // running.
    USBInterface::requestDelete(usb);
    widget.terminate();
    widget.waitForFinished(2000);
    socat.terminate();
    socat.waitForFinished(2000);
    return 0;
}
