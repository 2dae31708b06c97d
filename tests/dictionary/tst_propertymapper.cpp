/*
 * Exercises PropertyMapper and PropertyEntry against the catalogues the mapper already holds plus
 * a JSON fixture loaded as RDM tokens. The slots share one mapper instance that is not reset
 * between them, and Qt Test runs them in declaration order, so entries added by the editing tests
 * at the end stay catalogued for the rest of the run. Lookups and conversions go through the
 * mapper, while parsing, dumping and single-entry conversion are checked on PropertyEntry objects
 * built on the spot. Each editing test points the mapper at its own temporary folder before it
 * adds anything.
 */
#include "dictionary/PropertyCatalogueConstants.h"
#include "dictionary/PropertyEntry.h"
#include "dictionary/PropertyMapper.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

using Pairs = QHash<QString, QString>;

namespace {

// A top-level array also parses without error, but object() then returns an empty object, so
// fixtures have to be written as JSON objects.
QJsonObject parseObject(const char *json)
{
    // fromJson fills this in on success as well as on failure, so comparing it with NoError is
    // enough. A broken literal ends the whole run through qFatal, because a half-read fixture
    // would make the later comparisons meaningless.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture json: %s", json);
    return doc.object();
}

// A file that cannot be opened gives an empty array rather than a failure of its own. The callers
// notice it through their next check, such as the expected ending of the text or the number of
// parsed entries.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name, which then runs once per
// row. The order of the declarations matters: the editing slots come last because they change the
// shared catalogue that the earlier ones read.
class tst_PropertyMapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Shipped catalogues.
    void shippedCatalogueHoldsEveryToken();
    void shippedCatalogueCategories();
    void dmxAddressSharedByThreeTokens();
    void tokenFromPropertyName_data();
    void tokenFromPropertyName();
    void notFoundResults();

    // Reading one entry object.
    void entryFromJson_data();
    void entryFromJson();

    // By-name lookups over entries sharing a display name.
    void readOnlyTest_data();
    void readOnlyTest();
    void sharedDisplayName();
    void entriesWithoutTokenAreDropped();

    // Conversions.
    void entryConversion_data();
    void entryConversion();
    void tokenDeviceFormat_data();
    void tokenDeviceFormat();
    void propertyConversionUsesFirstLoaded();

    // Descriptions.
    void mapperJsonBlob();
    void entryJsonBlobRoundTrip();
    void dumpText();

    // Editing.
    void addPropertyReplacesAndAppends();
    void addPropertyWithUnknownOldTokenOnlyAdds();
    void addPropertyRewritesMalformedFile();
    void addPropertyFailureLeavesCatalogue();
    void addPropertyEmptyToken();

private:
    // Set in initTestCase and used by the later slots. It points at the object returned by
    // getInstance, so the test class does not delete it.
    PropertyMapper *m_mapper = nullptr;
};

// Qt Test calls this before the other slots and skips them if it fails, so they can use m_mapper
// without checking it again.
void tst_PropertyMapper::initTestCase()
{
    m_mapper = PropertyMapper::getInstance();
    QVERIFY(m_mapper);
    // A second call has to return the same object. Otherwise the fixture entries loaded here could
    // be absent from what other callers of getInstance see.
    QCOMPARE(PropertyMapper::getInstance(), m_mapper);
    // QFINDTESTDATA returns an empty string when it cannot find the file, which is checked
    // separately so that a missing fixture is not mistaken for a loading error.
    const QString fixture = QFINDTESTDATA("data/test_catalogue.json");
    QVERIFY(!fixture.isEmpty());
    // Fixture entries load after the catalogues that came with the instance, and the load order
    // decides which entry answers a by-name lookup. The whole fixture gets the RDM type here,
    // since the type is an argument of the load.
    QVERIFY(m_mapper->loadJsonData(fixture, PropertyEntryTypes::RDM_TOKEN));
    // A path that does not exist has to be reported as false. The entries loaded just before it
    // stay usable, as the later slots depend on them.
    QVERIFY(!m_mapper->loadJsonData(QStringLiteral(":/PropertyMap/NoSuchFile.json"), PropertyEntryTypes::VEXA_TOKEN));
}

// Checks samples of tokens from both kinds of catalogue. A token counts as supported whichever
// kind it has, while isPropertyRDMToken tells the two kinds apart, so each sample is tested with
// both calls.
void tst_PropertyMapper::shippedCatalogueHoldsEveryToken()
{
    const QStringList protocolSample = {"DEVICE_NAME",
                                        "DMX_ADDRESS",
                                        "DMX_OFFSET",
                                        "IPV4_IP_ADDRESS",
                                        "PORT_16_UNIVERSE",
                                        "LED_CHEMISTRY",
                                        "KEYSTRA_TINTLOCK_PROFILE",
                                        "SEND_VEXA_VER",
                                        "UI_MODE",
                                        "NIGHTLIGHT_ENABLED"};
    // The token is passed as the failure message, since a bare QVERIFY in a loop would not show
    // which element failed.
    for (const QString &token : protocolSample) {
        QVERIFY2(m_mapper->isTokenSupported(token), qPrintable(token));
        QVERIFY2(!m_mapper->isPropertyRDMToken(token), qPrintable(token));
    }
    const QStringList rdmSample = {"RDM_DMX_FOOTPRINT",      "RDM_DMX_ADDRESS",     "RDM_DEVICE_INFO",
                                   "RVR_NODE_LED_CHEMISTRY", "NORRO_STARTUP_COLOR", "QM_AUTO-SHUTDOWN"};
    for (const QString &token : rdmSample) {
        QVERIFY2(m_mapper->isTokenSupported(token), qPrintable(token));
        QVERIFY2(m_mapper->isPropertyRDMToken(token), qPrintable(token));
    }
    // Display name (not token) is no RDM token.
    QVERIFY(!m_mapper->isPropertyRDMToken(QStringLiteral("DMX Address")));

    // Standard parameter ids where the responder side is fixed elsewhere.
    QCOMPARE(m_mapper->getPropertyPayloadSize(QStringLiteral("Startup Colors")), 4);
    QCOMPARE(m_mapper->getTokenValueType(QStringLiteral("NIGHTLIGHT_ENABLED")), PM_TYPE_FLAG);
    // For a list, the user format is the label stored beside the value, so the device value 2
    // comes back as text and not as a number.
    QCOMPARE(m_mapper->toTokenUserFormat(QStringLiteral("SEND_VEXA_VER"), QStringLiteral("2")),
             QStringLiteral("Vexa V2"));
    QCOMPARE(m_mapper->toTokenUserFormat(QStringLiteral("RDM_DMX_FOOTPRINT"), QStringLiteral("4")),
             QStringLiteral("RGBW"));
}

