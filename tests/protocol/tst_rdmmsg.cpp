/*
 * Checks how RDM messages are built, serialized, parsed and turned into text, alone and inside the
 * Vexa datagrams that put a 12-byte header in front of them. Requests come from the message
 * classes or from the static create functions of VexaMessageProcessor, and are compared with bytes
 * written by hand. Received messages are assembled by rdmBytes and vexaHeader, so that the
 * expected bytes do not depend on the code under test. The last tests cover secrets kept out of
 * dumps and input that must yield no datagram at all.
 */
#include "ProtocolTestSupport.h"

#include "protocol/RDMMsg.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaRdmGet.h"
#include "protocol/VexaRdmGetManufacturerUploadParam.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSet.h"
#include "protocol/VexaRdmSetIdentify.h"
#include "protocol/VexaRdmSetRVRBootloadEntry.h"
#include "protocol/VexaRdmSetRVRBootloadFileTransfer.h"
#include "protocol/VexaRdmSetRVRBootloadImageInfo.h"
#include "protocol/VexaRdmSetRVRBootloadSNList.h"
#include "protocol/VexaRdmSetRVRFirmwareUpdateBegin.h"
#include "protocol/VexaRdmSetReply.h"

#include <QtTest>

using namespace ProtocolTest;
using P = VexaMessageProcessor;

namespace {

// An RDM message written out by hand, with the checksum summed here (not by
// the code under test) unless `checksum` is given.
QByteArray rdmBytes(quint8 commandClass, quint8 responseType, quint16 pid, const QByteArray &data, int checksum = -1,
                    quint8 startCode = 0xCC, int messageLength = -1)
{
    QByteArray bytes;
    bytes += char(startCode);
    bytes += char(0x01);
    // Message length counts from the start code to the end of the data, without the checksum: two
    // data bytes give 26. An explicit messageLength lets a row declare a length that the bytes do
    // not have.
    bytes += char(messageLength < 0 ? 24 + data.size() : messageLength);
    bytes += hex("5A 51 00 00 53 57"); // destination
    bytes += hex("5A 51 A0 00 00 01"); // source
    bytes += char(0x07); // transaction number
    bytes += char(responseType);
    bytes += char(0x00); // message count
    bytes += hex("00 00");
    bytes += char(commandClass);
    // RDM words go out high byte first, so 0x00F0 becomes 00 F0; the Vexa header in front of the
    // message does the opposite.
    bytes += char(pid >> 8);
    bytes += char(pid);
    bytes += char(data.size());
    bytes += data;
    // The sum runs over everything so far, start code included, and wraps at 16 bits. It is taken
    // after any odd start code or length is in place, so such a message is malformed but still has
    // a matching checksum.
    quint16 sum = 0;
    for (const char byte : bytes)
        sum = quint16(sum + quint8(byte));
    if (checksum >= 0)
        sum = quint16(checksum);
    bytes += char(sum >> 8);
    bytes += char(sum);
    return bytes;
}

// Builds the 12-byte header: four protocol bytes, version 3, the type, and sequence number 42. The
// type is stored low byte first, so 0x0304 becomes 04 03.
QByteArray vexaHeader(quint16 type)
{
    QByteArray header = hex("04 01 DC 4A 03 00 00 00 2A 00 00 00");
    header[6] = char(type);
    header[7] = char(type >> 8);
    return header;
}

} // namespace

class tst_RDMMsg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void checksumExample();
    void uidText();
    void invalidUid_data();
    void invalidUid();
    void emptyParameterData();

    void parse_data();
    void parse();
    void parameterNames();
    void dumpLabels();

    void requests();
    void replyTests();
    void receivedReplies_data();
    void receivedReplies();
    void toUserFormat_data();
    void toUserFormat();

    void rvrRequests();
    void keysHiddenInDumps();
    void refusedRequests_data();
    void refusedRequests();
};

