/*
 * Writes small JSON device descriptions to a temporary folder, loads them into one
 * DeviceDictionary and checks its lookups by serial number, product code, model id, name, type and
 * token address. initTestCase builds the folder and the dictionary that most tests share, and
 * keeps the messages logged during the load for the duplicate-range test. The ranges overlap,
 * share starts or differ only in product code on purpose, so the expected results depend on the
 * whole set of models. The last tests turn to the compiled-in description files, reached through
 * the singleton or read one by one and compared with the PropertyMapper catalogue.
 */
#include "dictionary/DeviceDictionary.h"
#include "dictionary/DeviceDictionaryConstants.h"
#include "dictionary/DeviceModelConstants.h"
#include "dictionary/PropertyMapper.h"
#include "dictionary/ZQUtilities.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DeviceEntryTypes::DeviceType)

namespace {

// One description file in C++ form; initTestCase lists them and modelJson turns each into the text
// that is written to disk.
struct Model
{
    QString file;
    QString name;
    QString type;
    // A range with a product code is a secondary one: a lookup by serial number alone does not
    // find its model, as secondaryLookups shows.
    QList<QStringList> ranges; // {start, end} or {start, end, productCode}
    QByteArray extra; // further top-level members, comma-separated
};

// Builds the fixed members with QJsonDocument and splices extra in as raw text, so extra needs
// neither outer braces nor a comma at its ends.
QByteArray modelJson(const Model &model)
{
    QJsonArray ranges;
    for (const QStringList &range : model.ranges) {
        QJsonObject object{{"start", range.at(0)}, {"end", range.at(1)}};
        if (range.size() > 2)
            object.insert("productCode", range.at(2));
        ranges.append(object);
    }
    QJsonObject json{{"DeviceName", model.name}, {"DeviceType", model.type}, {"SerialNumberRanges", ranges}};
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    if (!model.extra.isEmpty()) {
        // Drops the closing brace to make room for more members: {"DeviceName":"Low"} becomes
        // {"DeviceName":"Low","MemoryMap":[]}. The comma is valid because three members are always
        // there before it.
        text.chop(1);
        text += "," + model.extra + "}";
    }
    return text;
}

// Lets the tests write 48-bit serial numbers as the same hex text that the JSON ranges hold.
quint64 sn(const char *hex)
{
    return ZQUtilities::serialNumberToInt(QString::fromLatin1(hex));
}

// A Qt message handler is a plain function without a context pointer, so the messages it collects
// need a variable at file level.
QStringList captured;
// While installed it replaces the normal output: messages of whatever severity are stored as bare
// text and not printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured << message;
}

} // namespace

class tst_DeviceDictionary : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and cleanupTestCase last; the others follow in the order
    // declared, each _data slot supplying the rows for its namesake.
    void initTestCase();
    void cleanupTestCase();

    void primaryLookup_data();
    void primaryLookup();
    void duplicateRangeLaterFileWins();
    void secondaryLookups();
    void secondaryByProductCode_data();
    void secondaryByProductCode();
    void secondaryByModelId_data();
    void secondaryByModelId();
    void tokenByAddress_data();
    void tokenByAddress();
    void propertyForwarders();
    void namesAndLists();
    void keypadRange_data();
    void keypadRange();
    void firmwareUpdateType_data();
    void firmwareUpdateType();
    void zqdmx2Ranges_data();
    void zqdmx2Ranges();
    void firmwareForwarders();
    void predicates();
    void requestDelete();

    void shippedModels();
    void shippedTokensAreCatalogued();

private:
    // Lives as long as the test object, so the files and the paths that namesAndLists compares
    // stay valid through all tests.
    QTemporaryDir m_dir;
    // Owned by this class: created at the end of initTestCase and released in cleanupTestCase. The
    // tests in between read it and must not depend on changes made by one another.
    DeviceDictionary *m_dictionary = nullptr;
    // Copy of the messages logged while the dictionary was constructed, read by
    // duplicateRangeLaterFileWins.
    QStringList m_duplicateLog;
};

