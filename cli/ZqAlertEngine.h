#pragma once

#include "ZqTypes.h"

// Gives a device record its online or offline status and marks it with a
// warning when a property value lies outside its valid values.
class ZqAlertEngine
{
public:
    static constexpr quint32 STATUS_OFFLINE = 0;
    static constexpr quint32 STATUS_ONLINE = 2;
    static constexpr quint32 STATUS_WARNING = 3;

    static void setOnline(zq_device_t *device);
    static void setOffline(zq_device_t *device);
    static void validate(zq_device_t *device);

    static bool isPropertyValid(const zq_device_property_t &property);

private:
    ZqAlertEngine() = delete;
};
