/*
 * Converts addresses, hexadecimal digits and version texts, with no state kept between calls.
 * Malformed input yields zeros or empty results, and parseIpv4() and zeroTerminated() can report
 * more through an optional flag. versionLines() produces the kind of list that markedLine()
 * searches, and letterLineQualifies() tests a line that stripLetterLine() can then reduce.
 */
#include "protocol/VexaWire.h"

#include <QIODevice>
#include <QStringList>

namespace VexaWire {

quint32 parseIpv4(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    quint32 address = 0;
    for (const QString &part : parts) {
        // Three characters at most keep the number below 1000, so toUInt() cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return 0;
        // toUInt() by itself would accept a plus sign or surrounding blanks.
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
        }
        const uint octet = part.toUInt();
        if (octet > 255)
            return 0;
        address = (address << 8) | octet;
    }
    if (ok)
        *ok = true;
    return address;
}

QString ipv4ToString(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

void writeIpv4(QDataStream &stream, quint32 address)
{
    stream << quint8(address >> 24) << quint8(address >> 16) << quint8(address >> 8) << quint8(address);
}

quint32 readIpv4(QDataStream &stream)
{
    quint8 a = 0, b = 0, c = 0, d = 0;
    stream >> a >> b >> c >> d;
    // A short read gives 0 instead of a partly filled address; the stream keeps its error status
    // for the caller.
    if (stream.status() != QDataStream::Ok)
        return 0;
    return (quint32(a) << 24) | (quint32(b) << 16) | (quint32(c) << 8) | d;
}

std::array<quint8, 6> parseMac(const QString &text)
{
    std::array<quint8, 6> mac{};
    const QStringList parts = text.split(QLatin1Char(':'));
    for (int i = 0; i < 6 && i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts.at(i).toUInt(&ok, 16);
        // The text 1A:2:zz gives 1A 02 00 00 00 00, and a part of 1FF gives FF.
        mac[size_t(i)] = ok ? quint8(value & 0xFF) : 0;
    }
    return mac;
}

QString macToString(const std::array<quint8, 6> &mac)
{
    QStringList parts;
    // Width 2 with zero fill keeps each byte at two digits, so 10 reads 0A and not A.
    for (const quint8 byte : mac)
        parts << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

QString hexUpper(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

QString hexLower(quint64 value)
{
    return QString::number(value, 16);
}

QString hexBytesSpaced(const QByteArray &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QByteArray text;
    text.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Where char is signed, 0x9F would give a negative index without the cast; here it yields
        // 9f and a blank.
        text += digits[quint8(byte) >> 4];
        text += digits[quint8(byte) & 0x0F];
        text += ' ';
    }
    return QString::fromLatin1(text);
}

QByteArray zeroTerminated(const QByteArray &bytes, qsizetype offset, qsizetype maxLength, bool *terminated)
{
    if (terminated)
        *terminated = false;
    if (offset < 0 || offset >= bytes.size())
        return {};
    const qsizetype end = qMin(bytes.size(), offset + maxLength);
    qsizetype i = offset;
    while (i < end && bytes.at(i) != '\0')
        ++i;
    // Stopping before end means a zero byte was met. For the bytes 41 42 00 43 from offset 0, both
    // maxLength 4 and maxLength 2 return the text AB, but the flag is true for 4 and false for 2.
    if (terminated)
        *terminated = i < end;
    return bytes.mid(offset, i - offset);
}

qint64 bytesLeft(const QDataStream &stream)
{
    const QIODevice *device = stream.device();
    return device ? device->bytesAvailable() : 0;
}

} // namespace VexaWire

namespace VexaWire {

QStringList versionLines(const QByteArray &versionText)
{
    const QString text = QString::fromUtf8(versionText);
    QStringList lines;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // A CR LF pair leaves an empty line between its two characters, which is dropped here
            // along with blank lines.
            if (!current.isEmpty())
                lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last line may end without a line break and would be lost otherwise.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

QString markedLine(const QStringList &lines, const QString &marker)
{
    for (const QString &line : lines) {
        if (line.contains(marker)) {
            // remove() changes the string, so it works on a copy: with marker M: the line M:12 M:3
            // gives 12 3.
            QString result = line;
            return result.remove(marker);
        }
    }
    return {};
}

bool letterLineQualifies(const QString &line, QChar letter)
{
    // For letter X, both A X:1 and X1 pass but AX1 does not; upper and lower case differ.
    return line.contains(QString(letter) + QLatin1Char(':')) || line.startsWith(letter);
}

QString stripLetterLine(const QString &line, QChar letter)
{
    QString result = line;
    // The letter goes wherever it stands, not just in front: for X, the line X:1X2 gives 12.
    result.remove(letter);
    result.remove(QLatin1Char(':'));
    return result;
}

} // namespace VexaWire