void tst_DeviceDictionary::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // RDM_DMX_ADDRESS has one address for both directions, while RDM_DEVICE_LABEL reads at 130 and
    // writes at 131. The token, Tintlock and firmware tests rely on these numbers.
    const QByteArray hostMap = R"("MemoryMap":[{"name":"RDM_DMX_ADDRESS","address":240,"userConfigurable":true,
        "defaultValue":1,"access":664,"category":["address"],"values":[{"min":1},{"max":512}]},
        {"name":"RDM_DEVICE_LABEL","readAddress":130,"writeAddress":131}],
        "StaticValues":[{"name":"sftNumber","value":600}],
        "TintlockProfiles":[{"ledChemistry":"RGBA","profileId":7,"inputModeMap":{"0":1,"3":4}}],
        "Firmware":{"Number":600,"FileType":"BIN"})";
    // Several entries work as pairs. Low and High overlap from 2800 to 2FFF, Short and Long both
    // start at 4000, and the two Dup models have identical ranges. Host RDM, KPL Driver and R0801
    // Driver share one 4B4C range and differ there only in product code. Changing a range or
    // adding a model can shift expected results in tests far from here.
    const QList<Model> models = {
        {"low.json",
         "Low",
         "HXU",
         {{"2000", "2FFF"}},
         R"("MemoryMap":[{"name":"FIRMWARE_VERSION","address":1,"readOnly":true}])"},
        {"high.json", "High", "HXU", {{"2800", "37FF"}}, {}},
        {"short.json", "Short", "ETHERNET", {{"4000", "40FF"}}, {}},
        {"long.json", "Long", "ETHERNET", {{"4000", "4FFF"}, {"00000100", "000001FF"}}, {}},
        {"dup1.json", "Dup One", "FIXTURE", {{"6000", "6FFF"}}, {}},
        {"dup2.json", "Dup Two", "FIXTURE", {{"6000", "6FFF"}}, {}},
        {"norange.json", "No Range", "HXU", {}, {}},
        {"host.json",
         "Host RDM",
         "RDM_FIXTURE",
         {{"5A5106000000", "5A510600FFFF"}, {"4B4C00000000", "4B4C0000FFFF", "D.0038-P.0509-F.0001"}},
         hostMap},
        {"kpl.json",
         "KPL Driver",
         "RDM_FIXTURE",
         {{"4B4C00000000", "4B4C0000FFFF", "D.0041-P.0612-F.0002"}},
         R"("MemoryMap":[{"name":"KPL_CURVE","readAddress":0,"writeAddress":32771},{"name":"RDM_DMX_ADDRESS","address":241}],
            "TintlockProfiles":[{"ledChemistry":"WW","profileId":30,"inputModeMap":{"0":1}}],
            "StaticValues":[{"name":"sftNumber","value":41}],
            "Firmware":{"Number":41})"},
        {"r0801.json", "R0801 Driver", "RDM_FIXTURE", {{"4B4C00000000", "4B4C0000FFFF", "D.0050-R.0801-F.0001"}}, {}},
        // Firmware-update rules
        {"rvrhxu.json", "tn-410 KT GEN2 / hxu-35 kt", "HXU", {{"5A5101100000", "5A510110FFFF"}}, {}},
        {"plainhxu.json", "Plain HXU", "HXU", {{"5A5101000000", "5A510100FFFF"}}, {}},
        {"veil2.json", "VEILPANEL gen2", "ETHERNET_FIXTURE", {{"5A5105000000", "5A510500FFFF"}}, {}},
        {"veil.json", "Veilpanel", "ETHERNET_FIXTURE", {{"5A5105100000", "5A510510FFFF"}}, {}},
        {"rvrdev.json", "Rvr Node", "RVR_DEVICE", {{"5A5107000000", "5A510700FFFF"}}, {}},
        {"rdmhxu.json", "Rvr Supply", "RDM_HXU", {{"5A5108000000", "5A510800FFFF"}}, {}},
        {"keypad.json", "Keypad", "KEYPAD", {{"5A5109000000", "5A510900FFFF"}}, {}},
        {"other.json", "Other Kind", "OTHER", {{"5A510A000000", "5A510A00FFFF"}}, {}},
        {"unknown.json", "No Type", "LAMP", {{"5A510B000000", "5A510B00FFFF"}}, {}},
        {"fixture.json", "Fixture", "FIXTURE", {{"5A5104000000", "5A510400FFFF"}}, {}},
        {"range4.json", "Range4 RDM", "RDM_FIXTURE", {{"5A5102400000", "5A51024007FF"}}, {}},
        {"range4hxu.json", "Range4 HXU", "HXU", {{"5A5102400800", "5A510240FFFF"}}, {}},
        {"named.json",
         "Named TFTP",
         "FIXTURE",
         {{"5A51A0000000", "5A51A00000FF"}},
         R"("Firmware":{"UpdateType":"tftp"})"},
        {"secnamed.json",
         "Secondary Named",
         "RDM_FIXTURE",
         {{"5A510C000000", "5A510C00FFFF", "D.0060-P.0001-F.0001"}},
         R"("Firmware":{"UpdateType":"RVR"})"},
    };
    for (const Model &model : models) {
        // Each file closes at the end of its round, so its content has reached the disk before the
        // dictionary reads the folder.
        QFile file(m_dir.filePath(model.file));
        const QByteArray json = modelJson(model);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(json), json.size());
    }
    // Not a description file: ignored by the name filter.
    QFile other(m_dir.filePath("notes.txt"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(modelJson({"", "Text", "HXU", {{"9000", "9FFF"}}, {}}));
    // Needs closing by hand because other is still in scope during the load below. Text left in
    // its buffer would make the file look empty, and the 0x9000 row would then pass whether or not
    // the name filter works.
    other.close();

    captured.clear();
    // The handler is in place just around the constructor, so the log holds the messages of this
    // load and later test output prints as usual.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    m_dictionary = new DeviceDictionary(m_dir.path());
    qInstallMessageHandler(previous);
    m_duplicateLog = captured;
}

void tst_DeviceDictionary::cleanupTestCase()
{
    // Also reached with a null pointer if initTestCase stopped before the load, which
    // requestDelete accepts.
    DeviceDictionary::requestDelete(m_dictionary);
}

void tst_DeviceDictionary::primaryLookup_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("name");

    QTest::newRow("start inside") << quint64(0x2000) << "Low";
    QTest::newRow("end inside") << quint64(0x2FFF) << "Low";
    QTest::newRow("one below start") << quint64(0x1FFF) << "Unknown Device";
    // 0x2800 is the first serial number of High but also lies inside Low, 2000 to 2FFF; Low starts
    // earlier and is chosen.
    QTest::newRow("overlap: lower start wins") << quint64(0x2800) << "Low";
    QTest::newRow("after the overlap") << quint64(0x3000) << "High";
    QTest::newRow("one above end") << quint64(0x3800) << "Unknown Device";
    // 0x40FF is the last number of Short and lies in Long as well. One step further, 0x4100 is
    // left to Long alone.
    QTest::newRow("equal starts: shorter wins") << quint64(0x40FF) << "Short";
    QTest::newRow("beyond the shorter") << quint64(0x4100) << "Long";
    QTest::newRow("second range of a model") << quint64(0x1FF) << "Long";
    // The last number of the range needs more than 32 bits, so a lookup that narrowed the value
    // would miss it.
    QTest::newRow("48-bit compared unsigned") << sn("5A510600FFFF") << "Host RDM";
    // All bits set would be -1 in a signed comparison and sort below every range instead of above.
    QTest::newRow("top of 64 bits") << quint64(0xFFFFFFFFFFFFFFFFull) << "Unknown Device";
    // A missing range stored as 0 to 0 would match this serial number.
    QTest::newRow("model without ranges dropped") << quint64(0) << "Unknown Device";
    QTest::newRow("non-json file ignored") << quint64(0x9000) << "Unknown Device";
}

