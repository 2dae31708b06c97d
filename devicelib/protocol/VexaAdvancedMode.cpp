#include "protocol/VexaAdvancedMode.h"

#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaAdvancedMode::VexaAdvancedMode(quint32 sequenceNumber)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::DMX_OUT, sequenceNumber),
      m_universe(0xFFFFFFFFu),
      m_startCode(0x7A)
{
    m_payload.append(char(0x04));
    m_payload.append(VexaDeviceKeys::advancedModeKey());
    m_payload.append(char(0x00));
}

VexaAdvancedMode::VexaAdvancedMode(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaAdvancedMode::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Temp IP : "), getTempIP());
    object.insert(QStringLiteral("DMX Uni : "), getUni());
    object.insert(QStringLiteral("Start Code : "), int(m_startCode));
    return object;
}

void VexaAdvancedMode::serializeBody(QDataStream &stream) const
{
    stream << m_tempIp << m_universe << m_startCode;
    if (stream.writeRawData(m_payload.constData(), int(m_payload.size())) != m_payload.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void VexaAdvancedMode::deserializeBody(QDataStream &stream)
{
    stream >> m_tempIp >> m_universe >> m_startCode;
    const qsizetype payloadStart = getHeaderLength() + 9;
    m_payload = getRawBytes().mid(payloadStart);
}

quint32 VexaAdvancedMode::getBodyLength() const
{
    return 9 + quint32(m_payload.size());
}

QString VexaAdvancedMode::dumpBody() const
{
    QString text;
    text += QStringLiteral("Temp IP : : %1\r\n").arg(m_tempIp);
    text += QStringLiteral("DMX Uni : : %1\r\n").arg(m_universe);
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    text += QStringLiteral("Payload Data : : %1\r\n").arg(VexaDeviceKeys::HIDDEN_TEXT);
    return text;
}
