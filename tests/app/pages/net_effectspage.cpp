// The Effects page inside the test network: a fixed colour and a sweep run
// on the fixtures of a loaded map file, the light-output task sends the
// forwarded frames to two simulated supplies (a DMX-out one and a port-out
// one with two ports), and the simulator's receive log must hold exactly the
// bytes the map model composed. No frame leaves while a fixture's properties
// are unread or a discovery runs on the selection.
#include "EffectsPageFixture.h"

#include "EffectEngine.h"
#include "StandardEffectsPage.h"

#include "network/NetworkManager.h"
#include "protocol/VexaMessageTypes.h"
#include "testnet/SimulatorClient.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <memory>

using testnet::SimRecord;
using testnet::SimulatorClient;

namespace {
// These uids also become the serial numbers, because addSupply falls back to the uid when no
// serial is given. The output targets in initTestCase repeat the same values as literals, so
// change them together.
constexpr quint64 SupplyV1 = 0x6001;
constexpr quint64 SupplyV2 = 0x6002;

// The 512 DMX bytes and the port of a received light-data datagram.
struct Received
{
    QString ip;
    int port = 0; // 1-based; 1 for DMX-out
    QByteArray dmx;
    // In seconds on the simulator's clock; printTimes multiplies differences by 1000 to get
    // milliseconds.
    double time = 0;
};

// Treats whatever is not DMX_OUT as PORT_OUT, so callers must ask the simulator for those two
// types only. The start code is left out of the slice, which makes index 0 of the result DMX
// address 1, the same layout as the frames recorded in m_composed.
Received decode(const SimRecord &record)
{
    Received r;
    r.ip = record.dst;
    r.time = record.mono;
    if (record.type == int(VexaMessageType::DMX_OUT)) {
        r.port = 1;
        r.dmx = record.data.mid(21, 512); // header, port, flags, timer, universe, start code
    } else {
        // Going through quint8 first keeps port numbers above 127 from turning negative.
        r.port = int(quint8(record.data.at(16)));
        r.dmx = record.data.mid(24, 512); // header, universe, port, pad, flags, length, start code
    }
    return r;
}

QString key(const QString &ip, int port)
{
    return ip + QLatin1Char('/') + QString::number(port);
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one page, model and
// simulator log. The capture comparison has to stay last because it pauses the page and ends
// tshark.
class net_EffectsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fixedColourFrames();
    void sweepFrames();
    void unreadPropertiesHoldOutput();
    void discoveryHoldsOutput();
    void captureAgreesWithSimulator();

private:
    QList<Received> framesSince(const QJsonObject &mark, int count, int timeoutMs);
    QList<Received> framesDuring(int ms);
    void selectBoth();
    void printTimes(const char *what, const QList<Received> &frames);

    SimulatorClient m_sim;
    QJsonObject m_start; // the simulator's log indexes before the first frame
    QTemporaryDir m_dir;
    QString m_capture;
    // Stays null when tshark is not installed; the capture test then skips and the others still
    // run.
    std::unique_ptr<QProcess> m_tshark;
    QString m_ipV1;
    QString m_ipV2;
    // Members are destroyed in reverse order, so the page goes before the model it points to and
    // before the keypad double registered for it.
    std::unique_ptr<FakeKeypad> m_keypad;
    std::unique_ptr<PagesRig> m_rig;
    std::unique_ptr<EffectsPage> m_page;
    // Every frame the map model composed, by supply address and port.
    QHash<QString, QSet<QByteArray>> m_composed;
};

void net_EffectsPage::initTestCase()
{
    // A skip here also skips the test functions, so none of them has to check for the network
    // again.
    if (!testnet::available())
        QSKIP("not inside the test network");
    QVERIFY(m_sim.connectToSim());
    const QJsonArray devices = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("devices")}})
                                   .value(QStringLiteral("devices"))
                                   .toArray();
    QVERIFY(devices.size() >= 2);
    // The first two simulated devices take the two roles: the first receives DMX-out, the second
    // port-out on two ports.
    m_ipV1 = devices.at(0).toObject().value(QStringLiteral("ip")).toString();
    m_ipV2 = devices.at(1).toObject().value(QStringLiteral("ip")).toString();

    // tshark captures every UDP datagram on the program's end of the veth.
    if (!QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        m_capture = m_dir.filePath(QStringLiteral("effects.pcapng"));
        m_tshark = std::make_unique<QProcess>();
        m_tshark->setProcessChannelMode(QProcess::SeparateChannels);
        m_tshark->start(QStringLiteral("tshark"), {QStringLiteral("-i"), testnet::iface(), QStringLiteral("-f"),
                                                   QStringLiteral("udp"), QStringLiteral("-w"), m_capture});
        QVERIFY(m_tshark->waitForStarted(10000));
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        // Starting the process is not enough: datagrams sent before tshark really listens would be
        // in the simulator's log but not in the capture, and the final comparison would fail. The
        // announcement is read from standard error, which is why the channels are kept separate.
        while (!said.contains("Capturing on") && waited.elapsed() < 15000) {
            m_tshark->waitForReadyRead(200);
            said += m_tshark->readAllStandardError();
        }
        QVERIFY2(said.contains("Capturing on"), said.constData());
    }
    // Taken after the capture has begun and before any output, so the log from this mark and the
    // capture cover the same frames.
    m_start = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});

    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());

    // The installation as a map file gives it: supplies, ports, fixtures and
    // their read properties.
    PagesRig source;
    DataSupply *v1 = source.addSupply(SupplyV1, m_ipV1, 1, 1);
    DataSupply *v2 = source.addSupply(SupplyV2, m_ipV2, 2, 2);
    // The fixtures have three channels each, so addresses 1, 4 and 7 sit side by side without
    // overlap. The second supply has one fixture on its first port and two on its second, which
    // gives both ports something to send.
    source.addLight(11, v1, 0, 1);
    source.addLight(12, v1, 0, 4);
    source.addLight(13, v1, 0, 7);
    source.addLight(21, v2, 0, 1);
    source.addLight(22, v2, 1, 1);
    source.addLight(23, v2, 1, 4);
    // The model is saved and loaded again so that the page works on data that came through the map
    // format, not on the objects built above. The size and port checks after loading confirm that
    // the fixtures and ports survived the trip.
    const QByteArray map = source.model.saveToByteArray();

    m_keypad = std::make_unique<FakeKeypad>();
    m_rig = std::make_unique<PagesRig>();
    QVERIFY(m_rig->model.loadFromString(QString::fromUtf8(map), false));
    QCOMPARE(m_rig->model.getLights().size(), 6);
    for (quint64 uid : {SupplyV1, SupplyV2}) {
        QVERIFY(m_rig->model.getDataSupply(uid));
        m_rig->model.getDataSupply(uid)->setOutputEnabled(true);
    }
    QCOMPARE(m_rig->model.getDataSupply(SupplyV2)->getPortCount(), quint8(2));

    m_page = std::make_unique<EffectsPage>();
    m_page->setMapModel(&m_rig->model);
    m_page->setFrameRate(40);
    // Connected before the page is activated, so no composed frame escapes the record. This signal
    // carries no port, hence the fixed 1, which matches what decode gives a DMX-out datagram. Sets
    // keep one copy of a repeated frame: they answer whether a payload was composed, not how
    // often.
    connect(&m_rig->model, &MapModel::signalSendDmxFrame, this,
            [this](QString ip, quint16, quint16, QByteArray data) { m_composed[key(ip, 1)].insert(data); });
    connect(&m_rig->model, &MapModel::signalSendPortOut, this,
            [this](QString ip, quint32, quint8 port, quint16, quint16, QByteArray data) {
                m_composed[key(ip, port)].insert(data);
            });

    // Wired to the task layer as the main window wires it.
    NetworkActivity *activity = NetworkActivity::getInstance();
    // Direct connections run the receiver inside the emit, so a pause or resume has been passed on
    // before the page continues with its next step.
    connect(m_page.get(), &EffectsPage::signalPauseDeviceControl, activity,
            &NetworkActivity::signalPauseDeviceControl, Qt::DirectConnection);
    connect(m_page.get(), &EffectsPage::signalResumeDeviceControl, activity, &NetworkActivity::resumeDeviceControl,
            Qt::DirectConnection);
    connect(m_page.get(), &EffectsPage::signalPauseLightControl, activity,
            &NetworkActivity::signalPauseLightControl, Qt::DirectConnection);
    connect(m_page.get(), &EffectsPage::signalResumeLightControl, activity,
            &NetworkActivity::signalResumeLightControl, Qt::DirectConnection);
    // The task must exist before the targets and page index are emitted, since a signal without a
    // receiver is simply lost.
    activity->createLightControlTask();
    using Target = LightControlTask::OutputInterface;
    // One target for each port, numbered from 1: the two-port supply therefore appears twice,
    // giving three targets in all. fixedColourFrames expects frames for exactly these three.
    emit activity->forwardOutputInterfaceForLightOutput(
        {Target{m_ipV1, 0x6001, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v1, 1, false},
         Target{m_ipV2, 0x6002, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v2, 1, false},
         Target{m_ipV2, 0x6002, 0, LightControlTask::ETHERNET, LightControlTask::Vexa_v2, 2, false}});
    emit activity->forwardActivePageIndex(3);
    // Leaves time for the targets and the page index to be taken in before the page starts to
    // produce frames.
    QTest::qWait(300);

    m_page->setActive(true);
    m_page->setPaused(false);
}

