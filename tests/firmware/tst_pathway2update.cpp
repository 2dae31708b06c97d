/*
 * Runs whole Pathway2 updates against simulated supplies and lights and judges them from two
 * sides: what the update object reports through its signals, and what the simulated devices
 * received. A typical test writes an image file, starts an update through run(), and compares the
 * recorded status lines, completions and states with expected texts. It then asks the simulator
 * for the state of the fixtures or for its request log, so a run that merely claims success is
 * still caught. The tests share one simulator connection and one temporary directory, set up once,
 * while faults, fixture states and the log mark are renewed before each test function and data
 * row.
 */
#include "tst_pathway2support.h"

#include <QThread>
#include <QtTest>

#include <memory>

using namespace p2test;

// Two data tables carry QJsonArray columns, fault rules in one and port layouts in the other, and
// QTest stores and fetches its columns by metatype.
Q_DECLARE_METATYPE(QJsonArray)

namespace {

// Builds the status lines of one successful device update, from the start line to the remaining
// count, for a 200-byte image and page size 64. The IP and checksum markers are left in the text
// for expandAll() to fill in; `remaining` is the number of devices still to do after this one, so
// the last device has 0.
QStringList deviceLines(const QString &serial, const QString &newLabel, int remaining)
{
    // The %IP marker survives the later arg() calls because arg() replaces only a percent sign
    // followed by a digit.
    const QString ipSerial = QStringLiteral("IP:%IP Serial:") + serial;
    QStringList lines{
        QStringLiteral("Status: Starting Firmware Update for Device ") + serial,
        QStringLiteral("Status: Complete, State: Firmware Version, Details - %1 Firmware Version: 1.0.0").arg(ipSerial),
        QStringLiteral("Status: Complete, State: Firmware Page Size, Details - %1 Firmware Page Size: 64")
            .arg(ipSerial),
        QStringLiteral("Status: Complete, State: Device Unlock, Details - %1").arg(ipSerial),
        QStringLiteral("Status: Complete, State: Erase Device, Details - %1").arg(ipSerial),
        QStringLiteral("Status: Complete, State: Send Number of Firmware Pages, Details - %1").arg(ipSerial),
    };
    // Pages count from 0: 200 bytes at 64 per page give pages 0 to 3, the last holding 8 bytes.
    // Another image size or page size needs another count here.
    for (int page = 0; page < 4; ++page)
        lines << QStringLiteral("Status: Page Write Complete, State: Write Firmware Pages, Details - %1 Page:%2")
                     .arg(ipSerial)
                     .arg(page);
    // Both checksums are the same marker, because a successful run must receive exactly the sum it
    // worked out from the file.
    lines << QStringLiteral("Status: Complete, State: Verify Checksum, Details - %1 Received Checksum:%CK "
                            "Expected Checksum:%CK")
                 .arg(ipSerial)
          << QStringLiteral("Status: Complete, State: Verify Firmware Version, Details - %1 Firmware Version: %2")
                 .arg(ipSerial, newLabel)
          << QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                 .arg(serial)
                 .arg(remaining);
    return lines;
}

// Fills the markers line by line and keeps the order, so the result can be compared directly with
// the recorded statuses.
QStringList expandAll(const QStringList &lines, const QString &ip, const QString &file)
{
    QStringList out;
    for (const QString &line : lines)
        out << expand(line, ip, file);
    return out;
}

} // namespace

// QTest calls the private slots in the order they are declared: initTestCase() once, then init()
// before every test function and every data row. A slot whose name ends in _data fills the table
// for the slot of the same name and is no test itself.
class TestPathway2Update : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void updatesEveryTarget();
    void discoveredLightsBecomeTargets();
    void secondTargetFailsTheRun();
    void targetsMatchLightsByValue_data();
    void targetsMatchLightsByValue();
    void transfersThatCannotBeSent_data();
    void transfersThatCannotBeSent();
    void inputAndDiscoveryChecks_data();
    void inputAndDiscoveryChecks();
    void portAndModelChecks_data();
    void portAndModelChecks();
    void strangerLightNeverBecomesTarget();
    void unlockValueFromSettings();
    void oneObjectRunsTwice();
    void runsInAWorkerThread();
    void nothingWithoutARun();

private:
    QString writeImage(const QString &name, const QByteArray &bytes);

    // One connection for all tests, so a fault or device setting made by one test stays in the
    // simulator until something resets it.
    testnet::SimulatorClient m_sim;
    // Holds the settings store, the device models and the image files, and removes them when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Position in the simulator's log at the start of the current test; passing it to
    // rdmRequests() leaves out the traffic of earlier tests.
    qint64 m_since = 0;
};

// Availability is tested here before prepare() looks at it again, because outside the test network
// the tests are to be skipped, whereas a false from prepare() fails them. A skip or failure in
// this slot keeps QTest from running any of the test functions.
void TestPathway2Update::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString why;
    if (!testnet::available())
        QSKIP("not inside the test network");
    QVERIFY2(prepare(m_sim, m_dir, &why), qPrintable(why));
}

// The mark is taken after the reset, so the log read by a test begins with fixtures in their
// starting state and no fault rules active.
void TestPathway2Update::init()
{
    QVERIFY(resetSimulator(m_sim));
    m_since = m_sim.mark();
}

// Returns the path of the written file; the same path goes to updateFirmware() and replaces %F in
// the expected texts.
QString TestPathway2Update::writeImage(const QString &name, const QByteArray &bytes)
{
    return FirmwareTest::writeFile(m_dir, name, bytes);
}

