#include "EmulatedFTDIBackend.h"
#include "EnttecDevice.h"
#include "FTDIEngine.h"
#include "FakeLine.h"
#include "USBInterface.h"
#include "dictionary/TimeScale.h"
#include "uTXEngine.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {
constexpr quint64 WIDGET = 0xA1B2C3;
constexpr quint64 SHOWBOX = 0x12345678;
constexpr quint64 PLAYER = 0x00ABCDEF;
constexpr quint64 FIXTURE = 0x7A7000001000ull;

struct Attached
{
    FakeLine widget;
    FakeLine showbox;
    FakeLine player;

    bool start(bool withPlayer = false)
    {
        if (!widget.start(QStringLiteral("fake_widget.py"), {"--responders", "1", "--break-time", "20"})
            || !showbox.start(QStringLiteral("fake_showbox.py")))
            return false;
        FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>(QList<EmulatedFTDIBackend::Device>{
            {widget.path(), QStringLiteral("DMX USB PRO"), {}},
            {showbox.path(), QStringLiteral("Showbox 3"), QByteArray::fromHex("78563412")}}));
        QStringList ports;
        if (withPlayer) {
            if (!player.start(QStringLiteral("fake_player.py")))
                return false;
            ports << QStringLiteral("/nonexistent/player") << player.path();
        }
        uTXEngine::getInstance()->setPortLister([ports] {
            QList<uTXEngine::PortEntry> entries;
            for (const QString &port : ports)
                entries.append({port, uTXEngine::VENDOR_ID, uTXEngine::PRODUCT_ID});
            return entries;
        });
        return true;
    }

    int frames(int count = -1) const
    {
        int n = 0;
        for (const QJsonObject &entry : widget.log()) {
            if (entry.value("label").toInt() == 6 && (count < 0 || entry.value("count").toInt() == count))
                ++n;
        }
        return n;
    }
};

QStringList signalNames(const QList<QPair<QString, QVariantList>> &log)
{
    QStringList names;
    for (const auto &entry : log)
        names << entry.first;
    return names;
}
} // namespace

class tst_USBInterface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void cleanup()
    {
        USBInterface::requestDelete(USBInterface::getInstance());
        uTXEngine::getInstance()->setPortLister([] { return QList<uTXEngine::PortEntry>{}; });
    }
    void cleanupTestCase() { FTDIEngine::getInstance()->setBackend(nullptr); }
    void requestDeleteClearsTheInstance();
    void emptyTableAnswers();
    void foundDeviceOutlivesRediscovery();
    void discovery();
    void readsDevicesAndFixtures();
    void framesAndAddresses();
    void addressWritesReportedPerFixture();
    void fixtureDiscovery();
    void twoThreadsOnOneWidget();
    void userAreaOfADeviceListedAway();
};

void tst_USBInterface::requestDeleteClearsTheInstance()
{
    FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>());
    USBInterface *first = USBInterface::getInstance();
    QCOMPARE(USBInterface::getInstance(), first);
    QPointer<USBInterface> watch(first);
    USBInterface::requestDelete(first);
    QVERIFY(watch.isNull());
    USBInterface::requestDelete(nullptr);
    QVERIFY(USBInterface::getInstance() != nullptr);
}

