// The ZQDMX secure update against the simulated DMX fixtures behind a node
// (tools/vexasim/devices_zqdmx.py): the whole sequence, the input checks,
// the SFT checks and every fault that ends or narrows a run.

#include "FirmwareTestHelpers.h"

#include "access/VexaReadInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"
#include "firmware/ZQDMXSecureFirmwareUpdateInterface.h"
#include "network/NetworkManager.h"
#include "protocol/VexaDeviceKeys.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using State = VexaFirmwareUpdateInterface::FirmwareUpdateState;

namespace {

// The factor is process-wide state in TimeScale. initTestCase() sets it before the first run, and
// longestSilentWait() changes it and must put it back. The real-time limits passed to runUpdate()
// are plain milliseconds and are not scaled by it.
constexpr double TIME_SCALE = 0.05; // 30 s reply windows become 1.5 s

// Nodes of the simulator (SIM_ARGS in CMakeLists.txt), in address order.
const QString HXU_IP = QStringLiteral("198.51.100.2"); // PDS-150e 00150001
const QString RDM_HXU_IP = QStringLiteral("198.51.100.3"); // RVR Supply 8 5A5108000001
const QString ETHERNET_IP = QStringLiteral("198.51.100.4"); // Vexa Node 4 5A5103000001

// Models written at test time: an Intel HEX fixture (SFT 257, 1000-byte
// image in 256-byte pages, SFT word at 0x10, build word at 0x20), a UU
// fixture (SFT 300) and a HEX fixture whose profile names no SFT number.
const QString HEX_A = QStringLiteral("7F140001");
// init() puts HEX_A and HEX_B on HXU_IP before each test, so a test that names one of them as its
// target has the other as an untouched neighbour.
const QString HEX_B = QStringLiteral("7F140002");
const QString HEX_C = QStringLiteral("7F140003");
// Lies inside the serial range of the HEX model, so the dictionary knows its type, but no test
// puts a fixture with this serial on a node. That is what makes it a target that cannot be
// discovered.
const QString HEX_MISSING = QStringLiteral("7F140009");
// Also inside the HEX model's range, so a forged page with this serial would pass for a real
// fixture. Only the checks on the sender and the sequence number can keep it out of a run.
const QString FORGED = QStringLiteral("7F1400EE");
const QString UU_A = QStringLiteral("7F150001");
const QString UU_B = QStringLiteral("7F150002");
const QString NO_PROFILE = QStringLiteral("7F160001");
// The serial of the node at HXU_IP itself, used in a target list as a device that is not a
// fixture.
const QString SUPPLY = QStringLiteral("00150001");
constexpr quint16 HEX_SFT = 257;
constexpr quint16 UU_SFT = 300;
constexpr quint16 OLD_BUILD = 11;
constexpr quint16 NEW_BUILD = 12;

// WordCount, Location and VersionLocation are hexadecimal text: "3E8" is 1000 words, "10" is
// offset 16 and "20" offset 32. They must agree with hexImage(), which puts the SFT and build
// words at those offsets; initTestCase() checks that the count is read as 1000.
const QByteArray MODELS[] = {
    R"({"DeviceName": "ZQ Test Fixture", "DeviceType": "FIXTURE",
        "SerialNumberRanges": [{"start": "7F140000", "end": "7F1400FF"}],
        "MemoryMap": [{"name": "FIRMWARE_VERSION", "address": [16, 17], "readOnly": true,
                       "userConfigurable": false, "category": "information"}],
        "Firmware": {"UpdateType": "ZQDMX", "FileType": "HEX", "Number": 257, "WordSize": 1,
                     "WordCount": "3E8", "PageSize": 256, "Location": "10", "VersionLocation": "20"}})",
    R"({"DeviceName": "ZQ Test Fixture UU", "DeviceType": "FIXTURE",
        "SerialNumberRanges": [{"start": "7F150000", "end": "7F1500FF"}],
        "MemoryMap": [{"name": "FIRMWARE_VERSION", "address": [16, 17], "readOnly": true,
                       "userConfigurable": false, "category": "information"}],
        "Firmware": {"UpdateType": "ZQDMX", "FileType": "UU", "Number": 300}})",
    R"({"DeviceName": "ZQ Test Fixture Without SFT", "DeviceType": "FIXTURE",
        "SerialNumberRanges": [{"start": "7F160000", "end": "7F1600FF"}],
        "MemoryMap": [{"name": "FIRMWARE_VERSION", "address": [16, 17], "readOnly": true,
                       "userConfigurable": false, "category": "information"}],
        "Firmware": {"UpdateType": "ZQDMX", "FileType": "HEX", "WordSize": 1,
                     "WordCount": "3E8", "PageSize": 256, "Location": "10", "VersionLocation": "20"}})",
};

// A simulated fixture: SFT number and variant at 2 and 3, version at 16/17.
QJsonObject fixture(const QString &serial, int sftNumber, int sftVariant, const QJsonObject &zqdmx = {})
{
    // These defaults match the models: the version is reported at addresses 16 and 17 and the
    // build word sits at 0x20 of the image. The loop below inserts the caller's keys over them, so
    // a test can add a fault such as "reject_page" or replace a default.
    QJsonObject conf{{"version_addresses", QJsonArray{16, 17}}, {"version_offset", 0x20}, {"page_size", 256}};
    for (auto it = zqdmx.begin(); it != zqdmx.end(); ++it)
        conf.insert(it.key(), it.value());
    // The SFT identity is split over two bytes, variant * 256 + number: SFT 257 is number 1 with
    // variant 1, and SFT 300 is number 44 with variant 1. The version starts as OLD_BUILD, high
    // byte first, so 11 is stored as 0 at address 16 and 11 at address 17.
    return {
        {"kind", "serial"},
        {"serial", QStringLiteral("0x") + serial},
        {"memory", QJsonObject{{"2", sftNumber}, {"3", sftVariant}, {"16", OLD_BUILD >> 8}, {"17", OLD_BUILD & 0xFF}}},
        {"zqdmx", conf}};
}

// The image bytes of an Intel HEX file: SFT number at 0x10, build at 0x20.
QByteArray hexImage(int size, quint16 sft, quint16 build)
{
    // The counting pattern is laid down first and the two words are written over it, so the order
    // matters. Both words are low byte first: SFT 258 becomes 02 01 and build 12 becomes 0C 00.
    // The size must be at least 0x22 bytes for the last word to fit.
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    image[0x10] = static_cast<char>(sft & 0xFF);
    image[0x11] = static_cast<char>(sft >> 8);
    image[0x20] = static_cast<char>(build & 0xFF);
    image[0x21] = static_cast<char>(build >> 8);
    return image;
}

QByteArray hexFile(const QByteArray &image)
{
    QByteArray file;
    // mid() returns a shorter piece at the end, so the last record may carry fewer than 16 bytes:
    // 1000 bytes give 62 full records and one of 8. The address field has 16 bits and no
    // extended-address record is written, which limits an image to 64 KiB.
    for (int at = 0; at < image.size(); at += 16)
        file += FirmwareTest::hexRecord(0, static_cast<quint16>(at), image.mid(at, 16)) + '\n';
    return file + ":00000001FF\n";
}

