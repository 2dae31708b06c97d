// Keypad replies and the keypad configuration file: parsing by path, saving,
// loading and what a load sends to the keypad (the double).

#include "KeypadDouble.h"

#include "Comm.h"
#include "CustomWashEffect.h"
#include "DialogAnswers.h"
#include "JSONHandler.h"
#include "KeystraEffectFactory.h"
#include "KeystraFixedColorEffect.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"
#include "TristimulusFactory.h"
#include "ZQColor.h"

#include "dictionary/TimeScale.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Text that is not valid JSON gives a null document rather than an error, so a typing slip in a
// test body shows up as a failed parse.
QJsonDocument doc(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text));
}

// Needs VEXA_SOURCE_DIR to name the source root; when it is unset the path starts at /tests and
// the checker script is not found.
QString sourceFile(const QString &name)
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR") + "/tests/app/keypad/" + name;
}

// Runs a checker; returns its output, empty with a failure note on error.
bool run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.start(program, args);
    // Covers a program that cannot be started as well as one that runs past 30 seconds; in both
    // cases *output keeps what it held. A non-zero exit fills it first, so the caller can print
    // the checker's complaint.
    if (!p.waitForFinished(30000))
        return false;
    *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// The tests share the Comm, SceneModel and SystemConfiguration singletons and run in declared
// order, which differs from the order of the definitions below. The first two need a configuration
// not yet read from the keypad, so they must stay ahead of failedReadsToldOncePerRun(), which lets
// a good reply through and comes last. Values that could disturb a later test, such as the
// address, are put back by the test that changed them.
class net_JSONHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void saveBeforeAnyValue();
    void replyOfWrongTypesLeavesConfigurationUnread();
    void parsePaths_data();
    void parsePaths();
    void configReply();
    void statusReply();
    void buttonReplies();
    void saveAndLoadRoundTrip();
    void loadSendsOnlyWhatTheModelTook();
    void loadWithMissingButtonAndEmptyConfig();
    void loadErrors_data();
    void loadErrors();
    void saveError();
    void saveOnFullDiskKeepsEarlierFile();
    void loadPushesScenesToTheDouble();
    void failedReadsToldOncePerRun();

private:
    KeypadDouble m_double;
    QTemporaryDir m_dir;
    DialogAnswers m_answers{DialogAnswers::Messages};
    // Refers into m_answers and so has to be declared after it. Its size is the number of boxes
    // raised since init() last cleared it.
    QList<DialogSeam::MessageBox> &m_boxes = m_answers.boxes;
};

void net_JSONHandler::initTestCase()
{
    // Checked before anything is started or addressed; a failure in initTestCase() makes Qt Test
    // skip all the tests.
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    TristimulusFactory::getInstance();
    DialogSeam::routeNoticeBoxes();
    QVERIFY(m_double.start());
    QVERIFY(m_dir.isValid());
    // The double must already be running, as its address is what the requests of every later test
    // go to.
    Comm::Instance()->setAddress(m_double.ip());
}

// Runs before each test and each data row. A load leaves messages in the queue, and these have to
// drain before the double's records are cleared, or they would be counted as traffic of the next
// test. The further 200 ms lets late traffic arrive.
void net_JSONHandler::init()
{
    TimeScale::setFactor(0.05);
    QTRY_VERIFY_WITH_TIMEOUT(Comm::Instance()->queuedMessages().isEmpty(), 20000);
    QTest::qWait(200);
    m_double.clear();
    m_boxes.clear();
}

