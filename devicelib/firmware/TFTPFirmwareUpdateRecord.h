#pragma once

#include "dictionary/DeviceEntryTypes.h"

#include <QString>

// One device of a TFTP update run.
struct TFTPFirmwareUpdateRecord
{
    QString ipAddress;
    QString serialNumber;
    quint64 serialNumberValue = 0;
    DeviceEntryTypes::DeviceType deviceType = DeviceEntryTypes::UNKNOWN;
    QString deviceName;
    // The word at the model's version location in the firmware file.
    quint32 firmwareVersion = 0;
    // The version the device reported before the transfer, when it did.
    bool versionBeforeKnown = false;
    quint32 versionBefore = 0;
};
