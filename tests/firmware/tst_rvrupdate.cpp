// The RVR bootload update against the simulated devices of data/sim-rvr.json
// (tools/vexasim/devices_rvr.py).

#include "FirmwareUpdateTestSupport.h"

#include "firmware/RVRFirmwareUpdateInterface.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace fwtest;
using State = VexaFirmwareUpdateInterface::FirmwareUpdateState;

namespace {

// Devices of data/sim-rvr.json, by address index.
constexpr int PLAIN = 0; // RVR Supply 8, two fixtures, block 1000
constexpr int SLOW = 1; // three fixtures, one done a poll, two busy mode replies, hold 5 ms, wait 3
constexpr int KEEPS = 2; // the second fixture keeps its old firmware
constexpr int EIGHTY = 3; // 80 fixtures, block 4096
constexpr int HXU = 4; // a PDS-150e: not a bootload target
constexpr int TN410 = 5; // the named HXU model
constexpr int GREEDY = 6; // hold time 0xFFFFFFFF, update-begin wait 0xFFFE

// The supply's own serial appears in the expected status lines, while the fixtures are the targets
// handed to updateFirmware. silentDevice_data repeats this serial as literal text, so the two must
// change together.
const QString PLAIN_SERIAL = QStringLiteral("5A5108000001");
const QStringList PLAIN_FIXTURES{QStringLiteral("5A5107000001"), QStringLiteral("5A5107000002")};

// With the build number these end up in the image and later in the verification lines: 700 and 5
// are reported as "SFT-000700-01 V05".
constexpr quint16 IMAGE_SFT = 700;
constexpr quint16 IMAGE_BUILD = 5;

// Returns consecutive serials as 12 upper-case hex digits, padded with zeros.
// serials(0x5A5107000011, 3) gives 5A5107000011, 5A5107000012 and 5A5107000013. The order matters,
// since eightyTargetsInThreeParts compares the accepted list element by element.
QStringList serials(quint64 first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("%1").arg(first + i, 12, 16, QLatin1Char('0')).toUpper());
    return out;
}

// An Intel HEX file of `size` image bytes; the SFT number lies 248 bytes and
// the build number 252 bytes before the end (little-endian).
QByteArray hexImage(int size, quint16 sft = IMAGE_SFT, quint16 build = IMAGE_BUILD)
{
    // The size must be at least 252, or the index of the build number below would be negative. The
    // smallest image used in these tests has 300 bytes.
    QByteArray image(size, '\0');
    // The cast keeps the low 8 bits. As 7 is odd, the pattern runs through all 256 byte values
    // before it repeats, so neighbouring bytes always differ.
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>(i * 7 + 3);
    // The two numbers are written after the fill loop, which would otherwise overwrite them. 700
    // is 0x02BC, so 0xBC goes to size - 248 and 0x02 to size - 247.
    image[size - 248] = static_cast<char>(sft & 0xFF);
    image[size - 247] = static_cast<char>(sft >> 8);
    image[size - 252] = static_cast<char>(build & 0xFF);
    image[size - 251] = static_cast<char>(build >> 8);
    QByteArray file;
    // Each record carries up to 16 bytes; for 1300 bytes that is 81 full records and a last one of
    // 4. The offset is cut to 16 bits and no extended address record is written, so the image must
    // not exceed 64 KiB.
    for (int offset = 0; offset < size; offset += 16)
        file += FirmwareTest::hexRecord(0, static_cast<quint16>(offset), image.mid(offset, 16)) + '\n';
    // The end-of-file record closes an Intel HEX file.
    return file + ":00000001FF\n";
}

// Collects what one run emitted. Each list keeps its own order, but the order between the lists is
// lost, except for the count of status lines that came after completion.
struct Run
{
    QStringList statuses;
    QList<bool> completions;
    // The state as an int, with the serials it was emitted for.
    QList<QPair<int, QStringList>> states;
    // Status lines emitted after the completion signal.
    int statusesAfterCompletion = 0;
};

// Runs one update on a fresh method object and returns its signals. A time-out only warns:
// completions then stays empty, so a caller that expects a result fails in its own comparison.
// abortAndMulti uses this on purpose, with a short time-out, to show that nothing is emitted.
Run runRvr(const std::function<void(RVRFirmwareUpdateInterface &)> &start, int timeoutMs = 180000)
{
    Run run;
    RVRFirmwareUpdateInterface method;
    // Declared after the method and so destroyed before it. That cuts the connections first, and
    // nothing emitted while the method is being destroyed can reach the lambdas and the local data
    // they refer to.
    QObject receiver;
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &receiver,
                     [&](const QString &status) {
                         // completions is filled by the slot below, so a non-empty list here means
                         // that this line came after the completion signal.
                         run.statuses.append(status);
                         if (!run.completions.isEmpty())
                             ++run.statusesAfterCompletion;
                     });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, &receiver,
                     [&](bool success) { run.completions.append(success); });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState, &receiver,
                     [&](State state, const QStringList &list) {
                         run.states.append({int(state), list});
                     });
    // Started only after all three connections exist, since a signal emitted from inside the start
    // call would otherwise be lost.
    start(method);
    // qWaitFor keeps the event loop running, so timers and network replies of the method are
    // served while the test waits.
    if (!QTest::qWaitFor([&] { return !run.completions.isEmpty(); }, timeoutMs))
        qWarning("RVR run did not complete in time");
    // Late replies must not add a line or a second completion.
    QTest::qWait(300);
    return run;
}

