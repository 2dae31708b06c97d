// Keypad mirroring inside the test network: a simulated keypad supply found
// by a real discovery, the keypad double answering the keypad client's HTTP
// requests, and the settings copied between the supply record and the
// keypad configuration.

#include "Comm.h"
#include "DataSupply.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "SystemConfiguration.h"

#include "access/VexaReadInterface.h"
#include "app/keypad/KeypadDouble.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using Props = QHash<QString, QString>;

namespace {
const QList<QString> FIVE = {"address", "output", "settings", "information", "statistics"};
// The handlers are given this uid as the hexadecimal text "FDB60001", so the constant and those
// literals have to change together.
constexpr quint64 KEYPAD = 0xFDB60001;
constexpr quint64 LOBBY = 0x00150201;

// A record carries its HTTP body as text, so the body is parsed a second time here. Text that is
// not a JSON object yields an empty object, in which a looked-up key reads as false or 0.
QJsonObject bodyOf(const QJsonValue &record)
{
    return QJsonDocument::fromJson(record.toObject().value("body").toString().toUtf8()).object();
}

// Gives one line per record with method, path and body, used as the failure text where a test
// compares a whole sequence of requests.
QString describe(const QJsonArray &records)
{
    QStringList out;
    for (const QJsonValue &r : records)
        out << r.toObject().value("method").toString() + " " + r.toObject().value("path").toString() + " "
                + r.toObject().value("body").toString();
    return out.join("\n");
}
} // namespace

// The tests share one model, one builder, one keypad double and the process-wide configuration and
// client, and Qt Test runs them in the order they are declared. discoveryAndReadSequence has to
// come first, because it puts the keypad's supply into the model for the later tests. Those tests
// change the record or the configuration, let the builder copy or send the settings, then check
// the other side or the requests the double recorded. A test that counts requests or states calls
// settle() first, so that nothing from the test before is counted.
class net_MapBuilderKeypad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoveryAndReadSequence();
    void readEndQueuesOnce();
    void writeEndPushesConfiguration();
    void showButtons_data();
    void showButtons();
    void networkChangeWaits_data();
    void networkChangeWaits();
    void previousKeypadNotCopied();
    void universeAndStartupButtonSent();
    void configurationIntoRecord();
    void otherSuppliesUntouched();
    void roundTrip();
    void writeSurvivesChurn_data();
    void writeSurvivesChurn();

private:
    bool runJob(const std::function<void()> &start);
    // Lets the client's queue run dry and forgets the double's records.
    void settle();
    // POST records after the last clear, waiting for at least n.
    QJsonArray posts(int n);
    // Looked up on each call instead of being kept, since writeSurvivesChurn deletes the supply
    // and has it found again as a new object. The result is null while the model has no such
    // supply.
    DataSupply *keypad() const { return m_model->getDataSupply(KEYPAD); }

    KeypadDouble m_double;
    // Declared before the builder, which is given a raw pointer to it, so that destruction in
    // reverse order also removes the builder first.
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
    // Pairs of uid and state from signalDeviceStateChanged, in the order of arrival. settle()
    // empties the list, so an index such as 0 counts from the last settle().
    QList<QPair<quint64, int>> m_states;
};

void net_MapBuilderKeypad::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network");
    TimeScale::setFactor(0.05);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    // A network adapter selection that did not take effect stops the run here, before a discovery
    // is tried on it.
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
    VexaReadInterface::getInstance();
    QVERIFY(m_double.start());
    QCOMPARE(m_double.ip(), QStringLiteral("198.51.100.200")); // the scenario's keypad address

    m_model = std::make_unique<MapModel>();
    m_builder = std::make_unique<MapBuilder>();
    m_builder->setMapModel(m_model.get());
    NetworkActivity *activity = NetworkActivity::getInstance();
    // With these two connections the end of a real job reaches the builder by itself, as the
    // discovery test needs. Other tests call the same two handlers directly to get their effect
    // without running a job.
    connect(activity, &NetworkActivity::signalDeviceReadEnd, m_builder.get(), &MapBuilder::handleDeviceReadEnd);
    connect(activity, &NetworkActivity::signalDeviceWriteEnd, m_builder.get(), &MapBuilder::handleDeviceWriteEnd);
    connect(m_builder.get(), &MapBuilder::signalDeviceStateChanged, this,
            [this](quint64 uid, int state) { m_states.append({uid, state}); });
}

