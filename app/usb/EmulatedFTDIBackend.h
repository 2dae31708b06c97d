#pragma once

#include "FTDIBackend.h"
#include "FTDIHandleTable.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>

// FTDI devices emulated over serial lines: each device is a character device
// (one end of a pty pair whose other end a device double serves) with the
// USB description and EEPROM user area that the double stands for.
class EmulatedFTDIBackend : public FTDIBackend
{
public:
    struct Device
    {
        QString path;
        QString description;
        QByteArray userArea; // the EEPROM user-area bytes
    };

    explicit EmulatedFTDIBackend(const QList<Device> &devices = {});
    ~EmulatedFTDIBackend() override;

    // Reads "path|description|user-area hex" entries separated by ';'
    // (the VEXA_USB_EMULATED environment variable uses this form).
    static QList<Device> parseDeviceList(const QString &text);

    void setDevices(const QList<Device> &devices);
    // Reads wait at least this long (a double behind a pty answers later
    // than a widget's UART on a busy machine); 0 keeps the time-outs given.
    void setMinimumReadTimeout(quint32 ms) { m_minimumReadTimeoutMs = ms; }

    Status FT_ListDevices(int *count, quint32 flags) override;
    Status FT_Open(int index, Handle *handle) override;
    Status FT_Close(Handle handle) override;
    Status FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs) override;
    Status FT_SetLatencyTimer(Handle handle, quint8 ms) override;
    Status FT_Purge(Handle handle, quint32 mask) override;
    Status FT_SetUSBParameters(Handle handle, quint32 inSize, quint32 outSize) override;
    Status FT_EE_Read(Handle handle, ProgramData *data) override;
    Status FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read) override;
    Status FT_ResetDevice(Handle handle) override;
    Status FT_ResetPort(Handle handle) override;
    Status FT_CyclePort(Handle handle) override;
    Status FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read) override;
    Status FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written) override;
    Status FT_GetDriverVersion(Handle handle, quint32 *version) override;
    Status FT_GetLibraryVersion(quint32 *version) override;

private:
    struct Open;
    using Handles = FTDIHandleTable<Open>;
    Open *find(Handle handle);
    static void closeLine(Open &open);

    mutable QMutex m_mutex;
    QList<Device> m_devices;
    Handles m_open;
    std::atomic<quint32> m_minimumReadTimeoutMs{0};
};