void tst_RDMMsg::initTestCase()
{
    // rvrRequests expects the entry word that is used when no setting replaces it, so settings
    // left from elsewhere would break its expected bytes.
    useCleanSettings("tst_rdmmsg");
}

void tst_RDMMsg::checksumExample()
{
    // The constructor takes the source UID first, while on the wire the destination comes first.
    RDMMsg message("5A5100005357", "5A51A0000001", RDMMsg::GET_COMMAND, 0x00F0, {}, 1);
    // The transaction number is part of the sum, so it has to be fixed before the bytes can be
    // compared.
    message.setTransactionNumber(5);
    // start, sub-start, length, dest UID, source UID, TN, port, count, sub-device,
    // command class, PID, PDL, checksum 04 9C
    COMPARE_BYTES(message.serialize(),
                  "CC 01 18  5A 51 A0 00 00 01  5A 51 00 00 53 57  05  01  00  00 00  20  00 F0  00  04 9C");
    // The text form is lower-case hex without leading zeros: the bytes sum to 1180, which is
    // 0x049C, shown as 49c.
    QCOMPARE(message.getChecksum(), QStringLiteral("49c"));
    QVERIFY(message.isMessageValid());
}

void tst_RDMMsg::uidText()
{
    RDMMsg message;
    // The setters drop colons and surrounding spaces and convert to upper case. sanitizeUid below
    // also drops them but leaves the case as it was given.
    message.setSourceUid("5a51:00005357");
    QCOMPARE(message.getSourceUid(), QStringLiteral("5A5100005357"));
    message.setDestinationUid("  5A51A0000001 ");
    QCOMPARE(message.getDestinationUid(), QStringLiteral("5A51A0000001"));
    QCOMPARE(RDMMsg::sanitizeUid(" 5a51:0000:5357 "), QStringLiteral("5a5100005357"));
    QVERIFY(RDMMsg::isValidUid("5a51:00005357"));
    QVERIFY(!RDMMsg::isValidUid("5A51G0000001"));
}

void tst_RDMMsg::invalidUid_data()
{
    QTest::addColumn<QString>("uid");
    QTest::newRow("11-digits") << "5A510000535";
    QTest::newRow("13-digits") << "5A51000053570";
    QTest::newRow("empty") << "";
}

void tst_RDMMsg::invalidUid()
{
    QFETCH(QString, uid);
    // Both warnings must be announced before the constructor runs. The test fails if either one
    // does not appear, so this also proves that each UID is checked separately.
    QTest::ignoreMessage(QtWarningMsg, "Not a valid sourceUid");
    QTest::ignoreMessage(QtWarningMsg, "Not a valid destinationUid");
    const RDMMsg message(uid, uid, RDMMsg::GET_COMMAND, 0x00F0, {}, 1);
    // A refused UID becomes twelve zeros; no part of the bad text is kept.
    QCOMPARE(message.getSourceUid(), QStringLiteral("000000000000"));
    QCOMPARE(message.getDestinationUid(), QStringLiteral("000000000000"));
}

void tst_RDMMsg::emptyParameterData()
{
    const RDMMsg message("5A5100005357", "5A51A0000001", RDMMsg::SET_COMMAND, 0x1000, {}, 0);
    QCOMPARE(message.getParameterDataLength(), quint8(0));
    // Message length leaves out the two checksum bytes and packet length includes them, hence 24
    // here and 26 below.
    QCOMPARE(message.getMessageLength(), quint8(24));
    QCOMPARE(message.serialize().size(), 26);
    QCOMPARE(message.getPacketLength(), 26u);
}

