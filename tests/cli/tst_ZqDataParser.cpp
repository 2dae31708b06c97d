/*
 * Pins down how a device record turns into JSON or CSV text and back, and how single texts such as
 * numbers, serials, addresses and version lines are judged. Most tests run from a table: the slot
 * ending in _data fills the rows, and the slot of the same name without that ending runs once for
 * each row. Records are built in memory, partly through makeProperty(), given a status by
 * ZqAlertEngine where a test needs one, and handed by pointer to ZqDataParser. Expected texts are
 * written out in full, so a changed separator, key order or indentation fails here.
 */
#include "ZqAlertEngine.h"
#include "ZqDataParser.h"

#include <QtTest>

namespace {

// Leaves type, category, description and validValues empty, so a property made here is not
// validated until a test sets its type. The default access of 0 is a real value and is written to
// the JSON; -1 leaves the key out.
zq_device_property_t makeProperty(const QString &name, const QString &value, qint32 access = 0)
{
    zq_device_property_t p;
    p.name = name;
    p.value = value;
    p.access = access;
    return p;
}

} // namespace

class tst_ZqDataParser : public QObject
{
    Q_OBJECT

private slots:
    void emptyRecordJson();
    void fullRecordJson();
    void formatWordSelectsCsvOnlyInLowerCase_data();
    void formatWordSelectsCsvOnlyInLowerCase();
    void csvLine_data();
    void csvLine();
    void readBack_data();
    void readBack();
    void luminexVersionText_data();
    void luminexVersionText();
    void validation_data();
    void validation();
    void warningStaysAndOnlineReplacesIt();
    void unsignedNumbers_data();
    void unsignedNumbers();
    void constantTimeEquals_data();
    void constantTimeEquals();
    void optionForms_data();
    void optionForms();
};

void tst_ZqDataParser::emptyRecordJson()
{
    // A record that ZqAlertEngine has not touched: the status number and its text are written even
    // at their defaults, while name, address, serial, type and properties vanish. Readers of the
    // JSON can count on the two status keys alone.
    const zq_device_t device;
    QCOMPARE(ZqDataParser::deviceToJSONString(&device),
             QStringLiteral("{\n"
                            "    \"status\": 0,\n"
                            "    \"statusDescription\": \"\"\n"
                            "}\n"));
}

// Members sorted by key, four-space indent, properties with access 0 kept and
// -1 dropped, empty texts and maps left out, strings escaped.
void tst_ZqDataParser::fullRecordJson()
{
    zq_device_t device;
    device.name = QStringLiteral("Lobby \"A\"");
    device.address = QStringLiteral("10.0.0.5");
    device.serial = QStringLiteral("5A51000A0B0C");
    device.type = QStringLiteral("supply");
    ZqAlertEngine::setOnline(&device);
    zq_device_property_t range = makeProperty(QStringLiteral("DMX Address"), QStringLiteral("7"), 666);
    range.type = QStringLiteral("Range");
    range.category = QStringLiteral("address,settings");
    range.description = QStringLiteral("Start address");
    range.validValues = {{QStringLiteral("max"), QStringLiteral("512")}, {QStringLiteral("min"), QStringLiteral("1")}};
    device.properties = {range, makeProperty(QStringLiteral("mac"), QString(), -1)};

    const QString expected = QStringLiteral("{\n"
                                            "    \"address\": \"10.0.0.5\",\n"
                                            "    \"name\": \"Lobby \\\"A\\\"\",\n"
                                            "    \"properties\": [\n"
                                            "        {\n"
                                            "            \"access\": 666,\n"
                                            "            \"category\": \"address,settings\",\n"
                                            "            \"description\": \"Start address\",\n"
                                            "            \"name\": \"DMX Address\",\n"
                                            "            \"type\": \"Range\",\n"
                                            "            \"validValues\": [\n"
                                            "                {\n"
                                            "                    \"max\": \"512\"\n"
                                            "                },\n"
                                            "                {\n"
                                            "                    \"min\": \"1\"\n"
                                            "                }\n"
                                            "            ],\n"
                                            "            \"value\": \"7\"\n"
                                            "        },\n"
                                            "        {\n"
                                            "            \"name\": \"mac\"\n"
                                            "        }\n"
                                            "    ],\n"
                                            "    \"serial\": \"5A51000A0B0C\",\n"
                                            "    \"status\": 2,\n"
                                            "    \"statusDescription\": \"ONLINE\",\n"
                                            "    \"type\": \"supply\"\n"
                                            "}\n");
    QCOMPARE(ZqDataParser::deviceToJSONString(&device), expected);
}

