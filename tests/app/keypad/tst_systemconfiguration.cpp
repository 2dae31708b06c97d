/*
 * Checks the settings object of a keypad: its starting values, the limits of its setters, which
 * signals a call raises, and what goes out as JSON. Many setters take a flag that decides about a
 * signal, so the tests count signals with the flag on and off as well as reading the value back.
 * An expected debug message is announced with ignoreMessage() before the call that prints it, and
 * the test fails if the exact text does not appear. Apart from the singleton and per-keypad
 * instances, the objects are local to their test.
 */
#include "SystemConfiguration.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

class tst_SystemConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void instanceIsOne();
    void intSetters_data();
    void intSetters();
    void brightness_data();
    void brightness();
    void brightnessFromTwoThreads();
    void buttonModeSignalsAlways();
    void lockOutSignalsAlways();
    void sceneStates();
    void buttonEnabledStateBadIndex_data();
    void buttonEnabledStateBadIndex();
    void isSceneEnabledOutOfRange();
    void fixtureClass_data();
    void fixtureClass();
    void sameTextEmitsNothing();
    void unicastAddress_data();
    void unicastAddress();
    void jsonData();
    void compactData();
    void properties();
    void ownConfigurations();
};

void tst_SystemConfiguration::initialValues()
{
    // The tables further down rely on these values: a refused call in intSetters() is expected to
    // leave exactly the value listed here.
    SystemConfiguration c;
    QCOMPARE(c.name(), QString());
    QCOMPARE(c.ipAddress(), QString());
    QCOMPARE(c.version(), QStringLiteral("Not Available"));
    QCOMPARE(c.universe(), 0);
    QCOMPARE(c.VexaMode(), 1);
    QCOMPARE(c.lightsPerPort(), 1);
    QCOMPARE(c.numberOfPorts(), 1);
    QCOMPARE(c.brightness(), 0);
    // The value before any mode has been accepted. It is itself outside what the setter takes from
    // callers in these tests, and it also goes out as ui_mode in the JSON.
    QCOMPARE(c.buttonMode(), -1);
    // isSceneEnabled() counts scenes from 0 to 5, whereas the button and check box names count
    // from 1 to 6.
    for (int i = 0; i < 6; ++i)
        QVERIFY(c.isSceneEnabled(i));
    QVERIFY(!c.lockOutCheckBoxState());
    QVERIFY(!c.buzzerState());
    QVERIFY(!c.proximitySensorState());
    QCOMPARE(c.startupButton(), 1);
    QVERIFY(c.nightlightEnabled());
    QCOMPARE(c.nightlightBrightness(), 15);
    QCOMPARE(c.nightlightOnThreshold(), 9);
    QCOMPARE(c.nightlightOffThreshold(), 15);
    QVERIFY(!c.DMXUnicast());
    QCOMPARE(c.DMXUnicastIpAddress(), QString());
    QCOMPARE(c.fixtureClass(), ColorUtils::ProfileGenericRGB);
}

void tst_SystemConfiguration::instanceIsOne()
{
    SystemConfiguration *seen[2] = {nullptr, nullptr};
    // Two threads ask for the instance at about the same time and must get the same object. Each
    // writes its own array element, and join() comes before the comparison, so the array needs no
    // lock.
    std::thread other([&] { seen[1] = SystemConfiguration::Instance(); });
    seen[0] = SystemConfiguration::Instance();
    other.join();
    QVERIFY(seen[0]);
    QCOMPARE(seen[0], seen[1]);
    QCOMPARE(seen[0]->parent(), nullptr);
}

