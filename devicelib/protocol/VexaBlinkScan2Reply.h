#pragma once

#include "protocol/VexaBlinkScan2ReplyEntry.h"
#include "protocol/VexaHeader.h"

#include <QList>

// Blink-scan-2 reply (type 0x0208): entry count, more flag, pad, then the
// entries. Serial, RVR and RDM replies carry one entry header followed by
// `count` serial records; KT replies carry a header before every node count.
//
// Decoding stops at the end of the datagram: only whole records become
// entries, and a reply that ends before its count is reached is marked
// incomplete.
class VexaBlinkScan2Reply : public VexaHeader
{
public:
    VexaBlinkScan2Reply(quint32 sequenceNumber, quint8 entryCount);
    // `port` is not used; every serial becomes an entry on port 1, type 0.
    VexaBlinkScan2Reply(quint32 sequenceNumber, quint8 port, const QList<quint64> &serials, bool more);
    explicit VexaBlinkScan2Reply(const QByteArray &bytes);

    QJsonObject toJsonData() const override;
    void serializeBody(QDataStream &stream) const override;
    void deserializeBody(QDataStream &stream) override;
    QString dumpBody() const override;

    void addReplyEntry(const VexaBlinkScan2ReplyEntry &entry);
    QList<VexaBlinkScan2ReplyEntry> getEntries() const { return m_entries; }
    quint8 getEntryCount() const { return m_entryCount; }
    bool moreBlinkScanReplies() const { return m_more == 1; }

private:
    quint8 m_entryCount = 0;
    quint8 m_more = 0;
    quint16 m_pad = 0;
    QList<VexaBlinkScan2ReplyEntry> m_entries;
};
