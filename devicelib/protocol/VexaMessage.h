#pragma once

#include "protocol/WireMessage.h"

// Abstract base of every Vexa protocol message; every number is little-endian.
class VexaMessage : public WireMessage
{
public:
    VexaMessage()
        : WireMessage(QDataStream::LittleEndian)
    {
    }
};
