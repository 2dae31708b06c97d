// The keypad client and its transport against the keypad double.

#include "KeypadDouble.h"

#include "Comm.h"
#include "KeystraEffect.h"
#include "KeystraEffectFactory.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SystemConfiguration.h"
#include "TristimulusFactory.h"
#include "ZQNetworkAccessManager.h"

#include "dictionary/TimeScale.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace KEYSTRA_JSON_MESSAGES;

namespace {

// Keeps the records in the order they arrived. An empty path, the default, lets every record
// through; otherwise the path must match exactly.
QJsonArray requestsOnly(const QJsonArray &records, const QString &path = QString())
{
    QJsonArray out;
    for (const QJsonValue &r : records) {
        if (path.isEmpty() || r.toObject().value("path").toString() == path)
            out.append(r);
    }
    return out;
}

// The double records arrival in seconds. The factor 1000 turns it into milliseconds, so the
// difference of two results can be held against the 100 ms tick.
double arrival(const QJsonValue &record)
{
    return record.toObject().value("arrival").toDouble() * 1000.0;
}

// Builds a keypad datagram: the prefix given in hex, five zero bytes, then the tail. With the
// 8-byte prefixes used here the tail starts at byte 13, so in a four-byte tail such as C8000001
// the C8 is byte 13 and the 01 is byte 16.
QByteArray prefixed(const char *prefixHex, const QByteArray &tail)
{
    return QByteArray::fromHex(prefixHex) + QByteArray(5, '\0') + tail;
}

} // namespace

// The slots run in the order of their declaration and share one double, one Comm and the scene and
// configuration singletons. init() resets the queue, the double and the active scene, but not the
// client's address or a scene's enabled state, so a test that changes those has to put them back
// itself.
class net_KeypadClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void rawRequestBytes();
    void transportReplies_data();
    void transportReplies();
    void getCarriesTheFixedHeaders();
    void requestSpacing();
    void delays_data();
    void delays();
    void likeLastEntryReplaced();
    void saveFollowUp();
    void queuedForItsKeypad();
    void otherKeypadsReplyKeepsTheScenes();
    void factoryResetHold();
    void activeButtonFromStatus();
    void activeButtonBodies_data();
    void activeButtonBodies();
    void heartBeatReportsFailures();
    void requestBodies_data();
    void requestBodies();
    void withoutAddress();
    void sendConfigWaitsPerText();
    void nonAsciiNameRoundTrip();
    void readSequence();
    void sceneParamsDebounced();
    void keypadQueries();
    void levelNotices();
    void heartBeatDatagrams();
    // Ends the transport: keep it last.
    void endIsBoundedBehindWaitingExchanges();

private:
    void drain();
    KeypadDouble m_double;
    Comm *m_comm = nullptr;
};

// The double has to run before the client is given its address, because the address comes from the
// double. A failed check here makes Qt Test skip all the tests, so they may rely on m_comm being
// set and listening.
void net_KeypadClient::initTestCase()
{
    QVERIFY2(KeypadDouble::inTestNetwork(), "run inside tests/testnet/run-in-testnet.sh");
    TristimulusFactory::getInstance();
    QVERIFY(m_double.start());
    m_comm = Comm::Instance();
    QVERIFY(m_comm->listening());
    m_comm->setAddress(m_double.ip());
    QCOMPARE(m_comm->url(), "http://" + m_double.ip());
}

// An empty queue means that the last request was handed over, not that it was answered, hence the
// second wait. Both waits run the event loop, which the client's timer needs to send at all. On a
// timeout the macro returns from this helper alone: the failure is recorded, but the calling
// function goes on.
void net_KeypadClient::drain()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_comm->queuedMessages().isEmpty(), 20000);
    QTest::qWait(300); // the last request's reply
}

// Runs before each test. The small time factor shortens the waits that follow TimeScale; tests
// that measure the real length set it back to 1.0 themselves.
void net_KeypadClient::init()
{
    TimeScale::setFactor(0.05);
    // Has to come before the records are cleared. Several tests leave entries in the queue on
    // purpose, and their requests would otherwise be counted as the next test's.
    drain();
    m_double.clear();
    m_double.call({{"cmd", "state"}, {"reset", true}});
    // Scene 0 active with the re-select flag off is the common start. The tests on active buttons
    // and keypad queries depend on both values and set their own where they need others.
    SceneModel::Instance()->setActiveSceneIndex(0);
    SceneModel::Instance()->setActiveSceneToggled(false);
}

void net_KeypadClient::cleanupTestCase()
{
    m_double.stop();
}

