/*
 * Drives real FTDI devices through libftdi1. listDevices() collects the devices with known USB ids
 * and reads their strings without opening them for use; FT_Open() then takes an index into that
 * list, checks the description and sets the line up for DMX. Each open device has its own
 * ftdi_context in an Open record, which the base's table owns and deletes on close. m_mutex guards
 * the list, the settings and the table, while transfers run without it.
 */
#include "LibFtdiBackend.h"

#include "USBDeviceKind.h"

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
    // Gives back the reference that listDevices() took.
    ~Listed() { libusb_unref_device(device); }
    libusb_device *device = nullptr;
    QByteArray manufacturer;
    QByteArray description;
    QByteArray serial;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

struct LibFtdiBackend::Open : Record
{
    // Runs when the table deletes the record. The listed entry is released after this body, so the
    // USB device is closed before its reference can go.
    ~Open() override
    {
        ftdi_usb_close(context);
        ftdi_free(context);
    }
    ftdi_context *context = nullptr;
    std::shared_ptr<const Listed> listed; // outlives a new listing while open
};

LibFtdiBackend::LibFtdiBackend()
    : FTDIHandleBackend(0) // the kernel side is libusb, which has no driver version of its own
    , m_ids{{0x0403, 0x6001}, {0x0403, 0x6010}, {0x0403, 0x6014}}
    , m_accepted(USBDeviceKind::ftdiDescriptions())
    , m_userAreaOffset(DEFAULT_USER_AREA_OFFSET)
{
}

LibFtdiBackend::~LibFtdiBackend()
{
    QMutexLocker lock(&m_mutex);
    m_open.closeAll();
    clearListing();
}

// Takes effect at the next listing; the present list and open handles stay as they are.
void LibFtdiBackend::setDeviceIds(const QList<QPair<quint16, quint16>> &ids)
{
    QMutexLocker lock(&m_mutex);
    m_ids = ids;
}

// Checked in FT_Open(), so it applies to the present list without a new listing.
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

// Called with m_mutex held, or it could change the list while FT_Open() reads it. Entries of open
// devices survive through their own shared pointer.
void LibFtdiBackend::clearListing()
{
    m_listed.clear();
}

LibFtdiBackend::Open *LibFtdiBackend::find(Handle handle)
{
    // The cast holds because FT_Open() adopts Open records only; null stays null.
    return static_cast<Open *>(FTDIHandleBackend::find(handle));
}