void net_JSONHandler::saveBeforeAnyValue()
{
    // No active scene: the file gives the index plus one, so -1 must be written as active_button
    // 0.
    SceneModel::Instance()->setActiveSceneIndex(-1);
    const QString path = m_dir.filePath("fresh.js");
    QVERIFY(!SystemConfiguration::Instance()->configurationRead());
    // The save succeeds although it also raises a box; the box is a warning, not a refusal.
    QVERIFY(JSONHandler(false).saveDeviceConfigToFile(path));
    // Written, and said to hold defaults rather than the keypad's values.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Save Configuration File"));
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("The keypad's configuration has not been read: %1 holds the "
                            "program's default values, not the keypad's.")
                 .arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(top.value("status").toObject(), QJsonObject({{"active_button", 0}, {"light_intensity", 0}}));
    // A scene without an effect is written as an empty object, and the schema check below has to
    // accept that form.
    QCOMPARE(top.value("buttons").toObject().value("1").toObject(), QJsonObject());
    QCOMPARE(top.value("support").toObject().value("startup_button").toInt(), 1);
    QString out;
    QVERIFY2(run("/usr/bin/python3",
                 {sourceFile("check_keypad_file.py"), path, sourceFile("keypad-config.schema.json")}, &out),
             qPrintable(out));
    // Restores a valid active scene for the tests that follow.
    SceneModel::Instance()->setActiveSceneIndex(0);
}

// An answer whose values are none the configuration can take is no read.
void net_JSONHandler::replyOfWrongTypesLeavesConfigurationUnread()
{
    Comm *comm = Comm::Instance();
    // Emitted once a reply has been handled, so waiting for it makes sure the check below does not
    // run before the bad values were looked at.
    QSignalSpy ends(comm, &Comm::heartBeat);
    // The name is a number, the universe a word and the light count negative. The double gives
    // this answer once and then returns to its normal replies.
    m_double.script({{"path", JSONHandler::IfconfigPath},
                     {"body", QJsonObject{{"id_string", 7}, {"universe", "three"}, {"num_lights", -5}}},
                     {"times", 1}});
    comm->getConfig();
    QTRY_VERIFY_WITH_TIMEOUT(!ends.isEmpty(), 20000);
    QVERIFY(!SystemConfiguration::Instance()->configurationRead());
    const QString path = m_dir.filePath("wrong-types.js");
    QVERIFY(JSONHandler(false).saveDeviceConfigToFile(path));
    // One box in all: the save warns, while the useless reply itself raised nothing.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Save Configuration File"));
}

// A keypad that stops answering is told once until it answers again; a
// configuration read from it is then saved without a warning.
void net_JSONHandler::failedReadsToldOncePerRun()
{
    Comm *comm = Comm::Instance();
    QSignalSpy ends(comm, &Comm::heartBeat); // the end of every reply's handling
    // Makes one configuration request and returns when its handling has ended. The count is taken
    // before the request so that a quick reply cannot be missed. On a timeout the macro leaves
    // only this lambda, and the test goes on to its next check.
    auto readConfig = [&](bool answered) {
        if (!answered)
            m_double.script({{"path", JSONHandler::IfconfigPath}, {"mode", "404"}, {"times", 1}});
        const qsizetype before = ends.size();
        comm->getConfig();
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() > before, 20000);
    };
    // Two failures in a row raise one box. The good reply then ends the run of failures, so the
    // third failure is told again and the total becomes 2.
    readConfig(false);
    readConfig(false);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Keypad Error"));
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("The keypad at %1 did not answer the request for %2. The values "
                            "shown are not the keypad's own until it answers.")
                 .arg(m_double.ip(), JSONHandler::IfconfigPath));
    readConfig(true);
    QVERIFY(SystemConfiguration::Instance()->configurationRead());
    readConfig(false);
    QCOMPARE(m_boxes.size(), 2);
    m_boxes.clear();
    // The last request failed, yet no warning comes: values once read from the keypad still count
    // as read.
    QVERIFY(JSONHandler(false).saveDeviceConfigToFile(m_dir.filePath("read.js")));
    QVERIFY(m_boxes.isEmpty());
}