// The name in the row doubles as the expected outcome: "Unknown Device" is what the dictionary
// returns without a model, so isSupportedDevice and findDevice must agree with it.
void tst_DeviceDictionary::primaryLookup()
{
    QFETCH(quint64, serial);
    QFETCH(QString, name);
    QCOMPARE(m_dictionary->getDeviceName(serial), name);
    // An empty product code has to act like the call without one and use the primary ranges.
    QCOMPARE(m_dictionary->getDeviceName(serial, QString()), name);
    QCOMPARE(m_dictionary->isSupportedDevice(serial), name != "Unknown Device");
    QCOMPARE(m_dictionary->findDevice(serial) != nullptr, name != "Unknown Device");
    if (name == "Unknown Device")
        QCOMPARE(m_dictionary->getDeviceType(serial), DeviceEntryTypes::UNKNOWN);
}

// Which of the two files loads later is not assumed. The test asks the dictionary for the winner
// and expects the log to name the other: if 0x6000 gives Dup Two, the message must say that Dup
// One is duplicated by Dup Two.
void tst_DeviceDictionary::duplicateRangeLaterFileWins()
{
    const QStringList duplicates = m_duplicateLog.filter("DeviceDictionary - Duplicated sn range");
    // Exactly one message: neither the overlap of Low and High, nor the equal starts of Short and
    // Long, nor the 4B4C range shared under different product codes counts as a duplicate.
    QCOMPARE(duplicates.size(), 1);
    const QString winner = m_dictionary->getDeviceName(0x6000);
    const QString loser = winner == "Dup One" ? "Dup Two" : "Dup One";
    QVERIFY2(duplicates.first().contains(loser + " is duplicated by " + winner), qPrintable(duplicates.first()));
    // contains asks for an exact range, not for coverage: 6000 to 6FFE lies inside the stored
    // range and is still not found.
    QVERIFY(m_dictionary->contains({0x6000, 0x6FFF}));
    QVERIFY(!m_dictionary->contains({0x6000, 0x6FFE}));
    QCOMPARE(m_dictionary->getUniqueDeviceEntryNames().count(loser), 0);
}

// Covers a serial number that no primary range holds. Plain lookups must report it as unknown, and
// the secondary functions must find the three models that share it.
void tst_DeviceDictionary::secondaryLookups()
{
    const quint64 only = sn("4B4C00000010"); // in secondary ranges only
    QCOMPARE(m_dictionary->getDeviceName(only), QStringLiteral("Unknown Device"));
    QCOMPARE(m_dictionary->getDeviceType(only), DeviceEntryTypes::UNKNOWN);
    QVERIFY(m_dictionary->hasSecondaryDevices(only));
    QVERIFY(!m_dictionary->isSupportedDevice(only));
    // Six characters are enough to select a model, and their letter case does not matter.
    QVERIFY(m_dictionary->isSupportedDevice(only, "d.0041"));
    QCOMPARE(m_dictionary->findSecondaryDevice(only).size(), 3);
    // Key order: start, end, then product code.
    QCOMPARE(m_dictionary->getFirstValidDeviceName(only), QStringLiteral("Host RDM"));
    // Here the text after the serial number is an LED chemistry, not a product code. It selects
    // the model with a WW profile and is compared with letter case.
    QCOMPARE(m_dictionary->getSecondaryDeviceName(only, "WW"), QStringLiteral("KPL Driver"));
    QCOMPARE(m_dictionary->getSecondaryDeviceName(only, "ww"), QStringLiteral("Unknown Device"));
    // Without a primary range the start of the secondary one is returned. For 0x3000, which only
    // High holds, it is 0x2800, and 0 stands for no range at all.
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(only), sn("4B4C00000000"));
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(quint64(0x3000)), quint64(0x2800));
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(quint64(0x9000)), quint64(0));

    // Names: case-sensitive validity, case-insensitive base lookups.
    QVERIFY(m_dictionary->isValidSerialNumberForDevice(only, "KPL Driver"));
    QVERIFY(!m_dictionary->isValidSerialNumberForDevice(only, "kpl driver"));
    QVERIFY(m_dictionary->isValidSerialNumberForDevice(0x2000, "Low"));
    QVERIFY(!m_dictionary->isValidSerialNumberForDevice(0x9000, "Low"));
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(QStringLiteral("kpl driver")), sn("4B4C00000000"));
    // Host RDM has a primary and a secondary range. The primary start is returned although the
    // secondary one, 4B4C00000000, is the smaller number.
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(QStringLiteral("host rdm")), sn("5A5106000000"));
    QCOMPARE(m_dictionary->getBaseSerialNumberForDevice(QStringLiteral("nobody")), quint64(0));
    QCOMPARE(m_dictionary->getBaseProductCodeForSecondaryDevice("KPL DRIVER"), QStringLiteral("D.0041-P.0612-F.0002"));
    QCOMPARE(m_dictionary->getBaseProductCodeForSecondaryDevice("Low"), QString());

    // The secondary token list ignores an empty product code.
    QVERIFY(m_dictionary->getSecondaryTokenList(only, QString()).isEmpty());
    QCOMPARE(m_dictionary->getSecondaryTokenList(only, "D.0041-X"), QStringList({"KPL_CURVE", "RDM_DMX_ADDRESS"}));
    // Without a product code the tokens of the models sharing the range are merged. Host RDM and
    // KPL Driver both have RDM_DMX_ADDRESS, which must appear once. Sorting keeps the check
    // independent of the order returned.
    QStringList union_ = m_dictionary->getSecondaryTokenList(only);
    union_.sort();
    QCOMPARE(union_, QStringList({"KPL_CURVE", "RDM_DEVICE_LABEL", "RDM_DMX_ADDRESS"}));
    QVERIFY(m_dictionary->getTokenList(only).isEmpty());
}

