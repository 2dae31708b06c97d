#pragma once

#include "protocol/RDMFrame.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <atomic>

// One ANSI E1.20 RDM message, big-endian on the wire:
//   start code, sub-start code, message length, destination UID (u16 + u32),
//   source UID (u16 + u32), transaction number, port id / response type,
//   message count, sub-device, command class, parameter id, PDL, data,
//   checksum (sum of all bytes before it, modulo 65536).
//
// Every message built by the default or the field constructor takes its
// transaction number from one process-wide counter (safe from any thread).
// A parsed message is valid only when it is complete, its start codes and
// message length agree with its parameter data length and its checksum
// matches.
class RDMMsg
{
public:
    static constexpr quint8 RDM_START_CODE = RDMFrame::START_CODE;
    static constexpr quint8 RDM_SUB_START_CODE = RDMFrame::SUB_START_CODE;
    static constexpr int RDM_HEADER_LENGTH = RDMFrame::HEADER_LENGTH; // start code .. PDL
    static constexpr int MAX_PARAMETER_DATA_LENGTH = RDMFrame::MAX_PARAMETER_DATA_LENGTH;

    enum CommandClass : quint8 {
        DISCOVERY_COMMAND_RESPONSE = 0x11,
        GET_COMMAND = 0x20,
        GET_COMMAND_RESPONSE = 0x21,
        SET_COMMAND = 0x30,
        SET_COMMAND_RESPONSE = 0x31,
    };
    enum ResponseType : quint8 {
        ACK = 0,
        ACK_TIMER = 1,
        NACK_REASON = 2,
        ACK_OVERFLOW = 3
    };

    RDMMsg();
    RDMMsg(const QString &sourceUid, const QString &destinationUid, quint8 commandClass, quint16 parameterId,
           const QByteArray &parameterData, quint8 portId);
    explicit RDMMsg(const QByteArray &bytes);
    RDMMsg(const RDMMsg &) = default;
    RDMMsg &operator=(const RDMMsg &) = default;
    virtual ~RDMMsg();

    static QString sanitizeUid(const QString &text);
    // True when the sanitized text is exactly 12 hexadecimal digits.
    static bool isValidUid(const QString &text);

    void setSourceUid(const QString &uid);
    void setDestinationUid(const QString &uid);
    QString getSourceUid() const;
    QString getDestinationUid() const;

    void setParameterData(const QByteArray &data);
    QByteArray serialize() const;
    void serialize(QDataStream &stream) const;
    void deserialize(const QByteArray &bytes);
    void deserialize(QDataStream &stream);
    quint16 calculateChecksum() const;

    // Complete, well-formed and with a matching checksum.
    bool isMessageValid() const;
    bool isChecksumValid() const { return m_checksum == calculateChecksum(); }
    // False when a parsed message was shorter than its fields.
    bool isComplete() const { return m_complete; }
    quint32 getPacketLength() const;

    QString getParameterIdStr() const;
    QString getStatus() const;
    // Parameter data of the unlock parameters is shown as "<hidden>".
    QString dump() const;

    quint8 getMessageLength() const { return m_messageLength; }
    quint8 getTransactionNumber() const { return m_transactionNumber; }
    quint8 getPortId() const { return m_portIdResponseType; }
    quint8 getResponseType() const { return m_portIdResponseType; }
    quint16 getResponseTypeDetail() const { return m_responseTypeDetail; }
    quint8 getMessageCount() const { return m_messageCount; }
    quint16 getParameterId() const { return m_parameterId; }
    quint8 getParameterDataLength() const { return m_parameterDataLength; }
    QByteArray getParameterData() const { return m_parameterData; }
    QString getStartCode() const;
    QString getSubStartCode() const;
    QString getSubDevice() const;
    QString getCommandClass() const;
    QString getChecksum() const;
    quint8 getCommandClassValue() const { return m_commandClass; }
    quint16 getChecksumValue() const { return m_checksum; }

    void setStartCode(quint8 value) { m_startCode = value; }
    void setSubStartCode(quint8 value) { m_subStartCode = value; }
    void setMessageLength(quint8 value) { m_messageLength = value; }
    void setTransactionNumber(quint8 value) { m_transactionNumber = value; }
    void setPortId(quint8 value) { m_portIdResponseType = value; }
    void setResponseType(quint8 value) { m_portIdResponseType = value; }
    void setResponseTypeDetail(quint16 value) { m_responseTypeDetail = value; }
    void setMessageCount(quint8 value) { m_messageCount = value; }
    void setSubDevice(quint16 value) { m_subDevice = value; }
    void setCommandClass(quint8 value) { m_commandClass = value; }
    void setParameterId(quint16 value) { m_parameterId = value; }
    void setChecksum(quint16 value) { m_checksum = value; }

private:
    // The 24 header bytes as sent.
    void writeHeader(quint8 *header) const;
    static quint8 nextTransactionNumber();
    static bool isResponseClass(quint8 commandClass);
    bool hidesParameterData() const;

    static std::atomic<quint8> s_transactionNumber;

    QString m_sourceUidText;
    QString m_destinationUidText;
    quint8 m_startCode = RDM_START_CODE;
    quint8 m_subStartCode = RDM_SUB_START_CODE;
    quint8 m_messageLength = 0;
    quint16 m_destinationManufacturerId = 0;
    quint32 m_destinationDeviceId = 0;
    quint16 m_sourceManufacturerId = 0;
    quint32 m_sourceDeviceId = 0;
    quint8 m_transactionNumber = 0;
    quint8 m_portIdResponseType = 0;
    quint8 m_messageCount = 0;
    quint16 m_subDevice = 0;
    quint8 m_commandClass = 0;
    quint16 m_parameterId = 0;
    quint8 m_parameterDataLength = 0;
    QByteArray m_parameterData;
    // serialize() stores the checksum it writes.
    mutable quint16 m_checksum = 0;
    quint16 m_responseTypeDetail = 0;
    bool m_complete = true;
};
