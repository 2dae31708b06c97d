#pragma once

#include <QtGlobal>

// Firmware-update method of a device; each value selects one update class.
enum class FirmwareUpdateType : qint32 {
    NONE = 0,
    ZQDMX = 1,
    PATHWAY2 = 2,
    TFTP = 3,
    RVR = 4,
};

// Format of a model's firmware image files.
enum class FirmwareFileType : qint32 {
    NONE = 0,
    BIN = 1,
    HEX = 2,
    UU = 3,
};