// Walks from token to display name to categories, because categories are looked up by name. Tokens
// sharing a name repeat the same lookup, which does no harm as the results go into a set.
void tst_PropertyMapper::shippedCatalogueCategories()
{
    QSet<QString> seen;
    const QList<QString> tokens = m_mapper->getPropertyEntries();
    for (const QString &token : tokens) {
        const QString name = m_mapper->getPropertyName(token);
        for (const QString &category : m_mapper->getPropertyValueCategory(name))
            seen.insert(category);
    }
    // The loop variable is a plain C string because QVERIFY2 takes its message in that form.
    for (const char *category : {"address", "output", "settings", "information", "statistics"})
        QVERIFY2(seen.contains(QLatin1String(category)), category);
}

// Three entries share one display name, and the answer depends on the kind of lookup. By-name
// token lists put the last loaded entry first, and the description comes from that same entry,
// RDM_DMX_ADDRESS. By-token lookups stay separate, so DMX_ADDRESS keeps 1 to 512 while DMX_OFFSET
// keeps 0 to 511.
void tst_PropertyMapper::dmxAddressSharedByThreeTokens()
{
    const QString name = QStringLiteral("DMX Address");
    QCOMPARE(m_mapper->getTokenName(name), (QList<QString>{"RDM_DMX_ADDRESS", "DMX_OFFSET", "DMX_ADDRESS"}));
    QCOMPARE(m_mapper->getPropertyDescription(name), m_mapper->getTokenDescription(QStringLiteral("RDM_DMX_ADDRESS")));
    // The size is returned in bytes, so 16 bits give 2.
    QCOMPARE(m_mapper->getPropertyPayloadSize(name), 2); // 16 bits
    // Bounds are kept as text, hence the quoted numbers. The extra parentheses keep the commas
    // inside the braces from being read as separate macro arguments.
    QCOMPARE(m_mapper->getTokenValues(QStringLiteral("DMX_ADDRESS")), (Pairs{{"min", "1"}, {"max", "512"}}));
    QCOMPARE(m_mapper->getTokenValues(QStringLiteral("DMX_OFFSET")), (Pairs{{"min", "0"}, {"max", "511"}}));
    QVERIFY(m_mapper->isPropertySupported(name));
    // This lookup is case-sensitive, unlike getTokenFromPropertyName, which accepts the same
    // lower-case name in the next test.
    QVERIFY(!m_mapper->isPropertySupported(QStringLiteral("dmx address")));
}

// The caller's candidate list decides the result, not the load order: the first candidate that is
// catalogued under the given display name wins. With "DMX_OFFSET", "DMX_ADDRESS" the answer is
// DMX_OFFSET, and with the two swapped it is DMX_ADDRESS. The display name matches in any case,
// but a candidate token has to match exactly, so "dmx_address" finds nothing.
void tst_PropertyMapper::tokenFromPropertyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case-insensitive-first-wins")
        << "dmx address" << QStringList{"DMX_OFFSET", "DMX_ADDRESS"} << "DMX_OFFSET";
    QTest::newRow("caller-order") << "DMX Address" << QStringList{"DMX_ADDRESS", "DMX_OFFSET"} << "DMX_ADDRESS";
    QTest::newRow("unknown-candidate-skipped")
        << "DMX Address" << QStringList{"FOO", "RDM_DMX_ADDRESS"} << "RDM_DMX_ADDRESS";
    QTest::newRow("token-case-sensitive")
        << "DMX Address" << QStringList{"dmx_address"} << "Unsupported Property: DMX Address";
    QTest::newRow("other-name") << "DMX Address" << QStringList{"DEVICE_NAME"} << "Unsupported Property: DMX Address";
    // When nothing matches, the message repeats the name as the caller wrote it.
    QTest::newRow("no-candidates") << "Foo" << QStringList{} << "Unsupported Property: Foo";
}

void tst_PropertyMapper::tokenFromPropertyName()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tokens);
    QFETCH(QString, expected);
    QCOMPARE(m_mapper->getTokenFromPropertyName(name, tokens), expected);
}

// Pins what each lookup returns for an unknown key. Text getters return a message containing the
// key, so a caller cannot detect a miss by testing for an empty string, while collections come
// back empty and the yes/no queries answer false.
void tst_PropertyMapper::notFoundResults()
{
    const QString bar = QStringLiteral("BAR");
    QCOMPARE(m_mapper->getPropertyName(bar), QStringLiteral("Unsupported Token: BAR"));
    QCOMPARE(m_mapper->getTokenDescription(bar), QStringLiteral("Unsupported Token: BAR"));
    QCOMPARE(m_mapper->getTokenValueType(bar), QStringLiteral("Unsupported Token: BAR"));
    QVERIFY(m_mapper->getTokenValues(bar).isEmpty());
    QVERIFY(m_mapper->getTokenValuesInUserFormat(bar).isEmpty());
    QVERIFY(m_mapper->getTokenValuesInDeviceFormat(bar).isEmpty());
    QVERIFY(!m_mapper->isTokenSupported(bar));
    QVERIFY(!m_mapper->isPropertyRDMToken(bar));

    const QString name = QStringLiteral("No Such Name");
    // By-name getters use the "Unsupported Token" wording too, although the argument is a display
    // name. Only the candidate search in the previous test says "Unsupported Property".
    QCOMPARE(m_mapper->getPropertyDescription(name), QStringLiteral("Unsupported Token: No Such Name"));
    QCOMPARE(m_mapper->getPropertyValueType(name), QStringLiteral("Unsupported Token: No Such Name"));
    QVERIFY(m_mapper->getPropertyValueCategory(name).isEmpty());
    // Access -1 marks an unknown name and is the same value an entry gets when its JSON has no
    // access key.
    QCOMPARE(m_mapper->getPropertyValueAccess(name), -1);
    // The payload size falls back to 1 rather than 0 or -1, so the number alone does not tell a
    // missing name from a one-byte property.
    QCOMPARE(m_mapper->getPropertyPayloadSize(name), 1);
    QVERIFY(!m_mapper->isPropertyReadOnly(name));
    QVERIFY(m_mapper->getPropertyValues(name).isEmpty());
    QVERIFY(m_mapper->getTokenName(name).isEmpty());
    QVERIFY(m_mapper->getJsonBlob(bar).isEmpty());
}