// The result column is what parse() returns, which is not whether a value was stored. A
// temperature, a gateway or an enabled flag for a button without a number returns true and leaves
// the configuration as it was. Effect names and paths are matched with case, so capitals are
// refused.
void net_JSONHandler::parsePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");

    QTest::newRow("reset path") << "/api/v1/reset.js"
                                << R"({"reset_all":true})" << false << "parseMessage was passed an invalid path";
    QTest::newRow("status in capitals") << "/API/V1/STATUS.JS"
                                        << R"({"temperature":1})" << false << "parseMessage was passed an invalid path";
    QTest::newRow("empty object") << "/api/v1/status.js"
                                  << "{}" << false << "";
    QTest::newRow("array") << "/api/v1/status.js"
                           << "[1,2]" << false << "";
    QTest::newRow("temperature only") << "/api/v1/status.js"
                                      << R"({"temperature":41})" << true << "";
    QTest::newRow("gateway only") << "/api/v1/ifconfig.js"
                                  << R"({"gateway":5})" << true << "";
    QTest::newRow("ambient unknown key") << "/api/v1/ambient.js"
                                         << R"({"colour":1})" << false << "";
    QTest::newRow("letter button, enabled")
        << "/api/v1/buttonX.js"
        << R"({"button_enabled":true})" << true << "in setButtonEnabledState: received bad buttonIndex from caller. -1";
    QTest::newRow("letter button, effect") << "/api/v1/buttonX.js"
                                           << R"({"effect_name":"color-wash"})" << false << "";
    QTest::newRow("capital effect name") << "/api/v1/button2.js"
                                         << R"({"effect_name":"Fixed-Color"})" << false
                                         << "Invalid Effect Name:  \"Fixed-Color\"";
    QTest::newRow("button 9") << "/api/v1/button9.js"
                              << R"({"effect_name":"color-wash"})" << false << "";
}

