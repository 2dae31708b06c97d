/*
 * Checks how a DeviceEntry is filled from a JSON file, answers queries by token or section, and is
 * turned back into JSON. In the usual pattern a _data slot lists JSON fragments with expected
 * values, load() wraps a fragment into a file of its own, and the test compares what the entry
 * built from that path returns. The rows pin down the reading rules for odd input: wrong types,
 * numbers too wide for their field, absent members and fallbacks from one section to another. The
 * closing tests write entries out and read them again, which shows what survives a round trip and
 * what is left out.
 */
#include "dictionary/DeviceEntry.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Range = DeviceEntry::SerialRange;
using Ranges = QList<Range>;

// Makes the enum known to Qt's metatype system, through which the test tables store their
// DeviceType columns.
Q_DECLARE_METATYPE(DeviceEntryTypes::DeviceType)

class tst_DeviceEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void deviceType_data();
    void deviceType();
    void serialRanges_data();
    void serialRanges();
    void staticValues_data();
    void staticValues();
    void discoverPort_data();
    void discoverPort();
    void verification_data();
    void verification();
    void unreadableFiles_data();
    void unreadableFiles();
    void memoryMapQueries();
    void tokenChanges();
    void tintlock();
    void firmwareFacts_data();
    void firmwareFacts();
    void updateAndFileType_data();
    void updateAndFileType();
    void jsonBlobWritesOnlyItsKeys();
    void jsonBlobRoundTrip_data();
    void jsonBlobRoundTrip();
    void deviceTypeName();

private:
    // Writes `body` (members of the top-level object) as a file and reads it.
    std::unique_ptr<DeviceEntry> load(const QByteArray &body);
    QString writeFile(const QByteArray &content);

    // Replaced before each test function and data row, which also deletes the files of the
    // previous one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Not reset by init(). Tests that load several entries get a separate file for each, and the
    // numbers simply run on across folders.
    int m_fileCount = 0;
};

void tst_DeviceEntry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Stores the content under a fresh name and returns the path. QVERIFY cannot be used in a function
// that returns a value, so a failed write ends the program.
QString tst_DeviceEntry::writeFile(const QByteArray &content)
{
    const QString path = m_dir->filePath(QStringLiteral("model%1.json").arg(++m_fileCount));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file");
    return path;
}

// Puts a DeviceName and a comma before the body, so the body needs at least one member to give
// valid JSON. That is why rows for an absent key pass a filler such as "X":1 instead of nothing.
std::unique_ptr<DeviceEntry> tst_DeviceEntry::load(const QByteArray &body)
{
    return std::make_unique<DeviceEntry>(writeFile("{\"DeviceName\":\"Test\"," + body + "}"));
}

void tst_DeviceEntry::deviceType_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<DeviceEntryTypes::DeviceType>("type");

    QTest::newRow("lower case") << QByteArray(R"("DeviceType":"rdm_fixture")") << DeviceEntryTypes::RDM_FIXTURE;
    QTest::newRow("mixed case") << QByteArray(R"("DeviceType":"Fixture")") << DeviceEntryTypes::FIXTURE;
    // The form getJsonBlob() produces: first letter upper case, the rest lower case.
    QTest::newRow("writer form") << QByteArray(R"("DeviceType":"Ethernet_fixture")")
                                 << DeviceEntryTypes::ETHERNET_FIXTURE;
    QTest::newRow("keypad") << QByteArray(R"("DeviceType":"KEYPAD")") << DeviceEntryTypes::KEYPAD;
    QTest::newRow("other") << QByteArray(R"("DeviceType":"other")") << DeviceEntryTypes::OTHER;
    // Text that names no type is not an error; the entry is still read and its type is UNKNOWN.
    QTest::newRow("no type name") << QByteArray(R"("DeviceType":"LAMP")") << DeviceEntryTypes::UNKNOWN;
    // A JSON number is not taken as the numeric value of the enum.
    QTest::newRow("number") << QByteArray(R"("DeviceType":3)") << DeviceEntryTypes::UNKNOWN;
    QTest::newRow("absent") << QByteArray(R"("X":1)") << DeviceEntryTypes::UNKNOWN;
}

void tst_DeviceEntry::deviceType()
{
    QFETCH(QByteArray, body);
    const auto entry = load(body);
    // QTEST compares with the column of this name in the current row, so the expected value needs
    // no QFETCH.
    QTEST(entry->getDeviceType(), "type");
}

