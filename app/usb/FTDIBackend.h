#pragma once

#include <QtGlobal>

// The FTDI driver calls the USB layer makes, shaped like the D2XX library:
// each returns a status (0 = success) and fills its out arguments. Handles
// are opaque; null is no device. Backends: libftdi1 for real widgets, and an
// emulated one (serial lines, for example pty pairs) for tests.
class FTDIBackend
{
public:
    using Handle = void *;
    using Status = quint32;

    static constexpr Status OK = 0;
    static constexpr Status INVALID_HANDLE = 1;
    static constexpr Status DEVICE_NOT_FOUND = 2;
    static constexpr Status DEVICE_NOT_OPENED = 3;
    static constexpr Status IO_ERROR = 4;
    static constexpr Status OTHER_ERROR = 18;

    static constexpr quint32 LIST_NUMBER_ONLY = 0x80000000u;
    static constexpr quint32 PURGE_RX = 1;
    static constexpr quint32 PURGE_TX = 2;

    // The EEPROM program-data record, as prepared for a read: the caller
    // owns the text buffers, which a read fills with NUL-terminated texts.
    struct ProgramData
    {
        quint32 signature1 = 0x00000000u;
        quint32 signature2 = 0xFFFFFFFFu;
        quint32 version = 2;
        quint16 vendorId = 0;
        quint16 productId = 0;
        char *manufacturer = nullptr;
        char *manufacturerId = nullptr;
        char *description = nullptr;
        char *serialNumber = nullptr;
    };
    static constexpr int MANUFACTURER_SIZE = 32;
    static constexpr int MANUFACTURER_ID_SIZE = 16;
    static constexpr int DESCRIPTION_SIZE = 64;
    static constexpr int SERIAL_NUMBER_SIZE = 16;

    virtual ~FTDIBackend() = default;

    virtual Status FT_ListDevices(int *count, quint32 flags) = 0;
    virtual Status FT_Open(int index, Handle *handle) = 0;
    virtual Status FT_Close(Handle handle) = 0;
    virtual Status FT_SetTimeouts(Handle handle, quint32 readMs, quint32 writeMs) = 0;
    virtual Status FT_SetLatencyTimer(Handle handle, quint8 ms) = 0;
    virtual Status FT_Purge(Handle handle, quint32 mask) = 0;
    virtual Status FT_SetUSBParameters(Handle handle, quint32 inSize, quint32 outSize) = 0;
    virtual Status FT_EE_Read(Handle handle, ProgramData *data) = 0;
    virtual Status FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read) = 0;
    virtual Status FT_ResetDevice(Handle handle) = 0;
    virtual Status FT_ResetPort(Handle handle) = 0;
    virtual Status FT_CyclePort(Handle handle) = 0;
    // Waits up to the read time-out for `length` bytes.
    virtual Status FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read) = 0;
    virtual Status FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written) = 0;
    virtual Status FT_GetDriverVersion(Handle handle, quint32 *version) = 0;
    virtual Status FT_GetLibraryVersion(quint32 *version) = 0;
};