void tst_DeviceDictionary::secondaryByProductCode_data()
{
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<QString>("name");

    QTest::newRow("whole code") << "D.0041-P.0612-F.0002"
                                << "KPL Driver";
    // The comparison stops after D.0041, so the differing P and F parts do not matter.
    QTest::newRow("first six only") << "D.0041-P.9999-F.9999"
                                    << "KPL Driver";
    QTest::newRow("letter case") << "d.0038"
                                 << "Host RDM";
    // D.00 begins the code of each model in this range, but a text shorter than six characters
    // must not select one.
    QTest::newRow("shorter than six") << "D.00"
                                      << "Unknown Device";
    QTest::newRow("no match") << "D.0099-P.0001-F.0001"
                              << "Unknown Device";
}

void tst_DeviceDictionary::secondaryByProductCode()
{
    QFETCH(QString, productCode);
    QFETCH(QString, name);
    // The last number of the shared range, so that serial + 1 below is the first one outside it.
    const quint64 serial = sn("4B4C0000FFFF");
    QCOMPARE(m_dictionary->getDeviceName(serial, productCode), name);
    QCOMPARE(m_dictionary->findSecondaryDevice(serial, productCode) != nullptr, name != "Unknown Device");
    // Outside the range nothing is found.
    QVERIFY(!m_dictionary->findSecondaryDevice(serial + 1, productCode));
}