void putBE(QByteArray &data, int offset, quint32 value, int width)
{
    // The highest byte goes first: for value 300 (0x012C) and width 2, i = 0 shifts by 8 and
    // stores 01, then i = 1 shifts by 0 and stores 2C. The target must already hold offset + width
    // bytes, because nothing is appended here.
    for (int i = 0; i < width; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

// A ".uu" image: the tagged header (SFT at 64, PU length at 163, software
// version at 193, image size at 202) and a body, `size` bytes in all.
QByteArray uuFile(int size, quint16 sft, quint16 build)
{
    // Three of the fields are a tag byte, a 4-byte length and the value; the one at 202 has the
    // tag directly followed by its 4-byte value. That last field ends at 206, so the body starts
    // at 207 and both size fields hold size - 207, which is 493 for a 700-byte file. A size of 207
    // or less leaves no body.
    QByteArray data(size, '\0');
    for (int i = 207; i < size; ++i)
        data[i] = static_cast<char>((i * 5 + 1) & 0xFF);
    data[64] = 0x06;
    putBE(data, 65, 4, 4);
    putBE(data, 69, 0, 2); // variant
    putBE(data, 71, sft, 2);
    data[163] = 0x20;
    putBE(data, 164, 4, 4);
    putBE(data, 168, static_cast<quint32>(size - 207), 4);
    data[193] = 0x24;
    putBE(data, 194, 4, 4);
    // The build is the low half of a 32-bit version word: build 12 is written as 0x0001000C. A run
    // is expected to compare only the 12 with what the fixture reports.
    putBE(data, 198, 0x00010000u | build, 4);
    data[202] = 0x2F;
    putBE(data, 203, static_cast<quint32>(size - 207), 4);
    return data;
}

// One signal as it arrived. The text is used by Status, Started and Finished, and success has a
// meaning for Complete alone; it stays false for the other kinds.
struct Event
{
    enum Kind {
        Status,
        Started,
        Finished,
        Complete
    } kind;
    QString text; // status text, or the serials joined by ","
    bool success = false;
};

// Everything one run reported, in order.
struct Run
{
    // Signals of different kinds share one list, because the tests check their order against each
    // other, such as Finished directly before the verification text. The helpers below filter it
    // into copies and leave the list as it is.
    QList<Event> events;

    QStringList statuses() const
    {
        QStringList out;
        for (const Event &e : events) {
            if (e.kind == Event::Status)
                out << e.text;
        }
        return out;
    }
    QList<bool> completions() const
    {
        QList<bool> out;
        for (const Event &e : events) {
            if (e.kind == Event::Complete)
                out << e.success;
        }
        return out;
    }
    QStringList finished() const
    {
        QStringList out;
        for (const Event &e : events) {
            if (e.kind == Event::Finished)
                out << e.text;
        }
        return out;
    }
    // A null text, the default, matches the first event of that kind whatever it carries. With a
    // text given, the match is exact. The result is -1 when nothing matches, which
    // sameObjectRunsAgain() uses to show that a refused start was not announced.
    int indexOf(Event::Kind kind, const QString &text = QString()) const
    {
        for (int i = 0; i < events.size(); ++i) {
            if (events.at(i).kind == kind && (text.isNull() || events.at(i).text == text))
                return i;
        }
        return -1;
    }
    bool hasLineStartingWith(const QString &head) const
    {
        for (const QString &line : statuses()) {
            if (line.startsWith(head))
                return true;
        }
        return false;
    }
};

// The slots write to `run` by reference, so `run` must outlive the connections, which end with
// either `method` or `context`. They execute in the thread of `context`: for a method living in
// another thread the signals are queued to it, and `run` is touched by one thread only.
void record(ZQDMXSecureFirmwareUpdateInterface &method, Run &run, QObject *context)
{
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, context,
                     [&run](const QString &s) {
                         run.events.append({Event::Status, s});
                     });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete, context,
                     [&run](bool success) {
                         run.events.append({Event::Complete, QString(), success});
                     });
    QObject::connect(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState, context,
                     [&run](State state, const QStringList &serials) {
                         // Any state other than FIRMWARE_UPDATE_STARTED is filed as Finished, so a
                         // new value in the state enum would show up in finished() until it gets a
                         // kind of its own here.
                         run.events.append({state == State::FIRMWARE_UPDATE_STARTED ? Event::Started : Event::Finished,
                                            serials.join(QLatin1Char(','))});
                     });
}

// Runs one update to its completion and returns what it reported. `start` is called after the
// signals are connected, so even what is emitted inside updateFirmware() is recorded. Pass `reuse`
// to run on an existing object; otherwise a fresh one lives just for this call.
Run runUpdate(const std::function<void(ZQDMXSecureFirmwareUpdateInterface &)> &start, int timeoutMs = 180000,
              ZQDMXSecureFirmwareUpdateInterface *reuse = nullptr)
{
    Run run;
    std::unique_ptr<ZQDMXSecureFirmwareUpdateInterface> own;
    ZQDMXSecureFirmwareUpdateInterface *method = reuse;
    if (!method) {
        own = std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
        method = own.get();
    }
    // Declared after `run` and `own`, so it is destroyed before them and cuts the connections
    // first. With `reuse` the method lives on, and without this a later run would still write into
    // the Run of an earlier one.
    QObject context;
    record(*method, run, &context);
    start(*method);
    // The wait keeps the event loop going, which the timers and sockets of the update need. A
    // timeout gives no more than a warning here: completions() is then empty, and the comparison
    // in the calling test is what fails.
    if (!QTest::qWaitFor([&] { return !run.completions().isEmpty(); }, timeoutMs))
        qWarning("update run did not complete in time");
    QTest::qWait(100); // nothing may follow the completion
    return run;
}

// The closing status line of a run. It is the same for success, failure and abort, so it says
// nothing about the result; that is in the completion signal.
QString endLine(const QString &ip)
{
    return QStringLiteral("Status: Finished or Terminated, State: End state, Details - Update finished for HXU: %1")
        .arg(ip);
}

// Status lines of one fixture's SFT check, matched on the device.
QStringList fixtureLines(const QString &serial, const QString &file, quint16 sft)
{
    // The validation text has the serial in lower case while its neighbours keep it as given.
    // arg() fills the lowest marker left, in each place it occurs, so one number serves both "%2";
    // the file comes last, so that a "%" in its path is not taken for a marker.
    QStringList lines{
        QStringLiteral("Status: Success, State: SFT query, Details - SFT values collected for Serial: %1").arg(serial),
        QStringLiteral("Status: In Progress, State: Validation, Details - SFT number queried from device match. %1 "
                       "(%2) vs %3 (%2)")
            .arg(serial.toLower())
            .arg(sft)
            .arg(file),
        QStringLiteral("Status: Preparation for fixture with serial number %1 finished or terminated").arg(serial),
    };
    return lines;
}

QStringList updateLines(const QString &serial, int parts)
{
    // The double space in "for  Serial" belongs to the expected text. Tests also use single
    // entries of this list: first() shows that the update of a serial began, and last(), the
    // verification line, that it went through.
    QStringList lines{
        QStringLiteral(
            "Status: Success, State: Advanced Mode Entry, Details - going to Advanced Write Mode for Serial: %1")
            .arg(serial),
        QStringLiteral("Status: Success, State: Advanced Write Mode, Details - going to save mode for  Serial: %1")
            .arg(serial),
        QStringLiteral(
            "Status: Success, State: Advanced Save Mode, Details - going to enter bootloader mode for  Serial: %1")
            .arg(serial),
    };
    // Parts count from 1 in the status text, while the simulator's "page_order" counts from 0. The
    // number of parts is the image size divided by 256 and rounded up: 4 for 1000 bytes and 3 for
    // 700.
    for (int i = 1; i <= parts; ++i)
        lines << QStringLiteral("Status: Sending part %1 of %2, State: Bootloader Write Mode").arg(i).arg(parts);
    lines << QStringLiteral("Status: Finished, State: Bootloader Write Mode")
          << QStringLiteral("Status: Success, State: Bootloader Done Mode for serial: %1").arg(serial)
          << QStringLiteral("Status: Success, State: Post update verification, Details - SFT version check completed "
                            "successfully SN: %1")
                 .arg(serial);
    return lines;
}

// setFixtures() puts the fixtures on the node's port 1, and the status text reports that one as
// "Port: 0".
QString lightsLine(const QString &ip, const QString &serial, const QString &name)
{
    return QStringLiteral("Status: In Progress, State: Device Discovery, Details - Lights discovered at IP: %1 Serial: "
                          "%2 Port: 0 DeviceName: %3")
        .arg(ip, serial, name);
}

// Start codes (datagram offset 20) of the DMX-out frames in `records`.
QList<int> startCodes(const QList<testnet::SimRecord> &records)
{
    // Offset 20 is the 12-byte packet header plus 8 bytes ahead of the DMX data. Records too short
    // to hold a start code are skipped. The cast to quint8 matters where char is signed: 0x8B
    // would otherwise end up in the list as a negative number.
    QList<int> out;
    for (const testnet::SimRecord &r : records) {
        if (r.type == 0x0101 && r.data.size() > 20)
            out << static_cast<quint8>(r.data.at(20));
    }
    return out;
}

