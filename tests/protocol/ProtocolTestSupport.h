#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTest>

namespace ProtocolTest {

// Bytes from hexadecimal text with blanks ("04 01 DC 4A").
inline QByteArray hex(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' '));
    return QByteArray::fromHex(digits.toLatin1());
}

inline QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Compares bytes with a hex pattern in which "??" matches any byte. On a
// mismatch the message shows both sides with the first differing byte.
inline bool matchesPattern(const QByteArray &actual, const QString &pattern, QString *message)
{
    const QStringList expected = pattern.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype mismatch = -1;
    for (qsizetype i = 0; i < qMax(expected.size(), actual.size()); ++i) {
        if (i >= expected.size() || i >= actual.size()) {
            mismatch = i;
            break;
        }
        if (expected.at(i) == QLatin1String("??"))
            continue;
        if (quint8(actual.at(i)) != expected.at(i).toUInt(nullptr, 16)) {
            mismatch = i;
            break;
        }
    }
    if (mismatch < 0)
        return true;
    *message =
        QStringLiteral("first difference at byte %1 (actual %2 bytes, expected %3)\n  actual:   %4\n  expected: %5")
            .arg(mismatch)
            .arg(actual.size())
            .arg(expected.size())
            .arg(toHex(actual))
            .arg(expected.join(QLatin1Char(' ')).toUpper());
    return false;
}

#define COMPARE_BYTES(actual, pattern)                                                                                 \
    do {                                                                                                               \
        QString compareMessage;                                                                                        \
        if (!ProtocolTest::matchesPattern((actual), (pattern), &compareMessage))                                       \
            QFAIL(qPrintable(compareMessage));                                                                         \
    } while (false)

// Repeats a hex byte `count` times ("00" x 3 -> "00 00 00").
inline QString repeatHex(const QString &byte, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << byte;
    return parts.join(QLatin1Char(' '));
}

// Isolated settings for the test: test-mode paths, own application name,
// and no device_keys group (so the placeholder defaults apply).
inline void useCleanSettings(const char *application)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QString::fromLatin1(application));
    QSettings settings;
    settings.remove(QStringLiteral("device_keys"));
    settings.sync();
}

} // namespace ProtocolTest