void tst_DeviceDictionary::secondaryByModelId_data()
{
    QTest::addColumn<QString>("modelId");
    QTest::addColumn<QString>("name");

    // The model id is read as a decimal number and the D part of the product code as hex: 56 is
    // 0x38 and selects D.0038. The text 38 is 0x26, which no model here has.
    QTest::newRow("0x38 as decimal") << "56"
                                     << "Host RDM";
    QTest::newRow("0x41 as decimal") << "65"
                                     << "KPL Driver";
    QTest::newRow("hex digits do not match") << "0038"
                                             << "";
    QTest::newRow("short hex does not match") << "38"
                                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

// An empty name in the row means that no model is expected; the token list must then be empty too,
// and filled otherwise.
void tst_DeviceDictionary::secondaryByModelId()
{
    QFETCH(QString, modelId);
    QFETCH(QString, name);
    const quint64 serial = sn("4B4C00000001");
    const DeviceEntry *model = m_dictionary->findSecondaryDeviceByModelID(serial, modelId);
    QCOMPARE(model ? model->getDeviceName() : QString(), name);
    QCOMPARE(m_dictionary->getSecondaryTokenListByModelID(serial, modelId).isEmpty(), name.isEmpty());
}

void tst_DeviceDictionary::tokenByAddress_data()
{
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("readToken");
    QTest::addColumn<QString>("writeToken");

    const quint64 host = sn("5A5106000001");
    const quint64 shared = sn("4B4C00000001"); // in both host and KPL secondary ranges
    QTest::newRow("primary read") << host << "" << 240 << "RDM_DMX_ADDRESS"
                                  << "RDM_DMX_ADDRESS";
    // 131 is the write address of RDM_DEVICE_LABEL and its read address is 130, so the two
    // directions give different answers for the same number.
    QTest::newRow("read and write differ") << host << "" << 131 << "Unknown Token"
                                           << "RDM_DEVICE_LABEL";
    // KPL_CURVE reads at 0 and writes at 32771. The address is above the signed 16-bit limit of
    // 32767 and so needs the unsigned type.
    QTest::newRow("secondary write only") << shared << "" << 32771 << "Unknown Token"
                                          << "KPL_CURVE";
    // RDM_DMX_ADDRESS is first found with the host's address 240, so 241 matches nothing.
    QTest::newRow("first non-empty list decides") << shared << "" << 241 << "Unknown Token"
                                                  << "Unknown Token";
    // Address 1 does exist, in Low, but a token is not looked up in other models when the serial
    // number has none.
    QTest::newRow("unknown device") << quint64(0x9000) << "" << 1 << "Unknown Token"
                                    << "Unknown Token";
    // The write token stays empty because tokenByAddress checks the read direction alone when a
    // product code is given.
    QTest::newRow("with product code") << shared << "D.0041" << 240 << "RDM_DMX_ADDRESS"
                                       << "";
}

void tst_DeviceDictionary::tokenByAddress()
{
    QFETCH(quint64, serial);
    QFETCH(QString, productCode);
    QFETCH(int, address);
    QFETCH(QString, writeToken);
    if (productCode.isEmpty()) {
        // QTEST fetches the expected value from the named column itself, which is why readToken
        // has no QFETCH above.
        QTEST(m_dictionary->getTokenNameWithReadAddresses(serial, quint16(address)), "readToken");
        QCOMPARE(m_dictionary->getTokenNameWithWriteAddresses(serial, quint16(address)), writeToken);
    } else {
        QTEST(m_dictionary->getTokenNameWithReadAddresses(serial, productCode, quint16(address)), "readToken");
    }
}

// Checks that token, static value and Tintlock queries reach the model chosen by serial number and
// product code, and what they return when the model or the token is missing.
void tst_DeviceDictionary::propertyForwarders()
{
    const quint64 host = sn("5A5106000001");
    // The names come back in alphabetical order, although the file lists RDM_DMX_ADDRESS first.
    QCOMPARE(m_dictionary->getTokenList(host), QStringList({"RDM_DEVICE_LABEL", "RDM_DMX_ADDRESS"}));
    QCOMPARE(m_dictionary->getTokenReadAddresses(host, "RDM_DMX_ADDRESS"), QList<quint16>{240});
    QCOMPARE(m_dictionary->getTokenWriteAddresses(host, "RDM_DEVICE_LABEL"), QList<quint16>{131});
    QVERIFY(m_dictionary->getUserConfigurable(host, "RDM_DMX_ADDRESS"));
    QVERIFY(!m_dictionary->getReadOnly(host, "RDM_DMX_ADDRESS"));
    // A token missing from a known model counts as read-only, while an unknown serial number gives
    // plain false.
    QVERIFY(m_dictionary->getReadOnly(host, "MISSING")); // model lacks the token
    QVERIFY(!m_dictionary->getReadOnly(0x9000, "MISSING")); // no model
    // Three outcomes to keep apart: 664 as written in the file, -1 for a token without an access
    // entry, and 0 when there is no model.
    QCOMPARE(m_dictionary->getAccessCode(host, "RDM_DMX_ADDRESS"), 664);
    QCOMPARE(m_dictionary->getAccessCode(host, "RDM_DEVICE_LABEL"), -1);
    QCOMPARE(m_dictionary->getAccessCode(0x9000, "RDM_DMX_ADDRESS"), 0);
    QCOMPARE(m_dictionary->getCategories(host, "RDM_DMX_ADDRESS"), QList<QString>{"address"});
    // The file names no type for this token; its values hold a min and a max, which makes it a
    // Range. The limits are returned as text.
    QCOMPARE(m_dictionary->getType(host, "RDM_DMX_ADDRESS"), QStringLiteral("Range"));
    QCOMPARE(m_dictionary->getValidValues(host, "RDM_DMX_ADDRESS").value("max"), QStringLiteral("512"));
    QVERIFY(m_dictionary->deviceHasProperty(host, "RDM_DMX_ADDRESS"));
    QVERIFY(!m_dictionary->deviceHasProperty(host, "rdm_dmx_address"));
    QVERIFY(m_dictionary->hasDefaultValue(host, "RDM_DMX_ADDRESS"));
    QCOMPARE(m_dictionary->getDefaultValue(host, "RDM_DMX_ADDRESS"), 1);
    QVERIFY(m_dictionary->hasStaticValue("sftNumber", host));
    QCOMPARE(m_dictionary->getStaticValue("sftNumber", host), 600);
    QCOMPARE(m_dictionary->getStaticTokenList(host), QStringList{"sftNumber"});
    QCOMPARE(m_dictionary->getLEDChemistries(host), QStringList{"RGBA"});
    QCOMPARE(m_dictionary->getTintlockProfileId(host, "RGBA"), 7u);
    // The profile maps input mode 3 to 4 and 0 to 1, so this call returns the mapped value, while
    // the mode list below returns the keys 0 and 3.
    QCOMPARE(m_dictionary->getTintlockIoMode(host, "RGBA", 3), 4u);
    QCOMPARE(m_dictionary->getTintlockIOModes(host, QString(), "RGBA"), QList<quint64>({0, 3}));

    // Selected model by product code, never the primary one.
    const quint64 shared = sn("4B4C00000001");
    QVERIFY(m_dictionary->deviceHasProperty(shared, "D.0041", "KPL_CURVE"));
    QVERIFY(!m_dictionary->deviceHasProperty(shared, "D.0041", "RDM_DEVICE_LABEL"));
    QVERIFY(!m_dictionary->deviceHasProperty(shared, "KPL_CURVE"));
    // The same serial number gives 41 or 600 depending on the product code. Without a code there
    // is no primary model to ask, so the result is 0.
    QCOMPARE(m_dictionary->getStaticValue("sftNumber", shared, "D.0041"), 41);
    QCOMPARE(m_dictionary->getStaticValue("sftNumber", shared, "D.0038"), 600);
    QCOMPARE(m_dictionary->getStaticValue("sftNumber", shared), 0);
    QCOMPARE(m_dictionary->getTintlockProfileId(shared, "D.0041", "WW"), 30u);
    QCOMPARE(m_dictionary->getTintlockIoMode(shared, "D.0041", "WW", 0), 1u);
    QCOMPARE(m_dictionary->getLEDChemistries(shared, "D.0041"), QStringList{"WW"});
    QVERIFY(!m_dictionary->hasDefaultValue(shared, "D.0041", "KPL_CURVE"));
    QCOMPARE(m_dictionary->getDefaultValue(shared, "D.0038", "RDM_DMX_ADDRESS"), 1);
    QVERIFY(m_dictionary->hasStaticValue("sftNumber", shared, "D.0041"));
    QCOMPARE(m_dictionary->getStaticTokenList(shared, "D.0041"), QStringList{"sftNumber"});
}

// Checks the functions that list models, ranges and file details, including their order and which
// of them leave secondary ranges out.
void tst_DeviceDictionary::namesAndLists()
{
    const QStringList names = m_dictionary->getUniqueDeviceEntryNames();
    QCOMPARE(names.first(), QStringLiteral("Long")); // range 0x100 sorts first
    // Long has two ranges but is listed once.
    QCOMPARE(names.count("Long"), 1);
    QVERIFY(!names.contains("KPL Driver")); // secondary only
    QVERIFY(!names.contains("No Range"));

    // Lists range starts, not models: Short and Long both start at 0x4000, which appears once, and
    // the second range of Long adds 0x100.
    QCOMPARE(m_dictionary->getDevicesByType(DeviceEntryTypes::ETHERNET), QList<quint64>({0x100, 0x4000}));
    const auto secondary = m_dictionary->getSecondaryDevicesByType(DeviceEntryTypes::RDM_FIXTURE);
    // Counts the 4B4C ranges of Host RDM, KPL Driver and R0801 Driver and the 5A510C range of
    // Secondary Named.
    QCOMPARE(secondary.size(), 4);
    QCOMPARE(secondary.first(), std::make_pair(sn("4B4C00000000"), QStringLiteral("D.0038-P.0509-F.0001")));

    QStringList all = m_dictionary->getSecondaryDeviceNamesByType(DeviceEntryTypes::RDM_FIXTURE, false);
    all.sort();
    QCOMPARE(all, QStringList({"Host RDM", "KPL Driver", "R0801 Driver", "Secondary Named"}));
    // With true, R0801 Driver drops out; its product code is the one with an R part where the
    // others have a P part.
    QStringList filtered = m_dictionary->getSecondaryDeviceNamesByType(DeviceEntryTypes::RDM_FIXTURE, true);
    filtered.sort();
    QCOMPARE(filtered, QStringList({"Host RDM", "KPL Driver", "Secondary Named"}));

    QCOMPARE(m_dictionary->findDevicesWithProperty("FIRMWARE_VERSION"), QStringList{"Low"});
    QVERIFY(m_dictionary->findDevicesWithProperty("KPL_CURVE").isEmpty()); // secondary only
    QVERIFY(m_dictionary->findDevicesWithProperty(QString()).isEmpty());

    // 0x4500 is past the end of Short, so it belongs to Long. Both ranges of that model are
    // returned in the order of its file, not sorted by start.
    QCOMPARE(m_dictionary->findSerialRangeForDevice(0x4500),
             (QList<DeviceDictionary::SerialRange>{{0x4000, 0x4FFF}, {0x100, 0x1FF}}));
    const auto texts = m_dictionary->findSerialRangeList("long");
    QCOMPARE(texts.size(), 2);
    // The text form is lower-case hex without leading zeros: 00000100 in the file comes back as
    // 100.
    QCOMPARE(texts.at(1), std::make_pair(QStringLiteral("100"), QStringLiteral("1ff")));
    QCOMPARE(m_dictionary->findSerialRangeList("host rdm").first(),
             std::make_pair(QStringLiteral("5a5106000000"), QStringLiteral("5a510600ffff")));

    QCOMPARE(m_dictionary->getJsonFileName(0x2000), m_dir.filePath("low.json"));
    QCOMPARE(m_dictionary->getJsonFileName(0x9000), QString());
    // None of the test files carries verification details, so a known model answers as unverified,
    // with the same text that an unknown serial number gets.
    QVERIFY(!m_dictionary->getFileVerified(0x2000));
    QCOMPARE(m_dictionary->getFileVerifiedBy(0x9000), QStringLiteral("Not Verified"));
    QCOMPARE(m_dictionary->getFileVerifiedDate(0x2000), QStringLiteral("Not Verified"));
}

void tst_DeviceDictionary::keypadRange_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("keypad");

    QTest::newRow("first") << "FDB60000" << true;
    QTest::newRow("last") << "FDB6FFFF" << true;
    QTest::newRow("one below") << "FDB5FFFF" << false;
    QTest::newRow("one above") << "FDB70000" << false;
    // The low 32 bits equal the first keypad number, so this row fails if the upper bits are
    // ignored.
    QTest::newRow("48-bit with same low bits") << "5A51FDB60000" << false;
}

