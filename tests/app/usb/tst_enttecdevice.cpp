#include "WidgetFixture.h"
#include "dictionary/TimeScale.h"

#include <QSignalSpy>
#include <QTest>

class tst_EnttecDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TimeScale::setFactor(0.0); }
    void cleanupTestCase() { FTDIEngine::getInstance()->setBackend(nullptr); }
    void opens_data();
    void opens();
    void frames_data();
    void frames();
    void oversizedFrameIsRefused();
    void silentAdapterIsNotAWidget();
    void closeSequence();
    void firmwareProperty();
};

void tst_EnttecDevice::opens_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("rdm");
    QTest::addColumn<QString>("setParameters"); // label-4 data, empty for none
    QTest::newRow("rdm widget, break rewritten")
        << QStringList{"--serial", "0xA1B2C3", "--firmware", "0x0144", "--break-time", "16", "--mab", "3"}
        << quint64(0xA1B2C3) << "1.68" << true << "0000150328";
    QTest::newRow("mab 9 rewritten") << QStringList{"--serial",     "1",  "--firmware", "0x0144",
                                                    "--break-time", "17", "--mab",      "9"}
                                     << quint64(1) << "1.68" << true << "0000150328";
    QTest::newRow("old widget, timing kept")
        << QStringList{"--serial", "7", "--firmware", "0x0001", "--break-time", "32", "--mab", "2"} << quint64(7)
        << "0.1" << false << "";
    QTest::newRow("timing at the other bounds")
        << QStringList{"--serial", "7", "--firmware", "0x0002", "--break-time", "17", "--mab", "8"} << quint64(7)
        << "0.2" << true << "";
}

void tst_EnttecDevice::opens()
{
    QFETCH(QStringList, arguments);
    QFETCH(quint64, serial);
    QFETCH(QString, firmware);
    QFETCH(bool, rdm);
    QFETCH(QString, setParameters);
    WidgetFixture widget;
    QVERIFY(widget.start(arguments));
    QVERIFY(widget.open());
    EnttecDevice &device = *widget.device;
    QVERIFY(device.isUsable());
    QVERIFY(device.connectDevice());
    QCOMPARE(device.getSerialNumber(), serial);
    QCOMPARE(device.firmwareVersionString(), firmware);
    QCOMPARE(device.isRDMCapable(), rdm);
    QCOMPARE(device.getRDMSerialNumber(), 0x454E00000000ull + serial);
    QCOMPARE(device.getPort(), 1);
    QCOMPARE(device.timingRewritten(), !setParameters.isEmpty());
    // A one-slot frame after the opening: once it is logged, so is all before it.
    const quint8 slot[1] = {0};
    QVERIFY(device.sendBufferByPortIndex(0, 0, slot, 1));
    QVERIFY(widget.waitForFrame(1));
    const QList<QJsonObject> set = widget.entries(4);
    QCOMPARE(set.size(), setParameters.isEmpty() ? 0 : 1);
    if (!set.isEmpty())
        QCOMPARE(set.at(0).value("data").toString(), setParameters);
}

void tst_EnttecDevice::frames_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("startCode");
    QTest::addColumn<int>("label");
    QTest::newRow("dmx") << "0x0144" << 0 << 6;
    QTest::newRow("alternate start code, rdm widget") << "0x0144" << 0xDE << 7;
    QTest::newRow("alternate start code, old widget") << "0x0001" << 0xDE << 6;
    QTest::newRow("dmx, old widget") << "0x0001" << 0 << 6;
}

void tst_EnttecDevice::frames()
{
    QFETCH(QString, firmware);
    QFETCH(int, startCode);
    QFETCH(int, label);
    WidgetFixture widget;
    QVERIFY(widget.start({"--firmware", firmware}));
    QVERIFY(widget.open());
    QByteArray frame(512, '\0');
    for (int i = 0; i < frame.size(); ++i)
        frame[i] = char(i);
    QVERIFY(widget.device->sendBufferByPortIndex(
        0, unsigned(startCode), reinterpret_cast<const uchar *>(frame.constData()), int(frame.size())));
    QVERIFY(widget.device->livePlay(0, reinterpret_cast<const uchar *>(frame.constData()), 3));
    // The live frame is the last one written: once it is logged, so is the first.
    QVERIFY(widget.waitForFrame(3));
    const QList<QJsonObject> entries = widget.entries(label);
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().value("start").toInt(), startCode);
    if (label == 6) {
        QCOMPARE(entries.first().value("count").toInt(), 512);
        QCOMPARE(entries.first().value("head").toString(),
                 QString::fromLatin1((QByteArray(1, char(startCode)) + frame.left(15)).toHex()));
    }
    const QJsonObject last = widget.line.log().last();
    QCOMPARE(last.value("label").toInt(), 6);
    QCOMPARE(last.value("count").toInt(), 3);
}