// The reference run: two lights on two ports, with every status line, state signal, fixture value
// and request to light A compared exactly. The other tests look only at the part they are about.
void TestPathway2Update::updatesEveryTarget()
{
    const QString file = writeImage(QStringLiteral("update.bin"), image());
    const QString ip = supplyIp();
    // Given with a colon and blanks: sanitised before use.
    const QStringList given{QStringLiteral(" 7E20:00000001"), QStringLiteral("7E20:00000002 ")};

    // The lambda only starts the update. run() then spins the event loop until the completion
    // signal arrives, so the result is complete when it returns.
    const RunResult result = run([&](Pathway2FirmwareUpdateInterface &method) {
        method.updateFirmware(ip, given, QStringLiteral("not used"), file);
    });

    // The lines up to the first device: input checks, discovery of the supply, discovery of its
    // lights, then the model check. Ports are reported from 0, so the light on the simulator's
    // port 1 appears as Port:0.
    QStringList expected{
        QStringLiteral("Status: In Progress, State: Input Sanitization, Details - Serial number list contains "
                       "supported devices. Type: RDM_FIXTURE"),
        QStringLiteral(
            "Status: In Progress, State: Input Sanitization, Details - File integrity check passed, File: %F"),
        QStringLiteral("Status: Complete, State: Input Sanitization, Details - Valid device discovered at IP:%IP "
                       "Serial:")
            + SUPPLY + QStringLiteral(" Type:HXU"),
        QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware "
                       "update at IP:%IP"),
        QStringLiteral(
            "Status: In Progress, State: Device Discovery, Details - Lights discovered at IP:%IP Serial:%A Port:0"),
        QStringLiteral(
            "Status: In Progress, State: Device Discovery, Details - Lights discovered at IP:%IP Serial:%B Port:1"),
        QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete"),
        QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Reading Device Info for Device %A"),
        QStringLiteral("Status: In Progress, State: Device Info, Details - IP:%IP Serial:%A Port:0 DeviceID: 56 "
                       "SoftwareID: 0x01000000"),
        QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Reading Device Info for Device %B"),
        QStringLiteral("Status: In Progress, State: Device Info, Details - IP:%IP Serial:%B Port:1 DeviceID: 56 "
                       "SoftwareID: 0x01000000"),
        QStringLiteral("Status: Complete, State: Device Config Verify, Details - Verified all target devices are the "
                       "same model"),
        QStringLiteral("Status: Firmware Updating 2 Device(s)"),
    };
    // Lights are updated one after the other, so all lines of A come before the first line of B.
    // The new labels differ, 2.0.0 and 2.0.1, which shows that each version is read back from its
    // own light.
    expected += deviceLines(LIGHT_A, QStringLiteral("2.0.0"), 1);
    expected += deviceLines(LIGHT_B, QStringLiteral("2.0.1"), 0);
    expected +=
        {QStringLiteral("Status: All Devices Complete"), QStringLiteral("\nSummary:"),
         QStringLiteral("Serial: %A, Firmware Version: 2.0.0"), QStringLiteral("Serial: %B, Firmware Version: 2.0.1")};
    // Compares the whole list, so an additional, missing or moved line fails the test, unlike the
    // checks made with inOrder().
    QCOMPARE(result.statuses, expandAll(expected, ip, file));
    QCOMPARE(result.completions, QList<bool>{true});
    // One state for the start and one for the end, with none in between; this also guards the two
    // at() calls below.
    QCOMPARE(result.states.size(), 2);
    // The started list exactly as given, the finished list sanitised.
    QCOMPARE(result.states.at(0), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, given}));
    QCOMPARE(result.states.at(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A, LIGHT_B}}));

    // What the fixtures hold: the whole image, announced as four pages.
    for (const QString &serial : {LIGHT_A, LIGHT_B}) {
        const QJsonObject state = fixtureState(m_sim, serial);
        // The simulator returns the stored image as hex text, which is turned back into bytes
        // before it is compared with the source image.
        FW_COMPARE_BYTES(QByteArray::fromHex(state.value("image").toString().toLatin1()), image());
        QCOMPARE(state.value("page_count").toInt(), 4);
        QCOMPARE(state.value("page_writes").toInt(), 4);
        // One reset for the whole update: the light restarts after the checksum was accepted and
        // its version label is read afterwards.
        QCOMPARE(state.value("resets").toInt(), 1);
        QVERIFY(state.value("updated").toBool());
    }

    // On the wire, to light A: the request of every step in order.
    QList<RdmRequest> toA;
    // Requests for both lights go to the supply's address, so the log filter on the address is not
    // enough and the destination UID has to tell them apart.
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, ip)) {
        if (request.destinationUid == LIGHT_A)
            toA.append(request);
    }
    // Each entry is a parameter id with its data. For 0xA00C the data is a 16-bit value followed
    // by a command byte, so 00 04 04 means value 4 with command 4. For 0xA00D it is the 16-bit
    // page number followed by the bytes of that page.
    const QList<QPair<quint16, QByteArray>> steps{
        {0x0060, {}}, // DEVICE_INFO
        {0x00C0, {}}, // SOFTWARE_VERSION_LABEL
        {0xA00C, QByteArray::fromHex("000002")}, // value 0, command 2: page size
        {0xA000, QByteArray::fromHex("a5")}, // unlock: the default key
        {0xA00C, QByteArray::fromHex("000003")}, // erase
        {0xA00C, QByteArray::fromHex("000404")}, // value 0x0004 pages, big-endian; command 4
        {0xA00D, QByteArray::fromHex("0000") + image().mid(0, 64)}, // page 0
        {0xA00D, QByteArray::fromHex("0001") + image().mid(64, 64)},
        {0xA00D, QByteArray::fromHex("0002") + image().mid(128, 64)},
        {0xA00D, QByteArray::fromHex("0003") + image().mid(192, 8)}, // last page: 8 bytes
        {0xA00C, QByteArray::fromHex("000001")}, // checksum
        {0xA00C, QByteArray::fromHex("000000")}, // reset
        {0x00C0, {}},
    };
    // With equal sizes no request was repeated or left out, and the index below stays within both
    // lists.
    QCOMPARE(toA.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(toA.at(i).pid, steps.at(i).first);
        FW_COMPARE_BYTES(toA.at(i).data, steps.at(i).second);
        // The outer message type and the inner RDM command class have to agree: type 0x0303
        // carries a GET, class 0x20, and type 0x0305 a SET, class 0x30.
        const bool get = toA.at(i).vexaType == 0x0303;
        QCOMPARE(toA.at(i).commandClass, quint8(get ? 0x20 : 0x30));
    }
}

