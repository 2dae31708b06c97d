#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>

#include <array>

// Small wire helpers shared by the message classes: IPv4 and MAC texts,
// hexadecimal texts and zero-terminated texts inside a datagram.
namespace VexaWire {

constexpr quint32 VEXA_MAGIC = 0x4ADC0104u;
constexpr int VEXA_HEADER_LENGTH = 12;

// Strict dotted quad ("a.b.c.d", each 0..255, 1 to 3 digits). Sets *ok.
quint32 parseIpv4(const QString &text, bool *ok = nullptr);
// First octet is the most significant byte of `address`.
QString ipv4ToString(quint32 address);
// Writes / reads the address first octet first, whatever the stream order.
void writeIpv4(QDataStream &stream, quint32 address);
quint32 readIpv4(QDataStream &stream);

// Splits at ":"; part i gives byte i (hex, 0 when not a number of at most
// 32 bits, low 8 bits used). Missing parts give 0, extra parts are ignored.
std::array<quint8, 6> parseMac(const QString &text);
QString macToString(const std::array<quint8, 6> &mac);

// Upper-case hexadecimal without prefix or leading zeros.
QString hexUpper(quint64 value);
// Lower-case hexadecimal without prefix or leading zeros.
QString hexLower(quint64 value);
// Bytes as two lower-case hex digits, each followed by one blank.
QString hexBytesSpaced(const QByteArray &bytes);

// Bytes from `offset` up to the first zero byte, the end of `bytes` or
// `maxLength` bytes, whichever comes first. *terminated tells whether a zero
// byte ended the text. Empty when `offset` lies at or beyond the end.
QByteArray zeroTerminated(const QByteArray &bytes, qsizetype offset, qsizetype maxLength, bool *terminated = nullptr);

// Number of bytes the stream's device has left to read.
qint64 bytesLeft(const QDataStream &stream);

} // namespace VexaWire

namespace VexaWire {

// The non-empty lines of a discovery version text (split at CR and LF).
QStringList versionLines(const QByteArray &versionText);
// First line containing `marker` (such as "M:") with every marker removed.
QString markedLine(const QStringList &lines, const QString &marker);
// Whether a line passes the letter test ("X:" inside or "X" at the start),
// and the line with every `letter` and then every ":" removed.
bool letterLineQualifies(const QString &line, QChar letter);
QString stripLetterLine(const QString &line, QChar letter);

} // namespace VexaWire
