/*
 * Reads numbers strictly from JSON values and from text, giving nullopt instead of a default when
 * the input is not a whole number in range. The text parsers trim blanks, then share one digit
 * loop that checks the bit width.
 */
#include "dictionary/JsonNumbers.h"

#include <limits>

namespace JsonNumbers {

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    // toInteger() gives its default for anything but a whole number in range;
    // two different defaults tell a real value from the fallback.
    const qint64 a = value.toInteger(0);
    // A value of 7.5 gives 0 and then 1, so it is rejected; 5 gives 5 both times.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<qint32> int32(const QJsonValue &value)
{
    const std::optional<qint64> whole = wholeNumber(value);
    if (!whole || *whole < std::numeric_limits<qint32>::min() || *whole > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(*whole);
}

static std::optional<quint64> parseDigits(QStringView digits, unsigned base, int bits)
{
    if (digits.isEmpty())
        return std::nullopt;
    // Shifting a 64-bit value by 64 is undefined, so the full width is handled apart.
    const quint64 limit = bits >= 64 ? std::numeric_limits<quint64>::max() : (quint64(1) << bits) - 1;
    quint64 result = 0;
    for (const QChar c : digits) {
        unsigned digit;
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        // Tests before multiplying, so the result cannot wrap. With 8 bits, "256" stops at its
        // last digit because 25 exceeds (255 - 6) / 10 = 24, while "255" passes.
        if (result > (limit - digit) / base)
            return std::nullopt;
        result = result * base + digit;
    }
    return result;
}

static QStringView trimBlanks(const QString &text)
{
    // The view points into the caller's string and must not outlive it.
    QStringView view(text);
    while (!view.isEmpty() && view.front().isSpace())
        view = view.mid(1);
    while (!view.isEmpty() && view.back().isSpace())
        view.chop(1);
    return view;
}

std::optional<quint64> parseHex(const QString &text, int bits)
{
    QStringView view = trimBlanks(text);
    // A lone "0x" leaves no digits and is refused by parseDigits().
    if (view.startsWith(u"0x") || view.startsWith(u"0X"))
        view = view.mid(2);
    return parseDigits(view, 16, bits);
}

std::optional<quint64> parseDecimal(const QString &text, int bits)
{
    // No prefix is removed here, so "0x10" fails at the 'x'; a sign is refused too.
    return parseDigits(trimBlanks(text), 10, bits);
}

} // namespace JsonNumbers