// Uses the updateFirmware() form without a target list, where the lights found by discovery become
// the targets.
void TestPathway2Update::discoveredLightsBecomeTargets()
{
    // Capital suffix accepted; no target list: every light behind the supply.
    const QString file = writeImage(QStringLiteral("EVERYONE.BIN"), image());
    const QString ip = supplyIp();
    const RunResult result =
        run([&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(ip, false, file); });
    QString missing;
    // Only the milestones are checked, in their order; the full wording is covered by
    // updatesEveryTarget(). On failure the first line not found is printed with everything that
    // was reported.
    QVERIFY2(inOrder(result.statuses,
                     expandAll({QStringLiteral("Status: In Progress, State: Input Sanitization, Details - Serial "
                                               "number list contains supported devices. Type: RDM_FIXTURE"),
                                QStringLiteral("Status: Firmware Updating 2 Device(s)"),
                                QStringLiteral("Status: Starting Firmware Update for Device %A"),
                                QStringLiteral("Status: Starting Firmware Update for Device %B"),
                                QStringLiteral("Status: All Devices Complete")},
                               ip, file),
                     &missing),
             qPrintable(missing + dump(result.statuses)));
    QCOMPARE(result.completions, QList<bool>{true});
    // The started state reports the targets as given, here none, while the finished state names
    // the lights that discovery supplied.
    QCOMPARE(result.states.at(0), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, {}}));
    QCOMPARE(result.states.at(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A, LIGHT_B}}));
}

// Shows that success is decided over all targets: one failed light makes the completion false,
// although the run still reaches its summary and lists the light that worked.
void TestPathway2Update::secondTargetFailsTheRun()
{
    // Light B reports a wrong checksum: A stays updated and is summed up,
    // but the run is no success.
    QVERIFY(m_sim.addFault(fault({{"pid", 0xA00C}, {"command", 1}, {"serial", "0x" + LIGHT_B}, {"data", "00000000"}}))
            >= 0);
    const QString file = writeImage(QStringLiteral("second.bin"), image());
    const QString ip = supplyIp();
    const RunResult result = run([&](Pathway2FirmwareUpdateInterface &method) {
        method.updateFirmware(ip, {LIGHT_A, LIGHT_B}, QString(), file);
    });
    // The failure, the end of the run and the summary must be the last four lines. Light B has no
    // line in the summary.
    const QStringList tail{
        QStringLiteral("Status: Failed, State: Verify Checksum, Details - IP:%1 Serial:%2 Received Checksum:0x00000000 "
                       "Expected Checksum:%3")
            .arg(ip, LIGHT_B, IMAGE_CHECKSUM),
        QStringLiteral("Status: All Devices Complete"),
        QStringLiteral("\nSummary:"),
        QStringLiteral("Serial: %1, Firmware Version: 2.0.0").arg(LIGHT_A),
    };
    // Comparing from the end avoids spelling out the earlier lines of both lights and still proves
    // that nothing follows the summary.
    QCOMPARE(result.statuses.mid(result.statuses.size() - tail.size()), tail);
    // value(1) yields a default pair when there is no second state, so the comparison fails
    // normally where at(1) would assert.
    QCOMPARE(result.states.value(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A}}));
    QCOMPARE(result.completions, QList<bool>{false});
    QVERIFY(fixtureState(m_sim, LIGHT_A).value("updated").toBool());
    QCOMPARE(fixtureState(m_sim, LIGHT_B).value("resets").toInt(), 0); // not reset after a wrong checksum
}

void TestPathway2Update::targetsMatchLightsByValue_data()
{
    // The first column is what the caller passes, the second the serials as the lights themselves
    // report them.
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("updated"); // in update order

    QTest::newRow("leading zeros") << QStringList{QStringLiteral("007E2000000001")} << QStringList{LIGHT_A};
    // B is named first although discovery reports A first, so this row also proves that the update
    // follows the order of the target list.
    QTest::newRow("lower case, and leading zeros after a colon")
        << QStringList{QStringLiteral("7e2000000002"), QStringLiteral("007E20:00000001")}
        << QStringList{LIGHT_B, LIGHT_A};
}

