/*
 * Checks that VexaMessageProcessor turns a received datagram into the right message object and
 * emits exactly one matching signal with the sender's address and port. Most tests feed
 * messageReceived with bytes from the datagram helper or from the static create functions.
 * AllSignals then tells which signals fired, or a connected handler reads the message. The message
 * lives only while the signal is being delivered, so its fields have to be read inside the
 * handler.
 */
#include "ProtocolTestSupport.h"

#include "protocol/VexaAck.h"
#include "protocol/VexaBlinkScan.h"
#include "protocol/VexaBlinkScan2.h"
#include "protocol/VexaBlinkScan2Reply.h"
#include "protocol/VexaBlinkScanKTReply.h"
#include "protocol/VexaBlinkScanSNReply.h"
#include "protocol/VexaDMXOut.h"
#include "protocol/VexaDiscoverPorts.h"
#include "protocol/VexaDiscoverPortsReply.h"
#include "protocol/VexaDiscovery.h"
#include "protocol/VexaDiscoveryReply.h"
#include "protocol/VexaDiscoveryReplyV3.h"
#include "protocol/VexaEERead.h"
#include "protocol/VexaEEReadReply.h"
#include "protocol/VexaGet.h"
#include "protocol/VexaGetReply.h"
#include "protocol/VexaMessageProcessor.h"
#include "protocol/VexaPortOut.h"
#include "protocol/VexaPortOutSync.h"
#include "protocol/VexaRdmGet.h"
#include "protocol/VexaRdmGetReply.h"
#include "protocol/VexaRdmSet.h"
#include "protocol/VexaRdmSetReply.h"
#include "protocol/VexaSet.h"
#include "protocol/VexaSetIdString.h"
#include "protocol/VexaSetIp.h"
#include "protocol/VexaSetUniverse.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace ProtocolTest;
using P = VexaMessageProcessor;

namespace {

// The spies only count emits and keep the pointers (never dereferenced).
void registerMessagePointers()
{
    // A spy stores each signal argument in a QVariant, which needs the pointer types known to the
    // meta-type system, so this has to run before the first spy is made.
    qRegisterMetaType<VexaAck *>();
    qRegisterMetaType<VexaDiscovery *>();
    qRegisterMetaType<VexaDiscoveryReply *>();
    qRegisterMetaType<VexaDiscoveryReplyV3 *>();
    qRegisterMetaType<VexaDiscoverPorts *>();
    qRegisterMetaType<VexaDiscoverPortsReply *>();
    qRegisterMetaType<VexaBlinkScan *>();
    qRegisterMetaType<VexaBlinkScanSNReply *>();
    qRegisterMetaType<VexaBlinkScanKTReply *>();
    qRegisterMetaType<VexaBlinkScan2 *>();
    qRegisterMetaType<VexaBlinkScan2Reply *>();
    qRegisterMetaType<VexaEERead *>();
    qRegisterMetaType<VexaEEReadReply *>();
    qRegisterMetaType<VexaGet *>();
    qRegisterMetaType<VexaGetReply *>();
    qRegisterMetaType<VexaSet *>();
    qRegisterMetaType<VexaSetIdString *>();
    qRegisterMetaType<VexaSetIp *>();
    qRegisterMetaType<VexaSetUniverse *>();
    qRegisterMetaType<VexaPortOut *>();
    qRegisterMetaType<VexaPortOutSync *>();
    qRegisterMetaType<VexaDMXOut *>();
    qRegisterMetaType<VexaRdmGet *>();
    qRegisterMetaType<VexaRdmGetReply *>();
    qRegisterMetaType<VexaRdmSet *>();
    qRegisterMetaType<VexaRdmSetReply *>();
}

// One spy per signal of the processor, to tell which signals fired.
class AllSignals
{
public:
    explicit AllSignals(VexaMessageProcessor *processor)
    {
        const QMetaObject *meta = processor->metaObject();
        // Starting at methodOffset leaves out the signals inherited from QObject, such as
        // destroyed, which would otherwise be counted.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // Names and spies grow together, so the same index in both lists belongs to the same
            // signal; fired and spy depend on that.
            m_names << QString::fromLatin1(method.name());
            m_spies.push_back(std::make_unique<QSignalSpy>(processor, method));
        }
    }

