#pragma once

#include "protocol/IntToStringMap.h"
#include "protocol/VexaDiscoverPortsReplyEntry.h"
#include "protocol/VexaHeader.h"

#include <QList>
#include <QMap>

// Port-discovery reply (type 0x000B): entry count, reserved bytes, then
// 8 bytes per port (port, type code, P1, P2).
//
// A received reply holds only the entries the datagram carries in full; when
// it carries fewer than its count says, the reply is marked incomplete.
class VexaDiscoverPortsReply : public VexaHeader
{
public:
    // At most 255 ports fit the one-byte count; a larger map is cut to its
    // first 255 ports in ascending order.
    VexaDiscoverPortsReply(quint32 sequenceNumber, QMap<quint8, quint8> portTypes);
    explicit VexaDiscoverPortsReply(const QByteArray &bytes);

    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    QString dumpBody() const override;

    quint8 getPortCount() const { return m_portCount; }
    QList<VexaDiscoverPortsReplyEntry> getEntries() const { return m_entries; }
    QMap<quint8, quint8> getPortTypes() const;
    IntToStringMap getPortTypesString() const;

private:
    static constexpr int ENTRY_SIZE = 8;

    quint8 m_portCount = 0;
    quint8 m_reserved1 = 0;
    quint16 m_reserved2 = 0;
    QList<VexaDiscoverPortsReplyEntry> m_entries;
};
