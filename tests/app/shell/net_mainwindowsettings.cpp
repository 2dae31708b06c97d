// The Settings page's Apply through the real main window against the
// commissioning installation: a value goes only to the devices whose rows
// the page showed (a supply selected with its fixtures shows the fixtures'
// page, and the supply's own start address stays), and the window's model,
// banner and simulator agree afterwards.
#include "DataSupply.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "PropertySpinBox.h"
#include "SettingsPage.h"
#include "WindowTestCase.h"
#include "app/keypad/KeypadDouble.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QHostAddress>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
// Drives the Settings page of the real main window against simulated devices and compares what the
// simulator holds, what the window's model holds and what the page's banner says after an Apply.
// initTestCase() opens one window for the whole class and waits until the start addresses have
// been read. The cases share that window, its page and the simulator, so a change made by one case
// meets the next unless it is put back. A case selects devices with select(), edits the page's own
// widgets and presses the button with apply(). Marks and signal spies are taken before apply(),
// because the later checks look at what came after them.
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 120000;
constexpr int RESULT_TIMEOUT_MS = 60000;
constexpr quint64 STAGE_LEFT = 0x00150101ULL;
constexpr quint64 STAGE_RIGHT = 0x00150102ULL;
constexpr quint64 NODE = 0x5A5103000001ULL;
constexpr quint64 WASH = 0x5A5106000001ULL;
constexpr quint64 LUMATRACE = 0x00120102ULL;
// The request type looked for in the simulator's log; no entry of it for a supply's address since
// the mark shows that nothing was set there.
constexpr int SET = 0x0103;
constexpr int START_ADDRESS_TOKEN = 45;
constexpr int GATEWAY_TOKEN = 33;
const QString DMX_ADDRESS = QStringLiteral("DMX Address");
const QString GATEWAY = QStringLiteral("Default Gateway");
} // namespace

class net_MainWindowSettings : public WindowTestCase
{
    Q_OBJECT

public:
    net_MainWindowSettings()
        : WindowTestCase(DialogAnswers::Messages | DialogAnswers::Dialogs)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void valueGoesToShownRows_data();
    void valueGoesToShownRows();
    void unsentWriteIsNamed();
    void supplyMovedDuringApply_data();
    void supplyMovedDuringApply();

private:
    QString simAddress(quint64 serial) { return m_sim.device(serial).value("ip").toString(); }
    void select(const QList<quint64> &lights, const QList<quint64> &supplies);
    void apply();
    // A read of the device has ended since the spy began.
    static bool readEnded(const QSignalSpy &reads, quint64 serial);

    // Handed to the window by address in initTestCase(), so it has to outlive the window; see
    // cleanupTestCase().
    KeypadDouble m_keypad;
    // Borrowed from the window, which owns it; it dangles once cleanupTestCase() has reset the
    // window.
    SettingsPage *m_page = nullptr;
};

// Brings the window to the state that the cases take for granted: the supplies and fixtures are in
// the model with their addresses read, and the Settings page is the active one. The lookups in
// select() are not checked for null and rely on these waits.
void net_MainWindowSettings::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    m_dialogs.answer = QMessageBox::Yes;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS, &m_keypad));
    MapModel *model = m_window->mapModel();
    for (const quint64 serial : {STAGE_LEFT, NODE})
        QVERIFY2(model->getDataSupply(serial), qPrintable(QString::number(serial, 16)));
    QTRY_COMPARE_WITH_TIMEOUT(model->getDataSupply(STAGE_LEFT)->getProperty(DMX_ADDRESS), QStringLiteral("1"),
                              RESULT_TIMEOUT_MS);
    // Fixtures may enter the model later than the supplies, so the condition looks the light up
    // again on each try and tests the pointer before asking for its address.
    for (const quint64 serial : {WASH, LUMATRACE}) {
        QTRY_VERIFY_WITH_TIMEOUT(model->getPrimaryLightBySerialNumber(serial)
                                     && !model->getPrimaryLightBySerialNumber(serial)->getProperty(DMX_ADDRESS).isEmpty(),
                                 RESULT_TIMEOUT_MS);
    }
    TimeScale::setFactor(0.2);

    m_window->findChild<QAction *>(QStringLiteral("actionSettings"))->trigger();
    QCOMPARE(m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex(), 0);
    m_page = m_window->findChild<SettingsPage *>();
    QVERIFY(m_page);
    QVERIFY(m_page->isActive());
}