// In these rows every word but the exact csv falls back to JSON, the empty one included, and no
// error is reported. The strict check of the word is isFormatWord(), tested in optionForms().
void tst_ZqDataParser::formatWordSelectsCsvOnlyInLowerCase_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("csv");
    QTest::newRow("csv") << QStringLiteral("csv") << true;
    QTest::newRow("CSV") << QStringLiteral("CSV") << false;
    QTest::newRow("Csv") << QStringLiteral("Csv") << false;
    QTest::newRow("json") << QStringLiteral("json") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_ZqDataParser::formatWordSelectsCsvOnlyInLowerCase()
{
    QFETCH(QString, format);
    QFETCH(bool, csv);
    zq_device_t device;
    device.address = QStringLiteral("10.0.0.5");
    const QString text = ZqDataParser::deviceToString(format, &device);
    // The first character is enough to tell the forms apart: JSON opens with a brace, a CSV line
    // with a blank followed by the address.
    QCOMPARE(text.startsWith(QLatin1Char('{')), !csv);
}

// Each expected line starts with one blank, which is part of the compared text, and joins its
// fields with a comma and a blank: address, serial, name, then the name and value of each
// property. An empty field keeps its place.
void tst_ZqDataParser::csvLine_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("properties"); // name, value, name, value, ...
    QTest::addColumn<QString>("expected");

    QTest::newRow("no properties") << "10.0.0.5"
                                   << "5A51000A0B0C"
                                   << "Lobby" << QStringList() << " 10.0.0.5, 5A51000A0B0C, Lobby";
    QTest::newRow("empty serial") << "10.0.0.5"
                                  << ""
                                  << "Lobby" << QStringList() << " 10.0.0.5, , Lobby";
    QTest::newRow("properties") << "10.0.0.5"
                                << "S1"
                                << "N" << QStringList{"mac", "00:11:22:33:44:55", "universe", "1"}
                                << " 10.0.0.5, S1, N, mac, 00:11:22:33:44:55, universe, 1";
    // RFC 4180: only fields holding a comma, a quote or a line break are
    // quoted, and quotes inside are doubled.
    QTest::newRow("comma quoted") << "10.0.0.5"
                                  << "S1"
                                  << "Hall, left" << QStringList{"type", "A,B"}
                                  << " 10.0.0.5, S1, \"Hall, left\", type, \"A,B\"";
    QTest::newRow("quote doubled") << "10.0.0.5"
                                   << "S1"
                                   << "5\" spot" << QStringList() << " 10.0.0.5, S1, \"5\"\" spot\"";
    // The line break stays as it is inside the quotes, so one record can spread over two lines and
    // a reader must not split the output at line breaks alone.
    QTest::newRow("line break quoted") << "10.0.0.5"
                                       << "S1"
                                       << "N" << QStringList{"device-string", "a\nb"}
                                       << " 10.0.0.5, S1, N, device-string, \"a\nb\"";
    QTest::newRow("blanks not quoted") << "10.0.0.5"
                                       << "S1"
                                       << "Main hall" << QStringList{"firmware-version", "1.2 V3"}
                                       << " 10.0.0.5, S1, Main hall, firmware-version, 1.2 V3";
}

void tst_ZqDataParser::csvLine()
{
    QFETCH(QString, address);
    QFETCH(QString, serial);
    QFETCH(QString, name);
    QFETCH(QStringList, properties);
    QFETCH(QString, expected);
    zq_device_t device;
    device.address = address;
    device.serial = serial;
    device.name = name;
    // Type and status are set but appear in none of the expected lines: the CSV form leaves them
    // out. The word type in one row is the name of a property.
    device.type = QStringLiteral("supply");
    ZqAlertEngine::setOnline(&device);
    for (int i = 0; i + 1 < properties.size(); i += 2)
        device.properties.append(makeProperty(properties.at(i), properties.at(i + 1)));
    QCOMPARE(ZqDataParser::deviceToString(QStringLiteral("csv"), &device), expected);
}