// Hands a ready request to the transport and compares what went over the wire with the literal
// text, then with what buildRequestHeader() makes for the same path and host. So both the sending
// and the building of the header are pinned to the same bytes.
void net_KeypadClient::rawRequestBytes()
{
    // socat on a second simulator address takes the request's bytes exactly.
    const QString host = QHostAddress(QHostAddress(m_double.ip()).toIPv4Address() + 1).toString();
    // The address must exist in the simulator before socat can bind to it.
    QVERIFY(KeypadDouble::addSimulatorAddress(host));
    const QByteArray expected = "GET /api/v1/status.js HTTP/1.1\r\n"
                                "Content-Type: application/json\r\n"
                                "Connection: Keep-Alive\r\n"
                                "Accept-Encoding: gzip, deflate\r\n"
                                "Accept-Language: en-US,*\r\n"
                                "User-Agent: Mozilla/5.0\r\n"
                                "Host: "
        + host.toLatin1() + "\r\n\r\n";
    QTemporaryDir dir(qEnvironmentVariable("VEXA_TESTNET_DIR", QDir::tempPath()) + "/raw-XXXXXX");
    const QString file = dir.filePath("request.bin");
    // socat reads ":" and "," in its address, so the reply comes from a file.
    const QString replyFile = dir.filePath("reply.bin");
    QFile reply(replyFile);
    QVERIFY(reply.open(QIODevice::WriteOnly));
    // The stated length is the exact size of the body: {"active_button":6} has 19 characters.
    reply.write("HTTP/1.1 200 OK\r\nContent-Length: 19\r\n\r\n{\"active_button\":6}");
    reply.close();
    QProcess socat;
    // head returns after exactly as many bytes as the request has, and only then does cat send the
    // reply. A request that came out shorter would leave head waiting and the exchange without an
    // answer.
    socat.start("ip",
                KeypadDouble::inSimulator(
                    {"socat", "TCP-LISTEN:80,bind=" + host + ",reuseaddr",
                     QString("SYSTEM:head -c %1 > %2; cat %3").arg(expected.size()).arg(file, replyFile)}));
    QVERIFY(socat.waitForStarted());
    // waitForStarted() tells that the process runs, not that it listens yet. The loop below covers
    // the rest: a null document counts as no answer, and up to 20 attempts are made with 100 ms
    // between them.
    QTest::qWait(300);
    QJsonDocument document;
    for (int attempt = 0; attempt < 20 && document.isNull(); ++attempt) {
        document = ZQNetworkAccessManager::getInstance()->doProcessRequest(host, expected);
        if (document.isNull())
            QTest::qWait(100);
    }
    QVERIFY(!document.isNull());
    // Without the fork option socat serves one connection and exits. Waiting for that lets the
    // capture file be complete before it is read; a socat that still runs after 3 s is killed.
    socat.waitForFinished(3000);
    if (socat.state() != QProcess::NotRunning)
        socat.kill();
    QFile captured(file);
    QVERIFY(captured.open(QIODevice::ReadOnly));
    const QByteArray bytes = captured.readAll();
    QCOMPARE(
        bytes,
        ZQNetworkAccessManager::buildRequestHeader(ZQNetworkAccessManager::GET_REQUEST, "/api/v1/status.js", host, 0)
            .toLatin1());
    QCOMPARE(bytes, expected);
    // Seven lines, the request line and six headers, each end in CR LF, and the empty line that
    // closes the header adds the eighth.
    QCOMPARE(bytes.count("\r\n"), 8);
    QCOMPARE(document.object().value("active_button").toInt(), 6);
}

// Each mode names a way the double answers. The body may come in pieces, over several lines, with
// trailing bytes or without a length and must still parse; an error status or no answer at all
// must give a null document.
void net_KeypadClient::transportReplies_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("parsed");
    QTest::newRow("one line") << "json" << true;
    QTest::newRow("split over two writes") << "split" << true;
    QTest::newRow("multi-line body") << "multiline" << true;
    QTest::newRow("body then crlf") << "crlf" << true;
    QTest::newRow("no length, closed") << "nolength" << true;
    QTest::newRow("no length, kept open") << "nolength-open" << true;
    QTest::newRow("delay 300 ms") << "delay" << true;
    QTest::newRow("404") << "404" << false;
    QTest::newRow("silence") << "silence" << false;
}

// Talks to the transport directly, without the client's queue. Every row must end in one
// replyFinished, also the ones that fail, since a missing signal would leave a caller waiting.
void net_KeypadClient::transportReplies()
{
    QFETCH(QString, mode);
    QFETCH(bool, parsed);
    m_double.script({{"path", "/api/v1/status.js"}, {"mode", mode}, {"ms", 300}, {"times", 1}});
    ZQNetworkAccessManager *transport = ZQNetworkAccessManager::getInstance();
    // The spy is connected before the request is posted, so that a quick reply cannot be missed.
    QSignalSpy replies(transport, &ZQNetworkAccessManager::replyFinished);
    // The query and the fragment are there to be dropped: the signal and the double's record must
    // both give the bare path.
    const QUrl url("http://" + m_double.ip() + "/api/v1/status.js?x=1#f");
    // The transport works in its own thread, so the call is posted to that thread's event loop
    // instead of being made directly.
    QMetaObject::invokeMethod(transport, "get", Qt::QueuedConnection, Q_ARG(QNetworkRequest, QNetworkRequest(url)),
                              Q_ARG(bool, true));
    // A reply without a length on a kept-open connection ends at the
    // transport's own reply wait; the rest is room for a loaded machine.
    QVERIFY(replies.wait(60000));
    // The signal carries the document, the path and the flag that was given to get(). The path and
    // the flag come back even when the document is null, so a failure can still be matched to its
    // request.
    const QList<QVariant> reply = replies.takeFirst();
    const QJsonDocument document = reply.at(0).value<QJsonDocument>();
    QCOMPARE(reply.at(1).toString(), QStringLiteral("/api/v1/status.js"));
    QCOMPARE(reply.at(2).toBool(), true);
    QCOMPARE(!document.isNull(), parsed);
    if (parsed)
        QCOMPARE(document.object().value("light_intensity").toInt(), 180);
    // One record also for the failing modes: by the time the failure is reported, the request has
    // not been sent a second time.
    const QJsonArray records = m_double.records();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).toObject().value("path").toString(), QStringLiteral("/api/v1/status.js"));
}

