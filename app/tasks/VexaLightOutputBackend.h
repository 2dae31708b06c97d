/*
 * Lets the light-output task send frames over the network or USB through one abstract base.
 * Network calls name the target by address string and report success as a bool or a list of them,
 * while the USB calls name it by 64-bit serial number and return nothing. The class declares no
 * data members, so an instance carries nothing from one call to the next.
 */
#pragma once

#include "LightOutputBackend.h"

// The light-output task's backend over VexaLightDataInterface, USBInterface
// and DeviceDictionary.
class VexaLightOutputBackend : public LightOutputBackend
{
public:
    bool sendDMXLightData(const QString &address, const QByteArray &frame, quint8 flags, quint8 port,
                          quint16 timerValue, quint32 universe) override;
    bool sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame, quint8 priority, bool first,
                              bool second, bool third) override;
    bool sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              const QByteArray &frame) override;
    QList<bool> sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames) override;
    bool identifyLight(const QString &address, const QString &serialNumber, bool on, bool useHighlight) override;
    // length is an upper bound: fewer bytes go out when frame is shorter.
    void usbSendBufferByPortIndex(quint64 serialNumber, int portIndex, quint32 startCode, const QByteArray &frame,
                                  int length) override;
    void usbLivePlay(quint64 serialNumber, int port, const QByteArray &frame, int length) override;
    void usbIdentifyLight(quint64 serialNumber, int port, quint64 fixture, bool on) override;
    int deviceType(quint64 serialNumber) override;
};
