#pragma once

#include "protocol/VexaRdmMessage.h"

// RVR bootload entry (SET 0xF008): the confirmation word, big-endian.
class VexaRdmSetRVRBootloadEntry : public VexaRdmMessage
{
public:
    VexaRdmSetRVRBootloadEntry(quint32 sequenceNumber, const QString &destinationUid);
    explicit VexaRdmSetRVRBootloadEntry(const QByteArray &bytes);
    ~VexaRdmSetRVRBootloadEntry() override;

    static constexpr quint16 PARAMETER_ID = 0xF008;
};