void TestPathway2Update::targetsMatchLightsByValue()
{
    // The lights report their serials in their own form; a target names a
    // light by its value and the update then goes under the light's serial.
    QFETCH(QStringList, targets);
    QFETCH(QStringList, updated);
    const QString file = writeImage(QStringLiteral("by-value.bin"), image());
    const QString ip = supplyIp();
    const RunResult result =
        run([&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), file); });
    // Starts at the end of discovery, since the spelling of the given serial matters up to the
    // point where targets are matched with lights.
    QStringList expected{
        QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete")};
    // The remaining count falls with the position in the list: with two targets the first reports
    // 2 - 1 - 0 = 1 and the second 2 - 1 - 1 = 0.
    for (const QString &serial : updated)
        expected << QStringLiteral("Status: Starting Firmware Update for Device ") + serial
                 << QStringLiteral("Status: Firmware Update Complete for Device %1, Remaining Devices: %2")
                        .arg(serial)
                        .arg(updated.size() - 1 - int(updated.indexOf(serial)));
    expected << QStringLiteral("Status: All Devices Complete");
    QString missing;
    QVERIFY2(inOrder(result.statuses, expected, &missing), qPrintable(missing + dump(result.statuses)));
    // A target that was matched only by its text would be reported as not discovered, so no line
    // may say that.
    for (const QString &line : result.statuses)
        QVERIFY2(!line.contains(QLatin1String("not discovered")), qPrintable(line));
    QCOMPARE(result.completions, QList<bool>{true});
    QCOMPARE(result.states.value(0), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_STARTED, targets}));
    QStringList finished = updated;
    // The finished list is expected in sorted order, not in update order: after updating B and
    // then A it reads A, B.
    finished.sort();
    QCOMPARE(result.states.value(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, finished}));
    for (const QString &serial : updated)
        QVERIFY(fixtureState(m_sim, serial).value("updated").toBool());
}

// Both rows let the light answer with a page size that makes the transfer impossible: one is too
// small for the image, the other too large for a message.
void TestPathway2Update::transfersThatCannotBeSent_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<QString>("pageSize"); // the fixture's answer, hex
    QTest::addColumn<QString>("failure");

    // 65536 pages of one byte do not fit the 16-bit page count.
    QTest::newRow("page count beyond 16 bits")
        << 65536 << "01"
        << "Status: Failed, State: Send Number of Firmware Pages, Details - Image has too many pages for IP:%IP "
           "Serial:%A Pages:65536";
    // 2 + 240 bytes of parameter data exceed the 231 an RDM message can carry.
    QTest::newRow("page larger than an RDM message")
        << 300 << "F0"
        << "Status: Failed, State: Write Firmware Pages, Details - Unable to send Write Firmware Page command to "
           "IP:%IP Serial:%A Page:0";
}

// The update has to stop by itself with a clear last status before any page reaches the light. The
// page size it works with comes from the light's answer, which the fault rule replaces.
void TestPathway2Update::transfersThatCannotBeSent()
{
    QFETCH(int, imageSize);
    QFETCH(QString, pageSize);
    QFETCH(QString, failure);

    // Command 2 of 0xA00C is the page size query; only its answer is changed, so the steps before
    // it run as usual. A negative result from addFault() is taken as failure to install the rule.
    QVERIFY(m_sim.addFault(fault({{"pid", 0xA00C}, {"command", 2}, {"serial", "0x" + LIGHT_A}, {"data", pageSize}}))
            >= 0);
    // The size is part of the name, so the two rows write different files.
    const QString file = writeImage(QStringLiteral("large%1.bin").arg(imageSize), image(imageSize));
    const RunResult result = run([&](Pathway2FirmwareUpdateInterface &method) {
        method.updateFirmware(supplyIp(), {LIGHT_A}, QString(), file);
    });
    // last() must not be called on an empty list, so this check has to come first.
    QVERIFY2(!result.statuses.isEmpty(), "no status");
    QCOMPARE(result.statuses.last(), expand(failure, supplyIp()));
    QCOMPARE(result.completions, QList<bool>{false});
    // In the row with 240-byte pages the page count, 2 for 300 bytes, still fits 16 bits; the run
    // fails at page 0, before a single write arrives.
    QCOMPARE(fixtureState(m_sim, LIGHT_A).value("page_writes").toInt(), 0);
}

