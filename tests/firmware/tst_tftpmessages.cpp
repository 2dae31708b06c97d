/*
 * Checks TFTP messages byte by byte, with no socket involved: what the message classes write, what
 * they read from a received datagram, and how a firmware file is cut into data packets. Expected
 * bytes are written out by hand as hex or text, so an error in the code under test cannot hide in
 * the expectation. Each method ending in _data fills the table for the test of the same name,
 * which Qt Test then runs once per row. The tests share no state, so a row can be added without
 * regard to the others.
 */
#include "FirmwareTestHelpers.h"

#include "firmware/TFTPDataPacket.h"
#include "firmware/TFTPFirmwareUpdateInterface.h"
#include "firmware/TFTPHeader.h"
#include "firmware/TFTPWriteRequest.h"

#include <QtTest>

// Q_OBJECT in a .cpp file needs the .moc include at the end, and a new test must be a private slot
// or Qt Test won't find it.
class TestTFTPMessages : public QObject
{
    Q_OBJECT

private slots:
    void writeRequest();
    void dataPacket_data();
    void dataPacket();
    void receivedHeader_data();
    void receivedHeader();
    void dump();
    void errorText_data();
    void errorText();
    void unknownTransferIdError();
    void fileToPackets_data();
    void fileToPackets();
};

void TestTFTPMessages::writeRequest()
{
    TFTPWriteRequest request;
    const QByteArray expected = QByteArray::fromHex("0002") // opcode WRQ
        + QByteArray("firmware", 9) // file name + NUL
        + QByteArray("netascii", 9); // mode + NUL
    // 2 + 9 + 9 bytes. The lengths of 9 take in each literal's closing NUL; with 8 the separator
    // would be missing.
    QCOMPARE(expected.size(), qsizetype(20));
    FW_COMPARE_BYTES(request.serialize(), expected);
    // Serialising leaves the message as it was.
    FW_COMPARE_BYTES(request.serialize(), expected);
    QCOMPARE(request.getOpCode(), quint16(2));
}

void TestTFTPMessages::dataPacket_data()
{
    QTest::addColumn<quint16>("block");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    QByteArray full(512, '\0');
    // The cast wraps after 255, so the block holds every byte value twice, zero included.
    for (int i = 0; i < full.size(); ++i)
        full[i] = static_cast<char>(i);
    QTest::newRow("block 1, 512 bytes") << quint16(1) << full
                                        << QByteArray::fromHex("0003"
                                                               "0001")
            + full; // opcode DATA, block 1, data
    QTest::newRow("no data: header only") << quint16(3) << QByteArray()
                                          << QByteArray::fromHex("0003"
                                                                 "0003");
    // The explicit length 3 matters: without it QByteArray would stop at the zero byte and hold
    // only "a".
    QTest::newRow("block number big-endian, zero bytes kept") << quint16(0x1234) << QByteArray("a\0b", 3)
                                                              << QByteArray::fromHex("0003"
                                                                                     "1234"
                                                                                     "610062");
    QTest::newRow("block 65535") << quint16(0xFFFF) << QByteArray("x") << QByteArray::fromHex("0003FFFF78");
    // An empty expected value stands for refusal: one byte over the 512 limit must give no
    // datagram, not a truncated one.
    QTest::newRow("error: 513 bytes cannot be sent") << quint16(1) << QByteArray(513, 'x') << QByteArray();
}

void TestTFTPMessages::dataPacket()
{
    QFETCH(quint16, block);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    TFTPDataPacket packet(block, data);
    FW_COMPARE_BYTES(packet.serialize(), expected);
    // The stream-less form writes the same bytes.
    FW_COMPARE_BYTES(TFTPDataPacket::datagram(block, data), expected);
    QCOMPARE(packet.getOpCode(), quint16(3));
    QCOMPARE(packet.getBlockNumber(), block);
}

void TestTFTPMessages::receivedHeader_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint16>("opCode");
    // An int, since quint16 could not hold both -1 and block 65535.
    QTest::addColumn<int>("ackBlock"); // -1: not an acknowledgement

    QTest::newRow("ack of block 7") << QByteArray::fromHex("00040007") << quint16(4) << 7;
    QTest::newRow("ack of block 65535, more bytes") << QByteArray::fromHex("0004FFFF00") << quint16(4) << 65535;
    // The opcode needs two bytes and the block number four, so three bytes still give opcode 4 but
    // no block.
    QTest::newRow("ack cut short") << QByteArray::fromHex("000400") << quint16(4) << -1;
    // The second byte alone would look like an acknowledgement; both bytes must count.
    QTest::newRow("opcode 0x0104") << QByteArray::fromHex("01040007") << quint16(0x0104) << -1;
    QTest::newRow("error packet") << QByteArray::fromHex("0005000146696C6500") << quint16(5) << -1;
    QTest::newRow("opcode only") << QByteArray::fromHex("0004") << quint16(4) << -1;
    // Less than two bytes reads as opcode 0, even though the single byte is 04.
    QTest::newRow("one byte") << QByteArray::fromHex("04") << quint16(0) << -1;
    QTest::newRow("empty") << QByteArray() << quint16(0) << -1;
}