void net_EffectsPage::cleanupTestCase()
{
    // Cleanup also runs when initTestCase stopped early, so the page and the tshark process may
    // not have been created.
    if (m_page)
        m_page->setPaused(true);
    NetworkActivity::getInstance()->stopLightControlTask();
    // Already stopped if the capture test ran to its end; this covers the runs where it did not.
    if (m_tshark && m_tshark->state() != QProcess::NotRunning) {
        m_tshark->terminate();
        m_tshark->waitForFinished(10000);
    }
}

void net_EffectsPage::captureAgreesWithSimulator()
{
    if (!m_tshark)
        QSKIP("no tshark");
    // Output stops first and the wait lets frames under way reach both records. Only then is
    // tshark ended, and its exit is awaited so that the capture file is complete before it is read
    // back.
    m_page->setPaused(true);
    QTest::qWait(300);
    m_tshark->terminate();
    QVERIFY(m_tshark->waitForFinished(15000));

    QProcess read;
    read.start(QStringLiteral("tshark"), {QStringLiteral("-r"), m_capture, QStringLiteral("-T"), QStringLiteral("fields"),
                                          QStringLiteral("-e"), QStringLiteral("ip.dst"), QStringLiteral("-e"),
                                          QStringLiteral("udp.dstport"), QStringLiteral("-e"),
                                          QStringLiteral("udp.payload")});
    QVERIFY(read.waitForFinished(60000));
    // A multi-hash, because identical frames recur while a colour is held and each copy must be
    // counted. A plain hash would keep just one payload per destination.
    QMultiHash<QString, QByteArray> captured; // destination to payloads, port 6038
    int sacnOrArtNet = 0;
    const QList<QByteArray> lines = read.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        // Drops the empty piece after the last newline and rows without a payload.
        if (fields.size() < 3)
            continue;
        const int port = fields.at(1).toInt();
        if (port == 5568 || port == 6454)
            ++sacnOrArtNet;
        if (port == 6038)
            captured.insert(QString::fromLatin1(fields.at(0)),
                            QByteArray::fromHex(QByteArray(fields.at(2)).replace(':', "")));
    }
    QCOMPARE(sacnOrArtNet, 0); // no sACN or Art-Net from these pages

    const QList<SimRecord> received =
        m_sim.log({{QStringLiteral("since"), m_start.value(QStringLiteral("recv_next"))},
                   {QStringLiteral("port"), 6038},
                   {QStringLiteral("type"),
                    QJsonArray{int(VexaMessageType::DMX_OUT), int(VexaMessageType::PORT_OUT)}}});
    // Guards against an empty success: two empty lists would compare equal below.
    QVERIFY(received.size() > 100);
    int lightData = 0;
    for (const QString &ip : {m_ipV1, m_ipV2}) {
        QList<QByteArray> wire;
        for (const QByteArray &payload : captured.values(ip)) {
            // The message type is a little-endian word at bytes 6 and 7, so bytes 0x34 0x12 read
            // as 0x1234. A payload too short to hold it gets -1, which matches neither type.
            // Filtering is needed because the capture holds every UDP datagram, not just light
            // data.
            const int type = payload.size() >= 8 ? (quint8(payload.at(6)) | quint8(payload.at(7)) << 8) : -1;
            if (type == int(VexaMessageType::DMX_OUT) || type == int(VexaMessageType::PORT_OUT))
                wire.append(payload);
        }
        QList<QByteArray> sim;
        for (const SimRecord &record : received)
            if (record.dst == ip)
                sim.append(record.data);
        // Hash order is arbitrary, so both sides are sorted and compared as collections with
        // duplicates. This proves the same datagrams with the same number of copies, but says
        // nothing about their order.
        std::sort(wire.begin(), wire.end());
        std::sort(sim.begin(), sim.end());
        // Checked before the contents so that a lost or extra datagram shows up as two differing
        // counts.
        QCOMPARE(wire.size(), sim.size());
        QVERIFY2(wire == sim, qPrintable(ip));
        lightData += int(wire.size());
    }
    qInfo("capture: %d light-data datagrams to port 6038 agree with the simulator's record", lightData);
}

