#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// Abstract base of every Vexa protocol message. A message is written as its
// header and then its body through one little-endian data stream, and read
// back the same way; a message read from a datagram keeps those bytes.
//
// Reading never fails: a field the datagram does not fully hold reads as 0.
// isComplete() tells whether the datagram held every fixed field of the
// message (and every entry it declares), so that receivers can drop a
// truncated reply instead of turning its zeros into values.
class VexaMessage
{
public:
    VexaMessage() = default;
    VexaMessage(const VexaMessage &) = default;
    VexaMessage &operator=(const VexaMessage &) = default;
    virtual ~VexaMessage();

    virtual QJsonObject toJsonData() const;
    virtual void serializeHeader(QDataStream &stream) const = 0;
    virtual void deserializeHeader(QDataStream &stream) = 0;
    virtual quint32 getHeaderLength() const = 0;
    virtual QString dumpHeader() const = 0;
    virtual void serializeBody(QDataStream &stream) const = 0;
    virtual void deserializeBody(QDataStream &stream) = 0;
    virtual quint32 getBodyLength() const = 0;
    virtual QString dumpBody() const = 0;

    // The datagram: header, then body, exactly as written.
    QByteArray serialize() const;
    // Stores the bytes and reads header and body from them.
    void deserialize(const QByteArray &bytes);
    quint32 getPacketLength() const;
    QString dump() const;

    // True for a message built from fields, and for a received one whose
    // datagram held all of its fixed fields.
    bool isComplete() const { return m_complete; }
    // The bytes last given to deserialize (empty for a built message).
    QByteArray getRawBytes() const { return m_rawBytes; }

protected:
    // For bodies whose declared content (entry count, embedded length) is
    // missing from the datagram although no fixed field was cut.
    void markIncomplete() { m_complete = false; }

private:
    QByteArray m_rawBytes;
    bool m_complete = true;
};
