// Device writes against the simulator of the test network: the simulator
// records every datagram it receives, so each test checks the exact bytes,
// their order and the devices' pacing, and that refused writes send nothing.

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/PropertyEntryTypes.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"
#include "network/NetworkManager.h"
#include "protocol/VexaDeviceKeys.h"
#include "testnet/SimulatorClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <thread>

using testnet::SimRecord;

namespace {

// The log filters in since() and waitSent() use this port, so traffic on other ports is not
// counted.
constexpr int VEXA_PORT = 6038;

// Message types.
constexpr int T_SET_IP = 0x0003;
constexpr int T_SET_UNIVERSE = 0x0005;
constexpr int T_SET_ID_STRING = 0x0006;
constexpr int T_FRAME = 0x0101; // advanced mode, memory write, reset
constexpr int T_SET = 0x0103;
// Goes out with header version 3; the other types built here use version 1.
constexpr int T_RDM_SET = 0x0305;

// Serial numbers of the test models written by initTestCase.
const QString FIXTURE_1 = QStringLiteral("7E700001");
// initTestCase() puts both fixtures behind the first simulated device, so one batch for one
// address can hold them both. The serials differ only in the last digit, which shows in the
// checksum: the same mode write needs 70 for FIXTURE_1 and 6F for FIXTURE_2.
const QString FIXTURE_2 = QStringLiteral("7E700002");
const QString SUPPLY_1 = QStringLiteral("7E710001");
const QString SUPPLY_2 = QStringLiteral("7E710002");
// Twelve digits, because an RDM unique ID has 48 bits and rdmSet() puts it into the datagram as
// six destination bytes. A serial of eight digits has to be padded with zeros first, as
// rdmProperty() does.
const QString RDM_FIXTURE = QStringLiteral("7E7200000001");
const QString RVR_NODE = QStringLiteral("7E7300000001");
// Eight digits although the device has an RDM property. Its model maps one token from each
// catalogue, so the same serial is written with a VSet for WT Supply Mode and with an RDM SET for
// WT RDM Address.
const QString RDM_SUPPLY = QStringLiteral("7E740001");
const QString KEYPAD = QStringLiteral("7E750001");

// Device models: one per device type, with the tokens the tests write.
const char *const MODELS[] = {
    R"({"DeviceType": "FIXTURE", "DeviceName": "Write Test Fixture",
        "SerialNumberRanges": [{"start": "7E700000", "end": "7E7000FF"}],
        "MemoryMap": [
          {"name": "WT_FIXTURE_OFFSET", "address": [64, 65], "userConfigurable": true},
          {"name": "WT_FIXTURE_MODE", "address": 70, "userConfigurable": true},
          {"name": "DMX_OFFSET", "address": [80, 81], "userConfigurable": true},
          {"name": "WT_UNWRITABLE", "address": [], "userConfigurable": true}]})",
    R"({"DeviceType": "HXU", "DeviceName": "Write Test Supply",
        "SerialNumberRanges": [{"start": "7E710000", "end": "7E7100FF"}],
        "MemoryMap": [
          {"name": "DEVICE_NAME", "address": [], "userConfigurable": true},
          {"name": "IPV4_IP_ADDRESS", "address": [], "userConfigurable": true},
          {"name": "WT_SUPPLY_MODE", "address": [18, 64], "userConfigurable": true},
          {"name": "WT_SUPPLY_LEVEL", "address": 20, "userConfigurable": true},
          {"name": "WT_UNWRITABLE", "address": [], "userConfigurable": true}]})",
    R"({"DeviceType": "RDM_FIXTURE", "DeviceName": "Write Test RDM Fixture",
        "SerialNumberRanges": [{"start": "7E7200000000", "end": "7E72000000FF"}],
        "MemoryMap": [
          {"name": "WT_RDM_ADDRESS", "address": 240, "userConfigurable": true},
          {"name": "WT_RDM_STARTUP_1", "address": 34320, "userConfigurable": true},
          {"name": "WT_RDM_UNWRITABLE", "address": [], "userConfigurable": true}]})",
    R"({"DeviceType": "RVR_DEVICE", "DeviceName": "Write Test RVR Node",
        "SerialNumberRanges": [{"start": "7E7300000000", "end": "7E73000000FF"}],
        "MemoryMap": [
          {"name": "WT_RDM_ADDRESS", "address": 240, "userConfigurable": true},
          {"name": "WT_RDM_STARTUP_1", "address": 34320, "userConfigurable": true},
          {"name": "WT_RDM_STARTUP_2", "address": 34321, "userConfigurable": true},
          {"name": "WT_RDM_SACN", "address": 35075, "userConfigurable": true},
          {"name": "WT_RDM_MODE", "address": 33284, "userConfigurable": true},
          {"name": "WT_RDM_UNWRITABLE", "address": [], "userConfigurable": true}]})",
    R"({"DeviceType": "RDM_HXU", "DeviceName": "Write Test RDM Supply",
        "SerialNumberRanges": [{"start": "7E740000", "end": "7E7400FF"}],
        "MemoryMap": [
          {"name": "WT_SUPPLY_MODE", "address": 18, "userConfigurable": true},
          {"name": "WT_RDM_ADDRESS", "address": 240, "userConfigurable": true}]})",
    R"({"DeviceType": "KEYPAD", "DeviceName": "Write Test Keypad",
        "SerialNumberRanges": [{"start": "7E750000", "end": "7E7500FF"}],
        "MemoryMap": [
          {"name": "WT_SUPPLY_LEVEL", "address": [30, 31], "userConfigurable": true}]})",
};

// tokenName links an entry to the MemoryMap of a model, and stringName is the name the tests pass
// to write(). Values are either a range or a list of labels. Both limits of a range are allowed:
// WT Supply Level takes 1000 and refuses 1001. DMX_OFFSET ends at 511 because the device counts
// from 0.
const char *const PROTOCOL_CATALOGUE = R"({"PropertyMap": [
    {"tokenName": "WT_FIXTURE_OFFSET", "stringName": "WT Fixture Offset", "access": 666,
     "values": [{"min": 0}, {"max": 65535}]},
    {"tokenName": "WT_FIXTURE_MODE", "stringName": "WT Fixture Mode", "access": 666,
     "values": [{"name": "Off", "value": 0}, {"name": "On", "value": 1}]},
    {"tokenName": "DMX_OFFSET", "stringName": "DMX Address", "access": 666,
     "values": [{"min": 0}, {"max": 511}]},
    {"tokenName": "WT_SUPPLY_MODE", "stringName": "WT Supply Mode", "access": 666,
     "values": [{"name": "Off", "value": 0}, {"name": "On", "value": 4660}]},
    {"tokenName": "WT_SUPPLY_LEVEL", "stringName": "WT Supply Level", "access": 666,
     "values": [{"min": 0}, {"max": 1000}]},
    {"tokenName": "WT_UNWRITABLE", "stringName": "WT Unwritable", "access": 666,
     "values": [{"min": 0}, {"max": 10}]},
    {"tokenName": "DEVICE_NAME", "stringName": "Device Name", "access": 666},
    {"tokenName": "IPV4_IP_ADDRESS", "stringName": "IP Address", "access": 666}]})";

// payloadSize is in bits and sets the number of data bytes: 8 gives one (WT RDM Mode), 16 two, 32
// four (WT sACN Universe). The parameter IDs are decimal here and hexadecimal in the tests, so
// 34320 is 0x8610 and 35075 is 0x8903. For a writable token the ID equals the address in the
// models' maps.
const char *const RDM_CATALOGUE = R"({"PropertyMap": [
    {"tokenName": "WT_RDM_ADDRESS", "stringName": "WT RDM Address", "parameterID": 240,
     "payloadSize": 16, "access": 666, "values": [{"min": 1}, {"max": 512}]},
    {"tokenName": "WT_RDM_STARTUP_1", "stringName": "WT Startup Channel 1", "parameterID": 34320,
     "payloadSize": 16, "access": 666, "values": [{"min": 0}, {"max": 65535}]},
    {"tokenName": "WT_RDM_STARTUP_2", "stringName": "WT Startup Channel 2", "parameterID": 34321,
     "payloadSize": 16, "access": 666, "values": [{"min": 0}, {"max": 255}]},
    {"tokenName": "WT_RDM_SACN", "stringName": "WT sACN Universe", "parameterID": 35075,
     "payloadSize": 32, "access": 666, "values": [{"min": 1}, {"max": 63999}]},
    {"tokenName": "WT_RDM_MODE", "stringName": "WT RDM Mode", "parameterID": 33284,
     "payloadSize": 8, "access": 666,
     "values": [{"name": "Normal", "value": 0}, {"name": "Test", "value": 3}]},
    {"tokenName": "WT_RDM_UNWRITABLE", "stringName": "WT RDM Unwritable", "parameterID": 33285,
     "payloadSize": 8, "access": 666}]})";

// ---- expected datagrams, field by field ----------------------------------