void tst_DeviceDictionary::keypadRange()
{
    QFETCH(QString, serial);
    QFETCH(bool, keypad);
    QCOMPARE(m_dictionary->isKeystraUToneKeypad(ZQUtilities::serialNumberToInt(serial)), keypad);
    // Does not depend on loaded files.
    DeviceDictionary empty{QString()};
    QCOMPARE(empty.isKeystraUToneKeypad(ZQUtilities::serialNumberToInt(serial)), keypad);
}

void tst_DeviceDictionary::firmwareUpdateType_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("productCode");
    QTest::addColumn<int>("method"); // 0 none, 1 ZQDMX, 2 Pathway2, 3 TFTP, 4 RVR

    // The number lies in ZQDMX range 1, but its description file names tftp, and the file goes
    // before the range.
    QTest::newRow("file names method inside ZQDMX range") << "5A51A0000010"
                                                          << "" << 3;
    // One past the end of Named TFTP. No model holds this number, so the range alone gives the
    // method.
    QTest::newRow("ZQDMX range 1 start, no model") << "5A51A0000100"
                                                   << "" << 1;
    QTest::newRow("ZQDMX range 3 end, no model") << "5A51A0022FFF"
                                                 << "" << 1;
    QTest::newRow("between ranges 2 and 3") << "5A51A0013000"
                                            << "" << 0;
    QTest::newRow("RDM fixture") << "5A5106000001"
                                 << "" << 2;
    // An RDM fixture normally gets 2, as in the row above; inside range 4 the serial number
    // decides before the type does. The same holds for the HXU in the next row, which would
    // otherwise get 3.
    QTest::newRow("RDM fixture in range 4") << "5A5102400001"
                                            << "" << 1;
    QTest::newRow("HXU in range 4") << "5A5102400900"
                                    << "" << 1;
    QTest::newRow("fixture") << "5A5104000001"
                             << "" << 1;
    // Both HXU rows have the same type and differ in model name alone, as do the two Ethernet
    // fixtures below.
    QTest::newRow("RVR HXU by name, any case") << "5A5101100001"
                                               << "" << 4;
    QTest::newRow("other HXU") << "5A5101000001"
                               << "" << 3;
    QTest::newRow("RVR Ethernet fixture by name") << "5A5105000001"
                                                  << "" << 4;
    QTest::newRow("other Ethernet fixture") << "5A5105100001"
                                            << "" << 3;
    QTest::newRow("Ethernet device") << "4000"
                                     << "" << 3;
    QTest::newRow("RVR device") << "5A5107000001"
                                << "" << 4;
    QTest::newRow("RDM HXU") << "5A5108000001"
                             << "" << 4;
    QTest::newRow("keypad") << "5A5109000001"
                            << "" << 3;
    QTest::newRow("other type") << "5A510A000001"
                                << "" << 0;
    QTest::newRow("unknown type") << "5A510B000001"
                                  << "" << 0;
    QTest::newRow("unknown device") << "9000"
                                    << "" << 0;
    // The type rules need a primary model. KPL Driver is an RDM fixture, but it is found through a
    // secondary range and its file names no method, so the result is 0.
    QTest::newRow("secondary only, no method named") << "4B4C00000001"
                                                     << "D.0041" << 0;
    QTest::newRow("secondary with method named") << "5A510C000001"
                                                 << "D.0060" << 4;
    // Without the product code the model is not found, and so neither is the method its file
    // names.
    QTest::newRow("secondary named, looked up without code") << "5A510C000001"
                                                             << "" << 0;
    // D.0041 selects nothing at this serial number, and the type of the primary model, an RDM
    // fixture, still gives 2.
    QTest::newRow("primary type used with product code") << "5A5106000001"
                                                         << "D.0041" << 2;
}

