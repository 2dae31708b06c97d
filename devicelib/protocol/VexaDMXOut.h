#pragma once

#include "protocol/VexaHeader.h"

// DMX-out frame (type 0x0101): port, flags, timer value, universe, then the
// DMX data (start code first) up to the end of the datagram.
class VexaDMXOut : public VexaHeader
{
public:
    VexaDMXOut(quint32 sequenceNumber, quint8 port, quint8 flags, quint16 timerVal, quint32 universe,
               const QByteArray &dmxBuffer);
    explicit VexaDMXOut(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    quint32 getBodyLength() const override;
    QString dumpBody() const override;

    quint8 getPort() const { return m_port; }
    QString getFlags() const { return QString::number(m_flags); }
    QString getTimerVal() const { return QString::number(m_timerVal); }
    QString getUni() const { return QString::number(m_universe); }
    quint32 getUniverse() const { return m_universe; }
    QByteArray getDmxBuffer() const { return m_dmxBuffer; }
    // The first data byte; 0 for empty data.
    quint8 getStartCode() const;

private:
    quint8 m_port = 0;
    quint8 m_flags = 0;
    quint16 m_timerVal = 0;
    quint32 m_universe = 0;
    QByteArray m_dmxBuffer;
};
