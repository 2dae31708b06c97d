#include "protocol/VexaEEHighlight.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaEEHighlight::VexaEEHighlight(quint32 sequenceNumber, quint32 serialNumber, bool on)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DMX_OUT, sequenceNumber),
      m_universe(0xFFFFFFFFu),
      m_startCode(0xDE)
{
    m_payload.append(char(serialNumber >> 24));
    m_payload.append(char(serialNumber >> 16));
    m_payload.append(char(serialNumber >> 8));
    m_payload.append(char(serialNumber));
    m_payload.append(4, char(0xFF));
    m_payload.append(char(0x00));
    m_payload.append(char(on ? 0xFF : 0x00));
    m_payload.append(4, char(0x00));
}

VexaEEHighlight::VexaEEHighlight(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaEEHighlight::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Start Code : "), int(m_startCode));
    return object;
}

void VexaEEHighlight::serializeBody(QDataStream &stream) const
{
    stream << m_tempIp << m_universe << m_startCode;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaEEHighlight::deserializeBody(QDataStream &stream)
{
    stream >> m_tempIp >> m_universe >> m_startCode;
    const qsizetype payloadStart = getHeaderLength() + 9;
    m_payload = getRawBytes().mid(payloadStart);
}

quint32 VexaEEHighlight::getBodyLength() const
{
    return 9 + quint32(m_payload.size());
}

QString VexaEEHighlight::dumpBody() const
{
    QString text;
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    text += QStringLiteral("Payload Data : : %1\r\n").arg(QString::fromUtf8(m_payload));
    return text;
}