// Each row is one JSON object and the fields expected from it. The kind is not stored in the JSON
// but derived from the shape of the values: only min/max bounds make a Range, only name/value
// objects a List, a mixture None, and a flag that is true makes a Flag. A missing key and an
// unusable one can differ: no access gives -1 but a text access gives 0, and no category gives one
// empty string but an empty array gives an empty list.
void tst_PropertyMapper::entryFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Pairs>("values");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<int>("access");
    QTest::addColumn<int>("parameterID");
    QTest::addColumn<int>("payloadSize");

    QTest::newRow("list") << QByteArray(
        R"({"values":[{"name":"Enabled","value":1},{"name":"Disabled","value":0}],"category":["settings"],"access":666})")
                          << "List" << Pairs{{"Enabled", "1"}, {"Disabled", "0"}} << QStringList{"settings"} << 666 << 0
                          << 0;
    QTest::newRow("range") << QByteArray(R"({"values":[{"min":1},{"max":8}]})") << "Range"
                           << Pairs{{"min", "1"}, {"max", "8"}} << QStringList{""} << -1 << 0 << 0;
    // Bound names are matched in any case and stored in lower case, so later lookups can rely on
    // "min" and "max".
    QTest::newRow("keys-any-case") << QByteArray(R"({"values":[{"MIN":2},{"Max":9}]})") << "Range"
                                   << Pairs{{"min", "2"}, {"max", "9"}} << QStringList{""} << -1 << 0 << 0;
    // A bound is read as a 32-bit signed integer, and 4294967294 does not fit, so it becomes 0.
    // List values take another path: 4278190080 in the row for large values keeps its full text.
    QTest::newRow("bound-beyond-int32-reads-0") << QByteArray(R"({"values":[{"min":0},{"max":4294967294}]})") << "Range"
                                                << Pairs{{"min", "0"}, {"max", "0"}} << QStringList{""} << -1 << 0 << 0;
    QTest::newRow("negative-bound-kept") << QByteArray(R"({"values":[{"min":-128},{"max":127}]})") << "Range"
                                         << Pairs{{"min", "-128"}, {"max", "127"}} << QStringList{""} << -1 << 0 << 0;
    QTest::newRow("large-value-full-text") << QByteArray(R"({"values":[{"name":"Top","value":4278190080}]})") << "List"
                                           << Pairs{{"Top", "4278190080"}} << QStringList{""} << -1 << 0 << 0;
    // List values are turned into text: a string is kept as written, true becomes "1" and an empty
    // string becomes "0".
    QTest::newRow("text-and-bool-values")
        << QByteArray(R"({"values":[{"name":"A","value":"0x1F"},{"name":"B","value":true},{"name":"C","value":""}]})")
        << "List" << Pairs{{"A", "0x1F"}, {"B", "1"}, {"C", "0"}} << QStringList{""} << -1 << 0 << 0;
    // Labels are the keys of the hash, so a repeated label overwrites the earlier pair and X ends
    // up as 2. This is the reverse of merging several entries by name, where the first loaded pair
    // is kept.
    QTest::newRow("duplicate-label-later-wins")
        << QByteArray(R"({"values":[{"name":"X","value":1},{"name":"X","value":2}]})") << "List" << Pairs{{"X", "2"}}
        << QStringList{""} << -1 << 0 << 0;
    QTest::newRow("mixed-kinds-none") << QByteArray(R"({"values":[{"min":0},{"name":"A","value":1}]})") << "None"
                                      << Pairs{{"min", "0"}, {"A", "1"}} << QStringList{""} << -1 << 0 << 0;
    QTest::newRow("flag-over-values") << QByteArray(R"({"flag":true,"values":[]})") << "Flag" << Pairs{}
                                      << QStringList{""} << -1 << 0 << 0;
    // The flag has to be a JSON boolean; the number 1 does not count as true.
    QTest::newRow("flag-not-bool") << QByteArray(R"({"flag":1,"values":[]})") << "None" << Pairs{} << QStringList{""}
                                   << -1 << 0 << 0;
    // Access is a plain decimal number whose digits are read like file permissions, so 444 is
    // stored as 444 and not converted from octal.
    QTest::newRow("empty-category") << QByteArray(R"({"category":[],"access":444})") << "None" << Pairs{}
                                    << QStringList{} << 444 << 0 << 0;
    QTest::newRow("access-not-integer") << QByteArray(R"({"access":"666"})") << "None" << Pairs{} << QStringList{""}
                                        << 0 << 0 << 0;
    QTest::newRow("access-fraction") << QByteArray(R"({"access":6.5})") << "None" << Pairs{} << QStringList{""} << 0
                                     << 0 << 0;
    // 41042 in decimal is 0xA052, as 10 * 4096 + 5 * 16 + 2.
    QTest::newRow("rdm-ids") << QByteArray(R"({"parameterID":41042,"payloadSize":1})") << "None" << Pairs{}
                             << QStringList{""} << -1 << 0xA052 << 1;
    QTest::newRow("values-not-array") << QByteArray(R"({"values":{"min":1}})") << "None" << Pairs{} << QStringList{""}
                                      << -1 << 0 << 0;
    // An element that is not an object still adds a pair, with an empty label and an empty value,
    // so the collection is not empty although the kind is None.
    QTest::newRow("element-not-object") << QByteArray(R"({"values":[5]})") << "None" << Pairs{{"", ""}}
                                        << QStringList{""} << -1 << 0 << 0;
}

