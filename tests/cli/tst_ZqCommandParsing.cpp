/*
 * Runs the commands' text converters directly, with no device or network, on tables whose rows the
 * test of the same name fetches one by one. The converters differ in how they treat bad input, and
 * the rows fix those differences: parameter data turns a bad piece into 0, a light frame is
 * refused as a whole, and a set-opcode value is only judged convertible or not, depending on the
 * device type. Tests with more than one result flatten or split it, so that order and padding are
 * checked too.
 */
#include "ZqCommandDiscoverFixtures.h"
#include "ZqCommandDiscoverSupplies.h"
#include "ZqCommandGetOpcode.h"
#include "ZqCommandSendLightData.h"
#include "ZqCommandSetOpcode.h"

#include <QtTest>

// The option texts the commands turn into requests: serial lists, parameter
// data, DMX frames, version texts, node serials, set-opcode values, and the
// serial-number texts by which a reply is matched to its request.
class tst_ZqCommandParsing : public QObject
{
    Q_OBJECT

private slots:
    void serialList_data();
    void serialList();
    void parameterData_data();
    void parameterData();
    void lightDataFrame_data();
    void lightDataFrame();
    void versionProperties_data();
    void versionProperties();
    void nodeSerial_data();
    void nodeSerial();
    void setOpcodeValue_data();
    void setOpcodeValue();
    void sameSerialNumber_data();
    void sameSerialNumber();
};

void tst_ZqCommandParsing::serialList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("one") << "5A5101000001" << QStringList{"5A5101000001"};
    QTest::newRow("two") << "00120001,00120002" << QStringList{"00120001", "00120002"};
    // Empty pieces are kept, so a stray comma shows up as an empty serial and is not silently
    // dropped.
    QTest::newRow("trailing comma") << "00120001," << QStringList{"00120001", ""};
    QTest::newRow("leading comma") << ",00120001" << QStringList{"", "00120001"};
}

void tst_ZqCommandParsing::serialList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, serials);
    QCOMPARE(ZqCommandGetOpcode::serialList(text), serials);
}

void tst_ZqCommandParsing::parameterData_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("data");
    // An empty text gives no data at all, while an empty piece inside a list gives a 0 byte.
    QTest::newRow("none") << "" << QByteArray();
    QTest::newRow("decimal list") << "[1, 2]" << QByteArray::fromHex("0102");
    QTest::newRow("hexadecimal list") << "[0x0A, 0x0B]" << QByteArray::fromHex("0a0b");
    // 300 is 0x12C, and only the low byte 0x2C is kept. The light frame below refuses the same
    // number.
    QTest::newRow("low 8 bits") << "300" << QByteArray::fromHex("2c");
    // Bad pieces hold their place as 0, so the 7 stays the fourth byte.
    QTest::newRow("empty and unparsable give 0") << "[1,,x,7]" << QByteArray::fromHex("01000007");
    // A leading 0 selects base 8, so 010 is 8 and not 10.
    QTest::newRow("octal") << "010" << QByteArray::fromHex("08");
}

void tst_ZqCommandParsing::parameterData()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, data);
    QCOMPARE(ZqCommandGetOpcode::parameterData(value), data);
}

void tst_ZqCommandParsing::lightDataFrame_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("size");
    QTest::newRow("brackets") << "[255, 0, 128]" << QByteArray::fromHex("ff0080") << 512;
    QTest::newRow("no brackets") << "255,0,128" << QByteArray::fromHex("ff0080") << 512;
    // An empty frame is valid and means 512 zero bytes, unlike a refused frame, which has size 0.
    QTest::newRow("empty") << "" << QByteArray(1, '\0') << 512;
    QTest::newRow("empty brackets") << "[ ]" << QByteArray(1, '\0') << 512;
    QTest::newRow("bases") << "0xFF,010,0x2c" << QByteArray::fromHex("ff082c") << 512;
    // A piece that is no byte refuses the whole frame.
    QTest::newRow("over 255") << "[1,2,300]" << QByteArray() << 0;
    QTest::newRow("over 255 in hexadecimal") << "0x1FF" << QByteArray() << 0;
    QTest::newRow("a word") << "hello" << QByteArray() << 0;
    QTest::newRow("negative") << "[1,-1]" << QByteArray() << 0;
    QTest::newRow("empty piece") << "[1,,3]" << QByteArray() << 0;
    // The leading 0 makes this octal, where 9 is no digit.
    QTest::newRow("bad octal") << "09" << QByteArray() << 0;
    // One piece and 512 more make 513. Short frames are padded to 512, but a longer one is neither
    // cut nor refused here.
    QString long513 = QStringLiteral("1");
    for (int i = 1; i < 513; ++i)
        long513 += QStringLiteral(",1");
    QTest::newRow("513 pieces kept") << long513 << QByteArray(513, '\1') << 513;
}

