#include "ProtocolTestSupport.h"

#include "protocol/VexaAck.h"
#include "protocol/VexaBlinkScan2Reply.h"
#include "protocol/VexaBlinkScanKTReply.h"
#include "protocol/VexaBlinkScanSNReply.h"
#include "protocol/VexaBootloaderDone.h"
#include "protocol/VexaBootloaderInit.h"
#include "protocol/VexaBootloaderWrite.h"
#include "protocol/VexaDMXOut.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaDiscoverPortsReply.h"
#include "protocol/VexaDiscovery.h"
#include "protocol/VexaDiscoveryReply.h"
#include "protocol/VexaDiscoveryReplyV3.h"
#include "protocol/VexaEERead.h"
#include "protocol/VexaEEReadReply.h"
#include "protocol/VexaEEWrite.h"
#include "protocol/VexaGet.h"
#include "protocol/VexaGetReply.h"
#include "protocol/VexaHeader.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaPortOut.h"
#include "protocol/VexaSetIdString.h"
#include "protocol/VexaSetIp.h"
#include "protocol/VexaSetUniverse.h"

#include <QJsonObject>
#include <QtTest>

using namespace ProtocolTest;
using P = VexaMessageProcessor;

class tst_VexaMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void serialize_data();
    void serialize();

    void portOutFrameMatchesStream_data();
    void portOutFrameMatchesStream();

    void header_data();
    void header();
    void headerTexts();

    void propertyReplies_data();
    void propertyReplies();

    void discoveryReply_data();
    void discoveryReply();
    void discoveryVersionText_data();
    void discoveryVersionText();
    void discoveryRequest();

    void setMessages();

    void portsReply_data();
    void portsReply();

    void blinkScan2Reply_data();
    void blinkScan2Reply();
    void blinkScanEntryDump();

    void lightData();
    void specialFramesReadAsDmxOut_data();
    void specialFramesReadAsDmxOut();
    void eeWriteFields();
    void bootloaderFrames();
};

void tst_VexaMessages::initTestCase()
{
    useCleanSettings("tst_vexamessages");
}

