#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// Lenient readers of numbers in description files: a value of the wrong
// JSON type or a malformed text gives no value instead of an error.
namespace JsonNumbers {

// A JSON number holding a whole number within the signed 64-bit range.
std::optional<qint64> wholeNumber(const QJsonValue &value);
// A JSON number holding a whole number within the signed 32-bit range.
std::optional<qint32> int32(const QJsonValue &value);

// Hexadecimal text: blanks around the digits ignored, optional "0x"/"0X",
// digits 0-9a-fA-F only, and the number must fit in `bits` bits.
std::optional<quint64> parseHex(const QString &text, int bits);
// Decimal text under the same rules, without prefix.
std::optional<quint64> parseDecimal(const QString &text, int bits);

} // namespace JsonNumbers