    // Names of the signals that fired, with their count when above one.
    QString fired() const
    {
        // Returns an empty text when nothing fired, which is what the tests for dropped datagrams
        // compare with. A single emit gives the bare name, so comparing with one name also proves
        // that no other signal fired and that it fired once.
        QStringList names;
        for (size_t i = 0; i < m_spies.size(); ++i) {
            if (m_spies[i]->count() == 1)
                names << m_names.at(int(i));
            else if (m_spies[i]->count() > 1)
                names << QStringLiteral("%1 x%2").arg(m_names.at(int(i))).arg(m_spies[i]->count());
        }
        return names.join(QLatin1Char(','));
    }

    // The name must be one of the processor's signals: an unknown one gives index -1, and nothing
    // checks the range.
    const QSignalSpy &spy(const QString &name) const { return *m_spies[size_t(m_names.indexOf(name))]; }
    int signalCount() const { return int(m_spies.size()); }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

// The default body of 64 zero bytes gives the decoders something to read behind the header.
// Version and type are stored low byte first, so type 0x0106 becomes 06 01, and the sequence
// number is 42.
QByteArray datagram(quint16 type, const QByteArray &body = QByteArray(64, '\0'), quint16 version = 1)
{
    QByteArray header = hex("04 01 DC 4A 00 00 00 00 2A 00 00 00");
    header[4] = char(version);
    header[5] = char(version >> 8);
    header[6] = char(type);
    header[7] = char(type >> 8);
    return header + body;
}

} // namespace

class tst_VexaMessageProcessor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalOrder();
    void decodesByType_data();
    void decodesByType();
    void dropsForeignAndShort_data();
    void dropsForeignAndShort();
    void unhandledTypeLogged();
    void messageUsableInsideHandler();
    void truncatedReplyMarkedIncomplete();
    void eachProcessorDecodesItsOwn();
};

void tst_VexaMessageProcessor::initTestCase()
{
    useCleanSettings("tst_vexamessageprocessor");
    registerMessagePointers();
}

void tst_VexaMessageProcessor::signalOrder()
{
    VexaMessageProcessor processor;
    // The meta-object lists signals in the order of their declaration, so this fixes the order as
    // well as the names. A new signal has to be added here at the same place, and to the count in
    // decodesByType.
    const QStringList expected = {"signalAck",
                                  "signalDiscover",
                                  "signalDiscoverReply",
                                  "signalDiscoverReplyV3",
                                  "signalDiscoverPorts",
                                  "signalDiscoverPortsReply",
                                  "signalBlinkScan",
                                  "signalBlinkScanSNReply",
                                  "signalBlinkScanKTReply",
                                  "signalBlinkScan2",
                                  "signalBlinkScan2Reply",
                                  "signalEERead",
                                  "signalEEReadReply",
                                  "signalVGet",
                                  "signalVGetReply",
                                  "signalVSet",
                                  "signalVSetIdString",
                                  "signalVSetIp",
                                  "signalVSetUniverse",
                                  "signalPortOut",
                                  "signalPortOutSync",
                                  "signalDmxOut",
                                  "signalVRdmGet",
                                  "signalVRdmGetReply",
                                  "signalVRdmSet",
                                  "signalVRdmSetReply"};
    const QMetaObject *meta = processor.metaObject();
    QStringList names;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            names << QString::fromLatin1(meta->method(i).name());
    }
    QCOMPARE(names, expected);
}

void tst_VexaMessageProcessor::decodesByType_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("signal");

    const QList<QPair<quint16, QString>> types = {
        {0x0102, "signalAck"},
        {0x0001, "signalDiscover"},
        {0x0002, "signalDiscoverReply"},
        {0x000F, "signalDiscoverReplyV3"},
        {0x000A, "signalDiscoverPorts"},
        {0x000B, "signalDiscoverPortsReply"},
        {0x0201, "signalBlinkScan"},
        {0x0202, "signalBlinkScanSNReply"},
        {0x0206, "signalBlinkScanKTReply"},
        {0x0207, "signalBlinkScan2"},
        {0x0208, "signalBlinkScan2Reply"},
        {0x0203, "signalEERead"},
        {0x0204, "signalEEReadReply"},
        {0x0105, "signalVGet"},
        {0x0106, "signalVGetReply"},
        {0x0103, "signalVSet"},
        {0x0006, "signalVSetIdString"},
        {0x0003, "signalVSetIp"},
        {0x0005, "signalVSetUniverse"},
        {0x0108, "signalPortOut"},
        {0x0109, "signalPortOutSync"},
        {0x0101, "signalDmxOut"},
        {0x0303, "signalVRdmGet"},
        {0x0304, "signalVRdmGetReply"},
        {0x0305, "signalVRdmSet"},
        {0x0306, "signalVRdmSetReply"},
    };
    // Each row is named after its signal, so a failure shows directly which type was decoded
    // wrongly.
    for (const auto &[type, signal] : types)
        QTest::newRow(qPrintable(signal)) << datagram(type) << signal;
    // The class follows the type alone, whatever the header version.
    QTest::newRow("v3-reply-version-1") << datagram(0x000F, QByteArray(40, '\0'), 1) << "signalDiscoverReplyV3";
    // Built by the processor's own functions: a bootloader frame travels under the DMX output
    // type, and the entry request under the general RDM set type, so neither has a signal of its
    // own.
    QTest::newRow("bootloader-frame") << P::createVexaBootloaderInitPacket(1, 5, 1) << "signalDmxOut";
    QTest::newRow("rvr-entry") << P::createVRdmSetRVRBootloadEntryPacket(1, "5A51A0000001") << "signalVRdmSet";
    // A bare 12-byte header is enough to be decoded and reported; judging whether the content is
    // complete is left to the receiver.
    QTest::newRow("header-only") << datagram(0x0106, {}) << "signalVGetReply";
}