// Golden datagrams. Header: magic 04 01 DC 4A, version, type, sequence (LE).
void tst_VexaMessages::serialize_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QString>("expected");

    const QString z258 = repeatHex(QStringLiteral("00"), 258);

    QTest::newRow("header") << VexaHeader(0x4ADC0104, 1, 0x0105, 7).serialize()
                            << "04 01 DC 4A  01 00  05 01  07 00 00 00";
    QTest::newRow("get") << P::createVGetPacket(7, 0x0012) << "04 01 DC 4A 01 00 05 01 07 00 00 00  12 00 00 00";
    QTest::newRow("get-reply") << P::createVGetReplyPacket(7, 0x0012, 300)
                               << "04 01 DC 4A 01 00 06 01 07 00 00 00  12 00 00 00  2C 01 00 00";
    QTest::newRow("ack") << P::createAckPacket(1, 2) << "04 01 DC 4A 01 00 02 01 01 00 00 00  02 00 00 00";
    QTest::newRow("set") << P::createVSetPacket(9, 0x0020, 300)
                         << "04 01 DC 4A 01 00 03 01 09 00 00 00  20 00 00 00  2C 01 00 00";
    QTest::newRow("ee-read") << P::createEEReadPacket(3, 171, 258)
                             << "04 01 DC 4A 01 00 03 02 03 00 00 00  AB 00 00 00  02 01  00 00";
    QTest::newRow("ee-read-reply") << P::createEEReadReplyPacket(3, 171, 258, 0x80)
                                   << "04 01 DC 4A 01 00 04 02 03 00 00 00  AB 00 00 00  02 01  80  00";
    QTest::newRow("blink-scan") << P::createBlinkScanPacket(7) << "04 01 DC 4A 01 00 01 02 07 00 00 00  00 00 00 00";
    QTest::newRow("blink-scan-2") << P::createBlinkScan2Packet(7, 0)
                                  << "04 01 DC 4A 01 00 07 02 07 00 00 00  00 00 00 00";
    QTest::newRow("blink-scan-sn-reply") << P::createBlinkScanSNReplyPacket(2, 0x00A1B2C3)
                                         << "04 01 DC 4A 01 00 02 02 02 00 00 00  C3 B2 A1 00";
    QTest::newRow("blink-scan-kt-reply") << P::createBlinkScanKTReplyPacket(2, 3, 4)
                                         << "04 01 DC 4A 01 00 06 02 02 00 00 00  03 04 00 00";
    // port 1, flags 0, timer 0, universe 0, data 00 FF 80
    QTest::newRow("dmx-out") << P::createDMXOutPacket(5, 1, 0, 0, 0, hex("00 FF 80"))
                             << "04 01 DC 4A 01 00 01 01 05 00 00 00  01 00 00 00  00 00 00 00  00 FF 80";
    // universe, port, pad, flags word, length, start code, data
    QTest::newRow("port-out") << P::createPortOutPacket(
        5, 1, 0xF0, 0xFFFFFFFF, 0,
        hex("10 20 30")) << "04 01 DC 4A 01 00 08 01 05 00 00 00  FF FF FF FF  01  00  F0 00  03 00  00 00  10 20 30";
    QTest::newRow("port-out-flags-80") << P::createPortOutPacket(
        6, 2, 0x80, 5, 0,
        hex("AA")) << "04 01 DC 4A 01 00 08 01 06 00 00 00  05 00 00 00  02  00  80 00  01 00  00 00  AA";
    QTest::newRow("port-out-start-code-fff0")
        << P::createPortOutPacket(0x01020304, 7, 0x24, 0x00A0B0C0, 0xFFF0, hex("00 FF"))
        << "04 01 DC 4A 01 00 08 01 04 03 02 01  C0 B0 A0 00  07  00  24 00  02 00  F0 FF  00 FF";
    QTest::newRow("port-out-empty") << P::createPortOutPacket(5, 1, 0, 0, 0, QByteArray())
                                    << "04 01 DC 4A 01 00 08 01 05 00 00 00  00 00 00 00  01  00  00 00  00 00  00 00";
    QTest::newRow("port-out-sync") << P::createPortOutSyncPacket(5)
                                   << "04 01 DC 4A 01 00 09 01 05 00 00 00  00 00 00 00";
    // temp IP 0, universe FFFFFFFF, start code, then the payload
    QTest::newRow("ee-write")
        << P::createEEWritePacket(1, 0x00012345, 0x0010, 0x7F)
        << "04 01 DC 4A 01 00 01 01 01 00 00 00  00 00 00 00  FF FF FF FF  8B  03  AE  00 10  00 01  00 01 23 45  7F";
    QTest::newRow("ee-write-zero")
        << P::createEEWritePacket(1, 0, 0, 0)
        << "04 01 DC 4A 01 00 01 01 01 00 00 00  00 00 00 00  FF FF FF FF  8B  03  A6  00 00  00 01  00 00 00 00  00";
    QTest::newRow("ee-highlight-on") << P::createEEHighlightPacket(2, 0x0A0B0C0D, true)
                                     << "04 01 DC 4A 01 00 01 01 02 00 00 00  00 00 00 00  FF FF FF FF  DE  0A 0B 0C "
                                        "0D  FF FF FF FF  00  FF  00 00 00 00";
    QTest::newRow("ee-highlight-off") << P::createEEHighlightPacket(2, 0x0A0B0C0D, false)
                                      << "04 01 DC 4A 01 00 01 01 02 00 00 00  00 00 00 00  FF FF FF FF  DE  0A 0B 0C "
                                         "0D  FF FF FF FF  00  00  00 00 00 00";
    QTest::newRow("reset-fixture") << P::createResetFixturePacket(3)
                                   << "04 01 DC 4A 01 00 01 01 03 00 00 00  00 00 00 00  FF FF FF FF  82  00 AA";
    // command type 04, the placeholder key A5 5A C3 3C, 00
    QTest::newRow("advanced-mode") << P::createAdvancedModePacket(
        4) << "04 01 DC 4A 01 00 01 01 04 00 00 00  00 00 00 00  FF FF FF FF  7A  04  A5 5A C3 3C  00";
    QTest::newRow("adv-save-v2") << P::createVexaAdvSavePacket(8, 2)
                                 << "04 01 DC 4A 02 00 01 01 08 00 00 00  00 00 00 00  FF FF FF FF  83  0A 00 00";
    // port 1, flags, timer, universe, start code 66; serial BE, command, zeros, checksum FF F5
    QTest::newRow("bootloader-init") << P::createVexaBootloaderInitPacket(
        9, 0x01020304,
        1) << "04 01 DC 4A 01 00 01 01 09 00 00 00  01 00 00 00  FF FF FF FF  66  01 02 03 04  01 " + z258 + " FF F5";
    QTest::newRow("bootloader-init-signed-byte")
        << P::createVexaBootloaderInitPacket(9, 0xFF000000, 1)
        << "04 01 DC 4A 01 00 01 01 09 00 00 00  01 00 00 00  FF FF FF FF  66  FF 00 00 00  01 " + z258 + " 00 00";
    // 1 + 2 + 3 + 4 + 3 = 13: checksum FF F3
    QTest::newRow("bootloader-done") << P::createVexaBootloaderDonePacket(
        9, 0x01020304,
        1) << "04 01 DC 4A 01 00 01 01 09 00 00 00  01 00 00 00  FF FF FF FF  66  01 02 03 04  03 " + z258 + " FF F3";
    // universe LE, then serial, command, page BE; 100 x 01 padded to 256, checksum -100 = FF 9C
    QTest::newRow("bootloader-write")
        << P::createVexaBootloaderWritePacket(9, 0x0102, QByteArray(100, 1), 0x01020304, 1)
        << "04 01 DC 4A 01 00 01 01 09 00 00 00  01 00 00 00  FF FF FF FF  66  01 02 03 04  02  01 02 "
            + repeatHex("01", 100) + " " + repeatHex("00", 156) + " FF 9C";
    // guard word (placeholder 5A51C0DE, LE), MAC, reserved, address first octet first
    QTest::newRow("set-ip")
        << P::createVSetIpAddressPacket(1, "10.0.0.5", "00:1A:2B:3C:4D:5E")
        << "04 01 DC 4A 01 00 03 00 01 00 00 00  DE C0 51 5A  00 1A 2B 3C 4D 5E  00 00  0A 00 00 05";
    QTest::newRow("set-universe") << P::createVSetUniversePacket(2, 7)
                                  << "04 01 DC 4A 01 00 05 00 02 00 00 00  DE C0 51 5A  07 00 00 00";
    // Latin-1 name (ü = FC), zero-filled to 512 bytes
    QTest::newRow("set-id-string") << P::createVSetIdStringPacket(3, QString::fromUtf8("Büro"))
                                   << "04 01 DC 4A 01 00 06 00 03 00 00 00  DE C0 51 5A  42 FC 72 6F "
            + repeatHex("00", 508);
    QTest::newRow("set-id-string-cut") << P::createVSetIdStringPacket(3, QString(40, QLatin1Char('a')))
                                       << "04 01 DC 4A 01 00 06 00 03 00 00 00  DE C0 51 5A " + repeatHex("61", 32)
            + " " + repeatHex("00", 480);
    QTest::newRow("discovery") << P::createDiscoverPacket(4, "10.255.255.255")
                               << "04 01 DC 4A 01 00 01 00 04 00 00 00  0A FF FF FF";
    QTest::newRow("discovery-not-an-address")
        << P::createDiscoverPacket(4, "ten") << "04 01 DC 4A 01 00 01 00 04 00 00 00  00 00 00 00";
    QTest::newRow("discover-ports") << P::createDiscoverPortsPacket(4) << "04 01 DC 4A 01 00 0A 00 04 00 00 00  00";
    // count, reserved, then port, type, P1, P2 per entry
    QTest::newRow("discover-ports-reply")
        << P::createDiscoverPortsReplyPacket(4, {{1, 2}, {3, 5}})
        << "04 01 DC 4A 01 00 0B 00 04 00 00 00  02 00 00 00  01 02 00 00 00 00 00 00  03 05 00 00 00 00 00 00";
    // address, MAC, version, serial, universe, "V:1" + 0, 512-byte name
    QTest::newRow("discovery-reply") << P::createDiscoverReplyPacket(6, "192.168.1.10", "0A:1B:0:0:0:FF", 255, 1, 3,
                                                                     "V:1", "Hall")
                                     << "04 01 DC 4A 01 00 02 00 06 00 00 00  C0 A8 01 0A  0A 1B 00 00 00 FF  03 00  "
                                        "FF 00 00 00  01 00 00 00  56 3A 31 00  48 61 6C 6C "
            + repeatHex("00", 508);
    QTest::newRow("discovery-reply-v3") << P::createDiscoverReplyPacketV3(6, "192.168.1.10", "0A:1B", 0x5A51A0000001ull,
                                                                          1, 3, "", "")
                                        << "04 01 DC 4A 03 00 0F 00 06 00 00 00  C0 A8 01 0A  0A 1B 00 00 00 00  03 00 "
                                           " 01 00 00 A0 51 5A 00 00  01 00 00 00  00 "
            + repeatHex("00", 512);
}