// The entry is built directly, without the mapper, so these rows leave the shared catalogue alone.
void tst_PropertyMapper::entryFromJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, kind);
    QFETCH(Pairs, values);
    QFETCH(QStringList, categories);
    QFETCH(int, access);
    QFETCH(int, parameterID);
    QFETCH(int, payloadSize);

    const PropertyEntry entry(parseObject(json.constData()), PropertyEntryTypes::RDM_TOKEN);
    QCOMPARE(entry.getValueType(), kind);
    QCOMPARE(entry.getPropertyValues(), values);
    QCOMPARE(entry.getCategories(), categories);
    QCOMPARE(entry.getAccess(), access);
    // The casts bring the getters to the type of the int columns, because QCOMPARE needs both
    // sides to have the same type.
    QCOMPARE(int(entry.getParameterID()), parameterID);
    QCOMPARE(int(entry.getPayloadSize()), payloadSize);
    QCOMPARE(entry.getTokenType(), PropertyEntryTypes::RDM_TOKEN);

    // Names and values line up position by position.
    const QList<QString> names = entry.getPropertyValuesInUserFormat();
    // The pairs live in a hash with no fixed order, so the two lists cannot be compared with
    // literal lists. What has to hold is that index i refers to the same pair in both, which is
    // checked by looking up each label in the expected values.
    const QList<QString> deviceValues = entry.getPropertyValuesInDeviceFormat();
    QCOMPARE(names.size(), deviceValues.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(values.value(names.at(i)), deviceValues.at(i));
}

// Rows cover the third digit of the access number, counted from the left: 0 or 4 there means
// read-only, 2 or 6 means writable. 664 is therefore read-only although its first two digits allow
// writing. 6661 shows that the third digit counts and not the last one, since a final 1 would not
// allow writing. Numbers with fewer than three digits, such as 66 and 0, and names that are not
// catalogued are not read-only.
void tst_PropertyMapper::readOnlyTest_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("644") << "Test Access 644" << true;
    QTest::newRow("400") << "Test Access 400" << true;
    QTest::newRow("664") << "Test Access 664" << true;
    QTest::newRow("666") << "Test Access 666" << false;
    QTest::newRow("222") << "Test Access 222" << false;
    QTest::newRow("two-digits") << "Test Access 66" << false;
    QTest::newRow("zero") << "Test Access 0" << false;
    QTest::newRow("four-digits-third-4") << "Test Access 1640" << true;
    QTest::newRow("four-digits-third-6") << "Test Access 6661" << false;
    QTest::newRow("uncatalogued") << "Test Access Missing" << false;
}

void tst_PropertyMapper::readOnlyTest()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QCOMPARE(m_mapper->isPropertyReadOnly(name), readOnly);
}

// The fixture holds A, B and C under one name, loaded in that order. Description and access come
// from C, the last one loaded, so access 222 makes the name writable. Other lookups follow
// different rules, described at their checks, and a change to the load order would alter several
// of them at once.
void tst_PropertyMapper::sharedDisplayName()
{
    const QString name = QStringLiteral("Test Shared");
    QCOMPARE(m_mapper->getTokenName(name), (QList<QString>{"TEST_SHARED_C", "TEST_SHARED_B", "TEST_SHARED_A"}));
    QCOMPARE(m_mapper->getPropertyDescription(name), QStringLiteral("third"));
    QCOMPARE(m_mapper->getPropertyValueAccess(name), 222);
    QVERIFY(!m_mapper->isPropertyReadOnly(name));
    // The last loaded entry with a payload size: B, 24 bits.
    QCOMPARE(m_mapper->getPropertyPayloadSize(name), 3);
    // Every pair of every entry; for a shared label the first loaded wins.
    QCOMPARE(m_mapper->getPropertyValues(name), (Pairs{{"Low", "1"}, {"Both", "10"}, {"High", "2"}, {"Top", "3"}}));
}

// An entry needs a token to be catalogued. Without this rule, tokenless entries would all be filed
// under the empty string, which is why the empty token is queried as well.
void tst_PropertyMapper::entriesWithoutTokenAreDropped()
{
    QVERIFY(!m_mapper->isPropertySupported(QStringLiteral("Test No Token")));
    QVERIFY(!m_mapper->isTokenSupported(QString()));
}