// Keeps the lines that contain the text, in their order and case-sensitively. "Failed" therefore
// finds both a failed stage and a fixture whose verification failed.
QStringList matching(const QStringList &lines, const QString &part)
{
    QStringList out;
    for (const QString &line : lines) {
        if (line.contains(part))
            out.append(line);
    }
    return out;
}

// Builds the verification line for either result, not just for a pass; the flag selects the last
// word.
QString passedLine(const QString &ip, const QString &serial, const QString &firmware, bool passed)
{
    // The form of arg() with several strings fills the markers in one pass, so a percent sign
    // inside a value is not taken for another marker.
    return QStringLiteral("Current Firmware on IP:%1 Serial:%2 is %3. Firmware Update Status: %4")
        .arg(ip, serial, firmware, passed ? QStringLiteral("Passed") : QStringLiteral("Failed"));
}

} // namespace

// Each update test starts the method against one simulated device, then compares the emitted
// signals and, where it matters, the state the simulator recorded. Slots ending in _data supply
// the rows for the slot of the same name, which Qt Test runs once per row.
class TestRVRUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void helpers_data();
    void helpers();
    void firmwareText();
    void updatesTwoFixtures();
    void blockBoundariesAndSlowProgress();
    void eightyTargetsInThreeParts();
    void oneFixtureKeepsItsFirmware();
    void negativeReplies_data();
    void negativeReplies();
    void silentDevice_data();
    void silentDevice();
    void modeQueryGivesUp();
    void strayRepliesAreIgnored();
    void inputChecks_data();
    void inputChecks();
    void lightsDiscovery();
    void lightsDiscoveryFailures();
    void deviceSuppliedWaitsAreCapped();
    void abortAndMulti();
    void factory();

private:
    QString writeImage(const QByteArray &bytes, const QString &suffix = QStringLiteral("hex"));
    QJsonObject rvrState(int device);
    int fault(const QJsonObject &rule);

    // One control connection serves the whole class: it sets faults, reads the device state and
    // the datagram log, and changes the entry key.
    testnet::SimulatorClient m_sim;
    // Holds the image files and is removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Numbers the image files, so that no test or row overwrites the file of an earlier one.
    int m_files = 0;
};

// A skip or a failed check here keeps Qt Test from running any of the test functions, so the
// others can rely on the connection and the directory.
void TestRVRUpdate::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY(m_dir.isValid());
}

// Runs before every test function and every data row. Without it a fault would stay active in the
// next row, and rows that expect the old firmware would meet fixtures that an earlier test had
// updated.
void TestRVRUpdate::init()
{
    QVERIFY(m_sim.clearFaults());
    QVERIFY(m_sim.ok({{"cmd", "rvr_reset"}}));
}

// Returns the path because the method repeats it in its file check lines. The suffix is a
// parameter since inputChecks tests how the method judges it; the content is written as given.
QString TestRVRUpdate::writeImage(const QByteArray &bytes, const QString &suffix)
{
    return FirmwareTest::writeFile(m_dir, QStringLiteral("image%1.%2").arg(++m_files).arg(suffix), bytes);
}

// Returns the first entry of the "rvr" object without looking at its key; the device filter in the
// request is meant to leave just the one. With no entry the result is an empty object, whose
// values read as 0 or empty, so the caller's comparison fails instead of the access.
QJsonObject TestRVRUpdate::rvrState(int device)
{
    const QJsonObject answer = m_sim.call({{"cmd", "rvr_state"}, {"device", simIp(device)}});
    const QJsonObject all = answer.value("rvr").toObject();
    return all.isEmpty() ? QJsonObject() : all.begin().value().toObject();
}

// Installs a fault rule and returns its id, or a negative number if the simulator refused it.
// Callers check for a value above 0, because a refused rule would leave the device behaving
// normally.
int TestRVRUpdate::fault(const QJsonObject &rule)
{
    const int id = m_sim.addFault(rule);
    if (id < 0)
        qWarning() << "fault refused:" << m_sim.lastError();
    return id;
}

// One table serves three static helpers, chosen by the first column. The numbers are qint64 so
// that 0xFFFFFFFF stays positive.
void TestRVRUpdate::helpers_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<qint64>("input");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("hold 0") << "hold" << qint64(0) << qint64(0);
    QTest::newRow("hold 250") << "hold" << qint64(250) << qint64(250);
    // The hold time is in milliseconds and is cut to 1 s per packet.
    QTest::newRow("hold capped") << "hold" << qint64(0xFFFFFFFF) << qint64(1000);
    // 0xFFFF means that there is no wait, so it must be tested before the cap; the value just
    // below it is an ordinary, very long wait.
    QTest::newRow("wait none") << "wait" << qint64(0xFFFF) << qint64(0);
    QTest::newRow("wait 50 is 5 s") << "wait" << qint64(50) << qint64(5000);
    // The unit is 100 ms: 0xFFFE is 65534, or 6553400 ms, which is cut to 30 s.
    QTest::newRow("wait capped") << "wait" << qint64(0xFFFE) << qint64(30000);
    // count, part index -> newly accepted of 80 waiting (count - 38 x index, modulo 256)
    QTest::newRow("part 0 takes 38") << "accept" << qint64(38 << 8 | 0) << qint64(38);
    // The count lies in the high byte and the part index in the low byte. Here 80 - 38 x 2 leaves
    // 4.
    QTest::newRow("part 2 takes 4") << "accept" << qint64(80 << 8 | 2) << qint64(4);
    // 40 - 76 is -36, or 220 modulo 256. That is more than the 80 still waiting, so the result is
    // limited to 80.
    QTest::newRow("count below the parts") << "accept" << qint64(40 << 8 | 2) << qint64(80);
    // 0 - 38 gives 218 modulo 256, again limited to 80.
    QTest::newRow("wraps past zero") << "accept" << qint64(0 << 8 | 1) << qint64(80);
}