void tst_VexaMessages::serialize()
{
    QFETCH(QByteArray, built);
    QFETCH(QString, expected);
    COMPARE_BYTES(built, expected);
}

// The direct writer gives exactly the bytes of the message's own stream.
void tst_VexaMessages::portOutFrameMatchesStream_data()
{
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<quint32>("universe");
    QTest::addColumn<quint8>("port");
    QTest::addColumn<quint16>("flags");
    QTest::addColumn<quint16>("startCode");
    QTest::addColumn<QByteArray>("data");

    QByteArray ramp(512, Qt::Uninitialized);
    for (int i = 0; i < ramp.size(); ++i)
        ramp[i] = char(i * 7);
    QTest::newRow("512-channels") << 0xFFFFFFFFu << 0xFFFFFFFFu << quint8(64) << quint16(0xF4) << quint16(0)
                                  << ramp;
    QTest::newRow("empty") << 0u << 0u << quint8(0) << quint16(0) << quint16(0) << QByteArray();
    QTest::newRow("wide-flags") << 0x80000001u << 0x12345678u << quint8(255) << quint16(0xBEEF) << quint16(0xFFF0)
                                << QByteArray(1, '\x55');
    QTest::newRow("largest") << 9u << 1u << quint8(1) << quint16(0) << quint16(0) << QByteArray(0xFFFF, '\x01');
}

