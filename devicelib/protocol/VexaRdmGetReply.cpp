/*
 * Builds and reads GET replies and turns their parameter data into text. toUserFormat() first
 * handles ids with their own layout, then ids grouped by integer width, and falls back to hex. The
 * helpers share one DataReader by reference, so each read moves the position for the next and the
 * order of reads follows the data layout.
 */
#include "protocol/VexaRdmGetReply.h"

#include "dictionary/MessageConstants.h"
#include "protocol/VexaMessageTypes.h"

// The response type is passed as the port id, because E1.20 uses the same byte for the port id in
// requests and the response type in replies.
VexaRdmGetReply::VexaRdmGetReply(quint32 sequenceNumber, const QString &sourceUid, const QString &destinationUid,
                                 quint16 parameterId, const QByteArray &parameterData, quint8 responseType)
    : VexaRdmMessage(VexaMessageType::RDM_GET_REPLY, sequenceNumber, sourceUid, destinationUid,
                     RDMMsg::GET_COMMAND_RESPONSE, parameterId, parameterData, responseType)
{
}

VexaRdmGetReply::VexaRdmGetReply(const QByteArray &bytes)
    : VexaRdmMessage(bytes)
{
}

VexaRdmGetReply::~VexaRdmGetReply() = default;

// A reply with another response type, such as ACK_OVERFLOW, makes all three of these tests false.
bool VexaRdmGetReply::isAckMsg() const
{
    return getResponseType() == RDMMsg::ACK;
}

bool VexaRdmGetReply::isAckTimer() const
{
    return getResponseType() == RDMMsg::ACK_TIMER;
}

bool VexaRdmGetReply::isNAckMsg() const
{
    return getResponseType() == RDMMsg::NACK_REASON;
}

namespace {

// Big-endian reader over the parameter data; reads beyond the end give 0.
class DataReader
{
public:
    explicit DataReader(const QByteArray &data)
        : m_data(data)
    {
    }

    // Missing bytes count as zeros on the low side: data 12 34 read as four bytes gives
    // 0x12340000.
    quint64 read(int byteCount)
    {
        quint64 value = 0;
        for (int i = 0; i < byteCount; ++i) {
            const quint8 byte = m_position < m_data.size() ? quint8(m_data.at(m_position)) : 0;
            value = (value << 8) | byte;
            ++m_position;
        }
        return value;
    }
    quint8 u8() { return quint8(read(1)); }
    quint16 u16() { return quint16(read(2)); }
    quint32 u32() { return quint32(read(4)); }

private:
    QByteArray m_data;
    qsizetype m_position = 0;
};

QString zeroTerminatedText(const QByteArray &data)
{
    // Without a terminator the whole data is used; otherwise bytes after the first zero are
    // dropped.
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end)).trimmed();
}

QString asciiText(const QString &text)
{
    QString ascii;
    for (const QChar c : text) {
        // Characters outside ASCII are left out, not replaced, so the text may get shorter.
        if (c.unicode() <= 0x7F)
            ascii += c;
    }
    return ascii;
}

