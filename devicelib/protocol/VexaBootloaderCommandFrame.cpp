/*
 * Builds the body shared by bootloader commands that carry no page data. The constructor lays
 * serial number and command into the payload and completes it with a checksum; serializeBody then
 * writes nine bytes of DMX-out fields and the 265 payload bytes. Derived classes choose the
 * command code.
 */
#include "protocol/VexaBootloaderCommandFrame.h"

#include "protocol/VexaBootloaderChecksum.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBootloaderCommandFrame::VexaBootloaderCommandFrame(quint32 sequenceNumber, quint32 serialNumber, quint8 command,
                                                       quint16 version)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, VexaMessageType::DMX_OUT, sequenceNumber)
    , m_serialNumber(serialNumber)
    , m_command(command)
    , m_payload(PAYLOAD_SIZE, '\0')
{
    m_payload[0] = char(serialNumber >> 24);
    m_payload[1] = char(serialNumber >> 16);
    m_payload[2] = char(serialNumber >> 8);
    m_payload[3] = char(serialNumber);
    m_payload[4] = char(m_command);
    // Must come after the payload bytes are set, as it sums them: serial number 1 with command 3
    // sums to 4 and stores 0xFFFC.
    calculateCheckSum();
}

quint16 VexaBootloaderCommandFrame::calculateCheckSum()
{
    return VexaBootloaderChecksum::store(m_payload);
}

void VexaBootloaderCommandFrame::serializeBody(QDataStream &stream) const
{
    stream << m_port << m_flags << m_timerVal << m_universe << m_startCode;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaBootloaderCommandFrame::deserializeBody(QDataStream &stream)
{
    stream >> m_port >> m_flags >> m_timerVal >> m_universe >> m_startCode;
    // Limited by both the payload size and the bytes left, so a short body replaces only the
    // leading payload bytes.
    const int wanted = int(qMin<qint64>(m_payload.size(), VexaWire::bytesLeft(stream)));
    if (wanted > 0)
        stream.readRawData(m_payload.data(), wanted);
}
