/*
 * Fills the payload of a start-code frame that switches a fixture's highlight on or off, and
 * renders such a frame as JSON or text.
 */
#include "protocol/VexaEEHighlight.h"

VexaEEHighlight::VexaEEHighlight(quint32 sequenceNumber, quint32 serialNumber, bool on)
    : VexaStartCodeFrame(sequenceNumber, 0xDE)
{
    // Shifting puts the high byte first on any host: 0x01020304 is appended as 01 02 03 04. The
    // constructor appends 4 + 4 + 1 + 1 + 4 = 14 bytes in all.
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

QString VexaEEHighlight::dumpBody() const
{
    QString text;
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    text += QStringLiteral("Payload Data : : %1\r\n").arg(QString::fromUtf8(m_payload));
    return text;
}
