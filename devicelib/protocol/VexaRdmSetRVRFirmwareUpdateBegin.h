#pragma once

#include "protocol/VexaRdmMessage.h"

// RVR firmware update begin (SET 0xF006): no parameter data.
class VexaRdmSetRVRFirmwareUpdateBegin : public VexaRdmMessage
{
public:
    VexaRdmSetRVRFirmwareUpdateBegin(quint32 sequenceNumber, const QString &destinationUid);
    explicit VexaRdmSetRVRFirmwareUpdateBegin(const QByteArray &bytes);
    ~VexaRdmSetRVRFirmwareUpdateBegin() override;

    static constexpr quint16 PARAMETER_ID = 0xF006;
};
