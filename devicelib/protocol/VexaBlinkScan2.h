/*
 * Holds the port and type of a scan request and supplies the body overrides that write, read and
 * print them.
 */
#pragma once

#include "protocol/VexaHeader.h"

// Blink-scan request of protocol versions 2 and 3 (type 0x0207): port, type, pad.
class VexaBlinkScan2 : public VexaHeader
{
public:
    VexaBlinkScan2(quint32 sequenceNumber, quint8 port, quint8 type);
    explicit VexaBlinkScan2(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint8 getPort() const { return m_port; }
    QString getType() const { return QString::number(m_type); }
    QString getPad() const { return QString::number(m_pad); }

private:
    quint8 m_port = 0;
    quint8 m_type = 0;
    // Fills the body up to four bytes; the field constructor leaves it zero, while decoding stores
    // what was received.
    quint16 m_pad = 0;
};
