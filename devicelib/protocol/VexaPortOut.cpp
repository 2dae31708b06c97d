#include "protocol/VexaPortOut.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaPortOut::VexaPortOut(quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                         const QByteArray &buffer)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::PORT_OUT, sequenceNumber)
    , m_universe(universe)
    , m_port(port)
    , m_flags(flags)
    , m_length(quint16(buffer.size()))
    , m_startCode(startCode)
    , m_buffer(buffer)
{
}

VexaPortOut::VexaPortOut(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaPortOut::toJsonData() const
{
    return headerToJsonData();
}

void VexaPortOut::serializeBody(QDataStream &stream) const
{
    stream << m_universe << m_port << m_pad << m_flags << m_length << m_startCode;
    const int count = int(qMin<qsizetype>(m_length, m_buffer.size()));
    if (stream.writeRawData(m_buffer.constData(), count) != count) {
        stream.setStatus(QDataStream::WriteFailed);
        return;
    }
    for (int i = count; i < m_length; ++i)
        stream << quint8(0);
}

void VexaPortOut::deserializeBody(QDataStream &stream)
{
    stream >> m_universe >> m_port >> m_pad >> m_flags >> m_length >> m_startCode;
    m_buffer = QByteArray(qMax<int>(MIN_RECEIVED_DATA, m_length), '\0');
    const int wanted = int(qMin<qint64>(m_length, VexaWire::bytesLeft(stream)));
    if (wanted > 0 && stream.readRawData(m_buffer.data(), wanted) != wanted)
        m_buffer.fill('\0');
}

quint32 VexaPortOut::getBodyLength() const
{
    return quint32(m_buffer.size()) + 12;
}

QString VexaPortOut::dumpBody() const
{
    return QStringLiteral("DMX Data : %1\r\n").arg(VexaWire::hexBytesSpaced(m_buffer));
}
