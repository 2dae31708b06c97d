// Light-data frames and identify requests, checked byte by byte where the
// simulator receives them. Expected bytes are written out by hand here.

#include "network/NetworkManager.h"
#include "network/VexaLightDataInterface.h"

#include "dictionary/ZQUtilities.h"

#include "network/NetworkTestSupport.h"
#include "testnet/SimulatorClient.h"

#include <QSet>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <thread>
#include <vector>

using testnet::SimRecord;

namespace {

// Tells frames() which send method a row exercises, so that one table can cover them all.
enum class Call {
    DmxLightData,
    DmxFrame,
    RawLightData,
    PortOut7,
    PortOut6,
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Because 7 is odd, the values run through all 256 bytes before repeating: 3, 10, 17 and so on,
// with index 37 wrapping to 6. Neighbouring bytes differ, so data shifted by one shows up in a
// comparison.
QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + 3) & 0xFF);
    return out;
}

// The sequence number the next send will carry.
quint32 peekSequence()
{
    // Taking one number moves the counter on; the next send gets the one after.
    return ZQUtilities::getInstance()->getSequenceNumber() + 1;
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
QByteArray seqBytes(quint32 sequence)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(sequence, out.data());
    return out;
}

// Sum of all bytes of an RDM message up to its checksum (E1.20 6.2.10).
quint16 rdmChecksum(const QByteArray &rdm)
{
    // Leaves out the last two bytes, which hold the checksum itself, and keeps the low 16 bits of
    // the sum.
    quint32 sum = 0;
    for (int i = 0; i < rdm.size() - 2; ++i)
        sum += quint8(rdm.at(i));
    return quint16(sum & 0xFFFF);
}

} // namespace

// Lets Call be used as a test data column. The macro has to stand at global scope, so it comes
// after the unnamed namespace closes.
Q_DECLARE_METATYPE(Call)

class tst_VexaLightDataInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs this before each test function and again before each data row, so a row starts
    // with an empty simulator log.
    void init();

    void frames_data();
    void frames();
    void broadcastFrame();
    void framesThatAreNotSent();
    void batchOfPortOutFrames();
    void portOutSyncIsBuiltOnce();
    void identify_data();
    void identify();
    void identifyWithBadSerialUsesASequenceNumber();
    void sendsFromSeveralThreads();

private:
    QList<SimRecord> waitVexa(int count, int timeoutMs = 3000);

    VexaLightDataInterface *m_light = nullptr;
    testnet::SimulatorClient m_sim;
};

void tst_VexaLightDataInterface::initTestCase()
{
    // Skipping here skips the whole test case, so no test runs with m_light still null.
    if (!testnet::available())
        QSKIP("needs the test network (run through run-in-testnet.sh)");
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_light = VexaLightDataInterface::getInstance();
    QCOMPARE(NetworkManager::getInstance()->getSelectedNicIp(), testnet::localIp());
}

// portOutSyncIsBuiltOnce() leaves limited broadcast on, so the mode is reset here. Clearing the
// log lets the tests count datagrams from zero.
void tst_VexaLightDataInterface::init()
{
    NetworkManager::getInstance()->setLimitedBroadcastMode(false);
    QVERIFY(m_sim.clear());
}

// A timeout only prints a warning and returns what has arrived, so callers must check the size
// before indexing the list.
QList<SimRecord> tst_VexaLightDataInterface::waitVexa(int count, int timeoutMs)
{
    bool timedOut = true;
    const QList<SimRecord> got = m_sim.waitFor({{"port", 6038}}, count, timeoutMs, &timedOut);
    if (timedOut)
        qWarning("simulator got %d of %d datagrams", int(got.size()), count);
    return got;
}

