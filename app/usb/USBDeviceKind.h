#pragma once

#include "FTDIEngine.h"
#include "USBDevice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One kind of USB device, declared once in all(): how discovery recognises
// it, how its device object is built and its device name.
//
// An FTDI kind is named by parts of the USB description; the first row
// whose part the description contains, ignoring case, takes the device. A
// serial-port kind lists its own ports and builds its device on one of them.
struct USBDeviceKind
{
    DeviceType type;
    QString name;
    // FTDI kinds: the kind number FTDIEngine::discoverDevices reports, the
    // description parts and whether the device must first answer the widget
    // serial-number request. The number is -1 for a serial-port kind.
    int ftdiKind = -1;
    QStringList descriptions;
    bool answersAsWidget = false;
    std::unique_ptr<USBDevice> (*fromHandle)(FTDIEngine::Handle handle) = nullptr;
    // Serial-port kinds: the ports that may carry one, and the device on a
    // port, null when it does not connect.
    QStringList (*ports)() = nullptr;
    std::unique_ptr<USBDevice> (*fromPort)(const QString &portName) = nullptr;
    // DMX ports of one device, and whether fixtures behind it can be
    // discovered (RDM).
    quint8 portCount = 1;
    bool discoversFixtures = false;

    static const QList<USBDeviceKind> &all();
    static const USBDeviceKind *byType(int type);
    static const USBDeviceKind *byFtdiKind(int ftdiKind);
    // The row of this device name (as the dictionary or discovery gives it).
    static const USBDeviceKind *byName(const QString &name);
    // Every FTDI description part, in the table's order.
    static QStringList ftdiDescriptions();
};