// Rows for converting a single entry in both directions. On failure the input comes back
// unchanged, with one exception noted at its row, and ok is false. The JSON strings include token
// names because the conversion of DMX_OFFSET differs from that of other ranges.
void tst_PropertyMapper::entryConversion_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("toDevice");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("ok");

    const QByteArray offset = R"({"tokenName":"DMX_OFFSET","values":[{"min":0},{"max":511}]})";
    const QByteArray address = R"({"tokenName":"DMX_ADDRESS","values":[{"min":1},{"max":512}]})";
    const QByteArray list =
        R"({"tokenName":"LED_MODE","values":[{"name":"RGB","value":0},{"name":"RGBA","value":1},{"name":"RGBW","value":2}]})";
    const QByteArray badBound = R"({"tokenName":"BIG","values":[{"min":0},{"max":4294967294}]})";
    const QByteArray negative = R"({"tokenName":"TEMP","values":[{"min":-128},{"max":127}]})";
    const QByteArray flag = R"({"tokenName":"F","flag":true})";

    // Users see offsets counted from 1 while the device counts from 0, so user 1 becomes 0 and
    // user 512 becomes 511. The shift is not a result of the minimum being 0: RDM_DEVICE_HOURS
    // also starts at 0 and converts without it.
    QTest::newRow("offset-dev-1") << offset << true << "1"
                                  << "0" << true;
    QTest::newRow("offset-dev-512") << offset << true << "512"
                                    << "511" << true;
    QTest::newRow("offset-dev-0-below") << offset << true << "0"
                                        << "0" << false;
    // 513 becomes 512 after the shift, which is above the maximum of 511. The result is the text
    // as entered, not the shifted number.
    QTest::newRow("offset-dev-513-above") << offset << true << "513"
                                          << "513" << false;
    QTest::newRow("offset-user-0") << offset << false << "0"
                                   << "1" << true;
    QTest::newRow("offset-user-511") << offset << false << "511"
                                     << "512" << true;
    QTest::newRow("offset-user-512-above") << offset << false << "512"
                                           << "512" << false;
    // Text that is not a number reads as 0 and is still shifted, so the output is "1" and not the
    // input. Only ok shows that the conversion failed.
    QTest::newRow("offset-user-text-reads-0") << offset << false << "abc"
                                              << "1" << false;
    // A valid number is written out again from its value, so leading zeros disappear.
    QTest::newRow("address-dev-leading-zeros") << address << true << "007"
                                               << "7" << true;
    QTest::newRow("address-dev-0-below") << address << true << "0"
                                         << "0" << false;
    QTest::newRow("address-dev-negative") << address << true << "-5"
                                          << "-5" << false;
    QTest::newRow("address-dev-too-big") << address << true << "4294967296"
                                         << "4294967296" << false;
    QTest::newRow("address-dev-letters") << address << true << "12a"
                                         << "12a" << false;
    QTest::newRow("address-dev-empty") << address << true << ""
                                       << "" << false;
    QTest::newRow("list-dev-label") << list << true << "RGBW"
                                    << "2" << true;
    // Labels match in any case when converting to the device, so typed input need not copy the
    // catalogue's spelling.
    QTest::newRow("list-dev-any-case") << list << true << "rgbw"
                                       << "2" << true;
    QTest::newRow("list-dev-no-label") << list << true << "Purple"
                                       << "Purple" << false;
    QTest::newRow("list-user-value") << list << false << "2"
                                     << "RGBW" << true;
    // The hex text is converted to a number before the search, so "0x02" becomes 2 and finds RGBW.
    QTest::newRow("list-user-hex") << list << false << "0x02"
                                   << "RGBW" << true;
    // "10x" is handled as hex but does not parse, so it reads as 0 and finds RGB, with ok true.
    // The upper-case "0X02" in the next row is not handled as hex; it is compared as it stands and
    // matches no value.
    QTest::newRow("list-user-bad-hex-is-0") << list << false << "10x"
                                            << "RGB" << true;
    QTest::newRow("list-user-upper-X-not-hex") << list << false << "0X02"
                                               << "0X02" << false;
    QTest::newRow("list-user-unknown") << list << false << "9"
                                       << "9" << false;
    // An RDM reply's data bytes in "0x" form: 00 00 04 B0 is 1200.
    const QByteArray hours = R"({"tokenName":"RDM_DEVICE_HOURS","values":[{"min":0},{"max":2147483647}]})";
    QTest::newRow("range-user-hex-bytes") << hours << false << "0x000004B0"
                                          << "1200" << true;
    QTest::newRow("range-user-hex-lower-case") << hours << false << "0x2a"
                                               << "42" << true;
    QTest::newRow("range-user-hex-above-max") << hours << false << "0xFFFFFFFF"
                                              << "0xFFFFFFFF" << false;
    // Six bytes do not fit in 32 bits, so longer replies such as text come back untouched instead
    // of being cut to a wrong number.
    QTest::newRow("range-user-hex-over-32-bits") << hours << false << "0x4F7276616E65"
                                                 << "0x4F7276616E65" << false;
    // 0x0013 is 19, and the offset shift then makes it 20, so hex decoding comes before the shift.
    QTest::newRow("offset-user-hex") << offset << false << "0x0013"
                                     << "20" << true;
    // The maximum 4294967294 was read as 0, which leaves 0 to 0 as the range. Hence 5 fails here
    // and 0 passes in the next row.
    QTest::newRow("bad-bound-user") << badBound << false << "5"
                                    << "5" << false;
    QTest::newRow("bad-bound-user-0") << badBound << false << "0"
                                      << "0" << true;
    // The entry still stores "-128" as its minimum, but conversion takes it as 0. The rows cover
    // the accepted ends of the resulting range, 0 and 127.
    QTest::newRow("negative-min-as-0") << negative << true << "0"
                                       << "0" << true;
    QTest::newRow("negative-min-127") << negative << true << "127"
                                      << "127" << true;
    // A flag entry has no values to check against, so any text passes with ok true. The numeric
    // conversion in the mapper is stricter and rejects "true".
    QTest::newRow("flag-dev-passes") << flag << true << "true"
                                     << "true" << true;
    QTest::newRow("flag-user-passes") << flag << false << "1"
                                      << "1" << true;
}

void tst_PropertyMapper::entryConversion()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, toDevice);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(bool, ok);

    const PropertyEntry entry(parseObject(json.constData()), PropertyEntryTypes::VEXA_TOKEN);
    // Starting from the opposite of the expected value makes the row fail if the conversion never
    // writes the flag.
    bool converted = !ok;
    const QString output = toDevice ? entry.toDeviceFormat(input, &converted) : entry.toUserFormat(input, &converted);
    QCOMPARE(output, result);
    QCOMPARE(converted, ok);
    // Without the flag the result is the same.
    QCOMPARE(toDevice ? entry.toDeviceFormat(input) : entry.toUserFormat(input), result);
}

// This conversion gives a 32-bit number instead of text, so two steps can fail: the entry's own
// conversion and the reading of its result as an unsigned number. Tokens that are not catalogued
// skip the first step, so 4294967295 is accepted as the largest value, while 4294967296 and -1
// give 0 with ok false.
void tst_PropertyMapper::tokenDeviceFormat_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("input");
    QTest::addColumn<uint>("number");
    QTest::addColumn<bool>("ok");

    QTest::newRow("offset-1") << "DMX_OFFSET"
                              << "1" << 0u << true;
    QTest::newRow("offset-512") << "DMX_OFFSET"
                                << "512" << 511u << true;
    QTest::newRow("address-7") << "DMX_ADDRESS"
                               << "7" << 7u << true;
    QTest::newRow("list-label") << "LED_CHEMISTRY"
                                << "rgbw" << 2u << true;
    QTest::newRow("uncatalogued-number") << "NOT_A_TOKEN"
                                         << "4294967295" << 4294967295u << true;
    QTest::newRow("flag-one") << "TEST_FLAG"
                              << "1" << 1u << true;
    QTest::newRow("none-number") << "TEST_NONE"
                                 << "42" << 42u << true;
    // Failures: the number is what the unchecked conversion gives, ok is false.
    QTest::newRow("list-unmatched") << "LED_CHEMISTRY"
                                    << "Purple" << 0u << false;
    QTest::newRow("address-0-out-of-range") << "DMX_ADDRESS"
                                            << "0" << 0u << false;
    // The number alone is not a sign of failure: 513 is out of range yet comes back as 513.
    // Callers have to look at ok.
    QTest::newRow("address-513-out-of-range") << "DMX_ADDRESS"
                                              << "513" << 513u << false;
    QTest::newRow("offset-0-out-of-range") << "DMX_OFFSET"
                                           << "0" << 0u << false;
    // The entry lets "true" through, but it is not a number, so the second step fails and gives 0.
    QTest::newRow("flag-text") << "TEST_FLAG"
                               << "true" << 0u << false;
    QTest::newRow("uncatalogued-negative") << "NOT_A_TOKEN"
                                           << "-1" << 0u << false;
    QTest::newRow("uncatalogued-too-big") << "NOT_A_TOKEN"
                                          << "4294967296" << 0u << false;
    QTest::newRow("uncatalogued-text") << "NOT_A_TOKEN"
                                       << "abc" << 0u << false;
}

