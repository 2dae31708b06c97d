/*
 * Checks both directions of the widget message framing: encode() builds a message, and feed()
 * takes a stream one byte at a time and reports when a message ends, well or badly. The helpers
 * join the two, message() making the input and parseAll() collecting each result other than None.
 * The tests then mix in garbage, broken endings, split input and too long messages, and look at
 * whether the parser finds the next good message afterwards.
 */
#include "WidgetMessageParser.h"

#include <QTest>

namespace {
struct Parsed
{
    int label;
    QByteArray data;
    WidgetMessageParser::Result result;
};

// The parser is passed in by reference and keeps its state, so a second call can go on in the
// middle of a message. The data is copied before the next byte is fed; for results other than
// Message it is left empty.
QList<Parsed> parseAll(WidgetMessageParser &parser, const QByteArray &bytes)
{
    QList<Parsed> out;
    for (const char c : bytes) {
        const WidgetMessageParser::Result r = parser.feed(quint8(c));
        if (r != WidgetMessageParser::Result::None)
            out.append({parser.label(),
                        r == WidgetMessageParser::Result::Message
                            ? QByteArray(reinterpret_cast<const char *>(parser.data()), parser.dataLength())
                            : QByteArray(),
                        r});
    }
    return out;
}

QByteArray message(quint8 label, const QByteArray &data)
{
    // Five bytes surround the data: start, label, two length bytes and end. If encode() refuses
    // the length it returns 0, and the truncated array is empty.
    QByteArray bytes(data.size() + 5, '\0');
    const int n = WidgetMessageParser::encode(label, reinterpret_cast<const quint8 *>(data.constData()),
                                              int(data.size()), reinterpret_cast<quint8 *>(bytes.data()));
    bytes.truncate(n);
    return bytes;
}
} // namespace

class tst_WidgetMessageParser : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void mixedStream();
    void splitAtEveryOffset();
    void oversized_data();
    void oversized();
};

void tst_WidgetMessageParser::encodes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("written");
    QTest::newRow("no data") << 0 << 5;
    QTest::newRow("one byte") << 1 << 6;
    // 1018 is the longest data that encode() takes, giving 1023 bytes in all; one byte more writes
    // nothing and returns 0.
    QTest::newRow("1018 bytes") << 1018 << 1023;
    QTest::newRow("1019 bytes") << 1019 << 0;
}

void tst_WidgetMessageParser::encodes()
{
    QFETCH(int, length);
    QFETCH(int, written);
    QByteArray data(length, '\x55');
    quint8 out[1030];
    QCOMPARE(WidgetMessageParser::encode(6, reinterpret_cast<const quint8 *>(data.constData()), length, out), written);
    if (length == 0)
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 5), QByteArray::fromHex("7e060000e7"));
    if (length == 1018) {
        // 1018 is 0x03FA, stored low byte first, and the end byte falls on index 1022, directly
        // after the data.
        QCOMPARE(out[2], quint8(0xFA));
        QCOMPARE(out[3], quint8(0x03));
        QCOMPARE(out[1022], quint8(0xE7));
    }
}

void tst_WidgetMessageParser::mixedStream()
{
    // Garbage, a message with start and end bytes in its data, another label,
    // a message without its end byte, then a good one.
    QByteArray stream = QByteArray::fromHex("00 e7 13 55");
    stream += message(5, QByteArray::fromHex("00 7e e7 7e 01"));
    stream += message(10, QByteArray::fromHex("01 00 00 00"));
    QByteArray noEnd = message(3, QByteArray::fromHex("44 01 10 03 28"));
    // Only the last byte is changed, so the length still fits and the fault shows just where the
    // end byte is due.
    noEnd[noEnd.size() - 1] = char(0x42);
    stream += noEnd;
    stream += message(3, QByteArray::fromHex("44 01 15 03 28"));

    WidgetMessageParser parser;
    const QList<Parsed> out = parseAll(parser, stream);
    QCOMPARE(out.size(), 4);
    QCOMPARE(out.at(0).label, 5);
    QCOMPARE(out.at(0).data, QByteArray::fromHex("00 7e e7 7e 01"));
    QCOMPARE(out.at(1).label, 10);
    // The broken message is reported once, and the parser must then be ready for the start byte of
    // the next one.
    QCOMPARE(out.at(2).result, WidgetMessageParser::Result::BadEnd);
    QCOMPARE(out.at(3).result, WidgetMessageParser::Result::Message);
    QCOMPARE(out.at(3).data, QByteArray::fromHex("44 01 15 03 28"));
}

void tst_WidgetMessageParser::splitAtEveryOffset()
{
    const QByteArray stream = QByteArray::fromHex("ff") + message(5, QByteArray::fromHex("00 cc 01 e7 7e"))
        + message(10, QByteArray::fromHex("78 56 34 12"));
    // The stream has 1 + 10 + 9 = 20 bytes, so there are 21 splits, including those with an empty
    // first or second half. A new parser in each round keeps one split from affecting the next.
    for (int split = 0; split <= stream.size(); ++split) {
        WidgetMessageParser parser;
        QList<Parsed> out = parseAll(parser, stream.left(split));
        out += parseAll(parser, stream.mid(split));
        QCOMPARE(out.size(), 2);
        QCOMPARE(out.at(0).data, QByteArray::fromHex("00 cc 01 e7 7e"));
        QCOMPARE(out.at(1).label, 10);
        QCOMPARE(out.at(1).data, QByteArray::fromHex("78 56 34 12"));
    }
}

void tst_WidgetMessageParser::oversized_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("512 accepted") << 512;
    QTest::newRow("513") << 513;
    QTest::newRow("65535") << 65535;
}

void tst_WidgetMessageParser::oversized()
{
    QFETCH(int, length);
    // Consumed by its length (the start bytes inside are data), then the
    // next message is read.
    QByteArray stream = QByteArray::fromHex("7e05");
    // The length goes in low byte first: 513 is 0x0201 and becomes 01 02.
    stream.append(char(length & 0xFF));
    stream.append(char(length >> 8));
    stream += QByteArray(length, '\x7e');
    stream.append(char(0xE7));
    stream += message(10, QByteArray::fromHex("01 00 00 00"));
    WidgetMessageParser parser;
    const QList<Parsed> out = parseAll(parser, stream);
    QCOMPARE(out.size(), 2);
    // The parser's limit of 512 data bytes is lower than the 1018 that encode() accepts, so a
    // message can be encoded and still be reported as Oversize here. It gives one result, not one
    // for each start byte inside.
    QCOMPARE(out.at(0).result,
             length > 512 ? WidgetMessageParser::Result::Oversize : WidgetMessageParser::Result::Message);
    QCOMPARE(out.at(1).label, 10);
}

QTEST_GUILESS_MAIN(tst_WidgetMessageParser)
#include "tst_widgetmessageparser.moc"
