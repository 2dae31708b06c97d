/*
 * Writes and reads the two-byte opcode that starts a Pharos message.
 */
#include "network/PharosHeader.h"

PharosHeader::PharosHeader(quint16 opCode)
    : m_opCode(opCode)
{
}

PharosHeader::PharosHeader(const QByteArray &bytes)
{
    // Virtual calls from a constructor stop at this class, so only the opcode is read here.
    deserialize(bytes);
}

void PharosHeader::serializeHeader(QDataStream &stream) const
{
    stream << m_opCode;
}

void PharosHeader::deserializeHeader(QDataStream &stream)
{
    m_opCode = 0;
    stream >> m_opCode;
}