void tst_PropertyMapper::tokenDeviceFormat()
{
    QFETCH(QString, token);
    QFETCH(QString, input);
    QFETCH(uint, number);
    QFETCH(bool, ok);

    bool converted = !ok;
    // The cast keeps both sides of the comparison the same type, as the column is declared as
    // uint.
    QCOMPARE(m_mapper->toTokenDeviceFormat(token, input, &converted), quint32(number));
    QCOMPARE(converted, ok);
    QCOMPARE(m_mapper->toTokenDeviceFormat(token, input), quint32(number));
}

// Conversions by name use the first loaded entry, the opposite of the description lookup, which
// uses the last. The inputs are chosen so that the two rules give different results.
void tst_PropertyMapper::propertyConversionUsesFirstLoaded()
{
    // "DMX_ADDRESS" (1 to 512) was loaded before "DMX_OFFSET" and "RDM_DMX_ADDRESS".
    const QString name = QStringLiteral("DMX Address");
    // DMX_OFFSET would turn this 1 into 0, so an unchanged 1 shows that DMX_ADDRESS did the work.
    QCOMPARE(m_mapper->toPropertyDeviceFormat(name, QStringLiteral("1")), QStringLiteral("1"));
    bool ok = true;
    // 0 is below the minimum of 1, so it fails. Under DMX_OFFSET it would have become 1 and
    // succeeded.
    QCOMPARE(m_mapper->toPropertyUserFormat(name, QStringLiteral("0"), &ok), QStringLiteral("0"));
    QVERIFY(!ok);
    QCOMPARE(m_mapper->toPropertyDeviceFormat(QStringLiteral("Test Shared"), QStringLiteral("both")),
             QStringLiteral("10"));
    QCOMPARE(m_mapper->toPropertyUserFormat(QStringLiteral("Test Shared"), QStringLiteral("2")),
             QStringLiteral("2")); // "High" belongs to a later entry
    // Unknown names and tokens pass unchanged.
    ok = false;
    // The flag was set to false beforehand, so the check after this call proves that an unknown
    // name counts as a successful pass-through and not as an error.
    QCOMPARE(m_mapper->toPropertyDeviceFormat(QStringLiteral("No Such Name"), QStringLiteral("x"), &ok),
             QStringLiteral("x"));
    QVERIFY(ok);
    QCOMPARE(m_mapper->toTokenUserFormat(QStringLiteral("NOT_A_TOKEN"), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(m_mapper->toTokenUserFormat(QStringLiteral("DMX_OFFSET"), QStringLiteral("0")), QStringLiteral("1"));
}

// The mapper's blob uses readable labels as keys and differs from the entry's own blob, which uses
// the catalogue's JSON keys. Its keys depend on the kind: a range adds the two bounds, a list adds
// its options, and flags and entries of kind None have just name, type and description.
void tst_PropertyMapper::mapperJsonBlob()
{
    const QJsonObject range = m_mapper->getJsonBlob(QStringLiteral("TEST_RANGE_92_352"));
    QCOMPARE(range,
             (QJsonObject{{"Property Name", "Test Voltage"},
                          {"Property Type", "Range"},
                          {"Property Min Value", "92"},
                          {"Property Max Value", "352"},
                          {"Property Description", "Rail voltage."}}));

    const QJsonObject list = m_mapper->getJsonBlob(QStringLiteral("TEST_SHARED_A"));
    QCOMPARE(list.value(PROPERTY_TYPE_LABEL).toString(), PM_TYPE_LIST);
    QStringList options;
    for (const QJsonValue &option : list.value(PROPERTY_OPTIONS_LABEL).toArray())
        options.append(option.toString());
    // The options come from a hash, so their order can change from run to run; sorting makes the
    // comparison stable.
    options.sort();
    QCOMPARE(options, (QStringList{"Both", "Low"}));
    QVERIFY(!list.contains(PROPERTY_MIN_VALUE_LABEL));

    for (const char *token : {"TEST_FLAG", "TEST_NONE"}) {
        const QJsonObject blob = m_mapper->getJsonBlob(QLatin1String(token));
        // QJsonObject returns its keys in alphabetical order, so the expected list is written in
        // that order.
        QCOMPARE(blob.keys(), (QStringList{"Property Description", "Property Name", "Property Type"}));
    }
}

// Writing an entry as JSON and reading it back does not restore everything, and the test records
// what changes. Lists and their categories survive, range bounds lose their numbers, and a flag
// loses its kind. The token type is not among the keys either, so the reader has to supply it, and
// the range here is read back with a different one.
void tst_PropertyMapper::entryJsonBlobRoundTrip()
{
    const PropertyEntry range(QStringLiteral("R"), QStringLiteral("Range Prop"), {QStringLiteral("settings")},
                              PM_TYPE_RANGE, QStringLiteral("d"), Pairs{{"min", "1"}, {"max", "8"}}, 666,
                              PropertyEntryTypes::RDM_TOKEN);
    const QJsonObject blob = range.getJsonBlob();
    QCOMPARE(blob.keys(), (QStringList{"access", "category", "description", "stringName", "tokenName", "values"}));
    QCOMPARE(blob.value("access").toInt(), 666);
    // Range bounds are written as strings, so they read back as 0.
    const PropertyEntry rangeBack(blob, PropertyEntryTypes::VEXA_TOKEN);
    QCOMPARE(rangeBack.getValueType(), PM_TYPE_RANGE);
    QCOMPARE(rangeBack.getPropertyValues(), (Pairs{{"min", "0"}, {"max", "0"}}));

    // The kind is given in lower case here, and the values are still written as name/value
    // objects, so the entry read back has the usual spelling of the kind.
    const PropertyEntry list(QStringLiteral("L"), QStringLiteral("List Prop"), {}, QStringLiteral("list"),
                             QStringLiteral("d"), Pairs{{"On", "1"}, {"Off", "0"}}, 444,
                             PropertyEntryTypes::VEXA_TOKEN);
    const PropertyEntry listBack(list.getJsonBlob(), PropertyEntryTypes::VEXA_TOKEN);
    QCOMPARE(listBack.getValueType(), PM_TYPE_LIST);
    QCOMPARE(listBack.getPropertyValues(), list.getPropertyValues());
    // The empty category list is written as an empty array, so it reads back as empty and not as
    // the single empty string that a missing key would give.
    QCOMPARE(listBack.getCategories(), QList<QString>());

    const PropertyEntry flag(QStringLiteral("F"), QStringLiteral("Flag Prop"), {}, PM_TYPE_FLAG, QString(), Pairs{},
                             666, PropertyEntryTypes::VEXA_TOKEN);
    QCOMPARE(flag.getJsonBlob().value("values").toArray().size(), 0);
    // The blob has an empty values array and no flag key, so nothing is left from which the kind
    // could be derived and it falls back to None.
    QCOMPARE(PropertyEntry(flag.getJsonBlob(), PropertyEntryTypes::VEXA_TOKEN).getValueType(), PM_TYPE_NONE);
}

void tst_PropertyMapper::dumpText()
{
    // A single bound is enough here: with two, the hash could list them in either order and the
    // exact text could not be compared.
    const PropertyEntry entry(QStringLiteral("DMX_ADDRESS"), QStringLiteral("DMX Address"),
                              {QStringLiteral("address"), QStringLiteral("output")}, PM_TYPE_RANGE,
                              QStringLiteral("Start address."), Pairs{{"max", "512"}}, 666,
                              PropertyEntryTypes::VEXA_TOKEN);
    QCOMPARE(entry.dump(),
             QStringLiteral("Property Entry\n\r"
                            "\tToken Name: DMX_ADDRESS\n\r"
                            "\tProperty Name: DMX Address\n\r"
                            "\tValue Type: Range\n\r"
                            "\tValues\n\r"
                            "\t\tmax: 512\n\r"
                            "\tDescription: Start address.\n\r"
                            "\tCategory: [address,output]\n\r"
                            "\tAccess: 666\n\r"
                            "\n\r"));

    // A missing category key gives a list with one empty string, and an empty array gives a list
    // with nothing in it. Both join to nothing between the brackets, so the dump does not show the
    // difference.
    const PropertyEntry noCategory(parseObject(R"({"tokenName":"X"})"), PropertyEntryTypes::VEXA_TOKEN);
    QVERIFY(noCategory.dump().contains(QStringLiteral("\tCategory: []\n\r")));
    const PropertyEntry emptyCategory(parseObject(R"({"tokenName":"X","category":[]})"),
                                      PropertyEntryTypes::VEXA_TOKEN);
    QVERIFY(emptyCategory.dump().contains(QStringLiteral("\tCategory: []\n\r")));
}

// Adds an entry and then replaces it under the same token, checking both the catalogue in memory
// and the file. The two behave differently: the catalogue holds just the new version, while the
// file gains one object per call and keeps the old one.
void tst_PropertyMapper::addPropertyReplacesAndAppends()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Set before the first edit so that the file lands in the temporary folder. QTemporaryDir
    // deletes the folder when the test returns, but the mapper keeps the path, so each editing
    // test has to set its own.
    m_mapper->setModificationFolder(dir.path());
    const QString file = dir.filePath(QStringLiteral("PropertyMap.modified.json"));
    QCOMPARE(m_mapper->modificationFilePath(), file);

    // The empty old token means that nothing is being replaced.
    QVERIFY(m_mapper->handleAddProperty(
        QStringLiteral("TEST_EDIT"), QStringLiteral("Test Edit"), {QStringLiteral("settings")}, PM_TYPE_RANGE,
        QStringLiteral("v1"), Pairs{{"min", "1"}, {"max", "10"}}, PropertyEntryTypes::VEXA_TOKEN, QString(), 666));
    QCOMPARE(m_mapper->getTokenDescription(QStringLiteral("TEST_EDIT")), QStringLiteral("v1"));

    // Same old and new token: the entry is replaced.
    QVERIFY(m_mapper->handleAddProperty(
        QStringLiteral("TEST_EDIT"), QStringLiteral("Test Edit 2"), {QStringLiteral("output")}, PM_TYPE_LIST,
        QStringLiteral("v2"), Pairs{{"On", "1"}}, PropertyEntryTypes::RDM_TOKEN, QStringLiteral("TEST_EDIT"), 444));
    QCOMPARE(m_mapper->getTokenDescription(QStringLiteral("TEST_EDIT")), QStringLiteral("v2"));
    QCOMPARE(m_mapper->getPropertyName(QStringLiteral("TEST_EDIT")), QStringLiteral("Test Edit 2"));
    QVERIFY(m_mapper->isPropertyRDMToken(QStringLiteral("TEST_EDIT")));
    // The old display name has to disappear with the replaced entry; a leftover would make by-name
    // lookups find an entry that no longer exists.
    QVERIFY(!m_mapper->isPropertySupported(QStringLiteral("Test Edit")));
    QCOMPARE(m_mapper->getTokenName(QStringLiteral("Test Edit 2")), QList<QString>{"TEST_EDIT"});

    // Both objects are in the file, oldest first, indented and ending with an empty line.
    const QByteArray bytes = readAll(file);
    // Indented QJsonDocument output already ends with one newline, so the second one is added when
    // the file is written.
    QVERIFY(bytes.endsWith("}\n\n"));
    QVERIFY(bytes.contains("\n    \"PropertyMap\": ["));
    const QJsonArray entries = QJsonDocument::fromJson(bytes).object().value("PropertyMap").toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toObject().value("description").toString(), QStringLiteral("v1"));
    // A range is written as one single-key object per bound, values as strings.
    Pairs bounds;
    // The two bounds can come in either order because they are stored in a hash. Collecting them
    // into another hash makes the comparison independent of that order.
    for (const QJsonValue &bound : entries.at(0).toObject().value("values").toArray()) {
        const QJsonObject object = bound.toObject();
        QCOMPARE(object.size(), 1);
        bounds.insert(object.constBegin().key(), object.constBegin().value().toString());
    }
    QCOMPARE(bounds, (Pairs{{"min", "1"}, {"max", "10"}}));
    QCOMPARE(entries.at(1).toObject().value("values").toArray(),
             (QJsonArray{QJsonObject{{"name", "On"}, {"value", "1"}}}));
    // The token type is not written, although this entry was added as an RDM token. Whoever loads
    // the file has to state the type again.
    QCOMPARE(entries.at(1).toObject().keys(),
             (QStringList{"access", "category", "description", "stringName", "tokenName", "values"}));
}

