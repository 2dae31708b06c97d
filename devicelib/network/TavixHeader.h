#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QObject>

// Common header of the Tavix gateway packets (big-endian):
//   AC <header byte 1> <operation code> DA 00 01 <device code> <box number:2>
// then the body of the packet class and, in requests, a two-byte checksum.
class TavixHeader : public QObject
{
    Q_OBJECT

public:
    static constexpr quint8 START_BYTE = 0xAC;
    static constexpr quint8 MARKER_BYTE = 0xDA;
    static constexpr quint16 HEADER_WORD = 1;
    static constexpr quint8 OP_DISCOVER_DRIVERS = 0x84;
    static constexpr quint8 OP_READ_DRIVER = 0x82;
    static constexpr quint8 OP_DISCOVER_DRIVERS_REPLY = 0x86;
    static constexpr quint8 OP_READ_DRIVER_REPLY = 0x83;
    static constexpr int HEADER_LENGTH = 9;

    TavixHeader(quint8 headerByte1, quint8 operationCode, quint8 deviceCode, quint16 boxNumber);
    // For replies: every field comes from deserialize().
    TavixHeader();

    // Header, body and checksum.
    QByteArray serialize();
    // Header fields, then the body; start, marker and checksum are not checked.
    void deserialize(const QByteArray &bytes);

    // Running sums mod 256 over the bytes: sum += byte, total += sum;
    // returned as the two trailer bytes total, sum.
    static QByteArray checksum(const QByteArray &bytes);

    quint8 startByte() const { return m_startByte; }
    quint8 headerByte1() const { return m_headerByte1; }
    quint8 operationCode() const { return m_operationCode; }
    quint8 markerByte() const { return m_markerByte; }
    quint16 headerWord() const { return m_headerWord; }
    quint8 deviceCode() const { return m_deviceCode; }
    quint16 boxNumber() const { return m_boxNumber; }

protected:
    virtual void serializeData(QDataStream &stream) = 0;
    virtual void deserializeData(QDataStream &stream) = 0;

private:
    quint8 m_startByte = 0;
    quint8 m_headerByte1 = 0;
    quint8 m_operationCode = 0;
    quint8 m_markerByte = 0;
    quint16 m_headerWord = 0;
    quint8 m_deviceCode = 0;
    quint16 m_boxNumber = 0;
    QByteArray m_buffer;
};
