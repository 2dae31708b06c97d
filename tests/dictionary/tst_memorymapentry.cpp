/*
 * Pins down how a memory map entry is read from JSON, built from address lists, renamed, dumped as
 * text and written back to JSON. Most cases are tables: a _data slot fills rows of raw JSON with
 * the expected results, and the slot of the same name runs once per row on a new entry. Many rows
 * hold malformed or borderline input, so they record the fallback values that callers get. Reading
 * and writing are not symmetric, and several tests fix where the two differ.
 */
#include "dictionary/MemoryMapEntry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using Addresses = QList<unsigned short>;

static QJsonObject parse(const char *json)
{
    // Text that fails to parse, or that is not an object, gives an empty object here, so a typo in
    // a row shows up as absent keys and not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

class tst_MemoryMapEntry : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void missingAddressesLogged();
    void flagsAndNumbers_data();
    void flagsAndNumbers();
    void values_data();
    void values();
    void defaultValueRoundTrip();
    void twoListConstructorSameAddress_data();
    void twoListConstructorSameAddress();
    void updateTokenName();
    void dump();
};

// Address forms read, and how each record is written back.
void tst_MemoryMapEntry::addresses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Addresses>("read");
    QTest::addColumn<Addresses>("write");
    QTest::addColumn<QByteArray>("written"); // compact JSON of the address keys, '|' between keys

    QTest::newRow("single") << QByteArray(R"({"name":"A","address":12})") << Addresses{12} << Addresses{12}
                            << QByteArray(R"("address":12)");
    QTest::newRow("pair") << QByteArray(R"({"name":"A","address":[64,65]})") << Addresses{64, 65} << Addresses{64, 65}
                          << QByteArray(R"("address":[64,65])");
    QTest::newRow("empty array") << QByteArray(R"({"name":"A","address":[]})") << Addresses{} << Addresses{}
                                 << QByteArray(R"("address":[])");
    // A bare 0 stands for no address, and the empty list is then written as an empty array, not as
    // 0.
    QTest::newRow("zero means none") << QByteArray(R"({"name":"A","address":0})") << Addresses{} << Addresses{}
                                     << QByteArray(R"("address":[])");
    // The 0 rule also applies to the separate keys. The two lists differ, so the writer uses both
    // keys, with a bare number for a single address and an array otherwise.
    QTest::newRow("write only") << QByteArray(R"({"name":"A","readAddress":0,"writeAddress":1})") << Addresses{}
                                << Addresses{1} << QByteArray(R"("readAddress":[]|"writeAddress":1)");
    QTest::newRow("hex text is no address") << QByteArray(R"({"name":"A","address":"0x10"})") << Addresses{}
                                            << Addresses{} << QByteArray(R"("address":[])");
    // 65536 is one more than an unsigned short can hold; as a bare number it gives an empty list.
    QTest::newRow("65536 alone is no address")
        << QByteArray(R"({"name":"A","address":65536})") << Addresses{} << Addresses{} << QByteArray(R"("address":[])");
    // Inside an array the same number becomes an address of 0 and keeps its place. The one-element
    // list is written as a bare 0, which would read back as no address.
    QTest::newRow("65536 in array is 0") << QByteArray(R"({"name":"A","address":[65536]})") << Addresses{0}
                                         << Addresses{0} << QByteArray(R"("address":0)");
    QTest::newRow("fraction in array is 0") << QByteArray(R"({"name":"A","address":[1.5,7]})") << Addresses{0, 7}
                                            << Addresses{0, 7} << QByteArray(R"("address":[0,7])");
    // The separate keys count only as a pair. With one of them missing both lists stay empty, and
    // the address key beside it is not used as a fallback.
    QTest::newRow("address with only write") << QByteArray(R"({"name":"A","address":5,"writeAddress":6})")
                                             << Addresses{} << Addresses{} << QByteArray(R"("address":[])");
    // Order matters for entries read from JSON: the same two numbers in another order are kept
    // apart. The two-list constructor treats such lists as equal.
    QTest::newRow("read and write differ")
        << QByteArray(R"({"name":"A","readAddress":[3,4],"writeAddress":[4,3]})") << Addresses{3, 4} << Addresses{4, 3}
        << QByteArray(R"("readAddress":[3,4]|"writeAddress":[4,3])");
}