// Status, name and status text are what comes back from JSON. Anything unusable gives the default
// of its field: 0 for the status, an empty text for the others.
void tst_ZqDataParser::readBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statusDescription");

    QTest::newRow("round trip") << QStringLiteral("{\"name\":\"N\",\"status\":2,\"statusDescription\":\"ONLINE\","
                                                  "\"properties\":[{\"name\":\"x\"}]}")
                                << 2u << "N"
                                << "ONLINE";
    // A status counts only as a whole JSON number that fits 32 unsigned bits. 2.5, the text "2"
    // and -1 give 0, and so does 4294967296, one more than the largest such number.
    QTest::newRow("fractional status") << QStringLiteral("{\"status\":2.5}") << 0u << ""
                                       << "";
    QTest::newRow("text status") << QStringLiteral("{\"status\":\"2\"}") << 0u << ""
                                 << "";
    QTest::newRow("negative status") << QStringLiteral("{\"status\":-1}") << 0u << ""
                                     << "";
    QTest::newRow("too large status") << QStringLiteral("{\"status\":4294967296}") << 0u << ""
                                      << "";
    // A wrong type spoils its own field only: the name is dropped, the status 3 next to it
    // survives.
    QTest::newRow("name not a string") << QStringLiteral("{\"name\":5,\"status\":3}") << 3u << ""
                                       << "";
    QTest::newRow("not json") << QStringLiteral("{name") << 0u << ""
                              << "";
    QTest::newRow("array") << QStringLiteral("[1,2]") << 0u << ""
                           << "";
    QTest::newRow("empty") << QString() << 0u << ""
                           << "";
}

void tst_ZqDataParser::readBack()
{
    QFETCH(QString, text);
    QFETCH(quint32, status);
    QFETCH(QString, name);
    QFETCH(QString, statusDescription);
    const zq_device_t device = ZqDataParser::stringToDevice(text);
    QCOMPARE(device.status, status);
    QCOMPARE(device.name, name);
    QCOMPARE(device.statusDescription, statusDescription);
    // Holds even for the first row, whose text does carry a property. stringToDevice() is
    // therefore not the full inverse of deviceToJSONString(), and a record read back cannot stand
    // in for the one written.
    QVERIFY(device.properties.isEmpty());
}

// The word has to be Luminex in this letter case, with a blank between it and the colon; "Luminex:
// GigaCore" fails on that blank alone. Leading or repeated blanks make no difference.
void tst_ZqDataParser::luminexVersionText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("luminex");
    QTest::newRow("word blank colon") << "Luminex : GigaCore : 1.2" << true;
    QTest::newRow("extra blanks") << "   Luminex    :  GigaCore" << true;
    QTest::newRow("word colon") << "Luminex: GigaCore" << false;
    QTest::newRow("lower case") << "luminex : GigaCore" << false;
    QTest::newRow("other maker") << "Orvane : HXU : 2" << false;
    QTest::newRow("lone colon") << ":" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ZqDataParser::luminexVersionText()
{
    QFETCH(QString, text);
    QFETCH(bool, luminex);
    QCOMPARE(ZqDataParser::checkIsLuminexFromVersionString(text), luminex);
}

