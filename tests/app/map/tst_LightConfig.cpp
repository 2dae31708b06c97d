// Light: derived channel layout, property side effects, Device Info,
// start-up colour packing and geometry.
#include "DataSupply.h"
#include "DeviceReply.h"
#include "Light.h"
#include "MapModel.h"

#include <QSignalSpy>
#include <QTest>

// Exercises how a light's settings and its property table drive each other. Setters and
// setProperty() both feed a recomputation that derives raw channels, bytes per channel and total
// count, drops surplus startup channels and may write Device Info and the name. Later tests follow
// those results into the DMX frame, the packed startup colours, sorting, cloning and copying.
// Because properties have side effects, the order in which a test sets them is often part of what
// it checks. Functions ending in _data supply the rows for the test of the same name.
class tst_LightConfig : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void channelLayout_data();
    void channelLayout();
    void chemistryFiveSwitchesToTwoChannels();
    void startupChannelsBeyondCountRemoved();
    void deviceInfoFromModelAndCategory();
    void deviceInfoNeedsBothNonZero();
    void deviceInfoKeepsUsersName_data();
    void deviceInfoKeepsUsersName();
    void deviceInfoCountClamped_data();
    void deviceInfoCountClamped();
    void reportedFootprintReserved_data();
    void reportedFootprintReserved();
    void dmxAddressProperty_data();
    void dmxAddressProperty();
    void startupColorPacking_data();
    void startupColorPacking();
    void duplicationSwitchesChemistry();
    void resolutionSetterWritesUserForm();
    void geometrySignals();
    void rotationAboutZ();
    void fixtureAndNodeIdentity();
    void propertiesOfCategories();
    void orderingBySupplyPortAddress();
    void cloneNeedsMap();
    void syncCopy();
};

void tst_LightConfig::defaults()
{
    Light light;
    QCOMPARE(light.name(), QStringLiteral("Default Light"));
    // This is the largest value of 32 bits, held in a 64-bit serial number.
    QCOMPARE(light.serialNumber(), quint64(4294967295u));
    QCOMPARE(light.getRawChannelCount(), 3);
    QCOMPARE(light.getChannelCount(), 3);
    QCOMPARE(light.getYWInputMode(), 1);
    QCOMPARE(light.getResolution(), 1u);
    QVERIFY(!light.hasZQColor()); // Invalid until the first reset or recomputation
}

void tst_LightConfig::channelLayout_data()
{
    QTest::addColumn<unsigned>("chemistry");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<unsigned>("resolution");
    QTest::addColumn<bool>("duplication");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("tintlock");

    // The total is the product of three parts: 5 raw channels times 2 bytes is 10, and duplication
    // doubles that to 20. Resolution 0 means two bytes, resolution 1 means one.
    QTest::newRow("RGBAW 16-bit duplicated") << 3u << 0u << 0u << true << 5 << 2 << 20 << false;
    QTest::newRow("RGB 8-bit") << 0u << 0u << 1u << false << 3 << 1 << 3 << false;
    QTest::newRow("RGBW") << 2u << 0u << 1u << false << 4 << 1 << 4 << false;
    QTest::newRow("single colour") << 9u << 0u << 1u << false << 1 << 1 << 1 << false;
    QTest::newRow("unknown chemistry 254") << 254u << 0u << 1u << false << 3 << 1 << 3 << false;
    // The mode can override the chemistry: the same chemistry 4 gives 1 channel here and 5 under
    // mode 3 in the next row.
    QTest::newRow("mode 6 over Velura") << 4u << 6u << 1u << false << 1 << 1 << 1 << true;
    QTest::newRow("mode 3 keeps Velura") << 4u << 3u << 1u << false << 5 << 1 << 5 << true;
    QTest::newRow("mode 10") << 3u << 10u << 1u << false << 2 << 1 << 2 << true;
    // The mode's 4 channels replace the 3 of chemistry 0, and two bytes for each make 8.
    QTest::newRow("mode 11") << 0u << 11u << 0u << false << 4 << 2 << 8 << true;
    // The count of 3 comes from the mode, as chemistry 3 alone would give 5. Of the nonzero modes
    // in this table it is the one that leaves Tintlock off.
    QTest::newRow("mode 1 gives 3, no Tintlock") << 3u << 1u << 1u << false << 3 << 1 << 3 << false;
    QTest::newRow("mode 12 keeps chemistry") << 3u << 12u << 1u << false << 5 << 1 << 5 << true;
}

