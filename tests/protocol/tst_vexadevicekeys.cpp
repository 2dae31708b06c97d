/*
 * Checks the device keys that VexaDeviceKeys reads from the settings: the defaults, replacement by
 * well-formed values, the return to the default for malformed ones, and that keys stay out of
 * dumps. setKey writes a value, and the next read or packet build must already use it. The
 * settings are reset before each test function and row, so no key carries over.
 */
#include "ProtocolTestSupport.h"

#include "protocol/VexaAdvancedMode.h"
#include "protocol/VexaDeviceKeys.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaRdmSetRVRBootloadEntry.h"

#include <QJsonDocument>
#include <QSettings>
#include <QtTest>

using namespace ProtocolTest;
using P = VexaMessageProcessor;

namespace {

// At file scope because a Qt message handler is a plain function pointer and cannot carry state of
// its own.
QStringList s_messages;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages << message;
}

void setKey(const QString &key, const QString &value)
{
    QSettings settings;
    settings.setValue(VexaDeviceKeys::SETTINGS_GROUP + QLatin1Char('/') + key, value);
    // Writes the value out at once, so that it does not wait for the event loop.
    settings.sync();
}

} // namespace

class tst_VexaDeviceKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void defaults();
    void settingsUsedOnTheWire();
    void malformedFallsBackSilently_data();
    void malformedFallsBackSilently();
    void keysNotShown();
};

void tst_VexaDeviceKeys::init()
{
    useCleanSettings("tst_vexadevicekeys");
}

void tst_VexaDeviceKeys::defaults()
{
    QCOMPARE(VexaDeviceKeys::guardWord(), 0x5A51C0DEu);
    QCOMPARE(VexaDeviceKeys::advancedModeKey(), hex("A5 5A C3 3C"));
    QCOMPARE(VexaDeviceKeys::rvrBootloadEntryWord(), 0xB0074A51u);
    QCOMPARE(VexaDeviceKeys::pathway2UnlockCode(), quint8(0xA5));
    QCOMPARE(VexaDeviceKeys::zqdmxBootloaderRequest(), hex("5A B1"));
}

void tst_VexaDeviceKeys::settingsUsedOnTheWire()
{
    // The values use different spellings on purpose of coverage: a 0x prefix, spaces, lower case
    // and a colon must all be accepted.
    setKey("guard_word", "0x11223344");
    setKey("advanced_mode_key", "01 02 03 04");
    setKey("rvr_bootload_entry_word", "DEADBEEF");
    setKey("pathway2_unlock_code", "7e");
    setKey("zqdmx_bootloader_request", "0A:0B");

    // The guard word goes out low byte first, 44 33 22 11, while the entry word checked below goes
    // out high byte first.
    COMPARE_BYTES(P::createVSetUniversePacket(1, 7), "04 01 DC 4A 01 00 05 00 01 00 00 00  44 33 22 11  07 00 00 00");
    // The byte 04 in front of the key is its length.
    COMPARE_BYTES(P::createAdvancedModePacket(1),
                  "04 01 DC 4A 01 00 01 01 01 00 00 00  00 00 00 00  FF FF FF FF  7A  04  01 02 03 04  00");
    QCOMPARE(VexaRdmSetRVRBootloadEntry(1, "5A51A0000001").getParameterData(), hex("DE AD BE EF"));
    QCOMPARE(VexaDeviceKeys::pathway2UnlockCode(), quint8(0x7E));
    QCOMPARE(VexaDeviceKeys::zqdmxBootloaderRequest(), hex("0A 0B"));
}

void tst_VexaDeviceKeys::malformedFallsBackSilently_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("guard-too-short") << "guard_word"
                                     << "C0FFEE";
    QTest::newRow("guard-not-hex") << "guard_word"
                                   << "C0FFEEZZ";
    QTest::newRow("key-too-long") << "advanced_mode_key"
                                  << "0102030405";
    QTest::newRow("unlock-empty") << "pathway2_unlock_code"
                                  << "";
    QTest::newRow("request-one-byte") << "zqdmx_bootloader_request"
                                      << "7B";
}

void tst_VexaDeviceKeys::malformedFallsBackSilently()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    setKey(key, value);
    s_messages.clear();
    // All four keys are read while the handler is in place, and it is put back before the first
    // comparison, so that test output does not land in s_messages.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const quint32 guard = VexaDeviceKeys::guardWord();
    const QByteArray advanced = VexaDeviceKeys::advancedModeKey();
    const quint8 unlock = VexaDeviceKeys::pathway2UnlockCode();
    const QByteArray request = VexaDeviceKeys::zqdmxBootloaderRequest();
    qInstallMessageHandler(previous);

    QCOMPARE(guard, 0x5A51C0DEu);
    QCOMPARE(advanced, hex("A5 5A C3 3C"));
    QCOMPARE(unlock, quint8(0xA5));
    QCOMPARE(request, hex("5A B1"));
    // Only the malformed key may warn; the other three are simply not set and must stay quiet.
    QCOMPARE(s_messages.size(), 1);
    QVERIFY(s_messages.first().contains(key));
    // The warning names the key but must not repeat its value. An empty value is skipped because
    // every string contains the empty string.
    if (!value.isEmpty())
        QVERIFY2(!s_messages.first().contains(value, Qt::CaseInsensitive), qPrintable(s_messages.first()));
}

void tst_VexaDeviceKeys::keysNotShown()
{
    setKey("advanced_mode_key", "C1 C2 C3 C4");
    const VexaAdvancedMode frame(1);
    QCOMPARE(frame.getPayload(), hex("04 C1 C2 C3 C4 00"));
    QVERIFY(frame.dump().contains(QStringLiteral("Payload Data : : <hidden>")));
    // Looks for the raw key bytes as characters, while the JSON check below looks for their hex
    // form.
    QVERIFY(!frame.dump().contains(QString::fromLatin1(hex("C1 C2 C3 C4"))));
    QVERIFY(!QString::fromUtf8(QJsonDocument(frame.toJsonData()).toJson()).contains(QStringLiteral("C1")));
}

QTEST_GUILESS_MAIN(tst_VexaDeviceKeys)
#include "tst_vexadevicekeys.moc"