void net_MainWindowSettings::cleanupTestCase()
{
    // Members of this class are destroyed before those of its base, so without this reset m_keypad
    // would be gone while the inherited window still held its address.
    m_window.reset();
}

// Looks through all rows the spy has recorded, so the order of reads and reads of other devices do
// not matter. The signal carries the serial number as text, which is turned into an integer before
// the comparison. The spy must exist before the apply, or a quick read would be missed.
bool net_MainWindowSettings::readEnded(const QSignalSpy &reads, quint64 serial)
{
    return std::any_of(reads.cbegin(), reads.cend(), [serial](const QList<QVariant> &row) {
        return ZQUtilities::serialNumberToInt(row.value(0).toString()) == serial;
    });
}

// The selection as the device tree hands it to the page.
void net_MainWindowSettings::select(const QList<quint64> &lights, const QList<quint64> &supplies)
{
    // The page is handed uids, not serial numbers, so each serial is first looked up in the model.
    // A serial that the model does not hold would dereference null here.
    MapModel *model = m_window->mapModel();
    QList<quint64> lightUids;
    for (const quint64 serial : lights)
        lightUids << model->getPrimaryLightBySerialNumber(serial)->uid();
    QList<QPair<quint64, int>> rows;
    for (const quint64 serial : supplies)
        rows << qMakePair(model->getDataSupply(serial)->uid(), 0);
    m_page->handleSelectedDevicesChanged(lightUids, rows, {});
}

// The bottom bar's Apply, as the user presses it.
void net_MainWindowSettings::apply()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
    QVERIFY(button);
    // The cases call this straight after an edit with no event loop in between, so visibility is
    // polled, which lets pending events run, instead of being checked once.
    QTRY_VERIFY(button->isVisible());
    button->click();
}

// Both addresses differ from the 1 that Stage Left holds, so a value that strayed to that supply
// would show up as a change.
void net_MainWindowSettings::valueGoesToShownRows_data()
{
    QTest::addColumn<quint64>("fixture");
    QTest::addColumn<QList<quint64>>("supplies");
    QTest::addColumn<int>("address");

    QTest::newRow("supply and its rdm wash") << WASH << QList<quint64>{STAGE_LEFT} << 41;
    QTest::newRow("supply, memory-addressed fixture and node")
        << LUMATRACE << QList<quint64>{STAGE_LEFT, NODE} << 30;
}

void net_MainWindowSettings::valueGoesToShownRows()
{
    QFETCH(quint64, fixture);
    QFETCH(QList<quint64>, supplies);
    QFETCH(int, address);

    MapModel *model = m_window->mapModel();
    // Both records are taken before the apply: the simulator's own number and the text in the
    // model. They are compared again at the end, since one could change without the other.
    QHash<quint64, qint64> heldTokens;
    QHash<quint64, QString> heldValues;
    for (const quint64 serial : supplies) {
        heldTokens.insert(serial, m_sim.token(serial, START_ADDRESS_TOKEN));
        heldValues.insert(serial, model->getDataSupply(serial)->getProperty(DMX_ADDRESS));
    }
    QCOMPARE(heldTokens.value(STAGE_LEFT), qint64(1));

    select({fixture}, supplies);
    // With a fixture and supplies selected together, the fixture's page must win; the supplies
    // then have no row for the value to go to.
    QCOMPARE(m_page->currentPage(), int(SettingsPage::PAGE_LIGHT));
    // Limits the log query below to requests made from here on, so traffic from start-up or an
    // earlier row cannot fail it.
    const qint64 mark = m_sim.mark();
    QSignalSpy reads(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceReadEnd);
    // The editor counts addresses from 1 and fixtureStart() from 0: 41 entered here must appear as
    // 40 in the simulator, and 30 as 29.
    m_page->dmxAddressEditor()->findChild<QSpinBox *>()->setValue(address);
    apply();

    // The fixture moves and reads back its new start.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.fixtureStart(fixture), address - 1, RESULT_TIMEOUT_MS);
    // The simulator changes as soon as the write arrives, while the model follows with the
    // read-back, so the end of that read is awaited before the model is examined.
    QTRY_VERIFY_WITH_TIMEOUT(readEnded(reads, fixture), RESULT_TIMEOUT_MS);
    // Lets work that was queued when the read ended run before the property is compared.
    QCoreApplication::processEvents();
    Light *light = model->getPrimaryLightBySerialNumber(fixture);
    QCOMPARE(light->getProperty(DMX_ADDRESS), QString::number(address));
    QVERIFY2(!m_page->notificationBanner()->isVisible(), qPrintable(m_page->notificationBanner()->text()));

    // The supplies' own start addresses were on no row: nothing was set.
    for (const quint64 serial : supplies) {
        // An empty log is a stronger proof than the unchanged value below: writing the same
        // address again would leave the value as it was but would still be logged.
        QVERIFY2(m_sim.log({{"since", mark}, {"type", SET}, {"dst", simAddress(serial)}}).isEmpty(),
                 qPrintable(QString::number(serial, 16)));
        QCOMPARE(m_sim.token(serial, START_ADDRESS_TOKEN), heldTokens.value(serial));
        QCOMPARE(model->getDataSupply(serial)->getProperty(DMX_ADDRESS), heldValues.value(serial));
    }
}