FTDIBackend::Status LibFtdiBackend::listDevices(int *count)
{
    // The old list goes first, so a failure below leaves no devices to open and earlier indices
    // lose their meaning.
    clearListing();
    ftdi_context *context = ftdi_new();
    if (!context)
        return OTHER_ERROR;
    for (const auto &id : std::as_const(m_ids)) {
        ftdi_device_list *list = nullptr;
        // An id whose search fails is passed over, and the other ids are still tried.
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
            auto listed = std::make_shared<Listed>();
            // ftdi_list_free() drops the references of the search result, so the entry needs its
            // own to keep the device pointer valid.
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
    // Until a listing has been made the list is empty and every index gives DEVICE_NOT_FOUND.
    if (index < 0 || index >= m_listed.size())
        return DEVICE_NOT_FOUND;
    // A copy of the shared pointer, which keeps the entry alive after the list is rebuilt.
    const std::shared_ptr<const Listed> listed = m_listed.at(index);
    const QString description = QString::fromUtf8(listed->description);
    bool accepted = false;
    // One matching part is enough, in any letter case. An empty list accepts no device.
    for (const QString &part : std::as_const(m_accepted))
        accepted = accepted || description.contains(part, Qt::CaseInsensitive);
    if (!accepted)
        return DEVICE_NOT_OPENED; // another program's adapter: left to ftdi_sio
    ftdi_context *context = ftdi_new();
    if (!context)
        return OTHER_ERROR;
    // Sets the DMX line format of 250000 baud, 8 data bits, no parity and 2 stop bits. The tests
    // stop at the first failure, and ftdi_free() also closes a device that was opened before a
    // later step failed.
    if (ftdi_usb_open_dev(context, listed->device) < 0 || ftdi_set_baudrate(context, 250000) < 0
        || ftdi_set_line_property(context, BITS_8, STOP_BIT_2, NONE) < 0) {
        ftdi_free(context);
        return DEVICE_NOT_OPENED;
    }
    auto *open = new Open;
    // The record takes over the context and frees it in its destructor.
    open->context = context;
    open->listed = listed;
    adopt(open, handle);
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs)
{
    const Status status = FTDIHandleBackend::FT_SetTimeouts(handle, readMs, writeMs);
    if (Open *open = find(handle))
        open->context->usb_write_timeout = int(writeMs);
    return status;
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
    // Stays 0 when the mask names neither buffer, which then counts as success with nothing
    // flushed.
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

// Answers from the strings read at listing time, without a USB transfer.
FTDIBackend::Status LibFtdiBackend::identify(const Record &record, Identity *identity)
{
    const Listed *listed = static_cast<const Open &>(record).listed.get();
    identity->vendorId = listed->vendorId;
    identity->productId = listed->productId;
    identity->manufacturer = listed->manufacturer;
    // The id is the first two characters of the manufacturer text, so "ACME" gives "AC".
    identity->manufacturerId = listed->manufacturer.left(2);
    identity->description = listed->description;
    identity->serialNumber = listed->serial;
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read)
{
    if (read)
        *read = 0;
    Open *open = find(handle);
    if (!open || !buffer || !read)
        return INVALID_HANDLE;
    // Reads the chip into the context; the bytes are then copied out from there.
    if (ftdi_read_eeprom(open->context) < 0)
        return IO_ERROR;
    unsigned char image[256] = {};
    if (ftdi_get_eeprom_buf(open->context, image, sizeof image) < 0)
        return IO_ERROR;
    int offset;
    {
        // Taken just for the copy. find() above locks the same non-recursive mutex, so the two
        // must not overlap.
        QMutexLocker lock(&m_mutex);
        offset = m_userAreaOffset;
    }
    // Keeps the copy inside the image. The default offset 154 with 4 bytes ends at 158 and passes;
    // offset 253 would end at 257 and is refused.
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
    // The handle stays open here; FTDIEngine::resetDevice() closes it afterwards.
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
    // libusb also reports an error when the device has to be found anew after the reset, so that
    // case gives IO_ERROR too.
    return usb && libusb_reset_device(usb) == 0 ? OK : IO_ERROR;
}

FTDIBackend::Status LibFtdiBackend::FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read)
{
    const auto *open = static_cast<const Open *>(findForTransfer(handle, read));
    if (!open)
        return INVALID_HANDLE;
    auto *out = static_cast<unsigned char *>(buffer);
    QElapsedTimer timer;
    timer.start();
    // Read once, so a change of the time-out does not affect a read under way.
    const qint64 timeout = open->readTimeoutMs.load();
    // Gathers pieces until the length or the time-out is reached: for 10 bytes, reads of 4, 0 and
    // 6 end with 10. The time is checked after each attempt, so a time-out of 0 still tries once.
    // Running out of time returns OK with a smaller count, which the caller must check.
    while (*read < length) {
        const int n = ftdi_read_data(open->context, out + *read, int(length - *read));
        if (n < 0)
            return IO_ERROR;
        *read += quint32(n);
        if (*read >= length || timer.elapsed() >= timeout)
            break;
        // Nothing had arrived, so a short pause keeps the loop from using up a processor core.
        if (n == 0)
            QThread::usleep(500);
    }
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written)
{
    const auto *open = static_cast<const Open *>(findForTransfer(handle, written));
    if (!open)
        return INVALID_HANDLE;
    // Makes one attempt and reports what was taken, so a short write is still OK and the caller
    // has to compare the count.
    const int n = ftdi_write_data(open->context, static_cast<const unsigned char *>(buffer), int(length));
    if (n < 0)
        return IO_ERROR;
    *written = quint32(n);
    return OK;
}

FTDIBackend::Status LibFtdiBackend::FT_GetLibraryVersion(quint32 *version)
{
    if (!version)
        return OTHER_ERROR;
    // Packs one byte for each part, the layout versionText() prints in hex: 2, 3 and 10 give
    // 0x0002030A, shown as "02.03.0A".
    const ftdi_version_info info = ftdi_get_library_version();
    *version = (quint32(info.major & 0xFF) << 16) | (quint32(info.minor & 0xFF) << 8) | quint32(info.micro & 0xFF);
    return OK;
}
