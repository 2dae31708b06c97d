#pragma once

#include "protocol/VexaHeader.h"

// Highlight frame (type 0x0101, start code 0xDE): the fixture's serial number
// (big-endian), FF FF FF FF, 00, FF for on or 00 for off, 00 00 00 00.
class VexaEEHighlight : public VexaHeader
{
public:
    explicit VexaEEHighlight(quint32 sequenceNumber, quint32 serialNumber, bool on);
    explicit VexaEEHighlight(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint8 getStartCode() const { return m_startCode; }
    QByteArray getPayload() const { return m_payload; }

private:
    quint32 m_tempIp = 0;
    quint32 m_universe = 0;
    quint8 m_startCode = 0;
    QByteArray m_payload;
};
