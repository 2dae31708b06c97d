#pragma once

#include "protocol/VexaRdmMessage.h"

// RDM GET request (type 0x0303, version 3) from this controller's UID.
class VexaRdmGet : public VexaRdmMessage
{
public:
    VexaRdmGet(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
               const QByteArray &parameterData, quint8 portId);
    explicit VexaRdmGet(const QByteArray &bytes);
    ~VexaRdmGet() override;
};
