// The add-devices window: its model lists, the serial and address-range
// rules in both modes, emptying the form, and the supplies and fixtures it
// creates.
#include "AddDevicesWindow.h"
#include "AddressingTestKit.h"
#include "CsvTestKit.h"
#include "DataSupply.h"
#include "Light.h"
#include "MapModel.h"
#include "dictionary/DeviceDictionary.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace CsvTestKit;

// Drives the add-devices form by its widgets' object names, with real key clicks, and checks what
// it shows, what it signals and what it puts in the model. Each test, and each data row, gets a
// fresh model, window and signal spy from init(), and cleanup() takes them down. A test picks a
// mode first, through supplyMode() or fixtureMode(), since that fills the type list; then it fills
// in fields and presses Add through handleAddButtonClicked(). Add empties the form, so a second
// round in the same test starts by choosing a mode again.
class tst_AddDevicesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typeLists();
    void addressRange_data();
    void addressRange();
    void countChangeRechecksRange();
    void refusedKeystroke();
    void serialField_data();
    void serialField();
    void typeChoiceFillsSerialAndName();
    void modeRows();
    void clearEmptiesForm();
    void setDataTwiceListsTwice();
    void createsSupplies();
    void createsFixtures_data();
    void createsFixtures();
    void chemistryFromChannelCount_data();
    void chemistryFromChannelCount();
    void fixturePositions();
    void chemistryFromDictionary();
    void refusedObjectsAreNotRecorded();
    void styleSheetRules();

private:
    // Finds a child by object name and type, and gives null when no child matches both. The
    // callers use the result unchecked, so renaming a widget in the form means renaming it here
    // too. T may be a base class: modeRows() asks for rows as plain QWidget.
    template<typename T>
    T *field(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    void typeAddress(const QString &text);
    void typeSerial(const QString &text);
    void supplyMode();
    void fixtureMode();
    // Reads the copy in m_enable, not the live spy: the last signal's first argument, or false
    // when the copy is empty. After a change made by other means than typeAddress(), copy the spy
    // again before calling this.
    bool addEnabled() const { return !m_enable.isEmpty() && m_enable.last().first().toBool(); }

    MapModel *m_model = nullptr;
    DataSupply *m_supply = nullptr;
    AddDevicesWindow *m_window = nullptr;
    // Made after the window, so signals from its constructor are not in it; addressRange() counts
    // on finding exactly one after setData().
    QSignalSpy *m_enableSpy = nullptr;
    // A snapshot of the spy's records, taken by typeAddress() and by countChangeRechecksRange().
    QList<QList<QVariant>> m_enable;
    NetworkInfo m_info{QStringLiteral("eth-test"), QStringLiteral("255.255.255.0"), QStringLiteral("10.0.0.1")};
};

void tst_AddDevicesWindow::initTestCase()
{
    AddressingTestKit::useFixedFont();
}

void tst_AddDevicesWindow::init()
{
    m_model = new MapModel;
    m_supply = addSupply(*m_model, 0x5001, "10.0.0.6", 0x00150001, "Existing");
    m_supply->setNetworkAdapterName(QStringLiteral("eth-test"));
    DataSupply *other = addSupply(*m_model, 0x5002, "10.0.0.20", 0x00150002, "Other adapter");
    other->setNetworkAdapterName(QStringLiteral("eth-other"));
    m_window = new AddDevicesWindow(m_model);
    m_enableSpy = new QSignalSpy(m_window, &AddDevicesWindow::signalEnableAddButton);
}

// The spy goes before the window it watches, and the window before the model it was given. One
// test object serves all the tests, so the snapshot must be emptied too, or addEnabled() could
// answer from the test before.
void tst_AddDevicesWindow::cleanup()
{
    delete m_enableSpy;
    delete m_window;
    delete m_model;
    m_enable.clear();
}

// A null supply is what selects supply mode; the adapter then provides the network the addresses
// are checked against.
void tst_AddDevicesWindow::supplyMode()
{
    m_window->setData(m_info, nullptr);
}