void net_KeypadClient::getCarriesTheFixedHeaders()
{
    m_comm->getStatus();
    const QJsonArray records = m_double.waitForRecords(1, 5000);
    QCOMPARE(records.size(), 1);
    const QJsonObject r = records.at(0).toObject();
    QCOMPARE(r.value("method").toString(), QStringLiteral("GET"));
    QCOMPARE(r.value("version").toString(), QStringLiteral("HTTP/1.1"));
    // Arrays compare element by element, so the order of the headers, their spelling and the
    // absence of further headers are all checked. Host is the bare address without a port.
    QJsonArray expected{QJsonArray{"Content-Type", "application/json"}, QJsonArray{"Connection", "Keep-Alive"},
                        QJsonArray{"Accept-Encoding", "gzip, deflate"}, QJsonArray{"Accept-Language", "en-US,*"},
                        QJsonArray{"User-Agent", "Mozilla/5.0"},        QJsonArray{"Host", m_double.ip()}};
    QCOMPARE(r.value("headers").toArray(), expected);
    QCOMPARE(r.value("body").toString(), QString());
}

// Six equal reads stay six entries and leave one per tick. Two of the replies take 150 ms, longer
// than the 100 ms tick, to show that a slow reply does not make the following requests bunch up.
void net_KeypadClient::requestSpacing()
{
    for (int i = 0; i < 6; ++i)
        m_comm->getStatus();
    m_double.script({{"path", "/api/v1/status.js"}, {"mode", "delay"}, {"ms", 150}, {"times", 2}});
    const QJsonArray records = m_double.waitForRecords(6, 10000);
    QCOMPARE(records.size(), 6);
    for (int i = 1; i < records.size(); ++i) {
        const double gap = arrival(records.at(i)) - arrival(records.at(i - 1));
        // Half a millisecond of slack on the 100 ms tick allows for timer rounding and the
        // conversion from seconds.
        QVERIFY2(gap >= 99.5, qPrintable(QString("gap %1 ms before request %2").arg(gap).arg(i)));
    }
}

// The rows fit 1 + (ms - 1) / 100 in integer division, which cuts towards zero. 101 gives 1 + 100
// / 100 = 2, and 0 gives 1 + -1 / 100 = 1. -98 still gives 1, while -99 gives 1 + -100 / 100 = 0,
// the first value that queues nothing.
void net_KeypadClient::delays_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("entries");
    QTest::newRow("300") << 300 << 3;
    QTest::newRow("100") << 100 << 1;
    QTest::newRow("101") << 101 << 2;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-98") << -98 << 1;
    QTest::newRow("-99") << -99 << 0;
}

// The number of entries is the same as for unscaled milliseconds although init() has set a small
// time factor, and the tick is 100 ms here too.
void net_KeypadClient::delays()
{
    QFETCH(int, ms);
    QFETCH(int, entries);
    m_comm->sendDelay(ms);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    QCOMPARE(queue.size(), entries);
    for (const KeypadMessage &m : queue) {
        QCOMPARE(m.type, DELAY);
        QCOMPARE(m.path, QStringLiteral("DELAY"));
    }
    // Each entry holds the queue for one tick: a read queued behind leaves
    // entries + 1 ticks after the start.
    QElapsedTimer clock;
    clock.start();
    // sendGet is emitted when a read leaves the queue, so the measured time does not contain the
    // connection or the reply.
    QSignalSpy gets(m_comm, &Comm::sendGet);
    m_comm->getStatus();
    QVERIFY(gets.wait(5000));
    // With 3 entries the read may leave after 4 ticks, that is 400 ms; 5 ms are allowed for the
    // timer starting a little before the clock.
    QVERIFY2(clock.elapsed() >= (entries + 1) * 100 - 5, qPrintable(QString::number(clock.elapsed())));
}

// A new message replaces the last waiting one when at least three wait and the last has the same
// type and path. No event loop runs between the calls, so nothing leaves the queue and the sizes
// are exact.
void net_KeypadClient::likeLastEntryReplaced()
{
    auto types = [&] {
        QList<int> out;
        for (const KeypadMessage &m : m_comm->queuedMessages())
            out << int(m.type);
        return out;
    };
    // Two waiting: appended.
    m_comm->getStatus();
    m_comm->setBrightness(10);
    // The last entry is already a brightness here, but only two entries wait, so the value 20 is
    // added and not put in place of 10.
    m_comm->setBrightness(20);
    QCOMPARE(types(), QList<int>({GET_STATUS, POST_BRIGHTNESS, POST_BRIGHTNESS}));
    // Three waiting, the last a brightness: replaced.
    m_comm->setBrightness(30);
    QCOMPARE(types(), QList<int>({GET_STATUS, POST_BRIGHTNESS, POST_BRIGHTNESS}));
    QCOMPARE(m_comm->queuedMessages().last().data, QStringLiteral("{\"light_intensity\":30}"));
    // After another kind: appended.
    m_comm->getConfig();
    m_comm->setBrightness(40);
    QCOMPARE(types(), QList<int>({GET_STATUS, POST_BRIGHTNESS, POST_BRIGHTNESS, GET_CONFIG, POST_BRIGHTNESS}));
    // Scene 2 behind scene 1: another path, both stay.
    Scene one, two;
    one.setUrl("/api/v1/button1.js");
    two.setUrl("/api/v1/button2.js");
    m_comm->handleEffectChanged(&one);
    m_comm->handleEffectChanged(&two);
    m_comm->handleEffectChanged(&two);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    // Five entries from before, one for scene 1 and one for scene 2. The second call for scene 2
    // finds its own path last and replaces that entry. The body is {} because neither scene has an
    // effect.
    QCOMPARE(queue.size(), 7);
    QCOMPARE(queue.at(5).path, QStringLiteral("/api/v1/button1.js"));
    QCOMPARE(queue.at(6).path, QStringLiteral("/api/v1/button2.js"));
    QCOMPARE(queue.at(6).data, QStringLiteral("{}"));
    // A null scene is ignored and leaves the queue as it was.
    m_comm->handleEffectChanged(nullptr);
    QCOMPARE(m_comm->queuedMessages().size(), 7);
}

