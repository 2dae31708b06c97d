#include "LibFtdiBackend.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <cstring>
#include <ftdi.h>
#include <libusb.h>

namespace {
// Where the user area begins in a 93C46 image of an FT232R-class chip, after
// the strings; check it against a real unit and the tool that programmed it.
constexpr int DEFAULT_USER_AREA_OFFSET = 0x9A;
} // namespace

struct LibFtdiBackend::Listed
{
    libusb_device *device = nullptr;
    QByteArray manufacturer;
    QByteArray description;
    QByteArray serial;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

struct LibFtdiBackend::Open
{
    ftdi_context *context = nullptr;
    const Listed *listed = nullptr;
    std::atomic<int> readTimeoutMs{1000};
    std::atomic<int> writeTimeoutMs{1000};
};

LibFtdiBackend::LibFtdiBackend()
    : m_ids{{0x0403, 0x6001}, {0x0403, 0x6010}, {0x0403, 0x6014}}
    , m_accepted{QStringLiteral("Showbox 3"), QStringLiteral("DMX USB PRO"), QStringLiteral("USB Serial Converter")}
    , m_userAreaOffset(DEFAULT_USER_AREA_OFFSET)
{
}

LibFtdiBackend::~LibFtdiBackend()
{
    QMutexLocker lock(&m_mutex);
    m_open.closeAll(closeContext);
    clearListing();
}

void LibFtdiBackend::setDeviceIds(const QList<QPair<quint16, quint16>> &ids)
{
    QMutexLocker lock(&m_mutex);
    m_ids = ids;
}

void LibFtdiBackend::setAcceptedDescriptions(const QStringList &parts)
{
    QMutexLocker lock(&m_mutex);
    m_accepted = parts;
}

void LibFtdiBackend::setUserAreaOffset(int offset)
{
    QMutexLocker lock(&m_mutex);
    m_userAreaOffset = offset;
}

void LibFtdiBackend::closeContext(Open &open)
{
    ftdi_usb_close(open.context);
    ftdi_free(open.context);
}

void LibFtdiBackend::clearListing()
{
    for (Listed *listed : std::as_const(m_listed)) {
        bool inUse = false;
        for (const Open *open : m_open.all())
            inUse = inUse || open->listed == listed;
        if (inUse)
            continue; // kept for the open handle; freed with the backend
        libusb_unref_device(listed->device);
        delete listed;
    }
    m_listed.clear();
}

LibFtdiBackend::Open *LibFtdiBackend::find(Handle handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.find(handle);
}

FTDIBackend::Status LibFtdiBackend::FT_ListDevices(int *count, quint32 flags)
{
    if (!Handles::isCountRequest(count, flags))
        return OTHER_ERROR;
    QMutexLocker lock(&m_mutex);
    clearListing();
    ftdi_context *context = ftdi_new();
    if (!context)
        return OTHER_ERROR;
    for (const auto &id : std::as_const(m_ids)) {
        ftdi_device_list *list = nullptr;
        if (ftdi_usb_find_all(context, &list, id.first, id.second) < 0)
            continue;
        for (ftdi_device_list *entry = list; entry; entry = entry->next) {
            char manufacturer[64] = {};
            char description[128] = {};
            char serial[64] = {};
            // Strings only: the device stays with whichever driver has it.
            if (ftdi_usb_get_strings(context, entry->dev, manufacturer, sizeof manufacturer, description,
                                     sizeof description, serial, sizeof serial)
                < 0)
                continue;
            auto *listed = new Listed;
            listed->device = libusb_ref_device(entry->dev);
            listed->manufacturer = manufacturer;
            listed->description = description;
            listed->serial = serial;
            listed->vendorId = id.first;
            listed->productId = id.second;
            m_listed.append(listed);
        }
        ftdi_list_free(&list);
    }
    ftdi_free(context);
    *count = int(m_listed.size());
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_Open(int index, Handle *handle)
{
    if (!handle)
        return OTHER_ERROR;
    *handle = nullptr;
    QMutexLocker lock(&m_mutex);
    if (index < 0 || index >= m_listed.size())
        return DEVICE_NOT_FOUND;
    const Listed *listed = m_listed.at(index);
    const QString description = QString::fromUtf8(listed->description);
    bool accepted = false;
    for (const QString &part : std::as_const(m_accepted))
        accepted = accepted || description.contains(part, Qt::CaseInsensitive);
    if (!accepted)
        return DEVICE_NOT_OPENED; // another program's adapter: left to ftdi_sio
    ftdi_context *context = ftdi_new();
    if (!context)
        return OTHER_ERROR;
    if (ftdi_usb_open_dev(context, listed->device) < 0 || ftdi_set_baudrate(context, 250000) < 0
        || ftdi_set_line_property(context, BITS_8, STOP_BIT_2, NONE) < 0) {
        ftdi_free(context);
        return DEVICE_NOT_OPENED;
    }
    auto *open = new Open;
    open->context = context;
    open->listed = listed;
    m_open.add(open);
    *handle = open;
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_Close(Handle handle)
{
    QMutexLocker lock(&m_mutex);
    return m_open.close(handle, closeContext) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status LibFtdiBackend::FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    open->readTimeoutMs = int(readMs);
    open->writeTimeoutMs = int(writeMs);
    open->context->usb_write_timeout = int(writeMs);
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_SetLatencyTimer(Handle handle, quint8 ms)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    return ftdi_set_latency_timer(open->context, ms) < 0 ? IO_ERROR : OK;
}

FTDIBackend::Status LibFtdiBackend::FT_Purge(Handle handle, quint32 mask)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    int result = 0;
    if ((mask & PURGE_RX) && (mask & PURGE_TX))
        result = ftdi_tcioflush(open->context);
    else if (mask & PURGE_RX)
        result = ftdi_tciflush(open->context);
    else if (mask & PURGE_TX)
        result = ftdi_tcoflush(open->context);
    return result < 0 ? IO_ERROR : OK;
}

FTDIBackend::Status LibFtdiBackend::FT_SetUSBParameters(Handle handle, quint32 inSize, quint32 outSize)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    if (ftdi_read_data_set_chunksize(open->context, inSize) < 0
        || ftdi_write_data_set_chunksize(open->context, outSize) < 0)
        return IO_ERROR;
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_EE_Read(Handle handle, ProgramData *data)
{
    Open *open = find(handle);
    if (!open || !data)
        return INVALID_HANDLE;
    data->vendorId = open->listed->vendorId;
    data->productId = open->listed->productId;
    Handles::copyText(data->manufacturer, MANUFACTURER_SIZE, open->listed->manufacturer);
    Handles::copyText(data->manufacturerId, MANUFACTURER_ID_SIZE, open->listed->manufacturer.left(2));
    Handles::copyText(data->description, DESCRIPTION_SIZE, open->listed->description);
    Handles::copyText(data->serialNumber, SERIAL_NUMBER_SIZE, open->listed->serial);
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read)
{
    if (read)
        *read = 0;
    Open *open = find(handle);
    if (!open || !buffer || !read)
        return INVALID_HANDLE;
    if (ftdi_read_eeprom(open->context) < 0)
        return IO_ERROR;
    unsigned char image[256] = {};
    if (ftdi_get_eeprom_buf(open->context, image, sizeof image) < 0)
        return IO_ERROR;
    int offset;
    {
        QMutexLocker lock(&m_mutex);
        offset = m_userAreaOffset;
    }
    if (offset < 0 || offset + int(length) > int(sizeof image))
        return IO_ERROR;
    std::memcpy(buffer, image + offset, length);
    *read = length;
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_ResetDevice(Handle handle)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    return ftdi_usb_reset(open->context) < 0 ? IO_ERROR : OK;
}

FTDIBackend::Status LibFtdiBackend::FT_ResetPort(Handle handle)
{
    return FT_ResetDevice(handle);
}

FTDIBackend::Status LibFtdiBackend::FT_CyclePort(Handle handle)
{
    Open *open = find(handle);
    if (!open)
        return INVALID_HANDLE;
    libusb_device_handle *usb = open->context->usb_dev;
    return usb && libusb_reset_device(usb) == 0 ? OK : IO_ERROR;
}

FTDIBackend::Status LibFtdiBackend::FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read)
{
    if (read)
        *read = 0;
    Open *open = find(handle);
    if (!open || !read)
        return INVALID_HANDLE;
    auto *out = static_cast<unsigned char *>(buffer);
    QElapsedTimer timer;
    timer.start();
    const int timeout = open->readTimeoutMs.load();
    while (*read < length) {
        const int n = ftdi_read_data(open->context, out + *read, int(length - *read));
        if (n < 0)
            return IO_ERROR;
        *read += quint32(n);
        if (*read >= length || timer.elapsed() >= timeout)
            break;
        if (n == 0)
            QThread::usleep(500);
    }
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written)
{
    if (written)
        *written = 0;
    Open *open = find(handle);
    if (!open || !written)
        return INVALID_HANDLE;
    const int n = ftdi_write_data(open->context, static_cast<const unsigned char *>(buffer), int(length));
    if (n < 0)
        return IO_ERROR;
    *written = quint32(n);
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_GetDriverVersion(Handle handle, quint32 *version)
{
    if (!find(handle) || !version)
        return INVALID_HANDLE;
    *version = 0; // the kernel side is libusb, which has no driver version of its own
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_GetLibraryVersion(quint32 *version)
{
    if (!version)
        return OTHER_ERROR;
    const ftdi_version_info info = ftdi_get_library_version();
    *version = (quint32(info.major & 0xFF) << 16) | (quint32(info.minor & 0xFF) << 8) | quint32(info.micro & 0xFF);
    return OK;
}
