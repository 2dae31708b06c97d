#pragma once

#include <QtGlobal>

// What a supply does with a composed frame.
enum DataSupplyModeEnum : qint32 {
    DATASUPPLY_MODE_LIVE = 0, // frames leave as signals
    DATASUPPLY_MODE_RECORD = 1 // frames are recorded to a file
};