// Setter name, value, stored afterwards, own signal expected, debug message.
void tst_SystemConfiguration::intSetters_data()
{
    // The setter column is a key into the two tables in intSetters(). The rows sit on both sides
    // of each limit, for example 170 and 171 lights or 16 and 17 ports. For a refused value, the
    // stored column holds the default.
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("message");

    QTest::newRow("universe 255") << "universe" << 255 << 255 << "";
    QTest::newRow("universe 256") << "universe" << 256 << 0 << "setUniverse passed bad value:  256";
    QTest::newRow("universe -1") << "universe" << -1 << 0 << "setUniverse passed bad value:  -1";
    QTest::newRow("lights 170") << "lights" << 170 << 170 << "";
    QTest::newRow("lights 171") << "lights" << 171 << 1 << "in setLightsPerPort(): bad value:  171";
    QTest::newRow("ports 0") << "ports" << 0 << 1 << "in setNumberOfPorts(): passed bad value  0";
    QTest::newRow("ports 17") << "ports" << 17 << 1 << "in setNumberOfPorts(): passed bad value  17";
    QTest::newRow("ports 16") << "ports" << 16 << 16 << "";
    QTest::newRow("vexa 2") << "vexa" << 2 << 2 << "";
    QTest::newRow("vexa 3") << "vexa" << 3 << 1 << "in setVexaMode: received  3 , should get 1 or 2 only";
    QTest::newRow("mode 3") << "mode" << 3 << 3 << "";
    QTest::newRow("mode 4") << "mode" << 4 << -1 << "in setButtonMode: received bad value from caller. 4";
    QTest::newRow("startup 7") << "startup" << 7 << 7 << "";
    // Start-up buttons run from 1 to 7. Values outside are refused like the others but without a
    // message, so the message column alone does not tell whether a value was taken.
    QTest::newRow("startup 0") << "startup" << 0 << 1 << "";
    QTest::newRow("startup 8") << "startup" << 8 << 1 << "";
    QTest::newRow("night 0") << "night" << 0 << 0 << "";
    QTest::newRow("night 256") << "night" << 256 << 15 << "setNightLightBrightness received bad value: 256";
    QTest::newRow("on 255") << "on" << 255 << 255 << "";
    QTest::newRow("on -1") << "on" << -1 << 9 << "setNightLightOnThreshold received bad value: -1";
    QTest::newRow("off 300") << "off" << 300 << 15 << "setNightLightOffThreshold received bad value: 300";
    // Accepted but equal to the default: no change is announced, yet the setting counts as held
    // afterwards.
    QTest::newRow("off same") << "off" << 15 << 15 << "";
}

void tst_SystemConfiguration::intSetters()
{
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(QString, message);

    SystemConfiguration c;
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    // Pairs each setter with its getter. The lambdas capture the local configuration by reference,
    // so the table must not outlive it.
    struct Entry
    {
        std::function<void(int)> set;
        std::function<int()> get;
    };
    const QHash<QString, Entry> setters{
        {"universe", {[&](int v) { c.setUniverse(v); }, [&] { return c.universe(); }}},
        {"lights", {[&](int v) { c.setLightsPerPort(v); }, [&] { return c.lightsPerPort(); }}},
        {"ports", {[&](int v) { c.setNumberOfPorts(v); }, [&] { return c.numberOfPorts(); }}},
        {"vexa", {[&](int v) { c.setVexaMode(v); }, [&] { return c.VexaMode(); }}},
        {"mode", {[&](int v) { c.setButtonMode(v); }, [&] { return c.buttonMode(); }}},
        {"startup", {[&](int v) { c.setStartupButton(v); }, [&] { return c.startupButton(); }}},
        {"night", {[&](int v) { c.setNightLightBrightness(v); }, [&] { return c.nightlightBrightness(); }}},
        {"on", {[&](int v) { c.setNightLightOnThreshold(v); }, [&] { return c.nightlightOnThreshold(); }}},
        {"off", {[&](int v) { c.setNightLightOffThreshold(v); }, [&] { return c.nightlightOffThreshold(); }}},
    };
    // Held once a setter took the value, also one equal to the default.
    const QHash<QString, QString> keys{
        {"universe", "universe"},        {"lights", "num_lights"}, {"ports", "num_ports"},
        {"vexa", "vexa_version"},        {"mode", "ui_mode"},      {"startup", "startup_button"},
        {"night", "ambient_nightlight"}, {"on", "ambient_low"},    {"off", "ambient_high"}};
    // This test works because no refused row passes the default value itself; such a row would
    // look as if it had been taken.
    const bool taken = stored == value;
    const int before = setters[setter].get();
    // Rows without a message turn any warning into a failure. Debug output is not covered by that,
    // only warnings.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    else
        QTest::failOnWarning(QRegularExpression(".*"));
    setters[setter].set(value);
    QCOMPARE(setters[setter].get(), stored);
    // configurationChanged follows the stored value and not the call. Universe 255 moves it from 0
    // and signals once; universe 256 is refused and "off same" leaves 15 as it was, so neither
    // signals.
    QCOMPARE(changed.count(), stored != before ? 1 : 0);
    QCOMPARE(c.holds(keys.value(setter)), taken);
}