// A supply as second argument selects fixture mode, and the fixtures created are attached to that
// supply. The adapter plays no part, so an empty one will do.
void tst_AddDevicesWindow::fixtureMode()
{
    m_window->setData(NetworkInfo(), m_supply);
}

// Types key by key, so the field's checks run on each partial address as they do for a user,
// unlike setText() with the whole text. The snapshot comes last, so that its last entry judges the
// complete address.
void tst_AddDevicesWindow::typeAddress(const QString &text)
{
    auto *edit = field<QLineEdit>("inputIPAddress");
    edit->clear();
    QTest::keyClicks(edit, text);
    m_enable = *m_enableSpy;
}

// The serial field is disabled while the type choice is active and would take no keys, so the
// radio button has to be set first. Clearing removes the serial that the chosen type filled in.
// This leaves m_enable as it was.
void tst_AddDevicesWindow::typeSerial(const QString &text)
{
    field<QRadioButton>("serialRadioButton")->setChecked(true);
    auto *edit = field<QLineEdit>("inputSerial");
    edit->clear();
    QTest::keyClicks(edit, text);
}

void tst_AddDevicesWindow::typeLists()
{
    const QStringList supplies = m_window->supplyTypeList();
    const QStringList fixtures = m_window->fixtureTypeList();
    QVERIFY(!supplies.isEmpty());
    QVERIFY(supplies.contains(QStringLiteral("PDS-150e")));
    QVERIFY(supplies.contains(QStringLiteral("Keystra U-Tone Keypad")));
    QVERIFY(supplies.contains(QStringLiteral("Veilpanel")));
    // Models with "Node" in their name belong to the fixtures, such as the RVR Linear Node below,
    // and may not be offered as supplies.
    for (const QString &name : supplies)
        QVERIFY2(!name.contains(QLatin1String("Node")), qPrintable(name));
    QVERIFY(!supplies.contains(QStringLiteral("Lumatrace 12 RGB")));
    QVERIFY(fixtures.contains(QStringLiteral("Lumatrace 12 RGB")));
    QVERIFY(fixtures.contains(QStringLiteral("Arclight RDM Wash")));
    QVERIFY(fixtures.contains(QStringLiteral("RVR Linear Node")));
    QVERIFY(fixtures.contains(QStringLiteral("KPL Driver 40W")));
    QCOMPARE(fixtures.count(QStringLiteral("Arclight RDM Wash")), 1);
    QVERIFY(!fixtures.contains(QStringLiteral("PDS-150e")));
    // Case-sensitive order.
    QStringList sorted = supplies;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(supplies, sorted);
    sorted = fixtures;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(fixtures, sorted);
    // Shows what the sorts above rest on: QString's operator< compares character codes, so "Z"
    // (0x5A) comes before "a" (0x61) and names in capitals precede those in small letters.
    QVERIFY(QStringLiteral("Zeta") < QStringLiteral("alpha"));
}

void tst_AddDevicesWindow::addressRange_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("range of 1 below a used address") << "10.0.0.5" << 1 << true;
    QTest::newRow("range of 3 over 10.0.0.6") << "10.0.0.5" << 3 << false;
    QTest::newRow("range ending below it") << "10.0.0.3" << 3 << true;
    QTest::newRow("adapter's own address inside") << "10.0.0.0" << 2 << false;
    QTest::newRow("a supply on another adapter") << "10.0.0.20" << 1 << true;
    QTest::newRow("leading zeros") << "010.000.000.007" << 1 << true;
    QTest::newRow("loopback") << "127.0.0.1" << 1 << false;
    QTest::newRow("multicast") << "224.0.0.1" << 1 << false;
    QTest::newRow("broadcast") << "255.255.255.255" << 1 << false;
    QTest::newRow("incomplete") << "10.0.0" << 1 << false;
    QTest::newRow("range running into loopback") << "126.255.255.254" << 3 << false;
    QTest::newRow("range up to the loopback net") << "126.255.255.254" << 2 << true;
    QTest::newRow("range running past the last address") << "223.255.255.255" << 1 << true;
}

