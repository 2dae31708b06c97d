#include "EmulatedFTDIBackend.h"
#include "FTDIEngine.h"
#include "FakeLine.h"
#include "SB3Device.h"
#include "SB3Packet.h"
#include "dictionary/TimeScale.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {
struct ShowboxFixture
{
    FakeLine line;
    std::unique_ptr<SB3Device> device;

    bool start(const QStringList &arguments = {})
    {
        if (!line.start(QStringLiteral("fake_showbox.py"), arguments))
            return false;
        FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>(QList<EmulatedFTDIBackend::Device>{
            {line.path(), QStringLiteral("Showbox 3"), QByteArray::fromHex("78563412")}}));
        const QList<FTDIEngine::Found> found = FTDIEngine::getInstance()->discoverDevices();
        if (found.size() != 1 || found.at(0).second != FTDIEngine::ShowController)
            return false;
        // The double answers at once: a short read time-out keeps failures quick.
        FTDIEngine::getInstance()->setTimeouts(found.at(0).first, 300, 300);
        device = std::make_unique<SB3Device>(found.at(0).first);
        return true;
    }

    // Payloads the double logged for one request type.
    QStringList payloads(int type) const
    {
        QStringList out;
        for (const QJsonObject &entry : line.log()) {
            if (entry.value("type").toInt(-1) == type)
                out.append(entry.value("payload").toString());
        }
        return out;
    }
};
} // namespace

class tst_SB3Device : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void cleanupTestCase() { FTDIEngine::getInstance()->setBackend(nullptr); }
    void packetBytes();
    void decoderLimits();
    void packetsAgainstScapy();
    void opens();
    void dmxFrame();
    void memory_data();
    void memory();
    void framesGoOnDuringMemoryRead();
    void location_data();
    void location();
    void timeZone_data();
    void timeZone();
    void clock();
    void acknowledgements_data();
    void acknowledgements();
    void properties();
};

void tst_SB3Device::packetBytes()
{
    quint8 packet[64];
    quint8 framed[130];
    const quint8 payload[4] = {0, 0, 0, 0};
    int size = SB3Packet::build(SB3Packet::TYPE_CONNECT, 0, payload, 4, packet);
    int n = SB3Packet::frame(packet, size, framed);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(framed), n),
             QByteArray::fromHex("6b736f56 0400 0100 2036 0000 00000000 00000000 bcbc"));
    // A 0xBC in the sequence number is escaped; the decoder restores it.
    size = SB3Packet::build(SB3Packet::TYPE_ACK, 0xBC, nullptr, 0, packet);
    n = SB3Packet::frame(packet, size, framed);
    QCOMPARE(n, size + 1 + 2);
    quint8 decoded[64];
    SB3PacketDecoder decoder(decoded, sizeof decoded);
    SB3PacketDecoder::Result result = SB3PacketDecoder::Result::None;
    for (int i = 0; i < n; ++i)
        result = decoder.feed(framed[i]);
    QCOMPARE(result, SB3PacketDecoder::Result::Packet);
    QCOMPARE(decoder.length(), size);
    QCOMPARE(SB3Packet::sequence(decoded), 0xBCu);
    QVERIFY(SB3Packet::valid(decoded, decoder.length()));
    decoded[13] ^= 1;
    QVERIFY(!SB3Packet::valid(decoded, decoder.length()));
}

void tst_SB3Device::packetsAgainstScapy()
{
    // Every packet kind the device sends, and payloads holding 0xBC and odd
    // byte counts, checked by struct and scapy's checksum().
    QByteArray lines;
    quint8 packet[SB3Packet::HEADER_SIZE + 600];
    const QList<QPair<quint16, QByteArray>> requests = {
        {SB3Packet::TYPE_CONNECT, QByteArray(4, '\0')},
        {SB3Packet::TYPE_DISCONNECT, {}},
        {SB3Packet::TYPE_SET_DATE_TIME, QByteArray::fromHex("1f03040205060700")},
        {SB3Packet::TYPE_GET_PREFERENCE, QByteArray::fromHex("03000000")},
        {SB3Packet::TYPE_SET_PREFERENCE, QByteArray::fromHex("0400bcbc")},
        {SB3Packet::TYPE_DMX_FRAME, QByteArray::fromHex("0000030001bc0300")},
        {SB3Packet::TYPE_DMX_FRAME, QByteArray(516, '\xbc')},
        {SB3Packet::TYPE_GET_MEMORY, QByteArray::fromHex("ff")},
    };
    quint32 sequence = 0xBCBC00FE;
    for (const auto &request : requests) {
        const int size =
            SB3Packet::build(request.first, sequence++, reinterpret_cast<const quint8 *>(request.second.constData()),
                             int(request.second.size()), packet);
        lines += QByteArray(reinterpret_cast<const char *>(packet), size).toHex() + '\n';
    }
    QProcess checker;
    checker.start(QStringLiteral("/usr/bin/python3"), {FakeLine::toolPath(QStringLiteral("check_sb3_packets.py"))});
    QVERIFY(checker.waitForStarted());
    checker.write(lines);
    checker.closeWriteChannel();
    QVERIFY(checker.waitForFinished(30000));
    QCOMPARE(checker.readAllStandardOutput().trimmed(), QByteArray("ok 8"));
    QCOMPARE(checker.exitCode(), 0);
}

