// Pharos controller discovery: reply text decoding, and the multicast and
// HTTP paths against the Pharos peer in the test network.

#include "ControllerPeer.h"
#include "network/NetworkManager.h"
#include "network/PharosDiscover.h"
#include "network/PharosDiscoverReply.h"
#include "network/PharosInterface.h"
#include "network/PharosMessageProcessor.h"
#include "testnet/SimulatorClient.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Builds a reply as the wire carries it: opcode 0x0102, a 16-bit big-endian length, then the text.
// The length counts the 4 header bytes as well, so "(serial=77)" with its 11 characters gives 15,
// sent as 00 0F. A non-negative `length` is written as it stands, which lets a row declare more or
// less than the datagram holds.
QByteArray replyDatagram(const QByteArray &text, int length = -1)
{
    QByteArray out = QByteArray::fromHex("0102");
    const quint16 l = quint16(length < 0 ? text.size() + 4 : length);
    out.append(char(l >> 8));
    out.append(char(l & 0xFF));
    return out + text;
}

// An event without an "event" member reads as an empty string, so it simply does not match. That
// makes this usable as a waitFor() predicate over mixed peer events.
bool isEvent(const QJsonObject &e, const char *name)
{
    return e.value(QLatin1String("event")).toString() == QLatin1String(name);
}

// A spy holds one argument list per emission; the controller is argument 0 of
// signalDiscoveredController.
QList<QJsonObject> controllersOf(const QSignalSpy &spy)
{
    QList<QJsonObject> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toJsonObject();
    return out;
}
} // namespace

// Two kinds of test share this fixture. replyText() and dispatch() feed bytes straight to the
// decoding classes; the others start a ControllerPeer with its own addresses, call discover() on
// the shared interface and watch signalDiscoveredController. A skip in initTestCase() skips them
// all, so no test meets a null m_pharos.
class tst_PharosDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replyText_data();
    void replyText();
    void dispatch();
    void multicastDiscovery();
    void httpDiscovery();
    void httpAnswerNotJson();
    void httpAnswersOutOfOrder();
    void httpFromWorkerThread();
    void refusedAddresses_data();
    void refusedAddresses();

private:
    NetworkManager *m_manager = nullptr;
    // Taken from getInstance() and not deleted here. The same object serves every network test, so
    // each test puts a fresh spy on it instead of relying on earlier counts.
    PharosInterface *m_pharos = nullptr;
    // Started by the first row of refusedAddresses() and kept for the remaining rows, so the peer
    // is not restarted for each address.
    std::unique_ptr<nettest::ControllerPeer> m_refusePeer;
};

void tst_PharosDiscovery::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    m_manager = NetworkManager::getInstance();
    // The interface is chosen before the Pharos instance is fetched. multicastDiscovery() relies
    // on it: the request must reach the peer with this address as its source.
    m_manager->selectNic(testnet::localIp());
    QCOMPARE(m_manager->getSelectedNicIp(), testnet::localIp());
    m_pharos = PharosInterface::getInstance();
}