void TestRVRUpdate::helpers()
{
    QFETCH(QString, what);
    QFETCH(qint64, input);
    QFETCH(qint64, expected);
    // Any other text in the first column falls through to newlyAccepted, which gets the input
    // split into its two bytes and a fixed 80 serials waiting.
    if (what == QLatin1String("hold"))
        QCOMPARE(qint64(RVRFirmwareUpdateInterface::cappedHoldTimeMs(quint32(input))), expected);
    else if (what == QLatin1String("wait"))
        QCOMPARE(qint64(RVRFirmwareUpdateInterface::beginWaitMs(quint16(input))), expected);
    else
        QCOMPARE(qint64(RVRFirmwareUpdateInterface::newlyAccepted(quint8(input >> 8), quint8(input & 0xFF), 80)),
                 expected);
}

// The SFT number is padded to six digits, the other two numbers to two each.
void TestRVRUpdate::firmwareText()
{
    QCOMPARE(RVRFirmwareUpdateInterface::firmwareText(123, 1, 5), QStringLiteral("SFT-000123-01 V05"));
    // Wider numbers are not cut.
    QCOMPARE(RVRFirmwareUpdateInterface::firmwareText(54919, 100, 255), QStringLiteral("SFT-054919-100 V255"));
}

// The complete normal run. The whole status list is compared in order, so an extra, missing or
// swapped line fails the test; the other tests look at parts of it.
void TestRVRUpdate::updatesTwoFixtures()
{
    // 1300 bytes with a 1000-byte flash block: 228 x 4 + 88, then 228 + 72.
    const QByteArray file = hexImage(1300);
    const QString path = writeImage(file);
    const QString ip = simIp(PLAIN);
    // Marks the place in the simulator's log, so that the query at the end does not return
    // datagrams of earlier tests.
    const qint64 since = m_sim.mark();

    const Run run = runRvr([&](RVRFirmwareUpdateInterface &method) {
        // The third argument must have no effect: its text appears in none of the expected lines,
        // and the other tests pass an empty string.
        method.updateFirmware(ip, PLAIN_FIXTURES, QStringLiteral("ignored"), path);
    });

    const QString device = QStringLiteral("IP:%1 Serial:%2").arg(ip, PLAIN_SERIAL);
    // The text is matched to the letter, with both spellings, Sanitation and Sanitization, where
    // they stand.
    QStringList expected{
        "Status: In Progress, State: Input Sanitation, Details - Serial number list contains supported devices. Type: "
        "RVR_DEVICE",
        "Status: In Progress, State: Input Sanitization, Details - File integrity check passed, File: " + path,
        QStringLiteral(
            "Status: Complete, State: Input Sanitation, Details - Valid device discovered at %1 Type:RVR_DEVICE")
            .arg(device),
        "Status: Complete, State: Bootload Entry, Details - " + device,
        QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet Index:0 SN Count:2")
            .arg(ip),
        QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:0 SN Count:2").arg(ip),
        "Status: Complete, State: Bootload Image Info, Details - " + device + " Flash Block Size:1000",
    };
    // Running totals after each packet. Index 4 carries just the 88 bytes that fill the first
    // block to 1000, and index 5 opens the next one; the packet index goes on counting across the
    // boundary.
    const int transferred[] = {228, 456, 684, 912, 1000, 1228, 1300};
    for (int i = 0; i < 7; ++i)
        expected.append(
            QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 Packet Index:%2 "
                           "Hold Time:0 Bytes Transferred: %3")
                .arg(ip)
                .arg(i)
                .arg(transferred[i]));
    // This device reports both fixtures done at the first poll and mode 0 at the first mode query,
    // so there is one line of each. The fixtures are asked for their firmware only after that.
    expected += {
        QStringLiteral("Status: Complete, State: Device Firmware Update Begin, Details - IP:%1").arg(ip),
        QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :2 / 2  Status : 2").arg(ip),
        QStringLiteral("Device - IP:%1, is in Mode 0.").arg(ip),
        passedLine(ip, PLAIN_FIXTURES.at(0), "SFT-000700-01 V05", true),
        passedLine(ip, PLAIN_FIXTURES.at(1), "SFT-000700-01 V05", true),
    };
    QCOMPARE(run.statuses, expected);
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.statusesAfterCompletion, 0);
    // One start for all targets together, then one finish for each fixture that passed.
    QCOMPARE(run.states.size(), 3);
    QCOMPARE(run.states.at(0), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, PLAIN_FIXTURES}));
    QCOMPARE(run.states.at(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {PLAIN_FIXTURES.at(0)}}));
    QCOMPARE(run.states.at(2), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {PLAIN_FIXTURES.at(1)}}));

    // What the device got: the entry key of the settings' default, the image
    // byte for byte, and image facts of the reader.
    const QJsonObject state = rvrState(PLAIN);
    QCOMPARE(state.value("entry_words").toArray(), QJsonArray{"b0074a51"});
    QCOMPARE(state.value("accepted").toArray(), QJsonArray::fromStringList(PLAIN_FIXTURES));
    // All 1300 bytes arrived, in as many packets as there are transfer lines above.
    QCOMPARE(state.value("received").toInt(), 1300);
    QCOMPARE(state.value("packets").toInt(), 7);
    const QJsonObject image = state.value("image").toObject();
    QCOMPARE(image.value("sft").toInt(), int(IMAGE_SFT));
    QCOMPARE(image.value("build").toInt(), int(IMAGE_BUILD));

    // On the wire, the entry request to the supply: a 42-byte datagram whose
    // RDM part carries parameter 0xF008 with the 4-byte key.
    const QList<testnet::SimRecord> sets = m_sim.log({{"since", since}, {"dst", ip}, {"type", 0x0305}});
    // Guards the call of first() below, which must not be used on an empty list.
    QVERIFY(!sets.isEmpty());
    const QByteArray entry = sets.first().data;
    // The RDM message starts at offset 12. Its header takes 24 bytes, the key 4 and the checksum
    // 2, which makes 12 + 24 + 4 + 2 = 42.
    QCOMPARE(entry.size(), qsizetype(42));
    FW_COMPARE_BYTES(entry.mid(12 + 20, 1), QByteArray::fromHex("30")); // command class SET
    FW_COMPARE_BYTES(entry.mid(12 + 21, 2), QByteArray::fromHex("f008")); // parameter id
    FW_COMPARE_BYTES(entry.mid(12 + 23, 1), QByteArray::fromHex("04")); // parameter data length
}