void tst_SB3Device::decoderLimits()
{
    quint8 buffer[16];
    SB3PacketDecoder decoder(buffer, sizeof buffer);
    for (int i = 0; i < 17; ++i)
        decoder.feed(0x11);
    decoder.feed(0xBC);
    QCOMPARE(decoder.feed(0xBC), SB3PacketDecoder::Result::Overflow);
    decoder.feed(0x22);
    decoder.feed(0xBC);
    QCOMPARE(decoder.feed(0xBC), SB3PacketDecoder::Result::Packet);
    QCOMPARE(decoder.length(), 1);
    QCOMPARE(buffer[0], quint8(0x22));
}

void tst_SB3Device::opens()
{
    ShowboxFixture box;
    QVERIFY(box.start({"--firmware", "0x010030"}));
    QVERIFY(box.device->isConnected());
    QVERIFY(box.device->isUsable());
    QCOMPARE(box.device->getSerialNumber(), quint64(0x12345678));
    QCOMPARE(box.device->firmwareVersionString(), QStringLiteral("1.0.48"));
    QCOMPARE(box.device->name(), QStringLiteral("Showbox 3"));
    QCOMPARE(box.device->getDriverAndLibraryVersion(), QStringLiteral("01.02.03/01.04.00"));
    QCOMPARE(box.device->getPortCount(), QString());
}

void tst_SB3Device::dmxFrame()
{
    ShowboxFixture box;
    QVERIFY(box.start());
    const quint8 data[3] = {1, 2, 3};
    QVERIFY(box.device->sendBufferByPortIndex(1, 0, data, 3));
    QCOMPARE(box.payloads(0x1A), QStringList{QStringLiteral("0100030001020300")});
    QByteArray tooLong(513, '\0');
    QCOMPARE(box.device->dmxFrame(0, 0, reinterpret_cast<const quint8 *>(tooLong.constData()), 513), 3);
    QCOMPARE(box.payloads(0x1A).size(), 1);
    QVERIFY(box.device->livePlay(2, data, 2));
    QCOMPARE(box.payloads(0x1A).last(), QStringLiteral("020002000102"));
}

void tst_SB3Device::memory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::newRow("2 MiB, half free") << QStringList{"--memory-size", "2097152", "--memory-free", "1048576"}
                                      << "2,048K/1,024K";
    QTest::newRow("bad checksum") << QStringList{"--corrupt-replies", "18"} << "Error reading memory";
}

void tst_SB3Device::memory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    ShowboxFixture box;
    QVERIFY(box.start(arguments));
    QCOMPARE(box.device->getMemoryInfo(), text);
}

// The memory request's pause leaves the line to the DMX output; the reply
// and acknowledgement that arrive meanwhile still reach the memory read.
void tst_SB3Device::framesGoOnDuringMemoryRead()
{
    ShowboxFixture box;
    QVERIFY(box.start({"--memory-size", "2097152", "--memory-free", "1048576"}));
    TimeScale::setFactor(1.0);
    const auto fast = qScopeGuard([] { TimeScale::setFactor(0.0); });
    std::atomic<bool> memoryDone{false};
    QString text;
    std::unique_ptr<QThread> reader(QThread::create([&] {
        text = box.device->getMemoryInfo();
        memoryDone = true;
    }));
    reader->start();
    QTRY_VERIFY(!box.payloads(0x18).isEmpty());
    const quint8 data[3] = {1, 2, 3};
    for (int frame = 0; frame < 3; ++frame)
        QVERIFY(box.device->sendBufferByPortIndex(1, 0, data, 3));
    const bool framesBeforeMemory = !memoryDone;
    QVERIFY(reader->wait(10000));
    QVERIFY2(framesBeforeMemory, "the frames waited for the memory read");
    QCOMPARE(box.payloads(0x1A).size(), 3);
    QCOMPARE(text, QStringLiteral("2,048K/1,024K"));
}