void tst_SystemConfiguration::brightness_data()
{
    // The two flags select the signals: external raises brightnessChangedExternal and internal
    // raises brightnessChangedInternal, independently of each other. Levels 5 to 255 are accepted.
    // A stored 0 marks a refused row, which is unambiguous because 0 is the starting level and
    // lies below the minimum.
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("external");
    QTest::addColumn<bool>("internal");
    QTest::addColumn<int>("stored");

    QTest::newRow("4 refused") << 4 << true << true << 0;
    QTest::newRow("5") << 5 << true << true << 5;
    QTest::newRow("255") << 255 << true << true << 255;
    QTest::newRow("256 refused") << 256 << true << true << 0;
    QTest::newRow("silent") << 100 << false << false << 100;
    QTest::newRow("slider") << 100 << true << false << 100;
    QTest::newRow("status reply") << 100 << false << true << 100;
}

void tst_SystemConfiguration::brightness()
{
    QFETCH(int, value);
    QFETCH(bool, external);
    QFETCH(bool, internal);
    QFETCH(int, stored);

    SystemConfiguration c;
    QSignalSpy ext(&c, &SystemConfiguration::brightnessChangedExternal);
    QSignalSpy in(&c, &SystemConfiguration::brightnessChangedInternal);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    if (stored == 0)
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("in setBrightness(): passed bad value:  %1").arg(value)));
    c.setBrightness(value, external, internal);
    QCOMPARE(c.brightness(), stored);
    const bool stores = stored != 0;
    QCOMPARE(ext.count(), stores && external ? 1 : 0);
    QCOMPARE(in.count(), stores && internal ? 1 : 0);
    if (ext.count())
        QCOMPARE(ext.first().first().toInt(), value);
    // Brightness has its own two signals and never passes through configurationChanged in this
    // test, whatever the flags.
    QCOMPARE(changed.count(), 0);

    // The same level again announces nothing.
    c.setBrightness(value, true, true);
    QCOMPARE(ext.count(), stores && external ? 1 : 0);
}

void tst_SystemConfiguration::brightnessFromTwoThreads()
{
    SystemConfiguration c;
    // Atomic because the slot runs in whichever thread changed the level, so both threads may
    // increment it at once.
    std::atomic<int> announced{0};
    connect(
        &c, &SystemConfiguration::brightnessChangedExternal, &c, [&](int) { ++announced; }, Qt::DirectConnection);
    // One thread alternates between 5 and 6, the other between 200 and 201. Every call thus asks
    // for a level different from the current one, whichever thread set that last.
    std::thread other([&] {
        for (int i = 0; i < 2000; ++i)
            c.setBrightness(5 + i % 2, true, false);
    });
    for (int i = 0; i < 2000; ++i)
        c.setBrightness(200 + i % 2, true, false);
    other.join();
    const int last = c.brightness();
    // The final level depends on which thread finished last, but it must be one of the four values
    // written and not a mixture.
    QVERIFY(last == 5 || last == 6 || last == 200 || last == 201);
    // There are 4000 calls in all; the test asks for at least half of them to be announced.
    QVERIFY(announced.load() >= 2000);
}

