/*
 * Writes and reads the body of a discover request, two 16-bit words after the opcode.
 */
#include "network/PharosDiscover.h"

PharosDiscover::PharosDiscover()
    : PharosHeader(OPCODE_DISCOVER)
{
}

PharosDiscover::PharosDiscover(const QByteArray &bytes)
    : PharosHeader(OPCODE_DISCOVER)
    , m_length(0)
    , m_requestWord(0)
{
    deserialize(bytes);
}

void PharosDiscover::serializeBody(QDataStream &stream) const
{
    stream << m_length << m_requestWord;
}

void PharosDiscover::deserializeBody(QDataStream &stream)
{
    // Cleared first, so a body that is cut short leaves 0 and not the values of an earlier read.
    m_length = 0;
    m_requestWord = 0;
    stream >> m_length >> m_requestWord;
}

QString PharosDiscover::dumpBody() const
{
    return QStringLiteral("PharosDiscover length %1 request 0x%2")
        .arg(m_length)
        .arg(m_requestWord, 4, 16, QLatin1Char('0'));
}