// One sendData() call queues two entries: the data and, for the same path, a request to save the
// settings. The reply of the save is not ignored.
void net_KeypadClient::saveFollowUp()
{
    m_comm->sendData("/api/v1/support.js", "{\"buzzer_enabled\":true}", true, true, POST_DATA);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    QCOMPARE(queue.size(), 2);
    QCOMPARE(queue.at(1).data, QStringLiteral("{\"save_settings\":true}"));
    QCOMPARE(queue.at(1).ignoreReply, false);
    QCOMPARE(queue.at(1).path, QStringLiteral("/api/v1/support.js"));
    const QJsonArray records = m_double.waitForRecords(2, 5000);
    QCOMPARE(records.size(), 2);
    for (const QJsonValue &r : records) {
        const QJsonObject o = r.toObject();
        QCOMPARE(o.value("method").toString(), QStringLiteral("POST"));
        // Canonical is the double's own rendering of the same JSON with sorted keys, so equality
        // pins the key order and the spacing of the body.
        QCOMPARE(o.value("body").toString(), o.value("canonical").toString());
        // Content-Length counts the bytes of the UTF-8 form, which differ from the number of
        // characters as soon as a name has an umlaut.
        QVERIFY(o.value("headers").toArray().contains(
            QJsonArray{"Content-Length", QString::number(o.value("body").toString().toUtf8().size())}));
    }
}

// A request goes to the keypad it was queued for, also when another keypad
// is chosen before it leaves the queue.
void net_KeypadClient::queuedForItsKeypad()
{
    const QString other = QHostAddress(QHostAddress(m_double.ip()).toIPv4Address() + 2).toString();
    m_comm->sendData("/api/v1/support.js", "{\"buzzer_enabled\":true}", true, true, POST_DATA);
    m_comm->setAddress(other);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    QCOMPARE(queue.size(), 2);
    // The follow-up save carries the address as well. Were it looked up at sending time, the data
    // would go to one keypad and its save to another.
    QCOMPARE(queue.at(1).address, m_double.ip());
    const QJsonArray records = m_double.waitForRecords(2, 5000);
    // Put back before the records are checked, because a failing check returns at once and would
    // leave the other address to the tests that follow.
    m_comm->setAddress(m_double.ip());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).toObject().value("body").toString(), QStringLiteral("{\"buzzer_enabled\":true}"));
    QCOMPARE(records.at(1).toObject().value("body").toString(), QStringLiteral("{\"save_settings\":true}"));
}

// The reply of a keypad the client no longer works with fills that keypad's
// own configuration only: the scenes, the active scene and the program's
// configuration stay the working keypad's.
void net_KeypadClient::otherKeypadsReplyKeepsTheScenes()
{
    const QString other = QHostAddress(QHostAddress(m_double.ip()).toIPv4Address() + 2).toString();
    Scene *scene = SceneModel::Instance()->getScene(2);
    // The scene starts with an effect other than the one the double will report for button 3, and
    // it is enabled while the reply says disabled. A reply that reached the shared scenes or the
    // program's configuration would therefore show in either of them.
    scene->setEffect(KeystraEffectFactory::Instance()->getEffectForType(RainbowWash, nullptr), false);
    m_double.call({{"cmd", "state"},
                   {"path", "/api/v1/button3.js"},
                   {"body", QJsonObject{{"effect_name", "color-wash"}, {"duration", 20}, {"button_enabled", false}}}});
    QVERIFY(SystemConfiguration::Instance()->isSceneEnabled(2));
    QSignalSpy active(m_comm, &Comm::activeSceneIndexChanged);
    QSignalSpy replied(m_comm, &Comm::keypadReplied);
    m_comm->getScene(2);
    // Nothing has left the queue yet, so the read still goes to the double, but its reply comes in
    // while another address is the working one.
    m_comm->setAddress(other);
    // The result is kept and checked after the address is restored, so a failure here does not
    // spoil the later tests.
    const bool heard = replied.wait(5000);
    m_comm->setAddress(m_double.ip());
    QVERIFY(heard);
    QCOMPARE(replied.first().at(0).toString(), m_double.ip());
    QCOMPARE(replied.first().at(1).toStringList(), QStringList{"button3"});
    // The same reply did change the configuration kept for that keypad, which shows that it was
    // processed and not just thrown away.
    QVERIFY(!SystemConfiguration::ofKeypad(m_double.ip())->isSceneEnabled(2));
    QCOMPARE(int(scene->effect()->type()), int(RainbowWash));
    QVERIFY(active.isEmpty());
    QVERIFY(SystemConfiguration::Instance()->isSceneEnabled(2));
    // Enables the button again in that keypad's configuration, which outlives the test.
    SystemConfiguration::ofKeypad(m_double.ip())->setScene3CheckBoxState(true, false);
}

void net_KeypadClient::factoryResetHold()
{
    // The hold is measured at its real length, so the small factor from init() has to go.
    TimeScale::setFactor(1.0);
    m_comm->sendFactoryReset();
    m_comm->getStatus();
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    // The reset request, 70 delay entries and the status read behind them: 1 + 70 + 1 = 72.
    QCOMPARE(queue.size(), 72);
    QCOMPARE(queue.first().data, QStringLiteral("{\"reset_all\":true}"));
    QCOMPARE(int(std::count_if(queue.begin(), queue.end(), [](const KeypadMessage &m) { return m.type == DELAY; })),
             70);
    const QJsonArray records = m_double.waitForRecords(2, 12000);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).toObject().value("path").toString(), QStringLiteral("/api/v1/reset.js"));
    // 71 ticks lie between the two sends; the arrival times also carry each
    // request's own hand-over and connect time, which a loaded machine
    // stretches by a few milliseconds either way.
    const double held = arrival(records.at(1)) - arrival(records.at(0));
    // 71 ticks of 100 ms make 7100 ms. The window allows 50 ms less and just under 600 ms more.
    QVERIFY2(held >= 7050 && held < 7700, qPrintable(QString("held %1 ms").arg(held)));
}