void tst_SystemConfiguration::buttonModeSignalsAlways()
{
    SystemConfiguration c;
    QSignalSpy mode(&c, &SystemConfiguration::buttonModeChanged);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    // The flag governs configurationChanged only: buttonModeChanged is raised by the change from
    // -1 to 2 even with the flag off.
    c.setButtonMode(2, false);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(mode.first().first().toInt(), 2);
    QCOMPARE(changed.count(), 0);
    // The same mode again raises neither signal, despite the flag. Only the real change to 1 below
    // raises both.
    c.setButtonMode(2, true);
    QCOMPARE(mode.count(), 1);
    QCOMPARE(changed.count(), 0);
    c.setButtonMode(1, true);
    QCOMPARE(mode.count(), 2);
    QCOMPARE(changed.count(), 1);
}

void tst_SystemConfiguration::lockOutSignalsAlways()
{
    SystemConfiguration c;
    QSignalSpy lock(&c, &SystemConfiguration::lockOutCheckBoxStateChanged);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    // Same pattern as the button mode: the own signal follows the change from false to true, the
    // flag adds configurationChanged, and repeating the value is silent.
    c.setLockOutCheckBoxState(true, false);
    QCOMPARE(lock.count(), 1);
    QCOMPARE(changed.count(), 0);
    c.setLockOutCheckBoxState(true, true);
    QCOMPARE(lock.count(), 1);
    QCOMPARE(changed.count(), 0);
}

void tst_SystemConfiguration::sceneStates()
{
    SystemConfiguration c;
    QSignalSpy scene(&c, &SystemConfiguration::sceneCheckBoxStateChanged);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);

    // Unchanged with the flag on: only configurationChanged.
    c.setScene3CheckBoxState(true, true);
    QCOMPARE(scene.count(), 0);
    QCOMPARE(changed.count(), 1);

    // Changed with the flag off: the own signal, no configurationChanged.
    c.setScene6CheckBoxState(false, false);
    QCOMPARE(scene.count(), 1);
    QCOMPARE(scene.last().at(0).toBool(), false);
    // The signal carries the index counted from 0, so scene 6 arrives as 5.
    QCOMPARE(scene.last().at(1).toInt(), 5);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!c.isSceneEnabled(5));
    QVERIFY(!c.scene6CheckBoxState());

    // setButtonEnabledState() counts buttons from 1, so button 1 is reported as index 0 and read
    // back with isSceneEnabled(0).
    c.setButtonEnabledState(1, false, true);
    QCOMPARE(scene.last().at(1).toInt(), 0);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!c.isSceneEnabled(0));
    // Indexes 0 and 5 were switched off above; the four in between must be untouched.
    for (int i = 1; i < 5; ++i)
        QVERIFY(c.isSceneEnabled(i));
}

void tst_SystemConfiguration::buttonEnabledStateBadIndex_data()
{
    QTest::addColumn<int>("index");
    // Buttons are numbered 1 to 6, so 0 and 7 are the nearest values outside. 0 is also what a
    // caller would pass by mistaking the number for an index.
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
}

void tst_SystemConfiguration::buttonEnabledStateBadIndex()
{
    QFETCH(int, index);
    SystemConfiguration c;
    QSignalSpy scene(&c, &SystemConfiguration::sceneCheckBoxStateChanged);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    QTest::ignoreMessage(
        QtDebugMsg,
        qPrintable(QStringLiteral("in setButtonEnabledState: received bad buttonIndex from caller. %1").arg(index)));
    // The flag is on, and sceneStates() shows that an unchanged scene state can still raise
    // configurationChanged. No signal at all therefore means that the call was dropped early.
    c.setButtonEnabledState(index, true, true);
    QCOMPARE(scene.count(), 0);
    QCOMPARE(changed.count(), 0);
}

void tst_SystemConfiguration::isSceneEnabledOutOfRange()
{
    SystemConfiguration c;
    // The message names the scene counted from 1, one more than the index asked for: index 6 is
    // printed as 7 and index -1 as 0. Both answers are false.
    QTest::ignoreMessage(QtDebugMsg, "warning: system config asked if scene  7  is enabled.");
    QVERIFY(!c.isSceneEnabled(6));
    QTest::ignoreMessage(QtDebugMsg, "warning: system config asked if scene  0  is enabled.");
    QVERIFY(!c.isSceneEnabled(-1));
}

