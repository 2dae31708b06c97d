#pragma once

#include "USBDevice.h"

#include <QByteArray>
#include <QList>

// A USB device whose frames are recorded instead of sent.
class RecordingDevice : public USBDevice
{
    Q_OBJECT

public:
    struct Frame
    {
        int port;
        unsigned int startCode;
        QByteArray data;
    };

    explicit RecordingDevice(DeviceType type = BRIDGELET_PRO)
        : USBDevice(type)
    {
    }

    bool livePlay(quint8, const quint8 *, int) override { return true; }

    QList<Frame> frames;
    QList<bool> results; // answers of the next sends, true when empty

public slots:
    bool sendBufferByPortIndex(int portIndex, unsigned int startCode, const uchar *buffer, int length) override
    {
        frames.append({portIndex, startCode, QByteArray(reinterpret_cast<const char *>(buffer), length)});
        return results.isEmpty() ? true : results.takeFirst();
    }
};
