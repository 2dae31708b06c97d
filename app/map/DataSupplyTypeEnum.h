#pragma once

#include <QtGlobal>

// Kind of a supply. Inside a supply 6 and 7 behave like 2; whether a port
// sends sACN or Art-Net is its port type's business.
enum DataSupplyTypeEnum : qint32 {
    DATASUPPLY_VEXA_IP = 2,
    DATASUPPLY_VEXA_BROADCAST = 3,
    DATASUPPLY_SACN = 6,
    DATASUPPLY_NETWORK_OUTPUT = 7,
    DATASUPPLY_USB = 8
};