void tst_SystemConfiguration::fixtureClass_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("announced");

    // 54 is the highest profile accepted. Unlike the integer setters, a value out of range does
    // not leave the old one in place but resets it to 0. Starting from 3, that is a change and is
    // announced; starting from 0, it is not.
    QTest::newRow("54") << 0 << 54 << 54 << 1;
    QTest::newRow("55 from 0") << 0 << 55 << 0 << 0;
    QTest::newRow("55 from 3") << 3 << 55 << 0 << 1;
    QTest::newRow("-1 from 3") << 3 << -1 << 0 << 1;
}

void tst_SystemConfiguration::fixtureClass()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(int, announced);

    SystemConfiguration c;
    // Sets the starting value before the spy is attached, so the count covers the second call
    // alone.
    c.setFixtureClass(static_cast<ColorUtils::TintlockProfileID>(start), false);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    // The fallback to 0 has to happen without a warning.
    QTest::failOnWarning(QRegularExpression(".*"));
    c.setFixtureClass(static_cast<ColorUtils::TintlockProfileID>(value));
    QCOMPARE(int(c.fixtureClass()), stored);
    QCOMPARE(changed.count(), announced);
}

void tst_SystemConfiguration::sameTextEmitsNothing()
{
    SystemConfiguration c;
    c.setName(QStringLiteral("Hall"));
    QSignalSpy name(&c, &SystemConfiguration::nameChanged);
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    c.setName(QStringLiteral("Hall"));
    QCOMPARE(name.count(), 0);
    QCOMPARE(changed.count(), 0);

    c.setIpAddress(QStringLiteral("10.0.0.5"));
    QSignalSpy ip(&c, &SystemConfiguration::ipAddressChanged);
    c.setIpAddress(QStringLiteral("10.0.0.5"));
    QCOMPARE(ip.count(), 0);
    // With the flag off the new address is stored, as the last check shows, but ipAddressChanged
    // is not raised.
    c.setIpAddress(QStringLiteral("10.0.0.6"), false);
    QCOMPARE(ip.count(), 0);
    QCOMPARE(c.ipAddress(), QStringLiteral("10.0.0.6"));

    // Discards whatever the address calls may have added, so that the count below belongs to
    // setVersion() alone.
    changed.clear();
    c.setVersion(QStringLiteral("1.2.3"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(c.version(), QStringLiteral("1.2.3"));
}

void tst_SystemConfiguration::unicastAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("back");

    // The first octet is the lowest byte: 192 + 168 * 256 + 1 * 65536 + 20 * 16777216 = 335653056.
    // The result is a signed 32-bit number, so a last octet of 128 or more makes it negative: 10 +
    // 200 * 16777216 = 3355443210, less 4294967296, is -939524086.
    QTest::newRow("192.168.1.20") << "192.168.1.20" << 335653056 << "192.168.1.20";
    QTest::newRow("10.0.0.200") << "10.0.0.200" << -939524086 << "10.0.0.200";
    QTest::newRow("zero") << "0.0.0.0" << 0 << "0.0.0.0";
    // Text that is not four plain octets from 0 to 255 becomes 0, which reads back as 0.0.0.0. The
    // caller cannot tell it from a real zero address. Host names are not looked up, and a signed
    // octet such as +1 is refused although it would parse as a number.
    QTest::newRow("empty") << "" << 0 << "0.0.0.0";
    QTest::newRow("three octets") << "10.0.1" << 0 << "0.0.0.0";
    QTest::newRow("octet 256") << "10.0.0.256" << 0 << "0.0.0.0";
    QTest::newRow("sign") << "10.0.+1.2" << 0 << "0.0.0.0";
    QTest::newRow("name") << "keypad.local" << 0 << "0.0.0.0";
    QTest::newRow("all ones") << "255.255.255.255" << -1 << "255.255.255.255";
}

void tst_SystemConfiguration::unicastAddress()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, back);
    QCOMPARE(SystemConfiguration::unicastAddressToInt(text), number);
    QCOMPARE(SystemConfiguration::unicastAddressFromInt(number), back);
}