// Rows fill every column, but a call reads only those it takes; the rest are 0. The expected frame
// is split around bytes 8-11 because the sequence number is known only at run time.
void tst_VexaLightDataInterface::frames_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("timerOrStartCode");
    QTest::addColumn<quint32>("universe");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("flagBits"); // the three booleans of the seven-argument form: 1, 2, 4
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("header"); // bytes 0-7: magic, version, type
    QTest::addColumn<QByteArray>("fixed"); // bytes 12 up to the data
    QTest::addColumn<QByteArray>("payload"); // the data as sent

    const QByteArray dmxHeader = hex("04 01 DC 4A 01 00 01 01");
    const QByteArray portOutHeader = hex("04 01 DC 4A 01 00 08 01");
    const QByteArray data512 = pattern(512);

    // DMX-out: port, flags, timer (LE16), universe (LE32), then the buffer.
    QTest::newRow("dmx light data adds the null start code")
        << Call::DmxLightData << 3 << 0x12 << 0x3456 << quint32(0x789ABCDE) << 0 << 0 << data512 << dmxHeader
        << hex("03 12 56 34 DE BC 9A 78") << QByteArray(1, '\0') + data512;
    // Unlike the row above, no start code is added: three bytes go in and the same three come out.
    QTest::newRow("dmx frame from the message table")
        << Call::DmxFrame << 1 << 0 << 0 << quint32(0) << 0 << 0 << hex("00 FF 80") << dmxHeader
        << hex("01 00 00 00 00 00 00 00") << hex("00 FF 80");
    // This call takes only address and data. The universe goes out as all ones although the row's
    // own column says 0.
    QTest::newRow("raw light data keeps the bytes")
        << Call::RawLightData << 0 << 0 << 0 << quint32(0) << 0 << 0 << data512 << dmxHeader
        << hex("00 00 00 00 FF FF FF FF") << data512;

    // Port-out: universe (LE32), port, 0, flags (LE16), length (LE16), start code (LE16), data.
    QTest::newRow("port out priority 1") << Call::PortOut7 << 1 << 0 << 0 << quint32(0) << 1 << 0 << hex("10 20 30")
                                         << portOutHeader << hex("FF FF FF FF 01 00 10 00 03 00 00 00")
                                         << hex("10 20 30");
    QTest::newRow("port out priority 15")
        << Call::PortOut7 << 2 << 0 << 0 << quint32(0) << 15 << 0 << hex("10 20 30") << portOutHeader
        << hex("FF FF FF FF 02 00 F0 00 03 00 00 00") << hex("10 20 30");
    // 0x1F is cut to 0xF before the shift, giving F0 00 as for priority 15. Without the cut, bit 8
    // would be set as well.
    QTest::newRow("port out priority 0x1F keeps four bits")
        << Call::PortOut7 << 2 << 0 << 0 << quint32(0) << 0x1F << 0 << hex("10 20 30") << portOutHeader
        << hex("FF FF FF FF 02 00 F0 00 03 00 00 00") << hex("10 20 30");
    // The second boolean leaves the flags at 0 and turns the start code into 0xFFF0, sent as F0
    // FF.
    QTest::newRow("port out second flag is the start code")
        << Call::PortOut7 << 4 << 0 << 0 << quint32(0) << 0 << 2 << hex("AA") << portOutHeader
        << hex("FF FF FF FF 04 00 00 00 01 00 F0 FF") << hex("AA");
    QTest::newRow("port out first flag is bit 2")
        << Call::PortOut7 << 4 << 0 << 0 << quint32(0) << 0 << 1 << hex("AA") << portOutHeader
        << hex("FF FF FF FF 04 00 04 00 01 00 00 00") << hex("AA");
    QTest::newRow("port out third flag is bit 1")
        << Call::PortOut7 << 4 << 0 << 0 << quint32(0) << 0 << 4 << hex("AA") << portOutHeader
        << hex("FF FF FF FF 04 00 02 00 01 00 00 00") << hex("AA");
    // Priority 5 gives 0x50, the first boolean adds 0x04 and the third 0x02, making 0x56. The
    // length 512 is 0x0200, sent as 00 02.
    QTest::newRow("port out all flags priority 5")
        << Call::PortOut7 << 8 << 0 << 0 << quint32(0) << 5 << 7 << data512 << portOutHeader
        << hex("FF FF FF FF 08 00 56 00 00 02 F0 FF") << data512;
    // Of the flags 0x1234 only the low byte goes out, as 34 00. The start code keeps both bytes:
    // 0xABCD becomes CD AB.
    QTest::newRow("port out six arguments cut the flags")
        << Call::PortOut6 << 9 << 0x1234 << 0xABCD << quint32(7) << 0 << 0 << hex("01 02") << portOutHeader
        << hex("07 00 00 00 09 00 34 00 02 00 CD AB") << hex("01 02");
    // Empty data is a valid frame: 24 bytes in all, with length 0.
    QTest::newRow("port out empty data") << Call::PortOut6 << 1 << 0 << 0 << quint32(1) << 0 << 0 << QByteArray()
                                         << portOutHeader << hex("01 00 00 00 01 00 00 00 00 00 00 00") << QByteArray();
}

