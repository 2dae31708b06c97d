#include "RDMHelper.h"
#include "RecordingDevice.h"
#include "WidgetFixture.h"
#include "dictionary/TimeScale.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {
// Captures the frames RDMHelper hands to its device, answers nothing.
class CaptureDevice : public RecordingDevice
{
public:
    QList<QByteArray> sent;
    quint64 getRDMSerialNumber() override { return 0x454E00A1B2C3ull; }
    bool sendRDMCommand(const quint8 *frame, quint16 length) override
    {
        sent.append(QByteArray(reinterpret_cast<const char *>(frame), length));
        return true;
    }
};

QList<QJsonObject> rdmEntries(const FakeLine &line, int pid)
{
    QList<QJsonObject> out;
    for (const QJsonObject &entry : line.log()) {
        if (entry.value("label").toString() == QLatin1String("rdm") && entry.value("pid").toInt() == pid)
            out.append(entry);
    }
    return out;
}
} // namespace

class tst_RDMHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void cleanupTestCase() { FTDIEngine::getInstance()->setBackend(nullptr); }
    void requestBytes();
    void transactionNumbersWrap();
    void oversizedRequestIsRefused();
    void formatSN_data();
    void formatSN();
    void discoverReply_data();
    void discoverReply();
    void discovery_data();
    void discovery();
    void upperSubRangeFirst();
    void responderThatNeverMutes();
    void wrongTransactionNumberFails();
    void fixtureOperations();
};

void tst_RDMHelper::requestBytes()
{
    CaptureDevice device;
    RDMHelper rdm(&device);
    quint8 data[255];
    quint8 length = 0;
    QVERIFY(!rdm.doGetCommandTransaction(1, 0x7A7000001000ull, RDMHelper::PID_DMX_START_ADDRESS, data, length));
    QCOMPARE(device.sent.size(), 1);
    // start, sub-start, length 24, destination, source, tn 1, port 1, count 0,
    // sub-device 0, GET, DMX_START_ADDRESS, PDL 0, checksum 0x059A.
    QCOMPARE(device.sent.at(0), QByteArray::fromHex("cc0118 7a7000001000 454e00a1b2c3 01 01 00 0000 20 00f0 00 059a"));
}

void tst_RDMHelper::transactionNumbersWrap()
{
    CaptureDevice device;
    RDMHelper rdm(&device);
    for (int i = 0; i < 256; ++i)
        rdm.sendDiscoveryUnMute(1, RDMHelper::BROADCAST_UID, true);
    QCOMPARE(quint8(device.sent.first().at(15)), quint8(1));
    QCOMPARE(quint8(device.sent.last().at(15)), quint8(0));
    // A SET to the broadcast UID sends one frame and awaits nothing.
    device.sent.clear();
    QVERIFY(rdm.identifyFixture(RDMHelper::BROADCAST_UID, false));
    QCOMPARE(device.sent.size(), 1);
}

void tst_RDMHelper::oversizedRequestIsRefused()
{
    CaptureDevice device;
    RDMHelper rdm(&device);
    quint8 data[255] = {};
    for (const int size : {232, 233, 255}) {
        quint8 length = quint8(size);
        QVERIFY(!rdm.doGetCommandTransaction(1, 5, 0x0080, data, length));
        QVERIFY(!rdm.doSetCommandTransaction(1, 5, 0xA021, data, quint8(size)));
    }
    QVERIFY(device.sent.isEmpty());
    QVERIFY(!rdm.setFixtureStartupColors(5, QList<quint8>(232, 1)));
    QVERIFY(device.sent.isEmpty());
    QVERIFY(!rdm.doSetCommandTransaction(1, 5, 0xA021, data, 231)); // sent, no reply
    QCOMPARE(device.sent.size(), 1);
    QCOMPARE(device.sent.at(0).size(), 24 + 231 + 2);
    QCOMPARE(quint8(device.sent.at(0).at(2)), quint8(255));
}

void tst_RDMHelper::formatSN_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << quint64(0x12) << "00000012";
    QTest::newRow("32 bits") << quint64(0xFFFFFFFF) << "ffffffff";
    QTest::newRow("uid") << quint64(0x454E00000001ull) << "454e:00000001";
    QTest::newRow("above 48 bits") << quint64(0x1000000000000ull) << "00010000:00000000";
}

void tst_RDMHelper::formatSN()
{
    QFETCH(quint64, value);
    QFETCH(QString, text);
    QCOMPARE(RDMHelper::formatSN(value), text);
}

void tst_RDMHelper::discoverReply_data()
{
    // 7A 70 12 34 56 78: each byte as (b | 0xAA, b | 0x55); checksum 0x07F8.
    const QByteArray good = QByteArray::fromHex("fefefefefefefe aa fa7f fa75 ba57 be75 fe57 fa7d af57 fafd");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("good") << good << true;
    QTest::newRow("no preamble") << good.mid(7) << true;
    QTest::newRow("one byte short") << good.left(good.size() - 1) << false;
    QByteArray off = good;
    off[off.size() - 2] = char(0xFB); // checksum low byte 0xF9, one more
    off[off.size() - 1] = char(0xFD);
    QTest::newRow("checksum off by one") << off << false;
    QTest::newRow("no separator") << QByteArray(24, '\xfe') << false;
}

void tst_RDMHelper::discoverReply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    quint64 uid = 0;
    QCOMPARE(
        RDMHelper::validateDiscoverPacket(reinterpret_cast<const quint8 *>(bytes.constData()), int(bytes.size()), uid),
        valid);
    if (valid)
        QCOMPARE(uid, 0x7A7012345678ull);
}

void tst_RDMHelper::discovery_data()
{
    QTest::addColumn<int>("responders");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("forty") << 40;
}