void tst_LightConfig::channelLayout()
{
    QFETCH(unsigned, chemistry);
    QFETCH(unsigned, mode);
    QFETCH(unsigned, resolution);
    QFETCH(bool, duplication);

    Light light;
    light.setLedChemistry(chemistry);
    light.setColorControlMode(mode);
    light.setResolution(resolution);
    // Duplication on chemistry 0 switches it to 253, which keeps 3 channels.
    light.setTrevikMultiChannelEnabled(duplication);
    // QTEST fetches the named column of the current row itself, which is why the expected values
    // have no QFETCH above.
    QTEST(light.getRawChannelCount(), "raw");
    QTEST(light.getBytesPerChannel(), "bytes");
    QTEST(light.getChannelCount(), "count");
    QTEST(light.getTintlockEnabled(), "tintlock");
}

void tst_LightConfig::chemistryFiveSwitchesToTwoChannels()
{
    Light light;
    // Besides the channel count, this chemistry changes the YW input mode, which is 1 on a new
    // light, to 0.
    light.setLedChemistry(5);
    QCOMPARE(light.getYWInputMode(), 0);
    QCOMPARE(light.getRawChannelCount(), 2);
    QCOMPARE(light.getProperty("LED Chemistry"), QStringLiteral("yW2 (WC)"));
}

void tst_LightConfig::startupChannelsBeyondCountRemoved()
{
    Light light;
    for (int n = 1; n <= 7; ++n)
        light.setProperty(QStringLiteral("Startup Channel %1").arg(n), QStringLiteral("10"));
    // A default light has 3 channels, so the recomputation must remove Startup Channel 4 to 7 and
    // keep 1 to 3.
    light.recomputeLightConfiguration();
    QVERIFY(light.hasProperty("Startup Channel 3"));
    QVERIFY(!light.hasProperty("Startup Channel 4"));
    QVERIFY(!light.hasProperty("Startup Channel 7"));

    Light wide;
    wide.setLedChemistry(3);
    wide.setResolution(0); // 10 channels
    for (int n = 1; n <= 7; ++n)
        wide.setProperty(QStringLiteral("Startup Channel %1").arg(n), QStringLiteral("10"));
    wide.recomputeLightConfiguration();
    // The limit is the total count, not the raw one: chemistry 3 has only 5 raw channels, but two
    // bytes for each make 10, so number 7 stays.
    QVERIFY(wide.hasProperty("Startup Channel 7"));
}

void tst_LightConfig::deviceInfoFromModelAndCategory()
{
    Light light;
    // The spy has to exist before the first property is set, or signals sent along the way would
    // be missed.
    QSignalSpy updated(&light, &Light::updatedLight);
    light.setProperty("Model ID", "42");
    QVERIFY(!light.hasProperty("Device Info")); // Product Category still missing
    light.setProperty("Product Category", "256");
    // Model and category are decimal in their properties but four hex digits in Device Info: 42 is
    // 002a and 256 is 0100.
    QCOMPARE(light.getProperty("Device Info"), QStringLiteral("D.002a-P.0100-F.0004"));
    // The dictionary knows no model for this serial: the name says so.
    QCOMPARE(light.name(), QStringLiteral("Unknown Device"));
    QVERIFY(updated.count() >= 1);
}

