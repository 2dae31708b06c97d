// DataSupply: identity, ports and redirect table, properties that move the
// DMX addresses of its lights, version texts, light lists and cloning.
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A model holding one supply and one light per given channel, wired by uid in both directions. The
// lights list keeps creation order, so channels() can be compared position by position with the
// constructor's argument, whatever order the supply itself uses.
struct Fixture
{
    MapModel model;
    DataSupply *supply = nullptr;
    QList<Light *> lights;

    explicit Fixture(const QList<int> &channels, DataSupplyTypeEnum type = DATASUPPLY_VEXA_IP)
    {
        supply = new DataSupply(type, nullptr);
        supply->setUID(0x5000);
        model.addDataSupply(supply);
        quint64 uid = 0x6000;
        for (int channel : channels) {
            Light *light = new Light();
            // Uids run upwards from 0x6000 in the order of the channel list.
            light->setUID(uid++);
            light->setDataSupplyUID(supply->uid());
            light->setChannel(channel);
            model.addLight(light);
            supply->addLight(light->uid());
            lights.append(light);
        }
    }

    QList<int> channels() const
    {
        QList<int> result;
        for (Light *light : lights)
            result.append(light->channel());
        return result;
    }
};

// Picks the new values of "DMX Address" out of the recorded signals, in order of arrival. Argument
// 0 of the signal is the light's uid, 1 the property name and 2 the value; other properties are
// passed over.
QStringList dmxTexts(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy) {
        if (args.at(1).toString() == QLatin1String("DMX Address"))
            texts.append(args.at(2).toString());
    }
    return texts;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// for the test of the same name.
class tst_DataSupply : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void dmxAddressMovesLights();
    void dmxAddressRelativeToPrevious();
    void baseLightNumber();
    void resolutionChanges_data();
    void resolutionChanges();
    void easyLockMode();
    void unreadAddressesStayUnread_data();
    void unreadAddressesStayUnread();
    void protocolVersionAnyCase();
    void sftVersionAnnounces();
    void portTypesAndNumbers();
    void redirectTable();
    void portFlags();
    void macFromBytes();
    void versionTexts_data();
    void versionTexts();
    void lightListOnce();
    void lightNumbersPerPort();
    void boundRectWithUnknownLight();
    void cloneRefusesUsbAndOffsetsLights();
    void dmxStartAddress();
};

void tst_DataSupply::defaults()
{
    // This supply is in no model, so the values are those of the constructor alone.
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    QCOMPARE(supply.uid(), quint64(0xFFFFFFFF));
    QCOMPARE(supply.name(), QStringLiteral("New DataSupply"));
    QCOMPARE(supply.getIPAddress(), QStringLiteral("0.0.0.0"));
    QVERIFY(!supply.identified());
    QCOMPARE(supply.getMacString(), QStringLiteral("FF:FF:FF:FF:FF:FF"));
    QCOMPARE(supply.getPortCount(), quint8(1));
    QCOMPARE(supply.getPortNumber(0), quint8(1));
    QCOMPARE(supply.getPortLength(0), 512u);
    QCOMPARE(supply.getVersion(), quint16(1));
    QCOMPARE(supply.getDMXBufSize(), 12);
    // For a USB supply the type alone decides the address text.
    DataSupply usb(DATASUPPLY_USB, nullptr);
    QCOMPARE(usb.getIPAddress(), QStringLiteral("USB_Device"));
}

// The address counts from 1 and channels count from 0. Address 10 means start 9, so channels 0, 3
// and 6 become 9, 12 and 15, and are announced as 10, 13 and 16.
void tst_DataSupply::dmxAddressMovesLights()
{
    Fixture f({0, 3, 6});
    QSignalSpy lightProperty(&f.model, &MapModel::updatedLightProperty);
    QSignalSpy supplyProperty(f.supply, &DataSupply::updatedDataSupplyProperty);
    f.supply->setProperty("DMX Address", "10");
    QCOMPARE(f.channels(), QList<int>({9, 12, 15}));
    QCOMPARE(dmxTexts(lightProperty), QStringList({"10", "13", "16"}));
    QCOMPARE(supplyProperty.count(), 1);

    // Only the light spy is cleared, so the supply's count of 1 below still stems from the first
    // change.
    lightProperty.clear();
    f.supply->setProperty("DMX Address", "10"); // same value: nothing
    QCOMPARE(f.channels(), QList<int>({9, 12, 15}));
    QCOMPARE(lightProperty.count(), 0);
    QCOMPARE(supplyProperty.count(), 1);
}