void tst_USBInterface::emptyTableAnswers()
{
    FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>());
    USBInterface *usb = USBInterface::getInstance();
    QSignalSpy metrics(usb, &USBInterface::signalMetrics);
    QSignalSpy complete(usb, &USBInterface::signalScanComplete);
    QSignalSpy discoverEnd(usb, &USBInterface::signalDiscoverEnd);
    QSignalSpy started(usb, &USBInterface::signalReadPropertiesStarted);
    QSignalSpy created(usb, &USBInterface::createdUsbDevice);
    usb->readFromDevices(QList<quint64>{1, 2, 3});
    QCOMPARE(metrics.count(), 3);
    QCOMPARE(metrics.at(0), (QVariantList{3, 2, 10, 0}));
    QCOMPARE(metrics.at(2), (QVariantList{3, 0, 10, 0}));
    usb->discoverDevices();
    QCOMPARE(complete.count(), 3);
    QCOMPARE(discoverEnd.count(), 1);
    QCOMPARE(started.count(), 2);
    QCOMPARE(created.count(), 0);
    QVERIFY(!usb->updateLightProperties(1, 2, {}));
    QVERIFY(!usb->updateProperties(1, {{QStringLiteral("Latitude"), QStringLiteral("1")}}));
    QVERIFY(!usb->updateLightListProperties({{1, 2}}, {}));
    QVERIFY(usb->updateLightListProperties({}, {}));
    QVERIFY(!usb->programDMXAddress(1, 1, 2, 3));
    QVERIFY(!usb->programLightListDMXAddresses(9, {{QStringLiteral("1A2B"), QStringLiteral("17")}}));
    QVERIFY(usb->findUSBDevice(1) == nullptr);
    QCOMPARE(usb->deviceType(1), 0);
    const quint8 frame[3] = {1, 2, 3};
    usb->sendBufferByPortIndex(7, 1, 0, frame, 3); // nothing to send to
}

void tst_USBInterface::foundDeviceOutlivesRediscovery()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    auto held = usb->findUSBDevice(WIDGET);
    QVERIFY(held);
    const QPointer<USBDevice> watched(&*held);
    // The widget comes back on another line: the rediscovery files a new
    // device for its serial, and the held one stays usable.
    FakeLine again;
    QVERIFY(again.start(QStringLiteral("fake_widget.py"), {"--responders", "1", "--break-time", "20"}));
    FTDIEngine::getInstance()->setBackend(std::make_unique<EmulatedFTDIBackend>(
        QList<EmulatedFTDIBackend::Device>{{again.path(), QStringLiteral("DMX USB PRO"), {}}}));
    usb->discoverDevices();
    QVERIFY(!watched.isNull());
    QCOMPARE(held->getSerialNumber(), WIDGET);
    QVERIFY(&*usb->findUSBDevice(WIDGET) != watched.data());
    held = {};
    QVERIFY(watched.isNull());
}

void tst_USBInterface::discovery()
{
    Attached attached;
    QVERIFY(attached.start(true));
    USBInterface *usb = USBInterface::getInstance();
    QList<QPair<QString, QVariantList>> log;
    auto note = [&log](const char *name) {
        return [&log, name](auto &&...args) {
            log.append(
                QPair<QString, QVariantList>(QString::fromLatin1(name), QVariantList{QVariant::fromValue(args)...}));
        };
    };
    connect(usb, &USBInterface::createdUsbDevice, this, note("created"));
    connect(usb, &USBInterface::signalReadPropertiesStarted, this, note("started"));
    connect(usb, &USBInterface::signalReadDeviceEnd, this, note("deviceEnd"));
    connect(usb, &USBInterface::signalMetrics, this, note("metrics"));
    connect(usb, &USBInterface::signalScanComplete, this, note("complete"));
    connect(usb, &USBInterface::signalDiscoverEnd, this, note("discoverEnd"));
    QSignalSpy properties(usb, &USBInterface::signalPropertyRead);
    usb->discoverDevices();
    const QStringList names = signalNames(log);
    QCOMPARE(names.mid(0, 4), (QStringList{"created", "created", "created", "started"}));
    QCOMPARE(names.mid(names.size() - 3), (QStringList{"complete", "discoverEnd", "complete"}));
    QCOMPARE(names.count("deviceEnd"), 3);
    QMap<quint64, QString> announced;
    for (int i = 0; i < 3; ++i)
        announced.insert(log.at(i).second.at(1).toULongLong(), log.at(i).second.at(0).toString());
    const QMap<quint64, QString> expected{{WIDGET, QStringLiteral("Bridgelet Pro")},
                                          {SHOWBOX, QStringLiteral("Showbox 3")},
                                          {PLAYER, QStringLiteral("uTone Player")}};
    QCOMPARE(announced, expected);
    QCOMPARE(log.at(0).second.at(1).toULongLong(), announced.firstKey()); // in table order
    QCOMPARE(properties.count(), 1 + 7 + 4);
    QCOMPARE(usb->deviceType(SHOWBOX), 1);
    QCOMPARE(usb->deviceType(WIDGET), 2);

    // A second discovery announces the known devices again, read anew.
    log.clear();
    usb->discoverDevices();
    QCOMPARE(signalNames(log).count("created"), 3);
}