void tst_VexaMessages::portOutFrameMatchesStream()
{
    QFETCH(quint32, sequence);
    QFETCH(quint32, universe);
    QFETCH(quint8, port);
    QFETCH(quint16, flags);
    QFETCH(quint16, startCode);
    QFETCH(QByteArray, data);
    const VexaPortOut message(sequence, universe, port, flags, startCode, data);
    const QByteArray streamed = message.serialize();
    QCOMPARE(streamed.size(), int(message.getPacketLength()));
    QCOMPARE(VexaPortOut::frame(sequence, universe, port, flags, startCode, data), streamed);
    // And the frame reads back to the same fields.
    const VexaPortOut read(VexaPortOut::frame(sequence, universe, port, flags, startCode, data));
    QVERIFY(read.isComplete());
    QCOMPARE(read.getSequenceNumber(), sequence);
    QCOMPARE(read.getUniverse(), universe);
    QCOMPARE(read.getFlags(), flags);
    QCOMPARE(read.getStartCode(), startCode);
    QCOMPARE(read.getBuffer().left(data.size()), data);
}

void tst_VexaMessages::header_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint32>("magic");
    QTest::addColumn<quint16>("version");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<quint32>("sequence");
    QTest::addColumn<bool>("complete");

    QTest::newRow("full") << hex("04 01 DC 4A 01 00 05 01 07 00 00 00") << 0x4ADC0104u << quint16(1) << quint16(0x105)
                          << 7u << true;
    QTest::newRow("five-bytes") << hex("04 01 DC 4A 01") << 0x4ADC0104u << quint16(0) << quint16(0) << 0u << false;
    QTest::newRow("empty") << QByteArray() << 0u << quint16(0) << quint16(0) << 0u << false;
    QTest::newRow("zero-magic-version-9")
        << hex("00 00 00 00 09 00 06 01 01 00 00 00") << 0u << quint16(9) << quint16(0x106) << 1u << true;
    QTest::newRow("extra-bytes") << hex("04 01 DC 4A 01 00 05 01 FF FF FF FF 99") << 0x4ADC0104u << quint16(1)
                                 << quint16(0x105) << 0xFFFFFFFFu << true;
}

void tst_VexaMessages::header()
{
    QFETCH(QByteArray, datagram);
    const VexaHeader header(datagram);
    QTEST(header.getMagic(), "magic");
    QTEST(header.getVersion(), "version");
    QTEST(header.getMsgType(), "type");
    QTEST(header.getSequenceNumber(), "sequence");
    QTEST(header.isComplete(), "complete");
    QCOMPARE(header.getRawBytes(), datagram);
}

void tst_VexaMessages::headerTexts()
{
    const VexaHeader header(0x4ADC0104, 1, 0x0105, 7);
    QCOMPARE(header.dump(), QStringLiteral("Magic: 4ADC0104\r\nVersion: 1\r\nType: 105\r\nSequence: 7\r\n"));
    QCOMPARE(header.getPacketLength(), 12u);
    QCOMPARE(VexaHeader(0, 0, 0x000F, 0).getMsgTypeStr(), QStringLiteral("F"));
    QCOMPARE(VexaHeader(0, 0, 0x0208, 0).getMsgTypeStr(), QStringLiteral("208"));
    QCOMPARE(VexaHeader(QByteArray()).getMsgTypeStr(), QStringLiteral("0"));

    const QJsonObject json = VexaHeader(0x4ADC0104, 1, 0x0105, 4294967295u).toJsonData();
    QCOMPARE(json.value("Sequence Number").toDouble(), 4294967295.0);
    QCOMPARE(json.value("Message Type").toInt(), 261);
    QCOMPARE(json.value("Vexa Magic").toString(), QStringLiteral("4ADC0104"));
    QCOMPARE(json.value("Vexa Message Version").toString(), QStringLiteral("1"));

    const QJsonObject get = VexaGet(7, 18).toJsonData();
    QCOMPARE(get.value("Property Name").toString(), QStringLiteral("18"));
    QCOMPARE(get.value("Message Type").toInt(), 261);
    QCOMPARE(VexaGetReply(1, 18, 300).dumpBody(), QStringLiteral("Property Address: 18\r\nProperty Value: 300\r\n"));
    QCOMPARE(VexaEERead(3, 171, 258).getSerialNumberString(), QStringLiteral("AB"));
}