QList<Received> net_EffectsPage::framesSince(const QJsonObject &mark, int count, int timeoutMs)
{
    // The simulator waits; the page's engine keeps ticking meanwhile.
    QList<Received> out;
    QElapsedTimer timer;
    timer.start();
    QList<SimRecord> records;
    // Each pass asks again for everything since the mark and replaces the previous answer, so
    // nothing is counted twice. The loop ends once count frames are there or the time is up; the
    // result can hold more or fewer than count, and callers must check its size.
    while (timer.elapsed() < timeoutMs) {
        QTest::qWait(50);
        records = m_sim.log({{QStringLiteral("since"), mark.value(QStringLiteral("recv_next"))},
                             {QStringLiteral("port"), 6038},
                             {QStringLiteral("type"), QJsonArray{int(VexaMessageType::DMX_OUT),
                                                                 int(VexaMessageType::PORT_OUT)}}});
        if (records.size() >= count)
            break;
    }
    for (const SimRecord &record : std::as_const(records))
        out.append(decode(record));
    return out;
}

QList<Received> net_EffectsPage::framesDuring(int ms)
{
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    QTest::qWait(ms);
    // A count of 0 is met by the first query. The 50 ms pause before that query adds to the
    // window, so framesDuring(500) looks at roughly 550 ms.
    return framesSince(mark, 0, 1);
}

