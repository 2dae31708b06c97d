// The gateway question against a real mDNS responder: avahi-daemon in the
// device namespace, publishing with avahi-publish three _tavix._tcp instances
// on its own host, one on another host name it also publishes, and a printer
// (_ipp._tcp) whose text record has a serial number key. Skipped when avahi
// cannot be started.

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
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <vector>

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

using Properties = QMap<QString, QString>;

// What avahi publishes of the gateway service: instance -> properties.
const QMap<QString, Properties> kPublished{
    {"GXRN-60._tavix._tcp.local",
     {{"Port", "5000"}, {"name", "vexa-gw"}, {"Serial number", "6000"}, {"Device code", DNSPayload::deviceCodeName(100)},
      {"Box Number", "5"}}},
    {"GXRN-61._tavix._tcp.local", {{"Port", "5001"}, {"name", "vexa-gw"}, {"Serial number", "6001"}, {"Box Number", "6"}}},
    {"GXRN-62._tavix._tcp.local", {{"Port", "5002"}, {"name", "vexa-gw"}, {"Serial number", "6002"}, {"Box Number", "7"}}},
    {"GXRN-70._tavix._tcp.local", {{"Port", "5003"}, {"name", "gw-far"}, {"Serial number", "7000"}}},
};
// The address published for gw-far.local: one avahi never sends from (this
// end of the test network, where nothing listens on the gateway's port).
QString farAddress()
{
    return testnet::localIp();
}

// The question for another service, as a browser of printers asks it.
QByteArray printerQuestion()
{
    return QByteArray::fromHex("000000000001000000000000") + QByteArray("\x04_ipp\x04_tcp\x05local\x00", 16)
        + QByteArray::fromHex("000c0001");
}

} // namespace

class tst_mDNSAvahi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answerToTheQuestion();
    void goodbyeFromAvahi();
    void lookupAgainstAvahi();
    void lookupAfterAnotherQuerier_data();
    void lookupAfterAnotherQuerier();

private:
    // "<name> <port>" -> "<address> <serial>" of every gateway taken.
    static QMap<QString, QString> taken(const QSignalSpy &gateways);
    // What the lookup takes of what avahi publishes.
    QMap<QString, QString> published() const;

    // Starts avahi-publish with `arguments`; null when it failed.
    QProcess *publish(const QStringList &arguments);

    QString m_dir;
    QProcessEnvironment m_env;
    QProcess m_bus;
    QProcess m_avahi;
    std::vector<std::unique_ptr<QProcess>> m_publishers;
    QByteArray m_avahiOutput;
    Answer m_goodbye;
};

QProcess *tst_mDNSAvahi::publish(const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    QByteArray published;
    process->setProcessEnvironment(m_env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral("avahi-publish"), arguments);
    if (!waitForOutput(*process, published, "Established under name", 15000)) {
        qWarning().noquote() << "avahi-publish" << arguments << "failed:" << published;
        stopProcess(*process);
        return nullptr;
    }
    m_publishers.push_back(std::move(process));
    return m_publishers.back().get();
}

