/*
 * Holds one RDM message as fields and turns it into bytes and back. The setters fill the fields,
 * and serialize() works out the checksum and writes the frame. deserialize() reads the fields in
 * wire order and keeps what it got even from bad input, so callers must ask isMessageValid()
 * before they rely on the content. writeHeader() lays out the header both for sending and for the
 * checksum, so the two cannot differ. One counter, shared by all messages, numbers the outgoing
 * ones.
 */
#include "protocol/RDMMsg.h"

#include "protocol/ProtocolLogging.h"
#include "protocol/RDMFrame.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaWire.h"

#include <QIODevice>

#include <cstring>

std::atomic<quint8> RDMMsg::s_transactionNumber{0};

namespace {

constexpr quint16 PID_DEVICE_UNLOCK = 0xA000;
constexpr quint16 PID_BOOTLOADER_ENTRY = 0xF008;

bool isHexDigits(const QString &text)
{
    // Empty text passes, so callers need a length test or a failed number conversion to catch it.
    // A character outside Latin-1 turns into 0 here and fails.
    for (const QChar c : text) {
        const char l = c.toLower().toLatin1();
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f')))
            return false;
    }
    return true;
}

// Splits a 12-digit UID text into its ids; each is 0 when not hexadecimal.
void parseUid(const QString &text, quint16 &manufacturerId, quint32 &deviceId)
{
    bool ok = false;
    const uint manufacturer = text.left(4).toUInt(&ok, 16);
    // toUInt() alone would accept a prefix, as in "0x12"; isHexDigits() turns that away at the x.
    // The text 12340000ABCD gives the manufacturer 0x1234 and the device 0x0000ABCD.
    manufacturerId = ok && isHexDigits(text.left(4)) ? quint16(manufacturer) : 0;
    const uint device = text.mid(4).toUInt(&ok, 16);
    deviceId = ok && isHexDigits(text.mid(4)) ? quint32(device) : 0;
}

} // namespace

RDMMsg::RDMMsg()
    : m_transactionNumber(nextTransactionNumber())
{
}

RDMMsg::RDMMsg(const QString &sourceUid, const QString &destinationUid, quint8 commandClass, quint16 parameterId,
               const QByteArray &parameterData, quint8 portId)
    : m_portIdResponseType(portId)
    , m_commandClass(commandClass)
    , m_parameterId(parameterId)
{
    setSourceUid(sourceUid);
    setDestinationUid(destinationUid);
    setParameterData(parameterData);
    m_transactionNumber = nextTransactionNumber();
}

RDMMsg::RDMMsg(const QByteArray &bytes)
    : m_startCode(0)
    , m_subStartCode(0)
{
    // A parsed message keeps the transaction number of its bytes and draws none from the counter.
    deserialize(bytes);
}

RDMMsg::~RDMMsg() = default;

quint8 RDMMsg::nextTransactionNumber()
{
    // Returns the value before the addition, so the first message gets 0, and after 255 the count
    // starts at 0 again. The atomic step keeps two threads from drawing the same value at once;
    // relaxed order is enough, as no other data depends on it.
    return s_transactionNumber.fetch_add(1, std::memory_order_relaxed);
}

bool RDMMsg::isResponseClass(quint8 commandClass)
{
    return commandClass == DISCOVERY_COMMAND_RESPONSE || commandClass == GET_COMMAND_RESPONSE
        || commandClass == SET_COMMAND_RESPONSE;
}

QString RDMMsg::sanitizeUid(const QString &text)
{
    QString sanitized = text.trimmed();
    // Removes every colon, so 12:34:00:00:AB:CD and 12340000ABCD are the same UID.
    sanitized.remove(QLatin1Char(':'));
    return sanitized;
}

bool RDMMsg::isValidUid(const QString &text)
{
    const QString sanitized = sanitizeUid(text);
    return sanitized.size() == 12 && isHexDigits(sanitized);
}

void RDMMsg::setSourceUid(const QString &uid)
{
    m_sourceUidText = sanitizeUid(uid);
    // On a wrong length the ids keep their earlier values, and so does getSourceUid(), which is
    // built from the ids and not from the text. Twelve characters that are not hexadecimal do pass
    // this test, and parseUid() then sets the affected id to 0.
    if (m_sourceUidText.size() != 12) {
        qCWarning(lcVexaProtocol) << "Not a valid sourceUid";
        return;
    }
    parseUid(m_sourceUidText, m_sourceManufacturerId, m_sourceDeviceId);
}

void RDMMsg::setDestinationUid(const QString &uid)
{
    m_destinationUidText = sanitizeUid(uid);
    if (m_destinationUidText.size() != 12) {
        qCWarning(lcVexaProtocol) << "Not a valid destinationUid";
        return;
    }
    parseUid(m_destinationUidText, m_destinationManufacturerId, m_destinationDeviceId);
}