void net_MapBuilderKeypad::cleanupTestCase()
{
    // The builder goes before the model because it was handed the model's bare pointer.
    m_builder.reset();
    m_model.reset();
    m_double.stop();
}

// Starts a network job and keeps the event loop running until the job reports its end. The result
// is false if that does not happen within 90 seconds.
bool net_MapBuilderKeypad::runJob(const std::function<void()> &start)
{
    // The spy has to exist before start() runs, or an end signalled from inside start() would be
    // lost.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    start();
    // wait() only sees a signal that arrives while it is waiting. The second operand accepts an
    // end that came earlier, during start().
    return ended.wait(90000) || !ended.isEmpty();
}

void net_MapBuilderKeypad::settle()
{
    QTRY_VERIFY_WITH_TIMEOUT(Comm::Instance()->queuedMessages().isEmpty(), 20000);
    // An empty queue only means that the last message has been taken out; its reply may still be
    // on the way. Clearing without this pause could let that exchange show up in the next test's
    // records.
    QTest::qWait(300); // the last reply
    m_double.clear();
    m_states.clear();
}

// Returns once there are n POST records, or after about 20 seconds with however many there are.
// The result can therefore be shorter or longer than n, and callers check its size or its full
// contents before relying on an index.
QJsonArray net_MapBuilderKeypad::posts(int n)
{
    QJsonArray out;
    QElapsedTimer waited;
    waited.start();
    do {
        // Each pass reads all the double's records again, so the list is rebuilt from empty;
        // appending to the old one would count every POST several times.
        out = {};
        for (const QJsonValue &r : m_double.records())
            if (r.toObject().value("method").toString() == QLatin1String("POST"))
                out.append(r);
        if (out.size() >= n)
            break;
        // qWait keeps processing events, which the client in this same process needs in order to
        // go on sending.
        QTest::qWait(50);
    } while (waited.elapsed() < 20000);
    return out;
}

void net_MapBuilderKeypad::discoveryAndReadSequence()
{
    QSignalSpy toggled(m_builder.get(), &MapBuilder::signalToggleLightOutput);
    QVERIFY(runJob([this] { m_builder->discoverAndRead(FIVE, 1); }));
    QVERIFY(keypad());
    QVERIFY(m_model->getDataSupply(LOBBY));
    QCOMPARE(Comm::Instance()->address(), m_double.ip());
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(toggled.first().first().toBool(), false);
    // Looks for the pair anywhere in the list, because the job may report states of other devices
    // too.
    QVERIFY(m_states.contains(qMakePair(KEYPAD, 2)));

    // The read end asked for the whole configuration, in this order.
    const QStringList wanted = {"/api/v1/ifconfig.js", "/api/v1/status.js",  "/api/v1/ambient.js",
                                "/api/v1/support.js",  "/api/v1/button1.js", "/api/v1/button2.js",
                                "/api/v1/button3.js",  "/api/v1/button4.js", "/api/v1/button5.js",
                                "/api/v1/button6.js"};
    const QJsonArray records = m_double.waitForRecords(wanted.size(), 20000);
    QStringList got;
    for (const QJsonValue &r : records)
        if (r.toObject().value("method").toString() == QLatin1String("GET"))
            got << r.toObject().value("path").toString();
    // Only GET requests are compared, and the whole list must match, so an extra, repeated or
    // reordered read fails as well as one left out.
    QCOMPARE(got, wanted);

    // The replies came back into the keypad's supply record.
    DataSupply *supply = keypad();
    // Polled, because the double can record a request before the client has handled the reply. The
    // plain comparisons after it rely on this value having arrived.
    QTRY_COMPARE(supply->getProperty("Vexa Output Lights per Port"), QStringLiteral("24"));
    QCOMPARE(supply->getUniverseNumber(), 3u);
    QCOMPARE(supply->getProperty("Protocol Version"), QStringLiteral("Vexa V2"));
    QCOMPARE(supply->getProperty("Panel Mode"), QStringLiteral("4 Button Discrete Dimming"));
    // Polled again, as these values are not taken to have come with the reply awaited above.
    QTRY_COMPARE(supply->getProperty("Start Up Show"), QStringLiteral("Show 2"));
    QCOMPARE(supply->getProperty("Sound on Keypress"), QStringLiteral("1"));
    QCOMPARE(supply->getProperty("Night Mode"), QStringLiteral("1"));
    QCOMPARE(supply->getProperty("Proximity Sensor"), QStringLiteral("0"));
    QCOMPARE(supply->getProperty("Network Mode"), QStringLiteral("Broadcast"));
    // Found again: the light output is not paused twice.
    QVERIFY(runJob([this] { m_builder->discoverAndReadHXU({testnet::localIp()}, FIVE, HW_ETHERNET, 1); }));
    // The spy has been listening since before the first discovery, so a size still at 1 means that
    // the second one added no toggle.
    QCOMPARE(toggled.size(), 1);
}