// An old token that is not catalogued removes nothing, and the call still succeeds as a plain
// addition. The count has to grow by exactly one, which requires that no earlier slot has added
// TEST_ADD_ONLY.
void tst_PropertyMapper::addPropertyWithUnknownOldTokenOnlyAdds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_mapper->setModificationFolder(dir.path());
    const int before = m_mapper->getPropertyEntries().size();
    QVERIFY(m_mapper->handleAddProperty(QStringLiteral("TEST_ADD_ONLY"), QStringLiteral("Test Add Only"), {},
                                        PM_TYPE_NONE, QString(), Pairs{}, PropertyEntryTypes::VEXA_TOKEN,
                                        QStringLiteral("NOT_CATALOGUED"), 666));
    QCOMPARE(m_mapper->getPropertyEntries().size(), before + 1);
    QVERIFY(m_mapper->isTokenSupported(QStringLiteral("DMX_ADDRESS")));
}

// A modification file that cannot be parsed does not block an edit. Its content is dropped and a
// new file is written, so the result holds the one new entry.
void tst_PropertyMapper::addPropertyRewritesMalformedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_mapper->setModificationFolder(dir.path());
    const QString file = m_mapper->modificationFilePath();
    {
        // The inner block closes the file and flushes the text to disk before the mapper reads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write("{ not json"), qint64(10));
    }
    QVERIFY(m_mapper->handleAddProperty(QStringLiteral("TEST_MALFORMED"), QStringLiteral("Test Malformed"), {},
                                        PM_TYPE_NONE, QString(), Pairs{}, PropertyEntryTypes::VEXA_TOKEN, QString(),
                                        666));
    const QJsonArray entries = QJsonDocument::fromJson(readAll(file)).object().value("PropertyMap").toArray();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).toObject().value("tokenName").toString(), QStringLiteral("TEST_MALFORMED"));
}