void tst_RDMHelper::discovery()
{
    QFETCH(int, responders);
    WidgetFixture widget;
    QVERIFY(widget.start({"--responders", QString::number(responders)}));
    QVERIFY(widget.open());
    QSignalSpy progress(widget.device->rdm(), &RDMHelper::progressHasBeenMade);
    QSignalSpy reported(widget.device.get(), &USBDevice::signalDiscoveredUSBFixtures);
    widget.device->discoverLights();
    QCOMPARE(reported.count(), 1);
    const QList<quint64> found = reported.at(0).at(2).value<QList<quint64>>();
    QCOMPARE(found.size(), responders);
    QCOMPARE(progress.count(), responders);
    QSet<quint64> expected;
    for (int i = 0; i < responders; ++i)
        expected.insert(0x7A7000000000ull + 0x1000 + quint64(i) * 0x10001);
    QCOMPARE(QSet<quint64>(found.cbegin(), found.cend()), expected);

    const QList<QJsonObject> mutes = rdmEntries(widget.line, RDMHelper::PID_DISC_MUTE);
    QCOMPARE(mutes.size(), responders); // each muted once
    QCOMPARE(rdmEntries(widget.line, RDMHelper::PID_DISC_UN_MUTE).size(), 2);
    if (responders == 0)
        QCOMPARE(rdmEntries(widget.line, RDMHelper::PID_DISC_UNIQUE_BRANCH).size(), 6);
}

void tst_RDMHelper::upperSubRangeFirst()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--uids", "000000000010,7f0000000000"}));
    QVERIFY(widget.open());
    const QList<quint64> found = widget.device->rdm()->discoverFixtures();
    QCOMPARE(found, (QList<quint64>{0x7F0000000000ull, 0x000000000010ull}));
    const QList<QJsonObject> branches = rdmEntries(widget.line, RDMHelper::PID_DISC_UNIQUE_BRANCH);
    QVERIFY(branches.size() >= 2);
    QCOMPARE(branches.at(0).value("data").toString(), QStringLiteral("0000000000007fffffffffff"));
    // After the collision the upper sub-range is asked first.
    QCOMPARE(branches.at(1).value("data").toString().left(12), QStringLiteral("400000000000"));
}

void tst_RDMHelper::responderThatNeverMutes()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--uids", "7a7000000001,7a7000000002,000000000003", "--never-mutes", "7a7000000002"}));
    QVERIFY(widget.open());
    const QList<quint64> found = widget.device->rdm()->discoverFixtures(); // ends
    QVERIFY(found.contains(0x7A7000000001ull));
    QVERIFY(found.contains(0x000000000003ull));
    QVERIFY(!found.contains(0x7A7000000002ull));
}

void tst_RDMHelper::wrongTransactionNumberFails()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--uids", "7a7000000001", "--wrong-tn"}));
    QVERIFY(widget.open());
    QTest::ignoreMessage(QtDebugMsg, "RDMHelper::doGetCommandTransaction(7a70:00000001, f0) validatePacket FAILED");
    QCOMPARE(widget.device->rdm()->readDMXAddress(0x7A7000000001ull), -1);
}

void tst_RDMHelper::fixtureOperations()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--responders", "1"}));
    QVERIFY(widget.open());
    const quint64 uid = 0x7A7000001000ull;
    EnttecDevice &device = *widget.device;
    quint16 address = 0;
    QVERIFY(device.readDMXAddress(1, uid, address));
    QCOMPARE(address, quint16(1));
    QVERIFY(device.programDMXAddress(1, uid, 300));
    QCOMPARE(device.getFixturePropertyValue(1, uid, QStringLiteral("DMX Address")), QStringLiteral("300"));
    QCOMPARE(device.getFixturePropertyValue(1, uid, QStringLiteral("dmx address")), QString());
    // A fixture that does not answer holds no address the read could give.
    QCOMPARE(device.getFixturePropertyValue(1, 0x7A7000009999ull, QStringLiteral("DMX Address")), QStringLiteral("-1"));
    QCOMPARE(device.getFixtureModelDescription(1, uid), QStringLiteral("Fake Fixture 0"));
    QCOMPARE(device.getFixturePersonalityList(1, uid),
             (QStringList{QStringLiteral("1: RGBW (4 channels)"), QStringLiteral("2: Dimmer (1 channel)")}));
    QCOMPARE(device.getFixtureChannelCount(1, uid), 4);
    QCOMPARE(device.getFixtureLEDChemistry(1, uid), 2);
    QCOMPARE(device.getFixtureModelID(1, uid), 0x1234);
    QCOMPARE(device.getFixtureStartupColors(1, uid), (QList<quint8>{10, 20, 30}));
    QVERIFY(device.updateLightProperties(
        uid,
        {{QStringLiteral("Startup Channel 3"), QStringLiteral("99")}, {QStringLiteral("Port"), QStringLiteral("1")}}));
    QCOMPARE(device.getFixtureStartupColors(1, uid), (QList<quint8>{10, 20, 99}));
    QVERIFY(device.updateLightProperties(uid, {{QStringLiteral("Startup Channel 4"), QStringLiteral("5")}}));
    QCOMPARE(device.getFixtureStartupColors(1, uid), (QList<quint8>{10, 20, 99}));
    QVERIFY(device.identifyLight(1, uid, true));
    // A fixture with no RDM answer: identify reports the failed transaction.
    QVERIFY(!device.identifyLight(1, 0x7A70000000FFull, true));
    // Non-RDM serial numbers get the defaults without traffic.
    QCOMPARE(device.getFixtureChannelCount(1, 0x1234), -1);
    QCOMPARE(device.getFixtureLEDChemistry(1, 0x1234), 0);
}

QTEST_GUILESS_MAIN(tst_RDMHelper)
#include "tst_rdmhelper.moc"