// Covers an image of several flash blocks and a device that needs more than one poll to finish.
void TestRVRUpdate::blockBoundariesAndSlowProgress()
{
    // 1300 bytes in 500-byte blocks: 228, 228, 44 twice, then 228, 72.
    const QString path = writeImage(hexImage(1300));
    const QString ip = simIp(SLOW);
    const QStringList targets = serials(0x5A5107000011, 3);

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), path); });

    QStringList transfer;
    // A packet never crosses a block boundary: after 456 bytes only 44 are left up to 500, so the
    // third packet is short although more data waits. The same happens at 1000.
    const int transferred[] = {228, 456, 500, 728, 956, 1000, 1228, 1300};
    for (int i = 0; i < 8; ++i)
        transfer.append(
            QStringLiteral("Status: Part Complete, State: Bootload Image File, Details - IP:%1 Packet Index:%2 "
                           "Hold Time:5 Bytes Transferred: %3")
                .arg(ip)
                .arg(i)
                .arg(transferred[i]));
    QCOMPARE(matching(run.statuses, "Bootload Image File"), transfer);

    // One fixture a poll, then two busy mode replies before mode 0.
    const QString progress =
        QStringLiteral("Firmware Update Summary IP:%1 Firmware Update Device :%2 / 3  Status : %3");
    const QString mode = QStringLiteral("Device - IP:%1, is in Mode %2.");
    // The two filtered lists are joined, so the order is checked within the progress lines and
    // within the mode lines, but not between them. Status is 1 while fixtures remain and 2 once
    // all three are done.
    QCOMPARE(
        matching(run.statuses, QStringLiteral("IP:%1 Firmware Update Device").arg(ip))
            + matching(run.statuses, QStringLiteral("Device - IP:%1").arg(ip)),
        (QStringList{progress.arg(ip).arg(1).arg(1), progress.arg(ip).arg(2).arg(1), progress.arg(ip).arg(3).arg(2),
                     mode.arg(ip).arg(1), mode.arg(ip).arg(1), mode.arg(ip).arg(0)}));
    QCOMPARE(matching(run.statuses, "Firmware Update Status: Passed").size(), 3);
    QCOMPARE(run.completions, QList<bool>{true});
    // Two busy replies and the final mode 0 make three queries; the method must stop asking after
    // that.
    QCOMPARE(rvrState(SLOW).value("mode_queries").toInt(), 3);
}

// A serial list too long for one packet is sent in parts of 38, 38 and 4. The count in each line
// is the running total, hence 38, 76 and 80, and the closing line repeats the last index and
// total.
void TestRVRUpdate::eightyTargetsInThreeParts()
{
    const QString path = writeImage(hexImage(600));
    const QString ip = simIp(EIGHTY);
    const QStringList targets = serials(0x5A5107000101, 80);

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), path); });

    const QString part =
        QStringLiteral("Status: Part Complete, State: Bootload SNList, Details - IP:%1 Packet Index:%2 SN Count:%3");
    QCOMPARE(matching(run.statuses, "Bootload SNList"),
             (QStringList{
                 part.arg(ip).arg(0).arg(38), part.arg(ip).arg(1).arg(76), part.arg(ip).arg(2).arg(80),
                 QStringLiteral("Status: Complete, State: Bootload SNList, Details - IP:%1 Packet Index:2 SN Count:80")
                     .arg(ip)}));
    const QJsonObject state = rvrState(EIGHTY);
    QCOMPARE(state.value("parts").toArray(), (QJsonArray{0, 1, 2}));
    // The device must hold the serials in the order given, with none lost or doubled where two
    // parts meet.
    QCOMPARE(state.value("accepted").toArray(), QJsonArray::fromStringList(targets));
    QCOMPARE(matching(run.statuses, "Firmware Update Status: Passed").size(), 80);
    // One start and 80 finishes.
    QCOMPARE(run.states.size(), 81);
    QCOMPARE(run.completions, QList<bool>{true});
    QCOMPARE(run.statusesAfterCompletion, 0);
}