void tst_VexaLightDataInterface::frames()
{
    QFETCH(Call, call);
    QFETCH(int, port);
    QFETCH(int, flags);
    QFETCH(int, timerOrStartCode);
    QFETCH(quint32, universe);
    QFETCH(int, priority);
    QFETCH(int, flagBits);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, fixed);
    QFETCH(QByteArray, payload);

    const QString sim = testnet::simIp();
    // Must be taken right before the send. Anything else that draws a number in between would make
    // the expected bytes 8-11 wrong.
    const quint32 sequence = peekSequence();
    bool sent = false;
    switch (call) {
    case Call::DmxLightData:
        // This method takes flags before port, while sendDMXFrame() below takes port first. Both
        // are quint8, so the compiler would accept a swap.
        sent = m_light->sendDMXLightData(sim, data, quint8(flags), quint8(port), quint16(timerOrStartCode), universe);
        break;
    case Call::DmxFrame:
        sent = m_light->sendDMXFrame(sim, quint8(port), quint8(flags), quint16(timerOrStartCode), universe, data);
        break;
    case Call::RawLightData:
        sent = m_light->sendRawLightData(sim, data);
        break;
    case Call::PortOut7:
        // The masks unpack flagBits into the three booleans: 1 sets the first, 2 the second, 4 the
        // third.
        sent = m_light->sendPortOutLightData(sim, quint8(port), data, quint8(priority), flagBits & 1, flagBits & 2,
                                             flagBits & 4);
        break;
    case Call::PortOut6:
        sent =
            m_light->sendPortOutLightData(sim, universe, quint8(port), quint16(flags), quint16(timerOrStartCode), data);
        break;
    }
    QVERIFY(sent);

    const QList<SimRecord> got = waitVexa(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].dst, sim);
    const QByteArray expected = header + seqBytes(sequence) + fixed + payload;
    QVERIFY2(got[0].data == expected, qPrintable(testnet::bytesDiff(got[0].data, expected)));
}

// init() has turned limited broadcast off, so the frame goes to the test network's own broadcast
// address and not to 255.255.255.255. The layout is covered by frames(); only destination and
// sequence number are checked here.
void tst_VexaLightDataInterface::broadcastFrame()
{
    // An empty destination broadcasts on the selected interface.
    const quint32 sequence = peekSequence();
    QVERIFY(m_light->sendPortOutLightData(QString(), 1, hex("55"), 1, false, false, false));
    const QList<SimRecord> got = waitVexa(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].dst, testnet::broadcast());
    QCOMPARE(got[0].seq, sequence);
}

void tst_VexaLightDataInterface::framesThatAreNotSent()
{
    QVERIFY(!m_light->sendDMXLightData(QStringLiteral("10.0.0.5"), pattern(16), 0, 0, 0, 0));
    QVERIFY(!m_light->sendPacketToDevice(QStringLiteral("10.0.0.5"), hex("01")));
    // The length field of a port-out frame cannot describe 65536 bytes.
    QVERIFY(!m_light->sendPortOutLightData(testnet::simIp(), 1, QByteArray(65536, '\x01'), 1, false, false, false));
    // Gives a wrongly sent datagram time to reach the simulator before the log is checked. The log
    // query has no port filter, so traffic to any port would fail the test.
    QTest::qWait(200);
    QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());

    // The counterpart of the refusals above: the same method delivers to the simulator's address,
    // with the bytes unchanged and no header added.
    QVERIFY(m_light->sendPacketToDevice(testnet::simIp(), hex("0102 0304")));
    const QList<SimRecord> got = m_sim.waitFor({{"log", "wire"}, {"dst", testnet::simIp()}}, 1);
    // value(0) yields a default record when nothing arrived, so the comparison fails instead of
    // indexing past the end.
    QCOMPARE(got.value(0).data, hex("01 02 03 04"));
}

