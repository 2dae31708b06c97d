/*
 * Converts packed version words into dotted text, alone or inside a multi-line version reply. Each
 * line's number goes through dotted(), which hands real version words to fromWord() and returns
 * other text untouched.
 */
#include "dictionary/FirmwareVersionText.h"

#include "dictionary/DeviceDictionary.h"

#include <QRegularExpression>
#include <QStringList>

bool FirmwareVersionText::usesVersionWords(const DeviceDictionary &dictionary, quint64 serial)
{
    return DeviceDictionary::isNetworkNode(dictionary.getDeviceType(serial))
        && dictionary.getFirmwareFileFirmwareMajorVersion(serial) > 0;
}

QString FirmwareVersionText::fromWord(quint32 word)
{
    return QStringLiteral("%1.%2.%3").arg((word >> 16) & 0xFFu).arg((word >> 8) & 0xFFu).arg(word & 0xFFu);
}

QString FirmwareVersionText::dotted(const QString &text)
{
    const QString digits = text.trimmed();
    // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit conversion below.
    if (digits.isEmpty() || digits.size() > 10)
        return text;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return text;
    }
    const qulonglong word = digits.toULongLong();
    // For example 131335 is 0x020107 and becomes "2.1.7", while 65535 has no major part and stays
    // as it is.
    if (word < 0x10000u || word > 0xFFFFFFu)
        return text;
    return fromWord(static_cast<quint32>(word));
}

QString FirmwareVersionText::withDottedVersionLines(const QString &versionText)
{
    // The last group keeps trailing blanks such as a carriage return, so "V:196871" becomes
    // "V:3.1.7" with its line ending intact.
    static const QRegularExpression firmwareLine(QStringLiteral("^([Vv]:?)([0-9]+)(\\s*)$"));
    QStringList lines = versionText.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QRegularExpressionMatch match = firmwareLine.match(line);
        if (match.hasMatch())
            line = match.captured(1) + dotted(match.captured(2)) + match.captured(3);
    }
    return lines.join(QLatin1Char('\n'));
}