// Gives a property type, its allowed values and a value, and says whether validate() must raise a
// warning. Range needs a number between the bounds, both bounds included; List needs a known
// entry.
void tst_ZqDataParser::validation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("validValues"); // key, value, ...
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("warning");

    const QStringList range{"min", "0", "max", "100"};
    QTest::newRow("range lower bound") << "Range" << range << "0" << false;
    QTest::newRow("range upper bound") << "Range" << range << "100" << false;
    QTest::newRow("range above") << "Range" << range << "101" << true;
    QTest::newRow("range below") << "Range" << range << "-1" << true;
    QTest::newRow("range empty value") << "Range" << range << "" << true;
    QTest::newRow("range letters") << "Range" << range << "5a" << true;
    // A Range whose map is not exactly min and max warns even for a value that would fit: 5 lies
    // between 0 and 9 in the second of these rows, but the extra x entry is enough.
    QTest::newRow("range without pair") << "Range" << QStringList{"min", "0"} << "5" << true;
    QTest::newRow("range with third entry") << "Range" << QStringList{"min", "0", "max", "9", "x", "1"} << "5" << true;
    // The names are the keys of the map and the numbers its values. A value is matched against the
    // keys, letter case included: RGBW is found, rgbw is not.
    const QStringList list{"RGB", "0", "RGBA", "1", "RGBW", "2", "CCT", "3", "W", "4"};
    QTest::newRow("list member") << "List" << list << "RGBW" << false;
    QTest::newRow("list not member") << "List" << list << "Purple" << true;
    QTest::newRow("list case differs") << "List" << list << "rgbw" << true;
    QTest::newRow("list empty map") << "List" << QStringList() << "RGB" << true;
    // A map of just min and max is read as bounds under List as well: 2 is neither a key nor a
    // value in it, yet lies between 1 and 3 and passes.
    QTest::newRow("list with min max pair") << "List" << QStringList{"min", "1", "max", "3"} << "2" << false;
    QTest::newRow("flag never checked") << "Flag" << QStringList() << "x" << false;
    QTest::newRow("none never checked") << "None" << QStringList() << "x" << false;
    QTest::newRow("empty type never checked") << "" << range << "500" << false;
}

void tst_ZqDataParser::validation()
{
    QFETCH(QString, type);
    QFETCH(QStringList, validValues);
    QFETCH(QString, value);
    QFETCH(bool, warning);
    zq_device_t device;
    // validate() leaves the status alone when nothing is wrong, so the ONLINE expected for good
    // rows must already be there before the call.
    ZqAlertEngine::setOnline(&device);
    zq_device_property_t p = makeProperty(QStringLiteral("p"), value);
    p.type = type;
    for (int i = 0; i + 1 < validValues.size(); i += 2)
        p.validValues.insert(validValues.at(i), validValues.at(i + 1));
    device.properties = {p};
    ZqAlertEngine::validate(&device);
    QCOMPARE(device.status, warning ? ZqAlertEngine::STATUS_WARNING : ZqAlertEngine::STATUS_ONLINE);
    QCOMPARE(device.statusDescription, warning ? QStringLiteral("WARNING") : QStringLiteral("ONLINE"));
    QCOMPARE(device.name, QString()); // nothing else is touched
}

// validate() raises a warning but does not take one back. The value 9 breaks the bounds 0 to 1 and
// gives status 3; 1 fits, yet the 3 stays until setOnline() writes 2. To refresh a record, set its
// state first and validate afterwards, as the other order wipes the warning.
void tst_ZqDataParser::warningStaysAndOnlineReplacesIt()
{
    zq_device_t device;
    ZqAlertEngine::setOffline(&device);
    zq_device_property_t bad = makeProperty(QStringLiteral("p"), QStringLiteral("9"));
    bad.type = QStringLiteral("Range");
    bad.validValues = {{QStringLiteral("min"), QStringLiteral("0")}, {QStringLiteral("max"), QStringLiteral("1")}};
    device.properties = {bad};
    ZqAlertEngine::validate(&device);
    QCOMPARE(device.status, 3u);
    device.properties[0].value = QStringLiteral("1");
    ZqAlertEngine::validate(&device);
    QCOMPARE(device.status, 3u);
    ZqAlertEngine::setOnline(&device);
    QCOMPARE(device.status, 2u);
    QCOMPARE(device.statusDescription, QStringLiteral("ONLINE"));
}

// The base follows the prefix: 0x60 is 6 times 16, or 96, and 010 is octal and so 8, not 10.
// Refused text gives 0 with ok false, so a 0 means nothing until the flag is looked at.
void tst_ZqDataParser::unsignedNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("decimal") << "96" << 96u << true;
    QTest::newRow("hexadecimal") << "0x60" << 96u << true;
    QTest::newRow("octal") << "010" << 8u << true;
    QTest::newRow("blanks") << "  255 " << 255u << true;
    QTest::newRow("largest") << "0xFFFFFFFF" << 0xFFFFFFFFu << true;
    QTest::newRow("too wide") << "0x100000000" << 0u << false;
    QTest::newRow("letters") << "abc" << 0u << false;
    QTest::newRow("negative") << "-1" << 0u << false;
    QTest::newRow("empty") << "" << 0u << false;
}