void tst_VexaLightDataInterface::batchOfPortOutFrames()
{
    // The ports of a supply in one call, among them a frame that cannot be
    // built and one for a destination outside the subnet: those two report
    // false, the others arrive in order with a sequence number each.
    using Frame = VexaLightDataInterface::PortOutFrame;
    const QString sim = testnet::simIp();
    // The fields are address, universe, port, flags, start code and data. Frame 3 is one byte too
    // long for the 16-bit length field, and frame 4 goes outside the subnet.
    QList<Frame> frames{
        {sim, 0x01020304u, 1, 0x0123, 0xFFF0, hex("AA BB")},
        {sim, 0xFFFFFFFFu, 2, 0x0010, 0x0000, pattern(512)},
        {sim, 0xFFFFFFFFu, 3, 0x0010, 0x0000, QByteArray(65536, '\x01')},
        {QStringLiteral("10.0.0.5"), 0xFFFFFFFFu, 4, 0x0010, 0x0000, hex("01")},
        {sim, 0xFFFFFFFFu, 5, 0x0000, 0x0000, QByteArray()},
    };
    const quint32 first = peekSequence();
    // Results are matched to frames by position, so a refused frame does not stop the ones after
    // it.
    QCOMPARE(m_light->sendPortOutLightData(frames), (QList<bool>{true, true, false, false, true}));

    const QList<SimRecord> got = waitVexa(3);
    QCOMPARE(got.size(), 3);
    const QByteArray header = hex("04 01 DC 4A 01 00 08 01");
    // The last frame carries first + 4, not first + 2: the two refused frames use up first + 2 and
    // first + 3. In the first frame the flags 0x0123 are cut to 23 00.
    const QList<QByteArray> expected{
        header + seqBytes(first) + hex("04 03 02 01 01 00 23 00 02 00 F0 FF AA BB"),
        header + seqBytes(first + 1) + hex("FF FF FF FF 02 00 10 00 00 02 00 00") + pattern(512),
        header + seqBytes(first + 4) + hex("FF FF FF FF 05 00 00 00 00 00 00 00"),
    };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(got[i].dst, sim);
        QVERIFY2(got[i].data == expected[i], qPrintable(testnet::bytesDiff(got[i].data, expected[i])));
    }
    // Three frames have arrived by now; the wait lets an unwanted fourth one show up before the
    // count.
    QTest::qWait(200);
    QCOMPARE(m_sim.log({{"log", "wire"}, {"dir", "in"}}).size(), 3);

    QCOMPARE(m_light->sendPortOutLightData(QList<Frame>{}), QList<bool>{});
}

// The sync frame keeps the sequence number it was built with, though every call still draws a new
// one. This test expects its own first number in the frame, so an earlier sendPortOutSync() in the
// same process would break it.
void tst_VexaLightDataInterface::portOutSyncIsBuiltOnce()
{
    const quint32 first = peekSequence();
    QVERIFY(m_light->sendPortOutSync());
    QVERIFY(m_light->sendPortOutSync());
    // Each call used one number of the shared counter.
    QCOMPARE(ZQUtilities::getInstance()->getSequenceNumber(), first + 2);

    const QList<SimRecord> got = waitVexa(2);
    QCOMPARE(got.size(), 2);
    // Sync frame: header type 0x0109, body one zero u32; broadcast.
    const QByteArray expected = hex("04 01 DC 4A 01 00 09 01") + seqBytes(first) + hex("00 00 00 00");
    // Equal bytes include the sequence number, so the second call repeated the first frame.
    QCOMPARE(got[0].data, got[1].data);
    QVERIFY2(got[0].data == expected, qPrintable(testnet::bytesDiff(got[0].data, expected)));
    QCOMPARE(got[0].dst, testnet::broadcast());

    NetworkManager::getInstance()->setLimitedBroadcastMode(true);
    QVERIFY(m_light->sendPortOutSync());
    // The log still holds the two earlier frames; filtering on the limited broadcast address picks
    // out the third. It must match the same bytes, so changing the mode does not rebuild the
    // frame.
    const QList<SimRecord> limited = m_sim.waitFor({{"port", 6038}, {"dst", "255.255.255.255"}}, 1);
    QCOMPARE(limited.value(0).data, expected);
}

