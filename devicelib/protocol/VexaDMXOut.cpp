/*
 * Moves DMX data between a buffer and a datagram. The fixed fields come first, and the data
 * follows with no length of its own: serializeBody appends the whole buffer, and deserializeBody
 * takes everything up to the end of the received bytes. The start code is not a separate field but
 * the first byte of the buffer.
 */
#include "protocol/VexaDMXOut.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaDMXOut::VexaDMXOut(quint32 sequenceNumber, quint8 port, quint8 flags, quint16 timerVal, quint32 universe,
                       const QByteArray &dmxBuffer)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DMX_OUT, sequenceNumber)
    , m_port(port)
    , m_flags(flags)
    , m_timerVal(timerVal)
    , m_universe(universe)
    , m_dmxBuffer(dmxBuffer)
{
}

VexaDMXOut::VexaDMXOut(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaDMXOut::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("DMX Port : "), int(m_port));
    object.insert(QStringLiteral("DMX Flags : "), getFlags());
    object.insert(QStringLiteral("DMX Timer Value : "), getTimerVal());
    object.insert(QStringLiteral("DMX Uni : "), getUni());
    return object;
}

void VexaDMXOut::serializeBody(QDataStream &stream) const
{
    stream << m_port << m_flags << m_timerVal << m_universe;
    if (stream.writeRawData(m_dmxBuffer.constData(), int(m_dmxBuffer.size())) != m_dmxBuffer.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaDMXOut::deserializeBody(QDataStream &stream)
{
    stream >> m_port >> m_flags >> m_timerVal >> m_universe;
    // getBodyLength covers the fixed fields only, 1 + 1 + 2 + 4 = 8 bytes, so that this sum points
    // at the first data byte; counting the data there would break this offset.
    const qsizetype dataStart = getHeaderLength() + getBodyLength();
    // Taken from the raw bytes, so the stream itself stays just after the fixed fields; mid gives
    // an empty buffer when no data follows.
    m_dmxBuffer = getRawBytes().mid(dataStart);
}

quint32 VexaDMXOut::getBodyLength() const
{
    return 8;
}

QString VexaDMXOut::dumpBody() const
{
    return QStringLiteral(
               "DMX Port : %1\r\nDMX Flags : %2\r\nDMX Timer Value : %3\r\nDMX Uni : %4\r\nDMX Data : %5\r\n")
        .arg(m_port)
        .arg(m_flags)
        .arg(m_timerVal)
        .arg(m_universe)
        .arg(VexaWire::hexBytesSpaced(m_dmxBuffer));
}

quint8 VexaDMXOut::getStartCode() const
{
    return m_dmxBuffer.isEmpty() ? 0 : quint8(m_dmxBuffer.at(0));
}
