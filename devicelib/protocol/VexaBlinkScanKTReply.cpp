/*
 * Turns four 8-bit counts into a framed reply and back. VexaHeader holds the common header fields,
 * and the overrides here supply the body: one byte per count, in the order 1 to 4. JSON and the
 * text dump show the same four values.
 */
#include "protocol/VexaBlinkScanKTReply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

VexaBlinkScanKTReply::VexaBlinkScanKTReply(quint32 sequenceNumber, quint8 count1, quint8 count2, quint8 count3,
                                           quint8 count4)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN_KT_REPLY, sequenceNumber)
    , m_count1(count1)
    , m_count2(count2)
    , m_count3(count3)
    , m_count4(count4)
{
}

VexaBlinkScanKTReply::VexaBlinkScanKTReply(const QByteArray &bytes)
{
    // Runs in this constructor and not in the base one, where virtual calls would not reach the
    // overrides here and the zero initialisers of the counts would later erase what was read.
    deserialize(bytes);
}

QJsonObject VexaBlinkScanKTReply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    object.insert(QStringLiteral("Count 1"), int(m_count1));
    object.insert(QStringLiteral("Count 2"), int(m_count2));
    object.insert(QStringLiteral("Count 3"), int(m_count3));
    object.insert(QStringLiteral("Count 4"), int(m_count4));
    return object;
}

void VexaBlinkScanKTReply::serializeBody(QDataStream &stream) const
{
    stream << m_count1 << m_count2 << m_count3 << m_count4;
}

void VexaBlinkScanKTReply::deserializeBody(QDataStream &stream)
{
    stream >> m_count1 >> m_count2 >> m_count3 >> m_count4;
}

quint32 VexaBlinkScanKTReply::getBodyLength() const
{
    return 4;
}

QString VexaBlinkScanKTReply::dumpBody() const
{
    return QStringLiteral("Count 1: %1\r\nCount 2: %2\r\nCount 3: %3\r\nCount 4: %4\r\n")
        .arg(m_count1)
        .arg(m_count2)
        .arg(m_count3)
        .arg(m_count4);
}