void tst_mDNSAvahi::initTestCase()
{
    if (!testnet::available())
        QSKIP("needs the test network");
    for (const char *tool : {"dbus-daemon", "avahi-daemon", "avahi-publish"}) {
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

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    m_bus.setProcessChannelMode(QProcess::MergedChannels);
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + m_dir + QStringLiteral("/bus.conf"), QStringLiteral("--nofork"),
                 QStringLiteral("--nopidfile")});
    QDeadlineTimer busUp(5000);
    while (!QFile::exists(bus) && !busUp.hasExpired())
        QTest::qWait(50);
    if (!QFile::exists(bus))
        QSKIP("the private dbus-daemon did not start");

    m_avahi.setProcessEnvironment(m_env);
    m_avahi.setProcessChannelMode(QProcess::MergedChannels);
    m_avahi.start(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("exec"), qEnvironmentVariable("VEXA_TESTNET_SIM_NS"),
                   QStringLiteral("avahi-daemon"), QStringLiteral("--no-drop-root"), QStringLiteral("--no-chroot"),
                   QStringLiteral("--no-rlimits"), QStringLiteral("--no-proc-title"), QStringLiteral("-f"),
                   m_dir + QStringLiteral("/avahi-daemon.conf")});
    if (!waitForOutput(m_avahi, m_avahiOutput, "Server startup complete", 15000))
        QSKIP(qPrintable(QStringLiteral("avahi-daemon did not start: ") + QString::fromUtf8(m_avahiOutput)));

    const QList<QStringList> services{
        {"-s", "GXRN-60", "_tavix._tcp", "5000", "SN=6000", "DC=100", "BN=5"},
        {"-s", "GXRN-61", "_tavix._tcp", "5001", "SN=6001", "BN=6"},
        {"-s", "GXRN-62", "_tavix._tcp", "5002", "sn=6002", "bn=7"},
        {"-s", "Printer", "_ipp._tcp", "631", "SN=0042"},
        {"-a", "-R", "gw-far.local", farAddress()},
        {"-s", "-H", "gw-far.local", "GXRN-70", "_tavix._tcp", "5003", "SN=7000"},
    };
    for (const QStringList &service : services) {
        if (!publish(service))
            QSKIP("avahi-publish failed");
    }
    // Let the service's announcements pass before asking.
    QTest::qWait(3000);

    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());
}

void tst_mDNSAvahi::cleanupTestCase()
{
    for (const std::unique_ptr<QProcess> &process : m_publishers)
        stopProcess(*process);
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
    const auto seenAll = [&] {
        QSet<QString> seen;
        for (const Answer &answer : std::as_const(answers)) {
            const DNSPayload payload(answer.datagram);
            for (const DNSServiceInstance &instance : payload.instances())
                seen.insert(instance.name);
        }
        return seen.size() >= kPublished.size();
    };
    // A responder holds back records it multicast less than a second ago
    // (its own announcements), so ask again as a querier would until every
    // instance has answered.
    for (int attempt = 0; attempt < 6 && !seenAll(); ++attempt) {
        QVERIFY(manager->sendpacket(QString(), DNSDiscoverPacket().serialize(), Protocol::MDNS));
        QDeadlineTimer wait(1500);
        while (!seenAll() && !wait.hasExpired())
            QTest::qWait(50);
    }
    QTest::qWait(300);
    m_avahiOutput += m_avahi.readAll();
    QVERIFY2(!answers.isEmpty(), m_avahiOutput.constData());

    // avahi answers in its own order and sections, names compressed: every
    // instance it published reads with its own records, the printer's
    // service not at all.
    QMap<QString, Properties> read;
    for (const Answer &answer : std::as_const(answers)) {
        QDataStream stream(answer.datagram);
        stream.setByteOrder(QDataStream::BigEndian);
        const DNSHeader header(stream);
        const DNSPayload payload(answer.datagram);
        qInfo().noquote() << "avahi answer from" << answer.sender << "flags" << Qt::hex << header.flags() << Qt::dec
                          << "questions" << header.questions() << "answers" << header.answerRR() << "additional"
                          << header.additionalRR() << "bytes" << answer.datagram.toHex();
        QVERIFY(header.isResponse());
        for (const DNSServiceInstance &instance : payload.instances()) {
            QVERIFY(!instance.goodbye);
            read.insert(instance.name, instance.properties);
            // The SRV target's addresses come with the answer.
            if (instance.properties.value("name") == QLatin1String("gw-far"))
                QCOMPARE(instance.addresses, QStringList{farAddress()});
            else
                QVERIFY2(instance.addresses.contains(answer.sender), qPrintable(instance.addresses.join(',')));
        }
    }
    QCOMPARE(read, kPublished);
}

void tst_mDNSAvahi::goodbyeFromAvahi()
{
    // A gateway that leaves: avahi multicasts its records with a time to live of 0.
    QProcess *leaving = publish({"-s", "GXRN-69", "_tavix._tcp", "5009", "SN=6900"});
    QVERIFY(leaving);
    NetworkManager *manager = NetworkManager::getInstance();
    QObject receiver;
    connect(manager, &NetworkManager::dnsMessageReceived, &receiver, [&](QByteArray datagram, QString sender, quint16) {
        const DNSPayload payload(datagram);
        for (const DNSServiceInstance &instance : payload.instances()) {
            if (instance.name == QLatin1String("GXRN-69._tavix._tcp.local") && instance.goodbye)
                m_goodbye = Answer{datagram, sender};
        }
    });
    // Its announcements pass first.
    QTest::qWait(3000);
    stopProcess(*leaving);
    QDeadlineTimer wait(10000);
    while (m_goodbye.datagram.isEmpty() && !wait.hasExpired())
        QTest::qWait(50);
    QVERIFY2(!m_goodbye.datagram.isEmpty(), "avahi sent no goodbye");
    qInfo().noquote() << "avahi goodbye from" << m_goodbye.sender << m_goodbye.datagram.toHex();
}

