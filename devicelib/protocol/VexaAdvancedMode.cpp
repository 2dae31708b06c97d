/*
 * Builds a start-code frame whose payload is a command byte, the advanced-mode key and a closing
 * zero, and keeps that payload out of the text dump.
 */
#include "protocol/VexaAdvancedMode.h"

#include "protocol/VexaDeviceKeys.h"

VexaAdvancedMode::VexaAdvancedMode(quint32 sequenceNumber)
    : VexaStartCodeFrame(sequenceNumber, 0x7A)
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

QString VexaAdvancedMode::dumpBody() const
{
    QString text;
    text += QStringLiteral("Temp IP : : %1\r\n").arg(m_tempIp);
    text += QStringLiteral("DMX Uni : : %1\r\n").arg(m_universe);
    // QChar prints the code as a character, so 0x7A shows as z here while toJsonData() gives 122.
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    // Prints a fixed text in place of m_payload, since that holds the key.
    text += QStringLiteral("Payload Data : : %1\r\n").arg(VexaDeviceKeys::HIDDEN_TEXT);
    return text;
}