void tst_SystemConfiguration::jsonData()
{
    SystemConfiguration c;
    c.setName(QStringLiteral("Foyer"));
    c.setIpAddress(QStringLiteral("198.51.100.7"));
    c.setUniverse(12);
    c.setVexaMode(2);
    c.setNumberOfPorts(4);
    c.setLightsPerPort(30);
    c.setButtonMode(3);
    c.setFixtureClass(ColorUtils::ProfileGenericRGBW);
    c.setLockOutCheckBoxState(true);

    QJsonObject off = c.JsonData(false);
    // QJsonObject returns its keys sorted, so the list is compared in alphabetical order. Without
    // the flag there is no ip, and dmx_unicast_ip is absent as long as unicast is off.
    QCOMPARE(off.keys(),
             QStringList({"dmx_unicast", "id_string", "lock_out", "num_lights", "num_ports", "tintlock_profile",
                          "ui_mode", "universe", "vexa_version"}));
    QCOMPARE(off.value("id_string").toString(), QStringLiteral("Foyer"));
    QCOMPARE(off.value("universe").toInt(), 12);
    QCOMPARE(off.value("vexa_version").toInt(), 2);
    QCOMPARE(off.value("num_ports").toInt(), 4);
    QCOMPARE(off.value("num_lights").toInt(), 30);
    QCOMPARE(off.value("ui_mode").toInt(), 3);
    // The profile goes out as the number of its enum value; ProfileGenericRGBW is 3.
    QCOMPARE(off.value("tintlock_profile").toInt(), 3);
    QCOMPARE(off.value("lock_out"), QJsonValue(true));
    QCOMPARE(off.value("dmx_unicast"), QJsonValue(false));

    QCOMPARE(c.JsonData(true).value("ip").toString(), QStringLiteral("198.51.100.7"));

    c.setDMXUnicast(true);
    // Unicast is on but no address has been set, so 0 is written. The message is printed on each
    // such call to JsonData() and has to be announced anew before the next one.
    QTest::ignoreMessage(QtDebugMsg, "Saving Unicast address as:  0");
    QCOMPARE(c.JsonData(false).value("dmx_unicast_ip"), QJsonValue(0));
    c.setDMXUnicastIpAddress(QStringLiteral("10.0.0.200"));
    QTest::ignoreMessage(QtDebugMsg, "Saving Unicast address as:  -939524086");
    QCOMPARE(c.JsonData(false).value("dmx_unicast_ip"), QJsonValue(-939524086));
}

void tst_SystemConfiguration::compactData()
{
    SystemConfiguration c;
    c.setName(QStringLiteral("Süd"));
    // The list has a single element holding the whole object as compact JSON. The umlaut must come
    // through as it is and not as an escape sequence.
    const QStringList list = c.data(false, false);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first(),
             QStringLiteral("{\"dmx_unicast\":false,\"id_string\":\"Süd\",\"lock_out\":false,\"num_lights\":1,"
                            "\"num_ports\":1,\"tintlock_profile\":0,\"ui_mode\":-1,\"universe\":0,"
                            "\"vexa_version\":1}"));
}