QByteArray le16(quint16 v)
{
    // The buffer gets its final size first, since qToLittleEndian() writes through the raw pointer
    // and cannot grow it. The result does not depend on the host's byte order: le16(0x0103) is 03
    // 01.
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// For the fields that are big-endian although the header is not: memory addresses, RDM parameter
// IDs and the RDM checksum. be16(65) is 00 41.
QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
// Lays out a fixture's serial number and an IPv4 address in the order in which they are read:
// be32(0x7E700001) is 7E 70 00 01.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
// fromHex() skips characters that are not hexadecimal digits, so a slip in the text raises no
// error here. It shortens the expected bytes and shows up as a difference in COMPARE_BYTES.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Magic 04 01 DC 4A, version, type, sequence number; little-endian.
QByteArray header(quint16 version, quint16 type, quint32 sequence)
{
    // Twelve bytes: 4 magic, 2 version, 2 type and 4 sequence number. A payload therefore starts
    // at offset 12, and the offsets 16, 23 and 27 used in the tests count from the start of this
    // header.
    return hex("0401DC4A") + le16(version) + le16(type) + le32(sequence);
}

// Special start-code frames begin like a DMX-out frame: temp IP 0, universe FFFFFFFF.
const QByteArray FRAME_PREFIX = hex("00000000"
                                    "FFFFFFFF");

// Fixture writes are preceded by five of these frames with the same sequence number, and the tests
// compare them one by one. The key is taken from VexaDeviceKeys, so the expected bytes follow it
// if it changes.
QByteArray advancedModeFrame(quint32 sequence)
{
    return header(1, T_FRAME, sequence) + FRAME_PREFIX + hex("7A") // start code: advanced mode
        + hex("04") // command type
        + VexaDeviceKeys::advancedModeKey() + hex("00");
}

// Expected as the last datagram of a fixture exchange, also when a write before it failed. With
// the five advanced-mode frames this gives 6 datagrams without any memory write, 7 with one and 8
// with two.
QByteArray resetFrame(quint32 sequence)
{
    return header(1, T_FRAME, sequence) + FRAME_PREFIX
        + hex("82"
              "00AA");
}

// Memory write, big-endian after the header; the checksum is given by the
// caller (worked out by hand: parameter code + checksum + the nine bytes
// after it add up to AA).
QByteArray memoryWrite(quint32 sequence, quint32 serial, quint16 address, quint8 data, quint8 checksum)
{
    // Example for byte 34 to address 65 of serial 7E700001: 03 + 42 + 00 + 41 + 00 + 01 + 7E + 70
    // + 00 + 01 + 34 is 1AA, and its low byte is AA. In the finished datagram the memory address
    // lies at offset 23, the serial at 27 and the data byte at 31, the last one.
    // setDMXAddressFixtures() reads them from there.
    return header(1, T_FRAME, sequence) + FRAME_PREFIX + hex("8B") // start code: memory write
        + hex("03") // parameter code
        + QByteArray(1, char(checksum)) + be16(address) // token address
        + hex("0001") // fixed word
        + be32(serial) + QByteArray(1, char(data));
}

// One datagram carries the whole 32-bit value, however many addresses the map lists, whereas a
// fixture write needs a frame for each byte. The two zero bytes after the address put the value at
// offset 16.
QByteArray vSet(quint32 sequence, quint16 address, quint32 value)
{
    return header(1, T_SET, sequence) + le16(address) + hex("0000") + le32(value);
}

QByteArray macBytes(const QString &mac)
{
    return QByteArray::fromHex(mac.toLatin1().replace(':', ""));
}

// toIPv4Address() returns a number in host order, so be32() is needed to send the octets as they
// are read: 10, 0, 0, 5 become 0A 00 00 05. The guard word fills offsets 12 to 15 and the MAC
// address 16 to 21; two zero bytes separate it from the new address.
QByteArray setIp(quint32 sequence, const QString &address, const QString &mac)
{
    return header(1, T_SET_IP, sequence) + le32(VexaDeviceKeys::guardWord()) + macBytes(mac) + hex("0000")
        + be32(QHostAddress(address).toIPv4Address()); // network order
}

// RDM SET inside a Vexa message (header version 3). The transaction number
// comes from a process-wide counter, so the caller passes the one received.
QByteArray rdmSet(quint32 sequence, const QString &uid, quint8 transaction, quint16 pid, const QByteArray &data)
{
    // The length byte counts from CC to the last data byte, without the checksum: 3 bytes up to
    // the length itself, 12 for the two UIDs, 1 transaction number, 1 port, 3 for message count
    // and sub-device, 1 command, 2 parameter ID and 1 data length make 24. With two data bytes it
    // is 26, or 1A.
    QByteArray rdm = hex("CC01") + QByteArray(1, char(24 + data.size()))
        + QByteArray::fromHex(uid.toLatin1()) // destination UID
        + hex("5A51"
              "00005357") // source UID of this controller
        + QByteArray(1, char(transaction)) + hex("01") // port id
        + hex("00"
              "0000") // message count, sub-device
        + hex("30") // SET_COMMAND
        + be16(pid) + QByteArray(1, char(data.size())) + data;
    // The checksum is the sum of the RDM bytes from CC on, modulo 65536, sent high byte first. The
    // cast to quint8 matters where char is signed: CC would otherwise be added as -52 instead of
    // 204.
    quint16 sum = 0;
    for (char c : std::as_const(rdm))
        sum = quint16(sum + quint8(c));
    return header(3, T_RDM_SET, sequence) + rdm + be16(sum);
}

// Offset of the RDM transaction number in a Vexa RDM datagram.
constexpr int RDM_TRANSACTION_OFFSET = 12 + 15;

// Text for failure messages: the type as four hexadecimal digits and the destination of each
// record, so a name request appears as 0006@ followed by its address.
QString typesText(const QList<SimRecord> &records)
{
    QStringList out;
    for (const SimRecord &r : records)
        out << QStringLiteral("%1@%2").arg(r.type, 4, 16, QLatin1Char('0')).arg(r.dst);
    return out.join(QLatin1Char(' '));
}

// Every gap between consecutive datagrams is at least `ms` (generous lower
// bound of the devices' pacing).
bool gapsAtLeast(const QList<SimRecord> &records, int from, int to, double ms)
{
    // mono is in seconds, hence the factor 1000. The loop also ends with the list, so a list that
    // is too short passes; callers compare the number of datagrams first. From 0 to 7 it checks
    // the seven gaps between eight datagrams.
    for (int i = from + 1; i <= to && i < records.size(); ++i) {
        if ((records.at(i).mono - records.at(i - 1).mono) * 1000.0 < ms)
            return false;
    }
    return true;
}

using Properties = QHash<QString, QString>;
using Devices = QHash<QString, QList<QString>>;

} // namespace

// Shows where the bytes differ instead of only that they do. Each argument appears twice in the
// expansion and must have no side effects. As with QVERIFY2, a mismatch returns from the enclosing
// function, which therefore has to return void.
#define COMPARE_BYTES(actual, expected)                                                                                \
    QVERIFY2((actual) == (expected), qPrintable(testnet::bytesDiff((actual), (expected))))

// Qt Test runs the slots in the order of their declaration, and they share one writer and one
// simulator whose state lasts for the whole run. initTestCase() prepares both, init() moves the
// log mark, and the tests judge the datagrams recorded after that mark. A test that sets a fault
// rule or a message handler takes it back at its end.
class tst_VexaWriteInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createdInFirstCallersThread();
    void fixtureProperty();
    void supplyProperty_data();
    void supplyProperty();
    void rdmProperty_data();
    void rdmProperty();
    void rdmFixturePacing();
    void writeToAddress_data();
    void writeToAddress();
    void refusedWrites_data();
    void refusedWrites();
    void canWrite_data();
    void canWrite();
    void refusedRawWrites_data();
    void refusedRawWrites();
    void nameAndUniverse();
    void setIpAddressDirect_data();
    void setIpAddressDirect();
    void setIpAddressByDiscovery();
    void nameAndAddressProperties();
    void setIpAddressByDiscoveryRefused_data();
    void setIpAddressByDiscoveryRefused();
    void pendingIpChangeMatchesReplyAddress();
    void multiWriteFixtures();
    void multiWriteSupplies();
    void multiWriteIncompatible();
    void multiWriteTrivial();
    void multiWriteFailureStillResets();
    void multiWriteSendsWhatItCan_data();
    void multiWriteSendsWhatItCan();
    void setDMXAddressFixtures();
    void setDMXAddressFailureStillResets();
    void writeFromWorkerThread();
    void refusedSends();
    void deviceKeysNeverLogged();
    void fixtureWriteReadsBack();

private:
    // value() with a default avoids an index outside a short list. The fixtures and the RVR node
    // are set up behind ip1 only, so a test that needs a fixture's memory has to use that address.
    QString ip1() const { return testnet::simIps().value(0, testnet::simIp()); }
    QString ip2() const { return testnet::simIps().value(1, QStringLiteral("198.51.100.3")); }

    QList<SimRecord> since(const QJsonObject &extra = {});
    QList<SimRecord> waitSent(int count, const QJsonObject &extra = {});
    // After a refused operation: sends a marker datagram and checks that it
    // is the only one the simulator received since init().
    void verifyNothingSent();
    QString simMac(const QString &ip);

    // The process-wide instance from getInstance(), fetched in initTestCase(); the test class does
    // not delete it.
    VexaWriteInterface *m_writer = nullptr;
    testnet::SimulatorClient m_sim;
    // Holds the model and catalogue files and removes them when the test object is destroyed.
    QTemporaryDir m_dataDir;
    // The point in the simulator's log from which since() and waitSent() look. init() sets it, and
    // refusedSends() moves it on once more in the middle of the test.
    qint64 m_mark = 0;
};

