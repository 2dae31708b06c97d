// The keypad's wire forms without a network: request texts, the reply
// reader fed in pieces, and the port-6041 datagrams.

#include "KeypadDatagram.h"
#include "KeypadHttpReply.h"
#include "ZQNetworkAccessManager.h"

#include <QJsonObject>
#include <QTest>

// The tests share no state: the request builder is static, and each row makes its own reader or
// parses its own datagram. Rows can be run alone or moved.
class tst_KeypadWire : public QObject
{
    Q_OBJECT

private slots:
    void getRequestText();
    void postRequestText_data();
    void postRequestText();
    void badRequestType();
    void replyReader_data();
    void replyReader();
    void replyInPieces_data();
    void replyInPieces();
    void datagrams_data();
    void datagrams();
};

void tst_KeypadWire::getRequestText()
{
    // The length 99 is passed in but shows up nowhere in the expected lines: a GET gets no
    // Content-Length.
    const QString text = ZQNetworkAccessManager::buildRequestHeader(ZQNetworkAccessManager::GET_REQUEST,
                                                                    "/api/v1/status.js", "198.51.100.200", 99);
    const QStringList lines = text.split("\r\n");
    // Eight lines, each ending CR LF: the split leaves one empty piece behind the last.
    QCOMPARE(lines.size(), 9);
    // Seven lines carry text. The first empty string is the blank line that closes the header, the
    // second is what the split leaves after it.
    QCOMPARE(lines,
             QStringList({"GET /api/v1/status.js HTTP/1.1", "Content-Type: application/json", "Connection: Keep-Alive",
                          "Accept-Encoding: gzip, deflate", "Accept-Language: en-US,*", "User-Agent: Mozilla/5.0",
                          "Host: 198.51.100.200", "", ""}));
    // The status line comes back alone, without a line end or blank line, so whoever sends it has
    // to supply them.
    QCOMPARE(ZQNetworkAccessManager::buildRequestHeader(ZQNetworkAccessManager::OK_RESPONSE, "", "", 0),
             QStringLiteral("HTTP/1.1 200 OK"));
}

void tst_KeypadWire::postRequestText_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("line");
    // Two spaces follow the colon. HTTP permits extra blanks before a header value, but the
    // comparison is exact, so a change to the spacing fails here.
    QTest::newRow("42 bytes") << 42 << "Content-Length:  42";
    // An empty body still gets its length line; the line is not left out for 0.
    QTest::newRow("empty body") << 0 << "Content-Length:  0";
}

void tst_KeypadWire::postRequestText()
{
    QFETCH(int, length);
    QFETCH(QString, line);
    const QStringList lines = ZQNetworkAccessManager::buildRequestHeader(ZQNetworkAccessManager::POST_REQUEST,
                                                                         "/api/v1/button3.js", "10.0.0.9", length)
                                  .split("\r\n");
    // One piece more than for a GET: Content-Length goes in at index 2 and moves Host from index 6
    // to 7.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.at(0), QStringLiteral("POST /api/v1/button3.js HTTP/1.1"));
    QCOMPARE(lines.at(1), QStringLiteral("Content-Type: application/json"));
    QCOMPARE(lines.at(2), line);
    QCOMPARE(lines.at(7), QStringLiteral("Host: 10.0.0.9"));
}

void tst_KeypadWire::badRequestType()
{
    // The expected message must be announced before the call, and it has to match exactly,
    // including both spaces before the 7. The test also fails if the message never comes.
    QTest::ignoreMessage(QtDebugMsg, "buildRequestHeader passed a bad value for requestType:  7");
    QVERIFY(ZQNetworkAccessManager::buildRequestHeader(ZQNetworkAccessManager::REQUEST_TYPE(7), "/", "h", 0).isEmpty());
}

// A whole reply, whether it is complete without the end of the stream, and
// the "active_button" of the document (-1 for an empty document).
void tst_KeypadWire::replyReader_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("active");

    // The head stops after a complete header line, without the blank line. A row can thus add
    // another header or close the header with a bare CR LF.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    // The body is 19 bytes long: 15 for the quoted key, plus two braces, the colon and the digit.
    QTest::newRow("one line") << head + "Content-Length: 19\r\n\r\n{\"active_button\":2}" << true << 2;
    QTest::newRow("multi-line") << head + "Content-Length: 28\r\n\r\n{\r\n    \"active_button\": 4\r\n}" << true << 4;
    // The length of 21 counts the closing CR LF. JSON allows white space after the document, so it
    // still parses.
    QTest::newRow("crlf after body") << head + "Content-Length: 21\r\n\r\n{\"active_button\":2}\r\n" << true << 2;
    // The length ends the body at 19 bytes. Parsing all that was received would fail on the extra
    // text.
    QTest::newRow("length cuts extra") << head + "Content-Length: 19\r\n\r\n{\"active_button\":5}garbage" << true << 5;
    // Without a length the body is complete once it is a whole JSON document.
    QTest::newRow("no length") << head + "\r\n{\"active_button\":3}" << true << 3;
    QTest::newRow("no length, body cut") << head + "\r\n{\"active_button\":3" << false << -1;
    // The last byte is a closing brace, but it closes the inner object. Looking for a brace at the
    // end would take this for a whole document.
    QTest::newRow("no length, nested object cut") << head + "\r\n{\"a\":{\"b\":1}" << false << -1;
    QTest::newRow("no length, header only") << head + "\r\n" << false << -1;
    // An error reply is complete once its header is in. Its body would never become JSON, so
    // waiting for a document would not end.
    QTest::newRow("no length, 404") << QByteArray("HTTP/1.1 404 Not Found\r\n\r\n<html>") << true << -1;
    // Header names are matched without regard to case, and the space after the colon may be
    // missing.
    QTest::newRow("header case") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length:19\r\n\r\n{\"active_button\":1}")
                                 << true << 1;
    // The body is valid JSON, but the status decides: no document is given for a 404.
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 19\r\n\r\n{\"active_button\":2}")
                         << true << -1;
    // Status 200 is not enough either; under HTTP/1.0 the same body gives no document.
    QTest::newRow("http 1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 19\r\n\r\n{\"active_button\":2}")
                              << true << -1;
    QTest::newRow("not json") << head + "Content-Length: 5\r\n\r\nhello" << true << -1;
    // Only 19 of the 40 announced bytes are there, so feed() says incomplete, yet document()
    // already gives the value. A caller can still use it when the stream ends early.
    QTest::newRow("short body") << head + "Content-Length: 40\r\n\r\n{\"active_button\":2}" << false << 2;
    QTest::newRow("no header end") << head + "Content-Length: 19\r\n{\"active_button\":2}" << false << -1;
    // A negative length is not applied; the outcome is the same as for a reply without one.
    QTest::newRow("bad length") << head + "Content-Length: -3\r\n\r\n{\"active_button\":6}" << true << 6;
}

