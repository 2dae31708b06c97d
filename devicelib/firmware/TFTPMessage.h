#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QJsonObject>
#include <QString>

// Base of the TFTP (RFC 1350) messages; every number is big-endian.
class TFTPMessage
{
public:
    TFTPMessage() = default;
    TFTPMessage(const TFTPMessage&) = default;
    TFTPMessage& operator=(const TFTPMessage&) = default;
    virtual ~TFTPMessage();

    virtual QJsonObject toJsonData();
    virtual void serializeHeader(QDataStream& stream) = 0;
    virtual void deserializeHeader(QDataStream& stream) = 0;
    virtual int getHeaderLength() = 0;
    virtual QString dumpHeader() = 0;
    virtual void serializeBody(QDataStream& stream) = 0;
    virtual void deserializeBody(QDataStream& stream) = 0;
    virtual int getBodyLength() = 0;
    virtual QString dumpBody() = 0;

    // The wire bytes; empty when the message cannot be written.
    QByteArray serialize();
    void deserialize(const QByteArray& bytes);
    QString dump();
    int getPacketLength();

protected:
    QByteArray m_rawBytes;
};