void tst_AddDevicesWindow::addressRange()
{
    QFETCH(QString, address);
    QFETCH(int, count);
    QFETCH(bool, enabled);
    supplyMode();
    // Choosing supply mode sends one signal, with false: Add starts off, as the form has no
    // address yet.
    QCOMPARE(m_enableSpy->size(), 1);
    QCOMPARE(m_enableSpy->first().first().toBool(), false);
    // The count goes in before the address, so the last signal from typing already judges the
    // whole range.
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(count);
    typeAddress(address);
    // An address that keeps Add off still stays in the field as typed; leading zeros are not
    // dropped either.
    QCOMPARE(field<QLineEdit>("inputIPAddress")->text(), address);
    QCOMPARE(addEnabled(), enabled);
}

void tst_AddDevicesWindow::countChangeRechecksRange()
{
    supplyMode();
    typeAddress(QStringLiteral("10.0.0.5"));
    QVERIFY(addEnabled());
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(3);
    m_enable = *m_enableSpy;
    QVERIFY(!addEnabled());
    QCOMPARE(field<QLineEdit>("inputIPAddress")->text(), QStringLiteral("10.0.0.5"));
    // In fixture mode the window leaves Add to its host.
    m_window->clear();
    fixtureMode();
    // Counted after the mode is set, since clearing and filling the form may signal by themselves;
    // from here on a changed count must add nothing.
    const qsizetype before = m_enableSpy->size();
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(7);
    QCOMPARE(m_enableSpy->size(), before);
}

void tst_AddDevicesWindow::refusedKeystroke()
{
    supplyMode();
    typeAddress(QStringLiteral("10.0.0.256"));
    QCOMPARE(field<QLineEdit>("inputIPAddress")->text(), QStringLiteral("10.0.0.25"));
}

// Three outcomes. A serial of a model the mode offers stays and selects that model. A serial of
// the other mode's models empties the field and gives 0, with the type unchanged. Text that
// matches no model stays as typed and keeps the type: its number is used if it is hexadecimal, as
// with abc123, and is 0 if not, as with xyz. Colons and blanks stay visible but do not count, so
// "00:1A:2B " gives 0x1a2b.
void tst_AddDevicesWindow::serialField_data()
{
    QTest::addColumn<bool>("fixtures");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("name");
    QTest::newRow("colons and a blank") << false << "00:1A:2B " << "00:1A:2B " << quint64(0x1a2b) << "PDS-150e";
    QTest::newRow("a supply model") << false << "5a5101000007" << "5a5101000007" << quint64(0x5A5101000007ULL)
                                    << "PDS-150e";
    QTest::newRow("fixture serial in supply mode") << false << "00120001" << "" << quint64(0) << "PDS-150e";
    QTest::newRow("RVR in supply mode") << false << "5A5107000001" << "" << quint64(0) << "PDS-150e";
    QTest::newRow("RVR in fixture mode") << true << "5A5107000001" << "" << quint64(0) << "Arclight RDM Wash";
    QTest::newRow("supply serial in fixture mode") << true << "00150003" << "" << quint64(0) << "Arclight RDM Wash";
    QTest::newRow("fixture serial in fixture mode") << true << "00120004" << "00120004" << quint64(0x00120004)
                                                    << "Lumatrace 12 RGB";
    QTest::newRow("no model holds it") << false << "abc123" << "abc123" << quint64(0xabc123) << "PDS-150e";
    QTest::newRow("not hexadecimal") << false << "xyz" << "xyz" << quint64(0) << "PDS-150e";
}

