#pragma once

#include <QObject>

// One numbered device job (discover, read, write, supply changes, firmware
// update) on a worker thread of its own. The job kinds and device types are
// what callers pass to NetworkActivity::createDeviceControlTask.
class DeviceControlTask : public QObject
{
    Q_OBJECT

public:
    enum DeviceType {
        ALL = 0,
        CONTROLLER = 1,
        HXU = 2,
        FIXTURE = 3,
        USB_FIXTURE = 4
    };
    Q_ENUM(DeviceType)

    enum DeviceControlType {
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

    explicit DeviceControlTask(QObject *parent = nullptr);
};