void net_MapBuilderKeypad::readEndQueuesOnce()
{
    using namespace KEYSTRA_JSON_MESSAGES;
    settle();
    // Whatever state the job reports, the keypad's is 2, once.
    m_builder->handleDeviceReadEnd("FDB60001", 7);
    QCOMPARE(m_states, (QList<QPair<quint64, int>>{{KEYPAD, 2}}));
    QList<int> kinds;
    // The queue is read straight after the handler, with no turn of the event loop between them,
    // so that it still holds what was queued.
    for (const KeypadMessage &message : Comm::Instance()->queuedMessages())
        kinds << int(message.type);
    // Of these 18 messages, the first four and the six GET_SCENE entries account for the ten GET
    // requests seen after a discovery. The delays and the saving and restoring of the active scene
    // add no GET there.
    const QList<int> wanted = {GET_CONFIG, GET_STATUS, GET_AMBIENT, GET_SUPPORT, DELAY, DELAY, DELAY,
                               SAVE_ACTIVE_SCENE, GET_SCENE, GET_SCENE, GET_SCENE, GET_SCENE, GET_SCENE, GET_SCENE,
                               DELAY, DELAY, DELAY, RESTORE_ACTIVE_SCENE};
    QCOMPARE(kinds, wanted);
}

void net_MapBuilderKeypad::writeEndPushesConfiguration()
{
    settle();
    SystemConfiguration *config = SystemConfiguration::ofKeypad(m_double.ip()); // this keypad's own
    DataSupply *supply = keypad();
    // The unicast address is set to the one the configuration already holds. A different one would
    // count as a network change and raise signalWaitTimer, which this test expects not to happen.
    const Props props = {{"Panel Mode", "6 Button On/Off"},  {"Start Up Show", "Show 3"}, {"Sound on Keypress", "0"},
                         {"Night Mode", "1"},                {"Proximity Sensor", "1"},  {"Panel Lockout", "0"},
                         {"Network Mode", "Broadcast"},      {"Unicast IP Address", config->DMXUnicastIpAddress()}};
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        supply->setProperty(it.key(), it.value());
    const QList<bool> scenes = {true, true, false, false, true, false};
    // Button numbers start at 1 while the list starts at 0, hence the i + 1.
    for (int i = 0; i < 6; ++i)
        config->setButtonEnabledState(i + 1, scenes.at(i), false);
    QSignalSpy waits(m_builder.get(), &MapBuilder::signalWaitTimer);

    m_builder->handleDeviceWriteEnd("FDB60001", 2);
    QCOMPARE(m_states.value(0), qMakePair(KEYPAD, 2));
    QCOMPARE(config->buttonMode(), 1);

    const QJsonArray sent = posts(10);
    const QStringList wanted = {"/api/v1/button5.js",  "/api/v1/button6.js",  "/api/v1/button1.js",
                                "/api/v1/button2.js",  "/api/v1/button3.js",  "/api/v1/button4.js",
                                "/api/v1/ifconfig.js", "/api/v1/ifconfig.js", "/api/v1/support.js",
                                "/api/v1/ambient.js"};
    QStringList paths;
    for (const QJsonValue &r : sent)
        paths << r.toObject().value("path").toString();
    // Comparing the complete list also guarantees ten entries, which the indexed accesses below
    // depend on.
    QVERIFY2(paths == wanted, qPrintable(describe(sent)));
    // The states set above for buttons 1 to 6 are on, on, off, off, on, off. Read in sending order
    // 5, 6, 1, 2, 3, 4 they become on, off, on, on, off, off.
    const QList<bool> enabled = {true, false, true, true, false, false}; // buttons 5, 6, 1, 2, 3, 4
    for (int i = 0; i < 6; ++i)
        QCOMPARE(bodyOf(sent.at(i)).value("button_enabled").toBool(), enabled.at(i));
    QCOMPARE(bodyOf(sent.at(6)).value("ui_mode").toInt(), 1);
    // The interface configuration is posted twice in a row: entry 6 carries the values and entry 7
    // the request to save them.
    QCOMPARE(bodyOf(sent.at(7)).value("save_settings").toBool(), true);
    const QJsonObject support = bodyOf(sent.at(8));
    QCOMPARE(support.value("buzzer_enabled").toBool(), false);
    QCOMPARE(support.value("prox_enabled").toBool(), true);
    QCOMPARE(support.value("startup_button").toInt(), 3);
    QCOMPARE(bodyOf(sent.at(9)).value("nightlight_enabled").toBool(), true);
    QVERIFY(waits.isEmpty());
}