void tst_MemoryMapEntry::addresses()
{
    QFETCH(QByteArray, json);
    QFETCH(Addresses, read);
    QFETCH(Addresses, write);
    QFETCH(QByteArray, written);

    const MemoryMapEntry entry(parse(json.constData()));
    QCOMPARE(entry.getReadAddresses(), read);
    QCOMPARE(entry.getWriteAddresses(), write);

    const QByteArray out = QJsonDocument(entry.constructMemMapJsonArray()).toJson(QJsonDocument::Compact);
    // Each fragment is searched for on its own, so the check depends neither on key order nor on
    // the other keys in the record.
    for (const QByteArray &fragment : written.split('|'))
        QVERIFY2(out.contains(fragment), out.constData());
    // The writer uses one form only.
    const bool separate = written.contains("readAddress");
    // The search text includes both quotes, so it cannot match inside readAddress or writeAddress.
    QCOMPARE(out.contains("\"address\""), !separate);
}

void tst_MemoryMapEntry::missingAddressesLogged()
{
    // The expectation has to be set before the entry is built, since the constructor logs the
    // message. The test also fails if the message never arrives.
    QTest::ignoreMessage(QtDebugMsg, "Json file missing read/write addresses or is invalid");
    const MemoryMapEntry entry(parse(R"({"name":"A","readAddress":7})"));
    QVERIFY(entry.getReadAddresses().isEmpty());
    QVERIFY(entry.getWriteAddresses().isEmpty());
    QCOMPARE(entry.getTokenName(), QStringLiteral("A"));
}

void tst_MemoryMapEntry::flagsAndNumbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("userConfigurable");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("hasDefault");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<QStringList>("categories");

    // An absent access reads as -1, while an absent default reads as 0 and can be told apart only
    // through hasDefaultValue().
    QTest::newRow("all absent") << QByteArray(R"({"address":1})") << "UNKNOWN_TOKEN_NAME" << false << false << -1
                                << false << 0 << QStringList{};
    QTest::newRow("all given") << QByteArray(
        R"({"name":"DMX_OFFSET","address":1,"userConfigurable":true,)"
        R"("readOnly":true,"access":664,"defaultValue":7,"category":["address","output"]})")
                               << "DMX_OFFSET" << true << true << 664 << true << 7 << QStringList{"address", "output"};
    QTest::newRow("category as text") << QByteArray(R"({"name":"A","address":1,"category":"settings"})") << "A" << false
                                      << false << -1 << false << 0 << QStringList{"settings"};
    // A key of the wrong type is not treated as absent: the name becomes empty instead of
    // UNKNOWN_TOKEN_NAME, access becomes 0 instead of -1, and the default counts as present with
    // the value 0.
    QTest::newRow("wrong types") << QByteArray(R"({"name":5,"address":1,"userConfigurable":"yes","readOnly":1,)"
                                               R"("access":"664","defaultValue":"7"})")
                                 << "" << false << false << 0 << true << 0 << QStringList{};
    // The default is cut to 16 bits: 70000 - 65536 = 4464.
    QTest::newRow("default low 16 bits") << QByteArray(R"({"name":"A","address":1,"defaultValue":70000})") << "A"
                                         << false << false << -1 << true << 4464 << QStringList{};
    // 4294967296 is 2^32, too large for an int. The key is present, so the result is 0 and not the
    // -1 of an absent key.
    QTest::newRow("access beyond 32 bits") << QByteArray(R"({"name":"A","address":1,"access":4294967296})") << "A"
                                           << false << false << 0 << false << 0 << QStringList{};
}