void tst_VexaLightDataInterface::identify_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QByteArray>("expected"); // without header bytes 8-11 (sequence)

    // Highlight frame: DMX-out layout (port 0, flags 0, timer 0, universe all
    // ones), buffer DE, serial (BE32), FF FF FF FF, 00, FF/00, 00 00 00 00.
    const QByteArray dmxHeader = hex("04 01 DC 4A 01 00 01 01");
    // After DE comes the serial 0x00120001 as 00 12 00 01. On and off differ in a single byte, FF
    // against 00, after the four FF bytes and a 00.
    QTest::newRow("fixture on") << "00120001" << true << false << true
                                << dmxHeader
            + hex("00 00 00 00 FF FF FF FF DE 00 12 00 01 FF FF FF FF 00 FF 00 00 00 00");
    QTest::newRow("fixture off") << "00120001" << false << false << true
                                 << dmxHeader
            + hex("00 00 00 00 FF FF FF FF DE 00 12 00 01 FF FF FF FF 00 00 00 00 00 00");
    // Without force a supply is refused and nothing goes out; the next row shows that force lets
    // one through.
    QTest::newRow("supply without force") << "00150001" << true << false << false << QByteArray();
    // The colons are ignored, and of 5A5101000007 only the low 32 bits, 01 00 00 07, fit the
    // serial field.
    QTest::newRow("supply forced uses the low 32 bits")
        << "5A:51:01:00:00:07" << true << true << true
        << dmxHeader + hex("00 00 00 00 FF FF FF FF DE 01 00 00 07 FF FF FF FF 00 FF 00 00 00 00");
    QTest::newRow("ethernet device") << "5A5103000001" << true << false << false << QByteArray();
    QTest::newRow("ethernet fixture") << "5A5105000001" << true << false << false << QByteArray();
    QTest::newRow("keypad") << "FDB60001" << true << false << false << QByteArray();
    QTest::newRow("rdm supply") << "5A5108000001" << true << false << false << QByteArray();
    QTest::newRow("unknown model") << "DEAD0001" << true << false << false << QByteArray();

    // RDM SET (type 0x0305, version 3): CC 01 len, destination UID, source
    // UID, TN, port, count, sub-device, CC 0x30, PID, PDL, data, checksum.
    // Only the fields that identify sets are pinned here (see identify()).
    QTest::newRow("rdm fixture on") << "5A5106000001" << true << false << true << hex("1000 01 01");
    QTest::newRow("rdm fixture off") << "5A5106000001" << false << false << true << hex("1000 01 00");
    // The data length 0A stands for ten bytes, of which the third and fourth are FF for on and 00
    // for off.
    QTest::newRow("rvr device on") << "5A5107000001" << true << false << true << hex("9010 0A 0000FFFF000000000000");
    QTest::newRow("rvr device off") << "5A5107000001" << false << false << true << hex("9010 0A 00000000000000000000");
}

