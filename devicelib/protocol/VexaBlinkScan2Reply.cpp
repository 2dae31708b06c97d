/*
 * Encodes and decodes a scan reply whose records change size and layout with the entry type.
 * deserializeBody() reads the count and the first entry header, lets the header's type choose how
 * a record is read, and turns whole records into m_entries. serializeBody() walks m_entries and
 * writes them back in that layout. m_entryCount is stored apart from the list, so code that fills
 * the list by hand has to give a matching count.
 */
#include "protocol/VexaBlinkScan2Reply.h"

#include "protocol/VexaMessageTypes.h"
#include "protocol/VexaWire.h"

namespace {

// Wire size of EntryHeader, one byte per field; the length checks in deserializeBody() depend on
// it.
constexpr qint64 ENTRY_HEADER_SIZE = 4;

struct EntryHeader
{
    quint8 port = 0;
    quint8 type = 0;
    quint8 length = 0;
    quint8 pad = 0;
};

EntryHeader readEntryHeader(QDataStream &stream)
{
    EntryHeader header;
    stream >> header.port >> header.type >> header.length >> header.pad;
    return header;
}

} // namespace

VexaBlinkScan2Reply::VexaBlinkScan2Reply(quint32 sequenceNumber, quint8 entryCount)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN2_REPLY, sequenceNumber)
    , m_entryCount(entryCount)
{
}

VexaBlinkScan2Reply::VexaBlinkScan2Reply(quint32 sequenceNumber, quint8 port, const QList<quint64> &serials, bool more)
    : VexaHeader(VexaWire::VEXA_MAGIC, 1, VexaMessageType::BLINK_SCAN2_REPLY, sequenceNumber)
    , m_entryCount(1)
    , m_more(more ? 1 : 0)
{
    Q_UNUSED(port)
    for (const quint64 serial : serials)
        m_entries.append(VexaBlinkScan2ReplyEntry(1, 0, 0, 0, serial, 1));
}

VexaBlinkScan2Reply::VexaBlinkScan2Reply(const QByteArray &bytes)
{
    deserialize(bytes);
}

QJsonObject VexaBlinkScan2Reply::toJsonData() const
{
    QJsonObject object = headerToJsonData();
    // The count field as set or received; after a cut-off reply it is larger than the number of
    // entries held.
    object.insert(QStringLiteral("Entries"), int(m_entryCount));
    object.insert(QStringLiteral("More"), int(m_more));
    return object;
}

// Written in the form the decoder reads: the first entry's header, then per
// entry its record (KT entries after the first get a header of their own).
void VexaBlinkScan2Reply::serializeBody(QDataStream &stream) const
{
    stream << m_entryCount << m_more << m_pad;
    for (int i = 0; i < m_entries.size(); ++i) {
        const VexaBlinkScan2ReplyEntry &entry = m_entries.at(i);
        const bool header = i == 0 || entry.getType() == VexaBlinkScan2ReplyEntry::KT;
        if (header)
            stream << entry.getPort() << entry.getType() << entry.getLen() << quint8(0);
        switch (entry.getType()) {
        case VexaBlinkScan2ReplyEntry::Serial:
            stream << quint32(entry.getSerial());
            break;
        case VexaBlinkScan2ReplyEntry::KT:
            stream << entry.getNodeCount();
            break;
        case VexaBlinkScan2ReplyEntry::RVR:
            // The serial goes out as its low 32 bits, then bits 32 to 47: 0x123456789ABC becomes
            // 0x56789ABC and 0x1234. Higher bits are not sent.
            stream << entry.getLocationIndex() << quint32(entry.getSerial()) << quint16(entry.getSerial() >> 32);
            break;
        case VexaBlinkScan2ReplyEntry::RDM:
            stream << quint32(entry.getSerial()) << quint16(entry.getSerial() >> 32);
            break;
        default:
            break;
        }
    }
}

void VexaBlinkScan2Reply::deserializeBody(QDataStream &stream)
{
    // Drops entries from an earlier decode, which would otherwise mix with the new ones.
    m_entries.clear();
    stream >> m_entryCount >> m_more >> m_pad;
    if (stream.status() != QDataStream::Ok || m_entryCount == 0)
        return;
    if (VexaWire::bytesLeft(stream) < ENTRY_HEADER_SIZE) {
        markIncomplete();
        return;
    }
    EntryHeader header = readEntryHeader(stream);

    for (int i = 0; i < m_entryCount; ++i) {
        // Measured before the record is read, so a short one is rejected whole instead of being
        // stored with values that never arrived.
        const qint64 left = VexaWire::bytesLeft(stream);
        quint16 locationIndex = 0;
        quint64 serial = 0;
        // Records that carry no node count are stored with 1.
        quint32 nodeCount = 1;
        switch (header.type) {
        case VexaBlinkScan2ReplyEntry::Serial: {
            if (left < 4) {
                markIncomplete();
                return;
            }
            quint32 low = 0;
            stream >> low;
            serial = low;
            break;
        }
        case VexaBlinkScan2ReplyEntry::KT:
            // The first header was already read above the loop, so entry 0 needs 4 bytes and later
            // ones need 8, header included.
            if (left < (i > 0 ? ENTRY_HEADER_SIZE : 0) + 4) {
                markIncomplete();
                return;
            }
            if (i > 0)
                header = readEntryHeader(stream);
            stream >> nodeCount;
            break;
        case VexaBlinkScan2ReplyEntry::RVR: {
            if (left < 8) {
                markIncomplete();
                return;
            }
            quint32 low = 0;
            quint16 high = 0;
            stream >> locationIndex >> low >> high;
            // The high part is widened first, since shifting a 16-bit value promoted to int by 32
            // is undefined. High 0x1234 and low 0x56789ABC give 0x123456789ABC.
            serial = (quint64(high) << 32) | low;
            break;
        }
        case VexaBlinkScan2ReplyEntry::RDM: {
            if (left < 6) {
                markIncomplete();
                return;
            }
            quint32 low = 0;
            quint16 high = 0;
            stream >> low >> high;
            serial = (quint64(high) << 32) | low;
            break;
        }
        default:
            continue; // no record and no entry for an unknown type
        }
        m_entries.append(
            VexaBlinkScan2ReplyEntry(header.port, header.type, header.length, locationIndex, serial, nodeCount));
    }
}

QString VexaBlinkScan2Reply::dumpBody() const
{
    QString text = QStringLiteral("Entries: %1\r\nMore: %2\r\n").arg(m_entryCount).arg(m_more);
    for (int i = 0; i < m_entries.size(); ++i)
        text += QStringLiteral("Count : %1\n%2\n").arg(i + 1).arg(m_entries.at(i).dump());
    return text;
}

void VexaBlinkScan2Reply::addReplyEntry(const VexaBlinkScan2ReplyEntry &entry)
{
    // Leaves m_entryCount as it is: a reply with two added entries needs a count of 2 from the
    // constructor, because the decoder loops by that number.
    m_entries.append(entry);
}
