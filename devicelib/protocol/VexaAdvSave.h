#pragma once

#include "protocol/VexaHeader.h"

// Advanced-mode save frame (type 0x0101, start code 0x83): the DMX-out
// fields with port 0, then command 0x0A, 0x00 and the sector (0). Only sent.
class VexaAdvSave : public VexaHeader
{
public:
    VexaAdvSave(quint32 sequenceNumber, quint16 version);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint8 length() const { return m_length; }
    quint8 command() const { return m_command; }
    quint8 sector() const { return m_sector; }

private:
    quint32 m_portFlagsTimer = 0;
    quint32 m_universe = 0xFFFFFFFFu;
    quint8 m_startCode = 0x83;
    quint8 m_command = 0x0A;
    quint8 m_sector = 0;
    quint8 m_length = 131;
    QByteArray m_payload;
};
