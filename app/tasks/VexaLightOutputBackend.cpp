/*
 * Passes light output on to two singletons and device type lookups to a third. The network calls
 * go to VexaLightDataInterface with their arguments unchanged, and its results come straight back.
 * The USB calls go to USBInterface and return nothing, so a caller gets no success flag from them.
 * No state is kept here between calls; whatever they share lives in the singletons.
 */
#include "VexaLightOutputBackend.h"

#include "USBInterface.h"

#include "dictionary/DeviceDictionary.h"
#include "network/VexaLightDataInterface.h"

bool VexaLightOutputBackend::sendDMXLightData(const QString &address, const QByteArray &frame, quint8 flags,
                                              quint8 port, quint16 timerValue, quint32 universe)
{
    return VexaLightDataInterface::getInstance()->sendDMXLightData(address, frame, flags, port, timerValue, universe);
}

bool VexaLightOutputBackend::sendPortOutLightData(const QString &address, quint8 port, const QByteArray &frame,
                                                  quint8 priority, bool first, bool second, bool third)
{
    return VexaLightDataInterface::getInstance()->sendPortOutLightData(address, port, frame, priority, first, second,
                                                                       third);
}

// Six arguments pick this overload and seven the one above, so giving either a default argument
// could make calls ambiguous.
bool VexaLightOutputBackend::sendPortOutLightData(const QString &address, quint32 universe, quint8 port, quint16 flags,
                                                  quint16 startCode, const QByteArray &frame)
{
    return VexaLightDataInterface::getInstance()->sendPortOutLightData(address, universe, port, flags, startCode,
                                                                       frame);
}

QList<bool> VexaLightOutputBackend::sendPortOutFrames(const QList<VexaLightDataInterface::PortOutFrame> &frames)
{
    return VexaLightDataInterface::getInstance()->sendPortOutLightData(frames);
}

bool VexaLightOutputBackend::identifyLight(const QString &address, const QString &serialNumber, bool on,
                                           bool useHighlight)
{
    return VexaLightDataInterface::getInstance()->identifyLight(address, serialNumber, on, useHighlight);
}

void VexaLightOutputBackend::usbSendBufferByPortIndex(quint64 serialNumber, int portIndex, quint32 startCode,
                                                      const QByteArray &frame, int length)
{
    // qMin keeps the read inside the array: a length of 512 with a 100-byte frame passes 100, and
    // a length of 24 passes 24. The pointer is borrowed from frame, so it holds good only while
    // frame lives unchanged.
    USBInterface::getInstance()->sendBufferByPortIndex(serialNumber, portIndex, startCode,
                                                       reinterpret_cast<const quint8 *>(frame.constData()),
                                                       qMin(length, int(frame.size())));
}

void VexaLightOutputBackend::usbLivePlay(quint64 serialNumber, int port, const QByteArray &frame, int length)
{
    USBInterface::getInstance()->livePlay(serialNumber, port, reinterpret_cast<const quint8 *>(frame.constData()),
                                          qMin(length, int(frame.size())));
}

void VexaLightOutputBackend::usbIdentifyLight(quint64 serialNumber, int port, quint64 fixture, bool on)
{
    USBInterface::getInstance()->identifyLight(serialNumber, port, fixture, on);
}

int VexaLightOutputBackend::deviceType(quint64 serialNumber)
{
    return int(DeviceDictionary::getInstance()->getDeviceType(serialNumber));
}