QList<int> expectedStartCodes(int fixtures, int parts)
{
    // Ten frames lead up to the pages, then comes one per part and a closing one: 15 frames for a
    // fixture with 4 parts, 30 for two such fixtures. Init, pages and closing frame share start
    // code 0x66, and 0x83 occurs once per fixture, which faults() uses for counting.
    QList<int> out;
    for (int f = 0; f < fixtures; ++f) {
        out << 0x7A << 0x7A << 0x7A << 0x7A << 0x7A << 0x8B << 0x8B << 0x83 << 0x82 << 0x66;
        for (int p = 0; p < parts; ++p)
            out << 0x66;
        out << 0x66;
    }
    return out;
}

// Removes the stored device keys, so that a run falls back to its default bootloader request.
// init() calls it before each test, because bootloaderRequestComesFromSettings() stores a pattern
// of its own that would make the fixtures refuse later runs.
void useCleanSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    // The organization and application names select the store that a default-constructed QSettings
    // opens, so they have to be set before the object below is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_zqdmxupdate"));
    QSettings settings;
    settings.remove(VexaDeviceKeys::SETTINGS_GROUP);
    settings.sync();
}

// A Qt message handler is a plain function without a context pointer, so the captured messages and
// the handler to pass them on to have to be globals.
QStringList s_messages;
QtMessageHandler s_previousHandler = nullptr;

void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_messages << message;
    // Messages are passed on, so they still reach the test's output while they are being
    // collected. The pointer is null until qInstallMessageHandler() has returned the earlier
    // handler, and a message could arrive before that.
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

// Each test, and each row of a data-driven one, runs between init() and cleanup(). The simulator
// outlives them all, so init() brings its keys, faults and the fixtures of HXU_IP back to a known
// state; a test using another node has to set the fixtures there itself.
class TestZQDMXUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void updatesOneFixture();
    void updatesTwoTargetsInTurn();
    void updatesEveryFixtureFoundWithUU();
    void inputChecks_data();
    void inputChecks();
    void faults_data();
    void faults();
    void forgedLightsAreNotTargets_data();
    void forgedLightsAreNotTargets();
    void bootloaderRequestComesFromSettings();
    void abortEndsTheRun();
    void sameObjectRunsAgain();
    void runsInAWorkerThread_data();
    void runsInAWorkerThread();
    void versionAndIdentityTexts_data();
    void versionAndIdentityTexts();
    void multiDoesNothing();
    void longestSilentWait();

private:
    void setFixtures(const QString &node, const QJsonArray &fixtures);
    QJsonObject simState(const QString &serial);
    QList<testnet::SimRecord> framesTo(const QString &ip);
    QString writeFile(const QString &suffix, const QByteArray &bytes);

    testnet::SimulatorClient m_sim;
    QTemporaryDir m_dir;
    // Position in the simulator's log, taken at the end of init(). Log queries start from here, so
    // the traffic of earlier tests and of the setup is not counted.
    qint64 m_since = 0;
    // Numbers the image files, so that no test overwrites a file written by an earlier one in the
    // same directory.
    int m_files = 0;
    QString m_hexFile; // 1000-byte image, SFT 257, build 12
    // The bytes behind m_hexFile without padding. A test comparing them with what a fixture
    // received has to append the zeros of the last page itself.
    QByteArray m_hexImage;
};

void TestZQDMXUpdate::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so the program can also be run on a machine
    // without the simulator.
    if (!testnet::available())
        QSKIP("not inside the test network");
    useCleanSettings();
    QVERIFY(m_dir.isValid());
    TimeScale::setFactor(TIME_SCALE);

    QDir(m_dir.path()).mkdir(QStringLiteral("models"));
    int n = 0;
    for (const QByteArray &model : MODELS) {
        QVERIFY(!FirmwareTest::writeFile(m_dir, QStringLiteral("models/zq%1.json").arg(++n), model).isEmpty());
    }
    DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    dictionary->loadJsonData(m_dir.filePath(QStringLiteral("models")));
    // Guards the test profiles themselves: if the update type or the hexadecimal word count were
    // read differently, the runs below would fail in places that say nothing about the cause.
    QCOMPARE(dictionary->getFirmwareUpdateType(0x7F140001), FirmwareUpdateType::ZQDMX);
    QCOMPARE(dictionary->getFirmwareFileWordCount(0x7F140001), 1000u);

    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    // Stops here if the network interface was not taken over; otherwise the tests would go on and
    // fail one by one with discovery timeouts.
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    // The library's singletons live in the main thread, as in the programs.
    VexaReadInterface::getInstance();
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));

    m_hexImage = hexImage(1000, HEX_SFT, NEW_BUILD);
    m_hexFile = writeFile(QStringLiteral("hex"), hexFile(m_hexImage));
}

void TestZQDMXUpdate::init()
{
    // Faults go first, then the simulated ZQDMX state and its expected bootloader request, since a
    // test may have changed all three. The fixtures are set after the reset, and the mark is taken
    // last, so that none of this setup counts as traffic of the test.
    QVERIFY(m_sim.clearFaults());
    QVERIFY(m_sim.ok({{"cmd", "zqdmx_reset"}}));
    QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "zqdmx_bootloader_request"}, {"value", "5AB1"}}));
    useCleanSettings();
    // Number 1 and variant 1 make SFT 257 for both fixtures, the number in the HEX profile and in
    // m_hexFile, so the plain case passes its check on the device's own answer.
    setFixtures(HXU_IP, {fixture(HEX_A, 1, 1), fixture(HEX_B, 1, 1)});
    m_since = m_sim.mark();
}

void TestZQDMXUpdate::cleanup()
{
    // Checks the simulator's own error list after each test. What a simulated fixture objected to,
    // such as an init without a saved request, is kept apart in the "errors" of its state, so a
    // test may provoke that and still pass here.
    QCOMPARE(m_sim.errors(), QStringList());
}

void TestZQDMXUpdate::setFixtures(const QString &node, const QJsonArray &fixtures)
{
    // Describes the node's ports anew with a single port holding exactly these fixtures. An empty
    // array gives a node that answers but has nothing behind it, as the "no fixtures behind the
    // node" row needs.
    QVERIFY(
        m_sim.setDevice(node, {{"ports", QJsonArray{QJsonObject{{"port", 1}, {"type", 1}, {"fixtures", fixtures}}}}}));
}

QJsonObject TestZQDMXUpdate::simState(const QString &serial)
{
    // A missing key gives an empty object at each step, so a serial unknown to the simulator
    // yields an empty state, with toInt() as 0 and toArray() as empty. Check for a positive value
    // as well where that difference matters.
    return m_sim.call({{"cmd", "zqdmx_state"}}).value("zqdmx").toObject().value(serial).toObject();
}

QList<testnet::SimRecord> TestZQDMXUpdate::framesTo(const QString &ip)
{
    // Returns the DMX-out frames sent to `ip` since init(). The mark is not moved by a run, so a
    // test that makes two runs gets the frames of both in one list.
    return m_sim.log({{"since", m_since}, {"dst", ip}, {"type", 0x0101}});
}

QString TestZQDMXUpdate::writeFile(const QString &suffix, const QByteArray &bytes)
{
    // The suffix is used exactly as passed, including its case. Tests rely on that: "Uu" and "HEX"
    // check that the format is recognised in mixed and upper case.
    return FirmwareTest::writeFile(m_dir, QStringLiteral("image%1.%2").arg(++m_files).arg(suffix), bytes);
}

