#pragma once

#include <QtGlobal>

// Kind of a supply port, as the devices and map files give it. Ports of
// types 1 and 2 are the other kinds a device reports; any type not named
// here but 1 is stored as 2.
enum DataSupplyPortTypeEnum : quint8 {
    PORT_TYPE_NODALIC = 3, // the maker's LED nodes, start code 0xFFF0
    PORT_TYPE_SACN = 6,
    PORT_TYPE_ARTNET = 7,
};