void tst_VexaMessageProcessor::decodesByType()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, signal);
    // Rows with a zero-filled or otherwise unusable RDM body may log critical messages, which
    // would only clutter the output here.
    QLoggingCategory::setFilterRules(QStringLiteral("devicelib.protocol.critical=false"));
    VexaMessageProcessor processor;
    AllSignals spies(&processor);
    // Guards the spies themselves: a signal without a spy could fire unnoticed.
    QCOMPARE(spies.signalCount(), 26);
    processor.messageReceived(bytes, QStringLiteral("10.1.2.3"), 6038);
    // Put back ahead of the comparisons below, because a failing QCOMPARE leaves the function at
    // once.
    QLoggingCategory::setFilterRules(QString());
    // Has to pass before spy is asked for its first emit, since at(0) needs a recorded one.
    QCOMPARE(spies.fired(), signal);
    // Argument 0 is the message pointer, which no longer points to a living object here, so only
    // the address and the port are read.
    const QList<QVariant> arguments = spies.spy(signal).at(0);
    QCOMPARE(arguments.at(1).toString(), QStringLiteral("10.1.2.3"));
    QCOMPARE(arguments.at(2).value<quint16>(), quint16(6038));
}

// Mended: foreign protocols and runt datagrams are not decoded at all.
void tst_VexaMessageProcessor::dropsForeignAndShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray wrongMagic = datagram(0x0106);
    // Changes only the first protocol byte, so the type still names a known message and the
    // refusal can come from nothing else.
    wrongMagic[0] = 0x00;
    QTest::newRow("wrong-magic-get-reply") << wrongMagic;
    // A get reply whose four protocol bytes are reversed; it is otherwise laid out as usual, so
    // the byte order of that field alone must cause the drop.
    QTest::newRow("magic-big-endian") << hex("4A DC 01 04 01 00 06 01 01 00 00 00 12 00 00 00 2C 01 00 00");
    QTest::newRow("empty") << QByteArray();
    // One byte less than the header needs, while the same header at twelve bytes is decoded in
    // decodesByType.
    QTest::newRow("eleven-bytes") << datagram(0x0106, {}).left(11);
    // The explicit size 12 is needed because the text contains zero bytes. With 20 more bytes the
    // datagram is long enough, so it is dropped for its protocol and not its size.
    QTest::newRow("art-net") << QByteArray("Art-Net\0\0\x50\0\x0e", 12) + QByteArray(20, 1);
}

void tst_VexaMessageProcessor::dropsForeignAndShort()
{
    QFETCH(QByteArray, bytes);
    VexaMessageProcessor processor;
    AllSignals spies(&processor);
    processor.messageReceived(bytes, QStringLiteral("10.1.2.3"), 6038);
    QCOMPARE(spies.fired(), QString());
}

void tst_VexaMessageProcessor::unhandledTypeLogged()
{
    VexaMessageProcessor processor;
    AllSignals spies(&processor);
    // 260 is 0x0104 in decimal. The text must match the logged one letter for letter, spelling
    // included, and the test fails if the message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "Recieved Unhandled Vexa Message with type: 260");
    processor.messageReceived(datagram(0x0104), QStringLiteral("10.1.2.3"), 6038);
    QCOMPARE(spies.fired(), QString());
}

