#pragma once

#include "FTDIBackend.h"
#include "FTDIHandleTable.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>

// What the FTDI backends share: the lock, the table of open handles, the
// listing and EEPROM calls around the backend's own device list, and the
// calls that need no more than a valid handle. A backend with a USB device
// behind each handle overrides those with its device calls.
class FTDIHandleBackend : public FTDIBackend
{
public:
    ~FTDIHandleBackend() override;

    Status FT_ListDevices(int *count, quint32 flags) override;
    Status FT_Close(Handle handle) override;
    Status FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs) override;
    Status FT_SetLatencyTimer(Handle handle, quint8 ms) override;
    Status FT_SetUSBParameters(Handle handle, quint32 inSize, quint32 outSize) override;
    Status FT_EE_Read(Handle handle, ProgramData *data) override;
    Status FT_ResetDevice(Handle handle) override;
    Status FT_ResetPort(Handle handle) override;
    Status FT_CyclePort(Handle handle) override;
    Status FT_GetDriverVersion(Handle handle, quint32 *version) override;

protected:
    // One open device; the backend's record derives from it and closes its
    // device in its destructor.
    struct Record
    {
        virtual ~Record() = default;
        std::atomic<quint32> readTimeoutMs{1000};
        std::atomic<quint32> writeTimeoutMs{1000};
    };

    // The USB strings and ids FT_EE_Read hands out.
    struct Identity
    {
        quint16 vendorId = 0;
        quint16 productId = 0;
        QByteArray manufacturer;
        QByteArray manufacturerId;
        QByteArray description;
        QByteArray serialNumber;
    };

    explicit FTDIHandleBackend(quint32 driverVersion);

    // Lists the devices anew and counts them; called with the lock held.
    virtual Status listDevices(int *count) = 0;
    // The strings of an open device; called without the lock.
    virtual Status identify(const Record &record, Identity *identity) = 0;

    Record *find(Handle handle);
    // For reads and writes: clears the byte count, then finds the handle;
    // null where either is missing.
    Record *findForTransfer(Handle handle, quint32 *count);
    // Takes `record` into the table and hands it out; the lock is held.
    void adopt(Record *record, Handle *handle);

    QMutex m_mutex;
    FTDIHandleTable<Record> m_open;

private:
    const quint32 m_driverVersion;
};