void tst_VexaWriteInterface::initTestCase()
{
    // A skip in initTestCase() skips the test functions of the whole class, so nothing is sent
    // outside the test network.
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_dataDir.isValid());
    QDir dir(m_dataDir.path());
    QVERIFY(dir.mkpath(QStringLiteral("models")));
    int index = 0;
    for (const char *model : MODELS) {
        // The QFile lives for one pass of the loop, so its buffer is flushed and the file closed
        // before loadJsonData() reads the directory. index++ gives each model a file of its own.
        QFile file(dir.filePath(QStringLiteral("models/write-test-%1.json").arg(index++)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(model), qint64(qstrlen(model)));
    }
    // Returns true only if the whole text was accepted. The file is closed when the lambda
    // returns, which the loading below relies on.
    const auto writeText = [&dir](const QString &name, const char *text) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
    };
    QVERIFY(writeText(QStringLiteral("protocol.json"), PROTOCOL_CATALOGUE));
    QVERIFY(writeText(QStringLiteral("rdm.json"), RDM_CATALOGUE));

    DeviceDictionary::getInstance()->loadJsonData(dir.filePath(QStringLiteral("models")));
    PropertyMapper *mapper = PropertyMapper::getInstance();
    // The token kind passed along keeps the two catalogues apart: entries of the first file are
    // written with frames or a VSet, those of the second with an RDM SET.
    QVERIFY(mapper->loadJsonData(dir.filePath(QStringLiteral("protocol.json")), PropertyEntryTypes::VEXA_TOKEN));
    QVERIFY(mapper->loadJsonData(dir.filePath(QStringLiteral("rdm.json")), PropertyEntryTypes::RDM_TOKEN));
    // A spot check that the models were loaded: this serial lies in the range of the RDM fixture
    // model. Without it, a loading problem would surface only as refused writes, which the refusal
    // tests would count as success.
    QCOMPARE(DeviceDictionary::getInstance()->getDeviceType(0x7E7200000001ull), DeviceEntryTypes::RDM_FIXTURE);

    NetworkManager *manager = NetworkManager::getInstance();
    // The interface list is fetched before an address is selected, and the selection is read back
    // because the sends of the tests depend on it: a destination outside the selected network is
    // refused.
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());

    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    QVERIFY2(testnet::simIps().size() >= 2, "needs two simulated devices (--devices 2)");

    // Fixtures behind the first device, so that writes land in their memory.
    const QJsonObject fixture1{{QStringLiteral("kind"), QStringLiteral("serial")},
                               {QStringLiteral("serial"), QStringLiteral("0x") + FIXTURE_1},
                               {QStringLiteral("memory"), QJsonObject{}}};
    const QJsonObject fixture2{{QStringLiteral("kind"), QStringLiteral("serial")},
                               {QStringLiteral("serial"), QStringLiteral("0x") + FIXTURE_2},
                               {QStringLiteral("memory"), QJsonObject{}}};
    const QJsonObject rvr{{QStringLiteral("kind"), QStringLiteral("rvr")},
                          {QStringLiteral("serial"), QStringLiteral("0x") + RVR_NODE},
                          {QStringLiteral("pids"), QJsonObject{}}};
    // The fixtures hang on port 1 and the RVR node on port 2 of the same device, so one address
    // serves both the memory writes and the RDM writes to RVR_NODE.
    const QJsonArray ports{QJsonObject{{QStringLiteral("port"), 1},
                                       {QStringLiteral("type"), 1},
                                       {QStringLiteral("fixtures"), QJsonArray{fixture1, fixture2}}},
                           QJsonObject{{QStringLiteral("port"), 2},
                                       {QStringLiteral("type"), 5},
                                       {QStringLiteral("fixtures"), QJsonArray{rvr}}}};
    QVERIFY(m_sim.setDevice(ip1(), {{QStringLiteral("ports"), ports}}));

    // Fetched on the main thread, which thereby owns the writer. createdInFirstCallersThread()
    // checks that this stays so.
    m_writer = VexaWriteInterface::getInstance();
    QVERIFY(m_writer);
}

void tst_VexaWriteInterface::init()
{
    // Qt Test calls this before each test function and also before each data row, so a row starts
    // counting afresh.
    m_mark = m_sim.mark();
}

QList<SimRecord> tst_VexaWriteInterface::since(const QJsonObject &extra)
{
    // extra narrows the query, for example by type or destination. The mark and the port are
    // inserted last and replace entries of the same name in it.
    QJsonObject filter = extra;
    filter.insert(QStringLiteral("since"), m_mark);
    filter.insert(QStringLiteral("port"), VEXA_PORT);
    return m_sim.log(filter);
}

QList<SimRecord> tst_VexaWriteInterface::waitSent(int count, const QJsonObject &extra)
{
    QJsonObject filter = extra;
    filter.insert(QStringLiteral("since"), m_mark);
    filter.insert(QStringLiteral("port"), VEXA_PORT);
    // Waits at most 5000 ms for count datagrams. Others may still arrive later, so a test in which
    // an extra one would be a failure waits a little and then counts again with since().
    return m_sim.waitFor(filter, count, 5000);
}

void tst_VexaWriteInterface::verifyNothingSent()
{
    // An empty log directly after a refused call would prove little, since a datagram could still
    // be on its way. The marker is sent after the refused operation, so once it has arrived an
    // earlier datagram would be in the log as well. setName() returns the sequence number by which
    // the marker is recognised.
    const quint32 marker = m_writer->setName(ip2(), QStringLiteral("marker"));
    QVERIFY(marker != 0);
    const QList<SimRecord> all =
        waitSent(1, {{QStringLiteral("type"), T_SET_ID_STRING}, {QStringLiteral("dst"), ip2()}});
    QCOMPARE(all.size(), 1);
    const QList<SimRecord> everything = since();
    // A failed check leaves only this helper. The test that called it is marked as failed but goes
    // on with its next line.
    QVERIFY2(everything.size() == 1 && everything.first().seq == marker,
             qPrintable(QStringLiteral("sent: ") + typesText(everything)));
}

QString tst_VexaWriteInterface::simMac(const QString &ip)
{
    const QJsonArray devices = m_sim.devices();
    for (const QJsonValue &device : devices) {
        if (device.toObject().value(QStringLiteral("ip")).toString() == ip)
            return device.toObject().value(QStringLiteral("mac")).toString();
    }
    // An address the simulator does not know gives an empty string, which
    // setIpAddressByDiscovery() rules out before it uses the result.
    return QString();
}

void tst_VexaWriteInterface::createdInFirstCallersThread()
{
    QCOMPARE(m_writer->thread(), QThread::currentThread());
    VexaWriteInterface *fromWorker = nullptr;
    // A plain thread without a Qt event loop. If the writer belonged to it, queued signals to the
    // writer would never be handled. join() comes before fromWorker is read, so no lock is needed.
    std::thread worker([&fromWorker] { fromWorker = VexaWriteInterface::getInstance(); });
    worker.join();
    QCOMPARE(fromWorker, m_writer);
    QCOMPARE(m_writer->thread(), QThread::currentThread());
}

// A two-address fixture property: 5 advanced-mode frames, the low byte to
// the higher address first, the reset frame; one sequence number, 50 ms apart.
void tst_VexaWriteInterface::fixtureProperty()
{
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(m_writer->write(ip1(), FIXTURE_1, QStringLiteral("WT Fixture Offset"), QStringLiteral("4660")));
    const qint64 took = elapsed.elapsed();

    const QList<SimRecord> sent = waitSent(8);
    QCOMPARE(sent.size(), 8);
    const quint32 seq = sent.first().seq;
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(seq));
    // 4660 is 0x1234, so 34 goes to address 65 and 12 to address 64. From the first frame to the
    // second the address falls by 1 and the data by 0x22, so the checksum has to rise by 0x23,
    // from 42 to 65, to keep the sum at AA.
    COMPARE_BYTES(sent.at(5).data, memoryWrite(seq, 0x7E700001, 65, 0x34, 0x42));
    COMPARE_BYTES(sent.at(6).data, memoryWrite(seq, 0x7E700001, 64, 0x12, 0x65));
    COMPARE_BYTES(sent.at(7).data, resetFrame(seq));
    for (const SimRecord &r : sent)
        QCOMPARE(r.dst, ip1());

    // 50 ms after each of the 8 datagrams; generous lower bounds only.
    QVERIFY2(gapsAtLeast(sent, 0, 7, 35), "datagrams closer than the devices' pacing");
    // Eight pauses of 50 ms make 400 ms. The limit of 300 leaves room for timer tolerance and
    // still shows that write() blocks for the pacing instead of returning at once.
    QVERIFY(took >= 300);
}

void tst_VexaWriteInterface::supplyProperty_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<quint16>("address");
    // The 32-bit number after conversion: a label is looked up in the catalogue, so On becomes
    // 4660, and a range value is used as it is. The rows also show that labels and property names
    // match in any case.
    QTest::addColumn<quint32>("expected");

    // Addresses 18 and 64: the one VSet goes to 64 with the whole value.
    QTest::newRow("supply list value to highest address") << SUPPLY_1 << "WT Supply Mode"
                                                          << "On" << quint16(64) << quint32(4660);
    QTest::newRow("supply list label in other case") << SUPPLY_1 << "WT Supply Mode"
                                                     << "off" << quint16(64) << 0u;
    QTest::newRow("supply range value") << SUPPLY_1 << "WT Supply Level"
                                        << "1000" << quint16(20) << 1000u;
    QTest::newRow("supply range lower bound") << SUPPLY_1 << "wt supply level"
                                              << "0" << quint16(20) << 0u;
    // The keypad's map lists 30 and 31. The higher address gets the whole 513 in one datagram, not
    // one byte for each address as in a fixture.
    QTest::newRow("keypad two addresses") << KEYPAD << "WT Supply Level"
                                          << "513" << quint16(31) << 513u;
    QTest::newRow("rdm supply vexa token") << RDM_SUPPLY << "WT Supply Mode"
                                           << "On" << quint16(18) << 4660u;
}