void net_EffectsPage::selectBoth()
{
    // Port -1 selects a supply as a whole: the target set in fixedColourFrames expects both ports
    // of the second supply from this one entry.
    m_page->handleSelectedDevicesChanged({}, {{SupplyV1, -1}, {SupplyV2, -1}}, {});
}

void net_EffectsPage::printTimes(const char *what, const QList<Received> &frames)
{
    QStringList lines;
    double first = frames.isEmpty() ? 0 : frames.first().time;
    // Times are offsets from the first frame: 12.000 s and 12.025 s print as +0.0 and +25.0 ms.
    for (const Received &frame : frames)
        lines << QStringLiteral("%1 %2 +%3 ms").arg(frame.ip).arg(frame.port).arg((frame.time - first) * 1000, 0, 'f', 1);
    qInfo().noquote() << what << "frames at (simulator clock):\n " << lines.join(QStringLiteral("\n  "));
}

void net_EffectsPage::fixedColourFrames()
{
    // Frames still on their way when the mark is taken were composed after
    // the clear: every received frame must be among the composed ones.
    m_composed.clear();
    selectBoth();
    QVERIFY(m_page->propertiesReady());
    QTest::qWait(200);
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    const QList<Received> frames = framesSince(mark, 30, 5000);
    QVERIFY2(frames.size() >= 30, qPrintable(QString::number(frames.size())));
    QSet<QString> targets;
    // Checks that every received payload was composed for that same address and port, so a frame
    // sent to the wrong port fails even if its bytes are valid elsewhere.
    for (const Received &frame : frames) {
        targets.insert(key(frame.ip, frame.port));
        const QSet<QByteArray> composed = m_composed.value(key(frame.ip, frame.port));
        QVERIFY2(composed.contains(frame.dmx), qPrintable(key(frame.ip, frame.port)));
    }
    // Equality catches both a port that got nothing and a port that should not have been served.
    QCOMPARE(targets, (QSet<QString>{key(m_ipV1, 1), key(m_ipV2, 1), key(m_ipV2, 2)}));
    // Red on the first fixture of the DMX-out supply.
    const QByteArray dmx = m_composed.value(key(m_ipV1, 1)).values().first();
    QCOMPARE(quint8(dmx.at(0)), quint8(255));
    QCOMPARE(quint8(dmx.at(1)), quint8(0));
    printTimes("fixed colour", frames.mid(0, 12));
}