void tst_MemoryMapEntry::flagsAndNumbers()
{
    QFETCH(QByteArray, json);
    const MemoryMapEntry entry(parse(json.constData()));
    QTEST(entry.getTokenName(), "token");
    QTEST(entry.getUserConfigurable(), "userConfigurable");
    QTEST(entry.getReadOnly(), "readOnly");
    QTEST(entry.getAccessCode(), "access");
    QTEST(entry.hasDefaultValue(), "hasDefault");
    // QTEST compares with the column's own type, hence the conversions here and on the categories.
    QTEST(int(entry.getDefaultValue()), "defaultValue");
    QTEST(QStringList(entry.getCategories()), "categories");
}

using ValueTable = QHash<QString, QString>;

void tst_MemoryMapEntry::values_data()
{
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QString>("type");
    QTest::addColumn<ValueTable>("table");

    QTest::newRow("range") << QByteArray(R"([{"min":1},{"max":8}])") << "Range"
                           << ValueTable{{"min", "1"}, {"max", "8"}};
    QTest::newRow("list") << QByteArray(R"([{"name":"Disabled","value":0},{"name":"Enabled","value":1}])") << "List"
                          << ValueTable{{"Disabled", "0"}, {"Enabled", "1"}};
    // One object yields one table entry, so max is dropped when min sits beside it. A full range
    // needs two objects, as in the first row.
    QTest::newRow("both bounds in one object keep min")
        << QByteArray(R"([{"min":1,"max":10}])") << "Range" << ValueTable{{"min", "1"}};
    QTest::newRow("text value kept") << QByteArray(R"([{"name":"Mode","value":"0x10"}])") << "List"
                                     << ValueTable{{"Mode", "0x10"}};
    QTest::newRow("empty text value is 0")
        << QByteArray(R"([{"name":"Mode","value":""}])") << "List" << ValueTable{{"Mode", "0"}};
    QTest::newRow("bool value is 1") << QByteArray(R"([{"name":"On","value":true}])") << "List"
                                     << ValueTable{{"On", "1"}};
    QTest::newRow("repeated label keeps later")
        << QByteArray(R"([{"name":"A","value":1},{"name":"A","value":2}])") << "List" << ValueTable{{"A", "2"}};
    QTest::newRow("empty array") << QByteArray("[]") << "None" << ValueTable{};
    // The type is None when the objects do not agree on one form, but the table is still filled.
    QTest::newRow("mixed keys") << QByteArray(R"([{"min":0},{"name":"A","value":1}])") << "None"
                                << ValueTable{{"min", "0"}, {"A", "1"}};
    // An object without a known key still adds an entry, under an empty label. QString compares
    // null and empty as equal, so this row does not tell the two apart.
    QTest::newRow("unknown key") << QByteArray(R"([{"low":0}])") << "None" << ValueTable{{"", QString()}};
    // A value that is not an array leaves the type empty, whereas an empty array gives None.
    QTest::newRow("not an array") << QByteArray(R"({})") << "" << ValueTable{};
}

void tst_MemoryMapEntry::values()
{
    QFETCH(QByteArray, values);
    // The column is spliced in as raw JSON, which lets a row supply something other than an array.
    const QByteArray json = R"({"name":"A","address":1,"values":)" + values + "}";
    const MemoryMapEntry entry(QJsonDocument::fromJson(json).object());
    QTEST(entry.getType(), "type");
    QTEST(entry.getValues(), "table");
}

void tst_MemoryMapEntry::defaultValueRoundTrip()
{
    const MemoryMapEntry withoutDefault(parse(R"({"name":"A","address":1,"category":"settings","access":644})"));
    QVERIFY(!withoutDefault.hasDefaultValue());

    const QJsonObject written = withoutDefault.constructMemMapJsonArray();
    // The fallback of -1 separates a written 0 from a missing key. The key list below is in
    // alphabetical order because QJsonObject keeps its keys sorted.
    QCOMPARE(written.value("defaultValue").toInt(-1), 0);
    // Category, access and values are not written.
    QCOMPARE(written.keys(), QStringList({"address", "defaultValue", "name", "readOnly", "userConfigurable"}));

    // Writing always supplied a default here, so after one round trip the entry reports having
    // one, with the value 0, although the source had none.
    const MemoryMapEntry reread(written);
    QVERIFY(reread.hasDefaultValue());
    QCOMPARE(reread.getDefaultValue(), 0);
}