void tst_KeypadWire::replyReader()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, complete);
    QFETCH(int, active);
    KeypadHttpReply reader;
    QCOMPARE(reader.feed(reply), complete);
    const QJsonDocument document = reader.document();
    // The result is -1 for a null document and also for a key that is missing or not a whole
    // number.
    QCOMPARE(document.isNull() ? -1 : document.object().value("active_button").toInt(-1), active);
}

void tst_KeypadWire::replyInPieces_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("with length") << true;
    QTest::newRow("without length") << false;
}

void tst_KeypadWire::replyInPieces()
{
    QFETCH(bool, withLength);
    // A non-ASCII name split inside its two-byte character, over many pieces.
    const QByteArray body = QStringLiteral("{\"id_string\":\"K\u00fcche\"}").toUtf8();
    // The length has to count bytes: this body has 21 characters but 22 bytes. With 21 the closing
    // brace would fall outside the body.
    const QByteArray reply = "HTTP/1.1 200 OK\r\n"
        + (withLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) + "\r\n" + body;
    KeypadHttpReply reader;
    // One byte per call, and no prefix may count as complete. With a length the body is still
    // short; without one the outer brace is still open.
    for (int i = 0; i < reply.size() - 1; ++i)
        QVERIFY(!reader.feed(reply.mid(i, 1)));
    QVERIFY(reader.feed(reply.right(1)));
    // This holds only if the bytes are joined before they are decoded, since half of a two-byte
    // character cannot be decoded alone.
    QCOMPARE(reader.document().object().value("id_string").toString(), QStringLiteral("K\u00fcche"));
}

void tst_KeypadWire::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("lockOut");

    // The two headers differ only in their seventh byte. The type is stored low byte first, as the
    // "type 0x0302" row with its bytes 02 03 shows.
    const QByteArray query = QByteArray::fromHex("0401DC4A01000103");
    const QByteArray level = QByteArray::fromHex("0401DC4A01000303");
    // Eight header bytes and five of padding put the value at offset 13. The count constructor is
    // used because a plain string literal would end at its first zero byte.
    const QByteArray pad(5, '\0');
    using K = KeypadDatagram::Kind;
    QTest::newRow("query 3") << query + pad + "\x03" << int(K::Query) << 3 << false;
    QTest::newRow("query 0xff") << query + pad + "\xff" << int(K::Query) << 255 << false;
    // 13 bytes end just before the value. The header is recognised, so the result is TooShort and
    // not Ignored.
    QTest::newRow("query short") << query + pad << int(K::TooShort) << 0 << false;
    // C8 at offset 13 is the level 200, and the lock byte is the last one, at offset 16. A level
    // notice thus needs 17 bytes, a query 14.
    QTest::newRow("level 200 lock 1") << level + pad + QByteArray::fromHex("C8000001") << int(K::LevelNotice) << 200
                                      << true;
    // 0x80 means no lock-out while 0x7f below means lock-out, which fits a signed byte tested for
    // being above zero: -128 against 127.
    QTest::newRow("level lock 0x80") << level + pad + QByteArray::fromHex("C8000080") << int(K::LevelNotice) << 200
                                     << false;
    QTest::newRow("level lock 0x7f") << level + pad + QByteArray::fromHex("0500007F") << int(K::LevelNotice) << 5
                                     << true;
    // The level byte is present, but without the lock byte the whole notice is dropped and the
    // value stays 0, not 200.
    QTest::newRow("level short") << level + pad + QByteArray::fromHex("C80000") << int(K::TooShort) << 0 << false;
    // The datagram is long enough for a query, so the version byte alone makes it ignored.
    QTest::newRow("version 2") << QByteArray::fromHex("0401DC4A02000103") + pad + "\x03" << int(K::Ignored) << 0
                               << false;
    QTest::newRow("type 0x0302") << QByteArray::fromHex("0401DC4A01000203") + pad + "\x03" << int(K::Ignored) << 0
                                 << false;
    QTest::newRow("empty") << QByteArray() << int(K::Ignored) << 0 << false;
}

void tst_KeypadWire::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(bool, lockOut);
    const KeypadDatagram parsed = KeypadDatagram::parse(datagram);
    QCOMPARE(int(parsed.kind()), kind);
    QCOMPARE(parsed.value(), value);
    QCOMPARE(parsed.lockOut(), lockOut);
    // Applies to the "query 0xff" row: the same byte reads as 255 unsigned and -1 signed.
    if (value == 255)
        QCOMPARE(parsed.signedValue(), -1);
}

QTEST_GUILESS_MAIN(tst_KeypadWire)
#include "tst_keypadwire.moc"
