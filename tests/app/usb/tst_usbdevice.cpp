#include "RecordingDevice.h"
#include "dictionary/TimeScale.h"
#include "protocol/VexaDeviceKeys.h"

#include <QSignalSpy>
#include <QTest>

using Properties = QMap<QString, QString>;

// A device that hands its light properties to the address write, as the
// show controller and the show player do.
class AddressingDevice : public RecordingDevice
{
public:
    bool updateLightProperties(quint64 fixture, const Properties &properties) override
    {
        return updateLightAddress(fixture, properties);
    }
};

class tst_USBDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void names_data();
    void names();
    void programDMXAddress_data();
    void programDMXAddress();
    void programDMXAddressIsTheAndOfBothWrites_data();
    void programDMXAddressIsTheAndOfBothWrites();
    void identify_data();
    void identify();
    void advancedModeAndResetUseTheKeys();
    void addressWriteOfLightProperties_data();
    void addressWriteOfLightProperties();
    void undeclaredPropertyIsRefused();
    void defaults();
};

void tst_USBDevice::names_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Unknown Device";
    QTest::newRow("showbox") << 1 << "Showbox 3";
    QTest::newRow("widget") << 2 << "Bridgelet Pro";
    QTest::newRow("player") << 3 << "uTone Player";
    QTest::newRow("4") << 4 << "Unknown Device";
}

void tst_USBDevice::names()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    RecordingDevice device{DeviceType(type)};
    QCOMPARE(device.name(), name);
}

void tst_USBDevice::programDMXAddress_data()
{
    QTest::addColumn<quint64>("fixture");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("high");
    QTest::addColumn<QByteArray>("low");
    QTest::newRow("512") << quint64(0x00123456) << 512 << QByteArray::fromHex("03C90040000100123456 01")
                         << QByteArray::fromHex("03CA0041000100123456 FF");
    QTest::newRow("1") << quint64(0x00123456) << 1 << QByteArray::fromHex("03CA0040000100123456 00")
                       << QByteArray::fromHex("03C90041000100123456 00");
    // Only the low 32 bits of a longer serial number are sent.
    QTest::newRow("above 32 bits") << quint64(0x7A7000123456ull) << 512
                                   << QByteArray::fromHex("03C90040000100123456 01")
                                   << QByteArray::fromHex("03CA0041000100123456 FF");
}

void tst_USBDevice::programDMXAddress()
{
    QFETCH(quint64, fixture);
    QFETCH(int, address);
    QFETCH(QByteArray, high);
    QFETCH(QByteArray, low);
    RecordingDevice device;
    QVERIFY(device.programDMXAddress(2, fixture, address));
    QCOMPARE(device.frames.size(), 2);
    QCOMPARE(device.frames.at(0).startCode, 0x8Bu);
    QCOMPARE(device.frames.at(0).port, 2);
    QCOMPARE(device.frames.at(0).data, high);
    QCOMPARE(device.frames.at(1).data, low);
    for (const auto &frame : device.frames) {
        quint8 sum = 0;
        for (const char c : frame.data)
            sum = quint8(sum + quint8(c));
        QCOMPARE(sum, quint8(0xAA));
    }
}

void tst_USBDevice::programDMXAddressIsTheAndOfBothWrites_data()
{
    QTest::addColumn<bool>("first");
    QTest::addColumn<bool>("second");
    QTest::newRow("both") << true << true;
    QTest::newRow("first failed") << false << true;
    QTest::newRow("second failed") << true << false;
}

void tst_USBDevice::programDMXAddressIsTheAndOfBothWrites()
{
    QFETCH(bool, first);
    QFETCH(bool, second);
    RecordingDevice device;
    device.results = {first, second};
    QCOMPARE(device.programDMXAddress(1, 5, 10), first && second);
    QCOMPARE(device.frames.size(), 2); // never retried, never skipped
}

void tst_USBDevice::identify_data()
{
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("on") << QList<int>{} << QByteArray::fromHex("00123456FFFFFFFF00FF00");
    QTest::newRow("off") << QList<int>{-2} << QByteArray::fromHex("00123456FFFFFFFF000000");
    QTest::newRow("fourth -1") << QList<int>{1, 2, 3, -1, 5} << QByteArray::fromHex("00123456FFFFFFFF010203");
    QTest::newRow("fifth -1") << QList<int>{1, 2, 3, 4, -1} << QByteArray::fromHex("00123456FFFFFFFF010203");
    QTest::newRow("five levels") << QList<int>{1, 2, 3, 4, 261} << QByteArray::fromHex("00123456FFFFFFFF0102030405");
}

void tst_USBDevice::identify()
{
    QFETCH(QList<int>, levels);
    QFETCH(QByteArray, bytes);
    RecordingDevice device;
    const quint64 fixture = 0x00123456;
    if (levels.isEmpty())
        QVERIFY(device.identifyLight(0, fixture, true));
    else if (levels.size() == 1)
        QVERIFY(device.identifyLight(0, fixture, false));
    else
        QVERIFY(device.identifyLight(0, fixture, levels[0], levels[1], levels[2], levels[3], levels[4]));
    QCOMPARE(device.frames.size(), 1);
    QCOMPARE(device.frames.at(0).startCode, 0xDEu);
    QCOMPARE(device.frames.at(0).data, bytes);
}

