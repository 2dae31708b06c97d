/*
 * Checks the RDMFrame helpers, which read and write RDM fields directly in raw bytes, against one
 * request packet written out by hand. The packet is first read field by field, then rebuilt with
 * the put helpers and compared byte for byte. Most rows for holdsMessage are copies of that packet
 * with bytes added, cut or changed, so a change to REQUEST reaches them too.
 */
#include "ProtocolTestSupport.h"

#include "protocol/RDMFrame.h"

#include <QtTest>

using namespace ProtocolTest;

namespace {

// GET DEVICE_INFO from 7A70:00000001 to 1234:56789ABC, written out by hand.
const QByteArray REQUEST = hex("CC 01 18" // start code, sub-start code, message length 24
                               "12 34 56 78 9A BC" // destination UID
                               "7A 70 00 00 00 01" // source UID
                               "05 01 00 00 00" // transaction 5, port 1, message count, sub-device
                               "20 00 60 00" // GET, DEVICE_INFO, PDL 0
                               "04 C0"); // checksum, summed by hand

// The pointer stays valid only while the array lives and is not modified.
const quint8 *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

} // namespace

class tst_RDMFrame : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAndChecksum()
    {
        const quint8 *frame = bytesOf(REQUEST);
        QCOMPARE(RDMFrame::uidAt(frame + RDMFrame::DESTINATION_UID_AT), 0x123456789ABCull);
        QCOMPARE(RDMFrame::uidAt(frame + RDMFrame::SOURCE_UID_AT), 0x7A7000000001ull);
        QCOMPARE(frame[RDMFrame::TRANSACTION_NUMBER_AT], quint8(5));
        QCOMPARE(frame[RDMFrame::PORT_ID_AT], quint8(1));
        QCOMPARE(frame[RDMFrame::COMMAND_CLASS_AT], quint8(0x20));
        QCOMPARE(RDMFrame::wordAt(frame + RDMFrame::PARAMETER_ID_AT), quint16(0x0060));
        QCOMPARE(RDMFrame::packetLength(frame), REQUEST.size());
        QCOMPARE(RDMFrame::storedChecksum(frame), quint16(0x04C0));
        QCOMPARE(RDMFrame::messageChecksum(frame), quint16(0x04C0));

        // Written from the fields, the same bytes come out; nothing past the checksum is touched.
        QByteArray built(REQUEST.size() + 1, char(0x55));
        auto *out = reinterpret_cast<quint8 *>(built.data());
        out[RDMFrame::START_CODE_AT] = RDMFrame::START_CODE;
        out[RDMFrame::SUB_START_CODE_AT] = RDMFrame::SUB_START_CODE;
        out[RDMFrame::MESSAGE_LENGTH_AT] = RDMFrame::HEADER_LENGTH;
        RDMFrame::putUid(out + RDMFrame::DESTINATION_UID_AT, 0x123456789ABCull);
        RDMFrame::putUid(out + RDMFrame::SOURCE_UID_AT, 0x7A7000000001ull);
        out[RDMFrame::TRANSACTION_NUMBER_AT] = 5;
        out[RDMFrame::PORT_ID_AT] = 1;
        out[RDMFrame::MESSAGE_COUNT_AT] = 0;
        RDMFrame::putWord(out + RDMFrame::SUB_DEVICE_AT, 0);
        out[RDMFrame::COMMAND_CLASS_AT] = 0x20;
        RDMFrame::putWord(out + RDMFrame::PARAMETER_ID_AT, 0x0060);
        out[RDMFrame::PARAMETER_DATA_LENGTH_AT] = 0;
        // Comes last, because the sum covers the bytes written above, the message length included.
        RDMFrame::putChecksum(out);
        // The extra 0x55 must survive, which shows that the checksum took two bytes and no more.
        QCOMPARE(built.toHex(' '), (REQUEST + char(0x55)).toHex(' '));
    }

    void checksumWrapsAt16Bits()
    {
        // 300 * 255 is 76500, past the 65535 that 16 bits can hold, so the expected sum is 76500 -
        // 65536 = 10964.
        const QByteArray ones(300, char(0xFF));
        QCOMPARE(RDMFrame::checksum(bytesOf(ones), int(ones.size())), quint16((300 * 255) & 0xFFFF));
        QCOMPARE(RDMFrame::checksum(bytesOf(ones), 0), quint16(0));
    }

    void holdsMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("holds");
        QTest::newRow("request") << REQUEST << true;
        QTest::newRow("with bytes after it") << REQUEST + hex("00 00 00") << true;
        // Keeps the 23 bytes before the data length, then adds data length 2, the data 01 02 and a
        // zero checksum. Message length 26 is 24 header bytes plus 2. The row expects true
        // although the sum does not match, so holdsMessage must not depend on the checksum.
        QByteArray withData = REQUEST.left(23) + hex("02 01 02 00 00");
        withData[RDMFrame::MESSAGE_LENGTH_AT] = char(26);
        QTest::newRow("two bytes of data") << withData << true;
        QTest::newRow("checksum cut off") << REQUEST.left(REQUEST.size() - 1) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QByteArray longer = REQUEST + hex("00 00");
        longer[RDMFrame::MESSAGE_LENGTH_AT] = char(28);
        QTest::newRow("declared length beyond the bytes") << longer << false;
        QByteArray disagrees = REQUEST;
        disagrees[RDMFrame::PARAMETER_DATA_LENGTH_AT] = char(1);
        QTest::newRow("data length disagrees with the message length") << disagrees << false;
        // 24 header bytes plus 255 bytes of data make 279, which is 23 in eight bits. The two
        // lengths would agree if the sum wrapped, so a message length under 24 has to be refused
        // by itself.
        QByteArray underHeader = REQUEST;
        underHeader[RDMFrame::MESSAGE_LENGTH_AT] = char(23);
        underHeader[RDMFrame::PARAMETER_DATA_LENGTH_AT] = char(0xFF);
        QTest::newRow("message length under the header") << underHeader << false;
    }
    void holdsMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, holds);
        QByteArray padded = bytes;
        padded.resize(qMax(int(bytes.size()), 64), '\0'); // readable past the count
        // Passes the real size, not the padded one, so the zeros behind the bytes must not count
        // as message.
        QCOMPARE(RDMFrame::holdsMessage(bytesOf(padded), int(bytes.size())), holds);
    }
};

QTEST_APPLESS_MAIN(tst_RDMFrame)
#include "tst_rdmframe.moc"