QString hexText(const QByteArray &data)
{
    QString text = QStringLiteral("0x");
    // Upper case is applied to the digits only, so bytes 0a ff give "0x0AFF"; empty data gives
    // just "0x".
    for (const char byte : data)
        text += QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QString deviceInfoText(DataReader &reader)
{
    // Unused fields are still read to move the position. Model 0x0012, category 0x0101 and
    // footprint 16 give "D.0012-P.0101-F.0016", with the footprint in decimal.
    reader.u16(); // protocol version
    const quint16 model = reader.u16();
    const quint16 category = reader.u16();
    reader.u32(); // software version id
    const quint16 footprint = reader.u16();
    return QStringLiteral("D.%1-P.%2-F.%3")
        .arg(model, 4, 16, QLatin1Char('0'))
        .arg(category, 4, 16, QLatin1Char('0'))
        .arg(footprint, 4, 10, QLatin1Char('0'));
}

QString firmwareText(DataReader &reader)
{
    // Values 123, 1 and 5 give "SFT-000123-01 V05".
    const quint16 sft = reader.u16();
    const quint8 major = reader.u8();
    const quint8 minor = reader.u8();
    return QStringLiteral("SFT-%1-%2 V%3")
        .arg(sft, 6, 10, QLatin1Char('0'))
        .arg(major, 2, 10, QLatin1Char('0'))
        .arg(minor, 2, 10, QLatin1Char('0'));
}

// Manufacture date: year (u16), month, day, hour, minute, second.
QString manufactureDateText(DataReader &reader)
{
    QString text;
    // Numbers are not zero-padded, and the last one is followed by a colon too.
    text += QString::number(reader.u16()) + QLatin1Char(':');
    for (int i = 0; i < 5; ++i)
        text += QString::number(reader.u8()) + QLatin1Char(':');
    return text;
}

bool isU16Parameter(quint16 id)
{
    return id == 0x00F0 || id == 0x8011 || id == 0x809A || id == 0x80D1 || id == 0x8209 || id == 0x8220
        || (id >= 0x8610 && id <= 0x8614) || id == 0xA042;
}

bool isU8Parameter(quint16 id)
{
    switch (id) {
    case 0x8030:
    case 0x8204:
    case 0x8600:
    case 0x8602:
    case 0x8604:
    case 0x8606:
    case 0x860C:
    case 0x860D:
    case 0x860F:
    case 0x9C4A:
    case 0x9F02:
    case 0xA040:
    case 0xA051:
    case 0xA052:
        return true;
    default:
        // 0x9F03 lies outside this range and the cases above, so it is shown as hex.
        return id >= 0x9F04 && id <= 0x9F08;
    }
}

bool isU32Parameter(quint16 id)
{
    switch (id) {
    case 0x0400: // DEVICE_HOURS
    case 0x0401: // LAMP_HOURS
    case 0x0405: // DEVICE_POWER_CYCLES
    case 0x803A:
    case 0x8211:
    case 0x8213:
    case 0x8400:
    case 0x8401:
    case 0x8402:
    case 0x8406:
    case 0xA021:
        return true;
    default:
        return false;
    }
}

} // namespace

QString VexaRdmGetReply::toUserFormat() const
{
    const quint16 id = getParameterId();
    // The response type is not looked at here, so callers should check isAckMsg() first; other
    // replies would have their data formatted as if it were the value.
    const QByteArray data = getValue();
    DataReader reader(data);

    switch (id) {
    case 0x0060: // DEVICE_INFO
        return deviceInfoText(reader);
    case 0x0080:
    case 0x0081: // MANUFACTURER_LABEL
    case 0x00C0:
        return zeroTerminatedText(data);
    case 0x8072:
        return asciiText(zeroTerminatedText(data));
    case 0x00C1:
    case 0x8903:
        // Skips the first word and shows the second: 00 01 00 07 gives "7".
        reader.u16();
        return QString::number(reader.u16());
    case 0x00E0:
    case 0x0343:
        return QString::number(reader.u8());
    case 0x80C0:
        return firmwareText(reader);
    case 0x9040: {
        const quint8 mode = reader.u8();
        quint32 value = reader.u16();
        // For modes 1 and 255 the received value is replaced by 1, so mode 1 always gives 65537.
        // Mode 2 with value 5 gives 2 * 65536 + 5 = 131077.
        if (mode == 1 || mode == 255)
            value = 1;
        return QString::number(quint64(mode) * 65536 + value);
    }
    case 0x9041:
        // Steps over three bytes to show the fourth.
        reader.u8();
        reader.u16();
        return QString::number(reader.u8());
    case 0xA00C:
        // The data size picks the form: four bytes as eight hex digits, one byte as decimal, and
        // other sizes, empty included, as an empty string.
        if (data.size() == 4)
            return QStringLiteral("0x%1").arg(reader.u32(), 8, 16, QLatin1Char('0'));
        if (data.size() == 1)
            return QString::number(reader.u8());
        return {};
    case 0x8090:
        return manufactureDateText(reader);
    default:
        break;
    }
    // The three id groups do not overlap, so their order does not matter; an id added to two of
    // them would take the first match.
    if (isU16Parameter(id))
        return QString::number(reader.u16());
    if (isU8Parameter(id))
        return QString::number(reader.u8());
    if (isU32Parameter(id))
        return QString::number(reader.u32());
    return hexText(data);
}