// One failed fixture makes the whole run fail, even though the other passed and is still reported
// as finished.
void TestRVRUpdate::oneFixtureKeepsItsFirmware()
{
    const QString path = writeImage(hexImage(400));
    const QString ip = simIp(KEEPS);
    const QStringList targets = serials(0x5A5107000021, 2);

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), path); });

    // The verification lines come before the one completion, which is false.
    QCOMPARE(run.statuses.mid(run.statuses.size() - 2),
             (QStringList{passedLine(ip, targets.at(0), "SFT-000700-01 V05", true),
                          passedLine(ip, targets.at(1), "SFT-000700-01 V01", false)}));
    QCOMPARE(run.completions, QList<bool>{false});
    // The last state names the fixture that passed. With the start that makes two states, so the
    // failed fixture gets none.
    QCOMPARE(run.states.last(), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {targets.at(0)}}));
    QCOMPARE(run.states.size(), 2);
}

// Each row makes one stage of the sequence answer negatively and gives the exact line expected for
// it.
void TestRVRUpdate::negativeReplies_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("failure"); // %1 the address
    // This is 0 up to the serial list stage, since no fixture has been accepted by then, and 2
    // from the image information on, when both fixtures of PLAIN have been.
    QTest::addColumn<int>("summaryLines"); // current-firmware lines after it

    // The rows fill the first marker with the text "%1" itself, so it survives until
    // negativeReplies puts in the address.
    const QString entry = QStringLiteral("Status: Failed, State: Bootload Entry, Details - IP:%1 Error:%2 Message:%3");
    QTest::newRow("entry already in bootloader")
        << QJsonObject{{"action", "rvr_nack"}, {"pid", 0xF008}, {"reason", 4}}
        << entry.arg("%1", "4", "Already in bootloader mode initiated by this or any other host") << 0;
    // This is no fault rule: the simulator's key is changed instead, so the key the method sends
    // no longer matches.
    QTest::newRow("entry key differs") << QJsonObject{{"action", "set_key"}}
                                       << entry.arg("%1", "0", "The magic value is not as required") << 0;
    QTest::newRow("serial list unknown serial")
        << QJsonObject{{"action", "rvr_nack"}, {"pid", 0xF000}, {"reason", 9}}
        << QStringLiteral(
               "Status: Failed, State: Bootload SNList, Details - IP:%1 Error:9 Message:One of the serial numbers "
               "is unknown to the HXU, or not all serial numbers have the same SFT number")
        << 0;
    // Code 5 has no text at this stage, so the line ends right after "Message:".
    QTest::newRow("image info code without text")
        << QJsonObject{{"action", "rvr_nack"}, {"pid", 0xF003}, {"reason", 5}}
        << QStringLiteral("Status: Failed, State: Bootload Image Info, Details - IP:%1 Error:5 Message:") << 2;
    // A request for more time is not waited for here. It counts as a refusal, and its estimate, 6,
    // is reported as the error code.
    QTest::newRow("image info ack timer is negative")
        << QJsonObject{{"action", "rvr_ack_timer"}, {"pid", 0xF003}, {"estimate", 6}}
        << QStringLiteral(
               "Status: Failed, State: Bootload Image Info, Details - IP:%1 Error:6 Message:SFT mismatch, bad "
               "version, image is too big etc")
        << 2;
    // The reply is positive but lacks the flash block size, without which the image cannot be
    // split into packets, so the run must end here.
    QTest::newRow("image info without block size")
        << QJsonObject{{"action", "rvr_short"}, {"pid", 0xF003}}
        << QStringLiteral("Status: Failed, State: Bootload Process, Details - Invalid Set Response from IP:%1") << 2;
    QTest::newRow("image file crc")
        << QJsonObject{{"action", "rvr_nack"}, {"pid", 0xF004}, {"reason", 1}}
        << QStringLiteral("Status: Failed, State: Bootload Image File, Details - IP:%1 Error:1 Message:CRC Failure")
        << 2;
    QTest::newRow("update begin")
        << QJsonObject{{"action", "rvr_nack"}, {"pid", 0xF006}, {"reason", 2}}
        << QStringLiteral(
               "Status: Failed, State: Device Firmware Update Begin, Details - IP:%1 Error:2 Message:Failed to set "
               "NVM bit or start sub-device bootloading")
        << 2;
}