// Receivers read the message inside their handler; it is freed afterwards
// (the sanitizer build reports a leak or a use after free otherwise).
void tst_VexaMessageProcessor::messageUsableInsideHandler()
{
    VexaMessageProcessor processor;
    quint16 address = 0;
    quint32 sequence = 0;
    int calls = 0;
    // A direct connection runs the handler inside messageReceived, while the message still exists.
    // A queued one would run later, with a pointer to a freed object.
    connect(
        &processor, &VexaMessageProcessor::signalVGet, this,
        [&](VexaGet *message, const QString &, quint16) {
            ++calls;
            // Copies plain values out of the message instead of keeping the pointer, which is what
            // any receiver has to do.
            address = message->getAddress();
            sequence = message->getSequenceNumber();
        },
        Qt::DirectConnection);
    processor.messageReceived(P::createVGetPacket(77, 0x0012), QStringLiteral("10.1.2.3"), 6038);
    // The handler must have run by the time messageReceived returns, exactly once.
    QCOMPARE(calls, 1);
    QCOMPARE(address, quint16(0x0012));
    QCOMPARE(sequence, 77u);

    // No receiver at all: the message is freed at once.
    processor.messageReceived(P::createVGetReplyPacket(1, 2, 3), QStringLiteral("10.1.2.3"), 6038);

    QString serial;
    connect(
        &processor, &VexaMessageProcessor::signalDiscoverReplyV3, this,
        [&](VexaDiscoveryReplyV3 *message, const QString &, quint16) { serial = message->getSerialNumberString(); });
    // The serial number travels as a number and comes back as twelve upper-case hex digits.
    processor.messageReceived(P::createDiscoverReplyPacketV3(5, "10.0.0.9", "", 0x5A51A0000001ull, 0, 3, "", ""),
                              QStringLiteral("10.0.0.9"), 6038);
    QCOMPARE(serial, QStringLiteral("5A51A0000001"));
}

void tst_VexaMessageProcessor::truncatedReplyMarkedIncomplete()
{
    VexaMessageProcessor processor;
    QList<bool> complete;
    QList<QString> values;
    connect(&processor, &VexaMessageProcessor::signalVGetReply, this,
            [&](VexaGetReply *message, const QString &, quint16) {
                // Collects both flags in order of arrival, so the complete reply comes first and
                // the truncated one second.
                complete << message->isComplete();
                values << message->getValue();
            });
    const QByteArray full = P::createVGetReplyPacket(3, 0x12, 300);
    processor.messageReceived(full, QStringLiteral("10.1.2.3"), 6038);
    // The cut reply is still delivered and not dropped. Its value then reads 0, not a number made
    // from the bytes that did arrive, so a receiver has to check isComplete to tell it from a real
    // 0.
    processor.messageReceived(full.left(18), QStringLiteral("10.1.2.3"), 6038);
    QCOMPARE(complete, (QList<bool>{true, false}));
    QCOMPARE(values, (QStringList{"300", "0"}));

    // Starts as true so that the check below passes only if the handler really ran and found the
    // message invalid.
    bool rdmValid = true;
    connect(&processor, &VexaMessageProcessor::signalVRdmGetReply, this,
            [&](VexaRdmGetReply *message, const QString &, quint16) { rdmValid = message->isValid(); });
    // A header alone, without any RDM bytes: the reply arrives but must not count as valid.
    processor.messageReceived(datagram(0x0304, {}, 3), QStringLiteral("10.1.2.3"), 6038);
    QVERIFY(!rdmValid);
}

void tst_VexaMessageProcessor::eachProcessorDecodesItsOwn()
{
    VexaMessageProcessor first;
    VexaMessageProcessor second;
    QList<quint32> seen;
    // One handler serves both processors, so seen shows the total number of deliveries.
    const auto record = [&](VexaGetReply *message, const QString &, quint16) { seen << message->getRawValue(); };
    connect(&first, &VexaMessageProcessor::signalVGetReply, this, record);
    connect(&second, &VexaMessageProcessor::signalVGetReply, this, record);
    const QByteArray bytes = P::createVGetReplyPacket(3, 0x12, 300);
    first.messageReceived(bytes, QStringLiteral("10.1.2.3"), 6038);
    second.messageReceived(bytes, QStringLiteral("10.1.2.3"), 6038);
    // Two entries mean that each processor reported its own datagram once. Any state shared
    // between the two could show up as a missing, extra or different value.
    QCOMPARE(seen, (QList<quint32>{300, 300}));
}

QTEST_GUILESS_MAIN(tst_VexaMessageProcessor)
#include "tst_vexamessageprocessor.moc"
