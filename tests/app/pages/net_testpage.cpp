// End to end in the test network: the Test page's frame reaches simulated
// supplies of protocol version 1 (DMX-out frames) and 2 (port-out frames)
// through the task layer's light output, again and again and byte for byte;
// a deselected port stops getting frames. tshark captures the interface at
// the same time: its port-6038 payloads equal the simulator's records, and
// nothing goes to the sACN or Art-Net ports.
#include "DmxMapScene.h"
#include "TestPage.h"
#include "TestPageKit.h"

#include "network/NetworkManager.h"
#include "protocol/VexaMessageTypes.h"
#include "testnet/SimulatorClient.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <memory>

using testnet::SimRecord;
using Ports = QList<QPair<quint64, int>>;

namespace {
// Offsets into a recorded datagram, counted from its first byte. DMX data starts at 12 + 8 + 1 =
// 21 in a DMX-out frame, and the port byte of a port-out frame sits at 12 + 4 = 16.
constexpr int HEADER = 12;
constexpr int DMX_OUT_DATA = HEADER + 8 + 1; // port, flags, timer, universe, start code
constexpr int PORT_OUT_PORT = HEADER + 4; // after the universe

// Builds the query for both waitFor() and log(), so that waiting and looking back select records
// by the same three conditions.
QJsonObject filter(qint64 since, const QString &dst, int type)
{
    return {{QStringLiteral("since"), since}, {QStringLiteral("dst"), dst}, {QStringLiteral("type"), type}};
}
} // namespace

class net_TestPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void selectedPortsReceiveTheFrame();

private:
    bool startCapture();
    QStringList stopCapture();
    // Takes pairs of supply uid and zero-based port index. The output targets and the page must
    // get the same ports, or the page would fill frames for ports the light output does not drive.
    void select(const Ports &ports);

    testnet::SimulatorClient m_sim;
    TestPageKit::Installation m_net;
    // Declared after m_net, whose model the page points to, so that the page is destroyed first.
    std::unique_ptr<TestPage> m_page;
    QString m_v1;
    QString m_v2;
    quint64 m_v1Uid = 0;
    quint64 m_v2Uid = 0;
    QProcess m_tshark;
    QString m_capture;
    // Simulator position from before tshark starts. The final comparison reads the records from
    // here on, not from the later mark in the test.
    qint64 m_captureMark = -1;
    bool m_capturing = false;
};

void net_TestPage::initTestCase()
{
    // A skip in initTestCase() also skips the test function, so nothing below runs without the
    // simulator.
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_sim.connectToSim());
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());

    // The supplies as the simulator lists them.
    for (const QJsonValue &value : m_sim.devices()) {
        const QJsonObject device = value.toObject();
        const int version = device.value(QStringLiteral("protocol_version")).toInt();
        const QString ip = device.value(QStringLiteral("ip")).toString();
        // The hexadecimal serial serves as both the uid and the serial of the supply in the model.
        // The selections below therefore use m_v1Uid and m_v2Uid directly.
        const quint64 serial = device.value(QStringLiteral("serial_hex")).toString().toULongLong(nullptr, 16);
        const int ports =
            int(device.value(QStringLiteral("state")).toObject().value(QStringLiteral("ports")).toArray().size());
        DataSupply *supply = m_net.addSupply(serial, ip, ports, serial, testnet::localIp(), version);
        QVERIFY(supply);
        if (version == 1) {
            m_v1 = ip;
            m_v1Uid = serial;
        } else if (version == 2) {
            m_v2 = ip;
            m_v2Uid = serial;
        }
    }
    QVERIFY2(!m_v1.isEmpty() && !m_v2.isEmpty(), "a version 1 and a version 2 supply");
    // The test selects port indexes 0 and 1 of this supply and later drops index 1, so it needs
    // exactly these two.
    QCOMPARE(int(m_net.model.getDataSupply(m_v2Uid)->getPortCount()), 2);

    // The capture has to run before the light control task exists. Frames sent earlier would be in
    // the simulator's records and missing from the capture, and the two lists are compared for
    // equality.
    m_capturing = startCapture();
    if (!m_capturing)
        qWarning("net_TestPage: tshark cannot capture here; the capture checks are skipped");

    NetworkActivity::getInstance()->createLightControlTask();
    m_page = std::make_unique<TestPage>();
    m_page->setMapModel(&m_net.model);
}

void net_TestPage::cleanupTestCase()
{
    // The page goes while the light control task still exists, and the task is stopped after it.
    m_page.reset();
    NetworkActivity::getInstance()->stopLightControlTask();
    // After a full run stopCapture() has already ended tshark. This catches a test that failed or
    // returned before it got there.
    if (m_tshark.state() != QProcess::NotRunning) {
        m_tshark.terminate();
        m_tshark.waitForFinished(5000);
    }
}