void tst_DeviceEntry::serialRanges_data()
{
    QTest::addColumn<QByteArray>("ranges");
    QTest::addColumn<Ranges>("primary");
    QTest::addColumn<Ranges>("secondary");

    QTest::newRow("8 digits") << QByteArray(R"([{"start":"00120000","end":"0012FFFF"}])")
                              << Ranges{{0x120000, 0x12FFFF}} << Ranges{};
    QTest::newRow("blanks around digits")
        << QByteArray(R"([{"start":" 00120000","end":"0012FFFF "}])") << Ranges{{0x120000, 0x12FFFF}} << Ranges{};
    QTest::newRow("0x prefix and lower case")
        << QByteArray(R"([{"start":"0x00120000","end":"0012ffff"}])") << Ranges{{0x120000, 0x12FFFF}} << Ranges{};
    // One bad digit voids the whole number: the result is 0, not the part before the G. The range
    // is kept with that 0 as its start.
    QTest::newRow("no hex digit gives 0")
        << QByteArray(R"([{"start":"0012G000","end":"0012FFFF"}])") << Ranges{{0, 0x12FFFF}} << Ranges{};
    // Needs 48 bits, so a 32-bit step anywhere in the reading would cut it.
    QTest::newRow("48 bit") << QByteArray(R"([{"start":"5A51A0000000","end":"5a51a000ffff"}])")
                            << Ranges{{0x5A51A0000000ull, 0x5A51A000FFFFull}} << Ranges{};
    // The largest 64-bit value is accepted. The end has more than 16 digits but reads as 1, since
    // leading zeros do not count towards the width.
    QTest::newRow("full 64 bit") << QByteArray(R"([{"start":"FFFFFFFFFFFFFFFF","end":"0000000000000000001"}])")
                                 << Ranges{{0xFFFFFFFFFFFFFFFFull, 1}} << Ranges{};
    // A 1 with sixteen zeros is 2 to the 64th, one more than 64 bits can hold; it gives 0 as a
    // failed conversion.
    QTest::newRow("17 significant digits give 0")
        << QByteArray(R"([{"start":"10000000000000000","end":"1"}])") << Ranges{{0, 1}} << Ranges{};
    // 4096 equals hex 1000, but a JSON number is not converted and the start becomes 0.
    QTest::newRow("number instead of text")
        << QByteArray(R"([{"start":4096,"end":"2000"}])") << Ranges{{0, 0x2000}} << Ranges{};
    // The order of start and end is not checked on reading; code that uses the ranges has to
    // expect such a pair.
    QTest::newRow("start above end kept")
        << QByteArray(R"([{"start":"20","end":"10"}])") << Ranges{{0x20, 0x10}} << Ranges{};
    // The productCode decides: that range goes to the secondary list and is absent from the
    // primary one, while its neighbour without a code stays primary.
    QTest::newRow("secondary only there")
        << QByteArray(R"([{"start":"4B4C00000000","end":"4B4C0000FFFF","productCode":"D.0038-P.0509-F.0001"},)"
                      R"({"start":"1","end":"2"}])")
        << Ranges{{1, 2}} << Ranges{{0x4B4C00000000ull, 0x4B4C0000FFFFull}};
    // An element needs both start and end. Elements with one of them, or that are not objects, are
    // passed over without affecting the others.
    QTest::newRow("only start is skipped")
        << QByteArray(R"([{"start":"1"},"text",{"end":"5"}])") << Ranges{} << Ranges{};
    QTest::newRow("not an array") << QByteArray(R"({"start":"1","end":"2"})") << Ranges{} << Ranges{};
}

void tst_DeviceEntry::serialRanges()
{
    QFETCH(QByteArray, ranges);
    QFETCH(Ranges, secondary);
    const auto entry = load("\"SerialNumberRanges\":" + ranges);
    QTEST(entry->getSerialNumberRanges(), "primary");
    // Reduced to start and end pairs so that they can be compared with the table column; the
    // product code is checked on its own below.
    Ranges secondaryPairs;
    for (const SecondarySerialRange &range : entry->getSecondarySerialNumberRanges())
        secondaryPairs.append({range.start, range.end});
    QCOMPARE(secondaryPairs, secondary);
    // first() must not be called on an empty list.
    if (!secondary.isEmpty())
        QCOMPARE(entry->getSecondarySerialNumberRanges().first().productCode, QStringLiteral("D.0038-P.0509-F.0001"));
}

void tst_DeviceEntry::staticValues_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");

    QTest::newRow("plain") << QByteArray(R"({"name":"sftNumber","value":226})") << "sftNumber" << 226;
    QTest::newRow("upper-case keys") << QByteArray(R"({"NAME":"sftNumber","VALUE":226})") << "sftNumber" << 226;
    QTest::newRow("hex text") << QByteArray(R"({"name":"sftLocation","value":"0x7F84"})") << "sftLocation" << 0x7F84;
    // Without "0x" the text is read as decimal, and 7F84 is no decimal number.
    QTest::newRow("hex digits without prefix") << QByteArray(R"({"name":"s","value":"7F84"})") << "s" << 0;
    QTest::newRow("upper-case prefix is no prefix here") << QByteArray(R"({"name":"s","value":"0X10"})") << "s" << 0;
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    QTest::newRow("low 16 bits") << QByteArray(R"({"name":"s","value":70000})") << "s" << 4464;
    // The same cut for hex text: 0x12345 loses its leading 1.
    QTest::newRow("hex low 16 bits") << QByteArray(R"({"name":"s","value":"0x12345"})") << "s" << 0x2345;
    // A fraction is not rounded or truncated to 1; it counts as no integer and gives 0.
    QTest::newRow("fraction") << QByteArray(R"({"name":"s","value":1.5})") << "s" << 0;
    QTest::newRow("boolean") << QByteArray(R"({"name":"s","value":true})") << "s" << 0;
    // An element without a name is kept under the empty string.
    QTest::newRow("no name") << QByteArray(R"({"value":9})") << "" << 9;
}

