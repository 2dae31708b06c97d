#pragma once

#include "network/NetworkInterfaceInfo.h"

#include <QList>

// Lists the host's network interfaces. The default lists the platform's;
// tests derive and return a fixed list.
class NetworkInterfaceLister
{
public:
    virtual ~NetworkInterfaceLister() = default;
    virtual QList<NetworkInterfaceInfo> interfaces() const;

    static QList<NetworkInterfaceInfo> systemInterfaces();
};