void tst_AddDevicesWindow::serialField()
{
    QFETCH(bool, fixtures);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(quint64, serial);
    QFETCH(QString, name);
    fixtures ? fixtureMode() : supplyMode();
    auto *combo = field<QComboBox>("typeComboBox");
    // A known starting type lets the rows tell a kept type from a changed one: 00120004 must move
    // it from Arclight RDM Wash to Lumatrace 12 RGB, while a refused serial must leave it.
    combo->setCurrentText(fixtures ? QStringLiteral("Arclight RDM Wash") : QStringLiteral("PDS-150e"));
    field<QRadioButton>("serialRadioButton")->setChecked(true);
    auto *serialEdit = field<QLineEdit>("inputSerial");
    QVERIFY(serialEdit->isEnabled());
    QVERIFY(!combo->isEnabled());
    serialEdit->clear();
    QTest::keyClicks(serialEdit, typed);
    QCOMPARE(serialEdit->text(), shown);
    QCOMPARE(m_window->serialNumber(), serial);
    QCOMPARE(combo->currentText(), name);
    // The device name row is hidden in fixture mode (see modeRows), so the name is compared in
    // supply mode alone.
    if (!fixtures)
        QCOMPARE(field<QLineEdit>("inputName")->text(), name);
}

void tst_AddDevicesWindow::typeChoiceFillsSerialAndName()
{
    supplyMode();
    auto *combo = field<QComboBox>("typeComboBox");
    QCOMPARE(combo->count(), m_window->supplyTypeList().size());
    QCOMPARE(combo->currentText(), m_window->supplyTypeList().first());
    combo->setCurrentText(QStringLiteral("Lumatrace Flex"));
    combo->setCurrentText(QStringLiteral("PDS-150e"));
    const quint64 base = DeviceDictionary::getInstance()->getBaseSerialNumberForDevice(QStringLiteral("PDS-150e"));
    // Either of two base serials is accepted for this model; the checks below compare with
    // whichever the dictionary returned.
    QVERIFY(base == 0x00150000 || base == 0x5A5101000000ULL);
    QCOMPARE(m_window->serialNumber(), base);
    // The field shows plain lower-case hexadecimal without prefix or leading zeros: 0x00150000
    // appears as "150000".
    QCOMPARE(field<QLineEdit>("inputSerial")->text(), QString::number(base, 16));
    QCOMPARE(field<QLineEdit>("inputName")->text(), QStringLiteral("PDS-150e"));
    QVERIFY(combo->isEnabled());
    QVERIFY(!field<QLineEdit>("inputSerial")->isEnabled());
}

void tst_AddDevicesWindow::modeRows()
{
    supplyMode();
    // The window is never shown in this test, so isVisible() would be false for every row.
    // isHidden() tells whether the row itself was hidden.
    for (const char *row : {"ipAddressWidget", "deviceNameWidget", "portWidget"})
        QVERIFY2(!field<QWidget>(row)->isHidden(), row);
    for (const char *row : {"portFixtureWidget", "DMXWidget", "channelNumberWidget"})
        QVERIFY2(field<QWidget>(row)->isHidden(), row);
    QCOMPARE(field<QLabel>("secondaryText")->text(),
             QStringLiteral("Serial Number and IP Address are incremented for multiple devices"));
    QCOMPARE(field<QLineEdit>("inputIPAddress")->placeholderText(), QStringLiteral("0.0.0.0"));
    // Setting the second mode without this would add the fixture types behind the supply types
    // still in the list.
    m_window->clear();
    fixtureMode();
    QVERIFY(m_window->isFixtureMode());
    for (const char *row : {"ipAddressWidget", "deviceNameWidget", "portWidget"})
        QVERIFY2(field<QWidget>(row)->isHidden(), row);
    for (const char *row : {"portFixtureWidget", "DMXWidget"})
        QVERIFY2(!field<QWidget>(row)->isHidden(), row);
    QCOMPARE(field<QLabel>("secondaryText")->text(),
             QStringLiteral("Serial Number and DMX Address are incremented for multiple devices"));
    // Models with LED chemistries hide the channel row; an unknown serial shows it.
    QCOMPARE(field<QComboBox>("typeComboBox")->currentText(), m_window->fixtureTypeList().first());
    field<QComboBox>("typeComboBox")->setCurrentText(QStringLiteral("Lumatrace 12 RGB"));
    QVERIFY(field<QWidget>("channelNumberWidget")->isHidden());
    typeSerial(QStringLiteral("abc123"));
    QVERIFY(!field<QWidget>("channelNumberWidget")->isHidden());
}