void tst_PharosDiscovery::replyText_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QJsonObject>("expected");

    // The words "type" and "variant" trade places, so the value sent as type is reported as
    // variant and the other way round. multicastDiscovery() expects the same exchange for text
    // that came over the network.
    QTest::newRow("type and variant swap")
        << replyDatagram("(type=X),(variant=Y)") << QJsonObject{{"variant", "X"}, {"type", "Y"}};
    // The exchange works on the raw text and not on whole keys: the "type" inside "prototype" is
    // replaced too, which gives "protovariant".
    QTest::newRow("words holding type change too")
        << replyDatagram("(model=prototype)") << QJsonObject{{"model", "protovariant"}};
    // Only the part between the first and the second equals sign is the value, so "=c" is lost.
    QTest::newRow("second equals cuts the value") << replyDatagram("(a=b=c)") << QJsonObject{{"a", "b"}};
    QTest::newRow("parentheses inside a value removed") << replyDatagram("(a=(b))") << QJsonObject{{"a", "b"}};
    QTest::newRow("comma in a value starts an entry")
        << replyDatagram("(a=b,c=d)") << QJsonObject{{"a", "b"}, {"c", "d"}};
    // An entry that is no key and value pair must neither fail the decoding nor add an empty key;
    // the entries around it still count.
    QTest::newRow("entry without equals contributes nothing")
        << replyDatagram("(serial=1),(junk)") << QJsonObject{{"serial", "1"}};
    QTest::newRow("later key replaces") << replyDatagram("(a=1),(a=2)") << QJsonObject{{"a", "2"}};
    QTest::newRow("empty text") << replyDatagram("") << QJsonObject{};
    // The declared length is 9: 4 header bytes and the 5 characters of "(a=1)". The second entry
    // is in the datagram but lies past the length, so it is not read.
    QTest::newRow("length counts what is read") << replyDatagram("(a=1),(b=2)", 4 + 5) << QJsonObject{{"a", "1"}};
    // 200 is declared, yet only 5 characters of text follow the header. Decoding stops at the end
    // of the datagram and keeps what is there.
    QTest::newRow("length beyond the datagram") << replyDatagram("(a=1)", 200) << QJsonObject{{"a", "1"}};
    // A length of 2 is less than the header itself and would leave -2 bytes of text. The result
    // must be an empty object, while the opcode still reads as 0x0102.
    QTest::newRow("length below 4") << replyDatagram("(a=1)", 2) << QJsonObject{};
    // The two bytes C3 A9 must come out as one character, which fails if the text is decoded as
    // Latin-1.
    QTest::newRow("UTF-8 value") << replyDatagram("(name=Caf\xc3\xa9)")
                                 << QJsonObject{{"name", QString::fromUtf8("Caf\xc3\xa9")}};
}

void tst_PharosDiscovery::replyText()
{
    QFETCH(QByteArray, datagram);
    const PharosDiscoverReply reply(datagram);
    // Checked for every row, whatever its length field says: the opcode comes from the first two
    // bytes alone.
    QCOMPARE(reply.getOpCode(), quint16(0x0102));
    QTEST(reply.getDeviceData(), "expected");
}

void tst_PharosDiscovery::dispatch()
{
    // Driven directly, with no socket and no event loop. Processor and test live on one thread, so
    // the handlers run inside parseReceivedMessage() and the counters are final when the last call
    // returns.
    PharosMessageProcessor processor;
    int requests = 0;
    int replies = 0;
    quint16 requestWord = 0;
    QString replySerial;
    // The handlers copy what they need out of the message object while the signal is being
    // delivered, so the test keeps no pointer to it afterwards.
    connect(&processor, &PharosMessageProcessor::signalDiscover, this, [&](PharosDiscover *pd, QString, quint16) {
        ++requests;
        requestWord = pd->getRequestWord();
    });
    connect(&processor, &PharosMessageProcessor::signalDiscoverReply, this,
            [&](PharosDiscoverReply *r, QString, quint16) {
                ++replies;
                replySerial = r->getDeviceData().value("serial").toString();
            });
    // Six bytes: opcode 0x0101, length 6, request word 0x00F8. It is the same request
    // multicastDiscovery() sees on the wire.
    processor.parseReceivedMessage(QByteArray::fromHex("0101000600F8"), "198.51.100.9", 38007);
    processor.parseReceivedMessage(replyDatagram("(serial=77)"), "198.51.100.9", 38007);
    // This and the two calls after it must raise neither signal: an opcode that is neither request
    // nor reply, one byte where the opcode needs two, and no bytes at all.
    processor.parseReceivedMessage(QByteArray::fromHex("0103000400"), "198.51.100.9", 38007); // other opcode
    processor.parseReceivedMessage(QByteArray::fromHex("01"), "198.51.100.9", 38007); // short
    processor.parseReceivedMessage(QByteArray(), "198.51.100.9", 38007);
    QCOMPARE(requests, 1);
    QCOMPARE(requestWord, quint16(0x00F8));
    QCOMPARE(replies, 1);
    QCOMPARE(replySerial, QStringLiteral("77"));
}