// The keypad counts its buttons from 1 and the model its scenes from 0, so active_button 3 is
// reported as index 2. Reading a single scene reports that scene as active too.
void net_KeypadClient::activeButtonFromStatus()
{
    QSignalSpy active(m_comm, &Comm::activeSceneIndexChanged);
    m_double.script({{"path", "/api/v1/status.js"}, {"body", QJsonObject{{"active_button", 3}}}, {"times", 1}});
    m_comm->getStatus();
    QVERIFY(active.wait(5000));
    QCOMPARE(active.first().first().toInt(), 2);

    active.clear();
    m_comm->getScene(3);
    QVERIFY(active.wait(5000));
    QCOMPARE(active.first().first().toInt(), 3);
    QCOMPARE(SceneModel::Instance()->getScene(3)->url(), QStringLiteral("/api/v1/button4.js"));
    QCOMPARE(int(SceneModel::Instance()->getScene(3)->effect()->type()), int(RainbowWash));

    // The active scene's button disabled: after the wait the model has no
    // active scene.
    active.clear();
    SceneModel::Instance()->setActiveSceneIndex(4);
    m_double.call({{"cmd", "state"}, {"path", "/api/v1/button5.js"}, {"body", QJsonObject{{"button_enabled", false}}}});
    m_comm->getScene(4);
    // Two signals are awaited: index 4 when the reply comes in, then -1 once the disabled button
    // has been taken into account. Checking after the first would be too early.
    QTRY_COMPARE_WITH_TIMEOUT(active.size(), 2, 5000);
    QCOMPARE(active.at(0).first().toInt(), 4);
    QCOMPARE(active.at(1).first().toInt(), -1);
    QCOMPARE(SceneModel::Instance()->activeSceneIndex(), -1);
    // The reply marked scene 5 as disabled in the program's configuration; later tests expect it
    // enabled.
    SystemConfiguration::Instance()->setScene5CheckBoxState(true, false);
}

// The number sent is index + 1, so index 4 sends 5 and -1 sends 0, which stops playback. The
// exception is the active scene chosen again without the re-select flag: index 2 then sends 0
// instead of 3.
void net_KeypadClient::activeButtonBodies_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("toggled");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("sent");
    QTest::newRow("running scene stops") << 2 << false << 2 << 0;
    QTest::newRow("another scene") << 2 << false << 4 << 5;
    QTest::newRow("re-select flag") << 2 << true << 2 << 3;
    QTest::newRow("stop playback") << -1 << true << -1 << 0;
}

void net_KeypadClient::activeButtonBodies()
{
    QFETCH(int, active);
    QFETCH(bool, toggled);
    QFETCH(int, index);
    QFETCH(int, sent);
    SceneModel::Instance()->setActiveSceneIndex(active);
    SceneModel::Instance()->setActiveSceneToggled(toggled);
    m_comm->setActiveButton(index);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue.first().data, QString("{\"active_button\":%1}").arg(sent));
    QCOMPARE(queue.first().path, QStringLiteral("/api/v1/status.js"));
    QVERIFY(queue.first().ignoreReply);
}

// Each finished exchange gives one beat, false for the 404 and true for the support read after it.
// The two requests leave in the order they were queued, which fixes the order of the beats.
void net_KeypadClient::heartBeatReportsFailures()
{
    QSignalSpy beats(m_comm, &Comm::heartBeat);
    m_double.script({{"path", "/api/v1/ambient.js"}, {"mode", "404"}, {"times", 1}});
    m_comm->sendAmbient(true, 1, 2, 3);
    m_comm->getSupport();
    QTRY_COMPARE_WITH_TIMEOUT(beats.size(), 2, 5000);
    QCOMPARE(beats.at(0).first().toBool(), false);
    QCOMPARE(beats.at(1).first().toBool(), true);
    const QJsonArray records = m_double.records();
    // The three numbers given to sendAmbient() do not appear in the body; just the switch and the
    // save flag are sent.
    QCOMPARE(records.at(0).toObject().value("body").toString(),
             QStringLiteral("{\"nightlight_enabled\":true,\"save_settings\":true}"));
}

// The bodies are compact JSON with the keys in alphabetical order. The save is the one POST among
// the rows whose reply is not ignored. Mind the counting: setButtonEnabledDisabled(1) addresses
// button1, while getScene(0) does so too, and revert(4) sends button 5.
void net_KeypadClient::requestBodies_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ignoreReply");
    QTest::newRow("support")
        << "support"
        << "/api/v1/support.js"
        << R"({"buzzer_enabled":true,"prox_enabled":false,"save_settings":true,"startup_button":7})" << true;
    QTest::newRow("ambient") << "ambient"
                             << "/api/v1/ambient.js"
                             << R"({"nightlight_enabled":false,"save_settings":true})" << true;
    QTest::newRow("button enabled") << "enable"
                                    << "/api/v1/button1.js"
                                    << R"({"button_enabled":true,"save_settings":true})" << true;
    QTest::newRow("brightness") << "brightness"
                                << "/api/v1/status.js"
                                << R"({"light_intensity":77})" << true;
    QTest::newRow("save") << "save"
                          << "/api/v1/button2.js"
                          << R"({"save_settings":true})" << false;
    QTest::newRow("revert") << "revert"
                            << "/api/v1/button5.js"
                            << R"({"active_button":5})" << true;
    QTest::newRow("scene read") << "scene"
                                << "/api/v1/button1.js"
                                << "" << false;
}