// Moves the fields off their defaults first, so that each reset can be seen. The defaults are 1
// for the spin boxes, but 3 for the channel count. Typing a serial also switches from type to
// serial choice, and clear() has to switch that back along with the enabled state of both inputs.
void tst_AddDevicesWindow::clearEmptiesForm()
{
    supplyMode();
    typeSerial(QStringLiteral("00150009"));
    typeAddress(QStringLiteral("10.0.0.30"));
    field<QSpinBox>("spinBoxPorts")->setValue(4);
    field<QSpinBox>("fixtureSpinBoxPorts")->setValue(3);
    field<QSpinBox>("inputDmx")->setValue(100);
    field<QSpinBox>("numberOfChannelsSpinBox")->setValue(5);
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(9);
    m_window->clear();
    for (const char *edit : {"inputSerial", "inputName", "inputIPAddress"})
        QVERIFY2(field<QLineEdit>(edit)->text().isEmpty(), edit);
    QCOMPARE(field<QSpinBox>("spinBoxPorts")->value(), 1);
    QCOMPARE(field<QSpinBox>("fixtureSpinBoxPorts")->value(), 1);
    QCOMPARE(field<QSpinBox>("inputDmx")->value(), 1);
    QCOMPARE(field<QSpinBox>("numberOfChannelsSpinBox")->value(), 3);
    QCOMPARE(field<QSpinBox>("spinBoxNumberOfDevices")->value(), 1);
    QCOMPARE(field<QComboBox>("typeComboBox")->count(), 0);
    QVERIFY(field<QRadioButton>("typeRadioButton")->isChecked());
    QVERIFY(field<QComboBox>("typeComboBox")->isEnabled());
    QVERIFY(!field<QLineEdit>("inputSerial")->isEnabled());
    QCOMPARE(m_window->serialNumber(), quint64(0));
    QVERIFY(!m_window->isFixtureMode());
}

// setData() appends to the type list and does not empty it, so a host that reuses the window has
// to call clear() between two calls, unless Add has already emptied the form.
void tst_AddDevicesWindow::setDataTwiceListsTwice()
{
    supplyMode();
    supplyMode();
    QCOMPARE(field<QComboBox>("typeComboBox")->count(), 2 * m_window->supplyTypeList().size());
}

void tst_AddDevicesWindow::createsSupplies()
{
    QSignalSpy added(m_model, &MapModel::newDataSupply);
    supplyMode();
    typeSerial(QStringLiteral("150010"));
    // Set after the serial, because a serial that selects a model writes that model's name into
    // this field.
    field<QLineEdit>("inputName")->setText(QStringLiteral("Hall"));
    field<QSpinBox>("spinBoxPorts")->setValue(4);
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(3);
    typeAddress(QStringLiteral("10.0.0.7"));
    QVERIFY(addEnabled());
    m_window->handleAddButtonClicked();
    QCOMPARE(added.size(), 3);
    for (int i = 0; i < 3; ++i) {
        DataSupply *supply = m_model->getDataSupply(0x150010 + quint64(i));
        QVERIFY(supply);
        QCOMPARE(supply->getSerialNumber(), 0x150010 + quint64(i));
        QCOMPARE(supply->type(), DATASUPPLY_VEXA_IP);
        QCOMPARE(supply->getIPAddress(), QStringLiteral("10.0.0.%1").arg(7 + i));
        QCOMPARE(supply->name(), QStringLiteral("Hall"));
        QCOMPARE(supply->getDeviceFamily(), QStringLiteral("PDS-150e"));
        QCOMPARE(supply->getNetworkAdapterName(), QStringLiteral("eth-test"));
        QCOMPARE(supply->getPortCount(), quint8(4));
        // The index counts ports from 0, the port numbers from 1.
        for (int p = 0; p < 4; ++p)
            QCOMPARE(supply->getPortNumber(p), quint8(p + 1));
        const QList<QString> properties = supply->getPropertiesList();
        QVERIFY(properties.size() > 5);
        // No device has been read yet, so each property holds the placeholder "--", except the
        // personality, which the model's name fills.
        for (const QString &name : properties) {
            if (name.compare(QLatin1String("Personality"), Qt::CaseInsensitive) == 0)
                QCOMPARE(supply->getProperty(name), QStringLiteral("PDS-150e"));
            else
                QCOMPARE(supply->getProperty(name), QStringLiteral("--"));
        }
    }
    // Add ends with an emptied form.
    QCOMPARE(field<QComboBox>("typeComboBox")->count(), 0);
    QCOMPARE(m_window->serialNumber(), quint64(0));
}