void tst_RDMMsg::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("nackReason");
    // Separate from valid, because a malformed message whose checksum happens to match is invalid
    // without this log line.
    QTest::addColumn<bool>("badChecksumLogged");

    const QByteArray nack = rdmBytes(0x21, 2, 0x00F0, hex("00 06"));
    // Raises the low byte of the reason from 6 to 7 and leaves the stored checksum alone. The sum
    // is now off by one, so the parser must report neither reason 6 nor 7 but a bad checksum with
    // reason 0.
    QByteArray nackChanged = nack;
    nackChanged[25] = 0x07; // second data byte
    QTest::newRow("nack-data-out-of-range") << nack << true << "Data out of range" << 6 << false;
    QTest::newRow("nack-bad-checksum") << nackChanged << false << "Bad checksum" << 0 << true;
    // Reason 12 has no text of its own here and shows as Error, but the number itself is still
    // kept.
    QTest::newRow("nack-reason-12") << rdmBytes(0x21, 2, 0x00F0, hex("00 0C")) << true << "Error" << 12 << false;
    // A reason takes two bytes. With the single byte 05 it stays 0 and does not become 5 or
    // 0x0500.
    QTest::newRow("nack-short-data") << rdmBytes(0x31, 2, 0x00F0, hex("05")) << true
                                     << "Not implemented in the responder" << 0 << false;
    QTest::newRow("set-ack-timer") << rdmBytes(0x31, 1, 0x00F0, hex("00 05")) << true << "Timed out" << 0 << false;
    QTest::newRow("ack-overflow") << rdmBytes(0x21, 3, 0x00F0, {}) << true
                                  << "Additional Response Data available beyond single response length" << 0 << false;
    QTest::newRow("unknown-response-type") << rdmBytes(0x21, 9, 0x00F0, {}) << true << "Error" << 0 << false;
    // In a request, byte 16 holds the port id and not a response type, so 7 must not turn the
    // status into an error.
    QTest::newRow("get-command-any-type") << rdmBytes(0x20, 7, 0x00F0, {}) << true << "OK" << 0 << false;
    QTest::newRow("discovery-response-nack")
        << rdmBytes(0x11, 2, 0x0001, hex("00 01")) << true << "Data format error" << 1 << false;
    // Malformed but with a matching checksum: not valid.
    QTest::newRow("wrong-start-code") << rdmBytes(0x21, 0, 0x00F0, {}, -1, 0xCD) << false << "Bad checksum" << 0
                                      << false;
    // The length byte says 30, while header and data make only 26. The checksum was summed over
    // that wrong length and matches, so nothing is logged.
    QTest::newRow("length-disagrees") << rdmBytes(0x21, 0, 0x00F0, hex("01 02"), -1, 0xCC, 30) << false
                                      << "Bad checksum" << 0 << false;
    // All zeros sum to a zero checksum: a truncated message must not pass.
    QTest::newRow("ten-zero-bytes") << QByteArray(10, '\0') << false << "Bad checksum" << 0 << false;
    // The full message has 28 bytes, 26 of message and 2 of checksum, so the cut removes exactly
    // the checksum.
    QTest::newRow("cut-before-checksum") << rdmBytes(0x21, 0, 0x00F0, hex("00 01")).left(26) << false << "Bad checksum"
                                         << 0 << true;
}

void tst_RDMMsg::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, badChecksumLogged);
    // Announced only for rows that log it, since an announced message that never comes fails the
    // test.
    if (badChecksumLogged)
        QTest::ignoreMessage(QtCriticalMsg, "Unpacked RDM Message with bad checksum");
    const RDMMsg message(bytes);
    QTEST(message.isMessageValid(), "valid");
    QTEST(message.getStatus(), "status");
    QTEST(int(message.getResponseTypeDetail()), "nackReason");
}

void tst_RDMMsg::parameterNames()
{
    const QList<QPair<quint16, QString>> names = {
        {0x00F0, "DMX Start Address"},      {0x6789, "Bootloader Bank"},
        {0x789A, "Bootloader Bank"},        {0xF000, "Bootloader Serial Number List"},
        {0xF003, "Bootloader Image Info"},  {0xF004, "Bootloader Image File"},
        {0xF007, "Bootloader Status"},      {0xF008, "Bootloader Entry"},
        {0xF006, "Translation not mapped"},
    };
    // Two ids share the name Bootloader Bank, and 0xF006 stands for ids without a name, which get
    // a fixed text instead of an empty one.
    for (const auto &[id, name] : names) {
        RDMMsg message;
        message.setParameterId(id);
        QCOMPARE(message.getParameterIdStr(), name);
    }
}

