/*
 * Checks the uTXDevice driver first through its static packet and reply helpers, then against a
 * fake player script that logs the requests it receives. A live test starts the script, builds the
 * device on the line's path, calls the device, and reads the log back to see what was really sent.
 * Port discovery is checked separately, with an injected port list in the shared engine. The last
 * test uses one device from several threads and gathers Qt's thread warnings in file-level state,
 * because a message handler is a plain function that can capture nothing.
 */
#include "FakeLine.h"
#include "dictionary/TimeScale.h"
#include "uTXDevice.h"
#include "uTXEngine.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
// The member order matters: members are destroyed in reverse, so the device goes first, while the
// line it was opened on still exists.
struct PlayerFixture
{
    FakeLine line;
    std::unique_ptr<uTXDevice> device;

    bool start(const QStringList &arguments = {})
    {
        // The script has to run before the device is built, because the connection is already
        // expected to stand when the constructor returns. If the script does not start, device
        // stays null and must not be used.
        if (!line.start(QStringLiteral("fake_player.py"), arguments))
            return false;
        device = std::make_unique<uTXDevice>(line.path());
        return device->connected();
    }

    QList<QJsonObject> requests(const QString &path) const
    {
        // The log is fetched anew on each call and its order is kept, so first() and last() on the
        // result mean the earliest and latest request for that path.
        QList<QJsonObject> out;
        for (const QJsonObject &entry : line.log()) {
            if (entry.value("path").toString() == path)
                out.append(entry);
        }
        return out;
    }
};
} // namespace

class tst_uTXDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void packets();
    void valueFor_data();
    void valueFor();
    void portFilter_data();
    void portFilter();
    void connects_data();
    void connects();
    void activeShow();
    void frames();
    void missingPort();
    void usedFromSeveralThreads();
};

void tst_uTXDevice::packets()
{
    // The total length 12 (8 header bytes plus 4 of data) is stored low byte first as 0c00. The
    // checksum is the complement of the sum of the words: 0x0050 + 0x000c = 0x005c, whose
    // complement 0xffa3 is stored as a3ff.
    QCOMPARE(uTXDevice::buildPacket(QByteArray(4, '\0')), QByteArray::fromHex("0000 5000 0c00 a3ff 00000000"));
    // An odd length adds its last byte as the high byte of a word.
    const QByteArray odd = uTXDevice::buildPacket(QByteArray("A"));
    QCOMPARE(odd.size(), 9);
    // 'A' is 0x41 and counts as 0x4100, so the sum is 0x4159 and the result 0xBEA6. The sum leaves
    // out the checksum already stored in the packet; with it the words would add up to 0xFFFF and
    // the complement would be 0.
    QCOMPARE(uTXDevice::zqdp_generate_checksum(reinterpret_cast<const quint8 *>(odd.constData()), 9),
             quint16(~quint16(0x0050 + 0x0009 + 0x4100)));
}

void tst_uTXDevice::valueFor_data()
{
    // The header carries a serial_number of its own, so a lookup that did not start at the body
    // would find the wrong text.
    const QByteArray head = "HTTP/1.1 200 OK\r\nserial_number: header\r\n\r\n";
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("quoted") << head + R"({"serial_number":"00ABCDEF"})"
                            << "serial_number"
                            << "00ABCDEF";
    QTest::newRow("number, comma") << head + R"({"a":12,"b":"x"})"
                                   << "a"
                                   << "12";
    QTest::newRow("number, brace") << head + R"({"b":"x","a":12})"
                                   << "a"
                                   << "12";
    // A value is only recognised directly after the colon; with a blank there the result is empty,
    // even though the key exists.
    QTest::newRow("blank after colon") << head + R"({"a": "x"})"
                                       << "a"
                                       << "";
    QTest::newRow("missing key") << head + R"({"b":"x"})"
                                 << "a"
                                 << "";
    QTest::newRow("key only in the header") << head + R"({"b":"x"})"
                                            << "serial_number"
                                            << "";
    // There is no blank line to end the header here, so no body can be found and the lookup has to
    // give an empty text.
    QTest::newRow("no body") << QByteArray("HTTP/1.1 200 OK\r\n") << "a"
                             << "";
}

void tst_uTXDevice::valueFor()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(uTXDevice::getValueFor(key, reply), value);
}

void tst_uTXDevice::portFilter_data()
{
    QTest::addColumn<quint16>("vendor");
    QTest::addColumn<quint16>("product");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    QTest::newRow("player") << quint16(0x0471) << quint16(0x2124) << "ttyACM0" << true;
    // Only the product differs from the row above, so a match on the vendor alone would fail here.
    QTest::newRow("other product") << quint16(0x0471) << quint16(0x2125) << "ttyACM0" << false;
    QTest::newRow("no ids") << quint16(0) << quint16(0) << "ttyS0" << false;
    QTest::newRow("no name") << quint16(0x0471) << quint16(0x2124) << "" << false;
}