// Lights move by the difference between the new and the previous start. Without a previous address
// that is 9 - 0, taking 9 to 18; going back to address 1 is 0 - 9, taking 18 to 9 again.
void tst_DataSupply::dmxAddressRelativeToPrevious()
{
    Fixture f({9, 12, 15});
    f.supply->setProperty("DMX Address", "10");
    QCOMPARE(f.channels(), QList<int>({18, 21, 24})); // no previous address: start 0
    f.supply->setProperty("dmx address", "1"); // the name matches in any case
    QCOMPARE(f.channels(), QList<int>({9, 12, 15}));
}

// Each step of the base number is worth three channels, measured from the previous value. Setting
// 2 moves the lights by 6, and going from 2 to 5 moves them by another 9, so the first light ends
// at 15.
void tst_DataSupply::baseLightNumber()
{
    Fixture f({0, 3});
    f.supply->setProperty("Base Light Number", "2");
    QCOMPARE(f.channels(), QList<int>({6, 9}));
    f.supply->setProperty("Base Light Number", "5");
    QCOMPARE(f.channels(), QList<int>({15, 18}));
}

void tst_DataSupply::resolutionChanges_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("channels");
    // Lights at 10, 13, 16 with the supply's start address 11 (start 10).
    QTest::newRow("8 to 16 bit doubles offsets") << "8 bit"
                                                 << "16 bit" << QList<int>({10, 16, 22});
    QTest::newRow("16 to 8 bit halves offsets") << "16 bit"
                                                << "8 bit" << QList<int>({10, 11, 13});
    QTest::newRow("none to 8 bit keeps channels") << QString() << "8 bit" << QList<int>({10, 13, 16});
}

void tst_DataSupply::resolutionChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    Fixture f({10, 13, 16});
    f.supply->setProperty("DMX Address", "11");
    if (!before.isEmpty())
        f.supply->setProperty("Resolution", before);
    // Setting the address has just moved the lights by 10, to 20, 23 and 26, and the first
    // resolution may have moved them again. They are put back so that each row starts from 10, 13
    // and 16.
    for (int i = 0; i < f.lights.size(); ++i)
        f.lights[i]->setChannel(10 + 3 * i);
    // The spy is created after the setup, so it sees only the change under test.
    QSignalSpy lightProperty(&f.model, &MapModel::updatedLightProperty);
    f.supply->setProperty("Resolution", after);
    QTEST(f.channels(), "channels");
    QCOMPARE(dmxTexts(lightProperty).size(), 3); // also when nothing moved
    for (Light *light : f.lights)
        QCOMPARE(light->getProperty("Resolution"), after);
}

// The first mode has no predecessor and moves nothing. After that, lights are re-spaced from three
// to four channels and back: channel 6 is the third light, at 2 * 4 = 8. No address is set, so the
// start is 0.
void tst_DataSupply::easyLockMode()
{
    Fixture f({0, 3, 6});
    f.supply->setProperty("EasyLock Mode", "3-Ch In/4-Ch Out");
    QCOMPARE(f.channels(), QList<int>({0, 3, 6}));
    f.supply->setProperty("EasyLock Mode", "4-Ch In/Out");
    QCOMPARE(f.channels(), QList<int>({0, 4, 8}));
    f.supply->setProperty("EasyLock Mode", "3-Ch In/4-Ch Out");
    QCOMPARE(f.channels(), QList<int>({0, 3, 6}));
}

// The placed light has offset 3 from start 10. Address 21 adds 10, giving 23, and base number 2
// adds 6, giving 19. Doubling the offset gives 16, halving it gives 11, and four channels instead
// of three give 14.
void tst_DataSupply::unreadAddressesStayUnread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("placed"); // where the light with an address ends
    // The supply starts at DMX address 11 (start 10); the placed light sits at 13.
    QTest::newRow("DMX Address") << "DMX Address" << QString() << "21" << 23;
    QTest::newRow("Base Light Number") << "Base Light Number" << QString() << "2" << 19;
    QTest::newRow("Resolution to 16 bit") << "Resolution" << "8 bit"
                                          << "16 bit" << 16;
    QTest::newRow("Resolution to 8 bit") << "Resolution" << "16 bit"
                                         << "8 bit" << 11;
    QTest::newRow("EasyLock Mode") << "EasyLock Mode" << "3-Ch In/4-Ch Out"
                                   << "4-Ch In/Out" << 14;
}