void tst_VexaLightDataInterface::identify()
{
    QFETCH(QString, serial);
    QFETCH(bool, on);
    QFETCH(bool, force);
    QFETCH(bool, sent);
    QFETCH(QByteArray, expected);

    const quint32 sequence = peekSequence();
    QCOMPARE(m_light->identifyLight(testnet::simIp(), serial, on, force), sent);
    // A refused request must also leave the wire quiet, so the return value alone is not enough.
    if (!sent) {
        QTest::qWait(200);
        QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());
        return;
    }
    const QList<SimRecord> got = waitVexa(1);
    QCOMPARE(got.size(), 1);
    const QByteArray frame = got[0].data;
    QCOMPARE(got[0].seq, sequence);

    // Rows that start with the magic hold a whole frame without its sequence number; the others
    // hold only PID, length and data. Rows with an empty expectation have already returned above.
    if (expected.startsWith(hex("04 01 DC 4A"))) {
        const QByteArray withoutSequence = frame.left(8) + frame.mid(12);
        QVERIFY2(withoutSequence == expected, qPrintable(testnet::bytesDiff(withoutSequence, expected)));
        return;
    }

    // Guards the fixed offsets below: 12 header bytes, 24 RDM bytes before the data and 2 of
    // checksum.
    QVERIFY(frame.size() >= 12 + 26);
    QCOMPARE(frame.left(8), hex("04 01 DC 4A 03 00 05 03"));
    const QByteArray rdm = frame.mid(12);
    // Byte 2 of the expectation is the data length, so an RDM message is 27 bytes for length 1 and
    // 36 for length 0x0A.
    QCOMPARE(rdm.size(), 26 + int(quint8(expected.at(2))));
    QCOMPARE(quint8(rdm.at(0)), quint8(0xCC)); // start code
    QCOMPARE(quint8(rdm.at(1)), quint8(0x01)); // sub start code
    // The length byte leaves out the two checksum bytes: a 27-byte message says 25.
    QCOMPARE(int(quint8(rdm.at(2))), rdm.size() - 2); // message length
    const QByteArray uid = QByteArray::fromHex(ZQUtilities::sanitizeSerialNumber(serial).toLatin1());
    QCOMPARE(rdm.mid(3, 6), uid); // destination UID
    QCOMPARE(quint8(rdm.at(20)), quint8(0x30)); // SET_COMMAND
    // Of the 23 bytes taken off, 21 come before the PID and 2 are the checksum. For a 27-byte
    // message that leaves four, such as 10 00 01 01.
    QCOMPARE(rdm.mid(21, rdm.size() - 23), expected); // PID, PDL, data
    QCOMPARE(qFromBigEndian<quint16>(rdm.constData() + rdm.size() - 2), rdmChecksum(rdm));
}

void tst_VexaLightDataInterface::identifyWithBadSerialUsesASequenceNumber()
{
    const quint32 before = peekSequence();
    // Force is on, so the refusal comes from the serial and not from the device type.
    QVERIFY(!m_light->identifyLight(testnet::simIp(), QStringLiteral("not hex"), true, true));
    QVERIFY(!m_light->identifyLight(testnet::simIp(), QString(), true, true));
    // Both failed calls drew a number, before and before + 1, although neither sent a frame.
    QCOMPARE(ZQUtilities::getInstance()->getSequenceNumber(), before + 2);
    QTest::qWait(200);
    QVERIFY(m_sim.log({{"log", "wire"}, {"dir", "in"}}).isEmpty());
}

void tst_VexaLightDataInterface::sendsFromSeveralThreads()
{
    // Light output and a command thread sending at the same time: every
    // frame arrives once, with its own sequence number.
    constexpr int kThreads = 3;
    constexpr int kFrames = 40;
    // Workers count failures here because a QVERIFY inside the lambda would only return from the
    // lambda. It is atomic since three threads may add to it at once.
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the workers run. failures is taken by
        // reference and outlives them thanks to the joins below.
        workers.emplace_back([this, t, &failures] {
            for (int i = 0; i < kFrames; ++i) {
                if (!m_light->sendPortOutLightData(testnet::simIp(), quint8(t + 1), pattern(64), 1, false, false,
                                                   false))
                    ++failures;
            }
        });
    }
    // All workers must be joined before failures is read and before the vector goes away, since
    // destroying a joinable std::thread ends the program.
    for (std::thread &worker : workers)
        worker.join();
    QCOMPARE(failures.load(), 0);
    const QList<SimRecord> got = waitVexa(kThreads * kFrames, 5000);
    QCOMPARE(got.size(), kThreads * kFrames);
    // A repeated number would shrink the set below 120. Gaps and arrival order are not checked.
    QSet<quint32> sequences;
    for (const SimRecord &record : got)
        sequences.insert(record.seq);
    QCOMPARE(sequences.size(), kThreads * kFrames);
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_VexaLightDataInterface)
#include "tst_VexaLightDataInterface.moc"