// The three rows separate who gave the name: the user, the device itself, or nobody. Only the
// user's name may outlast the dictionary's.
void tst_LightConfig::deviceInfoKeepsUsersName_data()
{
    QTest::addColumn<QString>("name"); // empty: the light's own default
    QTest::addColumn<bool>("device"); // the name is marked as the device's
    QTest::addColumn<bool>("kept");
    QTest::newRow("user's name") << QStringLiteral("Truss W1") << false << true;
    QTest::newRow("device's name") << QStringLiteral("Wash 5") << true << false;
    QTest::newRow("default name") << QString() << false << false;
}

// A light holding Model ID and Product Category from a map file: the name
// the user gave survives the load and every later recomputation; a
// device's name or none takes the dictionary's.
void tst_LightConfig::deviceInfoKeepsUsersName()
{
    QFETCH(QString, name);
    QFETCH(bool, device);
    QFETCH(bool, kept);
    constexpr quint64 serial = 0x00120101; // a model whose file form has neither property
    // This light goes through the same serial, model and category, so the dictionary's name is
    // taken from it and not spelled out in the test.
    Light reference;
    reference.setSerialNumber(serial);
    reference.setProperty("Model ID", "42");
    reference.setProperty("Product Category", "256");
    const QString dictionaryName = reference.name();
    // If the dictionary gave the default name, the default row could not tell a replaced name from
    // an untouched one.
    QVERIFY(dictionaryName != QLatin1String("Default Light"));

    // A saved map serves as the template for the file, so the test needs to write only the two
    // properties by hand.
    MapModel source;
    auto *light = new Light(nullptr);
    light->setUID(serial);
    light->setSerialNumber(serial);
    if (!name.isEmpty())
        light->setName(name);
    QVERIFY(source.addLight(light));
    // Another tool's file names both.
    QString text = QString::fromUtf8(source.saveToByteArray());
    // The replacement below does nothing, and reports nothing, when the empty element is absent;
    // this check stops the test from going on with a file that lacks both properties.
    QVERIFY2(text.contains(QLatin1String("<properties/>")), qPrintable(text));
    text.replace(QLatin1String("<properties/>"),
                 QLatin1String("<properties><MODEL_ID>42</MODEL_ID><PRODUCT_CATEGORY>256</PRODUCT_CATEGORY>"
                               "</properties>"));

    MapModel loaded;
    QVERIFY(loaded.loadFromString(text, false));
    // The UID was set to the serial number above, so the serial finds the light after the load.
    Light *held = loaded.getLight(serial);
    QVERIFY(held);
    QVERIFY(held->hasProperty("Model ID") && held->hasProperty("Product Category"));
    // Whatever name the load left, the default is put back, so that the recomputation below has to
    // bring in the dictionary's name.
    if (name.isEmpty())
        held->setName(QStringLiteral("Default Light"));
    else
        QCOMPARE(held->name(), name);
    // The text stays the same; only the mark that it came from the device is added, which lets the
    // dictionary replace it.
    if (device)
        DeviceReply::storeName(held, held->name());
    held->setProperty("Resolution", "0"); // recomputes the configuration
    QCOMPARE(held->getProperty("Device Info"), QStringLiteral("D.002a-P.0100-F.0004"));
    QCOMPARE(held->name(), kept ? name : dictionaryName);
    // By now Device Info is already filled in. A second pass must come to the same name, so a kept
    // name is not lost later.
    held->recomputeLightConfiguration();
    QCOMPARE(held->name(), kept ? name : dictionaryName);
}

void tst_LightConfig::deviceInfoNeedsBothNonZero()
{
    Light light;
    light.setProperty("Model ID", "42");
    // A category of zero counts as not given, so no Device Info is written although both
    // properties exist.
    light.setProperty("Product Category", "0");
    QVERIFY(!light.hasProperty("Device Info"));
    // Values above 16 bits are cut to their low 16 bits.
    light.setProperty("Product Category", QString::number(0x10000 + 0x100));
    // 0x10100 loses its upper bit and leaves 0x0100, which gives the same text as category 256.
    QCOMPARE(light.getProperty("Device Info"), QStringLiteral("D.002a-P.0100-F.0004"));
}

