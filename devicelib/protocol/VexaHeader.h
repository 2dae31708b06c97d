#pragma once

#include "protocol/VexaMessage.h"

// The 12-byte header that starts every Vexa datagram (all little-endian):
// magic (u32), version (u16), message type (u16), sequence number (u32).
// Every message class derives from it and adds its body.
class VexaHeader : public VexaMessage
{
public:
    VexaHeader() = default;
    VexaHeader(quint32 magic, quint16 version, quint16 messageType, quint32 sequenceNumber);
    explicit VexaHeader(const QByteArray &bytes);
    ~VexaHeader() override;

    QJsonObject toJsonData() const override;
    void serializeHeader(QDataStream &stream) const override;
    void deserializeHeader(QDataStream &stream) override;
    quint32 getHeaderLength() const override;
    QString dumpHeader() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint32 getMagic() const { return m_magic; }
    quint16 getVersion() const { return m_version; }
    quint16 getMsgType() const { return m_messageType; }
    quint32 getSequenceNumber() const { return m_sequenceNumber; }

    QString getVexaHeaderMagic() const;
    QString getVexaMessageVersion() const;
    QString getMsgTypeStr() const;
    QString getSequenceNumberStr() const;
    QJsonObject headerToJsonData() const;

private:
    quint32 m_magic = 0;
    quint16 m_version = 0;
    quint16 m_messageType = 0;
    quint32 m_sequenceNumber = 0;
};