void net_MapBuilderKeypad::showButtons_data()
{
    QTest::addColumn<QString>("panelMode");
    QTest::addColumn<QList<bool>>("before"); // show buttons 1 to 6
    QTest::addColumn<QList<bool>>("sent");   // buttons 5, 6, 1, 2, 3, 4
    QTest::addColumn<QList<bool>>("after");
    const QList<bool> none = {false, false, false, false, false, false};
    // Buttons 5 and 6 go out as disabled in this mode, yet the configuration holds them as enabled
    // afterwards, so the sent and after columns differ on purpose. Buttons 1 to 4 are all switched
    // on only because none of them was on.
    QTest::newRow("discrete dimming, none of 1-4: all four forced")
        << "4 Button Discrete Dimming" << none << QList<bool>{false, false, true, true, true, true}
        << QList<bool>{true, true, true, true, true, true};
    // Button 3 being on is enough to leave 1, 2 and 4 off. Button 6 was on before but is still
    // sent as disabled, which shows that the mode decides for 5 and 6 and not their earlier state.
    QTest::newRow("discrete dimming, button 3 alone: nothing forced")
        << "4 Button Discrete Dimming" << QList<bool>{false, false, true, false, false, true}
        << QList<bool>{false, false, false, false, true, false} << QList<bool>{false, false, true, false, true, true};
    // The states alternate, so moving buttons 5 and 6 to the front gives the same list again, and
    // all three columns look alike.
    QTest::newRow("hold to dim keeps the states")
        << "6 Button Hold to Dim" << QList<bool>{false, true, false, true, false, true}
        << QList<bool>{false, true, false, true, false, true} << QList<bool>{false, true, false, true, false, true};
}

