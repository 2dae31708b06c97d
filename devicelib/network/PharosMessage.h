#pragma once

#include "protocol/WireMessage.h"

// Abstract base of the Pharos discovery messages; every number is big-endian.
class PharosMessage : public WireMessage
{
public:
    PharosMessage()
        : WireMessage(QDataStream::BigEndian)
    {
    }
};