void tst_DataSupply::unreadAddressesStayUnread()
{
    // A light whose address was never read (channel -1) keeps no address
    // whatever the supply's values do; the light beside it moves as before.
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, placed);
    Fixture f({-1, 13});
    // This applies to every row, so the "DMX Address" row, which has no earlier value of its own,
    // also moves from start 10.
    f.supply->setProperty("DMX Address", "11");
    if (!before.isEmpty())
        f.supply->setProperty(name, before);
    // The setup above may have shifted the channels, so both are set again before the change under
    // test.
    f.lights[0]->setChannel(-1);
    f.lights[1]->setChannel(13);
    QSignalSpy lightProperty(&f.model, &MapModel::updatedLightProperty);
    f.supply->setProperty(name, after);
    QCOMPARE(f.channels(), QList<int>({-1, placed}));
    QList<quint64> announced;
    for (const QList<QVariant> &args : lightProperty) {
        if (args.at(1).toString() == QLatin1String("DMX Address"))
            announced.append(args.at(0).toULongLong());
    }
    // The uids show that the unread light sends no address at all, not even an unchanged one.
    QCOMPARE(announced, QList<quint64>({f.lights[1]->uid()}));
    // The announced address is the channel plus 1.
    QCOMPARE(dmxTexts(lightProperty), QStringList({QString::number(placed + 1)}));
}

// The effect on the version ignores the case of the name, while the property itself is stored and
// looked up in the spelling given.
void tst_DataSupply::protocolVersionAnyCase()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setProperty("protocol version", "Vexa V2");
    QCOMPARE(supply.getVersion(), quint16(2));
    QVERIFY(supply.hasProperty("protocol version"));
    QVERIFY(!supply.hasProperty("Protocol Version"));
    // 70000 does not fit a 16-bit version, whose limit is 65535, and the result is 0.
    supply.setProperty("Protocol Version", "70000");
    QCOMPARE(supply.getVersion(), quint16(0));
}

// This property doubles as the version text, so it also raises the general update signal, which an
// ordinary property does not.
void tst_DataSupply::sftVersionAnnounces()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    QSignalSpy updated(&supply, &DataSupply::updatedDataSupply);
    supply.setProperty("SFT Version", "1.2");
    QCOMPARE(updated.count(), 1);
    QCOMPARE(supply.getVersionString(), QStringLiteral("1.2"));
    supply.setProperty("Other", "x");
    QCOMPARE(updated.count(), 1);
}

void tst_DataSupply::portTypesAndNumbers()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setPortCount(2);
    // Type 5 is not kept as such: it reads back as 2, with start code 0.
    supply.setPortType(0, 5);
    QCOMPARE(supply.getPortType(0), quint8(2));
    QCOMPARE(supply.getPortStartCode(0), quint16(0));
    // Type 3 brings its own start code, 0xFFF0, which the later change to type 6 leaves in place.
    supply.setPortType(1, 3);
    QCOMPARE(supply.getPortStartCode(1), quint16(0xFFF0));
    supply.setPortType(1, 6); // start code kept
    QCOMPARE(supply.getPortType(1), quint8(6));
    QCOMPARE(supply.getPortStartCode(1), quint16(0xFFF0));
    supply.setPortNumber(0, 0);
    QCOMPARE(supply.getPortNumber(0), quint8(1));
    // The ports have types 2 and 6 here. The answer turns true below, once both are of type 3.
    QVERIFY(!supply.isNodalic());
    supply.setPortType(0, 3);
    supply.setPortType(1, 3);
    QVERIFY(supply.isNodalic());
    // Out-of-range indexes are harmless.
    supply.setPortType(7, 3);
    QCOMPARE(supply.getPortType(7), quint8(0));
}

// The table maps a port number, less one, to the index of a port. Both ports carry number 2, so
// entry 1 points to index 1 and entry 0 stays at -1, as does a lookup past the end.
void tst_DataSupply::redirectTable()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setPortCount(2);
    supply.setPortNumber(0, 2);
    supply.setPortNumber(1, 2);
    supply.buildPortRedirect();
    QCOMPARE(supply.getPortRedirectSize(), 2);
    QCOMPARE(supply.redirectedPortIndex(1), 1); // the later port wins
    QCOMPARE(supply.redirectedPortIndex(0), -1); // no port numbered 1
    QCOMPARE(supply.redirectedPortIndex(2), -1);
    // Dropping the ports empties the table at once, without another call to buildPortRedirect().
    supply.setPortCount(0);
    QCOMPARE(supply.getPortRedirectSize(), 0);
}