void tst_RDMMsg::dumpLabels()
{
    // dump chooses the label of byte 16 by command class: Response Type for 0x21, Port Id for 0x11
    // and 0x20.
    const RDMMsg response(rdmBytes(0x21, 0, 0x00F0, hex("00 0A")));
    const QString dump = response.dump();
    QVERIFY(dump.contains("\r\nResponse Type: 0\r\n"));
    QVERIFY(dump.contains("Parameter ID: DMX Start Address (f0)\r\n"));
    // Data bytes are printed without zero padding, so 0A shows as a single a. keysHiddenInDumps
    // relies on this form when it searches for a key.
    QVERIFY(dump.contains("Parameter Data: 0 a \r\n"));
    QVERIFY(dump.endsWith(QStringLiteral("Checksum: %1\r\n").arg(response.getChecksum())));
    QVERIFY(RDMMsg(rdmBytes(0x11, 0, 0x0001, {})).dump().contains("\r\nPort Id: 0\r\n"));
    const QString request = RDMMsg("5A5100005357", "5A51A0000001", 0x20, 0x00F0, {}, 1).dump();
    QVERIFY(request.contains("\r\nPort Id: 1\r\n"));
    // Without data the whole line is left out, label included.
    QVERIFY(!request.contains("Parameter Data:"));
}

void tst_RDMMsg::requests()
{
    const QByteArray get = P::createVRdmGetPacket(1, "5A51:A0000001", 0x00F0, {});
    // 12 header bytes, 24 of RDM message and 2 of checksum. The UID is given with a colon and
    // still comes out as six plain bytes.
    QCOMPARE(get.size(), 38);
    // version 3, type 0x0303; RDM starts CC 01 18, destination, source 5A 51 00 00 53 57,
    // transaction number any, port id 1, command class 20
    COMPARE_BYTES(get,
                  "04 01 DC 4A 03 00 03 03 01 00 00 00  CC 01 18  5A 51 A0 00 00 01  5A 51 00 00 53 57  ??  01  00  00 "
                  "00  20  00 F0  00  ?? ??");
    const VexaRdmGet decoded(get);
    QVERIFY(decoded.isValid());
    QCOMPARE(decoded.getDestinationUid(), QStringLiteral("5A51A0000001"));

    // The last argument goes first as a 16-bit word, high byte first, then the third argument as
    // one byte. The set packet below shows it more clearly: 4 and 0x1234 give 12 34 04. Three data
    // bytes make the message length 27, or 0x1B.
    const VexaRdmGetManufacturerUploadParam upload(1, "5A51A0000001", 2, 0);
    QCOMPARE(upload.getParameterData(), hex("00 00 02"));
    QCOMPARE(upload.getRdmMessage().getMessageLength(), quint8(0x1B));
    COMPARE_BYTES(P::createVexaRdmSetManufacturerUploadParamPacket(2, "5A51A0000001", 4, 0x1234),
                  "04 01 DC 4A 03 00 05 03 02 00 00 00  CC 01 1B  5A 51 A0 00 00 01  5A 51 00 00 53 57  ??  01  00  00 "
                  "00  30  A0 0C  03  12 34 04  ?? ??");

    const VexaRdmSetIdentify identifyOff(1, "5A51A0000001", false);
    QCOMPARE(identifyOff.getParameterData(), hex("00"));
    // Identify goes out with port id 0, unlike the get and upload requests above, which use 1.
    QCOMPARE(identifyOff.getRdmMessage().getPortId(), quint8(0));
    QCOMPARE(VexaRdmSetIdentify(1, "5A51A0000001", true).getParameterData(), hex("01"));
}