void net_MapBuilderKeypad::showButtons()
{
    QFETCH(QString, panelMode);
    QFETCH(QList<bool>, before);
    QFETCH(QList<bool>, sent);
    QFETCH(QList<bool>, after);
    settle();
    SystemConfiguration *config = SystemConfiguration::ofKeypad(m_double.ip()); // this keypad's own
    for (int i = 0; i < 6; ++i)
        config->setButtonEnabledState(i + 1, before.at(i), false);
    keypad()->setProperty("Panel Mode", panelMode);
    m_builder->setKeypadSettings(keypad());
    const QJsonArray posted = posts(6);
    QVERIFY(posted.size() >= 6);
    const QStringList order = {"5", "6", "1", "2", "3", "4"};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(posted.at(i).toObject().value("path").toString(), "/api/v1/button" + order.at(i) + ".js");
        QCOMPARE(bodyOf(posted.at(i)).value("button_enabled").toBool(), sent.at(i));
    }
    // isSceneEnabled counts from 0, unlike setButtonEnabledState, so index 0 is show button 1.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(config->isSceneEnabled(i), after.at(i));
}

void net_MapBuilderKeypad::networkChangeWaits_data()
{
    // The rows show when a write has to wait: if the unicast address changes in either mode, or if
    // broadcast turns into unicast. Going back to broadcast with the same address does not wait.
    QTest::addColumn<bool>("wasUnicast");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("waits");
    // The configuration holds 10.1.0.9 before each row.
    QTest::newRow("broadcast to unicast") << false << "Unicast" << "10.1.0.9" << true;
    QTest::newRow("unicast to broadcast, same address") << true << "Broadcast" << "10.1.0.9" << false;
    QTest::newRow("unicast stays, same address") << true << "Unicast" << "10.1.0.9" << false;
    QTest::newRow("address changed in broadcast") << false << "Broadcast" << "10.1.0.8" << true;
    QTest::newRow("address changed in unicast") << true << "Unicast" << "10.1.0.8" << true;
    QTest::newRow("lower-case unicast counts as broadcast") << false << "unicast" << "10.1.0.9" << false;
    QTest::newRow("no network mode is broadcast") << false << "" << "10.1.0.9" << false;
}

void net_MapBuilderKeypad::networkChangeWaits()
{
    QFETCH(bool, wasUnicast);
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(bool, waits);
    settle();
    SystemConfiguration *config = SystemConfiguration::ofKeypad(m_double.ip()); // this keypad's own
    config->setDMXUnicast(wasUnicast, false);
    config->setDMXUnicastIpAddress("10.1.0.9", false);
    DataSupply *supply = keypad();
    // An empty mode stands for a record without the property, so it is removed instead of being
    // set to an empty text.
    if (mode.isEmpty())
        supply->removeProperty("Network Mode");
    else
        supply->setProperty("Network Mode", mode);
    supply->setProperty("Unicast IP Address", address);
    QSignalSpy spy(m_builder.get(), &MapBuilder::signalWaitTimer);
    m_builder->handleDeviceWriteEnd("FDB60001", 2);
    QCOMPARE(spy.size(), waits ? 1 : 0);
    if (waits) {
        QCOMPARE(spy.first().at(0).toInt(), 30000);
        QCOMPARE(spy.first().at(1).toString(), QString());
    }
    // Only the exact spelling "Unicast" turns unicast on; the lower-case row and the row without a
    // mode both end as broadcast.
    QCOMPARE(config->DMXUnicast(), mode == QLatin1String("Unicast"));
}

void net_MapBuilderKeypad::previousKeypadNotCopied()
{
    // The configuration last held another keypad with other values.
    settle();
    SystemConfiguration *config = SystemConfiguration::Instance();
    DataSupply *supply = keypad();
    supply->setProperty("Vexa Output Lights per Port", "24");
    supply->setProperty("Panel Lockout", "1");
    // With another keypad's address in place, the values 99 and false belong to that keypad. The
    // settings must flow from the record into the configuration, so the record's 24 and "1" have
    // to win.
    config->setIpAddress("198.51.100.201", false);
    config->setLightsPerPort(99, false);
    config->setLockOutCheckBoxState(false, false);
    m_builder->setKeypadSettings(supply);
    QCOMPARE(supply->getProperty("Vexa Output Lights per Port"), QStringLiteral("24"));
    QCOMPARE(supply->getProperty("Panel Lockout"), QStringLiteral("1"));
    QCOMPARE(config->ipAddress(), m_double.ip());
    QCOMPARE(config->lightsPerPort(), 24);
    QCOMPARE(config->lockOutCheckBoxState(), true);
    // Six button posts come first, so the seventh is the first interface configuration, the one
    // that carries num_lights.
    const QJsonArray sent = posts(7);
    QVERIFY(sent.size() >= 7);
    QCOMPARE(bodyOf(sent.at(6)).value("num_lights").toInt(), 24);
}