void net_JSONHandler::parsePaths()
{
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(bool, result);
    QFETCH(QString, message);
    SystemConfiguration *c = SystemConfiguration::Instance();
    const QJsonObject before = c->JsonData(true);
    QSignalSpy changed(c, &SystemConfiguration::configurationChanged);
    // An expected message that never appears fails the row, so this also tests that the complaint
    // is made.
    if (!message.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    JSONHandler handler(false);
    QCOMPARE(handler.parse(QJsonDocument::fromJson(body.toUtf8()), path), result);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(c->JsonData(true), before);
    // A fresh handler holds -1, and none of the rows contains an active_button to change that.
    QCOMPARE(handler.activeButton(), -1);
}

void net_JSONHandler::configReply()
{
    SystemConfiguration *c = SystemConfiguration::Instance();
    QSignalSpy changed(c, &SystemConfiguration::configurationChanged);
    JSONHandler handler(false);
    // Addresses come as signed 32-bit numbers with the first octet in the lowest byte: 335653056
    // is 0x1401A8C0, read from the low end as 192.168.1.20. A last octet of 128 or more makes the
    // number negative, so -939524086 stands for 10.0.0.200.
    QVERIFY(handler.parse(doc(R"({"ip":335653056,"id_string":"Lobby","firmware_version":215,"universe":"9",)"
                              R"("num_ports":4,"dmx_unicast":true,"dmx_unicast_ip":-939524086,"lock_out":1})"),
                          "/api/v1/ifconfig.js"));
    QCOMPARE(c->ipAddress(), QStringLiteral("192.168.1.20"));
    QCOMPARE(c->name(), QStringLiteral("Lobby"));
    QCOMPARE(c->version(), QStringLiteral("215"));
    QCOMPARE(c->universe(), 0); // text reads as 0
    QCOMPARE(c->numberOfPorts(), 4);
    QVERIFY(c->DMXUnicast());
    QCOMPARE(c->DMXUnicastIpAddress(), QStringLiteral("10.0.0.200"));
    QVERIFY(!c->lockOutCheckBoxState()); // a number is no boolean
    QCOMPARE(changed.count(), 6);
    // Zero is an address like any other and must replace the one before it, not be taken as
    // absent.
    QVERIFY(handler.parse(doc(R"({"ip":0,"dmx_unicast":false})"), "/api/v1/ifconfig.js"));
    QCOMPARE(c->ipAddress(), QStringLiteral("0.0.0.0"));
    // The configuration is shared, so the double's address goes back in for later tests.
    c->setIpAddress(m_double.ip(), false);
}

void net_JSONHandler::statusReply()
{
    SystemConfiguration *c = SystemConfiguration::Instance();
    c->setBrightness(50, false, false);
    JSONHandler handler(false);
    QSignalSpy internal(c, &SystemConfiguration::brightnessChangedInternal);
    QSignalSpy external(c, &SystemConfiguration::brightnessChangedExternal);
    // The active button is kept in the handler for its caller to use, and a reply without
    // light_intensity leaves the brightness alone.
    QVERIFY(handler.parse(doc(R"({"active_button":3})"), "/api/v1/status.js"));
    QCOMPARE(handler.activeButton(), 3);
    QCOMPARE(c->brightness(), 50);
    // Level 4 is refused by the configuration, but parse() still returns true because it knew the
    // key.
    QTest::ignoreMessage(QtDebugMsg, "in setBrightness(): passed bad value:  4");
    QVERIFY(handler.parse(doc(R"({"light_intensity":4})"), "/api/v1/status.js"));
    QCOMPARE(c->brightness(), 50);
    QVERIFY(handler.parse(doc(R"({"light_intensity":90})"), "/api/v1/status.js"));
    QCOMPARE(c->brightness(), 90);
    // A level reported by the keypad is announced as internal only. An external signal would stand
    // for a change made by the user, as the slider makes it.
    QCOMPARE(internal.count(), 1);
    QCOMPARE(external.count(), 0);
}

void net_JSONHandler::buttonReplies()
{
    SceneModel *model = SceneModel::Instance();
    Scene *scene = model->getScene(0);
    // Starts from a known fixed colour, so that the reply below is of the same kind and must
    // update this object in place instead of replacing it.
    scene->setEffect(KeystraEffectFactory::Instance()->getEffectForType(FixedColor, nullptr), true);
    KeystraEffect *held = scene->effect();
    QSignalSpy changed(scene, &Scene::effectChanged);
    JSONHandler handler(false);
    // "12" in place of the number: button 1.
    QVERIFY(handler.parse(doc(R"({"effect_name":"fixed-color","x":0,"y":0,"hue":768,"saturation":255,)"
                              R"("intensity":255,"button_enabled":false})"),
                          "/api/v1/button12.js"));
    QCOMPARE(scene->effect(), held);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(ZQColor(static_cast<KeystraFixedColorEffect *>(held)->color()).hue8(), 180);
    QCOMPARE(scene->url(), QStringLiteral("/api/v1/button1.js"));
    QVERIFY(!SystemConfiguration::Instance()->isSceneEnabled(0));
    // Undoes the button_enabled false of the reply, since the enabled state is shared with later
    // tests.
    SystemConfiguration::Instance()->setScene1CheckBoxState(true, false);

    // Another kind: a new effect, announced.
    QVERIFY(handler.parse(doc(R"({"effect_name":"custom-wash","num-custom-colors":1,"custom-color-0":[0,0,255]})"),
                          "/api/v1/button1.js"));
    QCOMPARE(changed.count(), 1);
    // The kind is compared first: a mismatch ends the test before the cast on the next line could
    // treat another effect as a CustomWashEffect.
    QCOMPARE(int(scene->effect()->type()), int(CustomWash));
    QCOMPARE(static_cast<CustomWashEffect *>(scene->effect())->colorList().size(), 1);

    // Button 7 reaches row 6.
    QVERIFY(handler.parse(doc(R"({"effect_name":"random-color"})"), "/api/v1/button7.js"));
    QCOMPARE(int(model->getScene(6)->effect()->type()), int(RandomColor));
}

// Saves a configuration whose values differ from the defaults, checks the file with two outside
// programs, overwrites the values, loads the file and compares each one again. Reading the file
// with other JSON parsers keeps an error shared by the writer and the reader from cancelling
// itself out.
void net_JSONHandler::saveAndLoadRoundTrip()
{
    SystemConfiguration *c = SystemConfiguration::Instance();
    SceneModel *model = SceneModel::Instance();
    // Letters outside ASCII show whether the name survives the file's encoding in both directions.
    c->setName(QStringLiteral("Caf\u00e9 K\u00fcche"));
    c->setUniverse(7);
    c->setVexaMode(2);
    c->setNumberOfPorts(3);
    c->setLightsPerPort(42);
    c->setButtonMode(3);
    c->setLockOutCheckBoxState(true);
    c->setFixtureClass(ColorUtils::ProfileGenericRGBW);
    c->setDMXUnicast(true);
    c->setDMXUnicastIpAddress(QStringLiteral("192.168.1.20"));
    c->setBrightness(77, false, false);
    c->setNightLightEnabled(false);
    c->setNightLightBrightness(33);
    c->setNightLightOnThreshold(4);
    c->setNightLightOffThreshold(200);
    c->setBuzzerState(true);
    c->setProximitySensorState(true);
    c->setStartupButton(7);
    model->setActiveSceneIndex(4);
    // Row 0 gets type 5 and row 5 gets type 0, so every button has its own kind and a shifted or
    // reversed order cannot pass.
    for (int row = 0; row < 6; ++row)
        model->getScene(row)->setEffect(
            KeystraEffectFactory::Instance()->getEffectForType(KeystraEffectType(5 - row), nullptr), true);

    const QString path = m_dir.filePath("Config.js");
    QTest::ignoreMessage(QtDebugMsg, "Saving Unicast address as:  335653056");
    QVERIFY(JSONHandler(false).saveDeviceConfigToFile(path));

    // Independent readers: Python json with the schema, and jq.
    QFile expected(m_dir.filePath("expected.json"));
    QVERIFY(expected.open(QIODevice::WriteOnly));
    expected.write(
        QJsonDocument(
            QJsonObject{
                {"config",
                 QJsonObject{{"id_string", c->name()},
                             {"universe", 7},
                             {"vexa_version", 2},
                             {"num_ports", 3},
                             {"num_lights", 42},
                             {"ui_mode", 3},
                             {"tintlock_profile", 3},
                             {"lock_out", true},
                             {"dmx_unicast", true},
                             {"dmx_unicast_ip", 335653056}}},
                {"status", QJsonObject{{"active_button", 5}, {"light_intensity", 77}}},
                {"ambient",
                 QJsonObject{{"nightlight_enabled", false},
                             {"ambient_nightlight", 33},
                             {"ambient_low", 4},
                             {"ambient_high", 200}}},
                {"support", QJsonObject{{"buzzer_enabled", true}, {"prox_enabled", true}, {"startup_button", 7}}},
            })
            .toJson());
    // Must be closed before the checker starts, or the other process could read a file still
    // partly held in the buffer.
    expected.close();
    QString out;
    QVERIFY2(
        run("/usr/bin/python3",
            {sourceFile("check_keypad_file.py"), path, sourceFile("keypad-config.schema.json"), expected.fileName()},
            &out),
        qPrintable(out));
    // With -e, jq exits with 1 when the expression gives false, which run() then reports as a
    // failure.
    QVERIFY2(run("jq",
                 {"-e",
                  R"([.buttons[]."effect_name"] == ["random-color","custom-wash","chasing-rainbow",)"
                  R"("color-wash","variable-color","fixed-color"] and .config.universe == 7)",
                  path},
                 &out),
             qPrintable(out));

    // Other values, then the file back.
    c->setName(QStringLiteral("other"));
    c->setUniverse(1);
    c->setVexaMode(1);
    c->setNumberOfPorts(1);
    c->setLightsPerPort(1);
    c->setButtonMode(1);
    c->setLockOutCheckBoxState(false);
    c->setFixtureClass(ColorUtils::ProfileGenericRGB);
    c->setDMXUnicast(false);
    c->setDMXUnicastIpAddress(QString());
    c->setBrightness(200, false, false);
    c->setNightLightEnabled(true);
    c->setNightLightBrightness(1);
    c->setNightLightOnThreshold(1);
    c->setNightLightOffThreshold(1);
    c->setBuzzerState(false);
    c->setProximitySensorState(false);
    c->setStartupButton(1);
    // Without an effect in any row, the types compared after the load can come only from the file.
    for (int row = 0; row < 6; ++row)
        model->getScene(row)->setEffect(nullptr, true);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QJsonDocument"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Saving Unicast address as"));
    QVERIFY(JSONHandler(false).loadSavedFileToDevice(path));
    QCOMPARE(c->name(), QStringLiteral("Caf\u00e9 K\u00fcche"));
    QCOMPARE(c->universe(), 7);
    QCOMPARE(c->VexaMode(), 2);
    QCOMPARE(c->numberOfPorts(), 3);
    QCOMPARE(c->lightsPerPort(), 42);
    QCOMPARE(c->buttonMode(), 3);
    QVERIFY(c->lockOutCheckBoxState());
    QCOMPARE(c->fixtureClass(), ColorUtils::ProfileGenericRGBW);
    QVERIFY(c->DMXUnicast());
    QCOMPARE(c->DMXUnicastIpAddress(), QStringLiteral("192.168.1.20"));
    QCOMPARE(c->brightness(), 77);
    QVERIFY(!c->nightlightEnabled());
    QCOMPARE(c->nightlightBrightness(), 33);
    QCOMPARE(c->nightlightOnThreshold(), 4);
    QCOMPARE(c->nightlightOffThreshold(), 200);
    QVERIFY(c->buzzerState());
    QVERIFY(c->proximitySensorState());
    QCOMPARE(c->startupButton(), 7);
    for (int row = 0; row < 6; ++row)
        QCOMPARE(int(model->getScene(row)->effect()->type()), 5 - row);

    // What went to the keypad: every section, each body followed by its save.
    const QList<KeypadMessage> queue = Comm::Instance()->queuedMessages();
    // One configuration, six buttons and three further sections, each with its save, make 20
    // messages. Button 1 is therefore at 2 and the status section at 2 * (1 + 6) = 14. The count
    // is taken right after the load, before a message has left the queue.
    QCOMPARE(queue.size(), 2 * (1 + 6 + 3));
    QCOMPARE(queue.at(0).path, QStringLiteral("/api/v1/ifconfig.js"));
    QCOMPARE(queue.at(1).data, QStringLiteral("{\"save_settings\":true}"));
    QCOMPARE(queue.at(2).path, QStringLiteral("/api/v1/button1.js"));
    QCOMPARE(queue.at(2).data, model->getScene(0)->data(true));
    QCOMPARE(queue.at(14).path, QStringLiteral("/api/v1/status.js"));
    QCOMPARE(queue.at(14).data, QStringLiteral("{\"active_button\":5,\"light_intensity\":77}"));
    for (const KeypadMessage &m : queue)
        QVERIFY(!m.ignoreReply);
}