void tst_RDMMsg::replyTests()
{
    // The two reply classes sort ACK_TIMER differently. A set reply counts as timer and as NACK at
    // once, a get reply as timer only, so code that branches on isNAckMsg for a set reply has to
    // ask for the timer first.
    const VexaRdmSetReply setTimer(1, "5A51A0000001", "5A5100005357", 0x00F0, {}, RDMMsg::ACK_TIMER);
    QVERIFY(setTimer.isAckTimerMsg());
    QVERIFY(setTimer.isNAckMsg());
    QVERIFY(!setTimer.isAckMsg());
    const VexaRdmGetReply getTimer(1, "5A51A0000001", "5A5100005357", 0x00F0, {}, RDMMsg::ACK_TIMER);
    QVERIFY(getTimer.isAckTimer());
    QVERIFY(!getTimer.isNAckMsg());
    // Goes through serialize and back, so the flags and the source UID are read from bytes and not
    // from the constructor arguments. The data 00 2A reads as 42.
    const VexaRdmGetReply getAck(
        VexaRdmGetReply(1, "5A51A0000001", "5A5100005357", 0x00F0, hex("00 2A"), 0).serialize());
    QVERIFY(getAck.isValid());
    QVERIFY(getAck.isAckMsg());
    QCOMPARE(getAck.getSourceUid(), QStringLiteral("5A51A0000001"));
    QCOMPARE(getAck.toUserFormat(), QStringLiteral("42"));
}

// Received RDM replies: a wrong checksum or a truncated datagram is invalid.
void tst_RDMMsg::receivedReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    // Kept apart from valid: complete is about whether enough bytes arrived, valid also needs a
    // matching checksum.
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("badChecksumLogged");

    const QByteArray good = vexaHeader(0x0304) + rdmBytes(0x21, 0, 0x00F0, hex("00 2A"));
    QByteArray corrupted = good;
    // Offset 37 is the second data byte behind the 12-byte header and 24 bytes of RDM fields. Its
    // length is intact, so the reply is complete but not valid.
    corrupted[12 + 25] = 0x2B;
    QTest::newRow("good") << good << true << true << false;
    QTest::newRow("bad-checksum") << corrupted << false << true << true;
    QTest::newRow("header-only") << vexaHeader(0x0304) << false << false << false;
    // Ends just before the second data byte, so the reply is neither complete nor valid.
    QTest::newRow("cut-in-data") << good.left(12 + 25) << false << false << true;
    QTest::newRow("length-zero") << vexaHeader(0x0304) + hex("CC 01 00") << false << false << true;
    // The length byte fixes where the message ends, so bytes behind the checksum change nothing.
    QTest::newRow("trailing-bytes") << good + hex("FF FF") << true << true << false;
}

void tst_RDMMsg::receivedReplies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, badChecksumLogged);
    if (badChecksumLogged)
        QTest::ignoreMessage(QtCriticalMsg, "Unpacked RDM Message with bad checksum");
    const VexaRdmGetReply reply(datagram);
    QTEST(reply.isValid(), "valid");
    QTEST(reply.isComplete(), "complete");
}

