#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// Abstract base of every datagram message: a header and then a body written
// through one data stream of the protocol's byte order, and read back the
// same way; a message read from a datagram keeps those bytes.
//
// Reading never fails: a field the datagram does not fully hold reads as 0.
// isComplete() tells whether the datagram held every fixed field of the
// message (and every entry it declares), so that receivers can drop a
// truncated datagram instead of turning its zeros into values.
class WireMessage
{
public:
    WireMessage(const WireMessage &) = default;
    WireMessage &operator=(const WireMessage &) = default;
    virtual ~WireMessage();

    virtual QJsonObject toJsonData() const;
    virtual void serializeHeader(QDataStream &stream) const = 0;
    virtual void deserializeHeader(QDataStream &stream) = 0;
    virtual quint32 getHeaderLength() const = 0;
    virtual QString dumpHeader() const = 0;
    virtual void serializeBody(QDataStream &stream) const = 0;
    virtual void deserializeBody(QDataStream &stream) = 0;
    virtual quint32 getBodyLength() const = 0;
    virtual QString dumpBody() const = 0;

    // The datagram: header, then body, exactly as written; empty when the
    // message cannot be written.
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
    explicit WireMessage(QDataStream::ByteOrder byteOrder);

    // For bodies whose declared content (entry count, embedded length) is
    // missing from the datagram although no fixed field was cut.
    void markIncomplete() { m_complete = false; }

private:
    QByteArray m_rawBytes;
    QDataStream::ByteOrder m_byteOrder;
    bool m_complete = true;
};