// Each row makes the run fail at one point between the input checks and the end of light
// discovery. Every row therefore expects that no light was asked for its DEVICE_INFO.
void TestPathway2Update::inputAndDiscoveryChecks_data()
{
    QTest::addColumn<QString>("address"); // "supply", "node", "stranger"
    QTest::addColumn<QStringList>("targets");
    // Only the suffix of this name is used, as the file itself is named after the row.
    QTest::addColumn<QString>("fileName"); // empty: no file written
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QJsonArray>("simFaults");
    QTest::addColumn<QStringList>("expected"); // in this order, other lines between
    QTest::addColumn<bool>("lightsAsked"); // any DEVICE_INFO went out

    const QByteArray img = image();
    const QString unsupported =
        QStringLiteral("Status: Failed, State: Input Sanitization, Details - File format is unsupported File: %F");
    const QString integrity =
        QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %F");

    // The content is a valid Intel HEX end record, so the file is neither missing nor empty and is
    // refused for its format. Two lines are expected: the format message and then the general
    // integrity message.
    QTest::newRow("intel hex is not a pathway2 image")
        << "supply" << QStringList{LIGHT_A} << "image.hex" << QByteArray(":00000001FF\n") << QJsonArray()
        << QStringList{unsupported, integrity} << false;
    QTest::newRow("missing file") << "supply" << QStringList{LIGHT_A} << QString() << QByteArray() << QJsonArray()
                                  << QStringList{integrity} << false;
    QTest::newRow("empty file") << "supply" << QStringList{LIGHT_A} << "empty.bin" << QByteArray() << QJsonArray()
                                << QStringList{integrity} << false;
    // The supply's own serial falls in the range of the HXU test model while light A is an
    // RDM_FIXTURE, so the list mixes two device types. The message names the serial that differs.
    QTest::newRow("target of another type")
        << "supply" << QStringList{LIGHT_A, SUPPLY} << "image.bin" << img << QJsonArray()
        << QStringList{QStringLiteral("Status: Failed, State: Input Sanitization, Details - Serial number list "
                                      "contains different type of device (%1-1)")
                           .arg(SUPPLY)}
        << false;
    // The device at this address does answer, but its model has the type ETHERNET, so the run must
    // end as incompatible and not as a timeout.
    QTest::newRow("device is not a supply")
        << "node" << QStringList{LIGHT_A} << "image.bin" << img << QJsonArray()
        << QStringList{QStringLiteral("Status: Failed, State: Input Sanitization, Details - Incompatible device "
                                      "discovered at IP:%IP (%1-2)")
                           .arg(NODE)}
        << false;
    QTest::newRow("nobody answers")
        << "stranger" << QStringList{LIGHT_A} << "image.bin" << img << QJsonArray()
        << QStringList{QStringLiteral("Status: Timeout, State: Input Sanitization, Details - Cannot discover device "
                                      "at IP:%IP")}
        << false;
    // The supply answers, but under a number that belongs to no request. Such an answer must count
    // for nothing, hence the same timeout as for an address where nobody answers.
    QTest::newRow("discovery answer under another sequence number")
        << "supply" << QStringList{LIGHT_A} << "image.bin" << img
        << QJsonArray{QJsonObject{{"action", "wrong_seq"}, {"type", 1}, {"device", supplyIp()}}}
        << QStringList{QStringLiteral("Status: Timeout, State: Input Sanitization, Details - Cannot discover device "
                                      "at IP:%IP")}
        << false;
    // One of two targets is present, and that is not enough: the missing one is named and the run
    // fails before light A is touched.
    QTest::newRow("target not behind the supply")
        << "supply" << QStringList{LIGHT_A, QStringLiteral("7E20000000FF")} << "image.bin" << img << QJsonArray()
        << QStringList{QStringLiteral("Status: In Progress, State: Device Discovery, Details - Target device not "
                                      "discovered: 7E20000000FF"),
                       QStringLiteral("Status: Failed, State: Device Discovery, Details - Not all target devices were "
                                      "discovered")}
        << false;
    QTest::newRow("no light behind the supply")
        << "scratch" << QStringList() << "image.bin" << img << QJsonArray()
        << QStringList{QStringLiteral("Status: Failed, State: Device Discovery, Details - No devices discovered")}
        << false;
    // The supply itself is found normally and only the answers to the light discovery, type
    // 0x0207, carry a wrong number. The listed line proves that the run got that far; the shared
    // checks then require it to fail.
    QTest::newRow("light discovery answered under another sequence number")
        << "supply" << QStringList() << "image.bin" << img
        << QJsonArray{QJsonObject{{"action", "wrong_seq"}, {"type", 0x0207}, {"device", supplyIp()}}}
        << QStringList{QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover "
                                      "devices for firmware update at IP:%IP")}
        << false;
}

// Runs one row and applies the same end conditions to all of them: one false completion, no
// finished state, no closing line and no unexpected DEVICE_INFO request.
void TestPathway2Update::inputAndDiscoveryChecks()
{
    QFETCH(QString, address);
    QFETCH(QStringList, targets);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(QJsonArray, simFaults);
    QFETCH(QStringList, expected);
    QFETCH(bool, lightsAsked);

    // The table holds words in place of addresses, and they are resolved here; any other word
    // falls through to supply 0.
    const QString ip = address == QLatin1String("node") ? nodeIp()
        : address == QLatin1String("stranger")          ? testnet::strangerIp()
        : address == QLatin1String("scratch")           ? scratchIp()
                                                        : supplyIp();
    // An empty name selects a path that no row writes. Otherwise the row title becomes the file
    // name, so "empty file" gives empty_file.bin and every row has a file of its own.
    const QString file = fileName.isEmpty() ? m_dir.filePath(QStringLiteral("absent.bin"))
                                            : writeImage(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                                                             + QLatin1Char('.') + QFileInfo(fileName).suffix(),
                                                         contents);
    // The port tests put lights on this supply, so its ports are emptied here to make the row
    // without lights independent of what ran before.
    QVERIFY(m_sim.setDevice(scratchIp(), {{"ports", QJsonArray()}}));
    for (const QJsonValue &rule : simFaults)
        QVERIFY(m_sim.addFault(rule.toObject()) >= 0);

    const RunResult result =
        run([&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(ip, targets, QString(), file); });
    QString missing;
    QVERIFY2(inOrder(result.statuses, expandAll(expected, ip, file), &missing),
             qPrintable(missing + dump(result.statuses)));
    QCOMPARE(result.completions, QList<bool>{false});
    QCOMPARE(result.states.size(), 1); // started only
    for (const QString &line : result.statuses)
        QVERIFY2(!line.startsWith(QLatin1String("Status: All Devices Complete")), qPrintable(line));

    // Parameter 0x0060 is DEVICE_INFO, the first thing a light is asked after discovery, so its
    // absence shows that the run ended before that step.
    bool asked = false;
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, ip))
        asked = asked || request.pid == 0x0060;
    QCOMPARE(asked, lightsAsked);
}