// Checks each operation twice, first as the entry in the queue and then as the request the double
// received, so a change made on the way out would be noticed. An empty body stands for a read and
// must go out as GET.
void net_KeypadClient::requestBodies()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(bool, ignoreReply);
    Scene scene;
    scene.setUrl("/api/v1/button5.js");
    if (operation == "support")
        m_comm->sendSupport(true, false, 7);
    else if (operation == "ambient")
        m_comm->sendAmbient(false, 10, 20, 30);
    else if (operation == "enable")
        m_comm->setButtonEnabledDisabled(1, true);
    else if (operation == "brightness")
        m_comm->setBrightness(77);
    else if (operation == "save")
        m_comm->sendSave("/api/v1/button2.js");
    else if (operation == "revert")
        m_comm->revert(4, &scene);
    else if (operation == "scene")
        m_comm->getScene(0);
    const QList<KeypadMessage> queue = m_comm->queuedMessages();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue.first().path, path);
    QCOMPARE(queue.first().data, body);
    QCOMPARE(queue.first().ignoreReply, ignoreReply);
    const QJsonArray records = m_double.waitForRecords(1, 5000);
    QCOMPARE(records.size(), 1);
    const QJsonObject r = records.first().toObject();
    QCOMPARE(r.value("method").toString(), body.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"));
    QCOMPARE(r.value("body").toString(), body);
    if (!body.isEmpty())
        QCOMPARE(r.value("canonical").toString(), body); // Python's json.dumps(sort_keys=True) form
}

void net_KeypadClient::withoutAddress()
{
    // Without an address the reads queue nothing at all. Saving the active scene is work for the
    // client itself and sends no request, so it is queued all the same.
    m_comm->setAddress(QString());
    m_comm->getAllSceneData();
    m_comm->getStatus();
    m_comm->getScene(-1);
    QVERIFY(m_comm->queuedMessages().isEmpty());
    m_comm->sendSaveActiveScene();
    QCOMPARE(m_comm->queuedMessages().size(), 1);
    QTest::qWait(250); // the timer was not started: the entry waits
    QCOMPARE(m_comm->queuedMessages().size(), 1);
    m_comm->setAddress(m_double.ip());
    // The valid scene indexes are 0 to 5, so 6 adds no entry even though an address is set again.
    m_comm->getScene(6);
    QCOMPARE(m_comm->queuedMessages().size(), 1);
    // One more entry gets the timer going, and the one left waiting goes out ahead of it.
    m_comm->sendDelay(1);
    drain();
}

// sendConfig() itself blocks for 500 ms per text, so two texts take at least 1000 ms, less 10 ms
// of tolerance. The factor is 1.0 because the wait is measured at full length.
void net_KeypadClient::sendConfigWaitsPerText()
{
    TimeScale::setFactor(1.0);
    QElapsedTimer clock;
    clock.start();
    m_comm->sendConfig({"{\"universe\":4}", "{\"num_ports\":2}"}, QString());
    QVERIFY(clock.elapsed() >= 2 * 500 - 10);
    const QJsonArray records = m_double.waitForRecords(4, 5000);
    // Each text is followed by its own save request, so the second text is the third record. It
    // goes to a different path from the first: the port count belongs to ifconfig.js.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(0).toObject().value("body").toString(), QStringLiteral("{\"universe\":4}"));
    QCOMPARE(records.at(1).toObject().value("body").toString(), QStringLiteral("{\"save_settings\":true}"));
    QCOMPARE(records.at(2).toObject().value("path").toString(), QStringLiteral("/api/v1/ifconfig.js"));
}

// Sends a name with an umlaut, a sharp s and a Japanese character, then reads it back from the
// double. The characters must arrive as they are and not as escape sequences, and the name must
// survive both directions.
void net_KeypadClient::nonAsciiNameRoundTrip()
{
    const QString name = QStringLiteral("K\u00fcche Stra\u00dfe \u65e5");
    m_comm->setNameOnDevice(name);
    m_comm->getConfig();
    QTRY_COMPARE_WITH_TIMEOUT(SystemConfiguration::Instance()->name(), name, 5000);
    const QJsonObject post = m_double.records().at(0).toObject();
    QCOMPARE(post.value("body").toString(), "{\"id_string\":\"" + name + "\"}");
    QCOMPARE(post.value("body").toString(), post.value("canonical").toString());
}