void tst_DeviceEntry::staticValues()
{
    QFETCH(QByteArray, element);
    QFETCH(QString, name);
    const auto entry = load("\"StaticValues\":[" + element + "]");
    // hasStaticValue() is needed to tell a stored 0 from an absent name, because getStaticValue()
    // returns 0 for both.
    QVERIFY(entry->hasStaticValue(name));
    QCOMPARE(entry->getStaticTokenNames(), QStringList{name});
    QTEST(int(entry->getStaticValue(name)), "value");
    QVERIFY(!entry->hasStaticValue(QStringLiteral("absent")));
    QCOMPARE(entry->getStaticValue(QStringLiteral("absent")), 0);
}

void tst_DeviceEntry::discoverPort_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("port");

    QTest::newRow("text") << QByteArray(R"("DiscoverPort":"5000")") << 5000;
    QTest::newRow("text with blanks") << QByteArray(R"("DiscoverPort":" 5000 ")") << 5000;
    // The port has to be text. Any other type leaves the default 6038 in place.
    QTest::newRow("number is ignored") << QByteArray(R"("DiscoverPort":5000)") << 6038;
    QTest::newRow("no number") << QByteArray(R"("DiscoverPort":"port")") << 6038;
    // Too large is not the same as unreadable: 70000 is cut to its low 16 bits, 4464, and the
    // default is not used.
    QTest::newRow("low 16 bits") << QByteArray(R"("DiscoverPort":"70000")") << 4464;
    QTest::newRow("absent") << QByteArray(R"("X":0)") << 6038;
}

void tst_DeviceEntry::discoverPort()
{
    QFETCH(QByteArray, body);
    QTEST(int(load(body)->getDiscoverPort()), "port");
}

void tst_DeviceEntry::verification_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("date");

    QTest::newRow("absent") << QByteArray(R"("X":0)") << false << "Not Verified"
                            << "Not Verified";
    // Elements are applied in order, so the last one decides, even when it turns a verified file
    // into an unverified one.
    QTest::newRow("second element wins") << QByteArray(
        R"("FileVerification":[{"Verified":true,"Verified By":"A","Verified Date":"1"},)"
        R"({"Verified":false,"Verified By":"B","Verified Date":"2"}])")
                                         << false << "B"
                                         << "2";
    QTest::newRow("only verified") << QByteArray(R"("FileVerification":[{"Verified":true}])") << true << "Not Verified"
                                   << "Not Verified";
    // Elements are not merged. The second one lacks "Verified" and "Verified By", so these go back
    // to their defaults instead of keeping true and "A".
    QTest::newRow("later partial element resets")
        << QByteArray(R"("FileVerification":[{"Verified":true,"Verified By":"A"},{"Verified Date":"3"}])") << false
        << "Not Verified"
        << "3";
    // A present member of the wrong type differs from an absent one: the number 5 gives an empty
    // text, while the absent date gives "Not Verified".
    QTest::newRow("wrong types") << QByteArray(R"("FileVerification":[{"Verified":"yes","Verified By":5}])") << false
                                 << ""
                                 << "Not Verified";
}

void tst_DeviceEntry::verification()
{
    QFETCH(QByteArray, body);
    const auto entry = load(body);
    QTEST(entry->getFileVerified(), "verified");
    QTEST(entry->getFileVerifiedBy(), "by");
    QTEST(entry->getFileVerifiedDate(), "date");
}

void tst_DeviceEntry::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<bool>("logged");

    // A file that is not there fails without a message; the other rows fail with one.
    QTest::newRow("missing file") << QByteArray() << false;
    // Valid JSON, but an object without members is treated like a broken file.
    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("malformed") << QByteArray(R"({"DeviceName":"X",)") << true;
    QTest::newRow("array top level") << QByteArray(R"([{"DeviceName":"X"}])") << true;
}

void tst_DeviceEntry::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, logged);

    const QString path = content.isEmpty() ? m_dir->filePath("absent.json") : writeFile(content);
    if (logged) {
        // Besides hiding the message, ignoreMessage() makes the test fail if the message does not
        // appear. Each call covers one message.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("File \"%1\" is empty or improperly formatted").arg(path)));
    }
    DeviceEntry entry;
    QVERIFY(!entry.parseFromJsonFile(path));

    // The first expectation was used up by parseFromJsonFile(); the constructor below parses the
    // file again and logs again.
    if (logged)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("improperly formatted"));
    const DeviceEntry fromPath(path);
    // The entry remembers its path although reading failed, while name, type, ranges and tokens
    // stay at their defaults.
    QCOMPARE(fromPath.getJsonFileName(), path);
    QCOMPARE(fromPath.getDeviceName(), QString());
    QCOMPARE(fromPath.getDeviceType(), DeviceEntryTypes::UNKNOWN);
    QVERIFY(fromPath.getSerialNumberRanges().isEmpty());
    QVERIFY(fromPath.getDeviceTokenNames().isEmpty());
}