void TestZQDMXUpdate::updatesOneFixture()
{
    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) {
        // The serial comes with blanks and colons on purpose. Started must repeat it as typed,
        // while the status lines and Finished must carry the cleaned form 7F140001.
        m.updateFirmware(HXU_IP, QStringList{QStringLiteral(" 7F:14:00:01 ")}, QString(), m_hexFile);
    });

    // The list is compared as a whole, so a status line that is added, lost or moved fails here.
    // The node's serial 00150001 appears as 150001, without its leading zeros.
    QStringList expected{
        QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP: %1 Serial: "
                       "150001 Type: HXU")
            .arg(HXU_IP),
        QStringLiteral("Status: In Progress, State: Discover Targets Devices, Details - Discover devices for firmware "
                       "update at IP: %1")
            .arg(HXU_IP),
        lightsLine(HXU_IP, HEX_A, QStringLiteral("ZQ Test Fixture")),
        lightsLine(HXU_IP, HEX_B, QStringLiteral("ZQ Test Fixture")),
        QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete"),
    };
    expected += fixtureLines(HEX_A, m_hexFile, HEX_SFT);
    expected << QStringLiteral(
        "Status: Success, State: Bootloader Mode, Details - going to bootloader write mode for all serials");
    expected += updateLines(HEX_A, 4); // 1000 bytes in 256-byte pages
    expected << endLine(HXU_IP);
    QCOMPARE(run.statuses(), expected);

    // Started first with the list as given, finished before the success text,
    // completion once and last, true.
    QCOMPARE(run.events.first().kind, Event::Started);
    QCOMPARE(run.events.first().text, QStringLiteral(" 7F:14:00:01 "));
    QCOMPARE(run.finished(), QStringList{HEX_A});
    // Finished must sit directly before the verification text in the list, with no other event
    // between them.
    QCOMPARE(run.indexOf(Event::Finished) + 1, run.indexOf(Event::Status, updateLines(HEX_A, 4).last()));
    QCOMPARE(run.completions(), QList<bool>{true});
    QCOMPARE(run.events.last().kind, Event::Complete);

    // The frames: five advanced-mode frames, the two memory writes, save,
    // reset, bootloader init, four pages and done; nothing for the other fixture.
    const QList<testnet::SimRecord> frames = framesTo(HXU_IP);
    QCOMPARE(startCodes(frames), expectedStartCodes(1, 4));

    // Memory write of the request's first byte to address 48 of 7F140001.
    const QByteArray write48 = frames.at(5).data;
    // Bytes 8 to 11 of the header are left out of the comparison: it covers the first 8 bytes and
    // then goes on with the payload at 12.
    FW_COMPARE_BYTES(write48.left(8), QByteArray::fromHex("0401DC4A01000101")); // magic, version 1, type 0x0101
    // The checksum is one byte: the listed values add up to 0x122, and 0xAA - 0x122 is -0x78,
    // which is 0x88 in 8 bits. The serial and the address are sent high byte first.
    FW_COMPARE_BYTES(write48.mid(12),
                     QByteArray::fromHex("00000000" // temp IP
                                         "FFFFFFFF" // universe
                                         "8B" // memory write
                                         "03" // parameter code
                                         "88" // checksum: 0xAA - (03+00+30+00+01+7F+14+00+01+5A)
                                         "0030" // address 48
                                         "0001" // fixed word
                                         "7F140001" // serial
                                         "5A")); // first byte of the default request
    // Offset 24 is the low byte of the address: the start code is at 20, then come the parameter
    // code, the checksum and the two address bytes. The second write therefore goes to address 49.
    QCOMPARE(static_cast<quint8>(frames.at(6).data.at(24)), quint8(49));
    // The two memory writes carry the same sequence number, although they are separate frames with
    // different contents.
    QCOMPARE(frames.at(5).seq, frames.at(6).seq);
    QCOMPARE(frames.at(7).seq, frames.at(8).seq); // save and reset share one number

    // Bootloader init for 7F140001: header version 1, port 1, start code 0x66,
    // serial, command 1, 258 zero bytes, checksum 0xFF6B (65536 - (127+20+0+1+1)).
    const QByteArray init = frames.at(9).data;
    // After the 12-byte header come 8 bytes ahead of the DMX data, the start code, 4 bytes of
    // serial, the command, 258 zeros and 2 bytes of checksum: 8 + 1 + 4 + 1 + 258 + 2 = 274. The
    // zeros therefore start at 12 + 14 = 26.
    QCOMPARE(init.size(), qsizetype(12 + 274));
    FW_COMPARE_BYTES(init.left(8), QByteArray::fromHex("0401DC4A01000101"));
    FW_COMPARE_BYTES(init.mid(12, 14), QByteArray::fromHex("01000000FFFFFFFF667F14000101"));
    QCOMPARE(init.mid(26, 258), QByteArray(258, '\0'));
    // The checksum is 16 bits wide here and sent high byte first. It covers the serial and the
    // command but not the start code 0x66: the sum is 149, and 65536 - 149 = 65387 = 0xFF6B.
    FW_COMPARE_BYTES(init.right(2), QByteArray::fromHex("FF6B"));

    // The pages as the fixture took them: the image, the last piece of 232
    // bytes padded with zeros; every checksum right.
    const QJsonObject state = simState(HEX_A);
    QCOMPARE(state.value("errors").toArray(), QJsonArray());
    QCOMPARE(state.value("page_order").toArray(), (QJsonArray{0, 1, 2, 3}));
    QByteArray expectedImage = m_hexImage;
    // Four pages hold 1024 bytes, so 24 zeros follow the 1000 bytes of the image. The comparison
    // covers the padding too.
    expectedImage.append(1024 - expectedImage.size(), '\0');
    FW_COMPARE_BYTES(QByteArray::fromHex(state.value("image").toString().toLatin1()), expectedImage);
    QVERIFY(state.value("advanced_key_ok").toBool());
    QCOMPARE(state.value("build").toInt(), int(NEW_BUILD));
    QCOMPARE(simState(HEX_B).value("inits").toInt(), 0);
}

void TestZQDMXUpdate::updatesTwoTargetsInTurn()
{
    // A third fixture on the node is not a target: it is found and dropped.
    setFixtures(HXU_IP, {fixture(HEX_A, 1, 1), fixture(HEX_B, 1, 1), fixture(HEX_C, 1, 1)});
    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) {
        // The targets are given in reverse order to show that the run sorts them by serial and
        // does not follow the caller's list.
        m.updateFirmware(HXU_IP, QStringList{HEX_B, HEX_A}, QString(), m_hexFile);
    });

    // Both are checked first, in serial order, then updated one after the other.
    QStringList tail = fixtureLines(HEX_A, m_hexFile, HEX_SFT);
    // The "going on next" line stands only between two preparations: it follows the first fixture
    // and is absent after the last.
    tail << QStringLiteral("Status: Finished preparation for serial: %1, going on next ...").arg(HEX_A);
    tail += fixtureLines(HEX_B, m_hexFile, HEX_SFT);
    tail << QStringLiteral(
        "Status: Success, State: Bootloader Mode, Details - going to bootloader write mode for all serials");
    tail += updateLines(HEX_A, 4);
    tail += updateLines(HEX_B, 4);
    tail << endLine(HXU_IP);
    const QStringList statuses = run.statuses();
    // Compares the end of the status list alone. The discovery lines before it are covered in full
    // by updatesOneFixture().
    QCOMPARE(statuses.mid(statuses.size() - tail.size()), tail);
    QCOMPARE(run.finished(), (QStringList{HEX_A, HEX_B}));
    QCOMPARE(run.completions(), QList<bool>{true});
    QCOMPARE(startCodes(framesTo(HXU_IP)), expectedStartCodes(2, 4));
    QCOMPARE(simState(HEX_A).value("build").toInt(), int(NEW_BUILD));
    QCOMPARE(simState(HEX_B).value("build").toInt(), int(NEW_BUILD));
    QVERIFY(statuses.contains(lightsLine(HXU_IP, HEX_C, QStringLiteral("ZQ Test Fixture"))));
    // HEX_C shows up in the discovery lines but must not be queried: a fixture that is not a
    // target is dropped before the SFT check, not after it.
    QVERIFY(!statuses.contains(
        QStringLiteral("Status: Success, State: SFT query, Details - SFT values collected for Serial: %1").arg(HEX_C)));
    QCOMPARE(simState(HEX_C).value("inits").toInt(), 0);
}

void TestZQDMXUpdate::updatesEveryFixtureFoundWithUU()
{
    // No serial numbers: every FIXTURE behind the node is a target; a UU
    // image goes in 256-byte parts whatever its reader's page size.
    setFixtures(RDM_HXU_IP, {fixture(UU_B, UU_SFT & 0xFF, UU_SFT >> 8), fixture(UU_A, UU_SFT & 0xFF, UU_SFT >> 8)});
    const QByteArray image = uuFile(700, UU_SFT, NEW_BUILD);
    // The mixed-case suffix must still be recognised as a UU image.
    const QString path = writeFile(QStringLiteral("Uu"), image);

    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) { m.updateFirmware(RDM_HXU_IP, true, path); });
    QCOMPARE(run.statuses().first(),
             QStringLiteral("Status: Complete, State: Input Sanitation, Details - Valid device discovered at IP: %1 "
                            "Serial: 5A5108000001 Type: HXU")
                 .arg(RDM_HXU_IP));
    // The end of the first update and the start of the second are enough here; the finished list
    // and the frame sequence below settle the rest.
    QVERIFY(run.statuses().contains(updateLines(UU_A, 3).last()));
    QVERIFY(run.statuses().contains(updateLines(UU_B, 3).first()));
    QCOMPARE(run.events.first().text, QString()); // started with the empty list
    QCOMPARE(run.finished(), (QStringList{UU_A, UU_B}));
    QCOMPARE(run.completions(), QList<bool>{true});
    QCOMPARE(startCodes(framesTo(RDM_HXU_IP)), expectedStartCodes(2, 3));
    QByteArray expectedImage = image;
    // 700 bytes need three parts, 256 + 256 + 188, so the last one is filled up with 68 zeros to
    // reach 768. The file goes out whole, header included.
    expectedImage.append(768 - image.size(), '\0');
    FW_COMPARE_BYTES(QByteArray::fromHex(simState(UU_A).value("image").toString().toLatin1()), expectedImage);
}

