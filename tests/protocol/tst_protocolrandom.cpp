/*
 * Runs two tests of 150000 datagrams each through a ProtocolDecodeDriver: one builds them from
 * random bytes, the other damages packets taken from seeds(). Settings are cleaned and protocol
 * logging is silenced before either starts. Both generators have fixed seeds, so a failing run can
 * be repeated with the same inputs, as long as the order and number of random draws stay the same.
 */
#include "ProtocolDecodeDriver.h"
#include "ProtocolTestSupport.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

using P = VexaMessageProcessor;

// Bounded random-input run of the decoder: random datagrams and mutations
// of valid ones must neither crash nor trip the sanitizers.
class tst_ProtocolRandom : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void randomDatagrams();
    void mutatedDatagrams();

private:
    static QList<QByteArray> seeds();
};

// QtTest calls this before the test functions, so the settings are in place before a driver exists
// or a seed packet is encoded.
void tst_ProtocolRandom::initTestCase()
{
    ProtocolTest::useCleanSettings("tst_protocolrandom");
    // Bad checksums and unhandled types are expected by the thousand.
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.protocol=false"));
}

// Mostly built by the processor's own encoders, so these follow the current packet layout; the two
// written in hex both carry type 0x0208 (bytes 08 02). Some types appear twice with different
// content. A type without an entry here is not a starting point for mutatedDatagrams().
QList<QByteArray> tst_ProtocolRandom::seeds()
{
    const QString uid = QStringLiteral("5A51A0000001");
    return {
        P::createAckPacket(1, 2),
        P::createDiscoverPacket(1, "10.255.255.255"),
        P::createDiscoverReplyPacket(1, "10.0.0.2", "00:11:22:33:44:55", 9, 1, 2, "M:A\r\nV:1", "n"),
        P::createDiscoverReplyPacketV3(1, "10.0.0.2", "00:11:22:33:44:55", 9, 1, 3, "B:1\r\nA:2", "n"),
        P::createDiscoverPortsPacket(1),
        P::createDiscoverPortsReplyPacket(1, {{1, 2}, {2, 5}, {3, 4}}),
        P::createBlinkScanPacket(1),
        P::createBlinkScanSNReplyPacket(1, 5),
        P::createBlinkScanKTReplyPacket(1, 2, 3),
        P::createBlinkScan2Packet(1, 0),
        ProtocolTest::hex("04 01 DC 4A 01 00 08 02 01 00 00 00  03 01 00 00  01 03 06 00  05 00 02 00 00 00 01 00"),
        ProtocolTest::hex(
            "04 01 DC 4A 01 00 08 02 01 00 00 00  02 00 00 00  03 02 04 00  03 00 00 00  04 02 04 00  04 00 00 00"),
        P::createEEReadPacket(1, 2, 3),
        P::createEEReadReplyPacket(1, 2, 3, 4),
        P::createVGetPacket(1, 2),
        P::createVGetReplyPacket(1, 2, 3),
        P::createVSetPacket(1, 2, 3),
        P::createVSetIdStringPacket(1, "name"),
        P::createVSetIpAddressPacket(1, "10.0.0.3", "00:11:22:33:44:55"),
        P::createVSetUniversePacket(1, 4),
        P::createPortOutPacket(1, 1, 0, 1, 0, QByteArray(20, 7)),
        P::createPortOutSyncPacket(1),
        P::createDMXOutPacket(1, 1, 0, 0, 1, QByteArray(513, 3)),
        P::createVRdmGetPacket(1, uid, 0x0060, {}),
        P::createVRdmGetReplyPacket(1, uid, "5A5100005357", 0x0060, QByteArray(19, 1), 0),
        P::createVRdmGetReplyPacket(1, uid, "5A5100005357", 0x00F0, ProtocolTest::hex("00 06"), 2),
        P::createVRdmSetPacket(1, uid, 0x00F0, ProtocolTest::hex("00 01")),
        P::createVRdmSetReplyPacket(1, uid, "5A5100005357", 0xF004, {}, 1),
        P::createVRdmSetRVRBootloadSNListPacket(1, uid, 0, 1, {uid}),
    };
}

