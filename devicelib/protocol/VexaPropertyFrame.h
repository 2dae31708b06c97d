/*
 * Gives property frames a common body, while the derived class picks the message type and uses the
 * protected value as it needs. Construction is open to derived classes only.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Base of the property frames: address, pad, 32-bit value.
class VexaPropertyFrame : public VexaHeader
{
public:
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;

    quint16 getAddress() const { return m_address; }

protected:
    VexaPropertyFrame() = default;
    // Protocol version 1.
    VexaPropertyFrame(quint16 messageType, quint32 sequenceNumber, quint16 address, quint32 value);

    quint16 m_address = 0;
    quint16 m_pad = 0;
    quint32 m_value = 0;
};