void tst_USBInterface::readsDevicesAndFixtures()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    QSignalSpy ends(usb, &USBInterface::signalReadDeviceEnd);
    QSignalSpy metrics(usb, &USBInterface::signalMetrics);
    usb->readFromDevices(QList<quint64>{1, WIDGET, 2});
    QCOMPARE(ends.count(), 1);
    QCOMPARE(metrics.count(), 3);
    QCOMPARE(metrics.at(1), (QVariantList{3, 1, 10, 0}));

    QSignalSpy replies(usb, &USBInterface::signalReadReply);
    ends.clear();
    usb->readFromFixtures({{WIDGET, FIXTURE}, {99, FIXTURE}});
    QCOMPARE(ends.count(), 1);
    QMap<QString, QString> values;
    for (const QVariantList &reply : std::as_const(replies)) {
        QCOMPARE(reply.at(2).toString(), QStringLiteral("7A70:00001000"));
        values.insert(reply.at(3).toString(), reply.at(5).toString());
    }
    QCOMPARE(values.value(QStringLiteral("DMX Address")), QStringLiteral("1"));
    QCOMPARE(values.value(QStringLiteral("Firmware Version")), QStringLiteral("1.2.3"));
    QCOMPARE(values.value(QStringLiteral("Startup Channel 3")), QStringLiteral("30"));
    QCOMPARE(replies.count(), 6 + 3);

    QVERIFY(usb->updateProperties(SHOWBOX, {{QStringLiteral("Latitude"), QStringLiteral("12.345")}}));
    QVERIFY(!usb->updateProperties(WIDGET, {{QStringLiteral("Latitude"), QStringLiteral("12.345")}}));
    QVERIFY(
        usb->updateLightListProperties({{WIDGET, FIXTURE}}, {{QStringLiteral("DMX Address"), QStringLiteral("40")}}));
    QVERIFY(!usb->updateLightListProperties({{WIDGET, FIXTURE}, {5, 6}}, {}));
    QSignalSpy read(usb, &USBInterface::signalPropertyRead);
    usb->getPropertyValue(SHOWBOX, QStringLiteral("Latitude"));
    QCOMPARE(read.count(), 1);
    QCOMPARE(read.at(0).at(2).toString(), QStringLiteral("12.35"));
}

void tst_USBInterface::framesAndAddresses()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    QByteArray frame(512, '\x05');
    usb->sendBufferByPortIndex(WIDGET, 1, 0, reinterpret_cast<const quint8 *>(frame.constData()), 512);
    QTRY_COMPARE(attached.frames(512), 1);

    const int before = int(attached.widget.log().size());
    QVERIFY(usb->programLightListDMXAddresses(WIDGET, {{QStringLiteral("1A2B"), QStringLiteral("17")}}));
    QVERIFY(attached.widget.waitForLog(before + 4));
    const QList<QJsonObject> log = attached.widget.log().mid(before);
    // Advanced mode, the two memory writes (fixture 0x1A2B, address 16), reset.
    QCOMPARE(log.at(0).value("start").toInt(), 0x7A);
    QCOMPARE(log.at(1).value("start").toInt(), 0x8B);
    QCOMPARE(log.at(1).value("data").toString(), QStringLiteral("03210040000100001a2b00"));
    QCOMPARE(log.at(2).value("data").toString(), QStringLiteral("03100041000100001a2b10"));
    QCOMPARE(log.at(3).value("start").toInt(), 0x82);
    QVERIFY(usb->programLightListDMXAddresses(SHOWBOX, {{QStringLiteral("ZZ"), QStringLiteral("x")}}));
}