bool net_TestPage::startCapture()
{
    m_capture = QDir(testnet::scratchDir().isEmpty() ? QDir::tempPath() : testnet::scratchDir())
                    .filePath(QStringLiteral("testpage.pcapng"));
    m_captureMark = m_sim.mark();
    m_tshark.setProcessChannelMode(QProcess::SeparateChannels);
    m_tshark.start(QStringLiteral("tshark"),
                   {QStringLiteral("-i"), testnet::iface(), QStringLiteral("-f"), QStringLiteral("udp"),
                    QStringLiteral("-w"), m_capture});
    if (!m_tshark.waitForStarted(5000))
        return false;
    QByteArray err;
    QElapsedTimer timer;
    timer.start();
    // A started process is not yet a capturing one, so this waits up to 15 seconds for the message
    // on standard error. The text is collected in err because one read may deliver just a part of
    // it.
    while (timer.elapsed() < 15000 && m_tshark.state() == QProcess::Running) {
        m_tshark.waitForReadyRead(200);
        err += m_tshark.readAllStandardError();
        if (err.contains("Capturing on"))
            return true;
    }
    qWarning("tshark: %s", err.constData());
    return false;
}

QStringList net_TestPage::stopCapture()
{
    // The wait matters as much as the request to stop: the second tshark below reads the file that
    // this one is still writing.
    m_tshark.terminate();
    m_tshark.waitForFinished(10000);
    QProcess read;
    // Prints one line per packet with destination address, destination port and payload, joined by
    // semicolons. The test splits the lines in that order.
    read.start(QStringLiteral("tshark"), {QStringLiteral("-r"), m_capture, QStringLiteral("-T"),
                                          QStringLiteral("fields"), QStringLiteral("-E"),
                                          QStringLiteral("separator=;"), QStringLiteral("-e"),
                                          QStringLiteral("ip.dst"), QStringLiteral("-e"), QStringLiteral("udp.dstport"),
                                          QStringLiteral("-e"), QStringLiteral("udp.payload")});
    read.waitForFinished(60000);
    return QString::fromLatin1(read.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void net_TestPage::select(const Ports &ports)
{
    // As the main window does: the output targets, then the page.
    emit NetworkActivity::getInstance()->forwardOutputInterfaceForLightOutput(
        TestPageKit::targetsFor(m_net.model, ports));
    m_page->handleSelectedDevicesChanged({}, ports, {});
}

void net_TestPage::selectedPortsReceiveTheFrame()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    // Three ports on two supplies: one on the version 1 supply and both on the version 2 supply.
    select({{m_v1Uid, 0}, {m_v2Uid, 0}, {m_v2Uid, 1}});
    m_page->setActive(true);
    m_page->initialize();
    emit activity->forwardActivePageIndex(2);

    m_page->findChild<QComboBox *>(QStringLiteral("m_channelsComboBox"))->setCurrentIndex(2);
    m_page->findChild<QSpinBox *>(QStringLiteral("m_channelTwoSpinBox"))->setValue(128);
    m_page->findChild<QSpinBox *>(QStringLiteral("m_channelThreeSpinBox"))->setValue(0);
    // With the slider at 50 the levels are halved: the second channel's 128 becomes 64, and the
    // first channel's 127 is half of 255 with the fraction dropped.
    m_page->findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"))->setValue(50);
    m_page->findChild<QPushButton *>(QStringLiteral("m_allOnButton"))->click();
    QByteArray expected;
    // The three levels repeat over the 512 slots. As 512 is 170 * 3 + 2, the last group is cut
    // short and the frame ends with 127, 64.
    for (int i = 0; i < 512; ++i)
        expected.append(char(i % 3 == 0 ? 127 : i % 3 == 1 ? 64 : 0));
    // Checks the page's own frame first, so that a later mismatch lies between the page and the
    // supply.
    QCOMPARE(m_page->testFrame(), expected);

    // Frames composed while the controls were still changing get time to pass before the mark,
    // since each record after it must equal the final frame.
    QTest::qWait(100);
    const qint64 mark = m_sim.mark();
    // The wait answers every match so far: frames that came while it
    // returned make the list longer than asked.
    const QList<SimRecord> dmx = m_sim.waitFor(filter(mark, m_v1, VexaMessageType::DMX_OUT), 20, 10000);
    // waitFor() gives up after 10 seconds, so the number of records has to be checked before their
    // content.
    QVERIFY2(dmx.size() >= 20, qPrintable(QString::number(dmx.size())));
    for (const SimRecord &record : dmx) {
        QCOMPARE(record.data.size(), DMX_OUT_DATA + 512);
        QVERIFY2(record.data.mid(DMX_OUT_DATA) == expected,
                 qPrintable(testnet::bytesDiff(record.data.mid(DMX_OUT_DATA), expected)));
    }
    // Twice the DMX-out number, because two ports of this supply are being sent.
    const QList<SimRecord> portOut = m_sim.waitFor(filter(mark, m_v2, VexaMessageType::PORT_OUT), 40, 10000);
    QVERIFY2(portOut.size() >= 40, qPrintable(QString::number(portOut.size())));
    QSet<int> ports;
    for (const SimRecord &record : portOut) {
        ports.insert(quint8(record.data.at(PORT_OUT_PORT)));
        QVERIFY2(record.data.right(512) == expected, qPrintable(testnet::bytesDiff(record.data.right(512), expected)));
    }
    // Port indexes 0 and 1 of the selection appear on the wire as ports 1 and 2.
    QCOMPARE(ports, QSet<int>({1, 2}));
    // The resend's time stamps, for a look.
    QStringList gaps;
    for (int i = 1; i < dmx.size(); ++i)
        gaps << QString::number((dmx.at(i).mono - dmx.at(i - 1).mono) * 1000, 'f', 1);
    qInfo("DMX-out resend gaps (ms): %s", qPrintable(gaps.join(QLatin1Char(' '))));

    // Port 2 of the version-2 supply leaves the selection.
    select({{m_v1Uid, 0}, {m_v2Uid, 0}});
    QTest::qWait(500); // its black frames
    const qint64 after = m_sim.mark();
    // Proving that port 2 is silent needs a fixed stretch of time, so this sleeps and then reads
    // the log instead of waiting for a match.
    QTest::qWait(600);
    int port1 = 0;
    for (const SimRecord &record : m_sim.log(filter(after, m_v2, VexaMessageType::PORT_OUT))) {
        QCOMPARE(int(quint8(record.data.at(PORT_OUT_PORT))), 1);
        QCOMPARE(record.data.right(512), expected);
        ++port1;
    }
    // Without this count an empty log would pass the loop above unchecked. Ten frames in 600 ms
    // allow a gap of up to about 60 ms.
    QVERIFY2(port1 >= 10, qPrintable(QString::number(port1)));
    QVERIFY(m_sim.log(filter(after, m_v1, VexaMessageType::DMX_OUT)).size() >= 10);

    // Another page: the test frame stops; then the capture ends.
    emit activity->forwardActivePageIndex(0);
    QTest::qWait(500);
    if (!m_capturing) {
        qWarning("net_TestPage: capture checks skipped (tshark cannot capture)");
        return;
    }
    const QStringList lines = stopCapture();
    QVERIFY(!lines.isEmpty());
    QStringList captured;
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(';'));
        QCOMPARE(f.size(), 3);
        const int port = f.at(1).toInt();
        // 5568 is the sACN port and 6454 the Art-Net port. Each captured UDP packet is checked,
        // whatever its destination.
        QVERIFY2(port != 5568 && port != 6454, qPrintable(line));
        // Brings tshark's payload text into the form of QByteArray::toHex(), which is lower case
        // without separators.
        if (port == 6038 && (f.at(0) == m_v1 || f.at(0) == m_v2))
            captured << QString(f.at(2)).remove(QLatin1Char(':')).toLower();
    }
    QStringList recorded;
    for (const QString &ip : {m_v1, m_v2}) {
        QJsonObject f{{QStringLiteral("since"), m_captureMark}, {QStringLiteral("dst"), ip},
                      {QStringLiteral("port"), 6038}};
        for (const SimRecord &record : m_sim.log(f))
            recorded << QString::fromLatin1(record.data.toHex());
    }
    qInfo("capture: %lld datagrams to the supplies, simulator: %lld", qlonglong(captured.size()),
          qlonglong(recorded.size()));
    // At least 20 DMX-out and 40 port-out records were awaited above and more followed, so a
    // smaller number means the query missed some.
    QVERIFY(recorded.size() > 60);
    // The capture holds both supplies' frames interleaved, while the records were collected one
    // supply after the other. Sorting makes the comparison independent of order but keeps
    // duplicates, so a frame lost on one side still shows.
    std::sort(captured.begin(), captured.end());
    std::sort(recorded.begin(), recorded.end());
    QCOMPARE(captured.size(), recorded.size());
    QVERIFY(captured == recorded);
}

QTEST_MAIN(net_TestPage)
#include "net_testpage.moc"