void tst_PharosDiscovery::multicastDiscovery()
{
    // Two controllers; the second's text names another address under "ip".
    // The first answers the request's source (it lands on the interface's
    // write socket), the second answers to the group.
    nettest::ControllerPeer peer;
    const QJsonObject config{
        {"controllers",
         QJsonArray{
             QJsonObject{{"ip", "198.51.100.20"},
                         {"udp_text", "(serial=1001),(type=LPC X),(variant=rev2)"},
                         {"reply_to", "sender"}},
             QJsonObject{
                 {"ip", "198.51.100.21"}, {"udp_text", "(serial=1002),(ip=203.0.113.7)"}, {"reply_to", "group"}},
         }}};
    QVERIFY2(peer.start("pharos_peer.py", config), qPrintable(peer.errors()));

    // In place before discover() is called, so that no report can be missed.
    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    // An empty address selects the multicast request; the tests that pass an address get an HTTP
    // request instead.
    QVERIFY(m_pharos->discover(QString()));
    QVERIFY(peer.waitFor([](const QJsonObject &e) { return isEvent(e, "pharos_request"); }, 1, 5000));
    const QJsonObject request = peer.events("pharos_request").first();
    QCOMPARE(request.value("data").toString(), QStringLiteral("0101000600f8"));
    QCOMPARE(request.value("src").toString(), testnet::localIp());

    // The wait runs the event loop, which the sockets need to hand over the replies.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    // The two replies come by different ways and in no fixed order, so they are looked up by
    // serial number and not by position.
    QMap<QString, QJsonObject> bySerial;
    for (const QJsonObject &c : controllersOf(spy))
        bySerial.insert(c.value("serial").toString(), c);
    // The text carried type "LPC X" and variant "rev2"; they are reported exchanged. The "ip"
    // member is not in this controller's text at all and is filled in from the sender.
    QCOMPARE(bySerial.value("1001"),
             (QJsonObject{{"serial", "1001"}, {"variant", "LPC X"}, {"type", "rev2"}, {"ip", "198.51.100.20"}}));
    // The sender's address, never the one the text names.
    QCOMPARE(bySerial.value("1002").value("ip").toString(), QStringLiteral("198.51.100.21"));
    // Two controllers answered one and the same request: a single discover() must not put a second
    // one on the wire.
    QCOMPARE(peer.events("pharos_request").size(), 1);
}

void tst_PharosDiscovery::httpDiscovery()
{
    nettest::ControllerPeer peer;
    const QJsonObject config{
        {"controllers",
         QJsonArray{
             QJsonObject{{"ip", "198.51.100.22"},
                         {"udp_text", QJsonValue()},
                         {"system",
                          QJsonObject{{"ip_address", "198.51.100.22"},
                                      {"serial_number", "S-22"},
                                      {"subnet_mask", "255.255.255.0"},
                                      {"hardware_type", "LPC"},
                                      {"firmware_version", "2.9"}}}},
             // Its description names a host and path of its own as its address.
             QJsonObject{{"ip", "198.51.100.23"},
                         {"udp_text", QJsonValue()},
                         {"system", QJsonObject{{"ip_address", "203.0.113.9/steal?"}, {"serial_number", 23}}}},
         }}};
    QVERIFY2(peer.start("pharos_peer.py", config), qPrintable(peer.errors()));

    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.22")));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    const QJsonObject first = spy.at(0).at(0).toJsonObject();
    // The whole object is compared, so an added or missing member fails too. Serial, variant and
    // version are serial_number, hardware_type and firmware_version of the description; the subnet
    // 24 is the number of set bits in 255.255.255.0. The values for dhcp, port, revision, type and
    // web have no counterpart in what the peer was given.
    QCOMPARE(first,
             (QJsonObject{{"dhcp", "no"},
                          {"ip", "198.51.100.22"},
                          {"ipv4", "198.51.100.22"},
                          {"port", "38008"},
                          {"revision", "1"},
                          {"serial", "S-22"},
                          {"subnet", "24"},
                          {"type", "Pharos"},
                          {"variant", "LPC"},
                          {"version", "2.9"},
                          {"web", "80/443"}}));
    // One discover() makes one HTTP request, to the address asked for.
    const QList<QJsonObject> requests = peer.events("http_request");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value("path").toString(), QStringLiteral("/api/system"));
    QCOMPARE(requests.first().value("ip").toString(), QStringLiteral("198.51.100.22"));

    // The spy goes on from the first half of the test, so the second controller is expected at
    // index 1.
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.23")));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    const QJsonObject second = spy.at(1).at(0).toJsonObject();
    // "ip" is the address that was asked and "ipv4" the text of the description, passed on
    // unchanged. Keep the two apart: the description is the device's own claim and here does not
    // even hold a plain address.
    QCOMPARE(second.value("ip").toString(), QStringLiteral("198.51.100.23")); // the controller asked
    QCOMPARE(second.value("ipv4").toString(), QStringLiteral("203.0.113.9/steal?"));
    QCOMPARE(second.value("serial").toString(), QString()); // not a JSON string
    QCOMPARE(second.value("subnet").toString(), QStringLiteral("-1")); // no mask
}

