/*
 * Carries one reply record as a plain value between the reply's wire code and its users; fields
 * that the type does not use are still present, with whatever the creator passed.
 */
#pragma once

#include <QString>

// One light or node chain of a blink-scan-2 reply.
class VexaBlinkScan2ReplyEntry
{
public:
    // Wire values: VexaBlinkScan2Reply picks the record layout by them, so renumbering would break
    // decoding.
    enum EntryType : quint8 {
        Serial = 1,
        KT = 2,
        RVR = 3,
        RDM = 4
    };

    VexaBlinkScan2ReplyEntry() = default;
    VexaBlinkScan2ReplyEntry(quint8 port, quint8 type, quint8 length, quint16 locationIndex, quint64 serial,
                             quint32 nodeCount);
    VexaBlinkScan2ReplyEntry(const VexaBlinkScan2ReplyEntry &) = default;
    VexaBlinkScan2ReplyEntry &operator=(const VexaBlinkScan2ReplyEntry &) = default;
    virtual ~VexaBlinkScan2ReplyEntry();

    quint8 getPort() const { return m_port; }
    quint8 getType() const { return m_type; }
    quint8 getLen() const { return m_length; }
    quint8 getPad() const { return m_pad; }
    quint16 getLocationIndex() const { return m_locationIndex; }
    quint64 getSerial() const { return m_serial; }
    quint32 getNodeCount() const { return m_nodeCount; }
    // Upper-case hexadecimal without leading zeros.
    QString getSerialNumber() const;

    // 1 "Serial", 2 "KT", 3 "RVR", 4 "RDM", anything else "None".
    static QString typeToString(quint8 type);
    QString dump() const;

private:
    quint8 m_port = 0;
    quint8 m_type = 0;
    // Taken from the entry header; the decoder derives record sizes from the type, not from this.
    quint8 m_length = 0;
    quint8 m_pad = 0;
    quint16 m_locationIndex = 0;
    // A decoded Serial record fills at most 32 bits, RVR and RDM at most 48.
    quint64 m_serial = 0;
    quint32 m_nodeCount = 0;
};