void tst_USBDevice::advancedModeAndResetUseTheKeys()
{
    RecordingDevice device;
    QVERIFY(device.enterAdvancedMode(1));
    QVERIFY(device.resetLights(1));
    QCOMPARE(device.frames.size(), 2);
    QCOMPARE(device.frames.at(0).startCode, 0x7Au);
    QCOMPARE(device.frames.at(0).data, VexaDeviceKeys::usbAdvancedModeCode());
    QCOMPARE(device.frames.at(0).data.size(), 6);
    QCOMPARE(device.frames.at(1).startCode, 0x82u);
    QCOMPARE(device.frames.at(1).data, VexaDeviceKeys::usbResetConfirmation());
    QCOMPARE(device.frames.at(1).data.size(), 2);
}

void tst_USBDevice::addressWriteOfLightProperties_data()
{
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QList<bool>>("sends");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("addressed");
    QTest::addColumn<bool>("result");
    const QString port = QStringLiteral("Port");
    const QString address = QStringLiteral("DMX Address");
    QTest::newRow("port, lower-case name, other entry")
        << Properties{{port, "2"}, {"dmx address", "10"}, {"Dimming Curve", "3"}} << QList<bool>{} << 2 << true << true;
    QTest::newRow("no port") << Properties{{address, "10"}} << QList<bool>{} << 0 << true << true;
    QTest::newRow("port not a number") << Properties{{port, "x"}, {address, "10"}} << QList<bool>{} << 0 << true
                                       << true;
    QTest::newRow("no address") << Properties{{port, "1"}} << QList<bool>{} << 1 << false << true;
    QTest::newRow("advanced mode refused") << Properties{{address, "10"}} << QList<bool>{false} << 0 << false << true;
    QTest::newRow("write refused") << Properties{{address, "10"}} << QList<bool>{true, false} << 0 << true << false;
    QTest::newRow("reset refused") << Properties{{address, "10"}} << QList<bool>{true, true, true, false} << 0 << true
                                   << false;
}

void tst_USBDevice::addressWriteOfLightProperties()
{
    QFETCH(Properties, properties);
    QFETCH(QList<bool>, sends);
    QFETCH(int, port);
    QFETCH(bool, addressed);
    QFETCH(bool, result);
    AddressingDevice device;
    device.results = sends;
    QCOMPARE(device.updateLightProperties(5, properties), result);
    // Advanced mode, the address 10 (9 on the wire) of fixture 5 in two
    // memory writes, the reset.
    QList<QPair<unsigned int, QByteArray>> expected{{0x7Au, VexaDeviceKeys::usbAdvancedModeCode()}};
    if (addressed)
        expected << qMakePair(0x8Bu, QByteArray::fromHex("0361004000010000000500"))
                 << qMakePair(0x8Bu, QByteArray::fromHex("0357004100010000000509"));
    expected << qMakePair(0x82u, VexaDeviceKeys::usbResetConfirmation());
    QCOMPARE(device.frames.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(device.frames.at(i).port, port);
        QCOMPARE(device.frames.at(i).startCode, expected.at(i).first);
        QCOMPARE(device.frames.at(i).data, expected.at(i).second);
    }
}

void tst_USBDevice::undeclaredPropertyIsRefused()
{
    RecordingDevice device;
    QSignalSpy reads(&device, &USBDevice::signalPropertyRead);
    QVERIFY(!device.setPropertyValue(QStringLiteral("Latitude"), QStringLiteral("12.5")));
    QVERIFY(!device.property("latitude").isValid()); // no dynamic property left behind
    device.getProperty(QStringLiteral("Latitude"));
    device.getProperty(QStringLiteral("Not a property"));
    device.readDevice();
    QCOMPARE(reads.count(), 0);
    QVERIFY(!device.setPropertyValue(QStringLiteral("latitude"), QStringLiteral("1")));
}

void tst_USBDevice::defaults()
{
    RecordingDevice device;
    QCOMPARE(device.getFixtureChannelCount(0, 1), 3);
    QCOMPARE(device.getFixtureModelID(0, 1), -1);
    QCOMPARE(device.getFixturePersonality(0, 1), -1);
    QCOMPARE(device.getFixtureLEDChemistry(0, 1), -1);
    QVERIFY(device.getFixtureModelDescription(0, 1).isEmpty());
    QVERIFY(device.getFixturePersonalityList(0, 1).isEmpty());
    QVERIFY(device.getFixtureStartupColors(0, 1).isEmpty());
    QVERIFY(!device.setFixturePersonality(0, 1, 2));
    QVERIFY(!device.setFixtureStartupColors(0, 1, {1}));
    quint16 address = 7;
    QVERIFY(!device.readDMXAddress(0, 1, address));
    QCOMPARE(address, quint16(0));
    quint16 length = 9;
    QCOMPARE(device.recvRDMResponse(nullptr, length), 2);
    QCOMPARE(length, quint16(0));
    QVERIFY(device.updateLightProperties(1, {{QStringLiteral("DMX Address"), QStringLiteral("5")}}));
    QVERIFY(device.frames.isEmpty());
}

QTEST_GUILESS_MAIN(tst_USBDevice)
#include "tst_usbdevice.moc"
