#include "protocol/VexaBootloaderInit.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaBootloaderChecksum.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBootloaderInit::VexaBootloaderInit(quint32 sequenceNumber, quint32 serialNumber, quint16 version)
    : VexaHeader(VexaWire::VEXA_MAGIC, version, VexaMessageType::DMX_OUT, sequenceNumber),
      m_serialNumber(serialNumber),
      m_payload(PAYLOAD_SIZE, '\0')
{
    m_payload[0] = char(serialNumber >> 24);
    m_payload[1] = char(serialNumber >> 16);
    m_payload[2] = char(serialNumber >> 8);
    m_payload[3] = char(serialNumber);
    m_payload[4] = char(m_command);
    calculateCheckSum();
}

quint16 VexaBootloaderInit::calculateCheckSum()
{
    return VexaBootloaderChecksum::store(m_payload);
}

QJsonObject VexaBootloaderInit::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(BOOTLOADER_START_CODE_LABEL, int(m_startCode));

    object.insert(BOOTLOADER_SERIAL_NUMBER_LABEL, qint64(m_serialNumber));
    object.insert(BOOTLOADER_COMMAND_CODE_LABEL, int(m_command));
    object.insert(BOOTLOADER_PAYLOAD_LENGTH_LABEL, int(m_payload.size()));
    return object;
}

void VexaBootloaderInit::serializeBody(QDataStream &stream) const
{
    stream << m_port << m_flags << m_timerVal << m_universe << m_startCode;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaBootloaderInit::deserializeBody(QDataStream &stream)
{
    stream >> m_port >> m_flags >> m_timerVal >> m_universe >> m_startCode;
    const int wanted = int(qMin<qint64>(m_payload.size(), VexaWire::bytesLeft(stream)));
    if (wanted > 0)
        stream.readRawData(m_payload.data(), wanted);
}

quint32 VexaBootloaderInit::getBodyLength() const
{
    return quint32(m_payload.size());
}

QString VexaBootloaderInit::dumpBody() const
{
    return QStringLiteral("Payload: %1\r\n").arg(VexaWire::hexBytesSpaced(m_payload));
}