void tst_ProtocolRandom::randomDatagrams()
{
    ProtocolDecodeDriver driver;
    QRandomGenerator random(20261216);
    static const quint16 types[] = {0x0001, 0x0002, 0x0003, 0x0005, 0x0006, 0x000A, 0x000B, 0x000F, 0x0101,
                                    0x0102, 0x0103, 0x0105, 0x0106, 0x0108, 0x0109, 0x0201, 0x0202, 0x0203,
                                    0x0204, 0x0206, 0x0207, 0x0208, 0x0303, 0x0304, 0x0305, 0x0306};
    for (int i = 0; i < 150000; ++i) {
        // Lengths run from 0 to 699, so empty input and input shorter than a header both occur.
        QByteArray bytes(int(random.bounded(700)), '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        // Most get a valid magic and a known type, so the bodies are reached.
        if (bytes.size() >= 8 && random.bounded(10) < 8) {
            // About 80 percent of the datagrams with at least 8 bytes come here; the size check
            // keeps the writes to bytes 6 and 7 in range. The type goes in low byte first: 0x0102
            // becomes 02 01. The length and the other bytes stay random.
            const quint16 type = types[random.bounded(int(std::size(types)))];
            bytes.replace(0, 4, ProtocolTest::hex("04 01 DC 4A"));
            bytes[6] = char(type);
            bytes[7] = char(type >> 8);
        }
        driver.feed(bytes);
    }
    // Only asks that the reads added up to something; a crash would have ended the run before this
    // line.
    QVERIFY(driver.sink() != 0);
}

void tst_ProtocolRandom::mutatedDatagrams()
{
    ProtocolDecodeDriver driver;
    QRandomGenerator random(4711);
    const QList<QByteArray> valid = seeds();
    // An encoder that returned nothing would leave its type without real mutations, so that fails
    // here first.
    for (const QByteArray &seed : valid)
        QVERIFY(!seed.isEmpty());
    for (int i = 0; i < 150000; ++i) {
        // A copy, so damage doesn't build up in the seed list: each round starts from an intact
        // packet and applies one kind of mutation.
        QByteArray bytes = valid.at(int(random.bounded(valid.size())));
        switch (random.bounded(4)) {
        case 0: // truncate anywhere
            // The + 1 lets the new length be anything from 0 to the full size, so a packet may
            // also end up empty or pass unchanged.
            bytes.truncate(int(random.bounded(bytes.size() + 1)));
            break;
        case 1: // flip a few body bytes, keep the header
            // Positions start at 12, after the header, and may repeat. The size test also keeps
            // the bound above zero; a packet of 12 bytes or fewer passes unchanged.
            for (int n = 0; n < 4 && bytes.size() > 12; ++n)
                bytes[12 + int(random.bounded(bytes.size() - 12))] = char(random.bounded(256));
            break;
        case 2: // extend with garbage
            // Adds 0 to 63 bytes; lengths stored inside the packet are not adjusted.
            for (int n = int(random.bounded(64)); n > 0; --n)
                bytes.append(char(random.bounded(256)));
            break;
        default: // counts and lengths at their extremes
            // Overwrites one of bytes 12, 13 and 14 with 0xFF or 0x00, hence the need for at least
            // 15 bytes; shorter packets are fed as they are.
            if (bytes.size() > 14)
                bytes[12 + int(random.bounded(3))] = char(random.bounded(2) ? 0xFF : 0x00);
            break;
        }
        driver.feed(bytes);
    }
    QVERIFY(driver.sink() != 0);
}

QTEST_GUILESS_MAIN(tst_ProtocolRandom)
#include "tst_protocolrandom.moc"