void tst_RDMMsg::toUserFormat_data()
{
    QTest::addColumn<quint16>("pid");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");

    // protocol 0100, model 0026, category 0101, software 00000001, footprint 0003, ...
    QTest::newRow("device-info") << quint16(0x0060) << hex("01 00 00 26 01 01 00 00 00 01 00 03 01 01 00 01 00 00 00")
                                 << "D.0026-P.0101-F.0003";
    // The first two bytes are one number, 0x0101 = 257, padded to six digits; the other two are
    // padded to two digits each.
    QTest::newRow("sft-version") << quint16(0x80C0) << hex("01 01 01 02") << "SFT-000257-01 V02";
    QTest::newRow("power-mode-forced") << quint16(0x9040) << hex("01 00 05") << "65537";
    QTest::newRow("power-mode") << quint16(0x9040) << hex("00 00 05") << "5";
    // For this parameter the data size picks the form: four bytes give padded hex, one byte gives
    // decimal, and any other size such as two gives an empty text.
    QTest::newRow("upload-u32") << quint16(0xA00C) << hex("00 12 AB CD") << "0x0012abcd";
    QTest::newRow("upload-u8") << quint16(0xA00C) << hex("07") << "7";
    QTest::newRow("upload-two-bytes") << quint16(0xA00C) << hex("00 07") << "";
    // Parameters without a format of their own show their raw bytes in upper-case hex, so empty
    // data leaves just the prefix.
    QTest::newRow("unlisted") << quint16(0x1234) << hex("0A FF") << "0x0AFF";
    QTest::newRow("unlisted-empty") << quint16(0x8403) << QByteArray() << "0x";
    // The explicit size 13 keeps the zero byte and the junk after it in the array. The text must
    // stop at the zero and lose the spaces around it.
    QTest::newRow("software-label") << quint16(0x00C0) << QByteArray("  v1.2  \0junk", 13) << "v1.2";
    // The two bytes C3 A9 lie outside ASCII and are dropped without a substitute, so the hyphens
    // on either side meet.
    QTest::newRow("sku-ascii") << quint16(0x8072) << QByteArray("SKU-\xC3\xA9-9") << "SKU--9";
    // Only the low part counts: all four bytes read as one number would give 65543.
    QTest::newRow("bootloader-version") << quint16(0x00C1) << hex("00 01 00 07") << "7";
    QTest::newRow("personality") << quint16(0x00E0) << hex("03 08") << "3";
    // Only the fourth byte, 09, reaches the text.
    QTest::newRow("extended-power") << quint16(0x9041) << hex("01 00 02 09 00 00") << "9";
    QTest::newRow("dmx-address") << quint16(0x00F0) << hex("01 FF") << "511";
    // The missing low byte counts as zero, so a lone 01 reads as 0x0100 = 256 and not as 1.
    QTest::newRow("u16-short") << quint16(0x00F0) << hex("01") << "256";
    QTest::newRow("u8") << quint16(0x9F06) << hex("C8") << "200";
    // Must stay unsigned; a signed conversion would print -1.
    QTest::newRow("u32") << quint16(0x8400) << hex("FF FF FF FF") << "4294967295";
    // "Orvane" in ASCII.
    QTest::newRow("manufacturer-label") << quint16(0x0081) << hex("4F 72 76 61 6E 65") << "Orvane";
    QTest::newRow("manufacturer-label-zero-end") << quint16(0x0081) << QByteArray("Orvane \0\0", 9) << "Orvane";
    QTest::newRow("device-hours") << quint16(0x0400) << hex("00 00 04 B0") << "1200";
    QTest::newRow("lamp-hours") << quint16(0x0401) << hex("00 00 03 20") << "800";
    QTest::newRow("power-cycles") << quint16(0x0405) << hex("00 00 00 2A") << "42";
    // The year takes two bytes, 0x07E8 = 2024, and the rest one each. Nothing is padded, and a
    // colon follows the last field too.
    QTest::newRow("manufacture-date") << quint16(0x8090) << hex("07 E8 05 11 0A 1E 00") << "2024:5:17:10:30:0:";
}

void tst_RDMMsg::toUserFormat()
{
    QFETCH(quint16, pid);
    QFETCH(QByteArray, data);
    const VexaRdmGetReply reply(1, "5A51A0000001", "5A5100005357", pid, data, 0);
    QTEST(reply.toUserFormat(), "text");
}