void net_EffectsPage::sweepFrames()
{
    selectBoth();
    m_composed.clear();
    // Emits the form's own signals in place of operating its widgets. Index 2 selects the sweep,
    // which then gets green and black as its colours.
    emit m_page->standardEffectsPage()->signalEffectIndexChanged(2);
    emit m_page->standardEffectsPage()->signalSweepChanged(ZQColor(QColor(Qt::green)), ZQColor(QColor(Qt::black)), 1,
                                                           false);
    // Fixed-colour frames composed before the clear are no longer in the record, so they must have
    // arrived before the mark is taken or the lookup below would reject them.
    QTest::qWait(200);
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    const QList<Received> frames = framesSince(mark, 90, 6000);
    QVERIFY2(frames.size() >= 90, qPrintable(QString::number(frames.size())));
    QSet<QByteArray> distinct;
    for (const Received &frame : frames) {
        QVERIFY2(m_composed.value(key(frame.ip, frame.port)).contains(frame.dmx),
                 qPrintable(key(frame.ip, frame.port)));
        // Three fixtures share this supply's single port, so a moving sweep has to change its
        // payload. A frozen picture would give one distinct payload however many frames arrive.
        if (frame.ip == m_ipV1)
            distinct.insert(frame.dmx);
    }
    QVERIFY2(distinct.size() >= 2, "the sweep moves");
    printTimes("sweep", frames.mid(0, 12));
    // Back to the fixed colour, so that the tests after this one start from the same effect as the
    // first.
    emit m_page->standardEffectsPage()->signalEffectIndexChanged(0);
}

void net_EffectsPage::unreadPropertiesHoldOutput()
{
    // A fixture whose properties have not been read joins the supply.
    auto *light = new Light();
    light->setUID(14);
    light->setSerialNumber(PagesRig::LightSerial + 14);
    light->setDataSupplyUID(SupplyV1);
    // Channels count from zero, so 9 is DMX address 10, the first one free after the fixture at
    // address 7 with its three channels.
    light->setChannel(9);
    m_rig->model.addLight(light);
    m_rig->model.getDataSupply(SupplyV1)->addLight(14);
    selectBoth();
    QVERIFY(!m_page->propertiesReady());
    // Lets frames sent before the hold arrive, so that the window below counts new output only.
    QTest::qWait(100);
    QCOMPARE(framesDuring(500).size(), 0);

    // Read now; the selection arrives again and output resumes.
    PagesRig::markRead(light);
    // Values set directly on the light do not by themselves tell the page; the refresh comes
    // before readiness is checked again.
    m_page->refreshCurrentPage();
    QVERIFY(m_page->propertiesReady());
    selectBoth();
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    // The fixture stays in the model, so the later tests run with seven. Nine frames amount to
    // three for each of the three ports if they are served evenly.
    QVERIFY(framesSince(mark, 9, 3000).size() >= 9);
}

void net_EffectsPage::discoveryHoldsOutput()
{
    selectBoth();
    QVERIFY(m_page->propertiesReady());
    // Despite the method's name, true is what holds the output here and false releases it, as the
    // two frame checks show.
    m_page->handleDiscoveryOnSelectedEnd(true);
    QTest::qWait(100);
    QCOMPARE(framesDuring(500).size(), 0);
    m_page->handleDiscoveryOnSelectedEnd(false);
    const QJsonObject mark = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("mark")}});
    // No new selection is made after the release: output has to resume by itself on the one
    // already set.
    const QList<Received> resumed = framesSince(mark, 9, 3000);
    QVERIFY(resumed.size() >= 9);
    printTimes("after the discovery", resumed.mid(0, 6));
}

// Creates the application object the page's widgets need and runs the slots. The moc output is
// included after it because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(net_EffectsPage)
#include "net_effectspage.moc"