void net_MapBuilderKeypad::universeAndStartupButtonSent()
{
    settle();
    SystemConfiguration *config = SystemConfiguration::ofKeypad(m_double.ip()); // this keypad's own
    DataSupply *supply = keypad();
    supply->setUniverseNumber(9);
    // Confirms that the 9 is held only as the supply's universe number, so the value sent below
    // cannot have come from a property of that name.
    QVERIFY(!supply->hasProperty("VEXA_UNIVERSE"));
    // The configuration holds 4 before a show it will not accept is offered, so finding 4
    // afterwards shows that the rejected value left it alone.
    config->setStartupButton(4, false);
    supply->setProperty("Start Up Show", "Show 9"); // no such show: rejected
    m_builder->setKeypadSettings(supply);
    QCOMPARE(config->universe(), 9);
    QCOMPARE(config->startupButton(), 4);
    // Nine posts are needed to reach the support request: indexes 0 to 5 are the buttons, 6 and 7
    // the interface configuration, and 8 the support settings.
    const QJsonArray sent = posts(9);
    QVERIFY2(sent.size() >= 9, qPrintable(describe(sent)));
    QCOMPARE(sent.at(6).toObject().value("path").toString(), QStringLiteral("/api/v1/ifconfig.js"));
    QCOMPARE(bodyOf(sent.at(6)).value("universe").toInt(), 9);
    QCOMPARE(sent.at(8).toObject().value("path").toString(), QStringLiteral("/api/v1/support.js"));
    QCOMPARE(bodyOf(sent.at(8)).value("startup_button").toInt(), 4);

    // Absent, the show converts to 0, which is rejected too; the held button is sent.
    settle();
    supply->removeProperty("Start Up Show");
    m_builder->setKeypadSettings(supply);
    const QJsonArray again = posts(9);
    QVERIFY(again.size() >= 9);
    QCOMPARE(bodyOf(again.at(8)).value("startup_button").toInt(), 4);
}

void net_MapBuilderKeypad::configurationIntoRecord()
{
    settle();
    SystemConfiguration *config = SystemConfiguration::Instance();
    // The false given to these setters keeps each from signalling its change, so the record is
    // filled by the one explicit call to the handler. The last step of this test leaves the
    // argument out to exercise the signal itself.
    config->setIpAddress(m_double.ip(), false);
    config->setUniverse(7, false);
    config->setVexaMode(2, false);
    config->setButtonMode(3, false);
    // Start-up values are turned into show names, such as 3 for "Show 3", while 7 becomes "Last
    // Active Show".
    config->setStartupButton(7, false);
    config->setLightsPerPort(30, false);
    config->setFixtureClass(ColorUtils::TintlockProfileID(12), false);
    config->setBuzzerState(true, false);
    config->setNightLightEnabled(false, false);
    config->setLockOutCheckBoxState(true, false);
    config->setProximitySensorState(false, false);
    config->setDMXUnicast(true, false);
    config->setDMXUnicastIpAddress("10.1.0.7", false);
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    m_builder->handleKeystraConfigurationChanged();
    DataSupply *supply = keypad();
    QCOMPARE(supply->getUniverseNumber(), 7u);
    const Props wanted = {{"Protocol Version", "Vexa V2"},
                          {"Panel Mode", "6 Button Hold to Dim"},
                          {"Start Up Show", "Last Active Show"},
                          {"Vexa Output Lights per Port", "30"},
                          {"Keystra Tintlock Profile", "12"},
                          {"Sound on Keypress", "1"},
                          {"Night Mode", "0"},
                          {"Panel Lockout", "1"},
                          {"Proximity Sensor", "0"},
                          {"Network Mode", "Unicast"},
                          {"Unicast IP Address", "10.1.0.7"}};
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        QCOMPARE(supply->getProperty(it.key()), it.value());
    // One signal for the whole copy, carrying the keypad's address, however many properties were
    // changed.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), m_double.ip());
    QVERIFY(m_states.isEmpty());
    // A change signalled by the configuration itself reaches the record too.
    config->setLightsPerPort(31);
    QCOMPARE(supply->getProperty("Vexa Output Lights per Port"), QStringLiteral("31"));
}

