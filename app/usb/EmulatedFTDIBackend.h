#pragma once

#include "FTDIHandleBackend.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

// FTDI devices emulated over serial lines: each device is a character device
// (one end of a pty pair whose other end a device double serves) with the
// USB description and EEPROM user area that the double stands for.
class EmulatedFTDIBackend : public FTDIHandleBackend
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

    Status FT_Open(int index, Handle *handle) override;
    Status FT_Purge(Handle handle, quint32 mask) override;
    Status FT_EE_UARead(Handle handle, quint8 *buffer, quint32 length, quint32 *read) override;
    Status FT_Read(Handle handle, void *buffer, quint32 length, quint32 *read) override;
    Status FT_Write(Handle handle, const void *buffer, quint32 length, quint32 *written) override;
    Status FT_GetLibraryVersion(quint32 *version) override;

private:
    struct Open;

    Status listDevices(int *count) override;
    Status identify(const Record &record, Identity *identity) override;

    QList<Device> m_devices;
    std::atomic<quint32> m_minimumReadTimeoutMs{0};
};