void tst_VexaWriteInterface::supplyProperty()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(quint16, address);
    QFETCH(quint32, expected);

    QVERIFY(m_writer->write(ip2(), serial, property, value));
    const QList<SimRecord> sent = waitSent(1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().dst, ip2());
    COMPARE_BYTES(sent.first().data, vSet(sent.first().seq, address, expected));
    // Gives a second datagram, for example one for address 18, time to arrive before the count is
    // checked again.
    QTest::qWait(50);
    QCOMPARE(since().size(), 1);
}

void tst_VexaWriteInterface::rdmProperty_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<quint16>("pid");
    QTest::addColumn<QByteArray>("data");

    // Range 0..65535: a 0..255 value is scaled to the range's maximum.
    QTest::newRow("startup channel scaled 128") << RVR_NODE << "WT Startup Channel 1"
                                                << "128" << quint16(0x8610) << hex("8080");
    // With a maximum of 65535 the factor is 65535 / 255 = 257: 128 becomes 32896, or 8080, and 255
    // becomes 65535, or FFFF.
    QTest::newRow("startup channel scaled 255") << RVR_NODE << "WT Startup Channel 1"
                                                << "255" << quint16(0x8610) << hex("FFFF");
    // The maximum is 255 here, so 200 stays 200. It still takes two bytes, 00 C8, because
    // payloadSize is 16.
    QTest::newRow("startup channel max 255 unchanged") << RVR_NODE << "WT Startup Channel 2"
                                                       << "200" << quint16(0x8611) << hex("00C8");
    // 1 - 65536 is -65535, which is FFFF0001 as a 32-bit two's complement number.
    QTest::newRow("sacn universe less 65536") << RVR_NODE << "WT sACN Universe"
                                              << "1" << quint16(0x8903) << hex("FFFF0001");
    QTest::newRow("list value one byte") << RVR_NODE << "WT RDM Mode"
                                         << "Test" << quint16(0x8204) << hex("03");
    QTest::newRow("address two bytes") << RVR_NODE << "WT RDM Address"
                                       << "512" << quint16(0x00F0) << hex("0200");
    // The colon is dropped when the serial is converted, so the datagram carries the same UID as
    // for RVR_NODE.
    QTest::newRow("serial with colon") << "7E73:00000001"
                                       << "WT RDM Address"
                                       << "1" << quint16(0x00F0) << hex("0001");
    // A serial of eight digits is filled up with zeros on the left: the UID in the datagram is
    // 00007E740001.
    QTest::newRow("rdm supply rdm token") << RDM_SUPPLY << "WT RDM Address"
                                          << "5" << quint16(0x00F0) << hex("0005");
}

void tst_VexaWriteInterface::rdmProperty()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(quint16, pid);
    QFETCH(QByteArray, data);

    QVERIFY(m_writer->write(ip1(), serial, property, value));
    const QList<SimRecord> sent = waitSent(1);
    QCOMPARE(sent.size(), 1);
    const SimRecord &r = sent.first();
    QCOMPARE(r.type, T_RDM_SET);
    // Protects the at() call below: the transaction number is byte 27, so the datagram needs at
    // least 28 bytes.
    QVERIFY(r.data.size() > RDM_TRANSACTION_OFFSET);
    // The UID is built from the number and not from the text, so a serial with a colon and one
    // with eight digits both come out as twelve hexadecimal digits.
    const QString uid = QStringLiteral("%1").arg(ZQUtilities::serialNumberToInt(serial), 12, 16, QLatin1Char('0'));
    COMPARE_BYTES(r.data, rdmSet(r.seq, uid, quint8(r.data.at(RDM_TRANSACTION_OFFSET)), pid, data));
}

// An RDM fixture needs 1000 ms after each SET; the call blocks for it.
void tst_VexaWriteInterface::rdmFixturePacing()
{
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(m_writer->write(ip1(), RDM_FIXTURE, QStringLiteral("WT RDM Address"), QStringLiteral("17")));
    QVERIFY(m_writer->write(ip1(), RDM_FIXTURE, QStringLiteral("WT Startup Channel 1"), QStringLiteral("0")));
    // Two writes with a wait of 1000 ms each take about 2000 ms, and 1800 is a loose lower bound.
    // As the wait follows the datagram, the first one also separates the two SETs at the
    // simulator, which the gap check below measures.
    QVERIFY(elapsed.elapsed() >= 1800);

    const QList<SimRecord> sent = waitSent(2);
    QCOMPARE(sent.size(), 2);
    COMPARE_BYTES(
        sent.at(0).data,
        rdmSet(sent.at(0).seq, RDM_FIXTURE, quint8(sent.at(0).data.at(RDM_TRANSACTION_OFFSET)), 0x00F0, hex("0011")));
    QVERIFY(gapsAtLeast(sent, 0, 1, 900));
}

void tst_VexaWriteInterface::writeToAddress_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<quint16>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload"); // VSet: the value LE; RDM: parameter data

    // The base follows the prefix for a supply: 0x1F is 31, and 010 is octal and means 8. The
    // third row uses the largest value that fits into 32 bits.
    QTest::newRow("supply hexadecimal") << SUPPLY_1 << quint16(0x22) << "0x1F" << T_SET << le32(0x1F);
    QTest::newRow("supply octal") << SUPPLY_1 << quint16(0x22) << "010" << T_SET << le32(8);
    QTest::newRow("supply decimal 32 bits") << SUPPLY_1 << quint16(0x22) << "4294967295" << T_SET << le32(0xFFFFFFFF);
    // Each item in the brackets is one data byte, decimal or with 0x, and the empty item between
    // two commas counts as 0. The four items thus give 01 10 00 07.
    QTest::newRow("rdm list with empty item")
        << RVR_NODE << quint16(0x8610) << "[1,0x10,,7]" << T_RDM_SET << hex("01100007");
    QTest::newRow("rdm single byte") << RVR_NODE << quint16(0x8204) << "255" << T_RDM_SET << hex("FF");
}

void tst_VexaWriteInterface::writeToAddress()
{
    QFETCH(QString, serial);
    QFETCH(quint16, address);
    QFETCH(QString, value);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);

    QVERIFY(m_writer->writeToAddress(ip1(), serial, address, value));
    const QList<SimRecord> sent = waitSent(1);
    QCOMPARE(sent.size(), 1);
    const SimRecord &r = sent.first();
    // The same argument is a memory address in a VSet and the parameter ID in an RDM SET. The
    // serial is passed on as the UID unchanged, so an RDM row needs twelve digits without a colon.
    if (type == T_SET) {
        COMPARE_BYTES(r.data, header(1, T_SET, r.seq) + le16(address) + hex("0000") + payload);
    } else {
        COMPARE_BYTES(r.data, rdmSet(r.seq, serial, quint8(r.data.at(RDM_TRANSACTION_OFFSET)), address, payload));
    }
}

// Raw write to a fixture: its own advanced-mode and reset frames, each with
// a sequence number of its own.
void tst_VexaWriteInterface::fixtureWriteReadsBack()
{
    // Address 70 takes a single byte, so there are 5 + 1 + 1 datagrams. The three parts have
    // different sequence numbers here, while the property write in fixtureProperty() uses one
    // number for its eight datagrams.
    QVERIFY(m_writer->writeToAddress(ip1(), FIXTURE_2, 70, QStringLiteral("200")));
    QList<SimRecord> sent = waitSent(7);
    QCOMPARE(sent.size(), 7);
    const quint32 enterSeq = sent.at(0).seq;
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(enterSeq));
    QVERIFY(sent.at(5).seq != enterSeq);
    // 200 is C8: 03 + A8 + 46 + 01 + 7E + 70 + 02 + C8 is 2AA, with the low byte AA.
    COMPARE_BYTES(sent.at(5).data, memoryWrite(sent.at(5).seq, 0x7E700002, 70, 200, 0xA8));
    QVERIFY(sent.at(6).seq != enterSeq && sent.at(6).seq != sent.at(5).seq);
    COMPARE_BYTES(sent.at(6).data, resetFrame(sent.at(6).seq));

    // The property value written earlier reads back through the read path. A
    // value assembled from several memory addresses arrives under the number
    // of its last byte request, so the reply is matched by serial and name.
    QVERIFY(m_writer->write(ip1(), FIXTURE_1, QStringLiteral("WT Fixture Offset"), QStringLiteral("4660")));
    VexaReadInterface *reader = VexaReadInterface::getInstance();
    // Connected before read() is called, so that no reply can be missed.
    QSignalSpy replies(reader, &VexaReadInterface::signalReadReply);
    QVERIFY(reader->read(ip1(), FIXTURE_1, QStringLiteral("WT Fixture Offset")) != 0);
    const auto value = [&replies]() -> QString {
        for (const QList<QVariant> &row : std::as_const(replies)) {
            // Arguments 2, 3 and 5 of the signal are the serial, the property name and the value.
            // As long as no reply matches, the lambda returns an empty string, and the wait below
            // polls until that changes.
            if (row.value(2).toString().compare(FIXTURE_1, Qt::CaseInsensitive) == 0
                && row.value(3).toString() == QLatin1String("WT Fixture Offset"))
                return row.value(5).toString();
        }
        return QString();
    };
    QVERIFY(QTest::qWaitFor([&] { return !value().isEmpty(); }, 5000));
    QCOMPARE(value(), QStringLiteral("4660"));
}

