#pragma once

#include "protocol/VexaRdmSet.h"

// SET of the manufacturer upload parameter (0xA00C): value (u16,
// big-endian), then the selector byte; port id 1.
class VexaRdmSetManufacturerUploadParam : public VexaRdmSet
{
public:
    VexaRdmSetManufacturerUploadParam(quint32 sequenceNumber, const QString &destinationUid, quint8 selector,
                                      quint16 value);
    explicit VexaRdmSetManufacturerUploadParam(const QByteArray &bytes);
    ~VexaRdmSetManufacturerUploadParam() override;

    static constexpr quint16 PARAMETER_ID = 0xA00C;
};
