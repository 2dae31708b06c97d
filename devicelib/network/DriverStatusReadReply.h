#pragma once

#include "network/TavixHeader.h"

// Reply 0x83 to ReadDriverPacket: reply code, echoed operation byte and
// parameter, channel range and the status byte (bit 0 ballast failure,
// bit 1 lamp failure, bit 2 lamp on).
class DriverStatusReadReply : public TavixHeader
{
    Q_OBJECT

public:
    static constexpr quint8 STATUS_BALLAST_FAILURE = 0x01;
    static constexpr quint8 STATUS_LAMP_FAILURE = 0x02;
    static constexpr quint8 STATUS_LAMP_ON = 0x04;

    explicit DriverStatusReadReply(const QByteArray &bytes);

    quint8 subOpCode() const { return m_replyCode; }
    quint8 packetOpCode() const { return m_operationByte; }
    quint8 packetOpCodeParameter() const { return m_parameter; }
    quint8 min() const { return m_firstChannel; }
    quint8 max() const { return m_lastChannel; }
    quint8 status() const { return m_status; }

protected:
    void serializeData(QDataStream &) override {}
    void deserializeData(QDataStream &stream) override;

private:
    quint8 m_replyCode = 0;
    quint8 m_operationByte = 0;
    quint8 m_parameter = 0;
    quint8 m_firstChannel = 0;
    quint8 m_lastChannel = 0;
    quint8 m_status = 0;
};