void tst_DeviceEntry::memoryMapQueries()
{
    // Each token covers a case: B_TOKEN is a duplicate, A_TOKEN has several addresses and a value
    // range, and W_TOKEN has separate read and write addresses.
    const auto entry = load(R"("MemoryMap":[
        {"name":"B_TOKEN","address":1,"readOnly":true},
        {"name":"A_TOKEN","address":[64,65],"userConfigurable":true,"readOnly":true,"access":664,
         "category":"address","defaultValue":5,"values":[{"min":0},{"max":511}]},
        {"name":"W_TOKEN","readAddress":0,"writeAddress":9,"userConfigurable":true},
        {"name":"B_TOKEN","address":2,"userConfigurable":true}])");

    // Ascending token order; the later duplicate replaced the first B_TOKEN.
    QCOMPARE(entry->getDeviceTokenNames(), QStringList({"A_TOKEN", "B_TOKEN", "W_TOKEN"}));
    QCOMPARE(entry->getReadAddressForToken("B_TOKEN"), QList<quint16>{2});
    // Would be "r" if the flags of the first B_TOKEN had survived: the later record replaces it as
    // a whole.
    QCOMPARE(entry->getAccessForToken("B_TOKEN"), QStringLiteral("w"));

    QCOMPARE(entry->getReadAddressForToken("A_TOKEN"), QList<quint16>({64, 65}));
    // The text is built from two flags: readOnly contributes "r" and userConfigurable "w". Both
    // give "rw", neither gives an empty text, as the last two entries show.
    QCOMPARE(entry->getAccessForToken("A_TOKEN"), QStringLiteral("rw"));
    // Taken from the "access" member as the decimal number 664, independent of the two flags.
    QCOMPARE(entry->getAccessCodeForToken("A_TOKEN"), 664);
    QCOMPARE(entry->getCategoriesForToken("A_TOKEN"), QList<QString>{"address"});
    // A "values" list with min and max is reported as type "Range", and its numbers come back as
    // text.
    QCOMPARE(entry->getTypeForToken("A_TOKEN"), QStringLiteral("Range"));
    QCOMPARE(entry->getValuesForToken("A_TOKEN").value("max"), QStringLiteral("511"));
    QVERIFY(entry->propertyHasDefaultValue("A_TOKEN"));
    QCOMPARE(entry->getPropertyDefaultValue("A_TOKEN"), 5);

    // A readAddress of 0 means there is none, so the list is empty rather than holding a 0.
    QVERIFY(entry->getReadAddressForToken("W_TOKEN").isEmpty());
    QCOMPARE(entry->getWriteAddressForToken("W_TOKEN"), QList<quint16>{9});

    // A token the model lacks.
    QVERIFY(!entry->deviceHasProperty("a_token"));
    QVERIFY(entry->getEntry("NONE") == nullptr);
    // An absent token answers as read-only and not configurable, yet its access text is empty and
    // not "r". Callers that must know whether a token exists should ask deviceHasProperty().
    QVERIFY(entry->getReadOnlyForToken("NONE"));
    QVERIFY(!entry->getUserConfigurableForToken("NONE"));
    QCOMPARE(entry->getAccessForToken("NONE"), QString());
    QCOMPARE(entry->getAccessCodeForToken("NONE"), 0);
    QVERIFY(!entry->propertyHasDefaultValue("NONE"));

    const auto readOnly = load(R"("MemoryMap":[{"name":"T","address":1,"readOnly":true}])");
    QCOMPARE(readOnly->getAccessForToken("T"), QStringLiteral("r"));
    const auto neither = load(R"("MemoryMap":[{"name":"T","address":1}])");
    QCOMPARE(neither->getAccessForToken("T"), QString());
}