void tst_RDMMsg::rvrRequests()
{
    const VexaRdmSetRVRBootloadEntry entry(1, "5A51A0000001");
    QCOMPARE(entry.getRdmMessage().getParameterDataLength(), quint8(4));
    QCOMPARE(entry.getRdmMessage().getMessageLength(), quint8(28));
    QCOMPARE(entry.getParameterData(), hex("B0 07 4A 51")); // placeholder word, big-endian
    // 12 header bytes, the 28-byte message with its four data bytes, and 2 of checksum.
    QCOMPARE(entry.serialize().size(), 42);
    QCOMPARE(entry.getRdmMessage().getPortId(), quint8(0));

    const VexaRdmSetRVRFirmwareUpdateBegin begin(1, "5A51A0000001");
    QCOMPARE(begin.getRdmMessage().getMessageLength(), quint8(24));
    QCOMPARE(begin.getParameterIdStr(), QStringLiteral("Translation not mapped"));

    const VexaRdmSetRVRBootloadSNList list(1, "5A51A0000001", 1, 2, {"5A51A0000001", "5a51:a0000002"});
    // The two numbers take one byte each, then every serial takes six. Serials may come with a
    // colon and in lower case.
    QCOMPARE(list.getParameterData(), hex("01 02  5A 51 A0 00 00 01  5A 51 A0 00 00 02"));

    const VexaRdmSetRVRBootloadFileTransfer transfer(1, "5A51A0000001", 5, 3, hex("01 02 03"));
    // The first number is a word, 00 05, the second a single byte, and the file bytes follow: six
    // data bytes, so message length 30.
    QCOMPARE(transfer.getParameterData(), hex("00 05 03 01 02 03"));
    QCOMPARE(transfer.getRdmMessage().getMessageLength(), quint8(30));

    const VexaRdmSetRVRBootloadImageInfo info(1, "5A51A0000001", 1, 2, 3, 4);
    QCOMPARE(info.getParameterData(),
             hex("00 00 00 00 00 00 00 01  00 00 00 00 00 00 00 02  00 00 00 00 00 00 00 03  00 00 00 00 00 00 00 04"));
    // Four 64-bit numbers, high byte first, take 32 bytes, and 24 more make 56.
    QCOMPARE(info.getRdmMessage().getMessageLength(), quint8(56));

    // Built twice: only sequence number, transaction number and checksum differ.
    const QByteArray first = P::createVRdmSetRVRBootloadImageInfoPacket(1, "5A51A0000001", 9, 8, 7, 6);
    const QByteArray second = P::createVRdmSetRVRBootloadImageInfoPacket(2, "5A51A0000001", 9, 8, 7, 6);
    QCOMPARE(first.size(), second.size());
    QList<int> differing;
    // Collects the positions first so that a failure can name the offset that should not differ.
    for (int i = 0; i < first.size(); ++i) {
        if (first.at(i) != second.at(i))
            differing << i;
    }
    // Offset 8 is the low byte of the sequence number, 1 against 2, and 12 + 15 is the transaction
    // number behind the header. The last two bytes are the checksum, which follows the transaction
    // number.
    for (const int offset : differing)
        QVERIFY2(offset == 8 || offset == 12 + 15 || offset >= first.size() - 2, qPrintable(QString::number(offset)));
}

void tst_RDMMsg::keysHiddenInDumps()
{
    const VexaRdmSetRVRBootloadEntry entry(1, "5A51A0000001");
    QVERIFY(entry.dump().contains(QStringLiteral("Parameter Data: <hidden>")));
    // Written as dump would print the bytes, with 07 shortened to 7; a padded search text could
    // never be found and would prove nothing.
    QVERIFY(!entry.dump().contains(QStringLiteral("b0 7 4a 51")));
    const VexaRdmSet unlock(1, "5A51A0000001", 0xA000, QByteArray(1, char(VexaDeviceKeys::pathway2UnlockCode())), 1);
    QVERIFY(unlock.dump().contains(QStringLiteral("Parameter Data: <hidden>")));
    QCOMPARE(unlock.toJsonData().size(), 4); // header members only
}