void TestRVRUpdate::negativeReplies()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, failure);
    QFETCH(int, summaryLines);
    const QString ip = simIp(PLAIN);
    if (rule.value("action") == "set_key") {
        QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "rvr_bootload_entry_word"}, {"value", "01020304"}}));
    } else {
        // The fault rows all concern set requests, so the type is added here and not in each row.
        rule.insert("type", 0x0305);
        QVERIFY(fault(rule) > 0);
    }
    const QString path = writeImage(hexImage(500));

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, PLAIN_FIXTURES, QString(), path); });
    // The key is put back before the first check on the run, because a failing check returns from
    // the function at once and would leave the wrong key for later tests.
    if (rule.value("action") == "set_key")
        QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "rvr_bootload_entry_word"}, {"value", "B0074A51"}}));

    // indexOf looks for a whole line, so the text must match completely; -1 means that it was not
    // emitted.
    const int at = run.statuses.indexOf(failure.arg(ip));
    QVERIFY2(at >= 0, qPrintable(run.statuses.join('\n')));
    // Only the summary follows: the fixtures that the device had accepted
    // are asked, and still run the old firmware.
    const QStringList after = run.statuses.mid(at + 1);
    QCOMPARE(after.size(), summaryLines);
    for (const QString &line : after)
        QVERIFY2(line.endsWith("Firmware Update Status: Failed"), qPrintable(line));
    QCOMPARE(run.completions, QList<bool>{false});
    // Only the start is reported, since no fixture passed.
    QCOMPARE(run.states.size(), 1);
}

// Each row suppresses or spoils a reply at one stage; the method must name that stage in its
// failure line.
void TestRVRUpdate::silentDevice_data()
{
    QTest::addColumn<QJsonObject>("rule");
    QTest::addColumn<QString>("failure");

    const QString noReply =
        QStringLiteral("Status: Failed, State: %2, Details - No reply from IP:%1 Serial:5A5108000001");
    // This line has no serial, because the serial would have come with the discovery reply.
    QTest::newRow("no discovery reply") << QJsonObject{
        {"action", "silence"},
        {"type", 0x0001}} << "Status: Failed, State: Input Sanitation, Details - Cannot discover device at IP:%1";
    QTest::newRow("entry") << QJsonObject{{"action", "rvr_silent"}, {"type", 0x0305}, {"pid", 0xF008}}
                           << noReply.arg("%1", "Bootload Entry");
    QTest::newRow("image info") << QJsonObject{{"action", "rvr_silent"}, {"type", 0x0305}, {"pid", 0xF003}}
                                << noReply.arg("%1", "Bootload Image Info");
    // A 700-byte image needs just four packets, so a skip of 5 has to count the earlier set
    // requests too: entry, serial list, image information and two image packets. The sixth, the
    // third image packet, gets no answer.
    QTest::newRow("third image packet")
        << QJsonObject{{"action", "rvr_silent"}, {"type", 0x0305}, {"pid", 0xF004}, {"skip", 5}, {"count", 1}}
        << noReply.arg("%1", "Bootload Image File");
    // The skip of 4 lets one image packet through. The reply to the second comes with a wrong
    // index, which must count as no reply at all and not as progress.
    QTest::newRow("wrong packet index") << QJsonObject{{"action", "rvr_bad_index"},
                                                       {"type", 0x0305},
                                                       {"skip", 4},
                                                       {"count", 1}}
                                        << noReply.arg("%1", "Bootload Image File");
    QTest::newRow("update begin") << QJsonObject{{"action", "rvr_silent"}, {"type", 0x0305}, {"pid", 0xF006}}
                                  << noReply.arg("%1", "Device Firmware Update Begin");
    QTest::newRow("progress") << QJsonObject{{"action", "rvr_silent"}, {"type", 0x0303}, {"pid", 0xF007}}
                              << noReply.arg("%1", "Firmware Update Status");
}

void TestRVRUpdate::silentDevice()
{
    QFETCH(QJsonObject, rule);
    QFETCH(QString, failure);
    const QString ip = simIp(PLAIN);
    // Ties the fault to this one device.
    rule.insert("device", ip);
    QVERIFY(fault(rule) > 0);
    const QString path = writeImage(hexImage(700));

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, PLAIN_FIXTURES, QString(), path); });

    // The line need not be the last: where fixtures had already been accepted, their verification
    // lines may follow it.
    QVERIFY2(run.statuses.contains(failure.arg(ip)), qPrintable(run.statuses.join('\n')));
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(run.statusesAfterCompletion, 0);
}

void TestRVRUpdate::modeQueryGivesUp()
{
    // The device never answers the mode query: 25 re-sends one reply time-out apart
    // (26 requests), then the Timeout text and the summary.
    const QString ip = simIp(PLAIN);
    QVERIFY(fault({{"action", "rvr_silent"}, {"type", 0x0303}, {"pid", 0x8204}, {"device", ip}}) > 0);
    const QString path = writeImage(hexImage(300));

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, PLAIN_FIXTURES, QString(), path); },
               120000);

    const QString again = QStringLiteral("Status: In Progress, State: Device Mode Query, Details - IP:%1").arg(ip);
    // The first request writes no line, only the re-sends do, which is why the device counts one
    // query more than there are lines.
    QCOMPARE(run.statuses.count(again), 25);
    const int timeout =
        run.statuses.indexOf(QStringLiteral("Status: Timeout, State: Device Mode Query, Details - IP:%1").arg(ip));
    // If the line is missing, timeout is -1 and this fails as well, so the mid() below starts from
    // a real position.
    QVERIFY(timeout > run.statuses.lastIndexOf(again));
    // The fixtures were updated by then; the run still failed.
    QCOMPARE(run.statuses.mid(timeout + 1).size(), 2);
    QCOMPARE(matching(run.statuses, "Firmware Update Status: Passed").size(), 2);
    QCOMPARE(run.completions, QList<bool>{false});
    QCOMPARE(rvrState(PLAIN).value("mode_queries").toInt(), 26);
}