void tst_DeviceEntry::tokenChanges()
{
    const auto entry = load(R"("MemoryMap":[{"name":"OLD","address":1},{"name":"NEW","address":2}])");

    // Renaming an absent token does nothing; in particular it does not create the new name.
    entry->updateTokenName("MISSING", "X");
    QCOMPARE(entry->getDeviceTokenNames(), QStringList({"NEW", "OLD"}));

    // The renamed record replaces the one already under the new name.
    entry->updateTokenName("OLD", "NEW");
    QCOMPARE(entry->getDeviceTokenNames(), QStringList{"NEW"});
    QCOMPARE(entry->getReadAddressForToken("NEW"), QList<quint16>{1});
    // The name inside the record has to change together with the map key.
    QCOMPARE(entry->getEntry("NEW")->getTokenName(), QStringLiteral("NEW"));
    // The lookup by address follows every change of the map.
    QString token;
    QVERIFY(entry->findTokenReadingAddress(1, &token));
    QCOMPARE(token, QStringLiteral("NEW"));
    // Address 2 belonged to the record that was replaced, so it must no longer lead to NEW.
    QVERIFY(!entry->findTokenReadingAddress(2, &token));

    // Unlike a rename, adding under an existing name changes nothing: NEW keeps address 1 and 7 is
    // not entered in the address lookup.
    entry->addMemoryMapEntry("NEW", true, true, 7);
    QCOMPARE(entry->getReadAddressForToken("NEW"), QList<quint16>{1});
    QVERIFY(!entry->findTokenReadingAddress(7, &token));
    entry->addMemoryMapEntry("ADDED", true, false, 7);
    QCOMPARE(entry->getReadAddressForToken("ADDED"), QList<quint16>{7});
    QVERIFY(entry->findTokenReadingAddress(7, &token));
    QCOMPARE(token, QStringLiteral("ADDED"));
    QCOMPARE(entry->getDeviceTokenNames(), QStringList({"ADDED", "NEW"}));
    // The single address given to addMemoryMapEntry() serves for both reading and writing.
    QCOMPARE(entry->getWriteAddressForToken("ADDED"), QList<quint16>{7});
    QCOMPARE(entry->getAccessForToken("ADDED"), QStringLiteral("w"));
}

void tst_DeviceEntry::tintlock()
{
    const auto entry = load(R"("TintlockProfiles":[
        {"ledChemistry":"RGB","profileId":12,"inputModeMap":{"2":5,"0":1,"10":7}},
        {"ledChemistry":"RGBW","profileId":-1,"inputModeMap":{"-1":-2,"x":3}},
        {"ledChemistry":"AMBER","profileId":3},
        {"ledChemistry":"RGBW2","profileId":4,"inputModeMap":{}},
        {"ledChemistry":"RGBW2","profileId":48,"inputModeMap":{"1":9}}])");

    QCOMPARE(entry->getTintlockProfileId("RGB"), 12u);
    // The JSON keys are text, but the modes come back in numeric order; as text, "10" would stand
    // before "2".
    QCOMPARE(entry->getTintlockIOModes("RGB"), QList<quint64>({0, 2, 10}));
    QCOMPARE(entry->getTintlockIoMode("RGB", 10), 7u);
    // An unknown mode and an unknown chemistry both give 0, and the chemistry is compared with
    // regard to case.
    QCOMPARE(entry->getTintlockIoMode("RGB", 1), 0u);
    QCOMPARE(entry->getTintlockIoMode("rgb", 0), 0u);

    // A negative id is kept as its 32-bit pattern; negative modes widened with sign.
    QCOMPARE(entry->getTintlockProfileId("RGBW"), quint64(0xFFFFFFFFu));
    // quint64(-1) has all 64 bits set, so this finds the key "-1" only because the mode was
    // widened with its sign; a 32-bit pattern as used for the id would not match.
    QCOMPARE(entry->getTintlockIoMode("RGBW", quint64(-1)), quint64(-2));
    QCOMPARE(entry->getTintlockIoMode("RGBW", 0), 3u); // key "x" reads as 0

    // Missing member: skipped. Later element with the same chemistry replaces.
    QCOMPARE(entry->getTintlockProfileId("AMBER"), 0u);
    QCOMPARE(entry->getTintlockProfileId("RGBW2"), 48u);
    // Had the two RGBW2 elements been merged, the empty map of the first would not show here; the
    // id 48 above proves the replacement.
    QCOMPARE(entry->getTintlockIOModes("RGBW2"), QList<quint64>{1});

    QStringList chemistries = entry->getLEDChemistries();
    // The order of the returned chemistries is not part of what is tested, so they are sorted
    // first.
    chemistries.sort();
    QCOMPARE(chemistries, QStringList({"RGB", "RGBW", "RGBW2"}));
}

using Getter = std::function<quint64(const DeviceEntry &)>;

// Lets a table row name a getter by text. Each lambda widens its result to quint64, so one column
// type fits getters with different return types. The table is built on the first call and then
// reused.
static const QHash<QString, Getter> &getters()
{
    static const QHash<QString, Getter> table = {
        {"number", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileNumber()); }},
        {"location", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileLocation()); }},
        {"versionLocation", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileVersionLocation()); }},
        {"wordSize", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileWordSize()); }},
        {"wordCount", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileWordCount()); }},
        {"pageSize", [](const DeviceEntry &e) { return quint64(e.getFirmwareFilePageSize()); }},
        {"majorVersion", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileFirmwareMajorVersion()); }},
        {"magicLocation", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileMagicLocation()); }},
        {"magicFlag", [](const DeviceEntry &e) { return quint64(e.getFirmwareFileMagicFlag()); }},
        {"blPageSize", [](const DeviceEntry &e) { return quint64(e.getBootloaderPageSize()); }},
        {"blWordCount", [](const DeviceEntry &e) { return quint64(e.getBootloaderWordCount()); }},
        {"blMagicFlag", [](const DeviceEntry &e) { return quint64(e.getBootloaderMagicFlag()); }},
    };
    return table;
}