// Covers the two checks made once every light has given its model: which models may share a port,
// and whether all targets are of one model. Models 0x61 and 0x62 are accepted only alone on a
// port, while model 5 may share one.
void TestPathway2Update::portAndModelChecks_data()
{
    QTest::addColumn<QJsonArray>("simPorts");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("expected"); // exactly these lines after the last Device Info line
    QTest::addColumn<bool>("passes");

    // Appends two upper-case hex digits to a fixed prefix: 0x2A gives 7E200000002A, inside the
    // serial range of the fixture model. Each row uses its own tens digit, so rows never share a
    // serial.
    const auto serial = [](int n) { return QStringLiteral("7E20000000%1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); };
    const auto l = [&](int n, int model) { return light(serial(n), model); };
    const QString tooMany = QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Too many "
                                           "devices connected on port %1:");
    // The model is printed in decimal, so 0x61 appears as 97 and 0x62 as 98 in the expected lines.
    const QString entry = QStringLiteral("Serial Number: %1, Device Model ID: %2");
    const QString prevents = QStringLiteral("Status: Failed, State: Device Config Verify, Details - One or more "
                                            "connected devices prevent firmware update on the above ports.");
    const QString verified = QStringLiteral("Status: Complete, State: Device Config Verify, Details - Verified all "
                                            "target devices are the same model");

    QTest::newRow("two lone-port models on their own ports")
        << ports({{l(0x11, 0x61)}, {l(0x12, 0x61)}}) << QStringList()
        << QStringList{verified, QStringLiteral("Status: Firmware Updating 2 Device(s)")} << true;
    // Only the light of model 0x62 is a target, yet its neighbour is listed too, because
    // everything on the port matters. The lights of a port are listed in reverse order, 0x22
    // before 0x21, and the simulator's port 1 is reported as 0.
    QTest::newRow("lone-port model shares a port")
        << ports({{l(0x21, 0x62), l(0x22, 5)}}) << QStringList{serial(0x21)}
        << QStringList{tooMany.arg(0), entry.arg(serial(0x22)).arg(5), entry.arg(serial(0x21)).arg(98), prevents}
        << false;
    QTest::newRow("three of other models share a port")
        << ports({{l(0x31, 5), l(0x32, 5), l(0x33, 5)}}) << QStringList{serial(0x32)}
        << QStringList{verified, QStringLiteral("Status: Firmware Updating 1 Device(s)")} << true;
    // The first failing port must not end the check: ports 1 and 2 are both listed before the
    // single closing failure. Port 0, with one light of model 5, is not mentioned. The targets
    // also differ in model, but the port failure ends the run before that is reported.
    QTest::newRow("two ports fail, both reported")
        << ports({{l(0x41, 5)}, {l(0x42, 0x61), l(0x43, 0x61)}, {l(0x44, 0x62), l(0x45, 7)}}) << QStringList()
        << QStringList{tooMany.arg(1), entry.arg(serial(0x43)).arg(97), entry.arg(serial(0x42)).arg(97),
                       tooMany.arg(2), entry.arg(serial(0x45)).arg(7),  entry.arg(serial(0x44)).arg(98),
                       prevents}
        << false;
    // The ports are in order here, so the run gets to the comparison of models. The message names
    // one light of each model: 0x51 stands for model 5 and 0x53 for model 7, while 0x52 is not
    // listed.
    QTest::newRow("targets of two models")
        << ports({{l(0x51, 5), l(0x52, 5)}, {l(0x53, 7)}}) << QStringList{serial(0x51), serial(0x52), serial(0x53)}
        << QStringList{QStringLiteral("Status: In Progress, State: Device Config Verify, Details - Target devices "
                                      "are not the same model: %1(ID=5), %2(ID=7)")
                           .arg(serial(0x51), serial(0x53)),
                       QStringLiteral("Status: Failed, State: Device Config Verify, Details - Target devices are not "
                                      "all the same model")}
        << false;
    // The light of model 7 is neither a target nor alone-only, so it must not stop the update of
    // the two others.
    QTest::newRow("a light of another model that is no target")
        << ports({{l(0x61, 5), l(0x62, 5)}, {l(0x63, 7)}}) << QStringList{serial(0x61), serial(0x62)}
        << QStringList{verified, QStringLiteral("Status: Firmware Updating 2 Device(s)")} << true;
}

// Compares exactly what is reported after the models have been read, and makes sure that reading
// them was all that reached the lights.
void TestPathway2Update::portAndModelChecks()
{
    QFETCH(QJsonArray, simPorts);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, expected);
    QFETCH(bool, passes);

    QVERIFY(m_sim.setDevice(scratchIp(), {{"ports", simPorts}}));
    const QString file = writeImage(QStringLiteral("checks.bin"), image());
    // A run that passes the checks is stopped right there.
    const RunResult result = run(
        [&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(scratchIp(), targets, QString(), file); },
        [](Pathway2FirmwareUpdateInterface &method, const QString &text) {
            // The hook runs inside the emitting call, as everything is in one thread, so abort()
            // takes effect before the first light is updated. Runs that fail the checks never
            // report this line.
            if (text.startsWith(QLatin1String("Status: Firmware Updating")))
                method.abort();
        });

    // The number of Device Info lines depends on the row, so the comparison starts after the last
    // one found. Without any such line the value stays -1, which is caught before it is used as a
    // position.
    qsizetype lastInfo = -1;
    for (qsizetype i = 0; i < result.statuses.size(); ++i) {
        if (result.statuses.at(i).startsWith(QLatin1String("Status: In Progress, State: Device Info,")))
            lastInfo = i;
    }
    QVERIFY2(lastInfo >= 0, qPrintable(dump(result.statuses)));
    QCOMPARE(result.statuses.mid(lastInfo + 1), expected);
    // Stopped or failed before any fixture was touched: never a success.
    QCOMPARE(result.completions, QList<bool>{false});
    // DEVICE_INFO only reads; any other parameter here would mean that an update step went out
    // although the run had failed or been stopped.
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, scratchIp()))
        QVERIFY2(request.pid == 0x0060, qPrintable(QString::number(request.pid, 16)));
    Q_UNUSED(passes);
}