void tst_RDMMsg::refusedRequests_data()
{
    QTest::addColumn<QByteArray>("datagram");

    const QString uid = QStringLiteral("5A51A0000001");
    QList<QString> serials39;
    // Two-digit padding keeps each serial at twelve digits, so the list below is refused for its
    // size and not for a bad serial.
    for (int i = 1; i <= 39; ++i)
        serials39 << QStringLiteral("5A51A00000%1").arg(i, 2, 10, QLatin1Char('0'));
    QTest::newRow("get-uid-11-digits") << P::createVRdmGetPacket(1, "5A51A000000", 0x00F0, {});
    QTest::newRow("get-uid-not-hex") << P::createVRdmGetPacket(1, "5A51A00000XY", 0x00F0, {});
    // Message length is one byte, so 24 header bytes leave room for 231 of data; 232 would need
    // 256.
    QTest::newRow("get-232-bytes") << P::createVRdmGetPacket(1, uid, 0x00F0, QByteArray(232, 1));
    QTest::newRow("set-uid-empty") << P::createVRdmSetPacket(1, "", 0x00F0, {});
    QTest::newRow("set-232-bytes") << P::createVRdmSetPacket(1, uid, 0x00F0, QByteArray(232, 1));
    QTest::newRow("identify-bad-uid") << P::createVRdmSetIdentifyPacket(1, "fixture", true);
    QTest::newRow("entry-bad-uid") << P::createVRdmSetRVRBootloadEntryPacket(1, "5A51");
    QTest::newRow("sn-list-unreadable") << P::createVRdmSetRVRBootloadSNListPacket(1, uid, 0, 1, {"5A51-0001"});
    QTest::newRow("sn-list-zero") << P::createVRdmSetRVRBootloadSNListPacket(1, uid, 0, 1, {"0"});
    // Thirteen hex digits, exactly 2 to the power of 48, the first value that does not fit six
    // bytes.
    QTest::newRow("sn-list-above-48-bits") << P::createVRdmSetRVRBootloadSNListPacket(1, uid, 0, 1, {"1000000000000"});
    // 2 + 39 * 6 = 236 bytes of data, over the 231 allowed; 38 serials would need 230.
    QTest::newRow("sn-list-39-serials") << P::createVRdmSetRVRBootloadSNListPacket(1, uid, 0, 39, serials39);
    // The block number and size take three bytes, so 229 file bytes make 232.
    QTest::newRow("file-transfer-229") << P::createVRdmSetRVRBootloadFileTransferPacket(1, uid, 0, 229,
                                                                                        QByteArray(229, 1));
    QTest::newRow("upload-bad-uid") << P::createVexaRdmGetManufacturerUploadParamPacket(1, "x", 2, 0);
    QTest::newRow("set-ip-not-an-address") << P::createVSetIpAddressPacket(1, "10.0.0", "00:1A:2B:3C:4D:5E");
    QTest::newRow("set-ip-octet-256") << P::createVSetIpAddressPacket(1, "10.0.0.256", "00:1A:2B:3C:4D:5E");
    QTest::newRow("port-out-65536") << P::createPortOutPacket(1, 1, 0, 0, 0, QByteArray(65536, 0));
}

void tst_RDMMsg::refusedRequests()
{
    QFETCH(QByteArray, datagram);
    // A refused request is an empty array, never a shortened datagram, so callers can test for it.
    QVERIFY(datagram.isEmpty());
    // The limits themselves still go out.
    QCOMPARE(P::createVRdmGetPacket(1, "5A51A0000001", 0x00F0, QByteArray(231, 1)).size(), 12 + 26 + 231);
    QCOMPARE(P::createVRdmSetRVRBootloadFileTransferPacket(1, "5A51A0000001", 0, 228, QByteArray(228, 1)).size(),
             12 + 26 + 231);
}

QTEST_GUILESS_MAIN(tst_RDMMsg)
#include "tst_rdmmsg.moc"