void tst_DeviceEntry::firmwareFacts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<quint64>("expected");

    // 0 counts as not given, so the lookup goes on to the static value.
    QTest::newRow("number 0 falls back to static")
        << QByteArray(R"("Firmware":{"Number":0},"StaticValues":[{"name":"sftNumber","value":226}])") << "number"
        << quint64(226);
    QTest::newRow("number 0 without static") << QByteArray(R"("Firmware":{"Number":0})") << "number" << quint64(0);
    // 70000 is cut to 4464. That is not 0, so the static 5 is not consulted.
    QTest::newRow("number low 16 bits, no fallback")
        << QByteArray(R"("Firmware":{"Number":70000},"StaticValues":[{"name":"sftNumber","value":5}])") << "number"
        << quint64(4464);
    // 65536 cut to 16 bits is 0, and the static 5 is used. The cut therefore comes before the test
    // for 0.
    QTest::newRow("number 65536 falls back")
        << QByteArray(R"("Firmware":{"Number":65536},"StaticValues":[{"name":"sftNumber","value":5}])") << "number"
        << quint64(5);
    QTest::newRow("static word count") << QByteArray(
        R"("StaticValues":[{"name":"sftWordCount","value":"0x8000"},{"name":"sftPageSize","value":256}])")
                                       << "wordCount" << quint64(0x8000);
    QTest::newRow("static page size") << QByteArray(
        R"("StaticValues":[{"name":"sftWordCount","value":"0x8000"},{"name":"sftPageSize","value":256}])")
                                      << "pageSize" << quint64(256);
    // Bootloader text is read as hex with or without "0x", whereas a static value without the
    // prefix is taken as decimal.
    QTest::newRow("bootloader word count without prefix")
        << QByteArray(R"("BootloaderInfo":{"WordCount":"0001F000"})") << "wordCount" << quint64(0x1F000);
    QTest::newRow("bootloader word count with prefix")
        << QByteArray(R"("BootloaderInfo":{"WordCount":"0x0001F000"})") << "wordCount" << quint64(0x1F000);
    // A static 0 does not end the search either. Where a section has no usable value the next is
    // asked: Firmware, then StaticValues, then BootloaderInfo.
    QTest::newRow("static 0 then bootloader word size")
        << QByteArray(R"("StaticValues":[{"name":"sftWordSize","value":0}],"BootloaderInfo":{"WordSize":2})")
        << "wordSize" << quint64(2);
    // The bootloader section contributes its version and magic locations, and neither may be
    // mistaken for the file location.
    QTest::newRow("location has no bootloader fallback")
        << QByteArray(R"("BootloaderInfo":{"VerLoc":"0x10","MagicLoc":"0x20"})") << "location" << quint64(0);
    QTest::newRow("version location from bootloader")
        << QByteArray(R"("BootloaderInfo":{"VerLoc":"0x7FF0"})") << "versionLocation" << quint64(0x7FF0);
    QTest::newRow("version location from static first") << QByteArray(
        R"("StaticValues":[{"name":"appVersionLocation","value":"0x0C02"}],"BootloaderInfo":{"VerLoc":"0x7FF0"})")
                                                        << "versionLocation" << quint64(0x0C02);
    QTest::newRow("firmware wins over static")
        << QByteArray(R"("Firmware":{"Location":"0x1000"},"StaticValues":[{"name":"sftLocation","value":"0x0C00"}])")
        << "location" << quint64(0x1000);
    // The number is taken by its digits: 1234 becomes hex 1234, which is 4660, and not the decimal
    // 1234.
    QTest::newRow("JSON number read as hex digits")
        << QByteArray(R"("Firmware":{"MagicFlag":1234})") << "magicFlag" << quint64(0x1234);
    QTest::newRow("magic flag from bootloader")
        << QByteArray(R"("BootloaderInfo":{"MagicFlag":"A5A55A5A"})") << "magicFlag" << quint64(0xA5A55A5A);
    // Nine hex digits do not fit into 32 bits. The conversion fails and gives 0 instead of the low
    // 32 bits, unlike the 16-bit fields above.
    QTest::newRow("wider than 32 bits fails")
        << QByteArray(R"("BootloaderInfo":{"MagicFlag":"1A5A55A5A"})") << "blMagicFlag" << quint64(0);
    QTest::newRow("major version from bootloader")
        << QByteArray(R"("Firmware":{},"BootloaderInfo":{"FirmwareMajorVersion":4})") << "majorVersion" << quint64(4);
    // A Firmware member that is not an object behaves as if it were absent, so the bootloader
    // value is found.
    QTest::newRow("magic location from bootloader")
        << QByteArray(R"("Firmware":"x","BootloaderInfo":{"MagicLoc":"7FF4"})") << "magicLocation" << quint64(0x7FF4);
    // The page size must be a whole JSON number; neither hex text nor a fraction yields a value.
    QTest::newRow("bootloader page size not decimal")
        << QByteArray(R"("BootloaderInfo":{"PageSize":"0x40"})") << "blPageSize" << quint64(0);
    QTest::newRow("bootloader page size fraction")
        << QByteArray(R"("BootloaderInfo":{"PageSize":64.5})") << "blPageSize" << quint64(0);
    QTest::newRow("bootloader page size")
        << QByteArray(R"("BootloaderInfo":{"PageSize":64})") << "blPageSize" << quint64(64);
    QTest::newRow("nothing at all") << QByteArray(R"("X":1)") << "blWordCount" << quint64(0);
}