// The raw count is held between 1 and 5: 9999 drops to 5, while 0 and text that is no number rise
// to 1.
void tst_LightConfig::deviceInfoCountClamped_data()
{
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<int>("raw");
    QTest::newRow("four") << "D.002a-P.0100-F.0004" << 4;
    QTest::newRow("too many") << "D.002a-P.0100-F.9999" << 5;
    QTest::newRow("zero") << "D.002a-P.0100-F.0000" << 1;
    QTest::newRow("not a number") << "D.002a-P.0100-F.x" << 1;
}

void tst_LightConfig::deviceInfoCountClamped()
{
    QFETCH(QString, deviceInfo);
    Light light;
    light.setProperty("Device Info", deviceInfo);
    QTEST(light.getRawChannelCount(), "raw");
    QVERIFY(light.getChannelCount() <= Light::MaxOutputBytes);

    // A huge count neither overruns the frame nor the light's run.
    light.setChannel(500);
    // The property counts from 1, so 501 is the same place as channel 500 above. Only 12 bytes of
    // the 512 remain from there, few enough for an unchecked count to run over.
    light.setProperty("DMX Address", "501");
    light.setProperty("Device Info", deviceInfo); // after the recomputation of setChannel
    light.resetProperties();
    light.addZQColorProperty(ZQColor(Qt::white), 1, 1.0, 1.0);
    // The 64 bytes behind the frame lie in the same buffer but outside the length passed on, so a
    // write past the end shows up as a changed guard and does not corrupt other memory.
    QByteArray frame(512, '\0');
    QByteArray guard(64, char(0x5A));
    frame.append(guard);
    light.outputProperties(reinterpret_cast<unsigned char *>(frame.data()), 512);
    QCOMPARE(frame.mid(512), guard);
}

// Reported footprints of 1, 8 and 512 are reserved as they stand. One DMX universe has 512 slots,
// so 513 is no possible footprint and the light falls back to its 3 colour channels.
void tst_LightConfig::reportedFootprintReserved_data()
{
    QTest::addColumn<QString>("deviceInfo");
    QTest::addColumn<int>("channels");
    QTest::newRow("eight") << "D.0026-P.0101-F.0008" << 8;
    QTest::newRow("512") << "D.0026-P.0101-F.0512" << 512;
    QTest::newRow("one") << "D.0026-P.0101-F.0001" << 1;
    // No footprint: the colour model's count.
    QTest::newRow("513") << "D.0026-P.0101-F.0513" << 3;
}

// An RDM fixture takes the channels it reported, though its colours drive at
// most five, also once Model ID and Product Category rewrite the text.
void tst_LightConfig::reportedFootprintReserved()
{
    QFETCH(QString, deviceInfo);
    QFETCH(int, channels);
    Light wash;
    Light *light = &wash;
    light->setSerialNumber(0x5A5106000001ULL); // an RDM wash
    light->setProperty("Device Info", deviceInfo);
    light->setChannel(0);
    QCOMPARE(light->getChannelCount(), channels);
    // The last channel is inclusive and counted from 0: a footprint of 512 starting at 0 ends at
    // 511.
    QCOMPARE(light->getMaxChannel(), channels - 1);
    // The reserved footprint and the colour channels are separate numbers; even with 512 channels
    // reserved, the raw count keeps its own limit.
    QVERIFY(light->getRawChannelCount() <= Light::MaxRawChannels);

    // 38 is 0x26 and 257 is 0x101, the same model and category as in the row's text. The rewrite
    // must therefore carry the reported footprint over and not put the colour count in its place.
    light->setProperty("Model ID", "38");
    light->setProperty("Product Category", "257");
    QCOMPARE(light->getChannelCount(), channels);
    // The footprint is written in decimal, padded to four digits, so 8 becomes 0008. The row that
    // falls back to 3 channels has no valid footprint to find again in the text.
    if (channels != 3)
        QCOMPARE(light->getProperty("Device Info"),
                 QStringLiteral("D.0026-P.0101-F.%1").arg(channels, 4, 10, QLatin1Char('0')));

    // The colours fill their own channels and leave the rest of the frame.
    light->resetProperties();
    light->addZQColorProperty(ZQColor(Qt::white), 1, 1.0, 1.0);
    // A nonzero filling tells a byte that was never written from one that was written as 0.
    QByteArray frame(512, char(0x5A));
    light->outputProperties(reinterpret_cast<unsigned char *>(frame.data()), 512);
    const int driven = light->getRawChannelCount() * light->getBytesPerChannel();
    // At least one driven byte must have changed; otherwise the check below would also pass if
    // nothing had been written.
    QVERIFY(frame.left(driven) != QByteArray(driven, char(0x5A)));
    // This includes channels that are reserved but not driven: the light owns their addresses, yet
    // its colours must not overwrite them.
    QCOMPARE(frame.mid(driven), QByteArray(512 - driven, char(0x5A)));
}

