/*
 * Does the handle bookkeeping for the FTDI backends. A derived backend opens a device and passes
 * its record to adopt(); from then on the record's address is the handle, and calls look it up
 * before they act. Listing and identification go through the virtual listDevices() and identify().
 * One mutex guards the table, but is not held while a found record is used.
 */
#include "FTDIHandleBackend.h"

#include <QMutexLocker>

FTDIHandleBackend::FTDIHandleBackend(quint32 driverVersion)
    : m_driverVersion(driverVersion)
{
}

FTDIHandleBackend::~FTDIHandleBackend() = default;

FTDIHandleBackend::Record *FTDIHandleBackend::find(Handle handle)
{
    // The mutex is not recursive, so find() must not be called with it held. It is released on
    // return, so a handle must not be closed while another thread still uses its record.
    QMutexLocker lock(&m_mutex);
    return m_open.find(handle);
}

FTDIHandleBackend::Record *FTDIHandleBackend::findForTransfer(Handle handle, quint32 *count)
{
    // The count is cleared before the lookup, so a transfer on an unknown handle reports 0 bytes.
    if (!count)
        return nullptr;
    *count = 0;
    return find(handle);
}

void FTDIHandleBackend::adopt(Record *record, Handle *handle)
{
    // The table owns the record from here and deletes it on close.
    m_open.add(record);
    *handle = record;
}

FTDIBackend::Status FTDIHandleBackend::FT_ListDevices(int *count, quint32 flags)
{
    if (!FTDIHandleTable<Record>::isCountRequest(count, flags))
        return OTHER_ERROR;
    QMutexLocker lock(&m_mutex);
    return listDevices(count);
}

FTDIBackend::Status FTDIHandleBackend::FT_Close(Handle handle)
{
    QMutexLocker lock(&m_mutex);
    // Deletes the record under the lock, so a record's destructor must not take m_mutex.
    return m_open.close(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs)
{
    Record *record = find(handle);
    if (!record)
        return INVALID_HANDLE;
    // Both fields are atomic, as transfers read them without the lock.
    record->readTimeoutMs = readMs;
    record->writeTimeoutMs = writeMs;
    return OK;
}

FTDIBackend::Status FTDIHandleBackend::FT_SetLatencyTimer(Handle handle, quint8)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_SetUSBParameters(Handle handle, quint32, quint32)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_EE_Read(Handle handle, ProgramData *data)
{
    const Record *record = find(handle);
    if (!record || !data)
        return INVALID_HANDLE;
    // Filled apart from the caller's record, which stays untouched if identify() fails.
    Identity identity;
    const Status status = identify(*record, &identity);
    if (status != OK)
        return status;
    using Handles = FTDIHandleTable<Record>;
    data->vendorId = identity.vendorId;
    data->productId = identity.productId;
    Handles::copyText(data->manufacturer, MANUFACTURER_SIZE, identity.manufacturer);
    Handles::copyText(data->manufacturerId, MANUFACTURER_ID_SIZE, identity.manufacturerId);
    Handles::copyText(data->description, DESCRIPTION_SIZE, identity.description);
    Handles::copyText(data->serialNumber, SERIAL_NUMBER_SIZE, identity.serialNumber);
    return OK;
}

FTDIBackend::Status FTDIHandleBackend::FT_ResetDevice(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_ResetPort(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_CyclePort(Handle handle)
{
    return find(handle) ? OK : INVALID_HANDLE;
}

FTDIBackend::Status FTDIHandleBackend::FT_GetDriverVersion(Handle handle, quint32 *version)
{
    if (!find(handle) || !version)
        return INVALID_HANDLE;
    *version = m_driverVersion;
    return OK;
}