void tst_VexaWriteInterface::refusedWrites_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");

    // Values that do not convert or lie outside the catalogue's range.
    QTest::newRow("fixture range not a number") << FIXTURE_1 << "WT Fixture Offset"
                                                << "abc";
    // One more than the catalogue's maximum of 65535, and also too large for the two bytes at
    // addresses 64 and 65.
    QTest::newRow("fixture range above max") << FIXTURE_1 << "WT Fixture Offset"
                                             << "65536";
    QTest::newRow("fixture range negative") << FIXTURE_1 << "WT Fixture Offset"
                                            << "-1";
    QTest::newRow("fixture list unknown label") << FIXTURE_1 << "WT Fixture Mode"
                                                << "Purple";
    // DMX addresses are entered from 1 and stored from 0. The entry 0 becomes -1, below the range
    // of 0 to 511, and 513 in the next row becomes 512, above it.
    QTest::newRow("fixture dmx offset zero") << FIXTURE_1 << "DMX Address"
                                             << "0";
    QTest::newRow("fixture dmx offset above 512") << FIXTURE_1 << "DMX Address"
                                                  << "513";
    QTest::newRow("supply list unknown label") << SUPPLY_1 << "WT Supply Mode"
                                               << "Purple";
    QTest::newRow("supply range above max") << SUPPLY_1 << "WT Supply Level"
                                            << "1001";
    QTest::newRow("supply empty value") << SUPPLY_1 << "WT Supply Level"
                                        << "";
    QTest::newRow("rdm below min") << RVR_NODE << "WT RDM Address"
                                   << "0";
    QTest::newRow("rdm above max") << RVR_NODE << "WT RDM Address"
                                   << "513";
    QTest::newRow("rdm list unknown label") << RVR_NODE << "WT RDM Mode"
                                            << "Fast";
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1, which lies within 1 to 512, so the
    // value has to be refused before it is narrowed.
    QTest::newRow("rdm fixture beyond 32 bits") << RDM_FIXTURE << "WT RDM Address"
                                                << "4294967297";
    // Properties without a write address.
    QTest::newRow("fixture no write address") << FIXTURE_1 << "WT Unwritable"
                                              << "1";
    QTest::newRow("supply no write address") << SUPPLY_1 << "WT Unwritable"
                                             << "1";
    QTest::newRow("rdm no write address") << RVR_NODE << "WT RDM Unwritable"
                                          << "1";
    QTest::newRow("fixture unknown property") << FIXTURE_1 << "No Such Property"
                                              << "1";
    QTest::newRow("supply unknown property") << SUPPLY_1 << "No Such Property"
                                             << "1";
    QTest::newRow("rdm unknown property") << RVR_NODE << "No Such Property"
                                          << "1";
    // Devices that cannot be written.
    QTest::newRow("serial not hexadecimal") << "xyz"
                                            << "WT Supply Level"
                                            << "1";
    QTest::newRow("serial empty") << ""
                                  << "WT Supply Level"
                                  << "1";
    // This serial lies in none of the ranges in MODELS, so it has no device type and no map to
    // write by.
    QTest::newRow("unknown model") << "7E990001"
                                   << "WT Supply Level"
                                   << "1";
    // Name and address through their own requests: a refused address.
    QTest::newRow("ip address property reserved") << SUPPLY_1 << "IP Address"
                                                  << "127.0.0.1";
    QTest::newRow("ip address property not an address") << SUPPLY_1 << "IP Address"
                                                        << "10.0.0";
}

void tst_VexaWriteInterface::refusedWrites()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);

    // Other tests write to ip1 with success, so the refusal comes from the serial, the property or
    // the value of the row and not from the destination.
    QVERIFY(!m_writer->write(ip1(), serial, property, value));
    verifyNothingSent();
}

void tst_VexaWriteInterface::canWrite_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<bool>("writable");

    QTest::newRow("fixture dmx address") << FIXTURE_1 << "DMX Address" << true;
    QTest::newRow("supply range") << SUPPLY_1 << "WT Supply Level" << true;
    // The name has an empty address list in the model and is writable all the same, because
    // write() has a request of its own for it. WT Unwritable has an empty list too but no such
    // request, so its row expects false.
    QTest::newRow("supply name") << SUPPLY_1 << "Device Name" << true;
    QTest::newRow("rdm node") << RVR_NODE << "WT RDM Address" << true;
    QTest::newRow("rdm fixture") << RDM_FIXTURE << "WT RDM Address" << true;
    QTest::newRow("fixture no write address") << FIXTURE_1 << "WT Unwritable" << false;
    QTest::newRow("supply no write address") << SUPPLY_1 << "WT Unwritable" << false;
    QTest::newRow("rdm no write address") << RVR_NODE << "WT RDM Unwritable" << false;
    QTest::newRow("fixture unknown property") << FIXTURE_1 << "No Such Property" << false;
    QTest::newRow("unknown model") << "7E990001"
                                   << "WT Supply Level" << false;
    QTest::newRow("serial empty") << ""
                                  << "WT Supply Level" << false;
}

// What canWrite answers is what a write finds: a write address, or none.
void tst_VexaWriteInterface::canWrite()
{
    QFETCH(QString, serial);
    QFETCH(QString, property);
    // canWrite() takes the serial as a number, so the text is converted first, the empty one
    // included. QTEST compares the answer with the writable column of the current row.
    QTEST(m_writer->canWrite(ZQUtilities::serialNumberToInt(serial), property), "writable");
}

void tst_VexaWriteInterface::refusedRawWrites_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("value");

    QTest::newRow("fixture byte above 255") << FIXTURE_1 << "256";
    QTest::newRow("fixture not a number") << FIXTURE_1 << "abc";
    // Raw fixture values are decimal only. A supply also takes the 0x form, as the rows of
    // writeToAddress_data() show.
    QTest::newRow("fixture hexadecimal not decimal") << FIXTURE_1 << "0x10";
    // 0x100000000 is 2^32, the smallest number that needs 33 bits.
    QTest::newRow("supply wider than 32 bits") << SUPPLY_1 << "0x100000000";
    QTest::newRow("supply not a number") << SUPPLY_1 << "12ab";
    QTest::newRow("rdm item above 255") << RVR_NODE << "[1,300]";
    QTest::newRow("rdm item not a number") << RVR_NODE << "[1,x]";
    QTest::newRow("rdm single above 255") << RVR_NODE << "256";
    QTest::newRow("rdm single empty") << RVR_NODE << "";
    // Only the raw form is refused for this device. By property name it is written in both
    // supplyProperty() and rdmProperty().
    QTest::newRow("rdm supply not written raw") << RDM_SUPPLY << "1";
    QTest::newRow("serial zero") << "0"
                                 << "1";
    QTest::newRow("unknown model") << "7E990001"
                                   << "1";
}

void tst_VexaWriteInterface::refusedRawWrites()
{
    QFETCH(QString, serial);
    QFETCH(QString, value);

    QVERIFY(!m_writer->writeToAddress(ip1(), serial, 70, value));
    verifyNothingSent();
}

void tst_VexaWriteInterface::nameAndUniverse()
{
    const quint32 nameSeq = m_writer->setName(ip2(), QStringLiteral("B\u00fcro 2"));
    QVERIFY(nameSeq != 0);
    // 70000 does not fit into 16 bits, so the universe has to travel as a 32-bit number. The two
    // calls that follow return 0, one because 4294967296 is 2^32 and too large, the other because
    // the text is no number. They send nothing, as the count of two shows.
    const quint32 universeSeq = m_writer->setDMXUniverse(ip2(), QStringLiteral("70000"));
    QVERIFY(universeSeq != 0);
    QCOMPARE(m_writer->setDMXUniverse(ip2(), QStringLiteral("4294967296")), 0u);
    QCOMPARE(m_writer->setDMXUniverse(ip2(), QStringLiteral("seven")), 0u);

    const QList<SimRecord> sent = waitSent(2);
    QCOMPARE(sent.size(), 2);
    // The ü is the single byte FC in Latin-1, where UTF-8 would need two. The name field has a
    // fixed size of 512 bytes, so these six are followed by 506 zero bytes.
    QByteArray name = hex("42FC726F2032"); // Latin-1 "Büro 2"
    name.append(QByteArray(512 - name.size(), '\0'));
    COMPARE_BYTES(sent.at(0).data, header(1, T_SET_ID_STRING, nameSeq) + le32(VexaDeviceKeys::guardWord()) + name);
    COMPARE_BYTES(sent.at(1).data,
                  header(1, T_SET_UNIVERSE, universeSeq) + le32(VexaDeviceKeys::guardWord()) + le32(70000));
    QTest::qWait(50);
    QCOMPARE(since().size(), 2);
}