void tst_DeviceEntry::firmwareFacts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, getter);
    // For an unknown name value() would return an empty function, and calling that throws; a typo
    // in a row fails here with a clear message.
    QVERIFY(getters().contains(getter));
    const auto entry = load(body);
    QTEST(getters().value(getter)(*entry), "expected");
}

void tst_DeviceEntry::updateAndFileType_data()
{
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<int>("updateType");
    QTest::addColumn<int>("fileType");

    // The expected columns hold the plain numbers of the enums, so changing the order of the enum
    // values breaks these rows.
    QTest::newRow("tftp lower case") << QByteArray(R"({"UpdateType":"tftp","FileType":"hex"})") << 3 << 2;
    QTest::newRow("pathway2 any case") << QByteArray(R"({"UpdateType":"PATHWAY2","FileType":"Bin"})") << 2 << 1;
    QTest::newRow("zqdmx and uu") << QByteArray(R"({"UpdateType":"ZQDMX","FileType":"uu"})") << 1 << 3;
    QTest::newRow("rvr") << QByteArray(R"({"UpdateType":"Rvr"})") << 4 << 0;
    QTest::newRow("empty texts") << QByteArray(R"({"UpdateType":"","FileType":""})") << 0 << 0;
    // The whole text has to match apart from case; a text that merely contains a known file type
    // gives 0.
    QTest::newRow("unknown texts") << QByteArray(R"({"UpdateType":"USB","FileType":"Intel HEX"})") << 0 << 0;
    // 3 and 2 are valid enum numbers, as the first row shows, but the section accepts names and
    // not numbers.
    QTest::newRow("numbers") << QByteArray(R"({"UpdateType":3,"FileType":2})") << 0 << 0;
}

void tst_DeviceEntry::updateAndFileType()
{
    QFETCH(QByteArray, firmware);
    const auto entry = load("\"Firmware\":" + firmware);
    QTEST(int(entry->getFirmwareUpdateType()), "updateType");
    QTEST(int(entry->getFirmwareFileType()), "fileType");
}

void tst_DeviceEntry::jsonBlobWritesOnlyItsKeys()
{
    // The input fills many sections so that the key list below shows what is dropped: static
    // values, discover port, tintlock profiles, firmware, bootloader data and SFT numbers do not
    // reach the blob.
    const auto entry = load(R"("DeviceType":"rdm_fixture",
        "SerialNumberRanges":[{"start":"00120000","end":"0012FFFF"},{"start":"1","end":"2","productCode":"D.0001-P.0001-F.0001"}],
        "StaticValues":[{"name":"sftNumber","value":1}],"DiscoverPort":"5000",
        "TintlockProfiles":[{"ledChemistry":"RGB","profileId":1,"inputModeMap":{"0":1}}],
        "Firmware":{"Number":1},"BootloaderInfo":{"BLID":"X"},"SFTNumbers":["SFT-000001"],
        "MemoryMap":[{"name":"T","address":3,"category":"settings"}],
        "FileVerification":[{"Verified":true,"Verified By":"Q","Verified Date":"D"}])");

    const QJsonObject blob = entry->getJsonBlob();
    QCOMPARE(blob.keys(),
             QStringList({"DeviceName", "DeviceType", "FileVerification", "MemoryMap", "SerialNumberRanges"}));
    QCOMPARE(blob.value("DeviceType").toString(), QStringLiteral("Rdm_fixture"));

    // Lower-case hex without leading zeros; only the primary range; "end" before "start".
    const QByteArray ranges = QJsonDocument(blob.value("SerialNumberRanges").toArray()).toJson(QJsonDocument::Compact);
    QCOMPARE(ranges, QByteArray(R"([{"end":"12ffff","start":"120000"}])"));
    const QByteArray verification =
        QJsonDocument(blob.value("FileVerification").toArray()).toJson(QJsonDocument::Compact);
    QCOMPARE(verification, QByteArray(R"([{"Verified":true,"Verified By":"Q","Verified Date":"D"}])"));
    const QByteArray memoryMap = QJsonDocument(blob.value("MemoryMap").toArray()).toJson(QJsonDocument::Compact);
    // A single address is written as a plain number instead of an array. The flags and default
    // value absent from the input are written out with their defaults, and the category is left
    // out.
    QCOMPARE(memoryMap,
             QByteArray(R"([{"address":3,"defaultValue":0,"name":"T","readOnly":false,"userConfigurable":false}])"));

    // An entry without a verification record writes the defaults.
    const DeviceEntry edited("E", DeviceEntryTypes::KEYPAD, {}, nullptr, {}, {});
    const QJsonObject defaults = edited.constructFileVerifyJsonArray().first().toObject();
    // toBool(true) returns true if the member is absent or not a boolean, so the check passes only
    // when false was really written.
    QCOMPARE(defaults.value("Verified").toBool(true), false);
    QCOMPARE(defaults.value("Verified By").toString(), QStringLiteral("Not Verified"));
    QCOMPARE(edited.getJsonBlob().value("DeviceType").toString(), QStringLiteral("Keypad"));
}

