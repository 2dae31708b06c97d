#include "FTDIEngine.h"
#include "ScriptedFTDIBackend.h"

#include <QScopeGuard>
#include <QTest>

namespace {
const QByteArray SERIAL_REPLY = QByteArray::fromHex("7e0a040001000000e7");

ScriptedFTDIBackend *install()
{
    auto backend = std::make_unique<ScriptedFTDIBackend>();
    ScriptedFTDIBackend *raw = backend.get();
    FTDIEngine::getInstance()->setBackend(std::move(backend));
    return raw;
}
} // namespace

class tst_FTDIEngine : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase() { FTDIEngine::getInstance()->setBackend(nullptr); }
    // First: it counts what the engine logs from its creation on.
    void missingLibFtdiNamedOnce();
    void classifies_data();
    void classifies();
    void failuresCloseTheDevice_data();
    void failuresCloseTheDevice();
    void silentWidgetIsClosedUntouched();
    void nothingAttached();
    void nullHandles();
    void versionsAndUserArea();
};

namespace {
QStringList g_notices;
QtMessageHandler g_previous = nullptr;

void collectNotices(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("libftdi1")))
        g_notices.append(text);
    else
        g_previous(type, context, text);
}
} // namespace

// A build without libftdi1 finds no USB interface; the log says why, once,
// however often the default backend is made. The build with it says nothing.
void tst_FTDIEngine::missingLibFtdiNamedOnce()
{
    qunsetenv("VEXA_USB_EMULATED");
    g_previous = qInstallMessageHandler(collectNotices);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previous); });
    FTDIEngine *engine = FTDIEngine::getInstance();
    engine->setBackend(nullptr);
    engine->setBackend(nullptr);
    const auto withoutLibFtdi = FTDIEngine::platformBackend(false);
    const auto again = FTDIEngine::platformBackend(false);
    QCOMPARE(g_notices.size(), 1);
    QCOMPARE(g_notices.first(),
             QStringLiteral("USB DMX interfaces are not available: this build has no libftdi1 "
                            "support, so no USB interface is looked for."));
    int count = -1;
    QCOMPARE(withoutLibFtdi->FT_ListDevices(&count, FTDIBackend::LIST_NUMBER_ONLY), FTDIBackend::OK);
    QCOMPARE(count, 0);
}

void tst_FTDIEngine::classifies_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("kind"); // -1 not listed
    QTest::newRow("widget any case") << "dmx usb pro" << 1;
    QTest::newRow("converter inside text") << "FT232R USB Serial Converter v2" << 1;
    QTest::newRow("show controller") << "SHOWBOX 3" << 0;
    QTest::newRow("both names") << "Showbox 3 DMX USB PRO" << 0;
    QTest::newRow("unknown") << "Some UART" << -1;
}

void tst_FTDIEngine::classifies()
{
    QFETCH(QString, description);
    QFETCH(int, kind);
    ScriptedFTDIBackend *backend = install();
    backend->devices.append({description, {}, SERIAL_REPLY, {}, {}, false});
    if (kind == -1)
        QTest::ignoreMessage(
            QtDebugMsg, qPrintable(QStringLiteral("Found an unknown FTDI device with id:  \"%1\"").arg(description)));
    const QList<FTDIEngine::Found> found = FTDIEngine::getInstance()->discoverDevices();
    if (kind == -1) {
        QVERIFY(found.isEmpty());
        QVERIFY(!backend->devices[0].open);
        return;
    }
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.at(0).second, kind);
    QVERIFY(backend->devices[0].open);
    if (kind == 1) // a widget was asked its serial number, and only that
        QCOMPARE(backend->devices[0].output, QByteArray::fromHex("7e0a02000000e7"));
    else
        QVERIFY(backend->devices[0].output.isEmpty());
}

void tst_FTDIEngine::failuresCloseTheDevice_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("closed");
    QTest::newRow("open") << "open" << false;
    QTest::newRow("timeouts") << "timeouts" << true;
    QTest::newRow("eeprom") << "eeprom" << true;
    QTest::newRow("latency") << "latency" << true;
}

void tst_FTDIEngine::failuresCloseTheDevice()
{
    QFETCH(QString, failing);
    QFETCH(bool, closed);
    ScriptedFTDIBackend *backend = install();
    backend->devices.append({QStringLiteral("DMX USB PRO"), failing, SERIAL_REPLY, {}, {}, false});
    QVERIFY(FTDIEngine::getInstance()->discoverDevices().isEmpty());
    QCOMPARE(backend->calls.contains(QStringLiteral("close 0")), closed);
    QVERIFY(!backend->devices[0].open);
}

void tst_FTDIEngine::silentWidgetIsClosedUntouched()
{
    ScriptedFTDIBackend *backend = install();
    // An adapter that answers garbage, not the widget framing.
    backend->devices.append({QStringLiteral("USB Serial Converter"), {}, QByteArray("hello"), {}, {}, false});
    QVERIFY(FTDIEngine::getInstance()->discoverDevices().isEmpty());
    QVERIFY(!backend->devices[0].open);
    QCOMPARE(backend->devices[0].output, QByteArray::fromHex("7e0a02000000e7")); // no label 4
}

void tst_FTDIEngine::nothingAttached()
{
    ScriptedFTDIBackend *backend = install();
    QVERIFY(FTDIEngine::getInstance()->discoverDevices().isEmpty());
    backend->listFails = true;
    QVERIFY(FTDIEngine::getInstance()->discoverDevices().isEmpty());
    QCOMPARE(FTDIEngine::getInstance()->ListDevices(), 0);
}

void tst_FTDIEngine::nullHandles()
{
    ScriptedFTDIBackend *backend = install();
    FTDIEngine *engine = FTDIEngine::getInstance();
    char buffer[4];
    QCOMPARE(engine->Read(nullptr, buffer, 4), 0);
    QCOMPARE(engine->Write(nullptr, buffer, 4), 0);
    QVERIFY(!engine->Close(nullptr));
    QVERIFY(!engine->Flush(nullptr));
    QVERIFY(!engine->setTimeouts(nullptr, 1, 1));
    QCOMPARE(engine->EE_UARead(nullptr), 0u);
    QVERIFY(backend->calls.isEmpty());
    QCOMPARE(engine->getUSBDriverInfo(nullptr), QStringLiteral("00.00.00/01.04.05"));
}

void tst_FTDIEngine::versionsAndUserArea()
{
    ScriptedFTDIBackend *backend = install();
    backend->devices.append({QStringLiteral("Showbox 3"), {}, {}, QByteArray::fromHex("01020304"), {}, false});
    FTDIEngine *engine = FTDIEngine::getInstance();
    const QList<FTDIEngine::Found> found = engine->discoverDevices();
    QCOMPARE(found.size(), 1);
    QCOMPARE(engine->EE_UARead(found.at(0).first), 0x04030201u);
    QCOMPARE(engine->getUSBDriverInfo(found.at(0).first), QStringLiteral("02.0C.18/01.04.05"));
    char text[8] = "x";
    QCOMPARE(QByteArray(FTDIEngine::strcathexbyte(text, 0x1AB)), QByteArray("xAB"));
    QCOMPARE(FTDIEngine::hexchar(0x3F), 'F');
    QVERIFY(engine->resetDevice(found.at(0).first)); // reset, then closed
    QVERIFY(!backend->devices[0].open);
}

QTEST_GUILESS_MAIN(tst_FTDIEngine)
#include "tst_ftdiengine.moc"
