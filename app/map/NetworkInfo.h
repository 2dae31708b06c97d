#pragma once

#include <QString>

// The selected network adapter: name, subnet and the adapter's own address.
struct NetworkInfo
{
    QString adapterName;
    QString subnet;
    QString adapterAddress;
};