void TestRVRUpdate::strayRepliesAreIgnored()
{
    // Every reply of the run comes after two NACKs: one from the stranger
    // address, one from the device with the next sequence number.
    const QString ip = simIp(PLAIN);
    // Covers both set (0x0305) and get (0x0303) requests. The true reply still follows the strays,
    // so the run passes only if replies are matched by sender and by sequence number.
    QVERIFY(fault({{"action", "stray"}, {"type", QJsonArray{0x0305, 0x0303}}, {"device", ip}}) > 0);
    const QString path = writeImage(hexImage(700));

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, PLAIN_FIXTURES, QString(), path); });

    // A stray NACK taken for a real one would show up as a failed stage here.
    QCOMPARE(matching(run.statuses, "Failed"), (QStringList{}));
    QCOMPARE(matching(run.statuses, "Firmware Update Status: Passed").size(), 2);
    QCOMPARE(run.completions, QList<bool>{true});
}

// Input that must be rejected before anything is sent to the fixtures, plus one unusual input that
// must be accepted.
void TestRVRUpdate::inputChecks_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("file");
    // The lines that must be among the emitted ones. The last row, which succeeds, lists a
    // Complete line here.
    QTest::addColumn<QStringList>("failures"); // %1 the address, %2 the file
    QTest::addColumn<bool>("success");

    const QByteArray good = hexImage(300);
    const QString integrity =
        QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %2");
    QTest::newRow("other HXU among the targets")
        << PLAIN << QStringList{PLAIN_FIXTURES.at(0), QStringLiteral("5A5101000001")} << "hex" << good
        << QStringList{"Status: Failed, State: Input Sanitation, Details - Serial number list contains different type "
                       "of device (5A5101000001-HXU)"}
        << false;
    // The content is the same valid hex text, so only the suffix causes the failure. Both lines
    // are expected: one for the format, one for the integrity check.
    QTest::newRow("bin file")
        << PLAIN << PLAIN_FIXTURES << "bin" << good
        << QStringList{"Status: Failed, State: Input Sanitation, Details - File format is unsupported File: %2",
                       integrity}
        << false;
    // "zz" is not a hex number, so the record cannot be parsed although the suffix is right.
    QTest::newRow("damaged hex") << PLAIN << PLAIN_FIXTURES << "hex" << QByteArray(":10000000zz\n")
                                 << QStringList{integrity} << false;
    QTest::newRow("not a bootload device") << HXU << PLAIN_FIXTURES << "hex" << good
                                           << QStringList{"Status: Failed, State: Input Sanitation, Details - "
                                                          "Incompatible device discovered at IP:%1 (5A5101000009-HXU)"}
                                           << false;
    // The suffix must be compared without regard to case. The serial shares its first digits,
    // 5A5101, with the device rejected in the row above, so that prefix alone must not decide.
    QTest::newRow("upper-case suffix, named HXU model")
        << TN410 << QStringList{QStringLiteral("5A5107000031")} << "HEX" << good
        << QStringList{"Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP:%1 "
                       "Serial:5A5101100001 Type:RVR_DEVICE"}
        << true;
}

void TestRVRUpdate::inputChecks()
{
    QFETCH(int, device);
    QFETCH(QStringList, targets);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, failures);
    QFETCH(bool, success);
    const QString ip = simIp(device);
    const QString path = writeImage(file, suffix);

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), path); });

    // The line is copied because the markers are replaced in it; as_const keeps the loop from
    // detaching the list.
    for (QString line : std::as_const(failures)) {
        // arg() would not do here: it fills the lowest marker present, so a line that has only %2
        // would get the address in place of the path.
        line.replace(QLatin1String("%1"), ip).replace(QLatin1String("%2"), path);
        QVERIFY2(run.statuses.contains(line), qPrintable(run.statuses.join('\n')));
    }
    QCOMPARE(run.completions, QList<bool>{success});
    // After rejected input no fixture may be asked for its firmware.
    if (!success)
        QCOMPARE(matching(run.statuses, "Current Firmware"), QStringList{});
}

// This overload takes no target list; with true it finds the lights behind the device itself and
// updates those.
void TestRVRUpdate::lightsDiscovery()
{
    // The blink scan is answered first by a stray page (stranger address, then
    // the next sequence number) that names another light and ends the scan.
    const QString ip = simIp(PLAIN);
    QVERIFY(fault({{"action", "stray"}, {"type", 0x0207}, {"device", ip}}) > 0);
    const QString path = writeImage(hexImage(300));

    const Run run = runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, true, path); });

    const QString found =
        QStringLiteral("Status: In Progress, State: Discover Devices, Details - Lights discovered at IP:%1 %2");
    // Accepting the stray page would add a line for the other light or end the scan before both
    // fixtures were found, so the exact first four lines prove that it was dropped.
    QCOMPARE(
        run.statuses.mid(0, 4),
        (QStringList{QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices "
                                    "for firmware update at IP:%1")
                         .arg(ip),
                     found.arg(ip, PLAIN_FIXTURES.at(0)), found.arg(ip, PLAIN_FIXTURES.at(1)),
                     "Status: Complete, State: Discover Devices, Details - Lights discovery complete"}));
    // From here on the run is the same as with a given list: the start state carries the
    // discovered serials.
    QCOMPARE(run.states.first(), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, PLAIN_FIXTURES}));
    QVERIFY2(matching(run.statuses, "Failed").isEmpty(), qPrintable(run.statuses.join('\n')));
    QCOMPARE(run.completions, QList<bool>{true});
}

