#pragma once

#include <QtGlobal>

// Relay state of one supply, as the map model's relay queries report it.
struct RelayMode
{
    bool relayMode = false;
    quint64 uid = 0;
    bool supported = false;
};