void tst_ZqCommandParsing::lightDataFrame()
{
    QFETCH(QString, frame);
    QFETCH(QByteArray, head);
    QFETCH(int, size);
    const QByteArray data = ZqCommandSendLightData::buildFrame(frame);
    QCOMPARE(data.size(), size);
    QCOMPARE(data.left(head.size()), head);
    // The bytes after the expected head must all be zero, which checks the padding. For a refused
    // frame both sides are empty.
    QCOMPARE(data.mid(head.size()), QByteArray(size - head.size(), '\0'));
}

void tst_ZqCommandParsing::versionProperties_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translate");
    QTest::addColumn<bool>("versionWords");
    QTest::addColumn<QStringList>("expected"); // name, value, ...
    // The fourth part is joined to the third as "V7". Version words are on, yet the plain 7 is not
    // turned into a dotted version.
    QTest::newRow("four parts") << "Orvane :PDS-150e :2.1 :7" << "" << true
                                << QStringList{"manufacturer", "Orvane", "type", "PDS-150e", "firmware-version",
                                               "2.1 V7"};
    QTest::newRow("blanks around colons")
        << "Orvane  :  PDS  :  2.1"
        << "on" << false << QStringList{"manufacturer", "Orvane", "type", "PDS", "firmware-version", "2.1"};
    QTest::newRow("line breaks") << "Orvane\r\n:PDS\t:2.1"
                                 << "" << false
                                 << QStringList{"manufacturer", "Orvane", "type", "PDS", "firmware-version", "2.1"};
    // Missing parts leave their property out; no empty entries are added.
    QTest::newRow("one part") << "Orvane"
                              << "" << false << QStringList{"manufacturer", "Orvane"};
    // The fourth part always joins the version text, and the fifth is dropped.
    QTest::newRow("five parts") << "A :B :C :D :E"
                                << "" << false
                                << QStringList{"manufacturer", "A", "type", "B", "firmware-version", "C VD"};
    // With translation off, in any letter case, the text becomes one property. Outer blanks are
    // removed and inner runs of blanks and line breaks shrink to one blank.
    QTest::newRow("translate off") << "  Orvane :PDS\n :2.1 "
                                   << "OFF" << false << QStringList{"device-string", "Orvane :PDS :2.1"};
    QTest::newRow("translate Off") << "A :B"
                                   << "Off" << false << QStringList{"device-string", "A :B"};
    // 131335 is the version word 0x020107, shown dotted only for a device
    // that reports version words.
    const QString node = QStringLiteral("M:Orvane\r\nD:Vexa Node 4\r\n#:SFT-000400\r\nV131335\r\n");
    // 131335 is 2 * 65536 + 1 * 256 + 7, which gives 2.1.7. The M:, D: and #: marks are removed
    // and do not reach the values.
    QTest::newRow("version word") << node << "" << true
                                  << QStringList{"manufacturer", "Orvane", "type", "Vexa Node 4", "firmware-version",
                                                 "SFT-000400 V2.1.7"};
    QTest::newRow("no version words") << node << "" << false
                                      << QStringList{"manufacturer", "Orvane", "type", "Vexa Node 4",
                                                     "firmware-version", "SFT-000400 V131335"};
    // Translation off takes precedence over version words, so the number stays as it was sent.
    QTest::newRow("version word untranslated")
        << node << "off" << true << QStringList{"device-string", "M:Orvane D:Vexa Node 4 #:SFT-000400 V131335"};
}

void tst_ZqCommandParsing::versionProperties()
{
    QFETCH(QString, text);
    QFETCH(QString, translate);
    QFETCH(bool, versionWords);
    QFETCH(QStringList, expected);
    // Names and values go into one flat list, so a single comparison covers count, order and
    // content.
    QStringList actual;
    for (const zq_device_property_t &property :
         ZqCommandDiscoverSupplies::versionProperties(text, translate, versionWords)) {
        actual << property.name << property.value;
        QCOMPARE(property.access, 0);
        QVERIFY(property.type.isEmpty());
    }
    QCOMPARE(actual, expected);
}

void tst_ZqCommandParsing::nodeSerial_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("node");
    QTest::addColumn<QString>("serial");
    QTest::newRow("first") << 1 << 1u << "5A51000A0B0C-01-01";
    QTest::newRow("third") << 1 << 3u << "5A51000A0B0C-01-03";
    // Port and node are decimal and padded to two digits; the padding is a minimum, so 256 and 100
    // appear in full.
    QTest::newRow("wide port") << 256 << 2u << "5A51000A0B0C-256-02";
    QTest::newRow("wide node") << 2 << 100u << "5A51000A0B0C-02-100";
}

void tst_ZqCommandParsing::nodeSerial()
{
    QFETCH(int, port);
    QFETCH(quint32, node);
    QFETCH(QString, serial);
    QCOMPARE(ZqCommandDiscoverFixtures::nodeSerial(QStringLiteral("5A51000A0B0C"), port, node), serial);
}