// Two ways to end up without targets: discovery not requested, and discovery without an answer.
void TestRVRUpdate::lightsDiscoveryFailures()
{
    const QString ip = simIp(PLAIN);
    const QString path = writeImage(hexImage(300));

    // With false there is neither a list nor a scan, so the run ends with this single line.
    Run run = runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, false, path); });
    QCOMPARE(run.statuses,
             QStringList{QStringLiteral("Status: Failed, State: Discover Devices, Details - No devices "
                                        "specified for firmware update at IP:%1")
                             .arg(ip)});
    QCOMPARE(run.completions, QList<bool>{false});
    QVERIFY(run.states.isEmpty());

    // A node that never answers: the 30 s window (scaled) ends the run.
    QVERIFY(fault({{"action", "silence"}, {"type", 0x0207}, {"device", ip}}) > 0);
    run = runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, true, path); });
    QCOMPARE(run.statuses.last(),
             QStringLiteral("Status: Failed, State: Discover Devices, Details - Lights discovery timed out at IP:%1")
                 .arg(ip));
    QCOMPARE(run.completions, QList<bool>{false});
    // No start may be reported, since no targets were ever known.
    QVERIFY(run.states.isEmpty());
}

// Even unscaled, the capped waits add up to two holds of 1 s and one wait of 30 s, well within the
// 180 s that runRvr allows.
void TestRVRUpdate::deviceSuppliedWaitsAreCapped()
{
    // A hold time of 0xFFFFFFFF ms per packet and an update-begin wait of
    // 0xFFFE x 100 ms would hold the thread for weeks.
    const QString ip = simIp(GREEDY);
    const QString path = writeImage(hexImage(300));
    const QStringList targets{QStringLiteral("5A5107000041")};

    const Run run =
        runRvr([&](RVRFirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), path); });

    // 300 bytes make two packets, 228 and 72. The line shows the hold time as the device sent it;
    // only the actual wait is capped.
    QCOMPARE(matching(run.statuses, "Hold Time:4294967295").size(), 2);
    QCOMPARE(run.completions, QList<bool>{true});
}

void TestRVRUpdate::abortAndMulti()
{
    const QString ip = simIp(PLAIN);
    const QString path = writeImage(hexImage(300));

    // Multi does nothing at all.
    Run run = runRvr(
        [&](RVRFirmwareUpdateInterface &method) {
            method.updateFirmwareMulti({{ip, PLAIN_FIXTURES.at(0)}}, path);
            // The abort comes while nothing is running and must not emit a completion either.
            // runRvr then reaches its 1500 ms limit, so its warning is expected here.
            QTimer::singleShot(500, &method, [&method] { method.abort(); });
        },
        1500);
    QVERIFY(run.statuses.isEmpty());
    QVERIFY(run.completions.isEmpty());

    // Abort while the device is silent about the image information.
    QVERIFY(fault({{"action", "rvr_silent"}, {"type", 0x0305}, {"pid", 0xF003}, {"device", ip}}) > 0);
    run = runRvr([&](RVRFirmwareUpdateInterface &method) {
        method.updateFirmware(ip, PLAIN_FIXTURES, QString(), path);
        // The timer fires after the start function has returned. That works because the captured
        // reference names the object inside runRvr, which lives until the run ends; as the timer's
        // context, the object also cancels it when destroyed.
        QTimer::singleShot(1500, &method, [&method] { method.abort(); });
    });
    // With the next check this brackets the moment of the abort: after the serial list was
    // accepted, but before the missing reply was reported.
    QVERIFY(!matching(run.statuses, "Bootload SNList").isEmpty());
    QCOMPARE(matching(run.statuses, "No reply"), QStringList{});
    // Both fixtures had been accepted: both are asked, both still run the old firmware.
    QCOMPARE(matching(run.statuses, "Firmware Update Status: Failed").size(), 2);
    QCOMPARE(run.completions, QList<bool>{false});
}

// Checks that the type leads to the right class and that the dictionary assigns that type to the
// serials of the supported devices.
void TestRVRUpdate::factory()
{
    const std::unique_ptr<VexaFirmwareUpdateInterface> method =
        VexaFirmwareUpdateInterface::create(FirmwareUpdateType::RVR);
    QVERIFY(dynamic_cast<RVRFirmwareUpdateInterface *>(method.get()) != nullptr);
    // Both RVR platforms are updated by this method.
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    // The dictionary decides by serial number. The third one starts with 5A5101 like the plain HXU
    // serials in inputChecks_data, yet must be recognised as a bootload target.
    QCOMPARE(dictionary->getFirmwareUpdateType(0x5A5108000001), FirmwareUpdateType::RVR); // RVR Supply 8
    QCOMPARE(dictionary->getFirmwareUpdateType(0x5A5107000001), FirmwareUpdateType::RVR); // RVR Linear Node
    QCOMPARE(dictionary->getFirmwareUpdateType(0x5A5101100001), FirmwareUpdateType::RVR); // TN-410 KT gen2
}

// Supplies main() with an application object, whose event loop the waits in runRvr depend on. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestRVRUpdate)
#include "tst_rvrupdate.moc"