// If the file cannot be written, the catalogue has to stay as it was, so that memory and disk do
// not disagree. This is tried both for a replacement under the same token and for a change to a
// new token.
void tst_PropertyMapper::addPropertyFailureLeavesCatalogue()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither folder in this path exists, so the file cannot be created there. The final check
    // that no file exists also shows that the mapper does not create the folders itself.
    m_mapper->setModificationFolder(dir.filePath(QStringLiteral("missing/folder")));
    const QString description = m_mapper->getTokenDescription(QStringLiteral("TEST_RANGE_92_352"));

    // Replacing in place fails: the old entry stays as it was.
    QVERIFY(!m_mapper->handleAddProperty(QStringLiteral("TEST_RANGE_92_352"), QStringLiteral("Other"), {}, PM_TYPE_NONE,
                                         QStringLiteral("new"), Pairs{}, PropertyEntryTypes::VEXA_TOKEN,
                                         QStringLiteral("TEST_RANGE_92_352"), 666));
    QCOMPARE(m_mapper->getTokenDescription(QStringLiteral("TEST_RANGE_92_352")), description);
    QVERIFY(m_mapper->isPropertySupported(QStringLiteral("Test Voltage")));
    QVERIFY(!m_mapper->isPropertySupported(QStringLiteral("Other")));

    // A failed rename keeps the old token and adds no new one.
    QVERIFY(!m_mapper->handleAddProperty(QStringLiteral("TEST_RENAMED"), QStringLiteral("Renamed"), {}, PM_TYPE_NONE,
                                         QString(), Pairs{}, PropertyEntryTypes::VEXA_TOKEN,
                                         QStringLiteral("TEST_RANGE_92_352"), 666));
    QVERIFY(m_mapper->isTokenSupported(QStringLiteral("TEST_RANGE_92_352")));
    QVERIFY(!m_mapper->isTokenSupported(QStringLiteral("TEST_RENAMED")));
    QVERIFY(!QFile::exists(m_mapper->modificationFilePath()));
}

// An empty token is refused before anything changes. The folder is writable this time, so the
// failure comes from the token and not from the file, and passing DMX_ADDRESS as the old token
// shows that a refused edit does not remove the entry it was meant to replace.
void tst_PropertyMapper::addPropertyEmptyToken()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_mapper->setModificationFolder(dir.path());
    const int before = m_mapper->getPropertyEntries().size();
    QVERIFY(!m_mapper->handleAddProperty(QString(), QStringLiteral("Nameless"), {}, PM_TYPE_NONE, QString(), Pairs{},
                                         PropertyEntryTypes::VEXA_TOKEN, QStringLiteral("DMX_ADDRESS"), 666));
    QCOMPARE(m_mapper->getPropertyEntries().size(), before);
    QVERIFY(m_mapper->isTokenSupported(QStringLiteral("DMX_ADDRESS")));
    QVERIFY(!QFile::exists(m_mapper->modificationFilePath()));
}

// Supplies main with a QCoreApplication, so the tests run without a display. The moc file included
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_PropertyMapper)
#include "tst_propertymapper.moc"