void tst_uTXDevice::portFilter()
{
    QFETCH(quint16, vendor);
    QFETCH(quint16, product);
    QFETCH(QString, name);
    QFETCH(bool, listed);
    uTXEngine *engine = uTXEngine::getInstance();
    // The lister replaces the real port enumeration with a single made-up entry, so the result
    // does not depend on what is plugged into the machine.
    engine->setPortLister([=] { return QList<uTXEngine::PortEntry>{{name, vendor, product}}; });
    QCOMPARE(engine->discoverDevices(), listed ? QStringList{name} : QStringList{});
    // The engine is a shared instance, so the injected lister would otherwise stay in force for
    // later users.
    engine->setPortLister({});
}

void tst_uTXDevice::connects_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("one packet") << QStringList{};
    QTest::newRow("three fragments") << QStringList{"--fragments", "3"};
    QTest::newRow("a reply with a bad length first") << QStringList{"--bad-length", "1"};
}

void tst_uTXDevice::connects()
{
    QFETCH(QStringList, arguments);
    PlayerFixture player;
    QVERIFY(player.start(arguments));
    // The serial text is read as hexadecimal for the number, while serialNumberText() keeps the
    // leading zeros that the number loses.
    QCOMPARE(player.device->getSerialNumber(), quint64(0x00ABCDEF));
    QCOMPARE(player.device->serialNumberText(), QStringLiteral("00ABCDEF"));
    QCOMPARE(player.device->firmwareVersionString(), QStringLiteral("1.14.0"));
    QCOMPARE(player.device->productString(), QStringLiteral("uTone Player Fake"));
    QCOMPARE(player.device->productionDate(), QStringLiteral("2026-01-15"));
    QVERIFY(!player.device->showMode());
    const QList<QJsonObject> playback = player.requests(QStringLiteral("/v1/playback.json"));
    // This guards the at(0) calls below, which need at least one entry.
    QVERIFY(!playback.isEmpty());
    QCOMPARE(playback.at(0).value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(playback.at(0).value("version").toString(), QStringLiteral("HTTP/1.1"));
    // The first playback request names no active_effect, unlike the later switch back to
    // passthrough in activeShow(), which repeats the effect known by then.
    QCOMPARE(playback.at(0).value("body").toString(), QStringLiteral(R"({"output_stream":"passthrough"})"));
    QCOMPARE(playback.at(0).value("host").toString(), uTXDevice::HOST_NAME);
    QCOMPARE(playback.at(0).value("agent").toString(), QStringLiteral("Huecraft/3.0"));
    // The getters above all answer from one descriptor read; asking the player again for each
    // property would raise this count.
    QCOMPARE(player.requests(QStringLiteral("/v1/descriptor.json")).size(), 1);
}

void tst_uTXDevice::activeShow()
{
    PlayerFixture player;
    QVERIFY(player.start());
    QCOMPARE(player.device->getActiveShow(), QStringLiteral("Color Wash"));
    player.device->setActiveShow(QStringLiteral("Rainbow Wash"));
    QVERIFY(player.device->showMode());
    QCOMPARE(player.requests(QStringLiteral("/v1/playback.json")).last().value("body").toString(),
             QStringLiteral(R"({"output_stream":"active_effect","active_effect":"chasing_rainbow"})"));
    // A show name the device cannot map to an effect must send nothing, which shows as an
    // unchanged log length.
    const int before = int(player.line.log().size());
    player.device->setActiveShow(QStringLiteral("No Such Show"));
    QCOMPARE(player.line.log().size(), before);
    // With the stored properties dropped, the name has to come from the player's answer, where the
    // effect is called chasing_rainbow, and be mapped back to the display name.
    player.device->clearReadDeviceProperty();
    QCOMPARE(player.device->getActiveShow(), QStringLiteral("Rainbow Wash"));
    // Back to passthrough keeps the effect just read.
    player.device->setPlayback({QStringLiteral("passthrough")});
    QCOMPARE(player.requests(QStringLiteral("/v1/playback.json")).last().value("body").toString(),
             QStringLiteral(R"({"output_stream":"passthrough","active_effect":"chasing_rainbow"})"));
}

void tst_uTXDevice::frames()
{
    PlayerFixture player;
    QVERIFY(player.start());
    const QByteArray frame(512, '\x07');
    const auto *data = reinterpret_cast<const uchar *>(frame.constData());
    player.device->sendBufferByPortIndex(0, 0, data, 512);
    QVERIFY(player.line.waitForLog(int(player.line.log().size()) + 0));
    QTRY_VERIFY(!player.requests(QStringLiteral("/v1/passthrough.bin")).isEmpty());
    QCOMPARE(player.requests(QStringLiteral("/v1/passthrough.bin")).first().value("count").toInt(), 512);
    // 513 is one byte more than the frame length accepted above. It is refused as a whole, not cut
    // to 512.
    QByteArray longer(513, '\0');
    QVERIFY(!player.device->sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(longer.constData()), 513));
    QVERIFY(!player.device->sendBufferByPortIndex(-1, 0, data, 3));
    // Choosing a show puts the device in show mode, and from then on frames are refused, although
    // port 0 took one before.
    player.device->setActiveShow(QStringLiteral("Chasing"));
    QVERIFY(!player.device->sendBufferByPortIndex(0, 0, data, 3));
    // The pause gives a wrongly sent frame time to reach the log, so the count of 1 proves that
    // none of the three refused calls got through.
    QTest::qWait(100);
    QCOMPARE(player.requests(QStringLiteral("/v1/passthrough.bin")).size(), 1);
}

