#pragma once

#include "protocol/VexaRdmMessage.h"

// RDM GET reply (type 0x0304, version 3).
class VexaRdmGetReply : public VexaRdmMessage
{
public:
    VexaRdmGetReply(quint32 sequenceNumber, const QString &sourceUid, const QString &destinationUid,
                    quint16 parameterId, const QByteArray &parameterData, quint8 responseType);
    explicit VexaRdmGetReply(const QByteArray &bytes);
    ~VexaRdmGetReply() override;

    QByteArray getValue() const { return getParameterData(); }
    quint8 getResponseType() const { return getRdmMessage().getResponseType(); }
    quint16 getNackReason() const { return getRdmMessage().getResponseTypeDetail(); }
    // Response type 0 (ACK).
    bool isAckMsg() const;
    // Response type 1 (ACK_TIMER).
    bool isAckTimer() const;
    // response type 2 (NACK_REASON).
    bool isNAckMsg() const;
    // The parameter data as user text, chosen by parameter id.
    QString toUserFormat() const;
};
