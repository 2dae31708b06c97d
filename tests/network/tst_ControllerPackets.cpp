// Golden bytes of every request the controller protocols send.

#include "network/DNSDiscoverPacket.h"
#include "network/DiscoverDrivers.h"
#include "network/MBWMessageProcessor.h"
#include "network/PharosMessageProcessor.h"
#include "network/ReadDriverPacket.h"
#include "network/TavixHeader.h"
#include "testnet/SimulatorClient.h"

#include <QtTest>

namespace {
// Drops the spaces that group the digits by field before decoding, so "0102 0000" yields the four
// bytes 01 02 00 00.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

// Nothing is sent here: the rows take serialized bytes straight from the packet classes, so these
// tests run without the test network.
class tst_ControllerPackets : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void tavixChecksum_data();
    void tavixChecksum();
};

// The packets are built while the table is filled, so requests() only compares finished byte
// arrays. A new request needs one row here and no new test function.
void tst_ControllerPackets::requests_data()
{
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    // The length field counts the whole packet: opcode, length and request word at two bytes each
    // make 6.
    QTest::newRow("pharos discover") << PharosMessageProcessor::createDiscoverPacket()
                                     << hex("0101" // opcode: discover
                                            "0006" // total length
                                            "00F8"); // request word
    // The stored length goes out unchanged, 0 here, although the packet has 4 bytes. The length is
    // therefore not recomputed when a default reply is serialized.
    QTest::newRow("pharos reply with its defaults")
        << PharosMessageProcessor::createDiscoverReplyPacket()
        << hex("0102 0000"); // opcode: discover reply, length as stored (0), no text

    QTest::newRow("mbw discover 192.168.1.20")
        << MBWMessageProcessor::createDiscoverPacket(QStringLiteral("192.168.1.20"))
        << QByteArray("3166485691:1:192.168.1.20:8081\n"); // marker 0xBCBCBCBB : code : answer address : port
    QTest::newRow("mbw discover 10.0.0.7") << MBWMessageProcessor::createDiscoverPacket(QStringLiteral("10.0.0.7"))
                                           << QByteArray("3166485691:1:10.0.0.7:8081\n");

    // The name takes 7 + 5 + 6 + 1 = 19 bytes, which with the 12-byte header and 4 bytes of type
    // and class makes 35.
    QTest::newRow("mdns gateway question") << DNSDiscoverPacket().serialize()
                                           << hex("0000" // transaction id
                                                  "0000" // flags: standard query
                                                  "0001 0000 0000 0000" // 1 question, no answer/authority/additional
                                                  "06 5f7461766978" // "_tavix"
                                                  "04 5f746370" // "_tcp"
                                                  "05 6c6f63616c" // "local"
                                                  "00" // end of name
                                                  "000C" // type PTR
                                                  "0001"); // class IN, unicast-response bit clear

    // Tavix requests: AC 04 <op> DA 0001 <device code> <box:2> <body:9> <total> <sum>
    QTest::newRow("tavix list drivers 1-64, box 7")
        << DiscoverDrivers(100, 7, 1, 64, 4).serialize()
        << hex("AC 04 84 DA 0001 64 0007"
               "17 04 00 01 00 40 000000" // operation 0x17, sub-op 4, first 1, last 64
               "5A D6");
    // Same operation as the row above. Only the fifth constructor argument, the sub-op, and the
    // channel range tell the two requests apart on the wire.
    QTest::newRow("tavix serial number channel 5, box 7") << DiscoverDrivers(100, 7, 5, 5, 11).serialize()
                                                          << hex("AC 04 84 DA 0001 64 0007"
                                                                 "17 0B 00 05 00 05 000000" // sub-op 11: serial numbers
                                                                 "BE A6");
    // A status read has the same layout, but 82 instead of 84 as its third byte and another
    // operation and parameter at the start of the body.
    QTest::newRow("tavix status channel 5, box 7") << ReadDriverPacket(100, 7, 5, 5).serialize()
                                                   << hex("AC 04 82 DA 0001 64 0007"
                                                          "01 03 00 05 00 05 000000" // operation 1, parameter 3
                                                          "98 86");
    // Box and channels are big-endian 16-bit fields. Box 300 shows this, as it fills both bytes:
    // 01 2C.
    QTest::newRow("tavix list drivers 193-198, box 300") << DiscoverDrivers(100, 300, 193, 198, 4).serialize()
                                                         << hex("AC 04 84 DA 0001 64 012C"
                                                                "17 04 00 C1 00 C6 000000"
                                                                "6F 42");
    // The largest box number must fill its field without spilling into its neighbours.
    QTest::newRow("tavix status channel 198, box 65535") << ReadDriverPacket(100, 0xFFFF, 198, 198).serialize()
                                                         << hex("AC 04 82 DA 0001 64 FFFF"
                                                                "01 03 00 C6 00 C6 000000"
                                                                "C7 FF");
}

// Comparing whole arrays makes a missing or extra byte fail just as a wrong one does. The message
// then shows where the two differ.
void tst_ControllerPackets::requests()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QVERIFY2(actual == expected, qPrintable(testnet::bytesDiff(actual, expected)));
}

// The first sum adds up the bytes and the second adds up the first sum after each byte. The second
// is written first. In the list drivers request for box 7, the 18 bytes before the checksum end
// with a first sum of D6 and a second of 5A, hence 5A D6.
void tst_ControllerPackets::tavixChecksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");
    // Both sums start at 0, so no input still gives two bytes.
    QTest::newRow("empty") << QByteArray() << hex("00 00");
    // Sums are taken modulo 256: a Fletcher-16 (modulo 255) would give 00 00 here.
    QTest::newRow("wraps at 256") << hex("FF FF") << hex("FD FE");
    // After a single byte both sums equal that byte, so this row can't show which of them comes
    // first; the row above can.
    QTest::newRow("one byte") << hex("AC") << hex("AC AC");
}

void tst_ControllerPackets::tavixChecksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(TavixHeader::checksum(bytes), expected);
}

// A core application is enough as no widgets are used. The moc include below is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_ControllerPackets)
#include "tst_ControllerPackets.moc"
