#pragma once

#include "network/VexaLightDataInterface.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// What the light-output task sends through: the Vexa light-data sender, the
// USB interface and the device dictionary's device type. Called from the
// light task's thread. Tests install a recording one with setInstance.
class LightOutputBackend
{
public:
    // The installed backend, or the library-backed one made on first use.
    static LightOutputBackend *instance();
    // Installs a backend (not owned); null goes back to the library-backed one.
    static void setInstance(LightOutputBackend *backend);

    virtual ~LightOutputBackend();

    virtual bool sendDMXLightData(const QString &address, const QByteArray &frame, quint8 flags, quint8 port,
                                  quint16 timerValue, quint32 universe) = 0;
    // The short form: universe 0xFFFFFFFF, flags from the priority and switches.
    virtual bool sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame, quint8 priority,
                                      bool first, bool second, bool third) = 0;
    virtual bool sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags,
                                      quint16 startCode, const QByteArray &frame) = 0;
    // Port-out frames of one tick in one call, result i for frame i. The
    // default sends them one by one by the full form.
    virtual QList<bool> sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames);
    virtual bool identifyLight(const QString &address, const QString &serialNumber, bool on, bool useHighlight) = 0;
    virtual void usbSendBufferByPortIndex(quint64 serialNumber, int portIndex, quint32 startCode,
                                          const QByteArray &frame, int length) = 0;
    virtual void usbLivePlay(quint64 serialNumber, int port, const QByteArray &frame, int length) = 0;
    virtual void usbIdentifyLight(quint64 serialNumber, int port, quint64 fixture, bool on) = 0;
    // The dictionary's device type of a fixture serial number (0 unknown).
    virtual int deviceType(quint64 serialNumber) = 0;
};
