/*
 * Makes character devices behave like FTDI adapters. FT_Open turns an index in m_devices into a
 * raw, non-blocking file descriptor, kept in an Open record that later calls look up by handle.
 * Reads and writes share pumpLine, which supplies the time-outs that a non-blocking descriptor
 * lacks. m_mutex guards the device list where it is opened from, replaced or described; pumpLine
 * runs without it, so a waiting read does not hold those up.
 */
#include "EmulatedFTDIBackend.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// Destroying a record closes its descriptor, so nothing else may close fd. index is a position in
// m_devices, not a copy of the device: after setDevices an open handle is described by whatever
// now stands at that position.
struct EmulatedFTDIBackend::Open : Record
{
    ~Open() override { ::close(fd); }
    int fd = -1;
    int index = -1;
};

namespace {
// Moves `length` bytes with `step` (a read or write on `fd`) until all have
// gone or `timeout` has passed, waiting for `event` between tries.
template <typename Step>
FTDIBackend::Status pumpLine(int fd, short event, qint64 timeout, quint32 length, quint32 *done, Step step)
{
    // One clock covers the whole transfer: with a timeout of 200 ms and 150 ms gone, the next wait
    // lasts at most 50 ms. *done is both the starting offset and the result, so it must be 0 for a
    // fresh transfer.
    QElapsedTimer timer;
    timer.start();
    while (*done < length) {
        const ssize_t n = step(*done, length - *done);
        if (n > 0) {
            *done += quint32(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return FTDIBackend::IO_ERROR;
        const qint64 left = timeout - timer.elapsed();
        // Time running out is no error: the status is still OK, and the caller sees the shortfall
        // in *done.
        if (left <= 0)
            break;
        pollfd pfd{fd, event, 0};
        ::poll(&pfd, 1, int(left));
        // With the far end closed, poll returns at once with POLLHUP, and without this pause the
        // loop would spin until the time-out. It sleeps 5 ms, or less when less is left.
        if ((pfd.revents & POLLHUP) && !(pfd.revents & event))
            ::usleep(useconds_t(qMin<qint64>(left, 5)) * 1000); // no peer on the line yet
    }
    return FTDIBackend::OK;
}
} // namespace

EmulatedFTDIBackend::EmulatedFTDIBackend(const QList<Device> &devices)
    : FTDIHandleBackend(0x00010203)
    , m_devices(devices)
{
}

EmulatedFTDIBackend::~EmulatedFTDIBackend() = default;

QList<EmulatedFTDIBackend::Device> EmulatedFTDIBackend::parseDeviceList(const QString &text)
{
    QList<Device> devices;
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // The path must not be empty, but the description may be: "/dev/x|Widget" is kept with an
        // empty user area, while "|Widget" and "/dev/x" are skipped.
        if (parts.size() < 2 || parts.at(0).isEmpty())
            continue;
        Device device;
        device.path = parts.at(0);
        device.description = parts.at(1);
        if (parts.size() > 2)
            device.userArea = QByteArray::fromHex(parts.at(2).toLatin1());
        devices.append(device);
    }
    return devices;
}

void EmulatedFTDIBackend::setDevices(const QList<Device> &devices)
{
    QMutexLocker lock(&m_mutex);
    m_devices = devices;
}

FTDIBackend::Status EmulatedFTDIBackend::listDevices(int *count)
{
    *count = int(m_devices.size());
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Open(int index, Handle *handle)
{
    if (!handle)
        return OTHER_ERROR;
    *handle = nullptr;
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || index >= m_devices.size())
            return DEVICE_NOT_FOUND;
        for (const Record *record : m_open.all()) {
            if (static_cast<const Open *>(record)->index == index)
                return DEVICE_NOT_OPENED; // one user at a time, as the driver
        }
        path = m_devices.at(index).path;
    }
    // O_NONBLOCK is what lets pumpLine keep its time-outs; a blocking read could wait for ever.
    // O_NOCTTY keeps the line from becoming the process's controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DEVICE_NOT_OPENED;
    // Raw mode stops the terminal layer from echoing, line-buffering or translating bytes, which
    // would corrupt binary messages. A path that is no terminal fails tcgetattr and is used as it
    // is.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    auto *open = new Open;
    open->fd = fd;
    open->index = index;
    QMutexLocker lock(&m_mutex);
    adopt(open, handle);
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Purge(Handle handle, quint32 mask)
{
    auto *open = static_cast<Open *>(find(handle));
    if (!open)
        return INVALID_HANDLE;
    // Only what has arrived is dropped: bytes already written have left for
    // the far end, as they have left a real adapter's transmit buffer.
    if (mask & PURGE_RX)
        ::tcflush(open->fd, TCIFLUSH);
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::identify(const Record &record, Identity *identity)
{
    const int index = static_cast<const Open &>(record).index;
    QMutexLocker lock(&m_mutex);
    if (index >= m_devices.size())
        return DEVICE_NOT_FOUND;
    identity->vendorId = 0x0403;
    identity->productId = 0x6001;
    identity->manufacturer = "Emulated";
    identity->manufacturerId = "EM";
    identity->description = m_devices.at(index).description.toUtf8();
    identity->serialNumber = "EM" + QByteArray::number(index);
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read)
{
    auto *open = static_cast<Open *>(find(handle));
    if (!open || !buffer || !read)
        return INVALID_HANDLE;
    QMutexLocker lock(&m_mutex);
    if (open->index >= m_devices.size())
        return DEVICE_NOT_FOUND; // listed again without it while open
    const QByteArray &area = m_devices.at(open->index).userArea;
    const quint32 n = qMin(length, quint32(area.size()));
    std::memcpy(buffer, area.constData(), n);
    *read = n;
    // A short user area is copied and counted but reported as an error: 10 bytes held and 64 asked
    // for give *read = 10 and IO_ERROR.
    return n == length ? OK : IO_ERROR;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read)
{
    const auto *open = static_cast<const Open *>(findForTransfer(handle, read));
    if (!open)
        return INVALID_HANDLE;
    auto *out = static_cast<quint8 *>(buffer);
    const qint64 timeout = qMax(open->readTimeoutMs.load(), m_minimumReadTimeoutMs.load());
    return pumpLine(open->fd, POLLIN, timeout, length, read,
                    [&](quint32 at, quint32 count) { return ::read(open->fd, out + at, count); });
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written)
{
    const auto *open = static_cast<const Open *>(findForTransfer(handle, written));
    if (!open)
        return INVALID_HANDLE;
    const auto *in = static_cast<const quint8 *>(buffer);
    return pumpLine(open->fd, POLLOUT, open->writeTimeoutMs.load(), length, written,
                    [&](quint32 at, quint32 count) { return ::write(open->fd, in + at, count); });
}

FTDIBackend::Status EmulatedFTDIBackend::FT_GetLibraryVersion(quint32 *version)
{
    if (!version)
        return OTHER_ERROR;
    *version = 0x00010400;
    return OK;
}
