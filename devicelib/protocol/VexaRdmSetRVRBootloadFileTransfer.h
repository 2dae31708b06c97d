#pragma once

#include "protocol/VexaRdmMessage.h"

// RVR file transfer (SET 0xF004): packet number (u16), block length, block.
class VexaRdmSetRVRBootloadFileTransfer : public VexaRdmMessage
{
public:
    VexaRdmSetRVRBootloadFileTransfer(quint32 sequenceNumber, const QString &destinationUid, quint16 packetNumber,
                                      quint8 blockLength, const QByteArray &block);
    explicit VexaRdmSetRVRBootloadFileTransfer(const QByteArray &bytes);
    ~VexaRdmSetRVRBootloadFileTransfer() override;

    static constexpr quint16 PARAMETER_ID = 0xF004;
};
