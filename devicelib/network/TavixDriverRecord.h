#pragma once

#include "network/TavixRecord.h"

#include <QString>

// One DALI driver on a gateway channel; name "DALI Ballast <channel>".
struct TavixDriverRecord : TavixRecord
{
    quint8 channel = 0;
    quint8 shortAddress = 0;
};
