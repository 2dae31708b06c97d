/*
 * Runs one firmware update of light A per data row, with faults injected into the simulated light
 * or its network, and compares the outcome with what the row predicts. Fixture setup happens once
 * and writes the firmware file. Before a row, the simulator is reset and a mark is taken in its
 * log. The row then adds its rules, runs the update, and checks the status lines, the completion
 * result, the light's final state and the queued-message requests logged since the mark. Rules
 * must be in place before the update starts, because the run works through its states in one call.
 */
#include "tst_pathway2support.h"

#include <QtTest>

using namespace p2test;

Q_DECLARE_METATYPE(QJsonArray)

// Faults of the fixtures and of the network during the update of light A
// (light B is read for its device information only).
class TestPathway2Faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this before each data row, not just once per test function, so a row never
    // counts requests logged for the one before it.
    void init();
    void deviceFaults_data();
    void deviceFaults();

private:
    testnet::SimulatorClient m_sim;
    // Holds the firmware file and deletes it on destruction, so it has to live as long as m_file
    // is in use. As a member it lasts for all rows.
    QTemporaryDir m_dir;
    QString m_file;
    // Log position taken in init(). deviceFaults() passes it to rdmRequests() to leave out traffic
    // from setup and earlier rows.
    qint64 m_since = 0;
};

// A skip or a failed check here keeps all rows from running, so deviceFaults() can rely on a
// prepared simulator and an existing firmware file.
void TestPathway2Faults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Asked before prepare(), so that a machine outside the test network reports a skip and not a
    // failure.
    if (!testnet::available())
        QSKIP("not inside the test network");
    QString why;
    QVERIFY2(prepare(m_sim, m_dir, &why), qPrintable(why));
    // Written from the same image() that successful rows later compare with the light's content,
    // so file and expectation cannot drift apart.
    m_file = FirmwareTest::writeFile(m_dir, QStringLiteral("faults.bin"), image());
}

// The mark follows the reset, which keeps requests made before it out of the row's count.
// deviceFaults() never removes the rules it adds, and some have no "times" limit, so rows depend
// on this reset for a clean start. If it fails, Qt Test does not run the row.
void TestPathway2Faults::init()
{
    QVERIFY(resetSimulator(m_sim));
    m_since = m_sim.mark();
}