void tst_EnttecDevice::oversizedFrameIsRefused()
{
    WidgetFixture widget;
    QVERIFY(widget.start());
    QVERIFY(widget.open());
    const QByteArray frame(513, '\x11');
    QVERIFY(!widget.device->sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(frame.constData()), 513));
    QVERIFY(widget.device->sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(frame.constData()), 1));
    QVERIFY(widget.waitForFrame(1));
    const QList<QJsonObject> frames = widget.entries(6);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.at(0).value("count").toInt(), 1);
}

void tst_EnttecDevice::silentAdapterIsNotAWidget()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--silent"}, QStringLiteral("USB Serial Converter")));
    QVERIFY(!widget.open());
    QVERIFY(widget.line.waitForLog(1));
    const QList<QJsonObject> log = widget.line.log();
    QCOMPARE(log.size(), 1); // asked for its serial number, nothing else
    QCOMPARE(log.at(0).value("label").toInt(), 10);

    // The same adapter handed to the widget class directly is closed
    // without the set-parameters message.
    FTDIEngine::Handle handle = nullptr;
    QVERIFY(FTDIEngine::getInstance()->Open(&handle, 0));
    FTDIEngine::getInstance()->setTimeouts(handle, 50, 50);
    EnttecDevice device(handle);
    QVERIFY(!device.isUsable());
    QVERIFY(!device.connectDevice());
    QTest::qWait(50);
    QVERIFY(widget.entries(4).isEmpty());
    FTDIEngine::Handle again = nullptr;
    QVERIFY(FTDIEngine::getInstance()->Open(&again, 0)); // the handle was closed
    FTDIEngine::getInstance()->Close(again);
}

void tst_EnttecDevice::closeSequence()
{
    WidgetFixture widget;
    QVERIFY(widget.start({"--break-time", "20", "--mab", "4"}));
    QVERIFY(widget.open());
    QVERIFY(widget.device->closePort());
    QVERIFY(!widget.device->connectDevice());
    QVERIFY(!widget.device->closePort()); // already closed
    QTRY_VERIFY_WITH_TIMEOUT(!widget.entries(4).isEmpty(), 10000);
    const QList<QJsonObject> set = widget.entries(4);
    QCOMPARE(set.size(), 1);
    QCOMPARE(set.at(0).value("data").toString(), QStringLiteral("0000140428"));
    const QByteArray frame(3, '\x01');
    QTest::ignoreMessage(QtDebugMsg, "EnttecEngine::SendData underwrite!");
    QSignalSpy faults(widget.device.get(), &USBDevice::deviceFault);
    QVERIFY(!widget.device->sendBufferByPortIndex(0, 0, reinterpret_cast<const uchar *>(frame.constData()), 3));
    QCOMPARE(faults.count(), 1);
    QCOMPARE(faults.at(0).at(1).toUInt(), 17u);
}

void tst_EnttecDevice::firmwareProperty()
{
    WidgetFixture widget;
    QVERIFY(widget.start());
    QVERIFY(widget.open());
    QSignalSpy reads(widget.device.get(), &USBDevice::signalPropertyRead);
    widget.device->getProperty(QStringLiteral("Firmware Version"));
    widget.device->getProperty(QStringLiteral("firmware_version"));
    QCOMPARE(reads.count(), 0);
    widget.device->getProperty(QStringLiteral(" Firmware Version"));
    QCOMPARE(reads.count(), 1);
    QCOMPARE(reads.at(0).at(2).toString(), QStringLiteral("1.68"));
    reads.clear();
    widget.device->readDevice();
    QCOMPARE(reads.count(), 1);
    QVERIFY(!widget.device->setPropertyValue(QStringLiteral("Latitude"), QStringLiteral("1.5")));
    widget.device->getProperty(QStringLiteral("Latitude"));
    QCOMPARE(reads.count(), 1); // nothing kept, nothing read back
}

QTEST_GUILESS_MAIN(tst_EnttecDevice)
#include "tst_enttecdevice.moc"