void tst_SystemConfiguration::properties()
{
    SystemConfiguration c;
    const QMetaObject *meta = c.metaObject();
    QStringList names;
    // Starting at propertyOffset() skips what QObject itself declares, such as objectName. The
    // names come in declaration order, so adding, renaming or moving a property in the class
    // requires the list below to follow.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QString::fromLatin1(meta->property(i).name());
    QCOMPARE(names,
             QStringList({"name",
                          "ipAddress",
                          "VexaMode",
                          "lightsPerPort",
                          "numberOfPorts",
                          "version",
                          "lockOutCheckBoxState",
                          "scene1CheckBoxState",
                          "scene2CheckBoxState",
                          "scene3CheckBoxState",
                          "scene4CheckBoxState",
                          "scene5CheckBoxState",
                          "scene6CheckBoxState",
                          "buttonMode",
                          "buzzerState",
                          "proximitySensorState",
                          "nightlightEnabled",
                          "nightlightBrightness",
                          "nightlightOnThreshold",
                          "nightlightOffThreshold"}));

    // Writing a property notifies like the setter.
    QSignalSpy changed(&c, &SystemConfiguration::configurationChanged);
    // setProperty() returns true only for a declared property that took the value. A misspelt name
    // would merely create a dynamic property and return false.
    QVERIFY(c.setProperty("numberOfPorts", 8));
    QCOMPARE(c.numberOfPorts(), 8);
    QCOMPARE(changed.count(), 1);
    QVERIFY(c.setProperty("scene2CheckBoxState", false));
    QVERIFY(!c.isSceneEnabled(1));
}

// Each keypad's configuration is its own, and holds only what was set for
// it; the one the program works with follows a keypad in what it holds.
void tst_SystemConfiguration::ownConfigurations()
{
    // Configurations are looked up by address: the same address gives the same object again, and a
    // different one gives a separate object. The address is already filled in, but it does not
    // count as a held setting, so heldJson() starts empty.
    SystemConfiguration *a = SystemConfiguration::ofKeypad(QStringLiteral("10.9.0.1"));
    SystemConfiguration *b = SystemConfiguration::ofKeypad(QStringLiteral("10.9.0.2"));
    QVERIFY(a != b && a != SystemConfiguration::Instance());
    QCOMPARE(SystemConfiguration::ofKeypad(QStringLiteral("10.9.0.1")), a);
    QCOMPARE(a->ipAddress(), QStringLiteral("10.9.0.1"));
    QCOMPARE(a->heldJson(), QJsonObject());

    // Changes made to one keypad must not show in the other, neither as values nor as held keys.
    // Button 3 is held under the key button3 and read as scene index 2.
    a->setLightsPerPort(24, false);
    a->setButtonEnabledState(3, false, false);
    a->setDMXUnicastIpAddress(QStringLiteral("10.1.0.7"), false);
    a->setLightsPerPort(0, false); // refused: stays 24
    QCOMPARE(b->lightsPerPort(), 1);
    QVERIFY(!b->holds(QStringLiteral("num_lights")) && !b->holds(QStringLiteral("button3")));
    QVERIFY(b->isSceneEnabled(2));
    QVERIFY(a->holds(QStringLiteral("button3")) && !a->holds(QStringLiteral("button4")));
    // No unicast address without the mode it belongs to.
    QCOMPARE(a->heldJson(), (QJsonObject{{"num_lights", 24}}));

    SystemConfiguration working;
    // Gives the working object one setting that the keypad does not hold and one that it does, so
    // that follow() has to treat them differently.
    working.setButtonMode(3, false);
    working.setLightsPerPort(99, false);
    QSignalSpy changed(&working, &SystemConfiguration::configurationChanged);
    QSignalSpy scenes(&working, &SystemConfiguration::sceneCheckBoxStateChanged);
    working.follow(*a);
    QCOMPARE(working.ipAddress(), QStringLiteral("10.9.0.1"));
    // The 99 is replaced by the keypad's 24, since num_lights is held there.
    QCOMPARE(working.lightsPerPort(), 24);
    QCOMPARE(working.buttonMode(), 3); // a says none
    // The mode keeps its value of 3 but no longer counts as held, because what is held now mirrors
    // the keypad.
    QVERIFY(!working.holds(QStringLiteral("ui_mode")));
    QVERIFY(!working.isSceneEnabled(2) && working.isSceneEnabled(3));
    // Just one scene differs, index 2, so one scene signal is raised. configurationChanged stays
    // silent throughout follow().
    QCOMPARE(scenes.count(), 1);
    QCOMPARE(changed.count(), 0);
}

// Signals, threads and timers need no window system here, so a QCoreApplication is sufficient.
QTEST_GUILESS_MAIN(tst_SystemConfiguration)
#include "tst_systemconfiguration.moc"