// Replies that receivers turn into values: a truncated one is incomplete.
void tst_VexaMessages::propertyReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("complete");

    const QString getHeader = "04 01 DC 4A 01 00 06 01 07 00 00 00 ";
    const QString eeHeader = "04 01 DC 4A 01 00 04 02 07 00 00 00 ";
    QTest::newRow("get-reply") << hex(getHeader + "12 00 00 00 2C 01 00 00") << "18"
                               << "300" << true;
    QTest::newRow("get-reply-max") << hex(getHeader + "12 00 00 00 FF FF FF FF") << "18"
                                   << "4294967295" << true;
    QTest::newRow("get-reply-18-bytes") << hex(getHeader + "12 00 00 00 2C 01") << "18"
                                        << "0" << false;
    QTest::newRow("get-reply-header-only") << hex(getHeader) << "0"
                                           << "0" << false;
    QTest::newRow("ee-reply-80") << hex(eeHeader + "AB 00 00 00 02 01 80 00") << "258"
                                 << "128" << true;
    QTest::newRow("ee-reply-ff") << hex(eeHeader + "AB 00 00 00 02 01 FF 00") << "258"
                                 << "255" << true;
    QTest::newRow("ee-reply-no-value") << hex(eeHeader + "AB 00 00 00 02 01") << "258"
                                       << "0" << false;
}

void tst_VexaMessages::propertyReplies()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(bool, complete);
    if (VexaHeader(datagram).getMsgType() == 0x0106) {
        const VexaGetReply reply(datagram);
        QCOMPARE(QString::number(reply.getAddress()), address);
        QCOMPARE(reply.getValue(), value);
        QCOMPARE(reply.isComplete(), complete);
    } else {
        const VexaEEReadReply reply(datagram);
        QCOMPARE(reply.getSerialNumber(), QStringLiteral("AB"));
        QCOMPARE(QString::number(reply.getAddress()), address);
        QCOMPARE(reply.getValue(), value);
        QCOMPARE(reply.isComplete(), complete);
    }
    const VexaAck ack(hex("04 01 DC 4A 01 00 02 01 01 00 00 00 02 00"));
    QCOMPARE(ack.getStatus(), 0u);
    QVERIFY(!ack.isComplete());
}

void tst_VexaMessages::discoveryReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("complete");

    const QByteArray fixed =
        hex("04 01 DC 4A 01 00 02 00 06 00 00 00  C0 A8 01 0A  0A 1B 00 00 00 FF  03 00  FF 00 00 00  01 00 00 00");
    QTest::newRow("texts") << fixed + "V:1" + '\0' + "Hall" + QByteArray(508, '\0') << "192.168.1.10"
                           << "FF"
                           << "V:1"
                           << "Hall" << true;
    QTest::newRow("ends-after-fixed-fields") << fixed << "192.168.1.10"
                                             << "FF"
                                             << ""
                                             << "" << true;
    QTest::newRow("ends-inside-version-text") << fixed + "V:1.2"
                                              << "192.168.1.10"
                                              << "FF"
                                              << "V:1.2"
                                              << "" << true;
    QTest::newRow("name-without-zero") << fixed + "A" + '\0' + "Lobby"
                                       << "192.168.1.10"
                                       << "FF"
                                       << "A"
                                       << "Lobby" << true;
    QTest::newRow("version-600-bytes") << fixed + QByteArray(600, 'x') << "192.168.1.10"
                                       << "FF" << QString(511, 'x') << QString(88, 'x') << true;
    QTest::newRow("cut-in-serial") << fixed.left(26) << "192.168.1.10"
                                   << "0"
                                   << ""
                                   << "" << false;
    QTest::newRow("cut-in-address") << fixed.left(14) << "0.0.0.0"
                                    << "0"
                                    << ""
                                    << "" << false;
}

void tst_VexaMessages::discoveryReply()
{
    QFETCH(QByteArray, datagram);
    const VexaDiscoveryReply reply(datagram);
    QTEST(reply.getIpAddress(), "ip");
    QTEST(reply.getSerialNumber(), "serial");
    QTEST(reply.getRawVersionString(), "versionText");
    QTEST(reply.getUserDefinedName(), "name");
    QTEST(reply.isComplete(), "complete");
    if (reply.isComplete()) {
        QCOMPARE(reply.getMacAddress(), QStringLiteral("0A:1B:00:00:00:FF"));
        QCOMPARE(reply.getVexaVersion(), QStringLiteral("3"));
        QCOMPARE(reply.getVexaUniverse(), QStringLiteral("1"));
    }
}