// Device i gets the start address plus i times the channel count: 1, 1 + 4 = 5, 5 + 4 = 9. The sum
// is not wrapped or capped at 512, the end of a DMX universe: 510 + 5 stays 515.
void tst_AddDevicesWindow::createsFixtures_data()
{
    QTest::addColumn<int>("dmx");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("DMX 1, 4 channels, 3 devices, port 2") << 1 << 4 << 3 << 2 << QStringList{"1", "5", "9"};
    QTest::newRow("DMX 510, 5 channels, 2 devices") << 510 << 5 << 2 << 1 << QStringList{"510", "515"};
    QTest::newRow("3 channels, port 16") << 20 << 3 << 2 << 16 << QStringList{"20", "23"};
}

void tst_AddDevicesWindow::createsFixtures()
{
    QFETCH(int, dmx);
    QFETCH(int, channels);
    QFETCH(int, count);
    QFETCH(int, port);
    QFETCH(QStringList, addresses);
    fixtureMode();
    typeSerial(QStringLiteral("00120100"));
    field<QLineEdit>("inputName")->setText(QStringLiteral("Strip"));
    field<QSpinBox>("inputDmx")->setValue(dmx);
    field<QSpinBox>("numberOfChannelsSpinBox")->setValue(channels);
    field<QSpinBox>("fixtureSpinBoxPorts")->setValue(port);
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(count);
    QSignalSpy added(m_model, &MapModel::newLight);
    m_window->handleAddButtonClicked();
    QCOMPARE(added.size(), count);
    for (int i = 0; i < count; ++i) {
        const quint64 serial = 0x00120100 + quint64(i);
        Light *light = m_model->getLight(serial);
        QVERIFY(light);
        QCOMPARE(light->serialNumber(), serial);
        QCOMPARE(light->name(), QStringLiteral("Strip"));
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), addresses.at(i));
        // The form counts ports from 1, the light from 0: port 2 is stored as 1 and port 16 as 15.
        QCOMPARE(int(light->portNumber()), port - 1);
        QCOMPARE(light->getResolution(), 1u);
        // The link is kept on both sides: the light holds its supply's uid, and the supply lists
        // the light.
        QCOMPARE(light->DataSupplyUID(), m_supply->uid());
        QVERIFY(m_supply->getLights().contains(serial));
        // The three properties left out are those the form itself can fill; the others stay at the
        // placeholder until a device is read.
        for (const QString &name : light->getPropertiesList()) {
            if (name != QLatin1String("DMX Address") && name != QLatin1String("Resolution")
                && name != QLatin1String("LED Chemistry"))
                QCOMPARE(light->getProperty(name), QStringLiteral("--"));
        }
    }
}

void tst_AddDevicesWindow::chemistryFromChannelCount_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("chemistry");
    QTest::newRow("3 channels") << 3 << 0;
    QTest::newRow("4 channels") << 4 << 2;
    QTest::newRow("5 channels") << 5 << 3;
}