void tst_ZqDataParser::unsignedNumbers()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    QFETCH(bool, ok);
    // Starts as the opposite of the expected flag, so a call that leaves it unwritten fails the
    // test.
    bool parsed = !ok;
    QCOMPARE(ZqDataParser::parseUnsigned(text, &parsed), value);
    QCOMPARE(parsed, ok);
}

// The rows fix the answers only; the time a comparison takes is not measured. A text and its own
// prefix must differ in either order, so the lengths have to count as well as the characters.
void tst_ZqDataParser::constantTimeEquals_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same") << "Abc123XyZ"
                          << "Abc123XyZ" << true;
    QTest::newRow("case differs") << "Abc123XyZ"
                                  << "abc123XyZ" << false;
    QTest::newRow("prefix") << "Abc123"
                            << "Abc123XyZ" << false;
    QTest::newRow("longer") << "Abc123XyZ!"
                            << "Abc123XyZ" << false;
    QTest::newRow("empty and text") << ""
                                    << "A" << false;
    QTest::newRow("both empty") << ""
                                << "" << true;
}

void tst_ZqDataParser::constantTimeEquals()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(ZqDataParser::constantTimeEquals(a, b), equal);
}

void tst_ZqDataParser::optionForms_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("address") << "address" << "198.51.100.2" << true;
    QTest::newRow("address edges") << "address" << "0.0.0.255" << true;
    QTest::newRow("address part over 255") << "address" << "198.51.100.300" << false;
    QTest::newRow("address of three parts") << "address" << "198.51.100" << false;
    QTest::newRow("address of five parts") << "address" << "198.51.100.2.1" << false;
    QTest::newRow("address empty part") << "address" << "198..100.2" << false;
    // A sign is refused although many number readers would take +2 as 2: a part may hold digits
    // only.
    QTest::newRow("address sign") << "address" << "198.51.100.+2" << false;
    QTest::newRow("address name") << "address" << "localhost" << false;
    QTest::newRow("serial") << "serial" << "5A5101000001" << true;
    QTest::newRow("serial 0x and case") << "serial" << "0x5a5101000001" << true;
    QTest::newRow("serial blanks") << "serial" << " 00120001 " << true;
    // Leading zeros do not count towards the limit of 16 digits, which is what 64 bits hold: these
    // 18 characters pass because two are zeros, while a 1 followed by 16 zeros has 17 digits and
    // fails.
    QTest::newRow("serial 16 digits after zeros") << "serial" << "00FFFFFFFFFFFFFFFF" << true;
    QTest::newRow("serial 17 digits") << "serial" << "10000000000000000" << false;
    QTest::newRow("serial letter") << "serial" << "15010Z" << false;
    QTest::newRow("serial 0x alone") << "serial" << "0x" << false;
    // U+0661 is the Arabic-Indic digit one. A test for any Unicode digit would accept it, so the
    // check has to compare with the Latin digits.
    QTest::newRow("serial non-Latin digit") << "serial" << QString::fromUtf8("1501\u0661") << false;
    // An empty piece after the last comma is let through, and so is an empty list; one bad piece
    // refuses the whole list.
    QTest::newRow("serial list") << "list" << "00120001,00120002," << true;
    QTest::newRow("serial list with a bad piece") << "list" << "00120001,15010Z" << false;
    QTest::newRow("serial list empty") << "list" << "" << true;
    QTest::newRow("format json") << "format" << "json" << true;
    QTest::newRow("format csv") << "format" << "csv" << true;
    QTest::newRow("format xml") << "format" << "xml" << false;
    QTest::newRow("format capitals") << "format" << "CSV" << false;
}

void tst_ZqDataParser::optionForms()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    bool result = false;
    // A kind that matches none of the three names falls through to isFormatWord(), so a new kind
    // needs its own branch before the last else.
    if (kind == QLatin1String("address"))
        result = ZqDataParser::isAddressText(text);
    else if (kind == QLatin1String("serial"))
        result = ZqDataParser::isSerialText(text);
    else if (kind == QLatin1String("list"))
        result = ZqDataParser::isSerialListText(text);
    else
        result = ZqDataParser::isFormatWord(text);
    QCOMPARE(result, accepted);
}

QTEST_GUILESS_MAIN(tst_ZqDataParser)
#include "tst_ZqDataParser.moc"