void tst_DataSupply::portFlags()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    supply.setPortCount(2);
    supply.setPortFlags(1, 1);
    // The bits are combined into every port's own flags: port 0 goes from 0 to 4 and port 1 from 1
    // to 5. Removing 4 gives port 1 its 1 back.
    supply.appendToPortFlags(4);
    QCOMPARE(supply.getPortFlags(0), 4u);
    QCOMPARE(supply.getPortFlags(1), 5u);
    supply.removeFromPortFlags(4);
    QCOMPARE(supply.getPortFlags(1), 1u);
}

void tst_DataSupply::macFromBytes()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    const char bytes[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    // Bytes become lower-case pairs, unlike the upper-case default text.
    supply.setMacAddress(bytes);
    QCOMPARE(supply.getMacString(), QStringLiteral("0a:1b:2c:3d:4e:5f"));
    // A null pointer leaves the earlier address in place.
    supply.setMacAddress(static_cast<const char *>(nullptr));
    QCOMPARE(supply.getMacString(), QStringLiteral("0a:1b:2c:3d:4e:5f"));
}

void tst_DataSupply::versionTexts_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("version");
    const quint64 none = 0xFFFFFFFFu;
    const quint64 node = 0x5A5103000001u; // Vexa Node 4: version words
    const quint64 pds = 0x5A5101000001u;  // PDS-150e: version words
    const QString nodeText = QStringLiteral("M:Orvane\r\nD:Vexa Node 4\r\n#:SFT-000400\r\nV131335\r\n");
    // The character before a colon is lost with it, so "2.3.1:" leaves " 2.3.". The fourth piece,
    // " 77", is then joined on with " V".
    QTest::newRow("four pieces") << "Orvane: PDS: 2.3.1: 77" << none << " 2.3. V 77";
    QTest::newRow("three pieces") << "Maker: Type: 1.0" << none << " 1.0";
    QTest::newRow("two pieces") << "Maker: Type" << none << "";
    // After the white space is collapsed, "A:" leaves an empty piece that does not count. That
    // makes three pieces, of which the last is the version, as in the "three pieces" row.
    QTest::newRow("white space collapsed") << "  A:\n B:   C  D: E " << none << " E";
    // 131335 is 0x020107: major 2, minor 1, patch 7.
    QTest::newRow("version word of a node") << nodeText << node << "SFT-000400 V2.1.7";
    // 196871 is 0x030107, which reads as 3.1.7. A supply's text has two spaces before the V, a
    // node's only one.
    QTest::newRow("version word of a supply") << "M:Orvane\r\nD:PDS-150e\r\n#:SFT-000150\r\nV:196871" << pds
                                              << "SFT-000150  V3.1.7";
    QTest::newRow("dotted version of a supply") << "M:Orvane\r\nD:PDS-150e\r\n#:SFT-000150\r\nV:3.1.7" << pds
                                                << "SFT-000150  V3.1.7";
    QTest::newRow("number below a version word") << "M:Orvane\r\nD:Vexa Node 4\r\n#:SFT-000400\r\nV0" << node
                                                 << "SFT-000400 V0";
    // The text is the same as in the node row. Only the serial number differs, and without a
    // matching model the number stays undecoded.
    QTest::newRow("model without version words") << nodeText << none << "SFT-000400 V131335";
}

void tst_DataSupply::versionTexts()
{
    QFETCH(QString, raw);
    QFETCH(quint64, serial);
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    // The serial number tells the supply which model it is, and that decides how a number after V
    // is read.
    supply.setSerialNumber(serial);
    supply.setVersionString(raw);
    // Each colon goes together with the character before it.
    QTEST(supply.getFirmwareVersion(), "version");
    QCOMPARE(supply.getVersionString(), supply.getFirmwareVersion());
    // A USB supply returns the text exactly as it was set.
    DataSupply usb(DATASUPPLY_USB, nullptr);
    usb.setVersionString(raw);
    QCOMPARE(usb.getVersionString(), raw);
}

