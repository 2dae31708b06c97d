#pragma once

#include "network/TavixHeader.h"

#include <QMap>

// Reply 0x86 to DiscoverDrivers: reply code, echoed operation byte,
// sub-operation, channel range; then one short address per channel
// (0xFF: no driver) for sub-operation 4, or one 64-bit serial number per
// channel for 11 (-1: none known).
class DiscoverDriverReply : public TavixHeader
{
    Q_OBJECT

public:
    explicit DiscoverDriverReply(const QByteArray &bytes);

    quint8 subOpCode() const { return m_replyCode; }
    quint8 packetOpCode() const { return m_operationByte; }
    quint8 subOperation() const { return m_subOperation; }
    quint8 min() const { return m_firstChannel; }
    quint8 max() const { return m_lastChannel; }
    QMap<quint8, quint8> discoveredDriversWithShortAddress() const { return m_shortAddresses; }
    QMap<quint8, qint64> discoveredDriversWithSerial() const { return m_serials; }

protected:
    void serializeData(QDataStream &) override {}
    void deserializeData(QDataStream &stream) override;

private:
    quint8 m_replyCode = 0;
    quint8 m_operationByte = 0;
    quint8 m_subOperation = 0;
    quint8 m_firstChannel = 0;
    quint8 m_lastChannel = 0;
    QMap<quint8, quint8> m_shortAddresses;
    QMap<quint8, qint64> m_serials;
};
