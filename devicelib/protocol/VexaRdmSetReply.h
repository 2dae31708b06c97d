#pragma once

#include "protocol/VexaRdmMessage.h"

// RDM SET reply (type 0x0306, version 3).
class VexaRdmSetReply : public VexaRdmMessage
{
public:
    VexaRdmSetReply(quint32 sequenceNumber, const QString &sourceUid, const QString &destinationUid,
                    quint16 parameterId, const QByteArray &parameterData, quint8 responseType);
    explicit VexaRdmSetReply(const QByteArray &bytes);
    ~VexaRdmSetReply() override;

    QByteArray getValue() const { return getParameterData(); }
    quint8 getResponseType() const { return getRdmMessage().getResponseType(); }
    quint16 getNackReason() const { return getRdmMessage().getResponseTypeDetail(); }
    // Response type 0 (ACK).
    bool isAckMsg() const;
    // Response type 1 (ACK_TIMER).
    bool isAckTimerMsg() const;
    // any response type but ACK.
    bool isNAckMsg() const;
};
