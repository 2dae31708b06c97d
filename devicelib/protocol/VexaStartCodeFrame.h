#pragma once

#include "protocol/VexaHeader.h"

// Base of the start-code frames (type 0x0101): temporary IP, universe and
// start code, then the payload up to the end of the message.
class VexaStartCodeFrame : public VexaHeader
{
public:
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;

    quint8 getStartCode() const { return m_startCode; }
    QByteArray getPayload() const { return m_payload; }

protected:
    VexaStartCodeFrame() = default;
    // Protocol version 1, universe FFFFFFFF, empty payload.
    VexaStartCodeFrame(quint32 sequenceNumber, quint8 startCode);

    quint32 m_tempIp = 0;
    quint32 m_universe = 0;
    quint8 m_startCode = 0;
    QByteArray m_payload;
};