void tst_VexaMessages::discoveryVersionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("v3");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("sft");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("bootloader");

    QTest::newRow("all-markers") << "M:Acme\r\nD:Wash light\r\n#:42\r\nV:1.2.3" << false << "Acme"
                                 << "Wash light"
                                 << "42"
                                 << "1.2.3"
                                 << "";
    QTest::newRow("capital-v-removed") << "V:Ver 2" << false << ""
                                       << ""
                                       << ""
                                       << "er 2"
                                       << "";
    QTest::newRow("r-line-first") << "Rev 4:1" << false << ""
                                  << ""
                                  << ""
                                  << "ev 41"
                                  << "";
    QTest::newRow("r-before-v") << "R:5\r\nV:6" << false << ""
                                << ""
                                << ""
                                << "5"
                                << "";
    QTest::newRow("v3-bootloader-and-a") << "B:0.9\r\nA:3.1" << true << ""
                                         << ""
                                         << ""
                                         << "3.1"
                                         << "0.9";
    QTest::newRow("v2-ignores-a") << "A:3.1" << false << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("no-markers") << "hello\n\nworld" << true << ""
                                << ""
                                << ""
                                << ""
                                << "";
}

void tst_VexaMessages::discoveryVersionText()
{
    QFETCH(QString, text);
    QFETCH(bool, v3);
    if (v3) {
        const VexaDiscoveryReplyV3 reply(1, "1.2.3.4", "", 0, 0, 3, text, "");
        QCOMPARE(reply.getSerialNumberString(), QStringLiteral("0"));
        QTEST(reply.getManufacture(), "manufacturer");
        QTEST(reply.getDescription(), "description");
        QTEST(reply.getSftNumber(), "sft");
        QTEST(reply.getFirmwareVersion(), "firmware");
        QTEST(reply.getBootloaderVersion(), "bootloader");
    } else {
        const VexaDiscoveryReply reply(1, "1.2.3.4", "", 0, 0, 1, text, "");
        QTEST(reply.getManufacture(), "manufacturer");
        QTEST(reply.getDescription(), "description");
        QTEST(reply.getSftNumber(), "sft");
        QTEST(reply.getFirmwareVersion(), "firmware");
    }
}

void tst_VexaMessages::discoveryRequest()
{
    const VexaDiscovery request("10.255.255.255", 1);
    QCOMPARE(request.getTempIp(), QStringLiteral("FFFFFF0A"));
    const VexaDiscoveryReply reply(1, "192.168.1.10", "0A:1B:0:0:0:FF:11:22", 1, 0, 0, "", "");
    QCOMPARE(reply.getIpAddress(), QStringLiteral("192.168.1.10"));
    QCOMPARE(reply.getMacAddress(), QStringLiteral("0A:1B:00:00:00:FF"));
    // A type-0x000F datagram of header version 1 is still a 64-bit reply.
    QByteArray v3 = VexaDiscoveryReplyV3(1, "1.2.3.4", "", 0x5A51A0000001ull, 0, 0, "", "").serialize();
    v3[4] = 1;
    const VexaDiscoveryReplyV3 decoded(v3);
    QCOMPARE(decoded.getVersion(), quint16(1));
    QCOMPARE(decoded.getSerialNumber(), 0x5A51A0000001ull);
    QCOMPARE(decoded.getSerialNumberString(), QStringLiteral("5A51A0000001"));
}