void net_MapBuilderKeypad::otherSuppliesUntouched()
{
    SystemConfiguration *config = SystemConfiguration::Instance();
    DataSupply *lobby = m_model->getDataSupply(LOBBY);
    QVERIFY(lobby);
    const QStringList before = lobby->getPropertiesList();
    const quint32 universe = lobby->getUniverseNumber();
    QSignalSpy changed(m_builder.get(), &MapBuilder::signalMapModelChange);
    // One address belongs to a supply that is not a keypad, and the other is given to no supply in
    // these tests. In both cases the handler must neither change the lobby supply nor report a
    // model change.
    for (const QString &address : {lobby->getIPAddress(), QStringLiteral("198.51.100.99")}) {
        config->setIpAddress(address, false);
        m_builder->handleKeystraConfigurationChanged();
    }
    QCOMPARE(lobby->getPropertiesList(), before);
    QCOMPARE(lobby->getUniverseNumber(), universe);
    QVERIFY(changed.isEmpty());
    // Points the shared configuration back at the keypad for the tests that follow.
    config->setIpAddress(m_double.ip(), false);
}

void net_MapBuilderKeypad::roundTrip()
{
    settle();
    SystemConfiguration *config = SystemConfiguration::Instance();
    config->setIpAddress(m_double.ip(), false);
    // The record is first brought level with the configuration. Without this step, settings left
    // in it by earlier tests would be copied back and the comparison would fail.
    m_builder->handleKeystraConfigurationChanged();
    const QJsonObject before = config->JsonData(false);
    // These values travel in the support and ambient requests, so they are compared through their
    // getters and the check does not depend on the JSON containing them.
    const bool buzzer = config->buzzerState(), night = config->nightlightEnabled(),
               prox = config->proximitySensorState();
    const int startup = config->startupButton();
    m_builder->setKeypadSettings(keypad());
    QCOMPARE(config->JsonData(false), before);
    QCOMPARE(config->buzzerState(), buzzer);
    QCOMPARE(config->nightlightEnabled(), night);
    QCOMPARE(config->proximitySensorState(), prox);
    QCOMPARE(config->startupButton(), startup);
}

void net_MapBuilderKeypad::writeSurvivesChurn_data()
{
    QTest::addColumn<QString>("movedTo"); // where the keypad stands after the pause; empty: gone
    QTest::addColumn<bool>("otherKeypad"); // another keypad is found during the pause
    QTest::newRow("re-created where it was, another keypad found") << QString("198.51.100.200") << true;
    QTest::newRow("re-created at another address") << QString("198.51.100.202") << false;
    QTest::newRow("deleted") << QString() << true;
}

