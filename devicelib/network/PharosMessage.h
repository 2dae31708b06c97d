#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// Abstract base of the Pharos discovery messages: a header and a body written
// and read through one big-endian data stream. A message read from a datagram
// keeps those bytes. Reading never fails: a field past the end reads as 0.
class PharosMessage
{
public:
    PharosMessage() = default;
    PharosMessage(const PharosMessage &) = default;
    PharosMessage &operator=(const PharosMessage &) = default;
    virtual ~PharosMessage();

    virtual QJsonObject toJsonData() const;
    virtual void serializeHeader(QDataStream &stream) const = 0;
    virtual void deserializeHeader(QDataStream &stream) = 0;
    virtual quint32 getHeaderLength() const = 0;
    virtual QString dumpHeader() const = 0;
    virtual void serializeBody(QDataStream &stream) const = 0;
    virtual void deserializeBody(QDataStream &stream) = 0;
    virtual quint32 getBodyLength() const = 0;
    virtual QString dumpBody() const = 0;

    QByteArray serialize() const;
    // Keeps the bytes and reads header, then body, from them.
    void deserialize(const QByteArray &bytes);
    quint32 getPacketLength() const;
    QString dump() const;
    QByteArray getRawBytes() const { return m_rawBytes; }

private:
    QByteArray m_rawBytes;
};