// One fixture on the line takes its address; the one that does not answer
// is named, and only it.
void tst_USBInterface::addressWritesReportedPerFixture()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    const QString present = QString::number(FIXTURE, 16).toUpper();
    const QString absent = QStringLiteral("7A7000002001");
    const int before = int(attached.widget.log().size());
    QList<QString> failed;
    QVERIFY(!usb->programLightListDMXAddresses(WIDGET, {{present, "40"}, {absent, "50"}}, &failed));
    QCOMPARE(failed, QList<QString>{absent});
    // The double writes its log in its own time: wait until both SETs stand in it.
    QHash<QString, QString> sets; // destination -> data of the start-address SETs
    const auto readSets = [&] {
        sets.clear();
        for (const QJsonObject &entry : attached.widget.log().mid(before)) {
            if (entry.value("label").toString() == "rdm" && entry.value("cc").toInt() == 0x30
                && entry.value("pid").toInt() == 0x00F0)
                sets.insert(entry.value("dest").toString(), entry.value("data").toString());
        }
        return sets.size() >= 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(readSets(), 10000);
    QCOMPARE(sets.value(present.toLower()), QStringLiteral("0028"));
    QCOMPARE(sets.value(absent.toLower()), QStringLiteral("0032"));
    // A read the loaded double answers late gives no value: read until one comes.
    QString held;
    for (int attempt = 0; attempt < 5 && held.isEmpty(); ++attempt) {
        QSignalSpy replies(usb, &USBInterface::signalReadReply);
        usb->readFromFixtures({{WIDGET, FIXTURE}});
        for (const QList<QVariant> &reply : replies) {
            if (reply.at(3).toString() == QLatin1String("DMX Address"))
                held = reply.at(5).toString();
        }
    }
    QCOMPARE(held, QStringLiteral("40"));

    failed.clear();
    QVERIFY(!usb->programLightListDMXAddresses(9, {{present, "41"}}, &failed));
    QCOMPARE(failed, QList<QString>{present});
}

void tst_USBInterface::fixtureDiscovery()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    QSignalSpy found(usb, &USBInterface::signalDiscoveredUSBFixtures);
    QSignalSpy ends(usb, &USBInterface::signalDiscoverUSBFixturesEnd);
    usb->discoverLights();
    QCOMPARE(ends.count(), 1); // the show controller finds nothing and reports nothing
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).toULongLong(), WIDGET);
    QCOMPARE(found.at(0).at(2).value<QList<quint64>>(), QList<quint64>{FIXTURE});
}

void tst_USBInterface::twoThreadsOnOneWidget()
{
    Attached attached;
    QVERIFY(attached.start());
    USBInterface *usb = USBInterface::getInstance();
    usb->discoverDevices();
    std::atomic<bool> running{true};
    std::atomic<int> sent{0};
    QThread *output = QThread::create([&] {
        QByteArray frame(512, '\x01');
        while (running) {
            usb->sendBufferByPortIndex(WIDGET, 1, 0, reinterpret_cast<const quint8 *>(frame.constData()), 512);
            ++sent;
            QThread::msleep(5);
        }
    });
    output->start();
    QSignalSpy replies(usb, &USBInterface::signalReadReply);
    for (int i = 0; i < 3; ++i)
        usb->readFromFixtures({{WIDGET, FIXTURE}});
    running = false;
    output->wait();
    delete output;
    QCOMPARE(replies.count(), 3 * 9); // every read answered in full beside the frames
    QTRY_COMPARE(attached.frames(512), sent.load());
}

void tst_USBInterface::userAreaOfADeviceListedAway()
{
    EmulatedFTDIBackend backend(
        {{QStringLiteral("/dev/null"), QStringLiteral("Showbox 3"), QByteArray::fromHex("78563412")}});
    FTDIBackend::Handle handle = nullptr;
    QCOMPARE(backend.FT_Open(0, &handle), FTDIBackend::OK);
    quint8 area[4] = {};
    quint32 read = 0;
    QCOMPARE(backend.FT_EE_UARead(handle, area, sizeof area, &read), FTDIBackend::OK);
    QCOMPARE(area[0], quint8(0x78));

    backend.setDevices({});
    QCOMPARE(backend.FT_EE_UARead(handle, area, sizeof area, &read), FTDIBackend::DEVICE_NOT_FOUND);
    QCOMPARE(backend.FT_Close(handle), FTDIBackend::OK);
}

QTEST_GUILESS_MAIN(tst_USBInterface)
#include "tst_usbinterface.moc"
