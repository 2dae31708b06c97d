/*
 * Writes and reads the fixed fields and open-ended payload that start-code frames share. Derived
 * classes fill m_payload, and the body length follows its size.
 */
#include "protocol/VexaStartCodeFrame.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaStartCodeFrame::VexaStartCodeFrame(quint32 sequenceNumber, quint8 startCode)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DMX_OUT, sequenceNumber)
    , m_universe(0xFFFFFFFFu)
    , m_startCode(startCode)
{
}

void VexaStartCodeFrame::serializeBody(QDataStream &stream) const
{
    stream << m_tempIp << m_universe << m_startCode;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaStartCodeFrame::deserializeBody(QDataStream &stream)
{
    stream >> m_tempIp >> m_universe >> m_startCode;
    // No length precedes the payload, so it is everything after the header and the 4 + 4 + 1 fixed
    // bytes; input ending sooner gives an empty payload.
    const qsizetype payloadStart = getHeaderLength() + 9;
    m_payload = getRawBytes().mid(payloadStart);
}

quint32 VexaStartCodeFrame::getBodyLength() const
{
    return 9 + quint32(m_payload.size());
}