void tst_ZqCommandParsing::setOpcodeValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("convertible");
    // The types travel through the table as int and are cast back in the test.
    const int rdm = DeviceEntryTypes::RDM_FIXTURE;
    const int supply = DeviceEntryTypes::HXU;
    const int fixture = DeviceEntryTypes::FIXTURE;
    QTest::newRow("rdm decimal list") << rdm << "[10, 11]" << true;
    QTest::newRow("rdm hexadecimal list") << rdm << "[0x0A, 0x0B]" << true;
    QTest::newRow("rdm single decimal") << rdm << "10" << true;
    QTest::newRow("rdm single hexadecimal") << rdm << "0x0A" << true;
    // For RDM each element has to fit a byte, so 256 fails the whole list. The value is refused
    // here, where parameterData() would keep the low 8 bits.
    QTest::newRow("rdm element above a byte") << rdm << "[1, 256]" << false;
    QTest::newRow("rdm empty element") << rdm << "[1,,2]" << false;
    QTest::newRow("rdm letters") << rdm << "[1, x]" << false;
    QTest::newRow("rdm missing bracket") << rdm << "[1, 2" << false;
    QTest::newRow("rvr single above a byte") << int(DeviceEntryTypes::RVR_DEVICE) << "300" << false;
    // A supply takes one number of up to 32 bits in any of the three bases. 0xFFFFFFFF is the
    // largest, and 0x100000000 is one too many.
    QTest::newRow("supply 32-bit number") << supply << "0xFFFFFFFF" << true;
    QTest::newRow("supply octal") << supply << "017" << true;
    QTest::newRow("supply too wide") << supply << "0x100000000" << false;
    QTest::newRow("supply list") << supply << "[1, 2]" << false;
    QTest::newRow("keypad letters") << int(DeviceEntryTypes::KEYPAD) << "on" << false;
    QTest::newRow("fixture decimal byte") << fixture << "255" << true;
    QTest::newRow("fixture above a byte") << fixture << "256" << false;
    // A fixture takes only a decimal byte, so 0x0A is refused although its value 10 would fit.
    QTest::newRow("fixture hexadecimal") << fixture << "0x0A" << false;
    // For this type there is nothing to convert, so any text passes; true does not mean that the
    // value can be written.
    QTest::newRow("no write path") << int(DeviceEntryTypes::UNKNOWN) << "anything" << true;
}

void tst_ZqCommandParsing::setOpcodeValue()
{
    QFETCH(int, type);
    QFETCH(QString, value);
    QFETCH(bool, convertible);
    QCOMPARE(ZqCommandSetOpcode::isValueConvertible(static_cast<DeviceEntryTypes::DeviceType>(type), value),
             convertible);
}

void tst_ZqCommandParsing::sameSerialNumber_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("replied");
    QTest::addColumn<bool>("same");
    // A memory-read reply names the fixture as "120001".
    QTest::newRow("eight digits") << "00120001"
                                  << "120001" << true;
    QTest::newRow("hex prefix") << "0x120001"
                                << "120001" << true;
    QTest::newRow("hex prefix in capitals") << "0X00120001"
                                            << "120001" << true;
    QTest::newRow("one leading zero") << "0120001"
                                      << "120001" << true;
    QTest::newRow("as replied") << "120001"
                                << "120001" << true;
    // The comparison ignores letter case, and also the colons and blanks of the next row.
    QTest::newRow("lower-case digits") << "5a5101000001"
                                       << "5A5101000001" << true;
    QTest::newRow("colons and blanks") << " 5A:51:01:00:00:01 "
                                       << "5A5101000001" << true;
    QTest::newRow("other device") << "00120001"
                                  << "120002" << false;
    // Both texts use the same kinds of digits, so the match has to depend on their order and not
    // just on which digits occur.
    QTest::newRow("digits in other order") << "00120001"
                                           << "100120" << false;
    // Leading zeros may be ignored, but a zero or an empty text must not act as a wildcard that
    // matches any device.
    QTest::newRow("zero against a device") << "0"
                                           << "120001" << false;
    QTest::newRow("empty against a device") << ""
                                            << "120001" << false;
    // A text with a letter outside the hexadecimal digits must not be read as if that letter were
    // a 0.
    QTest::newRow("not a number against its value") << "12G001"
                                                    << "120001" << false;
    // The dashes keep a node name from being a number, so it is compared as text, still without
    // regard to case.
    QTest::newRow("node names compare as texts") << "5A5101000001-02-01"
                                                 << "5a5101000001-02-01" << true;
    QTest::newRow("other node") << "5A5101000001-02-01"
                                << "5A5101000001-02-02" << false;
}

void tst_ZqCommandParsing::sameSerialNumber()
{
    QFETCH(QString, asked);
    QFETCH(QString, replied);
    QFETCH(bool, same);
    QCOMPARE(ZqCommandAbstract::sameSerialNumber(asked, replied), same);
    // The comparison has to give the same answer both ways round, so that it does not matter which
    // side is the request.
    QCOMPARE(ZqCommandAbstract::sameSerialNumber(replied, asked), same);
}

QTEST_GUILESS_MAIN(tst_ZqCommandParsing)
#include "tst_ZqCommandParsing.moc"