void TestTFTPMessages::receivedHeader()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint16, opCode);

    QFETCH(int, ackBlock);

    TFTPHeader header(datagram);
    QCOMPARE(header.getOpCode(), opCode);
    QCOMPARE(header.getHeaderLength(), 2);
    quint16 block = 0;
    QCOMPARE(TFTPHeader::ackBlock(datagram, &block), ackBlock >= 0);
    if (ackBlock >= 0)
        QCOMPARE(int(block), ackBlock);
}

void TestTFTPMessages::unknownTransferIdError()
{
    const QByteArray datagram = TFTPHeader::errorDatagram(TFTPHeader::ERROR_UNKNOWN_TID, "Unknown transfer ID");
    // 19 characters plus the closing NUL make 20.
    FW_COMPARE_BYTES(datagram, QByteArray::fromHex("00050005") + QByteArray("Unknown transfer ID\0", 20));
    QCOMPARE(TFTPHeader::errorText(datagram), QStringLiteral("5: Unknown transfer ID"));
}

void TestTFTPMessages::dump()
{
    TFTPDataPacket packet(1, QByteArray("abc"));
    QCOMPARE(packet.dump(), QStringLiteral("Op Code: 3\r\n"));
    TFTPHeader ack(QByteArray::fromHex("00040001"));
    QCOMPARE(ack.dump(), QStringLiteral("Op Code: 4\r\n"));
    QCOMPARE(ack.toJsonData(), QJsonObject());
    // The length is 2 although the datagram had 4 bytes: the block number is not counted.
    QCOMPARE(ack.getPacketLength(), 2);
}

void TestTFTPMessages::fileToPackets_data()
{
    QTest::addColumn<int>("fileLength");
    QTest::addColumn<QList<int>>("dataLengths");

    QTest::newRow("1300 bytes") << 1300 << QList<int>{512, 512, 276};
    // Only a block shorter than 512 bytes ends a transfer, so an exact multiple needs an empty
    // one: 1024 / 512 + 1 = 3 packets.
    QTest::newRow("1024 bytes end with an empty block") << 1024 << QList<int>{512, 512, 0};
    QTest::newRow("512 bytes") << 512 << QList<int>{512, 0};
    QTest::newRow("511 bytes") << 511 << QList<int>{511};
    QTest::newRow("1 byte") << 1 << QList<int>{1};
}

void TestTFTPMessages::fileToPackets()
{
    QFETCH(int, fileLength);
    QFETCH(QList<int>, dataLengths);

    QByteArray file(fileLength, '\0');
    // 253 does not divide 512, so blocks start differently (0, 6, 12) and a swapped or repeated
    // block shows in the joined bytes.
    for (int i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i % 253);
    const QList<QByteArray> packets = TFTPFirmwareUpdateInterface::buildDataPackets(file);
    // A mismatch returns here, before the loop could index past the end of dataLengths.
    QCOMPARE(packets.size(), dataLengths.size());
    QByteArray joined;
    // The expected block number has a fixed zero high byte, so rows must stay within 255 blocks.
    for (int i = 0; i < packets.size(); ++i) {
        const QByteArray &packet = packets.at(i);
        QCOMPARE(packet.size(), qsizetype(4 + dataLengths.at(i)));
        // opcode DATA, block numbers from 1
        FW_COMPARE_BYTES(packet.left(4), QByteArray::fromHex("0003") + char(0) + char(i + 1));
        joined += packet.mid(4);
    }
    FW_COMPARE_BYTES(joined, file);
}

QTEST_GUILESS_MAIN(TestTFTPMessages)
void TestTFTPMessages::errorText_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("text");
    QTest::newRow("disk full") << QByteArray::fromHex("00050003") + QByteArray("Disk full or allocation exceeded", 33)
                               << "3: Disk full or allocation exceeded";
    QTest::newRow("no zero byte") << QByteArray::fromHex("00050001") + QByteArray("File not found")
                                  << "1: File not found";
    QTest::newRow("text after the zero byte ignored")
        << QByteArray::fromHex("00050002") + QByteArray("Access violation\0junk", 21) << "2: Access violation";
    // CR, LF and ESC each become one space, so the text stays on one line.
    QTest::newRow("control characters") << QByteArray::fromHex("00050000") + QByteArray("line\r\nforged\x1b[0m")
                                        << "0: line  forged [0m";
    QTest::newRow("no text") << QByteArray::fromHex("0005FFFF") << "65535: ";
    // A missing code reads as 0, the same as a code 0 that was sent without text.
    QTest::newRow("no code") << QByteArray::fromHex("0005") << "0: ";
}

void TestTFTPMessages::errorText()
{
    QFETCH(QByteArray, datagram);
    QTEST(TFTPHeader::errorText(datagram), "text");
}

#include "tst_tftpmessages.moc"
