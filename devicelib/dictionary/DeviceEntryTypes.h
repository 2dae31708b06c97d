#pragma once

#include <QObject>

namespace DeviceEntryTypes {
Q_NAMESPACE

// Kinds of device model; the names are the "DeviceType" texts of the
// description files.
enum DeviceType : qint32 {
    UNKNOWN = 0,
    HXU = 1,
    ETHERNET = 2,
    FIXTURE = 3,
    ETHERNET_FIXTURE = 4,
    RDM_FIXTURE = 5,
    RVR_DEVICE = 6,
    RDM_HXU = 7,
    KEYPAD = 8,
    OTHER = 9,
};
Q_ENUM_NS(DeviceType)

} // namespace DeviceEntryTypes