void tst_VexaWriteInterface::setIpAddressDirect_data()
{
    QTest::addColumn<QString>("newAddress");
    // Accepted means a sequence number other than 0 and exactly one datagram; refused means 0 and
    // no datagram.
    QTest::addColumn<bool>("accepted");

    QTest::newRow("private 10/8") << "10.0.0.5" << true;
    QTest::newRow("private 10/8 high") << "10.255.255.254" << true;
    QTest::newRow("loopback") << "127.0.0.1" << false;
    QTest::newRow("link-local") << "169.254.10.10" << false;
    QTest::newRow("multicast") << "224.0.0.1" << false;
    QTest::newRow("limited broadcast") << "255.255.255.255" << false;
    QTest::newRow("this network") << "0.0.0.0" << false;
    QTest::newRow("documentation net") << "198.51.100.7" << false;
    QTest::newRow("class E") << "240.0.0.1" << false;
    QTest::newRow("not an address") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("three octets") << "10.0.0" << false;
    QTest::newRow("octet above 255") << "10.0.0.256" << false;
    QTest::newRow("ipv6") << "fe80::1" << false;
}

void tst_VexaWriteInterface::setIpAddressDirect()
{
    QFETCH(QString, newAddress);
    QFETCH(bool, accepted);
    const QString mac = QStringLiteral("00:1A:2B:3C:4D:5E");

    const quint32 seq = m_writer->setIpAddress(ip1(), newAddress, mac);
    if (!accepted) {
        QCOMPARE(seq, 0u);
        verifyNothingSent();
        return;
    }
    // The returned number is the sequence number in the header of the datagram, so the comparison
    // below checks it as well.
    QVERIFY(seq != 0);
    const QList<SimRecord> sent = waitSent(1);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().dst, ip1());
    COMPARE_BYTES(sent.first().data, setIp(seq, newAddress, mac));
    // Checks the layout once against literal bytes, without the help of setIp(). Offset 16 is the
    // 12 header bytes plus the 4 of the guard word, which is left out here.
    if (newAddress == QLatin1String("10.0.0.5")) {
        // Guard word, then 00 1A 2B 3C 4D 5E 00 00 0A 00 00 05.
        COMPARE_BYTES(sent.first().data.mid(16),
                      hex("001A2B3C4D5E"
                          "0000"
                          "0A000005"));
    }
}

// The discovery-driven form: the change goes out with the MAC address that
// the device reports, from the thread that owns the interface.
void tst_VexaWriteInterface::setIpAddressByDiscovery()
{
    // No MAC address is passed to setIpAddress() below. The expected one comes from the
    // simulator's device list, so a match shows that the writer used what the device reported.
    const QString mac = simMac(ip2());
    QVERIFY(!mac.isEmpty());

    quint32 discovery = 0;
    // The worker has ended before the change goes out, so only the thread that owns the writer can
    // send it. qWaitFor() keeps the event loop of that thread running while it asks the simulator
    // for the datagram.
    std::thread worker([&] { discovery = m_writer->setIpAddress(ip2(), QStringLiteral("10.1.2.3")); });
    worker.join();
    QVERIFY(discovery != 0);

    QList<SimRecord> changes;
    QVERIFY(QTest::qWaitFor(
        [&] {
            changes = since({{QStringLiteral("type"), T_SET_IP}});
            return !changes.isEmpty();
        },
        5000));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().dst, ip2());
    COMPARE_BYTES(changes.first().data, setIp(changes.first().seq, QStringLiteral("10.1.2.3"), mac));
    // setIpAddress() returned the number of the discovery; the change is a message of its own with
    // a new number.
    QVERIFY(changes.first().seq != discovery);

    // The simulator saw the request for the new address.
    QString requested;
    const QJsonArray devices = m_sim.devices();
    for (const QJsonValue &d : devices) {
        if (d.toObject().value(QStringLiteral("ip")).toString() == ip2())
            requested =
                d.toObject().value(QStringLiteral("state")).toObject().value(QStringLiteral("requested_ip")).toString();
    }
    QCOMPARE(requested, QStringLiteral("10.1.2.3"));

    // A further discovery reply finds no pending change: nothing more is sent.
    QTest::qWait(200);
    const quint32 again = VexaReadInterface::getInstance()->discoverDevices(ip2(), true);
    QVERIFY(again != 0);
    QTest::qWait(500);
    QCOMPARE(since({{QStringLiteral("type"), T_SET_IP}}).size(), 1);
}

// Name and IP address of a supply have no write address: write() sends them
// through their own requests.
void tst_VexaWriteInterface::nameAndAddressProperties()
{
    QVERIFY(m_writer->write(ip2(), SUPPLY_2, QStringLiteral("Device Name"), QStringLiteral("Lobby")));
    QList<SimRecord> names = waitSent(1, {{QStringLiteral("type"), T_SET_ID_STRING}});
    QCOMPARE(names.size(), 1);
    QByteArray name = QByteArray("Lobby") + QByteArray(512 - 5, '\0');
    COMPARE_BYTES(names.first().data,
                  header(1, T_SET_ID_STRING, names.first().seq) + le32(VexaDeviceKeys::guardWord()) + name);

    // A true result does not mean that the change has been sent already: it follows the discovery
    // reply. The test therefore polls with the event loop running and expects the MAC address that
    // the simulator reports.
    QVERIFY(m_writer->write(ip2(), SUPPLY_2, QStringLiteral("IP Address"), QStringLiteral("10.2.3.4")));
    QList<SimRecord> changes;
    QVERIFY(QTest::qWaitFor(
        [&] {
            changes = since({{QStringLiteral("type"), T_SET_IP}});
            return !changes.isEmpty();
        },
        5000));
    QCOMPARE(changes.size(), 1);
    COMPARE_BYTES(changes.first().data, setIp(changes.first().seq, QStringLiteral("10.2.3.4"), simMac(ip2())));
}

void tst_VexaWriteInterface::setIpAddressByDiscoveryRefused_data()
{
    QTest::addColumn<QString>("newAddress");
    QTest::newRow("loopback") << "127.0.0.2";
    QTest::newRow("broadcast") << "255.255.255.255";
    QTest::newRow("documentation net") << "198.51.100.9";
    QTest::newRow("not an address") << "ten.0.0.1";
}

// A refused new address is refused before the discovery: 0 and nothing sent.
void tst_VexaWriteInterface::setIpAddressByDiscoveryRefused()
{
    QFETCH(QString, newAddress);
    // A discovery sent ahead of the address check would turn up in verifyNothingSent() as a second
    // datagram beside the marker.
    QCOMPARE(m_writer->setIpAddress(ip1(), newAddress), 0u);
    verifyNothingSent();
}

// A pending change is consumed only by a reply from its own address, and the
// reply that empties the table ends the listening.
void tst_VexaWriteInterface::pendingIpChangeMatchesReplyAddress()
{
    // Type 1 is the discovery. While the device at ip1 does not answer it, the change stays
    // pending, and the replies below come from the test itself, which emits the reader's signal.
    const int silent = m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")},
                                       {QStringLiteral("type"), 1},
                                       {QStringLiteral("device"), ip1()}});
    QVERIFY(silent >= 0);
    const quint32 discovery = m_writer->setIpAddress(ip1(), QStringLiteral("10.0.0.77"));
    QVERIFY(discovery != 0);
    QTest::qWait(300);

    VexaReadInterface *reader = VexaReadInterface::getInstance();
    const QString mac = QStringLiteral("02:AA:BB:CC:DD:EE");
    // This reply has the right discovery number but the address of the other device. That nothing
    // is sent shows that the number alone is not enough.
    emit reader->signalDiscoverReply(discovery, ip2(), SUPPLY_2, mac, QStringLiteral("1"), QStringLiteral("0"),
                                     QString(), QString());
    QCoreApplication::processEvents();
    QTest::qWait(200);
    QCOMPARE(since({{QStringLiteral("type"), T_SET_IP}}).size(), 0);

    emit reader->signalDiscoverReply(discovery, ip1(), SUPPLY_1, mac, QStringLiteral("1"), QStringLiteral("0"),
                                     QString(), QString());
    QList<SimRecord> changes = waitSent(1, {{QStringLiteral("type"), T_SET_IP}});
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().dst, ip1());
    COMPARE_BYTES(changes.first().data, setIp(changes.first().seq, QStringLiteral("10.0.0.77"), mac));

    // The same reply once more: the pending change was used up by the one before, so the count of
    // address requests stays at 1.
    emit reader->signalDiscoverReply(discovery, ip1(), SUPPLY_1, mac, QStringLiteral("1"), QStringLiteral("0"),
                                     QString(), QString());
    QTest::qWait(200);
    QCOMPARE(since({{QStringLiteral("type"), T_SET_IP}}).size(), 1);
    // The rule would otherwise go on silencing discovery at ip1 in the tests that follow.
    QVERIFY(m_sim.clearFaults());
}

// Advanced mode opens once for the whole batch on a fixture supply and the
// reset frame closes it once, although every property goes through write().
void tst_VexaWriteInterface::multiWriteFixtures()
{
    const QString status = m_writer->multiWrite({{ip1(), {FIXTURE_1, FIXTURE_2}}},
                                                {{QStringLiteral("WT Fixture Mode"), QStringLiteral("On")}});
    QCOMPARE(status, QStringLiteral("Completed"));
    const QList<SimRecord> sent = waitSent(8);
    QCOMPARE(sent.size(), 8);
    const quint32 enterSeq = sent.first().seq;
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(enterSeq));
    // WT Fixture Mode has one address, so each fixture gets one frame and the batch has 5 + 2 + 1
    // datagrams. On is 1 in the catalogue. The second serial is higher by 1, so its checksum is
    // lower by 1, 6F after 70. The fixtures come in the order of the list passed in.
    COMPARE_BYTES(sent.at(5).data, memoryWrite(sent.at(5).seq, 0x7E700001, 70, 1, 0x70));
    COMPARE_BYTES(sent.at(6).data, memoryWrite(sent.at(6).seq, 0x7E700002, 70, 1, 0x6F));
    COMPARE_BYTES(sent.at(7).data, resetFrame(sent.at(7).seq));
    QVERIFY(gapsAtLeast(sent, 0, 7, 35));
}