// Of each section only the accepted values are passed on: universe 300, ambient_high 999 and
// startup_button 9 are dropped, and so are unknown keys and the network fields ip, gateway and
// netmask.
void net_JSONHandler::loadSendsOnlyWhatTheModelTook()
{
    const QString path = m_dir.filePath("extra.js");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"config":{"ip":16777226,"gateway":1,"netmask":2,"id_string":"New","universe":300,)"
               R"("num_ports":2,"firmware_version":9},)"
               R"("support":{"startup_button":9,"buzzer_enabled":false,"extra":1},)"
               R"("ambient":{"ambient_low":3,"ambient_high":999}})");
    file.close();
    // Kept because the load overwrites it: 16777226 is 10 plus 1 * 2^24, which reads as 10.0.0.1.
    const QString address = SystemConfiguration::Instance()->ipAddress();
    QTest::ignoreMessage(QtDebugMsg, "setUniverse passed bad value:  300");
    QTest::ignoreMessage(QtDebugMsg, "setNightLightOffThreshold received bad value: 999");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QJsonDocument"));
    QVERIFY(JSONHandler(false).loadSavedFileToDevice(path));
    QCOMPARE(SystemConfiguration::Instance()->ipAddress(), QStringLiteral("10.0.0.1")); // the reader takes it
    SystemConfiguration::Instance()->setIpAddress(address, false);
    const QList<KeypadMessage> queue = Comm::Instance()->queuedMessages();
    // Three sections with their saves; status and buttons are absent from the file and cause no
    // message. The sections go out in a fixed order, ambient before support, although the file has
    // them the other way round.
    QCOMPARE(queue.size(), 6);
    QCOMPARE(queue.at(0).data, QStringLiteral("{\"id_string\":\"New\",\"num_ports\":2}"));
    QCOMPARE(queue.at(2).path, QStringLiteral("/api/v1/ambient.js"));
    QCOMPARE(queue.at(2).data, QStringLiteral("{\"ambient_low\":3}"));
    QCOMPARE(queue.at(4).path, QStringLiteral("/api/v1/support.js"));
    QCOMPARE(queue.at(4).data, QStringLiteral("{\"buzzer_enabled\":false}"));
}

