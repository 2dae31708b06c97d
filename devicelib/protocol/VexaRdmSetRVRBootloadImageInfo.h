#pragma once

#include "protocol/VexaRdmMessage.h"

// RVR image information (SET 0xF003): image size, CRC, build number and SFT
// number, each u64 big-endian (32 bytes).
class VexaRdmSetRVRBootloadImageInfo : public VexaRdmMessage
{
public:
    VexaRdmSetRVRBootloadImageInfo(quint32 sequenceNumber, const QString &destinationUid, quint64 imageSize,
                                   quint64 crc, quint64 buildNumber, quint64 sftNumber);
    explicit VexaRdmSetRVRBootloadImageInfo(const QByteArray &bytes);
    ~VexaRdmSetRVRBootloadImageInfo() override;

    static constexpr quint16 PARAMETER_ID = 0xF003;
};