void tst_VexaWriteInterface::multiWriteSupplies()
{
    const QString status = m_writer->multiWrite({{ip1(), {SUPPLY_1}}, {ip2(), {SUPPLY_2}}},
                                                {{QStringLiteral("WT Supply Level"), QStringLiteral("7")}});
    QCOMPARE(status, QStringLiteral("Completed"));
    const QList<SimRecord> sent = waitSent(2);
    QCOMPARE(sent.size(), 2);
    // The devices are passed as a table keyed by address, whose order is not fixed. The
    // destinations are therefore collected in a set and compared without regard to order.
    QSet<QString> targets;
    for (const SimRecord &r : sent) {
        COMPARE_BYTES(r.data, vSet(r.seq, 20, 7));
        targets.insert(r.dst);
    }
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(targets, (QSet<QString>{ip1(), ip2()}));
}

void tst_VexaWriteInterface::multiWriteIncompatible()
{
    // A fixture and a supply cannot share a batch, nor can a fixture and an RVR node in
    // setDMXAddress(). The kinds are compared before the first send: not even an advanced-mode
    // frame for FIXTURE_1 is in the log.
    QCOMPARE(m_writer->multiWrite({{ip1(), {FIXTURE_1, SUPPLY_1}}},
                                  {{QStringLiteral("WT Fixture Mode"), QStringLiteral("On")}}),
             QStringLiteral("Failed with Error <Incompatible Devices for multi write>"));
    QCOMPARE(m_writer->setDMXAddress(ip1(), {{FIXTURE_1, QStringLiteral("1")}, {RVR_NODE, QStringLiteral("1")}}),
             QStringLiteral("Failed with Error <Incompatible Devices for multi write>"));
    verifyNothingSent();
}

void tst_VexaWriteInterface::multiWriteTrivial()
{
    // A batch without properties counts as completed, one without devices as incomplete, also when
    // an address is given with an empty list of serials. None of the four calls sends anything, so
    // advanced mode is not opened for an empty batch.
    QCOMPARE(m_writer->multiWrite({{ip1(), {FIXTURE_1}}}, {}), QStringLiteral("Completed"));
    QCOMPARE(m_writer->multiWrite({}, {{QStringLiteral("WT Supply Level"), QStringLiteral("7")}}),
             QStringLiteral("Incomplete"));
    QCOMPARE(m_writer->multiWrite({{ip1(), {}}}, {{QStringLiteral("WT Supply Level"), QStringLiteral("7")}}),
             QStringLiteral("Incomplete"));
    QCOMPARE(m_writer->setDMXAddress(ip1(), {}), QStringLiteral("Incomplete"));
    verifyNothingSent();
}

// A failed write inside the batch stops it, and the fixtures still get the
// reset frame that ends advanced mode.
void tst_VexaWriteInterface::multiWriteFailureStillResets()
{
    const QString status = m_writer->multiWrite({{ip1(), {FIXTURE_1, FIXTURE_2}}},
                                                {{QStringLiteral("WT Fixture Mode"), QStringLiteral("Purple")}});
    // Purple is no label of WT Fixture Mode. The status names the address, serial, property and
    // value of the failed write, here for FIXTURE_1, the first in the list. The value fails to
    // convert before a memory write is sent, which leaves 5 + 1 datagrams.
    QCOMPARE(status, QStringLiteral("Failed with Error < %1, %2, WT Fixture Mode, Purple >").arg(ip1(), FIXTURE_1));
    const QList<SimRecord> sent = waitSent(6);
    QCOMPARE(sent.size(), 6);
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(sent.first().seq));
    COMPARE_BYTES(sent.at(5).data, resetFrame(sent.at(5).seq));
    QTest::qWait(100);
    QCOMPARE(since().size(), 6);
}

// A write that cannot be sent stops no other of its batch, and the batch
// names exactly those it did not send, with the reason.
void tst_VexaWriteInterface::multiWriteSendsWhatItCan_data()
{
    QTest::addColumn<QString>("devices"); // "address serial;..." with "off" for an address off the network
    QTest::addColumn<QStringList>("properties"); // name=value
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<QStringList>("notSent"); // address serial property value reason
    // An address outside the selected network, so sends to it fail. The names ip1 and ip2 in the
    // rows stand for the simulator's addresses and are filled in by the test.
    const QString off = QStringLiteral("203.0.113.9");
    QTest::newRow("supply off the network, supply on it")
        << "off " + SUPPLY_1 + ";ip2 " + SUPPLY_2 << QStringList{"WT Supply Level=7"} << 1
        << QStringList{off + " " + SUPPLY_1 + " WT Supply Level 7 " + VexaWriteInterface::REASON_SEND_FAILED};
    // The level goes out as one VSet. The property without a write address adds no datagram, only
    // an entry in the list.
    QTest::newRow("supply, one property not writable")
        << "ip1 " + SUPPLY_1 << QStringList{"WT Supply Level=7", "WT Unwritable=1"} << 1
        << QStringList{"ip1 " + SUPPLY_1 + " WT Unwritable 1 " + VexaWriteInterface::REASON_NOT_WRITABLE};
    // 5 advanced-mode frames, one mode write for each of the two fixtures and the reset frame make
    // 8. The property that cannot be written is listed once for each fixture.
    QTest::newRow("fixtures, one property not writable")
        << "ip1 " + FIXTURE_1 + "," + FIXTURE_2 << QStringList{"WT Fixture Mode=On", "WT Unwritable=1"} << 8
        << QStringList{"ip1 " + FIXTURE_1 + " WT Unwritable 1 " + VexaWriteInterface::REASON_NOT_WRITABLE,
                       "ip1 " + FIXTURE_2 + " WT Unwritable 1 " + VexaWriteInterface::REASON_NOT_WRITABLE};
    // Only the supply on the network gets datagrams: 5 + 1 + 1 = 7. At the other one advanced mode
    // cannot be entered, so its write is listed with that reason and not as a failed send.
    QTest::newRow("fixture supply off the network, fixture supply on it")
        << "off " + FIXTURE_1 + ";ip1 " + FIXTURE_2 << QStringList{"WT Fixture Mode=On"} << 7
        << QStringList{off + " " + FIXTURE_1 + " WT Fixture Mode On " + VexaWriteInterface::REASON_ADVANCED_MODE};
}

void tst_VexaWriteInterface::multiWriteSendsWhatItCan()
{
    QFETCH(QString, devices);
    QFETCH(QStringList, properties);
    QFETCH(int, datagrams);
    QFETCH(QStringList, notSent);
    // Takes the text by value because replace() changes it in place. It replaces in the whole line
    // and heeds case, so the other words of a row must not contain off, ip1 or ip2 in lower case;
    // a label such as Off stays as it is.
    const auto address = [this](QString text) {
        return text.replace(QStringLiteral("off"), QStringLiteral("203.0.113.9"))
            .replace(QStringLiteral("ip1"), ip1())
            .replace(QStringLiteral("ip2"), ip2());
    };
    QHash<QString, QList<QString>> table;
    // Semicolons separate the devices, a space the address from its serials, and commas the
    // serials. A second entry for the same address would replace the first in the table.
    for (const QString &entry : devices.split(QLatin1Char(';'))) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        table.insert(address(parts.at(0)), parts.at(1).split(QLatin1Char(',')));
    }
    QHash<QString, QString> values;
    for (const QString &entry : properties)
        values.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));

    QList<VexaWriteInterface::NotSent> unsent;
    const QString status = m_writer->multiWrite(table, values, &unsent);
    QVERIFY2(status.startsWith(QStringLiteral("Failed with Error")), qPrintable(status));
    QStringList listed;
    for (const VexaWriteInterface::NotSent &write : qAsConst(unsent))
        listed << QStringList{write.address, write.serial, write.property, write.value, write.reason}.join(' ');
    // The tables are hashes without a fixed order, so both the reported and the expected lines are
    // sorted before they are compared.
    listed.sort();
    QStringList expected;
    for (const QString &line : qAsConst(notSent))
        expected << address(line);
    expected.sort();
    QCOMPARE(listed, expected);
    QCOMPARE(waitSent(datagrams).size(), datagrams);
    // A datagram too many, such as a second reset frame, would arrive during this wait and raise
    // the count.
    QTest::qWait(100);
    QCOMPARE(since().size(), datagrams);
}