void tst_uTXDevice::missingPort()
{
    // A port that cannot be opened leaves an unconnected object, and its calls must return at once
    // with an empty reply or false.
    uTXDevice device(QStringLiteral("/nonexistent/port"));
    QVERIFY(!device.connected());
    QVERIFY(device.sendMessages("GET / HTTP/1.1\r\n\r\n").isEmpty());
    const quint8 data[1] = {0};
    QVERIFY(!device.sendBufferByPortIndex(0, 0, data, 1));
}

// A QCoreApplication is enough here. The test defined below this line still runs, because it is
// declared in the class that moc reads.
QTEST_GUILESS_MAIN(tst_uTXDevice)
#include "tst_utxdevice.moc"

namespace {
QStringList g_threadWarnings;
QtMessageHandler g_previousHandler = nullptr;

void collectThreadWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The match is on the wording of Qt's message, in both spellings, as such warnings have no
    // type of their own.
    if (type == QtWarningMsg && (text.contains(QLatin1String("thread")) || text.contains(QLatin1String("Thread"))))
        g_threadWarnings.append(text);
    // Passing each message on keeps the normal test output, including the warnings collected here.
    g_previousHandler(type, context, text);
}
} // namespace

// Made by a job thread that has ended, then driven by the light output and a
// property read at once: every exchange completes, the player sees only whole
// packets, and Qt reports no use of the port from a foreign thread.
void tst_uTXDevice::usedFromSeveralThreads()
{
    FakeLine line;
    QVERIFY(line.start(QStringLiteral("fake_player.py")));
    g_threadWarnings.clear();
    g_previousHandler = qInstallMessageHandler(collectThreadWarnings);
    // The guard also runs when a QVERIFY returns early. It is declared before the device, so the
    // device is destroyed first and its warnings still reach the collector.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
    std::unique_ptr<uTXDevice> device;
    std::unique_ptr<QThread> job(QThread::create([&] { device = std::make_unique<uTXDevice>(line.path()); }));
    job->start();
    // The wait makes sure the thread that built the device has ended before the device is used,
    // which is the situation under test.
    QVERIFY(job->wait(20000));
    QVERIFY(device && device->connected());

    constexpr int Rounds = 20;
    std::atomic<int> reads{0};
    std::unique_ptr<QThread> reader(QThread::create([&] {
        for (int i = 0; i < Rounds; ++i) {
            device->clearReadDeviceProperty();
            // Only successful reads count, so a single failed exchange leaves the total below 20
            // and fails the comparison after the wait.
            if (device->readPlayback())
                ++reads;
        }
    }));
    reader->start();
    const QByteArray frame(512, '\x07');
    for (int i = 0; i < Rounds; ++i)
        device->sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(frame.constData()), 512);
    // The reader uses the device, the counter and other locals by reference, so it has to end
    // before any of them goes away.
    QVERIFY(reader->wait(30000));
    QCOMPARE(reads.load(), Rounds);
    // Every frame reached the player whole (whether its reply came in time
    // for the frame's own read is the player's pace, not checked here).
    auto frames = [&line] {
        int count = 0;
        // The && is evaluated before +=, so an entry adds 1 only if both path and length match; a
        // passthrough entry with a count of 511 adds 0.
        for (const QJsonObject &entry : line.log())
            count += entry.value("path").toString() == QLatin1String("/v1/passthrough.bin")
                && entry.value("count").toInt() == 512;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(frames(), Rounds, 10000);
    // The device is destroyed before the warnings are checked, so that closing the port from this
    // thread is covered as well.
    device.reset();
    QVERIFY2(g_threadWarnings.isEmpty(), qPrintable(g_threadWarnings.join(QLatin1Char('\n'))));
    for (const QJsonObject &entry : line.log())
        QVERIFY2(!entry.contains("error"), qPrintable(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}
