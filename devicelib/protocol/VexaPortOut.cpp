/*
 * Builds and reads port-out frames along two paths that must give the same bytes. An object goes
 * through the VexaHeader stream calls and serializeBody(), while frame() lets writeFrame() put
 * header and body at fixed offsets in one buffer. A change to the layout has to be made in both,
 * and in deserializeBody().
 */
#include "protocol/VexaPortOut.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

#include <QtEndian>

#include <cstring>

// The length is cut to 16 bits, so data above 65535 bytes wraps: 65536 bytes give length 0.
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
    // Runs in the body because virtual calls reach this class's overrides only once the base part
    // is built.
    deserialize(bytes);
}

namespace {
// Header and body as serializeHeader() and serializeBody() write them.
constexpr int kFixed = VexaWire::VEXA_HEADER_LENGTH + 12;
} // namespace

QByteArray VexaPortOut::frame(quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags, quint16 startCode,
                              const QByteArray &buffer)
{
    // The buffer starts with undefined content, so writeFrame() must set each byte, the pad at
    // offset 17 included.
    QByteArray bytes(frameSize(buffer.size()), Qt::Uninitialized);
    writeFrame(reinterpret_cast<uchar *>(bytes.data()), sequenceNumber, universe, port, flags, startCode, buffer);
    return bytes;
}

qsizetype VexaPortOut::frameSize(qsizetype dataSize)
{
    // Wraps the size just as writeFrame() does, so the buffer fits what is written: 512 data bytes
    // give 24 + 512 = 536.
    return kFixed + qsizetype(quint16(dataSize));
}

void VexaPortOut::writeFrame(uchar *out, quint32 sequenceNumber, quint32 universe, quint8 port, quint16 flags,
                             quint16 startCode, const QByteArray &buffer)
{
    const quint16 length = quint16(buffer.size());
    qToLittleEndian<quint32>(VexaWire::VEXA_MAGIC, out);
    qToLittleEndian<quint16>(1, out + 4);
    qToLittleEndian<quint16>(VexaMessageType::PORT_OUT, out + 6);
    qToLittleEndian<quint32>(sequenceNumber, out + 8);
    qToLittleEndian<quint32>(universe, out + 12);
    out[16] = port;
    out[17] = 0;
    qToLittleEndian<quint16>(flags, out + 18);
    qToLittleEndian<quint16>(length, out + 20);
    qToLittleEndian<quint16>(startCode, out + 22);
    if (length > 0)
        std::memcpy(out + kFixed, buffer.constData(), length);
}

QJsonObject VexaPortOut::toJsonData() const
{
    return headerToJsonData();
}

void VexaPortOut::serializeBody(QDataStream &stream) const
{
    stream << m_universe << m_port << m_pad << m_flags << m_length << m_startCode;
    // Writes m_length bytes, not the whole buffer, since a received frame's buffer may be padded
    // beyond its length.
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
    // The zero fill covers a datagram that ends early. With length 100 and 40 bytes left, the
    // buffer has 512 bytes, the first 40 are received data, and m_length stays 100.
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
