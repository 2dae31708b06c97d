#pragma once

#include "protocol/WireMessage.h"

// Base of the TFTP (RFC 1350) messages; every number is big-endian.
class TFTPMessage : public WireMessage
{
public:
    TFTPMessage()
        : WireMessage(QDataStream::BigEndian)
    {
    }
};