void tst_DeviceEntry::jsonBlobRoundTrip_data()
{
    QTest::addColumn<DeviceEntryTypes::DeviceType>("type");
    // Steps through the numeric values, so a type placed between UNKNOWN and OTHER gets its row by
    // itself, while one added after OTHER would not be covered.
    for (int t = DeviceEntryTypes::UNKNOWN; t <= DeviceEntryTypes::OTHER; ++t) {
        const auto type = DeviceEntryTypes::DeviceType(t);
        QTest::newRow(qPrintable(DeviceEntry::getDeviceTypeName(type))) << type;
    }
}

void tst_DeviceEntry::jsonBlobRoundTrip()
{
    QFETCH(DeviceEntryTypes::DeviceType, type);
    QMap<QString, MemoryMapEntry *> map;
    map.insert("DMX_OFFSET", new MemoryMapEntry("DMX_OFFSET", true, false, {64, 65}, {64, 65}, 1));
    // Has a write address but no read address; the round trip must not fill the empty read list
    // from the write list.
    map.insert("RESET", new MemoryMapEntry("RESET", true, false, {}, {26}, 0));
    const DeviceEntry original("Model X", type, {{0x5A51A0000000ull, 0x5A51A000FFFFull}, {0x100, 0x1FF}},
                               new FileVerifyEntry(true, "QA", "2026-01-02"), {"SFT-000001"}, map);

    // Goes through a real file, so the names and number formats of the writer are tested against
    // the reader and not against a fixed text.
    const QString path = writeFile(QJsonDocument(original.getJsonBlob()).toJson());
    const DeviceEntry reread(path);
    QCOMPARE(reread.getDeviceType(), type);
    QCOMPARE(reread.getDeviceName(), QStringLiteral("Model X"));
    // Compares the order of the ranges as well: the higher one was given first and has to stay
    // first.
    QCOMPARE(reread.getSerialNumberRanges(), original.getSerialNumberRanges());
    QVERIFY(reread.getFileVerified());
    QCOMPARE(reread.getFileVerifiedBy(), QStringLiteral("QA"));
    QCOMPARE(reread.getFileVerifiedDate(), QStringLiteral("2026-01-02"));
    QCOMPARE(reread.getDeviceTokenNames(), QStringList({"DMX_OFFSET", "RESET"}));
    QCOMPARE(reread.getReadAddressForToken("DMX_OFFSET"), QList<quint16>({64, 65}));
    QCOMPARE(reread.getPropertyDefaultValue("DMX_OFFSET"), 1);
    QVERIFY(reread.getReadAddressForToken("RESET").isEmpty());
    QCOMPARE(reread.getWriteAddressForToken("RESET"), QList<quint16>{26});
}

void tst_DeviceEntry::deviceTypeName()
{
    // 42 lies outside the enum; the name lookup must answer UNKNOWN for such a value.
    QCOMPARE(DeviceEntry::getDeviceTypeName(DeviceEntryTypes::DeviceType(42)), QStringLiteral("UNKNOWN"));
    QCOMPARE(DeviceEntry::getDeviceTypeName(DeviceEntryTypes::RDM_HXU), QStringLiteral("RDM_HXU"));
    DeviceEntry entry;
    // The setter accepts the value, and both the type text and the written JSON then fall back to
    // the unknown type.
    entry.setDeviceType(DeviceEntryTypes::DeviceType(42));
    QCOMPARE(entry.getDeviceTypeString(), QStringLiteral("UNKNOWN"));
    QCOMPARE(entry.getJsonBlob().value("DeviceType").toString(), QStringLiteral("Unknown"));
    // An entry that was not read from a file already has the default port.
    QCOMPARE(entry.getDiscoverPort(), 6038);
    QCOMPARE(entry.getBootloadId(), QString());
}

// Creates no application object: these tests need neither an event loop nor application settings.
QTEST_APPLESS_MAIN(tst_DeviceEntry)
#include "tst_deviceentry.moc"