void TestZQDMXUpdate::inputChecks_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QString>("failure");

    const QByteArray goodHex = hexFile(hexImage(1000, HEX_SFT, NEW_BUILD));
    QByteArray badHex = goodHex;
    // Position 40 is the last data digit of the first record: a colon, 8 digits of length, address
    // and type, then 32 data digits. The 16th byte is 15 * 7 + 3 = 108 = 0x6C, so its 'C' becomes
    // 'A'. The character stays a valid hex digit, and just the checksum no longer fits.
    badHex[40] = badHex.at(40) == 'A' ? 'B' : 'A'; // breaks the first record's checksum
    const QString unsupported =
        QStringLiteral("Status: Failed, State: Input Sanitation, Details - File format is unsupported File: %1");
    const QString notValid =
        QStringLiteral("Status: Failed, State: Input Sanitation, Details - File format is not valid for device: %1");
    // Spelled "Sanitization" here and "Sanitation" in the two texts above. The lines are compared
    // exactly, so the difference has to stay as long as the update reports it that way.
    const QString integrity =
        QStringLiteral("Status: Failed, State: Input Sanitization, Details - File integrity check failed, File: %1");

    // The content is a good HEX image, so the suffix alone decides the refusal.
    QTest::newRow("bin suffix") << "bin" << goodHex << QStringList() << unsupported;
    // The image carries the SFT number of the HEX model, so nothing but the file format speaks
    // against it.
    QTest::newRow("uu for a hex model") << "uu" << uuFile(700, HEX_SFT, NEW_BUILD) << QStringList{HEX_A} << notValid;
    // The upper-case suffix is accepted as a HEX file, since the failure reported is the mismatch
    // with the model and not an unsupported format.
    QTest::newRow("hex for a uu model") << "HEX" << goodHex << QStringList{UU_A} << notValid;
    QTest::newRow("damaged hex") << "hex" << badHex << QStringList{HEX_A} << integrity;
    // The same file passes when a serial is given. A HEX image can be checked only against a
    // target's profile, while a UU image may be started with an empty list.
    QTest::newRow("hex without serials") << "hex" << goodHex << QStringList() << integrity;
    // 100 bytes end before the fields at 163, 193 and 202 that a UU header needs.
    QTest::newRow("short uu") << "uu" << QByteArray(100, '\x06') << QStringList() << integrity;
}

void TestZQDMXUpdate::inputChecks()
{
    QFETCH(QString, suffix);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, serials);
    QFETCH(QString, failure);
    const QString path = writeFile(suffix, content);

    const Run run =
        runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) { m.updateFirmware(HXU_IP, serials, QString(), path); });
    // A refused input gives exactly two lines, the reason and the end line. Started still comes
    // first and a false completion still follows, so a caller sees the same frame of signals as
    // for a real run.
    QCOMPARE(run.statuses(), (QStringList{failure.arg(path), endLine(HXU_IP)}));
    QCOMPARE(run.events.first().kind, Event::Started);
    QCOMPARE(run.completions(), QList<bool>{false});
    // The query has no packet type, so it also proves that not even a node discovery went out
    // before the file was checked.
    QCOMPARE(m_sim.log({{"since", m_since}, {"dst", HXU_IP}}).size(), 0); // nothing sent
}