void tst_LightConfig::dmxAddressProperty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("channel");
    QTest::newRow("1") << "1" << 0;
    QTest::newRow("10") << "10" << 9;
    // Addresses count from 1 and channels from 0. Address 0 and text that is no number both end as
    // -1.
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("abc") << "abc" << -1;
}

void tst_LightConfig::dmxAddressProperty()
{
    QFETCH(QString, text);
    Light light;
    light.setProperty("DMX Address", text);
    QTEST(light.channel(), "channel");
}

// Startup Colors is one 32-bit number in decimal text, with channel 1 in the highest byte and
// channel 4 in the lowest. The first row is 255 shifted up by 24 bits, which is 4278190080.
void tst_LightConfig::startupColorPacking_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("channel 1 in the top byte") << "Startup Channel 1"
                                               << "255"
                                               << "0"
                                               << "4278190080";
    // The 18 is added below the 0xFF already in the top byte: 4278190080 + 18 = 4278190098. The
    // other channels keep their bytes.
    QTest::newRow("channel 4 in the low byte") << "Startup Channel 4"
                                               << "18"
                                               << "4278190080"
                                               << "4278190098";
    // 511 is 0x1FF. Its low byte 0xFF lands in the second byte as 16711680; without the cut, the
    // ninth bit would spill into channel 1.
    QTest::newRow("only the low 8 bits") << "Startup Channel 2"
                                         << "511"
                                         << "0"
                                         << "16711680";
    // The old byte is cleared first: 1 shifted up by 24 bits is 16777216. Merging the bits alone
    // would leave the earlier 0xFF in place.
    QTest::newRow("replaces the byte") << "Startup Channel 1"
                                       << "1"
                                       << "4278190080"
                                       << "16777216";
    // Beyond the four-byte payload there is no byte to land in.
    QTest::newRow("channel 5 changes nothing") << "Startup Channel 5"
                                               << "255"
                                               << "4278190080"
                                               << "4278190080";
    QTest::newRow("channel 9 changes nothing") << "Startup Channel 9"
                                               << "255"
                                               << "7"
                                               << "7";
}

void tst_LightConfig::startupColorPacking()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, before);
    Light light;
    // Five raw channels of two bytes make ten, enough for the row that sets Startup Channel 9.
    light.setLedChemistry(3);
    light.setResolution(0); // keep every startup channel through recomputations
    // The packed value has to be there first, since setting a startup channel changes one byte of
    // what is stored.
    light.setProperty("Startup Colors", before);
    light.setProperty(name, value);
    QTEST(light.getProperty("Startup Colors"), "after");
}

void tst_LightConfig::duplicationSwitchesChemistry()
{
    Light light;
    // On an RGB light, duplication is expressed as a chemistry of its own, 253, along with the
    // half fixture text.
    light.setTrevikMultiChannelEnabled(true);
    QCOMPARE(light.getLedChemistry(), 253u);
    QCOMPARE(light.getProperty("Half / Full Mode"), QStringLiteral("Half Fixture"));
    // Switching it off leads back from 253 to chemistry 0, and the readable property follows.
    light.setTrevikMultiChannelEnabled(false);
    QCOMPARE(light.getLedChemistry(), 0u);
    QCOMPARE(light.getProperty("LED Chemistry"), QStringLiteral("RGB"));
}