// The fallback for a serial without a model. For a known model the dictionary decides instead and
// the count does no more than space the addresses, as chemistryFromDictionary() checks.
void tst_AddDevicesWindow::chemistryFromChannelCount()
{
    QFETCH(int, channels);
    QFETCH(int, chemistry);
    fixtureMode();
    // No model holds this serial, so the channel count decides.
    typeSerial(QStringLiteral("abc100"));
    QVERIFY(!field<QWidget>("channelNumberWidget")->isHidden());
    field<QSpinBox>("numberOfChannelsSpinBox")->setValue(channels);
    m_window->handleAddButtonClicked();
    Light *light = m_model->getLight(0xabc100);
    QVERIFY(light);
    QCOMPARE(int(light->getLedChemistry()), chemistry);
}

void tst_AddDevicesWindow::fixturePositions()
{
    // No lights yet: a row along y 0.
    fixtureMode();
    field<QComboBox>("typeComboBox")->setCurrentText(QStringLiteral("Lumatrace 12 RGB"));
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(2);
    // Has to be read before Add, which empties the form and sets its serial back to 0.
    const quint64 base = m_window->serialNumber();
    m_window->handleAddButtonClicked();
    QVERIFY(m_model->getLight(base) && m_model->getLight(base + 1));
    QCOMPARE(m_model->getLight(base)->geometry().x, 0.0);
    QCOMPARE(m_model->getLight(base + 1)->geometry().x, 12.0);
    QCOMPARE(m_model->getLight(base + 1)->geometry().y, 0.0);

    // Lights whose smallest x is 5 and largest y 40: the next row at y 52.
    Geometry a;
    // This light holds both the smallest x and the largest y. The second one, at (30, 10), lies
    // further right and higher up, so a row placed from the last light alone would start
    // elsewhere.
    a.x = 5;
    a.y = 40;
    m_model->getLight(base)->setGeometry(a);
    Geometry b;
    b.x = 30;
    b.y = 10;
    m_model->getLight(base + 1)->setGeometry(b);
    fixtureMode();
    typeSerial(QStringLiteral("00120010"));
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(3);
    m_window->handleAddButtonClicked();
    QList<QPointF> positions;
    for (quint64 serial : {0x00120010, 0x00120011, 0x00120012}) {
        const Geometry g = m_model->getLight(serial)->geometry();
        positions << QPointF(g.x, g.y);
    }
    // The row starts at the smallest x, 12 below the largest y: 40 + 12 = 52, then steps of 12
    // from 5 to 17 and 29. The outer parentheses keep the preprocessor from splitting the braces
    // at their commas.
    QCOMPARE(positions, (QList<QPointF>{{5, 52}, {17, 52}, {29, 52}}));
}

void tst_AddDevicesWindow::chemistryFromDictionary()
{
    fixtureMode();
    field<QComboBox>("typeComboBox")->setCurrentText(QStringLiteral("Lumatrace Flex"));
    QVERIFY(field<QWidget>("channelNumberWidget")->isHidden());
    // The row is hidden for this model, but its spin box keeps its value, and that value is still
    // used: 10 + 5 = 15 for the second fixture, although the chemistry is RGBW.
    field<QSpinBox>("numberOfChannelsSpinBox")->setValue(5);
    field<QSpinBox>("inputDmx")->setValue(10);
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(2);
    const quint64 first = m_window->serialNumber();
    m_window->handleAddButtonClicked();
    Light *one = m_model->getLight(first);
    Light *two = m_model->getLight(first + 1);
    QVERIFY(one && two);
    QCOMPARE(one->getProperty(QStringLiteral("LED Chemistry")), QStringLiteral("RGBW"));
    QCOMPARE(one->getTintlockProfileId(), 48);
    // The hidden channel count still spaces the addresses.
    QCOMPARE(two->getProperty(QStringLiteral("DMX Address")), QStringLiteral("15"));
}