QMap<QString, QString> tst_mDNSAvahi::taken(const QSignalSpy &gateways)
{
    QMap<QString, QString> out;
    for (const QList<QVariant> &gateway : gateways) {
        out.insert(gateway.at(2).toString() + " " + gateway.at(1).toString(),
                   gateway.at(0).toString() + " " + gateway.at(3).toString());
    }
    return out;
}

QMap<QString, QString> tst_mDNSAvahi::published() const
{
    // Three on avahi's host, at the address it answers from, and one at the
    // address published for its own host.
    const QString host = m_goodbye.sender.isEmpty() ? QStringLiteral("?") : m_goodbye.sender;
    return {{"vexa-gw 5000", host + " 6000"},
            {"vexa-gw 5001", host + " 6001"},
            {"vexa-gw 5002", host + " 6002"},
            {"gw-far 5003", farAddress() + " 7000"}};
}

void tst_mDNSAvahi::lookupAgainstAvahi()
{
    // Let the time in which avahi holds back what it just multicast (the
    // answers above) pass first: the first question is answered.
    QTest::qWait(1500);
    TimeScale::setFactor(0.5);
    TavixInterface lookup;
    NetworkManager *manager = NetworkManager::getInstance();
    // Once the lookup has asked (its own question comes back), a browser asks
    // for printers, which avahi answers within the lookup's window, and the
    // goodbye seen above arrives again.
    QObject receiver;
    bool asked = false;
    connect(manager, &NetworkManager::dnsMessageReceived, &receiver, [&](QByteArray, QString sender, quint16) {
        if (asked || sender != testnet::localIp())
            return;
        asked = true;
        QVERIFY(manager->sendpacket(QString(), printerQuestion(), Protocol::MDNS));
        if (!m_goodbye.datagram.isEmpty())
            emit manager->dnsMessageReceived(m_goodbye.datagram, m_goodbye.sender, 5353);
    });
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(finished.wait(20000));
    QVERIFY(asked);
    // Every instance is a gateway.
    QCOMPARE(taken(gateways), published());
}

void tst_mDNSAvahi::lookupAfterAnotherQuerier_data()
{
    QTest::addColumn<int>("beforeMs");
    QTest::newRow("asked 0.06 s before") << 60;
    QTest::newRow("asked 0.2 s before") << 200;
    QTest::newRow("asked 0.44 s before") << 440;
}

void tst_mDNSAvahi::lookupAfterAnotherQuerier()
{
    // Another querier asks for the gateways just before the lookup: avahi
    // multicasts its answer then, before the lookup listens, and leaves the
    // lookup's first question unanswered, as a responder multicasts a record
    // at most once a second. The lookup's second question, a second later,
    // is answered within its window.
    QFETCH(int, beforeMs);
    TimeScale::setFactor(1.0);
    QTest::qWait(1500); // what avahi answered before is a second old
    NetworkManager *manager = NetworkManager::getInstance();
    QVERIFY(manager->sendpacket(QString(), DNSDiscoverPacket().serialize(), Protocol::MDNS));
    QTest::qWait(beforeMs);
    TavixInterface lookup;
    QSignalSpy gateways(&lookup, &TavixInterface::signalDiscoveredDaliDevice);
    QSignalSpy finished(&lookup, &TavixInterface::finished);
    lookup.startLookup(false);
    QVERIFY(finished.wait(20000));
    QCOMPARE(taken(gateways), published());
    QCOMPARE(lookup.gatewaysLeftOut(), 0);
}

QTEST_GUILESS_MAIN(tst_mDNSAvahi)
#include "tst_mDNSAvahi.moc"