// Two supplies of one kind, one of them held at an address off the network
// (as a map names it): the other is written and reads back; the one the
// write could not reach is named with the reason, keeps the value it had,
// and no read-back is quoted for it.
void net_MainWindowSettings::unsentWriteIsNamed()
{
    MapModel *model = m_window->mapModel();
    DataSupply *right = model->getDataSupply(STAGE_RIGHT);
    const QString rightAddress = right->getIPAddress();
    const QString rightGateway = right->getProperty(GATEWAY);
    const qint64 rightToken = m_sim.token(STAGE_RIGHT, GATEWAY_TOKEN);
    // An empty gateway would make the later check that the old value was kept say very little.
    QVERIFY(!rightGateway.isEmpty());
    // Changes the model alone; the simulated device stays at its own address, so the write goes
    // astray while the device can still be asked for its value.
    right->setIPAddress(QHostAddress(QStringLiteral("203.0.113.7")));
    // A failed check returns from the function at once, so the address is put back by a scope
    // guard, which runs on that path too.
    const auto restore = qScopeGuard([&] { right->setIPAddress(QHostAddress(rightAddress)); });

    select({}, {STAGE_LEFT, STAGE_RIGHT});
    QCOMPARE(m_page->currentPage(), int(SettingsPage::PAGE_DATA_SUPPLY));
    QSignalSpy reads(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceReadEnd);
    auto *edit = m_page->dataSupplyPropertyEditors().value(GATEWAY)->findChild<QLineEdit *>("lineEditProperty");
    QVERIFY(edit);
    // Real key presses are used because QLineEdit emits textEdited for typing but not for
    // setText(). Selecting all and pressing Backspace first makes the typed text replace the old
    // value instead of being added to it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("198.51.100.9"));
    apply();

    // The simulator keeps the gateway as a number, so the dotted address is converted before the
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.token(STAGE_LEFT, GATEWAY_TOKEN), qint64(testnet::addressToken("198.51.100.9")),
                              RESULT_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(readEnded(reads, STAGE_LEFT), RESULT_TIMEOUT_MS);
    QTRY_VERIFY(m_page->notificationBanner()->isVisible());
    // The whole text is compared, so a mention of Stage Left or a quoted read-back value would
    // fail the case as well.
    QCOMPARE(m_page->notificationBanner()->text(),
             QStringLiteral("ERROR: Stage Right: property \"Default Gateway\" was not set to \"198.51.100.9\": "
                            "the request could not be sent."));
    QCOMPARE(m_sim.token(STAGE_RIGHT, GATEWAY_TOKEN), rightToken);
    QCOMPARE(right->getProperty(GATEWAY), rightGateway);
    // After the read-back the model holds the gateway as the decimal text of that same number, not
    // in dotted form.
    QCOMPARE(model->getDataSupply(STAGE_LEFT)->getProperty(GATEWAY),
             QString::number(testnet::addressToken("198.51.100.9")));
}

