#pragma once

#include <QObject>

// The device types and job kinds of a device task. Callers that only name
// them include this header instead of the task's, which brings the map
// model's supply and light with it.
class DeviceControlTaskTypes
{
    Q_GADGET

public:
    enum DeviceType : int {
        ALL = 0,
        CONTROLLER = 1,
        HXU = 2,
        FIXTURE = 3,
        USB_FIXTURE = 4
    };
    Q_ENUM(DeviceType)

    enum DeviceControlType : int {
        DISCOVER = 0,
        DISCOVER_AND_READ = 1,
        READ = 2,
        WRITE = 3,
        WRITE_DATASUPPLY_NAME = 4,
        WRITE_DATASUPPLY_IPADDRESS = 5,
        WRITE_DATASUPPLY_UNIVERSE = 6,
        WRITE_DMX_ADDRESS = 7,
        FIRMWARE_UPDATE = 8
    };
    Q_ENUM(DeviceControlType)
};
