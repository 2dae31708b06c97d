/*
 * Declares a reply that either constructor fills and the getters then expose; the overrides plug
 * its four-byte body into the framing of VexaHeader.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Blink-scan reply of a supply with KT node chains (type 0x0206): four 8-bit counts.
class VexaBlinkScanKTReply : public VexaHeader
{
public:
    VexaBlinkScanKTReply(quint32 sequenceNumber, quint8 count1, quint8 count2, quint8 count3, quint8 count4);
    explicit VexaBlinkScanKTReply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint8 getCount1() const { return m_count1; }
    quint8 getCount2() const { return m_count2; }
    quint8 getCount3() const { return m_count3; }
    quint8 getCount4() const { return m_count4; }

private:
    // The counts start at 0, and those that a short body does not carry read as 0, since
    // QDataStream yields 0 for a failed read.
    quint8 m_count1 = 0;
    quint8 m_count2 = 0;
    quint8 m_count3 = 0;
    quint8 m_count4 = 0;
};