void tst_MemoryMapEntry::twoListConstructorSameAddress_data()
{
    QTest::addColumn<Addresses>("read");
    QTest::addColumn<Addresses>("write");
    QTest::addColumn<bool>("sameForm");

    QTest::newRow("equal") << Addresses{1, 2} << Addresses{1, 2} << true;
    // Order and repeats are ignored: 2, 1, 1 and 1, 2 both reduce to the set of 1 and 2, so the
    // single address key is written.
    QTest::newRow("same set other order") << Addresses{2, 1, 1} << Addresses{1, 2} << true;
    QTest::newRow("different") << Addresses{1} << Addresses{2} << false;
}

void tst_MemoryMapEntry::twoListConstructorSameAddress()
{
    QFETCH(Addresses, read);
    QFETCH(Addresses, write);
    QFETCH(bool, sameForm);

    const MemoryMapEntry entry("A", true, false, read, write, 9);
    QVERIFY(entry.hasDefaultValue());
    QCOMPARE(entry.getDefaultValue(), 9);
    const QJsonObject json = entry.constructMemMapJsonArray();
    QCOMPARE(json.contains("address"), sameForm);
    QCOMPARE(json.contains("writeAddress"), !sameForm);
}

void tst_MemoryMapEntry::updateTokenName()
{
    MemoryMapEntry entry("DMX_OFFSET", true, false, Addresses{64, 65});
    // The first argument must match the current name exactly, including case; otherwise the call
    // changes nothing.
    entry.updateTokenName("dmx_offset", "X");
    QCOMPARE(entry.getTokenName(), QStringLiteral("DMX_OFFSET"));
    entry.updateTokenName("DMX_OFFSET", "DMX_START");
    QCOMPARE(entry.getTokenName(), QStringLiteral("DMX_START"));

    const MemoryMapEntry defaults;
    QCOMPARE(defaults.getTokenName(), QStringLiteral("UNKNOWN_TOKEN_NAME"));
    // A default-built entry holds one empty category, unlike an entry read from JSON without a
    // category, whose list is empty.
    QCOMPARE(defaults.getCategories(), QList<QString>{QString()});
    QCOMPARE(defaults.getAccessCode(), -1);
}

void tst_MemoryMapEntry::dump()
{
    const MemoryMapEntry entry(
        parse(R"({"name":"DMX_OFFSET","address":[64,65],"userConfigurable":true,"defaultValue":3})"));
    // The single address key fills both address lines. Lines end in CR LF, and a blank line closes
    // the record.
    QCOMPARE(entry.dump(),
             QStringLiteral("Memory Map Entry\r\n"
                            "\tName: DMX_OFFSET\r\n"
                            "\tReadAddress(s): 64, 65\r\n"
                            "\tWriteAddress(s): 64, 65\r\n"
                            "\tUser Configurable: True\r\n"
                            "\tRead Only: False\r\n"
                            "\tDefault Value: 3\r\n"
                            "\r\n"));
    const MemoryMapEntry writeOnly(parse(R"({"name":"R","readAddress":0,"writeAddress":26})"));
    // An empty list still prints its label, including the space after the colon.
    QVERIFY(writeOnly.dump().contains("\tReadAddress(s): \r\n\tWriteAddress(s): 26\r\n"));
}

// No application object is created; these tests work on plain values and need no event loop.
QTEST_APPLESS_MAIN(tst_MemoryMapEntry)
#include "tst_memorymapentry.moc"
