#pragma once

#include "protocol/VexaRdmMessage.h"

// RDM SET request (type 0x0305, version 3) from this controller's UID.
class VexaRdmSet : public VexaRdmMessage
{
public:
    VexaRdmSet(quint32 sequenceNumber, const QString &destinationUid, quint16 parameterId,
               const QByteArray &parameterData, quint8 portId);
    explicit VexaRdmSet(const QByteArray &bytes);
    ~VexaRdmSet() override;
};