void tst_PharosDiscovery::httpAnswerNotJson()
{
    nettest::ControllerPeer peer;
    // The first controller answers with a string that is no JSON; the second gives a proper
    // description with nothing but a serial number.
    const QJsonObject config{
        {"controllers",
         QJsonArray{
             QJsonObject{{"ip", "198.51.100.24"}, {"udp_text", QJsonValue()}, {"system", "<html>not json</html>"}},
             QJsonObject{{"ip", "198.51.100.25"},
                         {"udp_text", QJsonValue()},
                         {"system", QJsonObject{{"serial_number", "S-25"}}}},
         }}};
    QVERIFY2(peer.start("pharos_peer.py", config), qPrintable(peer.errors()));

    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.24")));
    // Without this wait the test would also pass if the first request had never been sent.
    QVERIFY(peer.waitFor([](const QJsonObject &e) { return isEvent(e, "http_request"); }, 1, 5000));
    // A second controller after it: its answer is the only one reported.
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.25")));
    // A report made from the unreadable answer would take index 0 and fail the serial number check
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("serial").toString(), QStringLiteral("S-25"));
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("ip").toString(), QStringLiteral("198.51.100.25"));
}

void tst_PharosDiscovery::httpAnswersOutOfOrder()
{
    // The first controller asked answers last; each answer stays with the
    // controller it came from.
    nettest::ControllerPeer peer;
    // The descriptions are crossed on purpose: each one names the other controller's address.
    // Neither that address nor the order of arrival can pass for the true origin.
    const QJsonObject config{
        {"controllers",
         QJsonArray{
             QJsonObject{{"ip", "198.51.100.26"},
                         {"udp_text", QJsonValue()},
                         {"delay_ms", 600},
                         {"system", QJsonObject{{"ip_address", "198.51.100.27"}, {"serial_number", "S-26"}}}},
             QJsonObject{{"ip", "198.51.100.27"},
                         {"udp_text", QJsonValue()},
                         {"system", QJsonObject{{"ip_address", "198.51.100.26"}, {"serial_number", "S-27"}}}},
         }}};
    QVERIFY2(peer.start("pharos_peer.py", config), qPrintable(peer.errors()));

    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    // Both requests are open at the same time. The first is held for 600 ms, so S-27 must be
    // reported before S-26.
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.26")));
    QVERIFY(m_pharos->discover(QStringLiteral("198.51.100.27")));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("serial").toString(), QStringLiteral("S-27"));
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("ip").toString(), QStringLiteral("198.51.100.27"));
    QCOMPARE(spy.at(1).at(0).toJsonObject().value("serial").toString(), QStringLiteral("S-26"));
    QCOMPARE(spy.at(1).at(0).toJsonObject().value("ip").toString(), QStringLiteral("198.51.100.26"));
}