// The list holds a uid only once, but the update signal is sent on each call, even when adding a
// duplicate or removing a uid that is not there.
void tst_DataSupply::lightListOnce()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    QSignalSpy updated(&supply, &DataSupply::updatedDataSupply);
    supply.addLight(7);
    supply.addLight(7);
    QCOMPARE(supply.getLights(), QList<quint64>({7}));
    QCOMPARE(updated.count(), 2);
    supply.removeLight(8);
    QCOMPARE(updated.count(), 3);
    QVERIFY(supply.getAllLights().isEmpty()); // no map model
}

// Numbers follow the channels, not the order of creation: on the first port channels 0, 3 and 6
// get 0, 1 and 2.
void tst_DataSupply::lightNumbersPerPort()
{
    Fixture f({6, 0, 3, 0});
    f.lights[3]->setPortNumber(1);
    f.supply->updateLightNumbers();
    QCOMPARE(f.lights[1]->lightNumber(), 0u);
    QCOMPARE(f.lights[2]->lightNumber(), 1u);
    QCOMPARE(f.lights[0]->lightNumber(), 2u);
    QCOMPARE(f.lights[3]->lightNumber(), 0u); // its own port starts again
    // The two "OnPort" calls count ports from 1, while the light's own port number and getLight()
    // count from 0. The light with port number 1 is therefore found on port 2.
    QCOMPARE(f.supply->getLightsOnPort(1).size(), 3);
    QCOMPARE(f.supply->getLightUidsOnPort(2), QList<quint64>({f.lights[3]->uid()}));
    QCOMPARE(f.supply->getLight(0, 3), f.lights[2]);
    // The second port has a light only at channel 0, so channel 3 finds nothing.
    QCOMPARE(f.supply->getLight(1, 3), nullptr);
}

// A uid the model does not know adds no position, so the search keeps its starting limits: left
// 1000000, and width -1000000 - 1000000 = -2000000.
void tst_DataSupply::boundRectWithUnknownLight()
{
    Fixture f({});
    f.supply->addLight(0x9999);
    const QRect r = f.supply->getDataSupplyLightBoundRect();
    QCOMPARE(r.left(), 1000000);
    QCOMPARE(r.width(), -2000000);
}

void tst_DataSupply::cloneRefusesUsbAndOffsetsLights()
{
    Fixture usb({}, DATASUPPLY_USB);
    QCOMPARE(usb.supply->clone(0, 0), nullptr);

    Fixture f({0, 3});
    Geometry g;
    g.x = 50.7;
    f.lights[0]->setGeometry(g);
    g.x = 80.2;
    f.lights[1]->setGeometry(g);
    f.supply->setPortCount(2);
    f.supply->setPortNumber(1, 4);
    f.supply->setProperty("Name Note", "kept");
    // The copy is placed by its left edge. The x values 50.7 and 80.2 count as 50 and 80, so
    // moving to 100 adds 50 and gives 100 and 130; the exact distance would have been 29.5.
    DataSupply *copy = f.supply->clone(100, 0);
    QVERIFY(copy);
    // The copy is already in the model under a uid of its own, and its lights are new ones that
    // refer to it.
    QCOMPARE(f.model.getDataSupply(copy->uid()), copy);
    QCOMPARE(copy->getPortNumber(1), quint8(4));
    QCOMPARE(copy->getProperty("Name Note"), QStringLiteral("kept"));
    QCOMPARE(copy->getLights().size(), 2);
    QList<double> xs;
    for (Light *light : copy->getAllLights()) {
        xs.append(light->geometry().x);
        QCOMPARE(light->DataSupplyUID(), copy->uid());
    }
    QCOMPARE(xs, QList<double>({100, 130}));
    // Both copied lights share one fixture uid.
    QCOMPARE(copy->getAllLights().at(0)->fixtureUID(), copy->getAllLights().at(1)->fixtureUID());
}

void tst_DataSupply::dmxStartAddress()
{
    DataSupply supply(DATASUPPLY_VEXA_IP, nullptr);
    QCOMPARE(supply.getDMXStartAddress(), 1u);
    supply.setProperty("DMX Address", "40");
    QCOMPARE(supply.getDMXStartAddress(), 40u);
    // Text that is not a number gives 0, which differs from the 1 returned when no address has
    // been set.
    supply.setProperty("DMX Address", "x");
    QCOMPARE(supply.getDMXStartAddress(), 0u);
}

// Supplies main() with an application object. The .moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(tst_DataSupply)
#include "tst_DataSupply.moc"