void TestZQDMXUpdate::faults_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QStringList>("serials");
    QTest::addColumn<QJsonArray>("fixtures"); // empty: the two of init(); ["none"]: no fixture
    QTest::addColumn<QJsonArray>("rules");
    QTest::addColumn<QString>("imageKind"); // "hex", "hex258" (SFT 258)
    QTest::addColumn<QStringList>("lines"); // must appear, in this order
    QTest::addColumn<QStringList>("finished");
    QTest::addColumn<int>("frameSets"); // fixtures prepared on the wire

    const QString timeoutSft =
        QStringLiteral("Status: Timeout, State: Query device SFT , Details - Cannot discover device at IP: %1 SN: %2");
    const QString profileMatch = QStringLiteral("Status: In progress, State: Validation, Details - SFT number "
                                                "retrieved from profile match. %1 (257) vs %2 (257)");
    const QString mismatch = QStringLiteral("Status: Failed, State: Post update verification, Details - SFT version "
                                            "check fails (expected: 12, detected: %1) for SN: %2");
    const QString noValid =
        QStringLiteral("Status: Failed, State: Update, Details - No valid devices on IP: %1").arg(HXU_IP);
    const QString path = QStringLiteral("%FILE%");

    // The "type" of a rule selects the exchange it disturbs. As the expected timeouts show, 0x0001
    // is the node discovery, 0x0207 the lights discovery and 0x0203 the memory reads. The first
    // two are fatal when they fail; a lost SFT read is not.
    QTest::newRow("node silent")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "silence"}, {"type", 0x0001}}} << "hex"
        << QStringList{QStringLiteral(
                           "Status: Timeout, State: HXU discovery state , Details - Cannot discover device at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    // The node does answer, but a reply with a foreign sequence number has to count as no reply,
    // so the outcome equals that of a silent node.
    QTest::newRow("node reply with another sequence number")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "wrong_seq"}, {"type", 0x0001}, {"seq_delta", 7}}} << "hex"
        << QStringList{QStringLiteral(
                           "Status: Timeout, State: HXU discovery state , Details - Cannot discover device at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    // Here the discovery itself works; the run ends because the node found is not of a type it
    // accepts.
    QTest::newRow("node of another type")
        << ETHERNET_IP << QStringList{HEX_A} << QJsonArray() << QJsonArray() << "hex"
        << QStringList{QStringLiteral("Status: Failed, State: Input Sanitation, Details - Incompatible device "
                                      "discovered at IP: %1 (5A5103000001-2)")
                           .arg(ETHERNET_IP)}
        << QStringList() << 0;
    QTest::newRow("lights silent")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "silence"}, {"type", 0x0207}}} << "hex"
        << QStringList{QStringLiteral(
                           "Status: Failed, State: Device Discovery, Details - Lights discovery timed out at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    // A page from another address must be ignored, which leaves the run with the same timeout as
    // when the node says nothing.
    QTest::newRow("lights from another sender")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "wrong_sender"}, {"type", 0x0207}}} << "hex"
        << QStringList{QStringLiteral(
                           "Status: Failed, State: Device Discovery, Details - Lights discovery timed out at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    QTest::newRow("lights with another sequence number")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "wrong_seq"}, {"type", 0x0207}}} << "hex"
        << QStringList{QStringLiteral(
                           "Status: Failed, State: Device Discovery, Details - Lights discovery timed out at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    // Each page restarts the window; a node that never sends its last page
    // is cut off at the limit instead of holding the run for ever.
    QTest::newRow("lights never end")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "zq_lights_flood"}, {"type", 0x0207}, {"duration_ms", 120000}}} << "hex"
        << QStringList{lightsLine(HXU_IP, HEX_A, QStringLiteral("ZQ Test Fixture")),
                       QStringLiteral(
                           "Status: Failed, State: Device Discovery, Details - Lights discovery timed out at IP: %1")
                           .arg(HXU_IP)}
        << QStringList() << 0;
    QTest::newRow("no fixtures behind the node")
        << HXU_IP << QStringList{HEX_A} << QJsonArray{"none"} << QJsonArray() << "hex"
        << QStringList{QStringLiteral("Status: Failed, State: Device Discovery, Details - No devices discovered")}
        << QStringList() << 0;
    // One missing target ends the run for the whole list: HEX_A was found, yet nothing is sent to
    // it, hence the 0 at the end.
    QTest::newRow("target not discovered")
        << HXU_IP << QStringList{HEX_A, HEX_MISSING} << QJsonArray() << QJsonArray() << "hex"
        << QStringList{QStringLiteral(
                           "Status: In Progress, State: Device Discovery, Details - Target device not discovered: %1")
                           .arg(HEX_MISSING)}
        << QStringList() << 0;
    // Leading zeros are ignored for the match, but the text names the serial the way the caller
    // wrote it.
    QTest::newRow("target not discovered, given with leading zeros")
        << HXU_IP << QStringList{HEX_A, QStringLiteral("007F140009")} << QJsonArray() << QJsonArray() << "hex"
        << QStringList{QStringLiteral(
               "Status: In Progress, State: Device Discovery, Details - Target device not discovered: 007F140009")}
        << QStringList() << 0;
    // Lights are reported without leading zeros; a target matches by value
    // and the run goes on under the serial as discovered.
    QTest::newRow("target with leading zeros")
        << HXU_IP << QStringList{QStringLiteral("007F140001")} << QJsonArray() << QJsonArray() << "hex"
        << (fixtureLines(HEX_A, path, HEX_SFT) + updateLines(HEX_A, 4)) << QStringList{HEX_A} << 1;
    // Both matches are by value, so order, case and zeros of the input make no difference: the run
    // goes by the discovered serials, HEX_A first.
    QTest::newRow("two targets, leading zeros and lower case")
        << HXU_IP << QStringList{QStringLiteral("007f140002"), HEX_A} << QJsonArray() << QJsonArray() << "hex"
        << QStringList{updateLines(HEX_A, 4).last(), updateLines(HEX_B, 4).last()} << QStringList{HEX_A, HEX_B} << 2;
    // A single serial of a different device type in the list stops the run before HEX_A is
    // prepared.
    QTest::newRow("supply in the serial list")
        << HXU_IP << QStringList{HEX_A, SUPPLY} << QJsonArray() << QJsonArray() << "hex"
        << QStringList{QStringLiteral("Status: Failed, State: Light Discovery, Details - Serial number list contains "
                                      "different type of device (%1-1)")
                           .arg(SUPPLY)}
        << QStringList() << 0;
    // "count" 1 silences just the first memory read, the SFT query, and leaves the version read at
    // the end answered. The profile's number 257 then stands in for the device's and equals the
    // image's, so the update goes through.
    QTest::newRow("SFT read unanswered, profile decides")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "silence"}, {"type", 0x0203}, {"count", 1}}} << "hex"
        << QStringList{timeoutSft.arg(HXU_IP, HEX_A), profileMatch.arg(HEX_A.toLower(), path),
                       updateLines(HEX_A, 4).last()}
        << QStringList{HEX_A} << 1;
    QTest::newRow("SFT reply names another serial, profile decides")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "ee_wrong_serial"}, {"type", 0x0203}, {"count", 1}}} << "hex"
        << QStringList{timeoutSft.arg(HXU_IP, HEX_A), profileMatch.arg(HEX_A.toLower(), path),
                       updateLines(HEX_A, 4).last()}
        << QStringList{HEX_A} << 1;
    // Number 5 with variant 0 is identity 5, not 257. A mismatch on the device is reported but
    // does not end the check: the profile is asked next, and its 257 fits the image, so the
    // fixture is updated.
    QTest::newRow("device SFT differs, profile decides")
        << HXU_IP << QStringList{HEX_C} << QJsonArray{fixture(HEX_C, 5, 0)} << QJsonArray() << "hex"
        << QStringList{QStringLiteral("Status: Failed, State: Validation, Details - SFT number queried from device "
                                      "does not match. %1 (5) vs %2 (257)")
                           .arg(HEX_C.toLower(), path),
                       profileMatch.arg(HEX_C.toLower(), path), updateLines(HEX_C, 4).last()}
        << QStringList{HEX_C} << 1;
    // The image claims 258 while device and profile both say 257. With both sources against it no
    // valid target is left, and the run ends before a frame is sent.
    QTest::newRow("device and profile differ from the image")
        << HXU_IP << QStringList{HEX_A} << QJsonArray() << QJsonArray() << "hex258"
        << QStringList{QStringLiteral("Status: Failed, State: Validation, Details - SFT number queried from device "
                                      "does not match. %1 (257) vs %2 (258)")
                           .arg(HEX_A.toLower(), path),
                       QStringLiteral("Status: Failed, State: Validation, Details - SFT number retrieved from profile "
                                      "does not match. %1 (257) vs %2 (258)")
                           .arg(HEX_A.toLower(), path),
                       noValid}
        << QStringList() << 0;
    // The device says 5 and the profile has no number to fall back on, so the check has nothing
    // that could confirm the image.
    QTest::newRow("profile without SFT number")
        << HXU_IP << QStringList{NO_PROFILE} << QJsonArray{fixture(NO_PROFILE, 5, 0)} << QJsonArray() << "hex"
        << QStringList{QStringLiteral("Status: Failed, State: Validation, Details - Unable to read SFT number and SFT "
                                      "variant for: %1")
                           .arg(NO_PROFILE.toLower()),
                       noValid}
        << QStringList() << 0;
    // The whole sequence is sent, hence one frame set, and the failure shows only when the version
    // is read back: expected 12, still 11.
    QTest::newRow("fixture keeps its version")
        << HXU_IP << QStringList{HEX_A} << QJsonArray{fixture(HEX_A, 1, 1, {{"keep_version", true}})} << QJsonArray()
        << "hex" << QStringList{mismatch.arg(OLD_BUILD).arg(HEX_A)} << QStringList() << 1;
    // A rejected page is noticed the same way, by the old version at the end, and the serial does
    // not appear as finished.
    QTest::newRow("fixture rejects a page")
        << HXU_IP << QStringList{HEX_A} << QJsonArray{fixture(HEX_A, 1, 1, {{"reject_page", 2}})} << QJsonArray()
        << "hex" << QStringList{mismatch.arg(OLD_BUILD).arg(HEX_A)} << QStringList() << 1;
    // Verification asks for the exact build: 13 is higher than the expected 12 and still counts as
    // a failure.
    QTest::newRow("fixture reports another version")
        << HXU_IP << QStringList{HEX_A} << QJsonArray{fixture(HEX_A, 1, 1, {{"report_version", 13}})} << QJsonArray()
        << "hex" << QStringList{mismatch.arg(13).arg(HEX_A)} << QStringList() << 1;
    // A failed verification does not hold up the next fixture: HEX_B is still updated and
    // finished. The completion is false all the same, as one of the two is missing.
    QTest::newRow("one of two fails its verification")
        << HXU_IP << QStringList{HEX_A, HEX_B}
        << QJsonArray{fixture(HEX_A, 1, 1, {{"keep_version", true}}), fixture(HEX_B, 1, 1)} << QJsonArray() << "hex"
        << QStringList{mismatch.arg(OLD_BUILD).arg(HEX_A), updateLines(HEX_B, 4).last()} << QStringList{HEX_B} << 2;
    // "skip" leaves the first two replies alone, so the silence falls on the version read after
    // the update. By then the image has been sent, which is why one frame set is expected, but an
    // unread version does not count as finished.
    QTest::newRow("version read unanswered")
        << HXU_IP << QStringList{HEX_A} << QJsonArray()
        << QJsonArray{QJsonObject{{"action", "silence"}, {"type", 0x0203}, {"skip", 2}}} << "hex"
        << QStringList{QStringLiteral("Status: Timeout, State: Post update verification state, Details - Cannot read "
                                      "SFT version of serial: %1")
                           .arg(HEX_A)}
        << QStringList() << 1;
}