QString RDMMsg::getSourceUid() const
{
    // The padding keeps the text at 12 digits, the form that setSourceUid() takes: the ids 0x12
    // and 0xABCD give 00120000ABCD.
    return QStringLiteral("%1%2")
        .arg(m_sourceManufacturerId, 4, 16, QLatin1Char('0'))
        .arg(m_sourceDeviceId, 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString RDMMsg::getDestinationUid() const
{
    return QStringLiteral("%1%2")
        .arg(m_destinationManufacturerId, 4, 16, QLatin1Char('0'))
        .arg(m_destinationDeviceId, 8, 16, QLatin1Char('0'))
        .toUpper();
}

void RDMMsg::setParameterData(const QByteArray &data)
{
    m_parameterData = data;
    m_parameterDataLength = quint8(data.size());
    // The message length counts the header too and has one byte, which sets the limit for the
    // data: 24 + 231 = 255.
    m_messageLength = quint8(m_parameterDataLength + RDM_HEADER_LENGTH);
}

// The buffer needs room for HEADER_LENGTH bytes. The lengths are written as stored, not worked out
// again from the data.
void RDMMsg::writeHeader(quint8 *header) const
{
    header[RDMFrame::START_CODE_AT] = m_startCode;
    header[RDMFrame::SUB_START_CODE_AT] = m_subStartCode;
    header[RDMFrame::MESSAGE_LENGTH_AT] = m_messageLength;
    // The manufacturer id forms the top 16 of the 48 bits: 0x1234 and 0x0000ABCD go out as 12 34
    // 00 00 AB CD.
    RDMFrame::putUid(header + RDMFrame::DESTINATION_UID_AT,
                     (quint64(m_destinationManufacturerId) << 32) | m_destinationDeviceId);
    RDMFrame::putUid(header + RDMFrame::SOURCE_UID_AT, (quint64(m_sourceManufacturerId) << 32) | m_sourceDeviceId);
    header[RDMFrame::TRANSACTION_NUMBER_AT] = m_transactionNumber;
    header[RDMFrame::PORT_ID_AT] = m_portIdResponseType;
    header[RDMFrame::MESSAGE_COUNT_AT] = m_messageCount;
    RDMFrame::putWord(header + RDMFrame::SUB_DEVICE_AT, m_subDevice);
    header[RDMFrame::COMMAND_CLASS_AT] = m_commandClass;
    RDMFrame::putWord(header + RDMFrame::PARAMETER_ID_AT, m_parameterId);
    header[RDMFrame::PARAMETER_DATA_LENGTH_AT] = m_parameterDataLength;
}

QByteArray RDMMsg::serialize() const
{
    // Worked out anew from the fields, so a checksum that deserialize() read earlier is replaced
    // and never sent on.
    m_checksum = calculateChecksum();
    // Parameter data short of its length is sent padded with zeros.
    QByteArray bytes(RDMFrame::HEADER_LENGTH + m_parameterDataLength + RDMFrame::CHECKSUM_LENGTH, '\0');
    auto *out = reinterpret_cast<quint8 *>(bytes.data());
    writeHeader(out);
    const QByteArray data = m_parameterData.left(m_parameterDataLength);
    if (!data.isEmpty())
        std::memcpy(out + RDMFrame::PARAMETER_DATA_AT, data.constData(), size_t(data.size()));
    // The checksum stands right behind the parameter data: with 2 data bytes it takes offsets 26
    // and 27 of a 28-byte frame.
    RDMFrame::putWord(out + RDMFrame::HEADER_LENGTH + m_parameterDataLength, m_checksum);
    return bytes;
}

void RDMMsg::serialize(QDataStream &stream) const
{
    const QByteArray bytes = serialize();
    // The method returns nothing, so the stream status is how a caller learns of a short write.
    if (stream.writeRawData(bytes.constData(), int(bytes.size())) != bytes.size())
        stream.setStatus(QDataStream::WriteFailed);
}

void RDMMsg::deserialize(const QByteArray &bytes)
{
    // Reading fills only the numeric ids; a text left over from a setter would no longer match
    // them.
    m_sourceUidText.clear();
    m_destinationUidText.clear();
    QDataStream stream(bytes);
    stream.setByteOrder(QDataStream::BigEndian);
    // The order of the reads is the wire layout, so moving one shifts every field after it. Each
    // UID is read as a 2-byte manufacturer id and a 4-byte device id, destination first.
    stream >> m_startCode >> m_subStartCode >> m_messageLength >> m_destinationManufacturerId >> m_destinationDeviceId
        >> m_sourceManufacturerId >> m_sourceDeviceId >> m_transactionNumber >> m_portIdResponseType >> m_messageCount
        >> m_subDevice >> m_commandClass >> m_parameterId >> m_parameterDataLength;
    // Sized by the declared length and filled with zeros, so short input still gives a full array:
    // a length of 4 with 2 bytes left yields those 2 bytes and two zeros, and m_complete becomes
    // false.
    m_parameterData = QByteArray(m_parameterDataLength, '\0');
    const int available = int(qMin<qint64>(m_parameterDataLength, VexaWire::bytesLeft(stream)));
    if (available > 0 && stream.readRawData(m_parameterData.data(), available) != available)
        m_parameterData.fill('\0');
    m_checksum = 0;
    // With the data cut short there is no checksum left to read, and the field stays 0.
    if (available == m_parameterDataLength)
        stream >> m_checksum;
    // The stream status covers a header or checksum that was cut off, the byte count covers the
    // parameter data.
    m_complete = stream.status() == QDataStream::Ok && available == m_parameterDataLength;
    m_responseTypeDetail = 0;

    if (isChecksumValid()) {
        // One byte serves as port id in a request and as response type in a response, so the
        // command class has to be checked before that byte is compared with NACK_REASON.
        if (isMessageValid() && isResponseClass(m_commandClass) && m_portIdResponseType == NACK_REASON) {
            if (m_parameterData.size() >= 2) {
                // The reason code is a big-endian word at the start of the data: 00 06 gives 6,
                // which getStatus() reports as "Data out of range".
                m_responseTypeDetail = quint16((quint8(m_parameterData.at(0)) << 8) | quint8(m_parameterData.at(1)));
            }
        }
    } else {
        // A bad checksum is logged and the fields are kept, so a damaged message can still be
        // dumped.
        qCCritical(lcVexaProtocol) << "Unpacked RDM Message with bad checksum";
    }
}

// Takes the bytes of one message off the stream and leaves the parsing to the byte array form.
// What follows the message stays in the stream for the next reader.
void RDMMsg::deserialize(QDataStream &stream)
{
    // Up to the message length, which tells how much follows.
    constexpr int headLength = RDMFrame::MESSAGE_LENGTH_AT + 1;
    QByteArray bytes(headLength, '\0');
    const int head = int(qMin<qint64>(headLength, VexaWire::bytesLeft(stream)));
    if (head > 0 && stream.readRawData(bytes.data(), head) != head)
        bytes.fill('\0');
    bytes.truncate(head);
    if (head == headLength) {
        // The rest of the header, the parameter data and the checksum.
        const qint64 rest = qMax(0, int(quint8(bytes.at(RDMFrame::MESSAGE_LENGTH_AT))) - 1);
        const int wanted = int(qMin<qint64>(rest, VexaWire::bytesLeft(stream)));
        QByteArray tail(wanted, '\0');
        if (wanted > 0 && stream.readRawData(tail.data(), wanted) != wanted)
            tail.clear();
        bytes += tail;
    }
    // A message cut short is passed on as it is; the byte array form then marks it incomplete.
    deserialize(bytes);
}

quint16 RDMMsg::calculateChecksum() const
{
    quint8 header[RDMFrame::HEADER_LENGTH];
    writeHeader(header);
    const QByteArray data = m_parameterData.left(m_parameterDataLength);
    // Adding the two partial sums modulo 65536 gives the same result as one sum over the joined
    // bytes, so no frame has to be built. The zeros that serialize() pads short data with add
    // nothing to it.
    return quint16(RDMFrame::checksum(header, RDMFrame::HEADER_LENGTH)
                   + RDMFrame::checksum(reinterpret_cast<const quint8 *>(data.constData()), int(data.size())));
}

bool RDMMsg::isMessageValid() const
{
    // m_complete is needed besides the checksum, because the zeros that stand in for missing bytes
    // could still add up. The two length bytes must agree as well: parameter data of 2 bytes needs
    // a message length of 26.
    return m_complete && m_startCode == RDM_START_CODE && m_subStartCode == RDM_SUB_START_CODE
        && RDMFrame::lengthsAgree(m_messageLength, m_parameterDataLength)
        && m_parameterDataLength <= MAX_PARAMETER_DATA_LENGTH && isChecksumValid();
}

quint32 RDMMsg::getPacketLength() const
{
    return quint32(m_parameterData.size()) + RDMFrame::HEADER_LENGTH + RDMFrame::CHECKSUM_LENGTH;
}

QString RDMMsg::getParameterIdStr() const
{
    switch (m_parameterId) {
    case 0x00F0:
        return QStringLiteral("DMX Start Address");
    case 0x6789:
    case 0x789A:
        return QStringLiteral("Bootloader Bank");
    case 0xF000:
        return QStringLiteral("Bootloader Serial Number List");
    case 0xF003:
        return QStringLiteral("Bootloader Image Info");
    case 0xF004:
        return QStringLiteral("Bootloader Image File");
    case 0xF007:
        return QStringLiteral("Bootloader Status");
    case 0xF008:
        return QStringLiteral("Bootloader Entry");
    default:
        return QStringLiteral("Translation not mapped");
    }
}

QString RDMMsg::getStatus() const
{
    // This text stands for every failed validity test, such as a cut-off message or lengths that
    // disagree, not just for a wrong sum.
    if (!isMessageValid())
        return QStringLiteral("Bad checksum");
    // A request has a port id where a response has its type, so the switch below would misread it.
    if (!isResponseClass(m_commandClass))
        return QStringLiteral("OK");
    switch (m_portIdResponseType) {
    case ACK:
        return QStringLiteral("OK");
    case ACK_TIMER:
        return QStringLiteral("Timed out");
    case ACK_OVERFLOW:
        return QStringLiteral("Additional Response Data available beyond single response length");
    case NACK_REASON: {
        // The position in the table is the reason code, so entries must keep their order and a new
        // one belongs at the end.
        static const char *const reasons[] = {
            "Not implemented in the responder",
            "Data format error",
            "Hardware fault",
            "Proxy reject",
            "Write protected",
            "Unsupported command class",
            "Data out of range",
            "Buffer full",
            "Message exceeds buffer capacity",
            "Sub-Device is out of range or unknown",
            "Proxy buffer full",
            "Action not supported",
        };
        // The code comes from the message and may have any 16-bit value. The table covers 0 to 11;
        // from 12 on the plain "Error" is returned.
        if (m_responseTypeDetail < std::size(reasons))
            return QString::fromLatin1(reasons[m_responseTypeDetail]);
        return QStringLiteral("Error");
    }
    default:
        return QStringLiteral("Error");
    }
}

bool RDMMsg::hidesParameterData() const
{
    // dump() leaves out the data of these two parameters, so their content does not reach a log
    // through it.
    return m_parameterId == PID_DEVICE_UNLOCK || m_parameterId == PID_BOOTLOADER_ENTRY;
}

QString RDMMsg::dump() const
{
    QString text;
    const auto line = [&text](const QString &label, const QString &value) {
        text += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    line(QStringLiteral("Start Code"), getStartCode());
    line(QStringLiteral("Sub-Start Code"), getSubStartCode());
    line(QStringLiteral("Message Length"), QString::number(m_messageLength));
    line(QStringLiteral("Destination Uid"), getDestinationUid());
    line(QStringLiteral("Source Uid"), getSourceUid());
    line(QStringLiteral("Transaction Number"), QString::number(m_transactionNumber));
    const bool response = m_commandClass == GET_COMMAND_RESPONSE || m_commandClass == SET_COMMAND_RESPONSE;
    line(response ? QStringLiteral("Response Type") : QStringLiteral("Port Id"), QString::number(m_portIdResponseType));
    line(QStringLiteral("Message Count"), QString::number(m_messageCount));
    line(QStringLiteral("Sub Device"), getSubDevice());
    line(QStringLiteral("Command Class"), getCommandClass());
    line(QStringLiteral("Parameter ID"),
         getParameterIdStr() + QStringLiteral(" (") + VexaWire::hexLower(m_parameterId) + QLatin1Char(')'));
    line(QStringLiteral("Parameter Data Length"), QString::number(m_parameterDataLength));
    if (m_parameterDataLength != 0) {
        QString data;
        if (hidesParameterData()) {
            data = VexaDeviceKeys::HIDDEN_TEXT;
        } else {
            // Stops at the declared length, so the dump shows the data bytes that serialize()
            // would send.
            for (const char byte : m_parameterData.left(m_parameterDataLength))
                data += VexaWire::hexLower(quint8(byte)) + QLatin1Char(' ');
        }
        line(QStringLiteral("Parameter Data"), data);
    }
    // The checksum is a plain sum. With the other fields printed, it would give away the sum of
    // the hidden bytes, and for a single byte its value.
    line(QStringLiteral("Checksum"), hidesParameterData() ? VexaDeviceKeys::HIDDEN_TEXT : getChecksum());
    return text;
}

QString RDMMsg::getStartCode() const
{
    return VexaWire::hexLower(m_startCode);
}

QString RDMMsg::getSubStartCode() const
{
    return VexaWire::hexLower(m_subStartCode);
}

QString RDMMsg::getSubDevice() const
{
    return VexaWire::hexLower(m_subDevice);
}

QString RDMMsg::getCommandClass() const
{
    return VexaWire::hexLower(m_commandClass);
}

QString RDMMsg::getChecksum() const
{
    // Shows the stored value, which the UID and data setters leave as it is; serialize() brings it
    // up to date.
    return VexaWire::hexLower(m_checksum);
}