void tst_VexaWriteInterface::setDMXAddressFixtures()
{
    // DMX start addresses count from 1; the device stores them from 0.
    const QString status =
        m_writer->setDMXAddress(ip1(), {{FIXTURE_1, QStringLiteral("1")}, {FIXTURE_2, QStringLiteral("512")}});
    QCOMPARE(status, QStringLiteral("Completed"));
    const QList<SimRecord> sent = waitSent(10);
    QCOMPARE(sent.size(), 10);
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(sent.first().seq));
    QHash<quint32, QByteArray> writes; // serial -> (address 81 byte, address 80 byte)
    // Two frames for each fixture, at 5 and 6 and at 7 and 8. Either fixture may come first, so
    // the bytes are filed under the serial number that stands in the frame at offset 27.
    for (int i = 5; i < 9; i += 2) {
        const QByteArray &first = sent.at(i).data;
        const QByteArray &second = sent.at(i + 1).data;
        QCOMPARE(sent.at(i).seq, sent.at(i + 1).seq);
        const quint32 serial = qFromBigEndian<quint32>(first.constData() + 27);
        // Address 81 (low byte) before address 80 (high byte).
        QCOMPARE(qFromBigEndian<quint16>(first.constData() + 23), quint16(81));
        QCOMPARE(qFromBigEndian<quint16>(second.constData() + 23), quint16(80));
        // right(1) is the data byte, the last of the frame, and the low byte comes first. Address
        // 512 is stored as 511, or 0x01FF, which gives FF01; address 1 is stored as 0 and gives
        // 0000.
        writes.insert(serial, first.right(1) + second.right(1));
    }
    QCOMPARE(writes.value(0x7E700001), hex("0000"));
    QCOMPARE(writes.value(0x7E700002), hex("FF01"));
    COMPARE_BYTES(sent.at(9).data, resetFrame(sent.at(9).seq));
}

void tst_VexaWriteInterface::setDMXAddressFailureStillResets()
{
    // FIXTURE_2 fails in either order. If FIXTURE_1 comes first, 5 + 2 + 1 = 8 datagrams go out;
    // if not, the loop stops before it and there are 5 + 1 = 6. The list also holds the fixture
    // that failed, so a caller needs the status to tell it from those that were written.
    QList<QString> tried;
    const QString status =
        m_writer->setDMXAddress(ip1(), {{FIXTURE_1, QStringLiteral("1")}, {FIXTURE_2, QStringLiteral("0")}}, &tried);
    QCOMPARE(status, QStringLiteral("Failed with Error < %1, %2, DMX Address, 0 >").arg(ip1(), FIXTURE_2));
    QTest::qWait(200);
    const QList<SimRecord> sent = since();
    // 5 advanced-mode frames, the two writes of the first fixture when it came
    // first, the reset frame last.
    QVERIFY2(sent.size() == 6 || sent.size() == 8, qPrintable(typesText(sent)));
    // The caller learns which fixtures were written before the loop stopped.
    QCOMPARE(tried, sent.size() == 8 ? (QList<QString>{FIXTURE_1, FIXTURE_2}) : QList<QString>{FIXTURE_2});
    for (int i = 0; i < 5; ++i)
        COMPARE_BYTES(sent.at(i).data, advancedModeFrame(sent.first().seq));
    COMPARE_BYTES(sent.last().data, resetFrame(sent.last().seq));
}

void tst_VexaWriteInterface::writeFromWorkerThread()
{
    bool ok = false;
    std::thread worker(
        [&] { ok = m_writer->write(ip2(), SUPPLY_2, QStringLiteral("WT Supply Mode"), QStringLiteral("On")); });
    // join() comes before ok is read, so the flag needs no lock.
    worker.join();
    QVERIFY(ok);
    const QList<SimRecord> sent = waitSent(1);
    QCOMPARE(sent.size(), 1);
    COMPARE_BYTES(sent.first().data, vSet(sent.first().seq, 64, 4660));
}

// The network manager refuses every datagram to a destination that is no
// address of the selected network: each operation reports the failure.
void tst_VexaWriteInterface::refusedSends()
{
    const QString nowhere = QStringLiteral("no-such-device");
    const Properties mode{{QStringLiteral("WT Fixture Mode"), QStringLiteral("On")}};

    // Fixtures, supplies, RDM devices and the name request send different messages, so each is
    // tried once. The values are ones the models accept; only the destination is wrong.
    QVERIFY(!m_writer->write(nowhere, FIXTURE_1, QStringLiteral("WT Fixture Mode"), QStringLiteral("On")));
    QVERIFY(!m_writer->write(nowhere, SUPPLY_1, QStringLiteral("WT Supply Level"), QStringLiteral("1")));
    QVERIFY(!m_writer->write(nowhere, RVR_NODE, QStringLiteral("WT RDM Address"), QStringLiteral("1")));
    QVERIFY(!m_writer->write(nowhere, SUPPLY_1, QStringLiteral("Device Name"), QStringLiteral("x")));
    QVERIFY(!m_writer->writeToAddress(nowhere, FIXTURE_1, 70, QStringLiteral("1")));
    QVERIFY(!m_writer->writeToAddress(nowhere, SUPPLY_1, 70, QStringLiteral("1")));
    QVERIFY(!m_writer->enterAdvancedMode(nowhere, 0));
    QVERIFY(!m_writer->exitAdvancedMode(nowhere, 0));
    QCOMPARE(m_writer->setName(nowhere, QStringLiteral("x")), 0u);
    QCOMPARE(m_writer->setDMXUniverse(nowhere, QStringLiteral("1")), 0u);
    QCOMPARE(m_writer->setIpAddress(nowhere, QStringLiteral("10.0.0.5"), QStringLiteral("02:00:00:00:00:01")), 0u);
    // A fixture batch fails as soon as it tries to enter advanced mode, and its status ends with
    // the address right after the bracket. A supply batch has no such step and names the single
    // write that failed, as the last of these comparisons shows.
    QCOMPARE(m_writer->multiWrite({{nowhere, {FIXTURE_1}}}, mode),
             QStringLiteral("Failed with Error <Unable to enter advanced mode>") + nowhere);
    QCOMPARE(m_writer->setDMXAddress(nowhere, {{FIXTURE_1, QStringLiteral("1")}}),
             QStringLiteral("Failed with Error <Unable to enter advanced mode>") + nowhere);
    QCOMPARE(m_writer->multiWrite({{nowhere, {SUPPLY_1}}}, {{QStringLiteral("WT Supply Level"), QStringLiteral("1")}}),
             QStringLiteral("Failed with Error < %1, %2, WT Supply Level, 1 >").arg(nowhere, SUPPLY_1));
    verifyNothingSent();

    // The discovery of the discovery-driven form is refused as well (the read
    // interface's broadcast sync frames before it are its own affair).
    m_mark = m_sim.mark();
    QCOMPARE(m_writer->setIpAddress(nowhere, QStringLiteral("10.0.0.5")), 0u);
    QTest::qWait(100);
    // An array in the filter selects either type, here the discovery (0001) or the address change
    // (0003). The mark was moved on above, so the marker of verifyNothingSent() and the calls
    // before it are left out.
    QCOMPARE(since({{QStringLiteral("type"), QJsonArray{0x0001, T_SET_IP}}}).size(), 0);
}

namespace {
// Messages may be logged by threads other than the test's, so g_log is locked both for appending
// and for the search.
QMutex g_logMutex;
QStringList g_log;
// Null until qInstallMessageHandler() has returned. A message can arrive in between, which is why
// collectMessages() tests the pointer.
QtMessageHandler g_previousHandler = nullptr;

void collectMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock ends with this block, so other threads can log while the previous handler
        // writes its output.
        QMutexLocker locker(&g_logMutex);
        g_log << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}
} // namespace

// Writes that carry the guard word and the advanced-mode key log neither,
// in any usual spelling, even with every debug category switched on.
void tst_VexaWriteInterface::deviceKeysNeverLogged()
{
    // Switches on categories that are silent by default, so the search covers their messages too.
    // The empty rules further down take this setting back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    g_previousHandler = qInstallMessageHandler(collectMessages);
    // The three calls cover both keys: the fixture write sends the advanced-mode key, and the
    // address and name requests carry the guard word.
    QVERIFY(m_writer->write(ip1(), FIXTURE_1, QStringLiteral("WT Fixture Mode"), QStringLiteral("Off")));
    QVERIFY(m_writer->setIpAddress(ip1(), QStringLiteral("10.0.0.9"), QStringLiteral("02:00:00:00:00:01")) != 0);
    QVERIFY(m_writer->setName(ip1(), QStringLiteral("keys")) != 0);
    // The former handler has to be back before the search below. That search holds g_logMutex, and
    // a message that reached collectMessages() from the same thread would block on it.
    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QString());

    const QByteArray key = VexaDeviceKeys::advancedModeKey();
    const quint32 guard = VexaDeviceKeys::guardWord();
    // The spellings searched for are the key as hexadecimal digits with and without spaces, and
    // the guard word as a hexadecimal number, as a decimal number and as its four bytes in the
    // order sent. toHex() gives lower case, so the search ignores case.
    const QStringList secrets{
        QString::fromLatin1(key.toHex()),
        QString::fromLatin1(key.toHex(' ')),
        QString::number(guard, 16),
        QString::number(guard),
        QString::fromLatin1(le32(guard).toHex()),
        QString::fromLatin1(le32(guard).toHex(' ')),
    };
    QMutexLocker locker(&g_logMutex);
    for (const QString &line : std::as_const(g_log)) {
        for (const QString &secret : secrets)
            QVERIFY2(!line.contains(secret, Qt::CaseInsensitive), qPrintable(QStringLiteral("logged: ") + line));
    }
}

// Runs the tests under a QCoreApplication, which needs no display. The waits in the tests run its
// event loop, and the discovery-driven address changes depend on that.
QTEST_GUILESS_MAIN(tst_VexaWriteInterface)
#include "tst_vexawriteinterface.moc"