void tst_VexaMessages::setMessages()
{
    const VexaSetIp setIp(1, "10.0.0.5", "00:1A:2B:3C:4D:5E");
    QCOMPARE(setIp.getIP(), (10u << 24) + 5u);
    QCOMPARE(setIp.getIpAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(setIp.getMacAddress(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(VexaSetIp(setIp.serialize()).getIpAddress(), QStringLiteral("10.0.0.5"));

    QCOMPARE(VexaSetUniverse(1, 7).dumpBody(), QStringLiteral("Universe Number : 7\r\n"));

    // Latin-1 out, UTF-8 back: the ü does not survive.
    const VexaSetIdString name(1, QString::fromUtf8("Büro"));
    QVERIFY(name.getIdString() != QString::fromUtf8("Büro"));
    QVERIFY(name.getIdString().startsWith(QLatin1Char('B')));
    const QByteArray full = hex("04 01 DC 4A 01 00 06 00 01 00 00 00 00 00 00 00") + QByteArray(512, 'n');
    QCOMPARE(VexaSetIdString(full).getIdString(), QString(512, QLatin1Char('n')));
    // The guard word never appears in a dump or JSON view.
    const QString guard = QString::number(VexaDeviceKeys::guardWord());
    QVERIFY(!setIp.dump().contains(guard));
    QCOMPARE(setIp.toJsonData().size(), 4);
}

void tst_VexaMessages::portsReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("ports"); // port=type text, in port order
    QTest::addColumn<bool>("complete");

    QTest::newRow("two-ports") << hex("02 00 00 00  01 02 00 00 00 00 00 00  03 05 00 00 00 00 00 00")
                               << "1=DMX Out 3=RDM" << true;
    QTest::newRow("null-types") << hex("02 00 00 00  01 00 00 00 00 00 00 00  02 09 00 00 00 00 00 00")
                                << "1=Null 2=Null" << true;
    QTest::newRow("same-port-later-wins")
        << hex("02 00 00 00  01 02 00 00 00 00 00 00  01 04 00 00 00 00 00 00") << "1=RVR" << true;
    // Count 3 with one entry present: no phantom ports, marked incomplete.
    QTest::newRow("count-exceeds-entries") << hex("03 00 00 00  01 03 00 00 00 00 00 00") << "1=KT Out" << false;
    QTest::newRow("entry-cut") << hex("01 00 00 00  01 03 00") << "" << false;
    QTest::newRow("count-zero") << hex("00 00 00 00  01 03 00 00 00 00 00 00") << "" << true;
    QTest::newRow("no-body") << QByteArray() << "" << false;
}

void tst_VexaMessages::portsReply()
{
    QFETCH(QByteArray, body);
    const VexaDiscoverPortsReply reply(hex("04 01 DC 4A 01 00 0B 00 01 00 00 00") + body);
    QStringList ports;
    const IntToStringMap texts = reply.getPortTypesString();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        ports << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    QTEST(ports.join(QLatin1Char(' ')), "ports");
    QTEST(reply.isComplete(), "complete");
    QCOMPARE(reply.getPortTypes().size(), texts.size());
}

void tst_VexaMessages::blinkScan2Reply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("entries"); // port/type/location/serial/nodes
    QTest::addColumn<bool>("more");
    QTest::addColumn<bool>("complete");

    QTest::newRow("serial") << hex("02 00 00 00  01 01 04 00  10 00 00 00  20 00 00 00") << "1/1/0/10/1 1/1/0/20/1"
                            << false << true;
    QTest::newRow("rvr") << hex("01 01 00 00  02 03 06 00  05 00  02 00 00 00  01 00") << "2/3/5/100000002/1" << true
                         << true;
    QTest::newRow("rdm") << hex("01 00 00 00  01 04 06 00  02 00 00 00  51 5A") << "1/4/0/5A5100000002/1" << false
                         << true;
    QTest::newRow("kt") << hex("02 00 00 00  03 02 04 00  03 00 00 00  04 02 04 00  04 00 00 00")
                        << "3/2/0/0/3 4/2/0/0/4" << false << true;
    QTest::newRow("unknown-type") << hex("03 00 00 00  01 09 00 00  01 00 00 00") << "" << false << true;
    // Truncated replies stop at the end: no phantom lights.
    QTest::newRow("serial-cut") << hex("03 00 00 00  01 01 04 00  10 00 00 00  20 00") << "1/1/0/10/1" << false
                                << false;
    QTest::newRow("kt-cut") << hex("02 00 00 00  03 02 04 00  03 00 00 00") << "3/2/0/0/3" << false << false;
    QTest::newRow("no-entry-header") << hex("02 01 00 00") << "" << true << false;
    QTest::newRow("count-zero") << hex("00 01 00 00") << "" << true << true;
}

void tst_VexaMessages::blinkScan2Reply()
{
    QFETCH(QByteArray, body);
    const VexaBlinkScan2Reply reply(hex("04 01 DC 4A 01 00 08 02 01 00 00 00") + body);
    QStringList entries;
    for (const VexaBlinkScan2ReplyEntry &entry : reply.getEntries()) {
        entries << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(entry.getPort())
                       .arg(entry.getType())
                       .arg(entry.getLocationIndex())
                       .arg(entry.getSerialNumber())
                       .arg(entry.getNodeCount());
    }
    QTEST(entries.join(QLatin1Char(' ')), "entries");
    QTEST(reply.moreBlinkScanReplies(), "more");
    QTEST(reply.isComplete(), "complete");
    QCOMPARE(int(reply.getEntryCount()), int(quint8(body.at(0))));
}

void tst_VexaMessages::blinkScanEntryDump()
{
    const VexaBlinkScan2ReplyEntry entry(1, 3, 8, 2, 0xABC, 1);
    QCOMPARE(entry.dump(),
             QStringLiteral("Port Number : 1\nType : RVR\nLength : 8\nLocation :    2\nSerial : ABC\nNode Count: 1"));
    QCOMPARE(VexaBlinkScan2ReplyEntry::typeToString(0), QStringLiteral("None"));
    QCOMPARE(VexaBlinkScan2ReplyEntry::typeToString(5), QStringLiteral("None"));
    QCOMPARE(VexaBlinkScanSNReply(1, 0x00A1B2C3).getSerialNumber(), QStringLiteral("A1B2C3"));

    // A built reply of type-1 entries decodes back.
    VexaBlinkScan2Reply built(1, 2);
    built.addReplyEntry(VexaBlinkScan2ReplyEntry(1, 1, 4, 0, 0x10, 1));
    built.addReplyEntry(VexaBlinkScan2ReplyEntry(1, 1, 4, 0, 0x20, 1));
    const VexaBlinkScan2Reply decoded(built.serialize());
    QCOMPARE(decoded.getEntries().size(), 2);
    QCOMPARE(decoded.getEntries().at(1).getSerial(), 0x20ull);
}

void tst_VexaMessages::lightData()
{
    const QByteArray header = hex("04 01 DC 4A 01 00 01 01 05 00 00 00");
    const VexaDMXOut empty(header + hex("01 00 00 00 00 00 00 00"));
    QVERIFY(empty.getDmxBuffer().isEmpty());
    QCOMPARE(empty.getStartCode(), quint8(0));
    QVERIFY(empty.isComplete());

    const QByteArray portHeader = hex("04 01 DC 4A 01 00 08 01 05 00 00 00");
    // Length 10 with 4 data bytes: a 512-byte field, the rest zero.
    const VexaPortOut shortData(portHeader + hex("00 00 00 00 01 00 00 00 0A 00 00 00 01 02 03 04"));
    QCOMPARE(shortData.getLength(), quint16(10));
    QCOMPARE(shortData.getBuffer().size(), 512);
    QCOMPARE(shortData.getBuffer().left(5), hex("01 02 03 04 00"));
    const VexaPortOut longData(portHeader + hex("00 00 00 00 01 00 00 00 58 02 00 00") + QByteArray(600, 7));
    QCOMPARE(longData.getBuffer(), QByteArray(600, 7));
}

void tst_VexaMessages::specialFramesReadAsDmxOut_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint8>("startCode");
    QTest::newRow("advanced-mode") << P::createAdvancedModePacket(1) << quint8(0x7A);
    QTest::newRow("reset") << P::createResetFixturePacket(1) << quint8(0x82);
    QTest::newRow("ee-write") << P::createEEWritePacket(1, 5, 6, 7) << quint8(0x8B);
    QTest::newRow("highlight") << P::createEEHighlightPacket(1, 5, true) << quint8(0xDE);
    QTest::newRow("bootloader") << P::createVexaBootloaderInitPacket(1, 5, 1) << quint8(0x66);
}