// The model holds Stage Right at an address no device has; a discovery
// moves it to where it answers while the apply waits before the write: the
// write reaches it there.
void net_MainWindowSettings::supplyMovedDuringApply_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type"); // the request that carries it
    QTest::addColumn<QString>("field"); // the simulator's record of it
    // The two rows go by different ways: the name is a line edit among the header editors and
    // travels in one request type, the universe is a spin box among the property editors and
    // travels in another.
    QTest::newRow("name") << "CONTROLLER_NAME" << "Stage Right B" << 0x0006 << "name";
    QTest::newRow("universe") << "VEXA_UNIVERSE" << "9" << 0x0005 << "universe";
}

void net_MainWindowSettings::supplyMovedDuringApply()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, field);
    MapModel *model = m_window->mapModel();
    DataSupply *right = model->getDataSupply(STAGE_RIGHT);
    // The address where the device really answers, taken from the simulator before the model is
    // given a wrong one.
    const QString address = simAddress(STAGE_RIGHT);
    const QJsonValue before = m_sim.device(STAGE_RIGHT).value(field);
    right->setIPAddress(QHostAddress(QStringLiteral("198.51.100.99")));
    select({}, {STAGE_RIGHT});
    QCOMPARE(m_page->currentPage(), int(SettingsPage::PAGE_DATA_SUPPLY));
    if (row == "VEXA_UNIVERSE") {
        m_page->dataSupplyPropertyEditors().value(row)->findChild<QSpinBox *>()->setValue(typed.toInt());
    } else {
        auto *edit = m_page->dataSupplyHeaderEditors().value(row)->findChild<QLineEdit *>("lineEditProperty");
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
    }
    const qint64 mark = m_sim.mark();
    // A zero timer fires when an event loop next runs, which is no earlier than inside apply(), so
    // the selection and the edit are made while the model still holds the wrong address. The
    // lambda uses this function's locals by reference and must therefore run before it returns.
    QTimer::singleShot(0, this, [&] {
        // Stands for the supply as a discovery would report it: the uid, serial number, name,
        // universe, MAC and adapter are copied from the current entry, so the address is what
        // differs.
        DataSupply found(DATASUPPLY_VEXA_IP, nullptr);
        found.setUID(right->uid());
        found.setSerialNumber(STAGE_RIGHT);
        found.setName(right->name());
        found.setUniverseNumber(right->getUniverseNumber());
        found.setIPAddress(QHostAddress(address));
        found.setMacAddress(right->getMacString());
        found.setNetworkAdapter(right->getNetworkAdapter());
        model->moveDataSupply(right, &found);
    });
    apply();
    QVERIFY(!m_sim.waitFor({{"since", mark}, {"type", type}, {"dst", address}}, 1, RESULT_TIMEOUT_MS).isEmpty());
    // Checked after the write has been seen at the right address, so that an empty answer does not
    // merely mean that nothing has been sent yet.
    QVERIFY(m_sim.log({{"since", mark}, {"type", type}, {"dst", "198.51.100.99"}}).isEmpty());
    // The field can be a JSON string or a number; going through QVariant turns both into text, so
    // a universe of 9 matches the typed "9".
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.device(STAGE_RIGHT).value(field).toVariant().toString(), typed, RESULT_TIMEOUT_MS);
    QVERIFY2(!m_page->notificationBanner()->isVisible(), qPrintable(m_page->notificationBanner()->text()));
    // Back as it was, for the cases after this one.
    QVERIFY(m_sim.setDevice(address, {{field, before}}));
    // The simulator and the model are restored separately, because changing the device behind the
    // window's back does not by itself alter the model's copy.
    if (row == "VEXA_UNIVERSE")
        right->setUniverseNumber(quint32(before.toInt()));
    else
        right->setName(before.toString());
}

QTEST_MAIN(net_MainWindowSettings)
#include "net_mainwindowsettings.moc"
