#pragma once

#include "firmware/TFTPHeader.h"

// Write request for the file "firmware" in mode "netascii".
class TFTPWriteRequest : public TFTPHeader
{
public:
    static const char *const FILE_NAME;
    static const char *const TRANSFER_MODE;

    TFTPWriteRequest();

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
};