void tst_VexaMessages::specialFramesReadAsDmxOut()
{
    QFETCH(QByteArray, frame);
    const VexaDMXOut dmx(frame);
    QTEST(dmx.getStartCode(), "startCode");
    QCOMPARE(dmx.getUniverse(), 0xFFFFFFFFu);
    QVERIFY(dmx.getPort() <= 1);
}

void tst_VexaMessages::eeWriteFields()
{
    const VexaEEWrite write(1, 0x00012345, 0x0010, 0x7F);
    QCOMPARE(write.getChecksum(), quint8(0xAE));
    QCOMPARE(write.getTokenAddressString(), QStringLiteral("10"));
    QCOMPARE(write.getSerialNumberString(), QStringLiteral("12345"));
    const VexaEEWrite decoded(write.serialize());
    QCOMPARE(decoded.getTokenAddress(), quint16(0x0010));
    QCOMPARE(decoded.getSerialNumber(), 0x00012345u);
    QCOMPARE(decoded.getData(), quint8(0x7F));
    QCOMPARE(decoded.getUni(), QStringLiteral("4294967295"));
    // Writes of the bootloader request hide the byte and its checksum.
    const VexaEEWrite request(1, 5, VexaDeviceKeys::ZQDMX_BOOTLOADER_REQUEST_ADDRESS_1, 0x5A);
    QCOMPARE(request.toJsonData().value("Write Data : ").toString(), VexaDeviceKeys::HIDDEN_TEXT);
    QVERIFY(request.dump().contains(VexaDeviceKeys::HIDDEN_TEXT));
    QCOMPARE(write.toJsonData().value("Write Data : ").toInt(), 0x7F);
}

void tst_VexaMessages::bootloaderFrames()
{
    const VexaBootloaderWrite page256(1, 1, 0, QByteArray(256, 3), 1);
    QCOMPARE(page256.getPayload().size(), 258);
    const VexaBootloaderWrite page300(1, 1, 0, QByteArray(300, 3), 1);
    QCOMPARE(page300.getPayload().size(), 302);
    QCOMPARE(page300.serialize().size(), 12 + 9 + 7 + 302);
    QCOMPARE(page300.toJsonData().value("Payload DNC length: ").toInt(), 302);

    const VexaBootloaderInit init(1, 0x01020304, 1);
    const VexaBootloaderDone done(1, 0x01020304, 1);
    QCOMPARE(init.getPayload().size(), 265);
    QCOMPARE(init.getPayload().mid(0, 263), done.payload().mid(0, 4) + char(1) + QByteArray(258, 0));
    QCOMPARE(init.getBodyLength(), 265u);
    QCOMPARE(done.getBodyLength(), 24u);
    QCOMPARE(init.toJsonData().value("Bootloader Mode Start Code : ").toInt(), 102);
}

QTEST_GUILESS_MAIN(tst_VexaMessages)
#include "tst_vexamessages.moc"
