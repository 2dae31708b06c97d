#pragma once

#include "FTDIHandleBackend.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>

// Real FTDI devices through libftdi1.
//
// Listing reads each matching device's USB strings without claiming it, so
// the kernel's ftdi_sio driver keeps every adapter whose description names
// none of `acceptedDescriptions`; only accepted ones are opened (libftdi then
// detaches ftdi_sio from them). Reads wait out the read time-out, as the
// callers' byte-wise reads expect (libftdi itself returns at once).
class LibFtdiBackend : public FTDIHandleBackend
{
public:
    LibFtdiBackend();
    ~LibFtdiBackend() override;

    // The USB vendor and product ids looked for (default 0403:6001, 0403:6010,
    // 0403:6014).
    void setDeviceIds(const QList<QPair<quint16, quint16>> &ids);
    // Case-insensitive parts of a description that make a device ours.
    void setAcceptedDescriptions(const QStringList &parts);
    // Byte offset of the user area inside the EEPROM image.
    void setUserAreaOffset(int offset);

    Status FT_Open(int index, Handle *handle) override;
    Status FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs) override;
    Status FT_SetLatencyTimer(Handle handle, quint8 ms) override;
    Status FT_Purge(Handle handle, quint32 mask) override;
    Status FT_SetUSBParameters(Handle handle, quint32 inSize, quint32 outSize) override;
    Status FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read) override;
    Status FT_ResetDevice(Handle handle) override;
    Status FT_ResetPort(Handle handle) override;
    Status FT_CyclePort(Handle handle) override;
    Status FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read) override;
    Status FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written) override;
    Status FT_GetLibraryVersion(quint32 *version) override;

private:
    struct Listed;
    struct Open;

    Status listDevices(int *count) override;
    Status identify(const Record &record, Identity *identity) override;
    Open *find(Handle handle);
    void clearListing();

    QList<QPair<quint16, quint16>> m_ids;
    QStringList m_accepted;
    int m_userAreaOffset;
    QList<std::shared_ptr<Listed>> m_listed;
};