void tst_LightConfig::resolutionSetterWritesUserForm()
{
    Light light;
    QSignalSpy property(&light, &Light::updatedLightProperty);
    light.setResolution(0);
    QCOMPARE(light.getProperty("Resolution"), QStringLiteral("16 bit"));
    QCOMPARE(property.count(), 0); // setters write the table directly
    // The way back goes through the text: setProperty() parses the user's form into the code 1
    // and, unlike the setter, sends the property signal.
    light.setProperty("Resolution", "8 bit");
    QCOMPARE(light.getResolution(), 1u);
    QCOMPARE(light.getBytesPerChannel(), 1);
    QCOMPARE(property.count(), 1);
}

void tst_LightConfig::geometrySignals()
{
    Light light;
    QSignalSpy moved(&light, &Light::updatedLightPosition);
    Geometry g = light.geometry();
    // A changed height and rotation alone do not count as a move, so the signal stays silent until
    // y changes.
    g.z = 4;
    g.q2 = 0.5;
    light.setGeometry(g);
    QCOMPARE(moved.count(), 0);
    g.y = 1;
    light.setGeometry(g);
    QCOMPARE(moved.count(), 1);
    g.x = qQNaN();
    light.setGeometry(g);
    light.setGeometry(g); // NaN never equals the stored NaN
    // One signal came from the change of y and two from the NaN calls, although the second of
    // those passed the same geometry again.
    QCOMPARE(moved.count(), 3);
}

void tst_LightConfig::rotationAboutZ()
{
    Geometry g;
    // A quaternion holds the half angle: the sine and cosine of 45 degrees are both 0.7071068, and
    // a turn about Z leaves the X and Y parts at exactly 0.
    g.setRotationZAxis(90);
    QCOMPARE(g.q0, 0.0);
    QCOMPARE(g.q1, 0.0);
    QVERIFY(qAbs(g.q2 - 0.7071068) < 1e-6);
    QVERIFY(qAbs(g.q3 - 0.7071068) < 1e-6);
    // Reading the angle back goes through floating-point trigonometry, so it is compared with a
    // tolerance.
    QVERIFY(qAbs(g.getRotationZAxis() - 90.0) < 1e-3);
}

void tst_LightConfig::fixtureAndNodeIdentity()
{
    Light light;
    QVERIFY(light.isFixture());
    QVERIFY(light.isPrimaryLight());
    QVERIFY(light.getNodeID().isNull());
    // Creating the node ID is what ends the primary role; the light starts with a null ID.
    light.createNodeID();
    QVERIFY(!light.isPrimaryLight());
    QVERIFY(!light.getNodeID().isNull());
    // A light without Device Info counts as a fixture; this text, with zero as its last number,
    // ends that.
    light.setProperty("Device Info", "D.0001-P.0002-f.0000");
    QVERIFY(!light.isFixture());
}

void tst_LightConfig::propertiesOfCategories()
{
    Light light;
    light.setSerialNumber(0x00120001); // Lumatrace 12 RGB: DMX_OFFSET is its address property
    // The serial alone selects the model's property names but sets no values, so the category is
    // still empty.
    QVERIFY(!light.hasPropertiesOfCategories({"address"}));
    light.setProperty("DMX Address", "5");
    QVERIFY(light.hasPropertiesOfCategories({"address"}));
    QVERIFY(!light.hasPropertiesOfCategories({"information"}));
    // With no model to supply names the answer is true, the opposite of a known model whose
    // properties are unset.
    Light unknown; // no model: no names to miss
    QVERIFY(unknown.hasPropertiesOfCategories({"settings"}));
}

