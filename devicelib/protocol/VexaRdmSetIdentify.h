#pragma once

#include "protocol/VexaRdmMessage.h"

// RDM SET of IDENTIFY_DEVICE (0x1000): one byte, 1 on or 0 off; port id 0.
class VexaRdmSetIdentify : public VexaRdmMessage
{
public:
    VexaRdmSetIdentify(quint32 sequenceNumber, const QString &destinationUid, bool on);
    explicit VexaRdmSetIdentify(const QByteArray &bytes);
    ~VexaRdmSetIdentify() override;
};