void net_JSONHandler::loadWithMissingButtonAndEmptyConfig()
{
    SceneModel *model = SceneModel::Instance();
    model->getScene(3)->setEffect(KeystraEffectFactory::Instance()->getEffectForType(ColorWash, nullptr), true);
    // The pointer is compared later to show that a button missing from the file leaves its scene's
    // effect untouched.
    KeystraEffect *fourth = model->getScene(3)->effect();
    const QString path = m_dir.filePath("partial.js");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"config":{},"buttons":{"1":{"effect_name":"random-color"},"2":{},"3":{},"5":{},"6":{}}})");
    file.close();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QJsonDocument"));
    // False does not mean that nothing happened: the messages are queued all the same.
    QVERIFY(!JSONHandler(false).loadSavedFileToDevice(path));
    QCOMPARE(model->getScene(3)->effect(), fourth);
    const QList<KeypadMessage> queue = Comm::Instance()->queuedMessages();
    // The configuration and six buttons, each with a save: 2 * 7. The missing button 4 is still
    // sent, as an empty object, at 2 + 2 * 3 = 8.
    QCOMPARE(queue.size(), 14);
    QCOMPARE(queue.at(0).path, QStringLiteral("/api/v1/ifconfig.js"));
    QCOMPARE(queue.at(0).data, QStringLiteral("{}"));
    QCOMPARE(queue.at(8).path, QStringLiteral("/api/v1/button4.js"));
    QCOMPARE(queue.at(8).data, QStringLiteral("{}"));
    // What is sent for button 1 is the model's full text for the scene, not the short object in
    // the file.
    QCOMPARE(queue.at(2).data, model->getScene(0)->data(true));
}