void TestZQDMXUpdate::faults()
{
    QFETCH(QString, ip);
    QFETCH(QStringList, serials);
    QFETCH(QJsonArray, fixtures);
    QFETCH(QJsonArray, rules);
    QFETCH(QString, imageKind);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, finished);
    QFETCH(int, frameSets);

    // An empty column means "keep the fixtures of init()", so a node without any fixture needs
    // this marker of its own.
    if (fixtures == QJsonArray{"none"})
        setFixtures(ip, QJsonArray());
    else if (!fixtures.isEmpty())
        setFixtures(ip, fixtures);
    for (const QJsonValue &rule : std::as_const(rules)) {
        QJsonObject r = rule.toObject();
        // Binds the rule to the node under test, so the rows need not repeat the address.
        r.insert("device", ip);
        QVERIFY(m_sim.addFault(r) >= 0);
    }
    const QString path = imageKind == QLatin1String("hex258")
        ? writeFile(QStringLiteral("hex"), hexFile(hexImage(1000, 258, NEW_BUILD)))
        : m_hexFile;

    const Run run =
        runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) { m.updateFirmware(ip, serials, QString(), path); });

    const QStringList statuses = run.statuses();
    int at = 0;
    // Each line is searched for after the place of the one before, so the order counts and a text
    // listed twice must occur twice. Other lines may stand in between. The loop takes copies,
    // because the path is filled in here.
    for (QString line : std::as_const(lines)) {
        line.replace(QStringLiteral("%FILE%"), path);
        const int found = int(statuses.indexOf(line, at));
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, statuses.join('\n'))));
        at = found + 1;
    }
    QCOMPARE(statuses.last(), endLine(ip));
    QCOMPARE(run.finished(), finished);
    // Completion once, last, and true only when every target was verified.
    QCOMPARE(run.completions(), QList<bool>{finished.size() == qMax(1, int(serials.size())) && !finished.isEmpty()});
    QCOMPARE(run.events.last().kind, Event::Complete);
    // The save frame 0x83 is sent once for each prepared fixture, so its count tells how many got
    // that far, whether their verification passed or not.
    QCOMPARE(startCodes(framesTo(ip)).count(0x83), frameSets);
}

void TestZQDMXUpdate::forgedLightsAreNotTargets_data()
{
    QTest::addColumn<QJsonObject>("rule");
    // The rows split the two conditions a lights page must meet: here the sequence number fits and
    // the sender does not, in the next row it is the other way round.
    QTest::newRow("from a stranger, right number")
        << QJsonObject{{"action", "zq_forged_lights"}, {"type", 0x0207}, {"serial", "0x" + FORGED}};
    QTest::newRow("from the node, another number") << QJsonObject{{"action", "zq_forged_lights"},
                                                                  {"type", 0x0207},
                                                                  {"serial", "0x" + FORGED},
                                                                  {"from", HXU_IP},
                                                                  {"seq_delta", 1}};
    // If the last-page mark of a stranger were honoured, the discovery would end before the node's
    // own page was taken in.
    QTest::newRow("a stranger's last page")
        << QJsonObject{{"action", "zq_forged_lights"}, {"type", 0x0207}, {"serial", "0x" + FORGED}, {"last", true}};
}

void TestZQDMXUpdate::forgedLightsAreNotTargets()
{
    // Without serial numbers every fixture found is a target: a forged page
    // must neither add one nor end the discovery early.
    QFETCH(QJsonObject, rule);
    setFixtures(HXU_IP, {fixture(UU_A, UU_SFT & 0xFF, UU_SFT >> 8)});
    rule.insert("device", HXU_IP);
    QVERIFY(m_sim.addFault(rule) >= 0);
    const QString path = writeFile(QStringLiteral("uu"), uuFile(300, UU_SFT, NEW_BUILD));

    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) { m.updateFirmware(HXU_IP, false, path); });
    QVERIFY(run.statuses().contains(lightsLine(HXU_IP, UU_A, QStringLiteral("ZQ Test Fixture UU"))));
    for (const QString &line : run.statuses())
        QVERIFY2(!line.contains(FORGED), qPrintable(line));
    QCOMPARE(run.finished(), QStringList{UU_A});
    QCOMPARE(run.completions(), QList<bool>{true});
    // Proves that the simulator really sent the forged page. Without this check the test would
    // also pass when the rule did not fire.
    QVERIFY(m_sim.call({{"cmd", "faults"}}).value("faults").toArray().at(0).toObject().value("applied").toInt() >= 1);
}

void TestZQDMXUpdate::bootloaderRequestComesFromSettings()
{
    // The pattern written to 48/49 is the setting; it shows in no status
    // line and no log message.
    {
        QSettings settings;
        // Stored with a blank between the two bytes, while the simulator gets the pattern without
        // one, so the reading of the setting has to cope with the separator.
        settings.setValue(VexaDeviceKeys::SETTINGS_GROUP + QStringLiteral("/")
                              + VexaDeviceKeys::KEY_ZQDMX_BOOTLOADER_REQUEST,
                          QStringLiteral("C3 1D"));
        settings.sync();
    }
    QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "zqdmx_bootloader_request"}, {"value", "C31D"}}));
    // Turns on debug output for the logging categories, so that a pattern written to a debug
    // message would be caught as well.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    s_messages.clear();
    s_previousHandler = qInstallMessageHandler(captureMessages);
    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) {
        m.updateFirmware(HXU_IP, QStringList{HEX_A}, QString(), m_hexFile);
    });
    // Handler and filter rules are put back before the first check, because a failing QCOMPARE
    // returns from the function and would leave them in place for later tests.
    qInstallMessageHandler(s_previousHandler);
    QLoggingCategory::setFilterRules(QString());

    QCOMPARE(run.completions(), QList<bool>{true});
    const QJsonObject memory = simState(HEX_A).value("memory").toObject();
    QCOMPARE(memory.value("48").toInt(), 0xC3);
    QCOMPARE(memory.value("49").toInt(), 0x1D);
    // The usual ways to print two bytes: joined, with a blank or a colon, and singly with a
    // prefix. The search ignores case and covers the status lines as well as the captured
    // messages.
    const QStringList forms{QStringLiteral("c31d"), QStringLiteral("c3 1d"), QStringLiteral("c3:1d"),
                            QStringLiteral("0xc3"), QStringLiteral("0x1d")};
    for (const QString &text : run.statuses() + s_messages) {
        for (const QString &form : forms)
            QVERIFY2(!text.contains(form, Qt::CaseInsensitive), qPrintable(text));
    }

    // A fixture that expects another pattern stays out of its bootloader:
    // the run goes on, the verification fails and the completion says so.
    QVERIFY(m_sim.ok({{"cmd", "zqdmx_reset"}}));
    QVERIFY(m_sim.ok({{"cmd", "set_key"}, {"name", "zqdmx_bootloader_request"}, {"value", "5AB1"}}));
    const Run refused = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) {
        m.updateFirmware(HXU_IP, QStringList{HEX_A}, QString(), m_hexFile);
    });
    QVERIFY(refused.statuses().contains(QStringLiteral("Status: Failed, State: Post update verification, Details - SFT "
                                                       "version check fails (expected: 12, detected: 11) for SN: %1")
                                            .arg(HEX_A)));
    QCOMPARE(refused.completions(), QList<bool>{false});
    QVERIFY(
        simState(HEX_A).value("errors").toArray().contains(QStringLiteral("init without saved bootloader request")));
}

void TestZQDMXUpdate::abortEndsTheRun()
{
    // Aborted while the SFT query waits: the end follows at once, nothing
    // is written to the fixture, the completion is false.
    QVERIFY(m_sim.addFault({{"action", "silence"}, {"type", 0x0203}, {"device", HXU_IP}}) >= 0);
    const Run run = runUpdate([&](ZQDMXSecureFirmwareUpdateInterface &m) {
        QObject::connect(&m, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus, &m, [&m](const QString &s) {
            // The abort comes from a timer, not from inside the slot, so it does not cut into the
            // code that is just emitting the status. 100 ms later the run is waiting for the
            // silenced SFT reply, whose window is 1.5 s at this time scale.
            if (s.endsWith(QLatin1String("Lights discovery complete")))
                QTimer::singleShot(100, &m, &ZQDMXSecureFirmwareUpdateInterface::abort);
        });
        m.updateFirmware(HXU_IP, QStringList{HEX_A}, QString(), m_hexFile);
    });
    // The end line follows the discovery line directly, so the abort adds no text of its own and
    // the SFT timeout is not reported afterwards.
    QCOMPARE(
        run.statuses().mid(run.statuses().size() - 2),
        (QStringList{QStringLiteral("Status: Complete, State: Device Discovery, Details - Lights discovery complete"),
                     endLine(HXU_IP)}));
    QCOMPARE(run.completions(), QList<bool>{false});
    QCOMPARE(framesTo(HXU_IP).size(), 0);
}

