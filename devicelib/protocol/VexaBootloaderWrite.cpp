/*
 * Packs one page of data with its own checksum into a bootloader frame. The constructor completes
 * the payload; serializeBody then writes the DMX-out fields in the stream's current byte order,
 * the serial number, command and page number in big-endian order, and the payload as raw bytes.
 * Unlike in the command frames, the checksum covers only the page data, not the serial number or
 * command.
 */
#include "protocol/VexaBootloaderWrite.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaBootloaderChecksum.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBootloaderWrite::VexaBootloaderWrite(quint32 sequenceNumber, quint32 serialNumber, quint16 pageNumber,
                                         const QByteArray &data, quint16 version)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, VexaMessageType::DMX_OUT, sequenceNumber)
    , m_serialNumber(serialNumber)
    , m_pageNumber(pageNumber)
    , m_payload(data)
{
    // Padding comes before the checksum, so 100 bytes of data get 156 zeros and then two checksum
    // bytes, 258 in all.
    if (m_payload.size() < PAGE_SIZE)
        m_payload.append(PAGE_SIZE - m_payload.size(), '\0');
    // These two bytes must exist before calculateCheckSum runs, as it overwrites the last two
    // bytes and would otherwise destroy page data.
    m_payload.append(2, '\0');
    calculateCheckSum();
}

quint16 VexaBootloaderWrite::calculateCheckSum()
{
    return VexaBootloaderChecksum::store(m_payload);
}

QJsonObject VexaBootloaderWrite::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(BOOTLOADER_START_CODE_LABEL, int(m_startCode));
    object.insert(BOOTLOADER_SERIAL_NUMBER_LABEL, qint64(m_serialNumber));
    object.insert(BOOTLOADER_COMMAND_CODE_LABEL, int(m_command));
    object.insert(BOOTLOADER_SEQUENCE_NUMBER_LABEL, int(m_pageNumber));
    object.insert(BOOTLOADER_PAYLOAD_LENGTH_LABEL, int(m_payload.size()));
    return object;
}

void VexaBootloaderWrite::serializeBody(QDataStream &stream) const
{
    stream << m_port << m_flags << m_timerVal << m_universe << m_startCode;
    // The caller's byte order is saved and put back at the end, so that later writes to the same
    // stream are not affected.
    const QDataStream::ByteOrder previous = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    stream << m_serialNumber << m_command << m_pageNumber;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
    stream.setByteOrder(previous);
}

void VexaBootloaderWrite::deserializeBody(QDataStream &stream)
{
    stream >> m_port >> m_flags >> m_timerVal >> m_universe >> m_startCode;
    const QDataStream::ByteOrder previous = stream.byteOrder();
    stream.setByteOrder(QDataStream::BigEndian);
    stream >> m_serialNumber >> m_command >> m_pageNumber;
    stream.setByteOrder(previous);
    // The payload keeps the size it got in the constructor; a shorter body overwrites only its
    // start.
    const int wanted = int(qMin<qint64>(m_payload.size(), VexaWire::bytesLeft(stream)));
    if (wanted > 0)
        stream.readRawData(m_payload.data(), wanted);
}

quint32 VexaBootloaderWrite::getBodyLength() const
{
    return 24;
}

QString VexaBootloaderWrite::dumpBody() const
{
    return {};
}