void net_JSONHandler::loadErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty: the file is read and refused as not a keypad file
    QTest::newRow("not json") << "file" << QByteArray("config = 1") << QString();
    QTest::newRow("array") << "file" << QByteArray("[{\"config\":{}}]") << QString();
    QTest::newRow("none of the keys") << "file" << QByteArray("{\"settings\":{}}") << QString();
    QTest::newRow("missing file") << "missing" << QByteArray() << "it does not exist";
    QTest::newRow("folder") << "folder" << QByteArray() << "it is a folder";
    // Reading this would never come to an end, and opening the pipe of the next row would block
    // for want of a writer. The load therefore has to look at the kind of file first.
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "it is not a regular file";
    QTest::newRow("named pipe") << "fifo" << QByteArray() << "it is not a regular file";
    // A valid file padded past the bound.
    QTest::newRow("larger than the bound")
        << "file" << QByteArray("{\"config\":{\"universe\":3}}").append(QByteArray(JSONHandler::MaxFileBytes, ' '))
        << "it is larger than 1 MB";
}

void net_JSONHandler::loadErrors()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // A fresh folder for each row, removed with its contents at the end, so the rows can all use
    // the name bad.js.
    QTemporaryDir dir(m_dir.filePath("load-XXXXXX"));
    QString path = dir.filePath("bad.js");
    if (kind == "missing") {
        path = dir.filePath("no/such/file.js");
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("bad.js"));
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QJsonObject before = SystemConfiguration::Instance()->JsonData(true);
    if (reason.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QJsonDocument"));
    // Uses true, the form that also sends scenes while loading, so the empty queue below proves
    // that a refused file sends nothing in that form either.
    QVERIFY(!JSONHandler(true).loadSavedFileToDevice(path));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Load Error"));
    QCOMPARE(m_boxes.first().icon, QMessageBox::Warning);
    if (!reason.isEmpty())
        QCOMPARE(m_boxes.first().text,
                 QStringLiteral("The configuration file cannot be loaded: %1.\n%2").arg(reason, path));
    QVERIFY(Comm::Instance()->queuedMessages().isEmpty());
    QCOMPARE(SystemConfiguration::Instance()->JsonData(true), before);
    // An empty path fails without a word: the box count stays at 1.
    QVERIFY(!JSONHandler(false).loadSavedFileToDevice(QString()));
    QCOMPARE(m_boxes.size(), 1);
}