// An answer to the light discovery must come from the supply that was asked. The forged one has
// the right sequence number and the right port, so its sender address is all that tells it apart.
void TestPathway2Update::strangerLightNeverBecomesTarget()
{
    // The supply's light answers come late; meanwhile the stranger answers
    // the light discovery with a light of its own, under the right number.
    QVERIFY(m_sim.addFault({{"action", "delay"}, {"type", 0x0207}, {"device", supplyIp()}, {"delay_ms", 300}}) >= 0);
    const QString file = writeImage(QStringLiteral("stranger.bin"), image());
    const QString fake = QStringLiteral("7E2000000099");
    // Set by the timer callback inside the run. The callback may hold references to locals of this
    // function because run() returns only after the completion or its time limit.
    bool injected = false;

    const RunResult result =
        run([&](Pathway2FirmwareUpdateInterface &method) { method.updateFirmware(supplyIp(), false, file); },
            [&](Pathway2FirmwareUpdateInterface &, const QString &text) {
                // This line announces the light discovery, so the scan whose number and port are
                // needed is about to be sent. All other lines are ignored.
                if (!text.contains(QLatin1String("Discover devices for firmware update")))
                    return;
                // After the slot that sent the blink scan has returned.
                QTimer::singleShot(0, [&] {
                    // Starts as true, so a call that leaves it untouched counts as a timeout and
                    // nothing is injected.
                    bool timedOut = true;
                    const QList<testnet::SimRecord> scans =
                        m_sim.waitFor({{"since", m_since}, {"type", 0x0207}, {"dst", supplyIp()}}, 1, 2000, &timedOut);
                    if (timedOut || scans.isEmpty())
                        return;
                    const testnet::SimRecord &scan = scans.first();
                    // Vexa header: magic, version 1, type 0x0208, the scan's sequence number;
                    // one page: one entry, no more; port 3, type 4 (RDM), 6 bytes; serial u32 + u16.
                    QByteArray reply = QByteArray::fromHex("0401dc4a01000802");
                    // Reserves bytes 8 to 11 of the 12-byte header, which the next line fills with
                    // the scan's sequence number in little-endian order.
                    reply += QByteArray(4, '\0');
                    qToLittleEndian<quint32>(scan.seq, reply.data() + 8);
                    // The serial is little-endian in two parts: 99 00 00 00 is 0x00000099 and 20
                    // 7e is 0x7E20, together 7E2000000099, the serial held in `fake`.
                    reply += QByteArray::fromHex("01000000"
                                                 "03040600"
                                                 "99000000207e");
                    injected = m_sim.send(testnet::strangerIp(), 6038, testnet::localIp(), scan.sport, reply);
                });
            });
    // Without this check the test would also pass when no forged answer had been sent at all.
    QVERIFY(injected);
    QCOMPARE(result.completions, QList<bool>{true});
    // The supply's own answers, 300 ms late, still fall within the 600 ms discovery window, so
    // both real lights have to be found and updated.
    QCOMPARE(result.states.value(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A, LIGHT_B}}));
    for (const QString &line : result.statuses)
        QVERIFY2(!line.contains(fake), qPrintable(line));
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, supplyIp()))
        QVERIFY(request.destinationUid != fake);
}

// Shows that the unlock value is taken from the settings when an entry exists. Both sides have to
// change together, since the fixtures count an unlock with any other value as bad.
void TestPathway2Update::unlockValueFromSettings()
{
    // The fixtures of this installation expect 0x3C; the settings say so.
    QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "pathway2_unlock_code"}, {"value", "3C"}}));
    // Stored before run() creates the update object, so the entry is in place at whatever point it
    // is read. prepare() has moved the settings store into the test directory, so the user's own
    // settings are not touched.
    QSettings().setValue(QStringLiteral("device_keys/pathway2_unlock_code"), QStringLiteral("3C"));
    const QString file = writeImage(QStringLiteral("unlock.bin"), image());

    const RunResult result = run([&](Pathway2FirmwareUpdateInterface &method) {
        method.updateFirmware(supplyIp(), {LIGHT_A}, QString(), file);
    });
    // Settings and simulator are put back before the results are compared, because a failing
    // QCOMPARE leaves the function at once and later tests would then run with the changed value.
    QSettings().remove(QStringLiteral("device_keys"));
    QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "pathway2_unlock_code"}, {"value", "A5"}}));

    QCOMPARE(result.completions, QList<bool>{true});
    QCOMPARE(fixtureState(m_sim, LIGHT_A).value("unlocks").toInt(), 1);
    QCOMPARE(fixtureState(m_sim, LIGHT_A).value("bad_unlocks").toInt(), 0);
    // Collects the unlock data from the wire, which proves that exactly one unlock was sent and
    // that it held the single byte 0x3c.
    QList<QByteArray> unlocks;
    for (const RdmRequest &request : rdmRequests(m_sim, m_since, supplyIp())) {
        if (request.pid == 0xA000)
            unlocks << request.data;
    }
    QCOMPARE(unlocks, QList<QByteArray>{QByteArray::fromHex("3c")});
}