void tst_AddDevicesWindow::refusedObjectsAreNotRecorded()
{
    // A light uid and a supply uid already in the model.
    addLight(*m_model, m_supply, 0x00120021, "Taken", 0);
    QSignalSpy messages(m_model, &MapModel::msg);
    fixtureMode();
    typeSerial(QStringLiteral("00120020"));
    // The range covers 0x00120020 to 0x00120022, and the middle one is taken. It is passed over,
    // not renamed, and the range goes on after it, so the last serial is still created.
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(3);
    m_window->handleAddButtonClicked();
    QVERIFY(m_model->getLight(0x00120020));
    QVERIFY(m_model->getLight(0x00120022));
    QCOMPARE(m_model->getLight(0x00120021)->name(), QStringLiteral("Taken"));
    // The supply's list could hold the uid twice if the refused light were recorded there as well.
    QCOMPARE(m_supply->getLights().count(0x00120021), 1);
    QVERIFY(messages.size() >= 1);

    supplyMode();
    // Serials 0x5000 to 0x5002 become uids, and the last two belong to the supplies from init().
    // One new supply joins those two, which makes the 3 counted at the end.
    typeSerial(QStringLiteral("5000"));
    typeAddress(QStringLiteral("10.0.0.40"));
    field<QSpinBox>("spinBoxNumberOfDevices")->setValue(3);
    typeAddress(QStringLiteral("10.0.0.40"));
    m_window->handleAddButtonClicked();
    QVERIFY(m_model->getDataSupply(0x5000));
    QCOMPARE(m_model->getDataSupply(0x5001)->name(), QStringLiteral("Existing"));
    QCOMPARE(m_model->getDataSupply(0x5002)->name(), QStringLiteral("Other adapter"));
    QCOMPARE(m_model->getDataSupplys().size(), 3);
}

void tst_AddDevicesWindow::styleSheetRules()
{
    QFile sheet(QStringLiteral(VEXA_SOURCE_DIR_FALLBACK "/resources/app/LMSStyleSheet.qss"));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // Set for the whole application before the window is shown, so that the fonts and palettes
    // read below have the rules applied.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    fixtureMode();
    m_window->resize(520, 520);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto *label = field<QLabel>("labelDeviceNumber");
    QVERIFY(label->font().bold());
    // A QFont set in pixels returns -1 as its point size and the other way round, so each label is
    // compared in the unit its rule uses: pixels here, points for the note.
    QCOMPARE(label->font().pixelSize(), 14);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    auto *note = field<QLabel>("secondaryText");
    QVERIFY(!note->font().bold());
    QCOMPARE(note->font().pointSize(), 7);
    QCOMPARE(note->palette().color(QPalette::WindowText), QColor(QStringLiteral("#a6a39f")));
    QVERIFY(field<QRadioButton>("typeRadioButton")->font().bold());
    // On the screen the darkest pixel of the note is its grey, of a label black.
    const QImage image = m_window->grab().toImage();
    // Text edges are blended with the background, so the darkest pixel comes closest to the true
    // text colour. The scan uses window coordinates as image pixels, which needs a device pixel
    // ratio of 1. QRect's bottom() and right() are the last row and column inside it, hence the
    // <=.
    const auto darkest = [&image, this](QWidget *widget) {
        const QRect area(widget->mapTo(m_window, QPoint(0, 0)), widget->size());
        QColor found(Qt::white);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < found.lightness())
                    found = c;
            }
        }
        return found;
    };
    const QColor noteInk = darkest(note);
    // Each channel may be off by 8, so red, 0xa6 or 166, passes from 158 to 174; thin strokes may
    // not reach the full colour in any pixel.
    QVERIFY2(qAbs(noteInk.red() - 0xa6) <= 8 && qAbs(noteInk.green() - 0xa3) <= 8 && qAbs(noteInk.blue() - 0x9f) <= 8,
             qPrintable(noteInk.name()));
    const QColor labelInk = darkest(label);
    QVERIFY2(labelInk.lightness() < 20, qPrintable(labelInk.name()));
    // The sheet belongs to the application and would outlast this window, so it is taken off
    // again.
    qApp->setStyleSheet(QString());
}

// Creates the QApplication that the widgets need and runs the test slots in the order they are
// declared.
QTEST_MAIN(tst_AddDevicesWindow)
#include "tst_adddeviceswindow.moc"
