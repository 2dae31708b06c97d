#pragma once

#include "protocol/VexaRdmMessage.h"

// RVR serial-number list (SET 0xF000): packet index, count, then per
// serial number its bits 32..47 (u16) and 0..31 (u32), big-endian.
class VexaRdmSetRVRBootloadSNList : public VexaRdmMessage
{
public:
    VexaRdmSetRVRBootloadSNList(quint32 sequenceNumber, const QString &destinationUid, quint8 packetIndex,
                                quint8 serialCount, const QList<QString> &serialNumbers);
    explicit VexaRdmSetRVRBootloadSNList(const QByteArray &bytes);
    ~VexaRdmSetRVRBootloadSNList() override;

    static constexpr quint16 PARAMETER_ID = 0xF000;
};