// Uses runOn() with one object, where run() would create a new one for each update, so anything
// left over from the first run would show in the second.
void TestPathway2Update::oneObjectRunsTwice()
{
    // The second run of one object counts its time-outs once each.
    const QString file = writeImage(QStringLiteral("twice.bin"), image());
    Pathway2FirmwareUpdateInterface method;
    const RunResult first = runOn(
        method, [&](Pathway2FirmwareUpdateInterface &m) { m.updateFirmware(supplyIp(), {LIGHT_A}, QString(), file); });
    QCOMPARE(first.completions, QList<bool>{true});

    // init() does not run between the two updates, so the fixtures are put back to their old
    // version here.
    QVERIFY(resetSimulator(m_sim));
    // The light stays silent for the first two version requests and answers the third. The rule is
    // then used up, so the version read after the reset is answered normally.
    QVERIFY(m_sim.addFault(fault({{"pid", 0x00C0}, {"serial", "0x" + LIGHT_A}, {"response", "silence"}, {"times", 2}}))
            >= 0);
    const RunResult second = runOn(
        method, [&](Pathway2FirmwareUpdateInterface &m) { m.updateFirmware(supplyIp(), {LIGHT_A}, QString(), file); });
    const QString ipSerial = QStringLiteral("IP:%1 Serial:%2").arg(supplyIp(), LIGHT_A);
    QStringList timeouts;
    for (const QString &line : second.statuses) {
        if (line.startsWith(QLatin1String("Status: Timeout")))
            timeouts << line;
    }
    // Two silences must give exactly the lines Tries:1 and Tries:2. A timeout handled twice, or a
    // counter kept from the first run, would add lines or shift the numbers.
    QCOMPARE(
        timeouts,
        (QStringList{
            QStringLiteral("Status: Timeout - Retrying, State: Firmware Version, Details - %1 Tries:1").arg(ipSerial),
            QStringLiteral("Status: Timeout - Retrying, State: Firmware Version, Details - %1 Tries:2")
                .arg(ipSerial)}));
    QCOMPARE(second.completions, QList<bool>{true});
    QCOMPARE(second.states.value(1), (QPair<int, QStringList>{State::FIRMWARE_UPDATE_FINISHED, {LIGHT_A}}));
}

void TestPathway2Update::runsInAWorkerThread()
{
    // As the command-line tool runs it: the object in a worker thread, the
    // read interface and the sockets in theirs, signals queued to this thread.
    const QString file = writeImage(QStringLiteral("worker.bin"), image());
    QThread worker;
    worker.start();
    QObject context;
    // An object that lives in the worker thread makes invokeMethod() run the lambdas there.
    // Without this move the blocking call would wait for its own thread and deadlock.
    context.moveToThread(&worker);
    QObject receiver;
    QStringList statuses;
    QList<bool> completions;
    std::unique_ptr<Pathway2FirmwareUpdateInterface> method;
    // Blocks until the object is created, connected and started, so the locals captured by
    // reference are not used from two threads at once. The update then continues in the worker's
    // event loop.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            method = std::make_unique<Pathway2FirmwareUpdateInterface>();
            // The receiver lives in the test thread, so the signals arrive queued and the two
            // lists are changed only in this thread.
            connect(method.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &receiver,
                    [&](const QString &text) { statuses << text; });
            connect(method.get(), &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, &receiver,
                    [&](bool success) { completions << success; });
            method->updateFirmware(supplyIp(), {LIGHT_B}, QString(), file);
        },
        Qt::BlockingQueuedConnection);
    // Spins this thread's event loop while waiting; without that, the queued signals would never
    // be delivered.
    QVERIFY(QTest::qWaitFor([&] { return !completions.isEmpty(); }, 60000));
    // The object is destroyed in the thread it lives in, as Qt requires of objects with timers or
    // pending events, and before that thread's event loop ends.
    QMetaObject::invokeMethod(
        &context, [&] { method.reset(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    QVERIFY(worker.wait(5000));

    QCOMPARE(completions, QList<bool>{true});
    // Queued signals reach one receiver in the order they were emitted, so once the completion is
    // in, the last status is the summary line.
    QCOMPARE(statuses.last(), QStringLiteral("Serial: %1, Firmware Version: 2.0.1").arg(LIGHT_B));
    QVERIFY(fixtureState(m_sim, LIGHT_B).value("updated").toBool());
    QVERIFY(!fixtureState(m_sim, LIGHT_A).value("updated").toBool());
}

// An object that was never started has to stay silent: neither abort() nor updateFirmwareMulti()
// may emit a signal, change the status text or send a request to the supply.
void TestPathway2Update::nothingWithoutARun()
{
    const std::unique_ptr<VexaFirmwareUpdateInterface> made =
        VexaFirmwareUpdateInterface::create(FirmwareUpdateType::PATHWAY2);
    // The factory returns the base type, so the cast checks that PATHWAY2 really yields this
    // class; a null result fails here as well.
    QVERIFY(qobject_cast<Pathway2FirmwareUpdateInterface *>(made.get()));

    Pathway2FirmwareUpdateInterface method;
    QSignalSpy status(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy complete(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete);
    QSignalSpy state(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState);
    QCOMPARE(method.status(), QStringLiteral("Not Started"));
    method.abort();
    method.updateFirmwareMulti({{supplyIp(), LIGHT_A}}, writeImage(QStringLiteral("multi.bin"), image()));
    // Gives work that was only queued or put on a timer a chance to show itself before the
    // counters are read.
    QTest::qWait(200);
    QCOMPARE(status.count(), 0);
    QCOMPARE(complete.count(), 0);
    QCOMPARE(state.count(), 0);
    QCOMPARE(method.status(), QStringLiteral("Not Started"));
    QVERIFY(rdmRequests(m_sim, m_since, supplyIp()).isEmpty());
}

// Uses a QCoreApplication, as no test needs a window system. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPathway2Update)
#include "tst_pathway2update.moc"
