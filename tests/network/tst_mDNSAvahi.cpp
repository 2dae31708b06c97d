// The gateway question against a real mDNS responder: avahi-daemon in the
// device namespace, publishing a _tavix._tcp service with avahi-publish-service.
// Skipped when avahi cannot be started.

#include "dictionary/TimeScale.h"
#include "network/DNSDiscoverPacket.h"
#include "network/DNSHeader.h"
#include "network/DNSPayload.h"
#include "network/NetworkManager.h"
#include "network/TavixInterface.h"
#include "testnet/SimulatorClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Waits until the process printed `text` (stdout and stderr merged).
bool waitForOutput(QProcess &process, QByteArray &seen, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(50);
        seen += process.readAll();
    }
    return true;
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

struct Answer
{
    QByteArray datagram;
    QString sender;
};

} // namespace

class tst_mDNSAvahi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answerToTheQuestion();
    void lookupAgainstAvahi();

private:
    QString m_dir;
    QProcess m_bus;
    QProcess m_avahi;
    QProcess m_publish;
    QByteArray m_avahiOutput;
};

void tst_mDNSAvahi::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    for (const char *tool : {"dbus-daemon", "avahi-daemon", "avahi-publish-service"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    m_dir = testnet::scratchDir() + QStringLiteral("/avahi");
    QVERIFY(QDir().mkpath(m_dir));
    const QString bus = m_dir + QStringLiteral("/bus");

    // A private system bus for avahi and its client, nothing else on it.
    QVERIFY(writeFile(
        m_dir + QStringLiteral("/bus.conf"),
        QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>system</type><listen>unix:path=")
            + bus.toUtf8()
            + QByteArrayLiteral(
                "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n")));
    // Only the device end of the veth pair.
    QVERIFY(writeFile(m_dir + QStringLiteral("/avahi-daemon.conf"),
                      QByteArrayLiteral("[server]\nhost-name=vexa-gw\ndomain-name=local\nuse-ipv4=yes\nuse-ipv6=no\n"
                                        "allow-interfaces=sim0\nenable-dbus=yes\n[wide-area]\nenable-wide-area=no\n"
                                        "[publish]\npublish-hinfo=no\npublish-workstation=no\n")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    m_bus.setProcessChannelMode(QProcess::MergedChannels);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + m_dir + QStringLiteral("/bus.conf"), QStringLiteral("--nofork"),
                 QStringLiteral("--nopidfile")});
    QDeadlineTimer busUp(5000);
    while (!QFile::exists(bus) && !busUp.hasExpired())
        QTest::qWait(50);
    if (!QFile::exists(bus))
        QSKIP("the private dbus-daemon did not start");

    m_avahi.setProcessEnvironment(env);
    m_avahi.setProcessChannelMode(QProcess::MergedChannels);
    m_avahi.start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
                   QStringLiteral("avahi-daemon"), QStringLiteral("--no-drop-root"), QStringLiteral("--no-chroot"),
                   QStringLiteral("--no-rlimits"), QStringLiteral("--no-proc-title"), QStringLiteral("-f"),
                   m_dir + QStringLiteral("/avahi-daemon.conf")});
    if (!waitForOutput(m_avahi, m_avahiOutput, "Server startup complete", 15000))
        QSKIP(qPrintable(QStringLiteral("avahi-daemon did not start: ") + QString::fromUtf8(m_avahiOutput)));

    QByteArray published;
    m_publish.setProcessEnvironment(env);
    m_publish.setProcessChannelMode(QProcess::MergedChannels);
    m_publish.start(QStringLiteral("avahi-publish-service"),
                    {QStringLiteral("-s"), QStringLiteral("GXRN-60"), QStringLiteral("_tavix._tcp"),
                     QStringLiteral("5000"), QStringLiteral("SN=6000"), QStringLiteral("DC=100"),
                     QStringLiteral("BN=5")});
    if (!waitForOutput(m_publish, published, "Established under name", 15000))
        QSKIP(qPrintable(QStringLiteral("avahi-publish-service failed: ") + QString::fromUtf8(published)));
    // Let the service's announcements pass before asking.
    QTest::qWait(3000);

    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
}

void tst_mDNSAvahi::cleanupTestCase()
{
    stopProcess(m_publish);
    stopProcess(m_avahi);
    stopProcess(m_bus);
}

void tst_mDNSAvahi::answerToTheQuestion()
{
    NetworkManager *manager = NetworkManager::getInstance();
    QList<Answer> answers;
    QObject receiver; // ends the connection with this scope
    connect(manager, &NetworkManager::dnsMessageReceived, &receiver, [&](QByteArray datagram, QString sender, quint16) {
        if (sender != testnet::localIp())
            answers << Answer{datagram, sender};
    });
    // A responder holds back records it multicast less than a second ago
    // (its own announcements), so ask again as a querier would.
    for (int attempt = 0; attempt < 4 && answers.isEmpty(); ++attempt) {
        QVERIFY(manager->sendpacket(QString(), DNSDiscoverPacket().serialize(), Protocol::MDNS));
        QDeadlineTimer wait(1500);
        while (answers.isEmpty() && !wait.hasExpired())
            QTest::qWait(50);
    }
    QTest::qWait(300);
    m_avahiOutput += m_avahi.readAll();
    QVERIFY2(!answers.isEmpty(), m_avahiOutput.constData());

    // avahi answers in its own order (PTR, TXT, SRV, then the host's
    // addresses), with compressed names: its answer reads as the service that
    // was published. Anything else it multicasts meanwhile (its service-type
    // list, say) carries no serial number, so the lookup drops it.
    const QMap<QString, QString> published{{"Port", "5000"},
                                           {"name", "vexa-gw"},
                                           {"Serial number", "6000"},
                                           {"Device code", DNSPayload::deviceCodeName(100)},
                                           {"Box Number", "5"}};
    int gatewayAnswers = 0;
    for (const Answer &answer : std::as_const(answers)) {
        QDataStream stream(answer.datagram);
        stream.setByteOrder(QDataStream::BigEndian);
        const DNSHeader header(stream);
        const DNSPayload payload(answer.datagram);
        qInfo().noquote() << "avahi answer from" << answer.sender << "flags" << Qt::hex << header.flags() << Qt::dec
                          << "questions" << header.questions() << "answers" << header.answerRR() << "additional"
                          << header.additionalRR() << "bytes" << answer.datagram.toHex();
        QCOMPARE(header.flags(), quint16(0x8400));
        QCOMPARE(header.questions(), quint16(0));
        if (payload.properties().contains(QStringLiteral("Serial number"))) {
            QCOMPARE(payload.properties(), published);
            ++gatewayAnswers;
        }
    }
    QVERIFY(gatewayAnswers > 0);
}

void tst_mDNSAvahi::lookupAgainstAvahi()
{
    // The lookup asks once: let the second in which avahi holds back what it
    // just multicast (the answers above) pass first.
    QTest::qWait(1500);
    TimeScale::setFactor(0.5);
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(finished.wait(10000));
    QCOMPARE(gateways.count(), 1);
    const QList<QVariant> gateway = gateways.first();
    QVERIFY(gateway.at(0).toString() != testnet::localIp());
    QCOMPARE(gateway.at(1).toString(), QStringLiteral("5000"));
    QCOMPARE(gateway.at(2).toString(), QStringLiteral("vexa-gw"));
    QCOMPARE(gateway.at(3).toString(), QStringLiteral("6000"));
}

QTEST_GUILESS_MAIN(tst_mDNSAvahi)
#include "tst_mDNSAvahi.moc"