void tst_PharosDiscovery::httpFromWorkerThread()
{
    // As a command does: ask from a worker thread with an event loop; the
    // controller is reported on the interface's thread.
    nettest::ControllerPeer peer;
    const QJsonObject config{{"controllers",
                              QJsonArray{QJsonObject{{"ip", "198.51.100.28"},
                                                     {"udp_text", QJsonValue()},
                                                     {"system", QJsonObject{{"serial_number", "S-28"}}}}}}};
    QVERIFY2(peer.start("pharos_peer.py", config), qPrintable(peer.errors()));

    // QThread's default run() is an event loop, which is what lets calls be queued to `context`
    // once it has been moved there.
    QThread worker;
    QObject context;
    context.moveToThread(&worker);
    worker.start();
    QThread *emittedOn = nullptr;
    QObject receiver;
    // A direct connection runs the lambda on the thread that emits, so currentThread() shows where
    // the signal was raised. An automatic connection would queue it to the receiver's thread and
    // hide a wrong one.
    connect(
        m_pharos, &PharosInterface::signalDiscoveredController, &receiver,
        [&](const QJsonObject &) { emittedOn = QThread::currentThread(); }, Qt::DirectConnection);
    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    bool started = false;
    // The blocking call lets `started` be read right after it without a lock. This thread stands
    // still meanwhile, so discover() has to return without waiting for anything this thread's
    // event loop would do.
    QMetaObject::invokeMethod(
        &context, [&] { started = m_pharos->discover(QStringLiteral("198.51.100.28")); }, Qt::BlockingQueuedConnection);
    QVERIFY(started);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("serial").toString(), QStringLiteral("S-28"));
    QCOMPARE(emittedOn, m_pharos->thread());
    // The thread must have ended before the QThread object goes out of scope; Qt aborts the
    // program when a running one is destroyed.
    worker.quit();
    QVERIFY(worker.wait(5000));
}

void tst_PharosDiscovery::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("host name") << "controller.example";
    QTest::newRow("path") << "198.51.100.22/x";
    QTest::newRow("port") << "198.51.100.22:8080";
    QTest::newRow("user info") << "user@198.51.100.22";
    QTest::newRow("short form") << "198.51.22";
    QTest::newRow("leading zero") << "198.051.100.22";
    QTest::newRow("blank") << " 198.51.100.22";
    QTest::newRow("this network") << "0.0.0.0";
    QTest::newRow("limited broadcast") << "255.255.255.255";
    QTest::newRow("multicast") << "239.192.38.7";
    QTest::newRow("loopback") << "127.0.0.1";
}

void tst_PharosDiscovery::refusedAddresses()
{
    QFETCH(QString, address);
    // The function runs once per row; only the first run finds the pointer empty and starts the
    // peer.
    if (!m_refusePeer) {
        m_refusePeer = std::make_unique<nettest::ControllerPeer>();
        const QJsonObject config{{"controllers",
                                  QJsonArray{QJsonObject{{"ip", "198.51.100.22"},
                                                         {"udp_text", QJsonValue()},
                                                         {"system", QJsonObject{{"serial_number", "S-22"}}}}}}};
        QVERIFY2(m_refusePeer->start("pharos_peer.py", config), qPrintable(m_refusePeer->errors()));
    }
    QSignalSpy spy(m_pharos, &PharosInterface::signalDiscoveredController);
    // The refusal has to be immediate, as the return value, and not a later failure of the
    // request.
    QVERIFY(!m_pharos->discover(address));
    // Absence can only be shown by waiting: the event loop runs for 200 ms, so a request sent in
    // spite of the refusal gets the chance to show up in the checks below.
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_refusePeer->events("http_request").size(), 0);
}

// Creates a QCoreApplication without a GUI; the sockets, timers and QTRY waits need its event
// loop.
QTEST_GUILESS_MAIN(tst_PharosDiscovery)
#include "tst_PharosDiscovery.moc"