void tst_DeviceDictionary::firmwareUpdateType()
{
    QFETCH(QString, serial);
    QFETCH(QString, productCode);
    const FirmwareUpdateType method =
        m_dictionary->getFirmwareUpdateType(ZQUtilities::serialNumberToInt(serial), productCode);
    // The enum is compared as a number, so the method column depends on the values of
    // FirmwareUpdateType; reordering that enum means changing the table and the set check in
    // shippedModels.
    QTEST(int(method), "method");
}

// Probes the four ranges at both ends and just outside. Ranges 1 and 2 adjoin at 5A51A0010000, so
// there is no outside number between them, while a gap separates 2 from 3.
void tst_DeviceDictionary::zqdmx2Ranges_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("inside");

    QTest::newRow("below range 1") << "5A519FFFFFFF" << false;
    QTest::newRow("range 1 start") << "5A51A0000000" << true;
    QTest::newRow("range 1 end") << "5A51A000FFFF" << true;
    QTest::newRow("range 2 start, adjoining") << "5A51A0010000" << true;
    QTest::newRow("range 2 end") << "5A51A0012FFF" << true;
    QTest::newRow("after range 2") << "5A51A0013000" << false;
    QTest::newRow("before range 3") << "5A51A001FFFF" << false;
    QTest::newRow("range 3 start") << "5A51A0020000" << true;
    QTest::newRow("range 3 end") << "5A51A0022FFF" << true;
    QTest::newRow("after range 3") << "5A51A0023000" << false;
    QTest::newRow("below range 4") << "5A51023FFFFF" << false;
    QTest::newRow("range 4 start") << "5A5102400000" << true;
    QTest::newRow("range 4 end") << "5A510240FFFF" << true;
    QTest::newRow("above range 4") << "5A5102410000" << false;
}

// The range alone decides: most of the numbers that count as inside, such as 5A51A0012FFF, have no
// model in the test folder.
void tst_DeviceDictionary::zqdmx2Ranges()
{
    QFETCH(QString, serial);
    QTEST(m_dictionary->isZQDMX2Fixture(ZQUtilities::serialNumberToInt(serial)), "inside");
}

// Checks which model the firmware queries use: the primary one without a product code, the
// selected secondary one with it, and 0 when neither exists.
void tst_DeviceDictionary::firmwareForwarders()
{
    const quint64 shared = sn("4B4C00000001");
    const quint64 host = sn("5A5106000001");
    QCOMPARE(m_dictionary->getFirmwareFileNumber(host), 600);
    QCOMPARE(m_dictionary->getFirmwareFileType(host), FirmwareFileType::BIN);
    QCOMPARE(m_dictionary->getFirmwareFileNumber(shared), 0); // no primary model
    // The same number without a code gave 0 above; the code selects KPL Driver, whose file says
    // 41.
    QCOMPARE(m_dictionary->getFirmwareFileNumber(shared, "D.0041"), 41); // secondary only
    QCOMPARE(m_dictionary->getFirmwareFileNumber(shared, "D.0038"), 600);
    QCOMPARE(m_dictionary->getFirmwareFileNumber(0x9000), 0);
    QCOMPARE(m_dictionary->getBootloaderPageSize(0x9000), 0);
    QCOMPARE(m_dictionary->getFirmwareFileMagicFlag(0x9000, "D.0041"), 0u);
}

void tst_DeviceDictionary::predicates()
{
    using namespace DeviceEntryTypes;
    // The order must follow the DeviceType enum, since the loop takes the position in this list as
    // the type that the predicate accepts. A type added in the middle of the enum needs its
    // predicate at the same position here.
    const QList<bool (DeviceDictionary::*)(DeviceType) const> predicates = {
        &DeviceDictionary::isUnknown,   &DeviceDictionary::isPowerDataSupply,    &DeviceDictionary::isEthernetDevice,
        &DeviceDictionary::isFixture,   &DeviceDictionary::isEthernetFixture,    &DeviceDictionary::isRDMFixture,
        &DeviceDictionary::isRVRDevice, &DeviceDictionary::isRDMPowerDataSupply, &DeviceDictionary::isKeypad,
    };
    for (int p = 0; p < predicates.size(); ++p) {
        // Tries each predicate with each type, so one that accepts a second type fails as well.
        // OTHER has no predicate in the list, and all of them must reject it.
        for (int t = UNKNOWN; t <= OTHER; ++t)
            QCOMPARE((m_dictionary->*predicates.at(p))(DeviceType(t)), p == t);
    }
}