// The rows share one pattern: a request gets five tries. Four failures are retried and the fifth
// try may still succeed; five failures use up the count. That is why "times" is mostly 1, 4 or 5.
// A retry line carries the number of the try that failed, so one failure gives "Tries:1" and
// success on the second try leaves no "Tries:2".
void TestPathway2Faults::deviceFaults_data()
{
    QTest::addColumn<QJsonArray>("rules"); // Pathway2 rules on light A's supply, or generic rules
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("expected"); // in this order, other lines between; %S is "IP:.. Serial:.."
    QTest::addColumn<QStringList>("absent"); // no status line contains these

    // Takes the object by value so that the serial can be added to a row's literal. The serial
    // ties the rule to light A; without it the row would not say which light is meant.
    const auto rule = [](QJsonObject r) {
        r.insert("serial", "0x" + LIGHT_A);
        return fault(r);
    };
    // Filled in two stages. arg() replaces just the numbered marker, so pageDone.arg(1) ends in
    // "%S Page:1", and %S stays until deviceFaults() puts in the address and serial.
    const QString pageDone =
        QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %S Page:%1");
    // "Tries:0" is deliberate: being told to wait on a page write does not use up a try, even when
    // it happens twice in a row.
    const QString ackTimer =
        QStringLiteral("Status: ACK Timer Received - Retrying, State: Write Firmware Pages, Details - %S Tries:0");
    const QString ackMessage = QStringLiteral("Status: Ack message, State: ACK TIMER, Details - %S");
    // Both ends are included: tries(text, 1, 4) gives four lines, "Tries:1" to "Tries:4". The text
    // needs a %1 where the number goes.
    const auto tries = [](const QString &text, int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << text.arg(i);
        return out;
    };

    // The rule names no reason, and the lines show Error:6, which is what the fixture answers by
    // default. Four NACKs leave the fifth try to succeed, one short of the limit.
    QTest::newRow("device info NACKed four times, then read")
        << QJsonArray{rule({{"pid", 0x0060}, {"response", "nack"}, {"times", 4}})} << true
        << tries(QStringLiteral("Status: Nack Received - Retrying, State: Device Info, Details - %S Error:6 Tries:%1"),
                 1, 4)
            + QStringList{QStringLiteral(
                "Status: In Progress, State: Device Info, Details - %S Port:0 DeviceID: 56 SoftwareID: 0x01000000")}
        << QStringList{QStringLiteral("Max Tries")};
    // One NACK more than the limit allows. The version is read ahead of the unlock, so giving up
    // here must leave the light locked and untouched.
    QTest::newRow("fifth NACK of the version label ends the run")
        << QJsonArray{rule({{"pid", 0x00C0}, {"response", "nack"}, {"times", 5}})} << false
        << tries(QStringLiteral(
                     "Status: Nack Received - Retrying, State: Firmware Version, Details - %S Error:6 Tries:%1"),
                 1, 4)
            + QStringList{QStringLiteral("Status: Failed - Nack Received (Max Tries Reached), State: Firmware Version, "
                                         "Details - %S Error:6 Tries:5")}
        << QStringList{QStringLiteral("Device Unlock"), QStringLiteral("All Devices Complete")};
    // PID 0xA00C carries several requests told apart by "command": 1 reads the checksum, 2 the
    // page size, 3 erases, 4 sends the page count. Here two silences and three NACKs make 2 + 3 =
    // 5 failures. With a separate count for each kind neither would reach five and the run would
    // go on, so the numbering 1, 2, 3, 4, 5 across both kinds is the point of the row.
    QTest::newRow("time-outs and NACKs share one count")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 2}, {"response", "silence"}, {"times", 2}}),
                      rule({{"pid", 0xA00C}, {"command", 2}, {"response", "nack"}, {"reason", 5}, {"times", 3}})}
        << false
        << tries(QStringLiteral("Status: Timeout - Retrying, State: Firmware Page Size, Details - %S Tries:%1"), 1, 2)
            + tries(QStringLiteral(
                        "Status: Nack Received - Retrying, State: Firmware Page Size, Details - %S Error:5 Tries:%1"),
                    3, 4)
            + QStringList{QStringLiteral("Status: Failed - Nack Received (Max Tries Reached), State: Firmware Page "
                                         "Size, Details - %S Error:5 Tries:5")}
        << QStringList{QStringLiteral("Device Unlock")};
    // Giving up on page 0 does not end the run: writing continues with page 1, and the gap shows
    // up when the light's sum is compared with the file's.
    QTest::newRow("page 0 skipped after five time-outs, caught by the checksum")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 0}, {"response", "silence"}, {"times", 5}})} << false
        << tries(
               QStringLiteral("Status: Timeout - Retrying, State: Write Firmware Pages, Details - %S Page:0 Tries:%1"),
               1, 4)
            + QStringList{QStringLiteral("Status: Timeout (Max Tries Reached) - Forcing Next Page, State: Write "
                                         "Firmware Pages, Details - %S Page:0 Tries:5"),
                          pageDone.arg(1), pageDone.arg(3),
                          // Pages 1 to 3 only: 24444 - 7392 = 17052.
                          QStringLiteral("Status: Failed, State: Verify Checksum, Details - %S Received "
                                         "Checksum:0x0000429c Expected Checksum:%CK")}
        << QStringList{QStringLiteral("Verify Firmware Version")};
    // Unlike the silent case, the light has stored the page and just its answer is damaged.
    // Forcing the next page therefore loses nothing: the checksum matches and the image comparison
    // in deviceFaults() holds.
    QTest::newRow("page 0 answered invalid five times is forced on")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 0}, {"bad_checksum", true}, {"times", 5}})} << true
        << tries(QStringLiteral("Status: Invalid Set Response - Retrying, State: Write Firmware Pages, Details - %S "
                                "Page:0 Tries:%1"),
                 1, 4)
            + QStringList{QStringLiteral("Status: Invalid Set Response (Max Tries Reached) - Forcing Next Page, State: "
                                         "Write Firmware Pages, Details - %S Page:0 Tries:5"),
                          pageDone.arg(1)}
        << QStringList{QStringLiteral("Failed")};
    // Page 3 is the last of pages 0 to 3. Its fifth failure stops the run at once, with no forced
    // step and no checksum read, in contrast to the page 0 rows.
    QTest::newRow("page 3 failing five times ends the run")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 3}, {"response", "nack"}, {"times", 5}})} << false
        << QStringList{pageDone.arg(2)}
            + tries(QStringLiteral("Status: Nack Received - Retrying, State: Write Firmware Pages, Details - %S "
                                   "Error:6 Page:3 Tries:%1"),
                    1, 4)
            + QStringList{QStringLiteral("Status: Failed - Nack Received (Max Tries Reached), State: Write Firmware "
                                         "Pages, Details - %S Error:6 Page:3 Tries:5")}
        << QStringList{QStringLiteral("Verify Checksum"), QStringLiteral("Forcing")};
    // RDM counts the estimate in tenths of a second, so 5 asks for half a second. The one entry in
    // "polls" makes the first queued-message poll answer ACK_TIMER again, hence two ackTimer lines
    // before the ackMessage line. Page 1 is reported complete after that, and writing goes on with
    // page 2.
    QTest::newRow("page answered ACK_TIMER, queued answer ACK_TIMER again, then ACK")
        << QJsonArray{rule({{"pid", 0xA00D},
                            {"page", 1},
                            {"response", "ack_timer"},
                            {"estimate", 5},
                            {"polls", QJsonArray{2}},
                            {"times", 1}})}
        << true << QStringList{pageDone.arg(0), ackTimer, ackTimer, ackMessage, pageDone.arg(1), pageDone.arg(2)}
        << QStringList{QStringLiteral("Failed")};
    // No waiting time is asked for, yet the page still counts as unfinished until a poll brings
    // the ACK.
    QTest::newRow("ACK_TIMER estimate 0")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 2}, {"response", "ack_timer"}, {"estimate", 0}, {"times", 1}})}
        << true << QStringList{pageDone.arg(1), ackTimer, ackMessage, pageDone.arg(2), pageDone.arg(3)}
        << QStringList{QStringLiteral("Max Tries")};
    // Without the cap the fixture's estimate would block the thread for 109 minutes.
    QTest::newRow("largest ACK_TIMER estimate is waited at most 10 s")
        << QJsonArray{rule(
               {{"pid", 0xA00D}, {"page", 1}, {"response", "ack_timer"}, {"estimate", 65535}, {"times", 1}})}
        << true << QStringList{ackTimer, ackMessage, pageDone.arg(1)} << QStringList{QStringLiteral("Failed")};
    // Type 2 is RDM's NACK response type. The poll is NACKed a single time, so a retry would have
    // succeeded; the failed result shows that a wrong kind of queued answer is final.
    QTest::newRow("queued answer neither ACK nor ACK_TIMER")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 1}, {"response", "ack_timer"}, {"estimate", 0}, {"times", 1}}),
                      rule({{"pid", 0x0020}, {"response", "nack"}, {"times", 1}})}
        << false
        << QStringList{ackTimer,
                       QStringLiteral("Status: Failed, State: ACK TIMER, Details - %S Page:1 Queued response was "
                                      "neither ACK nor ACK_TIMER (type 2)")}
        << QStringList{pageDone.arg(1)};
    // Silence, unlike a NACK, is retried when polling. The poll counts its own tries from 1 to 5,
    // while the page number stays in the lines.
    QTest::newRow("queued-message poll unanswered five times")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 2}, {"response", "ack_timer"}, {"estimate", 0}, {"times", 1}}),
                      rule({{"pid", 0x0020}, {"response", "silence"}, {"times", 5}})}
        << false
        << tries(QStringLiteral("Status: Timeout - Retrying, State: ACK TIMER, Details - %S Page:2 Tries:%1"), 1, 4)
            + QStringList{QStringLiteral(
                "Status: Failed - Timeout (Max Tries Reached), State: ACK TIMER, Details - %S Page:2 Tries:5")}
        << QStringList{pageDone.arg(2)};
    QTest::newRow("queued-message poll unanswered twice")
        << QJsonArray{rule({{"pid", 0xA00D}, {"page", 2}, {"response", "ack_timer"}, {"estimate", 0}, {"times", 1}}),
                      rule({{"pid", 0x0020}, {"response", "silence"}, {"times", 2}})}
        << true
        << tries(QStringLiteral("Status: Timeout - Retrying, State: ACK TIMER, Details - %S Page:2 Tries:%1"), 1, 2)
            + QStringList{ackMessage, pageDone.arg(2), pageDone.arg(3)}
        << QStringList{QStringLiteral("Max Tries")};
    // Outside page writes, ACK_TIMER is not waited for. Its two-byte estimate sits where a NACK
    // carries its reason, so estimate 7 is reported as Error:7 and the unlock is sent again.
    QTest::newRow("ACK_TIMER to the unlock counts as a NACK")
        << QJsonArray{rule({{"pid", 0xA000}, {"response", "ack_timer"}, {"estimate", 7}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Nack Received - Retrying, State: Device Unlock, Details - %S Error:7 Tries:1"),
                       QStringLiteral("Status: Complete, State: Device Unlock, Details - %S")}
        << QStringList{QStringLiteral("Tries:2")};
    QTest::newRow("ACK_TIMER to a GET is a failed try")
        << QJsonArray{rule({{"pid", 0x00C0}, {"response", "ack_timer"}, {"estimate", 3}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Nack Received - Retrying, State: Firmware Version, Details - %S Error:3 Tries:1"),
                       QStringLiteral(
                           "Status: Complete, State: Firmware Version, Details - %S Firmware Version: 1.0.0")}
        << QStringList{QStringLiteral("Tries:2")};
    // 256 is 0x0100, the first two bytes of a device info answer, read as if they were a NACK
    // reason. The answer in the short device info row starts with the same bytes.
    QTest::newRow("ACK_OVERFLOW to a GET is a failed try")
        << QJsonArray{rule({{"pid", 0x0060}, {"response", "ack_overflow"}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Nack Received - Retrying, State: Device Info, Details - %S Error:256 Tries:1"),
                       QStringLiteral("Status: In Progress, State: Device Info, Details - %S Port:0 DeviceID: 56 "
                                      "SoftwareID: 0x01000000")}
        << QStringList{QStringLiteral("Tries:2")};
    // The answer is well formed, but an image cannot be divided into pages of 0 bytes, so the
    // value is refused and asked for again. The second answer gives 64.
    QTest::newRow("page size 0 is a failed try")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 2}, {"data", "00"}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Invalid Get Response - Retrying, State: Firmware Page Size, Details - %S Tries:1"),
                       QStringLiteral(
                           "Status: Complete, State: Firmware Page Size, Details - %S Firmware Page Size: 64")}
        << QStringList{QStringLiteral("Firmware Page Size: 0")};
    // Lists just the fourth and the last line: other lines may come between expected ones, so
    // tries 1 to 3 need no mention.
    QTest::newRow("page size 0 every time")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 2}, {"data", "00"}, {"times", 5}})} << false
        << QStringList{QStringLiteral(
                           "Status: Invalid Get Response - Retrying, State: Firmware Page Size, Details - %S Tries:4"),
                       QStringLiteral("Status: Failed - Invalid Get Response (Max Tries Reached), State: Firmware Page "
                                      "Size, Details - %S Tries:5")}
        << QStringList{QStringLiteral("Device Unlock")};
    // Four bytes are enough for the DeviceID, 0x0038 = 56, but end before the SoftwareID. The
    // length has to be checked before the fields are used.
    QTest::newRow("short device info is an invalid answer")
        << QJsonArray{rule({{"pid", 0x0060}, {"data", "01000038"}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Invalid Get Response - Retrying, State: Device Info, Details - %S Tries:1"),
                       QStringLiteral("Status: In Progress, State: Device Info, Details - %S Port:0 DeviceID: 56 "
                                      "SoftwareID: 0x01000000")}
        << QStringList{QStringLiteral("Tries:2")};
    // 0x5f7c is 24444, the right sum, sent in two bytes instead of four. It must be refused for
    // its length although its value would match.
    QTest::newRow("short checksum is an invalid answer")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 1}, {"data", "5f7c"}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Invalid Get Response - Retrying, State: Verify Checksum, Details - %S Tries:1"),
                       QStringLiteral("Status: Complete, State: Verify Checksum, Details - %S Received Checksum:%CK "
                                      "Expected Checksum:%CK")}
        << QStringList{QStringLiteral("Tries:2")};
    // Four bytes, so the answer is valid and just the value is wrong. The rule has no "times", so
    // another read would get the same value; the run fails on the first one.
    QTest::newRow("wrong checksum is not retried")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 1}, {"data", "00000ff0"}})} << false
        << QStringList{pageDone.arg(3),
                       QStringLiteral("Status: Failed, State: Verify Checksum, Details - %S Received "
                                      "Checksum:0x00000ff0 Expected Checksum:%CK")}
        << QStringList{QStringLiteral("Retrying"), QStringLiteral("Verify Firmware Version")};
    QTest::newRow("broken RDM checksum is an invalid answer")
        << QJsonArray{rule({{"pid", 0xA000}, {"bad_checksum", true}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Invalid Set Response - Retrying, State: Device Unlock, Details - %S Tries:1"),
                       QStringLiteral("Status: Complete, State: Device Unlock, Details - %S")}
        << QStringList{QStringLiteral("Tries:2")};
    // This row and the next two add a NACK that differs from a genuine one in a single point:
    // sender, sequence number or UID. "keep" lets the real answer through as well, and with no
    // "times" limit a wrongly accepted NACK would show as a "Nack" or "Retrying" line.
    QTest::newRow("NACK from a stranger is ignored")
        << QJsonArray{rule({{"pid", 0x00C0}, {"response", "nack"}, {"from", "stranger"}, {"keep", true}})} << true
        << QStringList{QStringLiteral(
               "Status: Complete, State: Firmware Version, Details - %S Firmware Version: 1.0.0")}
        << QStringList{QStringLiteral("Nack"), QStringLiteral("Retrying")};
    QTest::newRow("NACK under another sequence number is ignored")
        << QJsonArray{rule({{"pid", 0x0060}, {"response", "nack"}, {"seq_delta", 1}, {"keep", true}})} << true
        << QStringList{QStringLiteral(
               "Status: In Progress, State: Device Info, Details - %S Port:0 DeviceID: 56 SoftwareID: 0x01000000")}
        << QStringList{QStringLiteral("Nack"), QStringLiteral("Retrying")};
    QTest::newRow("NACK from another UID is ignored")
        << QJsonArray{rule(
               {{"pid", 0xA00C}, {"command", 3}, {"response", "nack"}, {"uid", "0x" + LIGHT_B}, {"keep", true}})}
        << true << QStringList{QStringLiteral("Status: Complete, State: Erase Device, Details - %S")}
        << QStringList{QStringLiteral("Nack"), QStringLiteral("Retrying")};
    // The real answer arrives 1500 ms late, when the first try has already timed out. It must
    // neither count as the second try's answer nor be reported as invalid.
    QTest::newRow("late answer to an earlier try is ignored")
        << QJsonArray{rule(
               {{"pid", 0x00C0}, {"response", "silence"}, {"keep", true}, {"keep_delay_ms", 1500}, {"times", 1}})}
        << true
        << QStringList{QStringLiteral("Status: Timeout - Retrying, State: Firmware Version, Details - %S Tries:1"),
                       QStringLiteral(
                           "Status: Complete, State: Firmware Version, Details - %S Firmware Version: 1.0.0")}
        << QStringList{QStringLiteral("Tries:2"), QStringLiteral("Invalid")};
    QTest::newRow("silent device info")
        << QJsonArray{rule({{"pid", 0x0060}, {"response", "silence"}, {"times", 5}})} << false
        << QStringList{QStringLiteral("Status: Timeout - Retrying, State: Device Info, Details - %S Tries:4"),
                       QStringLiteral(
                           "Status: Failed - Timeout (Max Tries Reached), State: Device Info, Details - %S Tries:5")}
        << QStringList{QStringLiteral("Device Config Verify, Details - Verified")};
    // Not passed through rule(), because it repeats network messages of the supply and does not
    // change an answer of the light. The second copy must not be taken for the answer to a
    // following request.
    QTest::newRow("every answer twice") << QJsonArray{QJsonObject{
        {"action", "duplicate"}, {"type", QJsonArray{0x0303, 0x0305}}, {"device", supplyIp()}}}
                                        << true << QStringList{pageDone.arg(3)}
                                        << QStringList{QStringLiteral("Retrying"), QStringLiteral("Failed")};
    // The state is called "Device Erase" in the retry line but "Erase Device" in the completion
    // line; both spellings are expected as they stand. Reason 4 in place of the default shows that
    // the Error number comes from the answer.
    QTest::newRow("erase NACKed once")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 3}, {"response", "nack"}, {"reason", 4}, {"times", 1}})}
        << true
        << QStringList{QStringLiteral(
                           "Status: Nack Received - Retrying, State: Device Erase, Details - %S Error:4 Tries:1"),
                       QStringLiteral("Status: Complete, State: Erase Device, Details - %S")}
        << QStringList{QStringLiteral("Tries:2")};
    QTest::newRow("page count NACKed once")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 4}, {"response", "nack"}, {"times", 1}})} << true
        << QStringList{QStringLiteral("Status: Nack Received - Retrying, State: Send Number of Firmware Pages, Details "
                                      "- %S Error:6 Tries:1"),
                       QStringLiteral("Status: Complete, State: Send Number of Firmware Pages, Details - %S")}
        << QStringList{QStringLiteral("Tries:2")};
    QTest::newRow("checksum read NACKed once")
        << QJsonArray{rule({{"pid", 0xA00C}, {"command", 1}, {"response", "nack"}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Nack Received - Retrying, State: Verify Checksum, Details - %S Error:6 Tries:1"),
                       QStringLiteral("Status: Complete, State: Verify Checksum, Details - %S Received Checksum:%CK "
                                      "Expected Checksum:%CK")}
        << QStringList{QStringLiteral("Tries:2")};
    // The same PID is read before and after the update. "after" 1 lets the first read pass, which
    // gives 1.0.0, so the silence hits the check at the end, which then reads 2.0.0.
    QTest::newRow("new version label silent once")
        << QJsonArray{rule({{"pid", 0x00C0}, {"response", "silence"}, {"after", 1}, {"times", 1}})} << true
        << QStringList{QStringLiteral(
                           "Status: Complete, State: Firmware Version, Details - %S Firmware Version: 1.0.0"),
                       QStringLiteral(
                           "Status: Timeout - Retrying, State: Verify Firmware Version, Details - %S Tries:1"),
                       QStringLiteral(
                           "Status: Complete, State: Verify Firmware Version, Details - %S Firmware Version: 2.0.0")}
        << QStringList{QStringLiteral("Tries:2")};
}

// Judges a row from both sides: what the updater reported, and what the simulated light recorded.
// A run that claims success without having updated the light fails here.
void TestPathway2Faults::deviceFaults()
{
    QFETCH(QJsonArray, rules);
    QFETCH(bool, success);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);

    // Added in row order, which the shared-count row needs to get its silences before its NACKs. A
    // negative result means the rule was not accepted; the row stops there, since an update
    // without its fault would prove nothing.
    for (const QJsonValue &r : rules)
        QVERIFY2(m_sim.addFault(r.toObject()) >= 0, qPrintable(m_sim.lastError()));
    const QString ip = supplyIp();
    const RunResult result =
        run([&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(ip, {LIGHT_A}, QString(), m_file); });

    QStringList wanted;
    // The line is a copy because replace() changes it in place. %S becomes "IP:%IP Serial:%A"
    // first, and expand() then fills in those markers, so the two steps cannot be swapped.
    for (QString line : expected)
        wanted << expand(line.replace(QLatin1String("%S"), QStringLiteral("IP:%IP Serial:%A")), ip);
    QString missing;
    // On failure the message gives the first clue, the missing line, followed by all status lines
    // of the run.
    QVERIFY2(inOrder(result.statuses, wanted, &missing), qPrintable(missing + dump(result.statuses)));
    for (const QString &line : result.statuses) {
        for (const QString &text : absent)
            QVERIFY2(!line.contains(expand(text, ip)), qPrintable(line));
    }
    // Comparing whole lists also catches a run that reports no completion at all, or more than
    // one.
    QCOMPARE(result.completions, QList<bool>{success});

    const QJsonObject state = fixtureState(m_sim, LIGHT_A);
    // Checked for failed rows too: a run that ends in failure must not leave the light marked as
    // updated.
    QCOMPARE(state.value("updated").toBool(), success);
    if (success) {
        FW_COMPARE_BYTES(QByteArray::fromHex(state.value("image").toString().toLatin1()), image());
        // value(1) returns an empty pair if there is no second state, so a missing one shows as a
        // mismatch and not as an index out of range. The outer parentheses keep the macro from
        // splitting the pair at its commas.
        QCOMPARE(result.states.value(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A}}));
    } else {
        QCOMPARE(result.states.size(), 1); // started only
    }
    // Every queued-message poll: a GET with the one status-type byte STATUS_ERROR.
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, ip)) {
        // Other requests are passed over. A row that causes no polls goes through this loop
        // without a comparison.
        if (request.pid != 0x0020)
            continue;
        QCOMPARE(request.vexaType, 0x0303);
        FW_COMPARE_BYTES(request.data, QByteArray::fromHex("04"));
    }
    // Comes last so that problems the simulator noted at any point of the row, up to the queries
    // above, still fail it.
    QVERIFY2(m_sim.errors().isEmpty(), qPrintable(m_sim.errors().join('\n')));
}

// Gives the test a QCoreApplication, so it runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPathway2Faults)
#include "tst_pathway2faults.moc"