// Goes through the whole reading of a keypad. Reading scenes changes the active one, so the active
// scene is saved before the six scene reads and restored after them; the delays in between hold
// the queue for three ticks so that earlier replies can come in first.
void net_KeypadClient::readSequence()
{
    SystemConfiguration *config = SystemConfiguration::Instance();
    QSignalSpy restored(m_comm, &Comm::sceneRestored);
    SceneModel::Instance()->setActiveSceneIndex(2);
    m_comm->setAddress(m_double.ip());
    m_comm->getConfig();
    m_comm->getStatus();
    m_comm->getAmbient();
    m_comm->getSupport();
    m_comm->sendDelay(300);
    m_comm->sendSaveActiveScene();
    m_comm->getAllSceneData();
    m_comm->sendDelay(300);
    m_comm->sendRestoreActiveScene();
    // Four reads, 3 delays, the save, 6 scene reads, 3 delays and the restore: 4 + 3 + 1 + 6 + 3 +
    // 1 = 18.
    QCOMPARE(m_comm->queuedMessages().size(), 18);
    QVERIFY(restored.wait(10000));
    QCOMPARE(restored.first().first().toInt(), 2);
    const QJsonArray records = m_double.records();
    // Of the 18 entries only the 4 + 6 reads reach the keypad. Delays, save and restore act inside
    // the client.
    QCOMPARE(records.size(), 10);
    QCOMPARE(config->name(), QStringLiteral("Hall Keypad"));
    QCOMPARE(config->ipAddress(), m_double.ip());
    QCOMPARE(config->version(), QStringLiteral("104"));
    QCOMPARE(config->universe(), 3);
    QCOMPARE(config->VexaMode(), 2);
    QCOMPARE(config->numberOfPorts(), 2);
    QCOMPARE(config->lightsPerPort(), 24);
    QCOMPARE(config->buttonMode(), 2);
    QCOMPARE(config->brightness(), 180);
    QCOMPARE(config->nightlightBrightness(), 20);
    QCOMPARE(config->startupButton(), 2);
    QVERIFY(config->buzzerState());
    for (int row = 0; row < 6; ++row) {
        const Scene *scene = SceneModel::Instance()->getScene(row);
        QVERIFY(scene->effect());
        // The double holds a different effect for each button, laid out so that the effect type's
        // number equals the row. A reply stored in the wrong scene would be seen here.
        QCOMPARE(int(scene->effect()->type()), row);
        QCOMPARE(scene->url(), QString("/api/v1/button%1.js").arg(row + 1));
    }
}

void net_KeypadClient::sceneParamsDebounced()
{
    Scene *first = SceneModel::Instance()->getScene(2);
    Scene *second = SceneModel::Instance()->getScene(3);
    first->setUrl("/api/v1/button3.js");
    second->setUrl("/api/v1/button4.js");
    for (int i = 0; i < 5; ++i)
        m_comm->handleEffectParamsChanged(first);
    // Queue and records are added up because the one request may already have left the queue when
    // the condition is looked at. The wait after it gives a second request time to show up, which
    // would mean that the five changes were not merged.
    QTRY_COMPARE_WITH_TIMEOUT(m_comm->queuedMessages().size() + m_double.records().size(), 1, 2000);
    QTest::qWait(300);
    QCOMPARE(m_double.records().size(), 1);
    // A second scene while the first waits sends the first at once.
    m_double.clear();
    m_comm->handleEffectParamsChanged(first);
    m_comm->handleEffectParamsChanged(second);
    // The first scene's change is in the queue without any event loop having run, while the second
    // scene's change still waits and follows as the second record.
    QCOMPARE(m_comm->queuedMessages().size(), 1);
    QCOMPARE(m_comm->queuedMessages().first().path, QStringLiteral("/api/v1/button3.js"));
    QCOMPARE(m_comm->queuedMessages().first().type, POST_SCENE_PARAMS);
    const QJsonArray records = m_double.waitForRecords(2, 3000);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).toObject().value("path").toString(), QStringLiteral("/api/v1/button4.js"));
}

// A query names a button, counted from 1, at byte 13 of the datagram. Depending on the sender, the
// number and the active scene, it leads to a read of that button, a status read or nothing.
void net_KeypadClient::keypadQueries()
{
    SceneModel *model = SceneModel::Instance();
    const QByteArray query3 = prefixed("0401DC4A01000103", "\x03");
    // From the keypad while scene 1 is active: read at once, ahead of the queue.
    model->setActiveSceneIndex(1);
    // Eight reads take about 800 ms to leave. After 150 ms most of them still wait, so a read that
    // lined up at the end would arrive last, at position 8, and not at 1 to 4 as required below.
    for (int i = 0; i < 8; ++i)
        m_comm->getSupport();
    QTest::qWait(150);
    m_double.notify("keypad", 6041, query3);
    const QJsonArray ahead = m_double.waitForRecords(9, 5000);
    QCOMPARE(ahead.size(), 9);
    // Stays -1 if no read of button 3 arrived, which then fails the range check.
    int position = -1;
    for (int i = 0; i < ahead.size(); ++i) {
        if (ahead.at(i).toObject().value("path").toString() == QLatin1String("/api/v1/button3.js"))
            position = i;
    }
    QVERIFY2(position >= 1 && position <= 4, qPrintable(QString::number(position)));
    drain();

    // The same scene active and running: nothing.
    m_double.clear();
    model->setActiveSceneIndex(2);
    m_double.notify("keypad", 6041, query3);
    // The client must have handled the datagram before the active scene is changed below; handled
    // later, the query would be judged against the wrong scene. The records are not cleared until
    // the count of 1 further down, which thus covers this case as well.
    QTest::qWait(300);
    // From a stranger, even with a valid prefix: nothing.
    model->setActiveSceneIndex(1);
    m_double.notify("stranger", 6041, query3);
    // Out of range, then too short, then button 0: only the status read.
    QTest::ignoreMessage(QtDebugMsg, "Error processing Vexa_Keypad_Query datagram for scene: 7");
    m_double.notify("keypad", 6041, prefixed("0401DC4A01000103", "\x07"));
    // Nine bytes are the prefix and a single further one, so there is no byte 13 to hold a button
    // number.
    m_double.notify("keypad", 6041, QByteArray::fromHex("0401DC4A0100010300"));
    // The zero byte needs a count given explicitly, since a string literal holding just a zero
    // would be taken as empty.
    m_double.notify("keypad", 6041, prefixed("0401DC4A01000103", QByteArray(1, '\0')));
    const QJsonArray records = m_double.waitForRecords(1, 3000);
    // Leaves time for requests that should not come, because waitForRecords() returns as soon as
    // the first is there.
    QTest::qWait(400);
    QCOMPARE(m_double.records().size(), 1);
    QCOMPARE(records.at(0).toObject().value("path").toString(), QStringLiteral("/api/v1/status.js"));

    // Re-select flag set: the active scene's button is read again.
    m_double.clear();
    model->setActiveSceneIndex(2);
    model->setActiveSceneToggled(true);
    m_double.notify("keypad", 6041, query3);
    QCOMPARE(requestsOnly(m_double.waitForRecords(1, 3000), "/api/v1/button3.js").size(), 1);
    drain();

    // A burst of queries: at most one read per tick bypasses the queue.
    m_double.clear();
    // With no active scene and four different buttons, each query asks for a read of its own. All
    // four must arrive, and none less than a tick after the one before.
    model->setActiveSceneToggled(false);
    model->setActiveSceneIndex(-1);
    for (int b = 1; b <= 4; ++b)
        m_double.notify("keypad", 6041, prefixed("0401DC4A01000103", QByteArray(1, char(b))));
    const QJsonArray burst = m_double.waitForRecords(4, 5000);
    QCOMPARE(burst.size(), 4);
    for (int i = 1; i < burst.size(); ++i)
        QVERIFY(arrival(burst.at(i)) - arrival(burst.at(i - 1)) >= 99.5);
}

