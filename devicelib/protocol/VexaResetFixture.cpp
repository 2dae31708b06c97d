/*
 * Fills a start-code frame with a fixed two-byte payload and renders its fields as JSON or text;
 * the wire work is left to VexaStartCodeFrame.
 */
#include "protocol/VexaResetFixture.h"

VexaResetFixture::VexaResetFixture(quint32 sequenceNumber)
    : VexaStartCodeFrame(sequenceNumber, 0x82)
{
    // The base constructor leaves the payload empty, so the two appends give the whole of it and a
    // body length of 9 + 2 = 11.
    m_payload.append(char(0x00));
    m_payload.append(char(0xAA));
}

VexaResetFixture::VexaResetFixture(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaResetFixture::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Temp IP : "), getTempIP());
    object.insert(QStringLiteral("DMX Uni : "), getUni());
    object.insert(QStringLiteral("Start Code : "), int(m_startCode));
    return object;
}

QString VexaResetFixture::dumpBody() const
{
    QString text;
    text += QStringLiteral("Temp IP : : %1\r\n").arg(m_tempIp);
    text += QStringLiteral("DMX Uni : : %1\r\n").arg(m_universe);
    text += QStringLiteral("Start Code : : %1\r\n").arg(QChar(m_startCode));
    text += QStringLiteral("Payload Data : : %1\r\n").arg(QString::fromUtf8(m_payload));
    return text;
}
