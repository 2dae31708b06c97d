/*
 * Gives firmware tests temporary input files, Intel HEX records and a byte comparison that shows
 * where two arrays part. A test joins records into a file's contents, writes them to its temporary
 * directory and hands the returned path to the reader it checks. The functions keep no state
 * between calls.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace FirmwareTest {

// Writes `bytes` to `name` inside `dir`; returns the path, empty on failure.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    if (file.write(bytes) != bytes.size())
        return {};
    return path;
}

// One Intel HEX record line; the checksum is worked out here.
inline QByteArray hexRecord(quint8 type, quint16 address, const QByteArray &data)
{
    QByteArray body;
    // The count field is one byte, so `data` may hold at most 255 bytes.
    body.append(static_cast<char>(data.size()));
    body.append(static_cast<char>(address >> 8));
    body.append(static_cast<char>(address & 0xFF));
    body.append(static_cast<char>(type));
    body.append(data);
    quint8 sum = 0;
    for (char c : std::as_const(body))
        sum = static_cast<quint8>(sum + static_cast<quint8>(c));
    // Makes all bytes of the record add up to 0 modulo 256: 04 00 00 00 11 22 33 44 sum to 0xAE,
    // which gives 0x52.
    body.append(static_cast<char>(static_cast<quint8>(-sum)));
    return ':' + body.toHex().toUpper();
}

// Both arrays in hex, 16 bytes a row, with the first differing byte marked.
inline QString describeMismatch(const QByteArray &actual, const QByteArray &expected)
{
    const qsizetype common = qMin(actual.size(), expected.size());
    // Stays so when one array is the start of the other: they part where the shorter ends.
    qsizetype first = common;
    for (qsizetype i = 0; i < common; ++i) {
        if (actual.at(i) != expected.at(i)) {
            first = i;
            break;
        }
    }
    // Starts one row early for context: 40 gives 16, while 5 gives -16, raised to 0.
    const qsizetype from = qMax<qsizetype>(0, (first / 16 - 1) * 16);
    QString text = QStringLiteral("sizes %1 (actual) / %2 (expected), first difference at %3\n")
                       .arg(actual.size())
                       .arg(expected.size())
                       .arg(first);
    for (qsizetype row = from; row < qMax(actual.size(), expected.size()) && row < from + 64; row += 16) {
        // 16 bytes take 32 digits and 15 spaces, hence the width of 47.
        text += QStringLiteral("%1  %2 | %3%4\n")
                    .arg(row, 6, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(actual.mid(row, 16).toHex(' ')), -47)
                    .arg(QString::fromLatin1(expected.mid(row, 16).toHex(' ')))
                    .arg(first >= row && first < row + 16 ? QStringLiteral("   <--") : QString());
    }
    return text;
}

} // namespace FirmwareTest

// Evaluates each argument once. QFAIL returns from the enclosing function, which must therefore
// return void.
#define FW_COMPARE_BYTES(actual, expected)                                                                             \
    do {                                                                                                               \
        const QByteArray fwActual_ = (actual);                                                                         \
        const QByteArray fwExpected_ = (expected);                                                                     \
        if (fwActual_ != fwExpected_)                                                                                  \
            QFAIL(qPrintable(FirmwareTest::describeMismatch(fwActual_, fwExpected_)));                                 \
    } while (false)
