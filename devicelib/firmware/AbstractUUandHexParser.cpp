#include "firmware/AbstractUUandHexParser.h"

#include <array>

namespace {

constexpr quint16 kPolynomial = 0x1021;

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = static_cast<quint16>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<quint16>((crc << 1) ^ kPolynomial) : static_cast<quint16>(crc << 1);
        table[static_cast<size_t>(i)] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> kCrcTable = makeTable();

} // namespace

AbstractUUandHexParser::AbstractUUandHexParser(QObject *parent)
    : AbstractFileParser(parent)
{
}

AbstractUUandHexParser::~AbstractUUandHexParser() = default;

quint16 AbstractUUandHexParser::crc16Xmodem(const char *data, qint64 length)
{
    quint16 crc = 0;
    for (qint64 i = 0; i < length; ++i) {
        const auto byte = static_cast<quint8>(data[i]);
        crc = static_cast<quint16>((crc << 8) ^ kCrcTable[((crc >> 8) ^ byte) & 0xFF]);
    }
    return crc;
}

quint16 AbstractUUandHexParser::crc16Xmodem(const QByteArray &data)
{
    return crc16Xmodem(data.constData(), data.size());
}

quint16 AbstractUUandHexParser::crc16Xmodem(const QByteArray &data, quint32 first, quint32 end)
{
    const qint64 last = qMin<qint64>(end, data.size());
    if (first >= last)
        return 0;
    return crc16Xmodem(data.constData() + first, last - first);
}