void TestZQDMXUpdate::sameObjectRunsAgain()
{
    // A failed run, then a good one with the same object: the second starts
    // with empty lists and a stopped timer, and each run completes once.
    ZQDMXSecureFirmwareUpdateInterface method;
    // A second start while the run is going is refused: one run, one completion.
    const Run first = runUpdate(
        [&](ZQDMXSecureFirmwareUpdateInterface &m) {
            m.updateFirmware(HXU_IP, QStringList{HEX_MISSING}, QString(), m_hexFile);
            // Called while the first run has only just begun. The checks below show that it leaves
            // no trace: no Started for HEX_A, and one completion with the result of the first run.
            m.updateFirmware(HXU_IP, QStringList{HEX_A}, QString(), m_hexFile);
        },
        30000, &method);
    QCOMPARE(first.completions(), QList<bool>{false});
    QCOMPARE(first.events.first().text, HEX_MISSING);
    QCOMPARE(first.indexOf(Event::Started, HEX_A), -1);
    const Run second = runUpdate(
        [&](ZQDMXSecureFirmwareUpdateInterface &m) {
            m.updateFirmware(HXU_IP, QStringList{HEX_B}, QString(), m_hexFile);
        },
        30000, &method);
    QCOMPARE(second.completions(), QList<bool>{true});
    QCOMPARE(second.finished(), QStringList{HEX_B});
    // The missing serial of the first run must not turn up in the second, which it would if the
    // target list were carried over.
    QVERIFY(!second.statuses().join('\n').contains(HEX_MISSING));
    // status() keeps the last line reported, also after the run has ended.
    QCOMPARE(method.status(), endLine(HXU_IP));
}

void TestZQDMXUpdate::runsInAWorkerThread_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QJsonArray>("rules");
    // As the command-line tool runs it: created in its worker thread.
    QTest::newRow("created there") << false << QJsonArray();
    // Created here and moved: its state timer must follow, or the SFT
    // query's window could never end.
    QTest::newRow("moved there, SFT read unanswered")
        << true << QJsonArray{QJsonObject{{"action", "silence"}, {"type", 0x0203}, {"device", HXU_IP}, {"count", 1}}};
}

void TestZQDMXUpdate::runsInAWorkerThread()
{
    QFETCH(bool, moved);
    QFETCH(QJsonArray, rules);
    for (const QJsonValue &rule : std::as_const(rules))
        QVERIFY(m_sim.addFault(rule.toObject()) >= 0);

    QThread worker;
    worker.start();
    QObject context;
    // Gives invokeMethod() a target that lives in the worker: a functor queued to this object runs
    // in the worker's thread.
    context.moveToThread(&worker);
    std::unique_ptr<ZQDMXSecureFirmwareUpdateInterface> method;
    Run run;
    if (moved) {
        method = std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
        // The test object stays in the main thread as the receiver, so the signals are queued
        // there and `run` is filled by the same thread that reads it below.
        record(*method, run, this);
        // An object can be pushed to another thread only from the one it lives in, so the move
        // happens here, before the worker first uses it.
        method->moveToThread(&worker);
    }
    // The blocking call returns when updateFirmware() has returned, so the captured references
    // stay valid and `method` is set before it is used here. It must not be issued from the worker
    // itself, which would then wait for itself.
    QMetaObject::invokeMethod(
        &context,
        [&] {
            if (!method) {
                method = std::make_unique<ZQDMXSecureFirmwareUpdateInterface>();
                record(*method, run, this);
            }
            method->updateFirmware(HXU_IP, QStringList{HEX_A}, QString(), m_hexFile);
        },
        Qt::BlockingQueuedConnection);
    // Keeps the main event loop running while the update goes on in the worker; the queued signals
    // could not arrive otherwise.
    QVERIFY(QTest::qWaitFor([&] { return !run.completions().isEmpty(); }, 30000));
    QVERIFY2(run.completions() == QList<bool>{true}, qPrintable(run.statuses().join('\n')));
    QCOMPARE(run.finished(), QStringList{HEX_A});
    // The timeout line must be there exactly when the row silences the SFT read. It shows that the
    // moved object's timer fired in the worker.
    QCOMPARE(run.hasLineStartingWith(QStringLiteral("Status: Timeout, State: Query device SFT")), !rules.isEmpty());
    // The method is destroyed in the thread it lives in, because its timers may only be stopped
    // there. This has to come before quit(), while the worker can still process the call.
    QMetaObject::invokeMethod(
        &context, [&] { method.reset(); }, Qt::BlockingQueuedConnection);
    worker.quit();
    // A QThread must not be destroyed while it is running, so the test waits for the worker to end
    // before the local objects go out of scope.
    QVERIFY(worker.wait(5000));
}

void TestZQDMXUpdate::versionAndIdentityTexts_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("detected");
    QTest::newRow("V12") << "V12"
                         << "12";
    // Leading zeros are dropped, so the text can be compared directly with the build number from
    // the image.
    QTest::newRow("V012") << "V012"
                          << "12";
    QTest::newRow("lower v") << "v12"
                             << "12";
    QTest::newRow("read interface form") << "SFT-000257-00 V12"
                                         << "12";
    // A letter followed by something that is not a whole number gives "0", while a text without
    // the letter gives an empty string in the next row. The two failures stay distinguishable.
    QTest::newRow("not a number") << "V1.2"
                                  << "0";
    QTest::newRow("no letter") << "12"
                               << "";
}

void TestZQDMXUpdate::versionAndIdentityTexts()
{
    QFETCH(QString, value);
    QFETCH(QString, detected);
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::detectedVersion(value), detected);

    // SFT identity: variant * 256 + number, kept to 16 bits; no number is 0.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::sftIdentity("1", "1"), quint16(257));
    // 2 * 256 + 300 = 812: the number is added in full and not cut to its low byte.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::sftIdentity("300", "2"), quint16(812));
    // Only decimal text counts, so "0x10" is taken as 0 and the variant alone gives 1 * 256 = 256.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::sftIdentity("0x10", "1"), quint16(256));
    // 256 * 256 = 65536 does not fit into 16 bits and drops out, which leaves the 5.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::sftIdentity("5", "256"), quint16(5));
}

void TestZQDMXUpdate::multiDoesNothing()
{
    ZQDMXSecureFirmwareUpdateInterface method;
    QSignalSpy statuses(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateStatus);
    QSignalSpy completions(&method, &VexaFirmwareUpdateInterface::signalFirmwareUpdateComplete);
    QSignalSpy states(&method, &VexaFirmwareUpdateInterface::signalUpdateFirmwareState);
    // The target and the file are both valid, so the silence comes from the method itself and not
    // from a refused input.
    method.updateFirmwareMulti({{HXU_IP, HEX_A}}, m_hexFile);
    QTest::qWait(200);
    QCOMPARE(statuses.size() + completions.size() + states.size(), 0);
    QCOMPARE(method.status(), QStringLiteral("Not Started"));
    // This query has neither an address nor a type, so it covers traffic to any node.
    QCOMPARE(m_sim.log({{"since", m_since}}).size(), 0);

    // The factory makes this method for its update type.
    const std::unique_ptr<VexaFirmwareUpdateInterface> made =
        VexaFirmwareUpdateInterface::create(FirmwareUpdateType::ZQDMX);
    QVERIFY(dynamic_cast<ZQDMXSecureFirmwareUpdateInterface *>(made.get()) != nullptr);
}

void TestZQDMXUpdate::longestSilentWait()
{
    // At full scale the 35 s restart wait after a UU image (with the last
    // page's pause) is the longest; scaled down, the 2000 ms version read,
    // which does not scale, and the 1 s floor of the reply windows count.
    TimeScale::setFactor(1.0);
    // 35000 ms for the restart and 250 ms for the page pause. A caller that watches for a stalled
    // run has to allow at least this much silence.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::longestSilentWaitMs(), 35250);
    TimeScale::setFactor(0.001);
    // At a thousandth the restart wait shrinks to about 35 ms and the reply windows stop at their
    // 1000 ms floor, so the unscaled version read is the longest of them.
    QCOMPARE(ZQDMXSecureFirmwareUpdateInterface::longestSilentWaitMs(), 2000);
    // The factor applies to the whole process, so it is restored for whatever runs after this
    // test.
    TimeScale::setFactor(TIME_SCALE);
}

QTEST_MAIN(TestZQDMXUpdate)
#include "tst_zqdmxupdate.moc"