void net_JSONHandler::saveError()
{
    // The folder does not exist, and saving must not create it. The middle of the message is the
    // system's own reason and is not compared.
    const QString path = m_dir.filePath("missing-folder/Config.js");
    QVERIFY(!JSONHandler(false).saveDeviceConfigToFile(path));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Save Error"));
    QVERIFY(m_boxes.first().text.startsWith("Cannot open file " + path + ":\n"));
    QVERIFY(m_boxes.first().text.endsWith("."));
    QVERIFY(!QFile::exists(path));
    // An empty path is refused silently here too, as it is in a load.
    QVERIFY(!JSONHandler(false).saveDeviceConfigToFile(QString()));
    QCOMPARE(m_boxes.size(), 1);
}

// A failed save must leave the earlier file whole. A small tmpfs serves as a disk that can really
// be filled; where mounting is not permitted the test is skipped.
void net_JSONHandler::saveOnFullDiskKeepsEarlierFile()
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("tiny");
    QVERIFY(QDir().mkpath(mountPoint));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0)
        QSKIP("cannot mount a tmpfs here");
    // Declared after dir and before the files, so on any exit the files are closed first, then the
    // mount is released, and only then is the folder removed. An open file would keep the mount
    // busy.
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {mountPoint}); });
    const QString path = mountPoint + "/Config.js";
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QVERIFY(earlier.write("{\"earlier\":true}") > 0);
    }
    // Fill the disk to the brim.
    QFile filler(mountPoint + "/filler");
    // Unbuffered, so that each write reports at once whether the disk took it. Blocks of 4096
    // bytes fill most of the space and single bytes the rest.
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
    filler.close();

    QVERIFY(!JSONHandler(false).saveDeviceConfigToFile(path));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Save Error"));
    QVERIFY(m_boxes.first().text.startsWith("Cannot open file " + path + ":\n"));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{\"earlier\":true}"));
    // Hidden files are listed as well, so a temporary file left behind by the failed save would be
    // found.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden), (QStringList{"Config.js", "filler"}));
}

void net_JSONHandler::loadPushesScenesToTheDouble()
{
    SceneModel *model = SceneModel::Instance();
    const QString path = m_dir.filePath("push.js");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"buttons":{"1":{"effect_name":"color-wash","duration":0,"direction":"reverse"},)"
               R"("2":{"effect_name":"chasing-rainbow","width":600}}})");
    file.close();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^QJsonDocument"));
    // With true, each scene found in the file is also sent while it is loaded, as three requests.
    // With false, as in the tests above, only the sections and their saves go out.
    QVERIFY(JSONHandler(true).loadSavedFileToDevice(path));
    // The model's text differs from the file: duration 0 has become 1, and intensity and
    // saturation have been filled in as 255.
    QCOMPARE(model->getScene(0)->data(true),
             QStringLiteral(R"({"direction":"reverse","duration":1,"effect_name":"color-wash",)"
                            R"("intensity":255,"saturation":255})"));
    // Buttons 1 and 2: read back (not parsed), the scene, its save; then the
    // six file objects with their saves.
    const QJsonArray records = m_double.waitForRecords(6 + 12, 15000);
    // Two scenes at 3 requests and six buttons at 2 make 18; buttons 3 to 6 are sent although the
    // file does not have them.
    QCOMPARE(records.size(), 18);
    QCOMPARE(records.at(0).toObject().value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(records.at(0).toObject().value("path").toString(), QStringLiteral("/api/v1/button1.js"));
    QCOMPARE(records.at(1).toObject().value("body").toString(), model->getScene(0)->data(true));
    // GET requests carry no body to compare, so only the POST bodies are held against the double's
    // canonical text.
    for (const QJsonValue &r : records) {
        const QJsonObject o = r.toObject();
        if (o.value("method").toString() == QLatin1String("POST"))
            QCOMPARE(o.value("body").toString(), o.value("canonical").toString());
    }
}

// Runs without a QApplication, so no real message box could be shown; the notices have to go
// through the route set up in initTestCase().
QTEST_GUILESS_MAIN(net_JSONHandler)
#include "net_jsonhandler.moc"