// Byte 13 is the brightness, C8 being 200, and byte 16 decides the lock-out: 01 switches it on and
// 80 switches it off. The second notice repeats the same brightness and is signalled again.
void net_KeypadClient::levelNotices()
{
    SystemConfiguration *config = SystemConfiguration::Instance();
    // Starts from a known off state, so that the first notice really has to switch the lock-out
    // on.
    config->setLockOutCheckBoxState(false, false);
    QSignalSpy brightness(m_comm, &Comm::brightnessChangedExternal);
    m_double.notify("keypad", 6041, prefixed("0401DC4A01000303", QByteArray::fromHex("C8000001")));
    QVERIFY(brightness.wait(3000));
    QCOMPARE(brightness.first().first().toInt(), 200);
    QVERIFY(config->lockOutCheckBoxState());
    m_double.notify("keypad", 6041, prefixed("0401DC4A01000303", QByteArray::fromHex("C8000080")));
    QVERIFY(brightness.wait(3000));
    QVERIFY(!config->lockOutCheckBoxState());
    // Too short for byte 16, and from a stranger: nothing.
    m_double.notify("keypad", 6041, prefixed("0401DC4A01000303", QByteArray::fromHex("C80000")));
    m_double.notify("stranger", 6041, prefixed("0401DC4A01000303", QByteArray::fromHex("C8000001")));
    QTest::qWait(400);
    // Two signals are from the valid notices above. Neither the tail that ends at byte 15 nor the
    // other sender's notice adds one or changes the lock-out.
    QCOMPARE(brightness.size(), 2);
    QVERIFY(!config->lockOutCheckBoxState());
}

// On port 6045 the sender counts and not the content: an empty datagram and one of 300 bytes from
// the keypad each give a beat, the stranger's gives none. Replies give beats too, so this relies
// on init() having emptied the queue.
void net_KeypadClient::heartBeatDatagrams()
{
    QSignalSpy beats(m_comm, &Comm::heartBeat);
    m_double.notify("stranger", 6045, "x");
    m_double.notify("keypad", 6045, QByteArray());
    m_double.notify("keypad", 6045, QByteArray(300, 'h'));
    QTRY_COMPARE_WITH_TIMEOUT(beats.size(), 2, 3000);
    QTest::qWait(300);
    QCOMPARE(beats.size(), 2);
    QVERIFY(beats.at(0).first().toBool());
}

QTEST_GUILESS_MAIN(net_KeypadClient)
#include "net_keypadclient.moc"

// At the program's end the transport is deleted in its thread; a keypad that
// holds the exchange open and requests to an address nobody answers wait in
// its queue. The end returns within the shut-down's 2 s all the same.
void net_KeypadClient::endIsBoundedBehindWaitingExchanges()
{
    // The pointer is fetched before the end, and nothing may use the transport afterwards, which
    // is why no test can follow.
    ZQNetworkAccessManager *transport = ZQNetworkAccessManager::getInstance();
    m_double.script({{"path", "/api/v1/status.js"}, {"mode", "silence"}, {"times", 1}});
    const QString nobody = QHostAddress(QHostAddress(m_double.ip()).toIPv4Address() + 50).toString();
    auto get = [transport](const QString &host) {
        const QNetworkRequest request(QUrl("http://" + host + "/api/v1/status.js"));
        QMetaObject::invokeMethod(transport, "get", Qt::QueuedConnection, Q_ARG(QNetworkRequest, request),
                                  Q_ARG(bool, true));
    };
    get(m_double.ip());
    get(nobody);
    get(nobody);
    // The first exchange is under way: the double holds its request.
    QCOMPARE(m_double.waitForRecords(1, 5000).size(), 1);
    // QPointer turns null when its object is destroyed. Being null right after requestDelete()
    // shows that the call waits for the deletion and does not merely ask for it.
    QPointer<ZQNetworkAccessManager> watched(transport);
    QElapsedTimer end;
    end.start();
    ZQNetworkAccessManager::requestDelete();
    const qint64 tookMs = end.elapsed();
    QVERIFY(watched.isNull());
    QVERIFY2(tookMs < 2000, qPrintable(QString("the end took %1 ms").arg(tookMs)));
}
