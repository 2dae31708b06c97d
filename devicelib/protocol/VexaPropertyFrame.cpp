/*
 * Writes and reads the eight-byte body shared by the property frames. Both stream methods must
 * keep the same field order and widths: 2 + 2 + 4 bytes.
 */
#include "protocol/VexaPropertyFrame.h"

#include "protocol/VexaWire.h"

VexaPropertyFrame::VexaPropertyFrame(quint16 messageType, quint32 sequenceNumber, quint16 address, quint32 value)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, messageType, sequenceNumber)
    , m_address(address)
    , m_value(value)
{
}

void VexaPropertyFrame::serializeBody(QDataStream &stream) const
{
    stream << m_address << m_pad << m_value;
}

void VexaPropertyFrame::deserializeBody(QDataStream &stream)
{
    stream >> m_address >> m_pad >> m_value;
}

quint32 VexaPropertyFrame::getBodyLength() const
{
    return 8;
}