void tst_LightConfig::orderingBySupplyPortAddress()
{
    MapModel model;
    auto *low = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    low->setUID(0x10);
    low->setIPAddress(QHostAddress("10.0.0.2"));
    auto *high = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
    high->setUID(0x11);
    high->setIPAddress(QHostAddress("10.0.0.10"));
    model.addDataSupply(low);
    model.addDataSupply(high);
    Light a, b;
    // A light stores only the UID of its supply. Without the map it could not reach the IP address
    // that the comparison needs.
    a.setMap(&model);
    b.setMap(&model);
    a.setDataSupplyUID(0x11);
    b.setDataSupplyUID(0x10);
    QVERIFY(b < a); // 10.0.0.2 before 10.0.0.10, as numbers
    QVERIFY(!(a < b));
    // With both lights on one supply the IP addresses tie, and the DMX address decides, again as a
    // number: 3 before 20.
    b.setDataSupplyUID(0x11);
    a.setProperty("DMX Address", "20");
    b.setProperty("DMX Address", "3");
    QVERIFY(b < a);
    // The port ranks above the DMX address: b still has the lower address but now sorts after a.
    b.setPortNumber(1);
    QVERIFY(a < b);
    // A supply that the map does not hold gives no order in either direction, so the two lights
    // compare as equivalent.
    b.setDataSupplyUID(0x99); // unknown supply
    QVERIFY(!(a < b) && !(b < a));
}

void tst_LightConfig::cloneNeedsMap()
{
    Light light;
    // Without a map there is no copy, so callers have to check the result for null.
    QCOMPARE(light.clone(), nullptr);
    MapModel model;
    light.setMap(&model);
    light.setUID(0x42);
    light.setLedChemistry(2);
    light.setChannel(30);
    light.setProperty("Note", "x");
    // The caller owns the copy, and the smart pointer deletes it even when a check below returns
    // early.
    std::unique_ptr<Light> copy(light.clone());
    QVERIFY(copy);
    QVERIFY(copy->uid() != light.uid());
    // The copy is a fixture in its own right: its fixture UID follows its new UID and not that of
    // the light it came from.
    QCOMPARE(copy->fixtureUID(), copy->uid());
    QCOMPARE(copy->channel(), 30);
    QCOMPARE(copy->getRawChannelCount(), 4);
    QCOMPARE(copy->getProperty("Note"), QStringLiteral("x"));
    // The copy is not attached to the source's map; placing it there is a separate step.
    QCOMPARE(copy->map(), nullptr);
}

void tst_LightConfig::syncCopy()
{
    Light source, target;
    source.setName("Source");
    source.setChannel(12);
    source.setLedChemistry(3);
    source.setProperty("Note", "n");
    source.setAdditionalDataValue("k", "v");
    // UID and fixture code are the target's identity and must survive the copying, while name,
    // channel and chemistry are taken over.
    target.setUID(0x77);
    target.setFixtureCode(9);
    target.setProperty("Old", "o");
    // The spy starts after Old is set, so it counts only the signals sent by the copying itself.
    QSignalSpy property(&target, &Light::updatedLightProperty);
    target.copySyncProperties(&source);
    QCOMPARE(target.uid(), quint64(0x77));
    QCOMPARE(target.fixtureCode(), 9);
    QCOMPARE(target.name(), QStringLiteral("Source"));
    QCOMPARE(target.channel(), 12);
    QCOMPARE(target.getRawChannelCount(), 5);
    // The property table is replaced and not merged, so a property the source lacks disappears.
    QVERIFY(!target.hasProperty("Old"));
    QCOMPARE(target.getProperty("Note"), QStringLiteral("n"));
    QCOMPARE(target.getAdditionalDataValue("k"), QStringLiteral("v"));
    // There is one signal for each property of the source; the removal of Old adds none.
    QCOMPARE(property.count(), source.getPropertiesList().size());
}

QTEST_MAIN(tst_LightConfig)
#include "tst_LightConfig.moc"