void tst_SB3Device::location_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("whole"); // set-preference payloads
    QTest::addColumn<QString>("hundredths");
    QTest::addColumn<QString>("read");
    QTest::newRow("12.345") << "0x010030"
                            << "12.345"
                            << "03000c00"
                            << "04002300"
                            << "12.35";
    QTest::newRow("-0.5 newer") << "0x010030"
                                << "-0.5"
                                << "0300ffff"
                                << "04003200"
                                << "-0.5";
    QTest::newRow("-0.5 older") << "0x01002F"
                                << "-0.5"
                                << "03000000"
                                << "04003200"
                                << "0.5";
}

void tst_SB3Device::location()
{
    QFETCH(QString, firmware);
    QFETCH(QString, written);
    QFETCH(QString, whole);
    QFETCH(QString, hundredths);
    QFETCH(QString, read);
    ShowboxFixture box;
    QVERIFY(box.start({"--firmware", firmware}));
    QCOMPARE(box.device->setLat(written), 0);
    QCOMPARE(box.payloads(0x12), (QStringList{whole, hundredths}));
    QCOMPARE(box.device->getLat(), read);
    QVERIFY(box.device->setPropertyValue(QStringLiteral("Longitude"), written));
    QCOMPARE(box.device->getLong(), read);
}

void tst_SB3Device::timeZone_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("+5") << "GMT +5"
                        << "GMT +5";
    QTest::newRow("-3.5") << "GMT -3.5"
                          << "GMT -3";
    QTest::newRow("0") << "GMT 0"
                       << "GMT 0";
}

void tst_SB3Device::timeZone()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    ShowboxFixture box;
    QVERIFY(box.start());
    QVERIFY(box.device->setPropertyValue(QStringLiteral("Time Zone"), written));
    QCOMPARE(box.device->getTimeZone(), read);
}

void tst_SB3Device::clock()
{
    ShowboxFixture box;
    QVERIFY(box.start());
    const QString when = QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7)).toString(Qt::TextDate);
    QCOMPARE(box.device->setDateTime(when), 0);
    QCOMPARE(box.payloads(0x0C), QStringList{QStringLiteral("1f03040205060700")});
    QCOMPARE(box.device->getDateTime(), when);
    QCOMPARE(box.device->setDateTime(QStringLiteral("not a date")), 31);
    QVERIFY(!box.device->setPropertyValue(QStringLiteral("Date and Time"), QStringLiteral("not a date")));

    ShowboxFixture zero;
    QVERIFY(zero.start({"--zero-month"}));
    const QDateTime read = QDateTime::fromString(zero.device->getDateTime(), Qt::TextDate);
    QCOMPARE(read.date(), QDate::currentDate());
    QCOMPARE(read.time(), QTime(8, 30, 15));
}

void tst_SB3Device::acknowledgements_data()
{
    QTest::addColumn<int>("foreign");
    QTest::addColumn<bool>("passes");
    QTest::newRow("two others first") << 2 << true;
    QTest::newRow("ten others first") << 10 << false;
}

void tst_SB3Device::acknowledgements()
{
    QFETCH(int, foreign);
    QFETCH(bool, passes);
    ShowboxFixture box;
    QVERIFY(box.start({"--foreign-acks", QString::number(foreign)}));
    QCOMPARE(box.device->isUsable(), passes);
}

void tst_SB3Device::properties()
{
    ShowboxFixture box;
    QVERIFY(box.start());
    QSignalSpy reads(box.device.get(), &USBDevice::signalPropertyRead);
    box.device->readDevice();
    QCOMPARE(reads.count(), 7);
    QVERIFY(!box.device->setPropertyValue(QStringLiteral("Memory"), QStringLiteral("1"))); // read-only
    box.device->disconnect();
    QVERIFY(!box.device->isConnected());
    QVERIFY(!box.device->setPropertyValue(QStringLiteral("Latitude"), QStringLiteral("1.5")));
    const quint8 data[1] = {0};
    QVERIFY(!box.device->sendBufferByPortIndex(0, 0, data, 1));
}

QTEST_GUILESS_MAIN(tst_SB3Device)
#include "tst_sb3device.moc"
