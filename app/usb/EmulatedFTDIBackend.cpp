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

struct EmulatedFTDIBackend::Open
{
    int fd = -1;
    int index = -1;
    std::atomic<quint32> readTimeoutMs{1000};
    std::atomic<quint32> writeTimeoutMs{1000};
};

EmulatedFTDIBackend::EmulatedFTDIBackend(const QList<Device> &devices)
    : m_devices(devices)
{
}

EmulatedFTDIBackend::~EmulatedFTDIBackend()
{
    QMutexLocker lock(&m_mutex);
    m_open.closeAll(closeLine);
}

void EmulatedFTDIBackend::closeLine(Open &open)
{
    ::close(open.fd);
}

QList<EmulatedFTDIBackend::Device> EmulatedFTDIBackend::parseDeviceList(const QString &text)
{
    QList<Device> devices;
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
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

EmulatedFTDIBackend::Open *EmulatedFTDIBackend::find(Handle handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.find(handle);
}

FTDIBackend::Status EmulatedFTDIBackend::FT_ListDevices(int *count, quint32 flags)
{
    if (!Handles::isCountRequest(count, flags))
        return OTHER_ERROR;
    QMutexLocker lock(&m_mutex);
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
        for (const Open *open : m_open.all()) {
            if (open->index == index)
                return DEVICE_NOT_OPENED; // one user at a time, as the driver
        }
        path = m_devices.at(index).path;
    }
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return DEVICE_NOT_OPENED;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    auto *open = new Open;
    open->fd = fd;
    open->index = index;
    QMutexLocker lock(&m_mutex);
    m_open.add(open);
    *handle = open;
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Close(Handle handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.close(handle, closeLine) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    open->readTimeoutMs = readMs;
    open->writeTimeoutMs = writeMs;
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_SetLatencyTimer(Handle handle, quint8)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Purge(Handle handle, quint32 mask)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    // Only what has arrived is dropped: bytes already written have left for
    // the far end, as they have left a real adapter's transmit buffer.
    if (mask & PURGE_RX)
        ::tcflush(open->fd, TCIFLUSH);
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_SetUSBParameters(Handle handle, quint32, quint32)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_EE_Read(Handle handle, ProgramData *data)
{
    Open *open = find(handle);
    if (!open || !data)
        return INVALID_HANDLE;
    QByteArray description;
    {
        QMutexLocker lock(&m_mutex);
        if (open->index >= m_devices.size())
            return DEVICE_NOT_FOUND;
        description = m_devices.at(open->index).description.toUtf8();
    }
    data->vendorId = 0x0403;
    data->productId = 0x6001;
    Handles::copyText(data->manufacturer, MANUFACTURER_SIZE, "Emulated");
    Handles::copyText(data->manufacturerId, MANUFACTURER_ID_SIZE, "EM");
    Handles::copyText(data->description, DESCRIPTION_SIZE, description);
    Handles::copyText(data->serialNumber, SERIAL_NUMBER_SIZE, "EM" + QByteArray::number(open->index));
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read)
{
    Open *open = find(handle);
    if (!open || !buffer || !read)
        return INVALID_HANDLE;
    QMutexLocker lock(&m_mutex);
    const QByteArray &area = m_devices.at(open->index).userArea;
    const quint32 n = qMin(length, quint32(area.size()));
    std::memcpy(buffer, area.constData(), n);
    *read = n;
    return n == length ? OK : IO_ERROR;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_ResetDevice(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_ResetPort(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_CyclePort(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read)
{
    if (read)
        *read = 0;
    Open *open = find(handle);
    if (!open || !read)
        return INVALID_HANDLE;
    auto *out = static_cast<quint8 *>(buffer);
    QElapsedTimer timer;
    timer.start();
    const qint64 timeout = qMax(open->readTimeoutMs.load(), m_minimumReadTimeoutMs.load());
    while (*read < length) {
        const ssize_t n = ::read(open->fd, out + *read, length - *read);
        if (n > 0) {
            *read += quint32(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return IO_ERROR;
        const qint64 left = timeout - timer.elapsed();
        if (left <= 0)
            break;
        pollfd pfd{open->fd, POLLIN, 0};
        ::poll(&pfd, 1, int(left));
        if ((pfd.revents & POLLHUP) && !(pfd.revents & POLLIN))
            ::usleep(useconds_t(qMin<qint64>(left, 5)) * 1000); // no peer on the line yet
    }
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written)
{
    if (written)
        *written = 0;
    Open *open = find(handle);
    if (!open || !written)
        return INVALID_HANDLE;
    const auto *in = static_cast<const quint8 *>(buffer);
    QElapsedTimer timer;
    timer.start();
    const qint64 timeout = open->writeTimeoutMs.load();
    while (*written < length) {
        const ssize_t n = ::write(open->fd, in + *written, length - *written);
        if (n > 0) {
            *written += quint32(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return IO_ERROR;
        const qint64 left = timeout - timer.elapsed();
        if (left <= 0)
            break;
        pollfd pfd{open->fd, POLLOUT, 0};
        ::poll(&pfd, 1, int(left));
    }
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_GetDriverVersion(Handle handle, quint32 *version)
{
    if (!find(handle) || !version)
        return INVALID_HANDLE;
    *version = 0x00010203;
    return OK;
}

FTDIBackend::Status EmulatedFTDIBackend::FT_GetLibraryVersion(quint32 *version)
{
    if (!version)
        return OTHER_ERROR;
    *version = 0x00010400;
    return OK;
}
