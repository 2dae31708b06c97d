#pragma once

#include "FTDIBackend.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class WidgetMessageParser;

// Access to the FTDI driver for the USB layer: wraps the driver calls that
// the devices need into booleans and byte counts, and finds the FTDI-based
// show controllers and DMX widgets. Every wrapper with a handle answers
// false, 0 or an empty result without a driver call when the handle is null.
class FTDIEngine : public QObject
{
    Q_OBJECT

public:
    using Handle = FTDIBackend::Handle;
    enum Kind {
        ShowController = 0,
        Widget = 1,
    };
    using Found = QPair<Handle, int>;

    static FTDIEngine *getInstance();

    // Replaces the driver backend (tests); null restores the default one:
    // the emulated devices named by VEXA_USB_EMULATED when it is set, else
    // libftdi1 when built with it.
    void setBackend(std::unique_ptr<FTDIBackend> backend);
    FTDIBackend *backend() const { return m_backend.get(); }
    // The platform's own backend: libftdi1, or in a build without it an empty
    // emulated one, which the log names once per process.
    static std::unique_ptr<FTDIBackend> platformBackend(bool withLibFtdi);

    QList<Found> discoverDevices();

    bool Open(Handle *handle, int index);
    bool Close(Handle handle);
    bool setTimeouts(Handle handle, unsigned int readMs, unsigned int writeMs);
    bool setLatencyTimer(Handle handle, int ms);
    bool Flush(Handle handle);
    // Drops what has arrived and not been read (FT_Purge of the receive buffer).
    bool purgeReceive(Handle handle);
    int ListDevices();
    bool setUSBParameters(Handle handle, unsigned int inSize, unsigned int outSize);
    // Prepares `data` over the caller's buffers (room for the sizes in
    // FTDIBackend), then reads the EEPROM when the handle is not null.
    bool readAllEEValues(Handle handle, FTDIBackend::ProgramData *data, char *manufacturer, char *manufacturerId,
                         char *description, char *serialNumber);
    bool resetDevice(Handle handle);
    bool resetDevicePort(Handle handle);
    bool CyclePort(Handle handle);
    quint32 EE_UARead(Handle handle);
    int Read(Handle handle, void *buffer, int length);
    int Write(Handle handle, const void *buffer, int length);
    QString getUSBDriverInfo(Handle handle);

    static char *strcathexbyte(char *buffer, int value);
    static char hexchar(int value);

    // Reads widget messages through `parser` until one with `label` is
    // complete; returns its data length copied into `buffer` (at most
    // `capacity`), or -1 when a read ends without one, or the message for
    // that label is oversized or badly ended.
    int receiveWidgetMessage(Handle handle, WidgetMessageParser &parser, quint8 label, quint8 *buffer, int capacity);

private:
    FTDIEngine();
    bool answersAsWidget(Handle handle);

    std::unique_ptr<FTDIBackend> m_backend;
};