// The pause of a keypad write runs the event loop: at every turn of it the
// keypad's supply is deleted and found again (a new object of the same uid),
// moved, or left gone, and another keypad is found, which points the client
// at it. What the write sends after the pause goes to where the written
// keypad stands then, and nothing of it to the other keypad.
void net_MapBuilderKeypad::writeSurvivesChurn()
{
    QFETCH(QString, movedTo);
    QFETCH(bool, otherKeypad);
    constexpr quint64 OTHER = 0xFDB60009;
    const QString otherAddress = QStringLiteral("198.51.100.201");
    settle();
    DataSupply *supply = keypad();
    QVERIFY(supply);
    // Copied now because the timer deletes this supply; the pointer must not be used once the
    // write has started.
    const QString adapter = supply->getNetworkAdapterName();
    // The supplies created by the timer are not given these two properties. A 5 in the support
    // request therefore shows that the write kept the settings of the supply it began with.
    supply->setProperty("Start Up Show", "Show 5");
    supply->setProperty("Night Mode", "0");

    auto discovered = [adapter](quint64 uid, const QString &address) {
        auto *found = new DataSupply(DATASUPPLY_VEXA_IP, nullptr);
        found->setUID(uid);
        found->setSerialNumber(uid);
        found->setIPAddress(QHostAddress(address));
        found->setNetworkAdapterName(adapter);
        found->setName(QStringLiteral("Keypad %1").arg(uid, 0, 16));
        // Announced through the network activity's own signal instead of being put into the model
        // by hand, so that it takes the path of a real find.
        emit NetworkActivity::getInstance()->signalDiscoveredHXU(found);
    };
    int turns = 0;
    QTimer churn;
    // A zero interval makes the timer fire on every pass of the event loop, so the supplies change
    // as often as the pause allows.
    churn.setInterval(0);
    connect(&churn, &QTimer::timeout, this, [&] {
        ++turns;
        m_model->deleteDataSupply(KEYPAD, true);
        if (!movedTo.isEmpty())
            discovered(KEYPAD, movedTo);
        // The other keypad is removed and found anew on each turn, and after the written one, so
        // the client is last pointed at the wrong keypad when the write resumes.
        m_model->deleteDataSupply(OTHER, true);
        if (otherKeypad)
            discovered(OTHER, otherAddress);
    });
    QList<QPair<QString, QJsonObject>> sent; // host, body
    // Requests are taken from the client's signal and not from the double, which answers at one
    // address only and would not see posts meant for the other two.
    const QMetaObject::Connection posts = connect(
        Comm::Instance(), &Comm::sendPost, this, [&](const QNetworkRequest &request, const QByteArray &body, bool) {
            // Host and path are joined into one text, so the checks below can test its start for
            // the keypad and its end for the kind of request.
            sent.append({request.url().host() + request.url().path(), QJsonDocument::fromJson(body).object()});
        });
    churn.start();
    m_builder->handleDeviceWriteEnd("FDB60001", 2);
    churn.stop();
    // Without at least one turn the write never met a changed supply, and the checks below would
    // prove nothing.
    QVERIFY(turns > 0);
    QTRY_VERIFY_WITH_TIMEOUT(Comm::Instance()->queuedMessages().isEmpty(), 20000);
    // The slot refers to local variables, so the connection must not outlive this function.
    disconnect(posts);

    QStringList after; // what left after the configuration
    for (const auto &[where, body] : qAsConst(sent)) {
        QVERIFY2(!where.startsWith(otherAddress), qPrintable(where)); // nothing of this keypad's to another
        // Only the support and ambient posts are collected, as they are the ones sent after the
        // pause. The buttons and the interface configuration go out earlier.
        if (where.endsWith(QLatin1String("/support.js")) || where.endsWith(QLatin1String("/ambient.js")))
            after << where;
        if (where.endsWith(QLatin1String("/support.js")))
            QCOMPARE(body.value("startup_button").toInt(), 5);
    }
    if (movedTo.isEmpty())
        QVERIFY2(after.isEmpty(), qPrintable(after.join(' ')));
    else
        QCOMPARE(after, (QStringList{movedTo + "/api/v1/support.js", movedTo + "/api/v1/ambient.js"}));

    // The keypad as the next tests find it.
    m_model->deleteDataSupply(OTHER, true);
    // Whatever the row left behind, moved, re-created or gone, is dropped so that the discovery
    // below finds the real double again. The next row needs this too, since it begins by reading
    // the keypad's supply.
    m_model->deleteDataSupply(KEYPAD, true);
    QVERIFY(runJob([this] { m_builder->discoverAndReadHXU({testnet::localIp()}, FIVE, HW_ETHERNET, 1); }));
    QVERIFY(keypad());
}

QTEST_MAIN(net_MapBuilderKeypad)
#include "net_mapbuilderkeypad.moc"
