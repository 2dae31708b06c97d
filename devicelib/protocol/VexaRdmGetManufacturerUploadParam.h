#pragma once

#include "protocol/VexaRdmGet.h"

// GET of the manufacturer upload parameter (0xA00C): value (u16,
// big-endian), then the selector byte; port id 1.
class VexaRdmGetManufacturerUploadParam : public VexaRdmGet
{
public:
    VexaRdmGetManufacturerUploadParam(quint32 sequenceNumber, const QString &destinationUid, quint8 selector,
                                      quint16 value);
    explicit VexaRdmGetManufacturerUploadParam(const QByteArray &bytes);
    ~VexaRdmGetManufacturerUploadParam() override;

    static constexpr quint16 PARAMETER_ID = 0xA00C;
};
