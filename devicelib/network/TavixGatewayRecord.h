#pragma once

#include "network/TavixRecord.h"

#include <QMap>
#include <QString>

// A gateway as its mDNS answer announced it.
struct TavixGatewayRecord : TavixRecord
{
    // Every DNS property but "name" and "Serial number".
    QMap<QString, QString> properties;
};
