/*
 * Answers FTDI driver calls from a table of devices that a test fills in, so code above the
 * backend can run without hardware. Opening a row hands out that row's address as the handle, and
 * later calls find the row again by that address while it is marked open. Reads use up the row's
 * scripted input and writes pile up in its output, where the test can inspect them.
 */
#pragma once

#include "FTDIBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

// An FTDI backend whose devices are table rows: a description, which call
// fails, and the bytes each device answers with. Calls are recorded.
class ScriptedFTDIBackend : public FTDIBackend
{
public:
    struct Device
    {
        QString description;
        // "purge", "usb", "reset" and "cycle" are matched too, "reset" for both the device and the
        // port. Reads, writes and the user area don't consult this field.
        QString failing; // "open", "timeouts", "eeprom", "latency" or empty
        QByteArray input; // what reads return, in order
        QByteArray userArea;
        QByteArray output; // what was written
        bool open = false;
    };

    // Handles point into this list, so fill it before the first open: adding or removing rows
    // later can move them and leave a handle matching nothing.
    QList<Device> devices;
    QStringList calls;
    bool listFails = false;

    Device *device(Handle handle)
    {
        for (Device &d : devices) {
            // Only addresses are compared, so a null or stale handle is never dereferenced.
            if (&d == handle && d.open)
                return &d;
        }
        return nullptr;
    }

    Status FT_ListDevices(int *count, quint32) override
    {
        calls << QStringLiteral("list");
        if (listFails)
            return IO_ERROR;
        *count = int(devices.size());
        return OK;
    }
    Status FT_Open(int index, Handle *handle) override
    {
        // The index must be below devices.size(). A refused open is still recorded, but leaves the
        // handle unwritten.
        calls << QStringLiteral("open %1").arg(index);
        if (devices[index].failing == QLatin1String("open"))
            return DEVICE_NOT_OPENED;
        devices[index].open = true;
        *handle = &devices[index];
        return OK;
    }
    Status FT_Close(Handle handle) override
    {
        Device *d = device(handle);
        // Records the row number, or -1 when the handle isn't open, as on a second close.
        calls << QStringLiteral("close %1").arg(d ? int(d - devices.data()) : -1);
        if (!d)
            return INVALID_HANDLE;
        d->open = false;
        return OK;
    }
    // Returns OK when the call should succeed; a handle that isn't open is reported before the
    // scripted failure.
    Status fails(Handle handle, const char *what)
    {
        Device *d = device(handle);
        if (!d)
            return INVALID_HANDLE;
        return d->failing == QLatin1String(what) ? IO_ERROR : OK;
    }
    Status FT_SetTimeouts(Handle h, quint32, quint32) override { return fails(h, "timeouts"); }
    Status FT_SetLatencyTimer(Handle h, quint8) override { return fails(h, "latency"); }
    Status FT_Purge(Handle h, quint32) override { return fails(h, "purge"); }
    Status FT_SetUSBParameters(Handle h, quint32, quint32) override { return fails(h, "usb"); }
    Status FT_EE_Read(Handle h, ProgramData *data) override
    {
        if (fails(h, "eeprom") != OK)
            return IO_ERROR;
        // The check above also proved the row exists. One byte is kept back for the terminator.
        const QByteArray text = device(h)->description.toUtf8().left(DESCRIPTION_SIZE - 1);
        std::memcpy(data->description, text.constData(), size_t(text.size()));
        data->description[text.size()] = '\0';
        return OK;
    }
    Status FT_EE_UARead(Handle h, quint8 *buffer, quint32 length, quint32 *read) override
    {
        Device *d = device(h);
        // A user area shorter than the request fails outright instead of giving a partial read.
        if (!d || quint32(d->userArea.size()) < length)
            return IO_ERROR;
        std::memcpy(buffer, d->userArea.constData(), length);
        *read = length;
        return OK;
    }
    Status FT_ResetDevice(Handle h) override { return fails(h, "reset"); }
    Status FT_ResetPort(Handle h) override { return fails(h, "reset"); }
    Status FT_CyclePort(Handle h) override { return fails(h, "cycle"); }
    Status FT_Read(Handle h, void *buffer, quint32 length, quint32 *read) override
    {
        calls << QStringLiteral("read");
        Device *d = device(h);
        if (!d)
            return INVALID_HANDLE;
        // With 5 bytes scripted, reads of 3 return 3, then 2, then 0, each with OK and without
        // waiting.
        const quint32 n = qMin(length, quint32(d->input.size()));
        std::memcpy(buffer, d->input.constData(), n);
        d->input.remove(0, n);
        *read = n;
        return OK;
    }
    Status FT_Write(Handle h, const void *buffer, quint32 length, quint32 *written) override
    {
        calls << QStringLiteral("write");
        Device *d = device(h);
        if (!d)
            return INVALID_HANDLE;
        // The whole length is always accepted, so short writes don't occur.
        d->output.append(static_cast<const char *>(buffer), int(length));
        *written = length;
        return OK;
    }
    Status FT_GetDriverVersion(Handle h, quint32 *version) override
    {
        if (!device(h))
            return INVALID_HANDLE;
        *version = 0x00020C18;
        return OK;
    }
    Status FT_GetLibraryVersion(quint32 *version) override
    {
        *version = 0x00010405;
        return OK;
    }
};
