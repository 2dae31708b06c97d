// Keypad configuration replies: a value of the wrong type is skipped, never
// applied as 0, false or empty text, and only a reply that gives every key
// the configuration file saves counts as a read.
#include "JSONHandler.h"
#include "SystemConfiguration.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// SystemConfiguration is one instance for the whole process, so a value set by one row would leak
// into the next. Qt Test calls init() before each data row as well as before each plain test,
// which puts the known state back.
class tst_JSONHandlerConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wrongTypesChangeNothing_data();
    void wrongTypesChangeNothing();
    void fullReplyIsARead();

private:
    static void knownState();
};

// universe 3, name "Lobby keypad", 24 lights per port, lock-out on.
void tst_JSONHandlerConfig::knownState()
{
    SystemConfiguration *c = SystemConfiguration::Instance();
    // None of the known values equals what a failed conversion gives (0, empty text, false), so a
    // wrong value that got applied would show.
    c->setUniverse(3, false);
    c->setName(QStringLiteral("Lobby keypad"), false);
    c->setLightsPerPort(24, false);
    c->setLockOutCheckBoxState(true, false);
}

void tst_JSONHandlerConfig::init()
{
    knownState();
}

void tst_JSONHandlerConfig::wrongTypesChangeNothing_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("universe");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("lights");
    QTest::addColumn<bool>("lockOut");
    QTest::addColumn<QStringList>("taken"); // what the reply gives as the keypad's

    // The name sent equals the one already stored and still counts as taken: a key is taken for
    // its right type, not for causing a change.
    QTest::newRow("universe as text") << R"({"universe":"three","id_string":"Lobby keypad"})" << 3 << "Lobby keypad"
                                      << 24 << true << QStringList{"id_string"};
    QTest::newRow("name as number") << R"({"id_string":7,"universe":5})" << 5 << "Lobby keypad" << 24 << true
                                    << QStringList{"universe"};
    // 2.5 must not be cut to 2 lights, nor null read as universe 0. With both skipped, no key is
    // taken.
    QTest::newRow("fraction and null") << R"({"num_lights":2.5,"universe":null})" << 3 << "Lobby keypad" << 24 << true
                                       << QStringList{};
    // A number does not stand in for a flag: 0 leaves lock-out on, while the valid num_lights
    // beside it is still applied.
    QTest::newRow("flag as number") << R"({"lock_out":0,"num_lights":30})" << 3 << "Lobby keypad" << 30 << true
                                    << QStringList{"num_lights"};
    QTest::newRow("flag as text") << R"({"lock_out":"false"})" << 3 << "Lobby keypad" << 24 << true << QStringList{};
    QTest::newRow("right types") << R"({"lock_out":false,"id_string":"Hall"})" << 3 << "Hall" << 24 << false
                                 << QStringList{"id_string", "lock_out"};
    // 171 has the right type but is refused by its range, so 24 stays and the key is not taken.
    QTest::newRow("out of range") << R"({"num_lights":171,"universe":4})" << 4 << "Lobby keypad" << 24 << true
                                  << QStringList{"universe"};
}

void tst_JSONHandlerConfig::wrongTypesChangeNothing()
{
    QFETCH(QString, reply);
    QFETCH(int, universe);
    QFETCH(QString, name);
    QFETCH(int, lights);
    QFETCH(bool, lockOut);
    QFETCH(QStringList, taken);
    const QJsonObject object = QJsonDocument::fromJson(reply.toUtf8()).object();
    JSONHandler handler(false);
    // parse() reports success even when it skips values, so its result says nothing about which
    // keys were applied.
    QVERIFY(handler.parse(QJsonDocument(object), JSONHandler::IfconfigPath));
    QStringList keys = handler.takenKeys();
    // Sorting makes the comparison independent of the order of takenKeys(). The expected lists
    // must therefore be written in sorted order.
    keys.sort();
    QCOMPARE(keys, taken);
    SystemConfiguration *c = SystemConfiguration::Instance();
    QCOMPARE(c->universe(), universe);
    QCOMPARE(c->name(), name);
    QCOMPARE(c->lightsPerPort(), lights);
    QCOMPARE(c->lockOutCheckBoxState(), lockOut);
    // None of these replies holds every saved key with its right type.
    QVERIFY(!c->configurationRead());
}

// Runs last: the read flag, once set, stays set for the process.
void tst_JSONHandlerConfig::fullReplyIsARead()
{
    SystemConfiguration *c = SystemConfiguration::Instance();
    QJsonObject reply{{"ip", 335653056}, {"id_string", "Hall Keypad"}, {"universe", 2}, {"vexa_version", 2},
                      {"num_ports", 2}, {"num_lights", 24}, {"ui_mode", 2}, {"lock_out", false},
                      {"tintlock_profile", 0}, {"dmx_unicast", false}, {"dmx_unicast_ip", 0}};
    // A copy of the full reply with the right digits as text: ten good keys out of eleven must not
    // set the flag.
    QJsonObject oneWrong = reply;
    oneWrong.insert(QStringLiteral("num_ports"), QStringLiteral("2"));
    QVERIFY(JSONHandler(false).parse(QJsonDocument(oneWrong), JSONHandler::IfconfigPath));
    QVERIFY(!c->configurationRead());
    QJsonObject missingOne = reply;
    missingOne.remove(QStringLiteral("ui_mode"));
    QVERIFY(JSONHandler(false).parse(QJsonDocument(missingOne), JSONHandler::IfconfigPath));
    // The two partial replies together have given each key once with its right type, yet the flag
    // stays unset. The keys have to arrive in one reply.
    QVERIFY(!c->configurationRead());
    QVERIFY(JSONHandler(false).parse(QJsonDocument(reply), JSONHandler::IfconfigPath));
    QVERIFY(c->configurationRead());
    QCOMPARE(c->name(), QStringLiteral("Hall Keypad"));
}

// The moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(tst_JSONHandlerConfig)
#include "tst_jsonhandlerconfig.moc"