void tst_DeviceDictionary::requestDelete()
{
    DeviceDictionary::requestDelete(nullptr);
    DeviceDictionary *first = DeviceDictionary::getInstance();
    QCOMPARE(DeviceDictionary::getInstance(), first);
    DeviceDictionary::requestDelete(first);
    // The old pointer must not be used any more. The new one is not compared with it, because the
    // allocator may hand out the same address again; a successful lookup shows instead that the
    // new instance has loaded its files.
    DeviceDictionary *second = DeviceDictionary::getInstance();
    QVERIFY(second);
    QVERIFY(second->isSupportedDevice(sn("5A5101000001")));
}

// The compiled-in description files: one model of every type and every
// update method, and the serial numbers the README lists.
void tst_DeviceDictionary::shippedModels()
{
    const DeviceDictionary *dictionary = DeviceDictionary::getInstance();
    QSet<int> types;
    QSet<int> methods;
    // UNKNOWN and OTHER lie outside this span, so the eight types counted below are the ones
    // between them.
    for (int t = DeviceEntryTypes::HXU; t <= DeviceEntryTypes::KEYPAD; ++t) {
        const QList<quint64> starts = dictionary->getDevicesByType(DeviceEntryTypes::DeviceType(t));
        if (!starts.isEmpty())
            types.insert(t);
        // Asks for the method at the start of each primary range of the type. A method used solely
        // by secondary models would not be collected.
        for (quint64 start : starts)
            methods.insert(int(dictionary->getFirmwareUpdateType(start)));
    }
    QCOMPARE(types.size(), 8);
    // The numbers are those of the method column in firmwareUpdateType_data: 1 ZQDMX, 2 Pathway2,
    // 3 TFTP and 4 RVR.
    QVERIFY(methods.contains(1) && methods.contains(2) && methods.contains(3) && methods.contains(4));

    QCOMPARE(dictionary->getDeviceName(sn("5A5101000042")), QStringLiteral("PDS-150e"));
    QVERIFY(dictionary->getTokenList(sn("5A5101000042")).size() >= 20);
    QCOMPARE(dictionary->getDeviceName(sn("5A5101100001")), RVR_HXU_MODEL_NAME);
    QCOMPARE(dictionary->getDeviceName(sn("5A5105000001")), RVR_ETHERNET_FIXTURE_MODEL_NAME);
    QCOMPARE(dictionary->getDeviceType(sn("FDB60001")), DeviceEntryTypes::KEYPAD);
    QCOMPARE(dictionary->getDeviceName(sn("4B4C00000001"), "D.0041-P.0612-F.0002"), QStringLiteral("KPL Driver 40W"));
    QCOMPARE(dictionary->getFirmwareUpdateType(sn("5A51A0000001")), FirmwareUpdateType::ZQDMX);
    QCOMPARE(dictionary->getFirmwareFileWordCount(sn("00120001")), 0x8000u);
    QVERIFY(!dictionary->getJsonFileName(sn("00120001")).isEmpty());
}

// Every property of the shipped models names a token of the property
// catalogue, and a model's own value list names choices of the catalogue's
// list for that token, label and stored number alike: a value read, listed
// and written goes through the one table.
void tst_DeviceDictionary::shippedTokensAreCatalogued()
{
    const PropertyMapper *catalogue = PropertyMapper::getInstance();
    // Reads the files one by one instead of asking the dictionary, so models with secondary ranges
    // alone are checked too.
    QDirIterator it(DEVICE_CONFIG_FOLDER, {DEVICE_CONFIG_FILTER}, QDir::Files);
    int files = 0;
    int lists = 0;
    while (it.hasNext()) {
        const DeviceEntry model(it.next());
        ++files;
        for (const QString &token : model.getDeviceTokenNames()) {
            // Names the model and the token in a failure message, since the loop passes through
            // many of both.
            const QString where = model.getDeviceName() + ": " + token;
            QVERIFY2(catalogue->isTokenSupported(token), qPrintable(where));
            const QHash<QString, QString> own = model.getValuesForToken(token);
            // Tokens without values of their own need no further check, and a Range has limits
            // instead of choices; there the catalogue merely has to call the token a Range as
            // well.
            if (own.isEmpty() || model.getTypeForToken(token) == QLatin1String("Range")) {
                QVERIFY2(own.isEmpty() || catalogue->getTokenValueType(token) == QLatin1String("Range"),
                         qPrintable(where));
                continue;
            }
            ++lists;
            QVERIFY2(catalogue->getTokenValueType(token) == QLatin1String("List"), qPrintable(where));
            const QHash<QString, QString> choices = catalogue->getTokenValues(token);
            for (auto pair = own.cbegin(); pair != own.cend(); ++pair) {
                // value returns an empty string for a label the catalogue lacks, so a missing
                // label fails just like one with a different number.
                QVERIFY2(choices.value(pair.key()) == pair.value(),
                         qPrintable(where + " " + pair.key() + "=" + pair.value()));
                // The way back from number to label must give the same label, so two labels of one
                // model cannot share a number.
                QCOMPARE(catalogue->toTokenUserFormat(token, pair.value()), pair.key());
            }
        }
    }
    // Lower bounds on what was visited: with an empty folder or a filter that matches nothing, the
    // loop would check nothing and the test would pass.
    QVERIFY(files >= 13);
    QVERIFY(lists >= 20);
}

// The test class is declared in this .cpp file, so the moc output has to be included after it;
// without that its meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(tst_DeviceDictionary)
#include "tst_devicedictionary.moc"
