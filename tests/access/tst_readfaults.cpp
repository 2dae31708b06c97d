// Retries, time-outs and misbehaving devices: the simulator drops, delays,
// duplicates, truncates and falsifies replies, or answers from another host.

#include "AccessTestSupport.h"

#include "dictionary/ZQUtilities.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtEndian>

using namespace accesstest;

namespace {

constexpr int MSG_DISCOVERY = 0x0001;
constexpr int MSG_GET = 0x0105;
constexpr int MSG_EE_READ = 0x0203;
constexpr int MSG_RDM_GET = 0x0303;

QJsonObject faultOn(const QString &action, int type, const QString &device, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("device"), device);
    return rule(action, extra);
}

QByteArray getReply(quint32 sequence, quint16 token, quint32 value)
{
    // magic, version 1, type 0x0106, sequence; token, pad, value
    QByteArray out = QByteArray::fromHex("0401dc4a"
                                         "0100"
                                         "0601");
    out.resize(20);
    qToLittleEndian<quint32>(sequence, out.data() + 8);
    qToLittleEndian<quint16>(token, out.data() + 12);
    qToLittleEndian<quint16>(0, out.data() + 14);
    qToLittleEndian<quint32>(value, out.data() + 16);
    return out;
}

// A read of each kind: its message type, the device, the property and the
// value the device holds.
void addReadKindRows()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");

    QTest::newRow("get") << MSG_GET << SUPPLY_A << QStringLiteral("Test Port Count") << QStringLiteral("2");
    QTest::newRow("memory read") << MSG_EE_READ << FIXTURE_1 << QStringLiteral("Startup Channel 2")
                                 << QStringLiteral("200");
    QTest::newRow("RDM get") << MSG_RDM_GET << RDM_FIXTURE << QStringLiteral("Test RDM Address") << QStringLiteral("1");
}

} // namespace

class tst_ReadFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void unansweredReadIsAskedFourTimes();
    void unansweredRawReadIsAskedOnce();
    void lostRepliesAreRecoveredByRetries();
    void rdmResponses_data();
    void rdmResponses();
    void truncatedReplies_data();
    void truncatedReplies();
    void replyToAnotherRequest_data();
    void replyToAnotherRequest();
    void replyWithWrongSequenceNumber();
    void replyFromAnotherHost_data();
    void replyFromAnotherHost();
    void rawReadAnsweredByAnotherHostFails();
    void forgedReplyForGuessedSequenceNumber();
    void multiByteContinuationGoesToTheRequestAddress();
    void multiByteAnsweredForAnotherAddress();
    void duplicatedReplies_data();
    void duplicatedReplies();
    void lateRepliesAfterFailure_data();
    void lateRepliesAfterFailure();
    void nameReadWithoutDiscoveryReply_data();
    void nameReadWithoutDiscoveryReply();
    void supplyPingAnsweredByAnotherHost();
    void readsFromThreadWithoutEventLoop();

private:
    quint32 readAndWait(const QString &ip, const QString &serial, const QString &property, QSignalSpy &replies,
                        QSignalSpy &failed);
    quint16 hostPort();

    VexaReadInterface *m_read = nullptr;
    testnet::SimulatorClient m_sim;
    qint64 m_since = 0;
};

void tst_ReadFaults::initTestCase()
{
    QString why;
    if (!prepare(&why))
        QSKIP(qPrintable(why));
    QVERIFY2(m_sim.connectToSim(), qPrintable(m_sim.lastError()));
    m_read = VexaReadInterface::getInstance();
}

void tst_ReadFaults::init()
{
    QVERIFY(m_sim.clearFaults());
    m_since = m_sim.mark();
}

quint32 tst_ReadFaults::readAndWait(const QString &ip, const QString &serial, const QString &property,
                                    QSignalSpy &replies, QSignalSpy &failed)
{
    const quint32 sequence = m_read->read(ip, serial, property);
    if (sequence == 0)
        return 0;
    QTest::qWaitFor([&] { return !rowsFor(replies, sequence).isEmpty() || !rowsFor(failed, sequence).isEmpty(); },
                    8000);
    return sequence;
}

quint16 tst_ReadFaults::hostPort()
{
    const auto seen = m_sim.log({{QStringLiteral("port"), 6038}});
    return seen.isEmpty() ? 0 : seen.last().sport;
}

void tst_ReadFaults::unansweredReadIsAskedFourTimes()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("silence"), MSG_GET, supplyAIp())) > 0);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QElapsedTimer clock;
    clock.start();
    const quint32 sequence = m_read->read(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"));
    QVERIFY(sequence != 0);
    for (int left = 3; left >= 1; --left)
        QTest::ignoreMessage(QtInfoMsg,
                             qPrintable(QStringLiteral("[RETRY][NW-PKT] %1, Read, %2 Retries Left: %3")
                                            .arg(sequence)
                                            .arg(supplyAIp())
                                            .arg(left)));
    QVERIFY(waitForSequence(failed, sequence, 8000));
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 600 && elapsed < 8000, qPrintable(QString::number(elapsed)));

    const auto row = rowsFor(failed, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), SUPPLY_A);
    QCOMPARE(row.at(3).toString(), QStringLiteral("Test Port Count"));
    QCOMPARE(row.at(4).toString(), QStringLiteral("80"));
    QCOMPARE(row.at(5).toString(), QString());

    QTest::qWait(400);
    const auto requests = received(m_sim, m_since, MSG_GET, supplyAIp());
    QCOMPARE(requests.size(), 4);
    for (const auto &request : requests) {
        QCOMPARE(request.seq, sequence);
        QCOMPARE(request.data, requests.first().data);
    }
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
}

void tst_ReadFaults::unansweredRawReadIsAskedOnce()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("silence"), MSG_EE_READ, supplyAIp())) > 0);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = m_read->readFromAddress(supplyAIp(), FIXTURE_1, 42, QByteArray());
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(failed, sequence));
    QCOMPARE(rowsFor(failed, sequence).first().at(4).toString(), QStringLiteral("42"));
    QTest::qWait(600);
    QCOMPARE(received(m_sim, m_since, MSG_EE_READ).size(), 1);
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
}

void tst_ReadFaults::lostRepliesAreRecoveredByRetries()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("silence"), MSG_GET, supplyAIp(), {{QStringLiteral("count"), 2}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = readAndWait(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"), replies, failed);
    QVERIFY(sequence != 0);
    QCOMPARE(rowsFor(replies, sequence).size(), 1);
    QCOMPARE(rowsFor(replies, sequence).first().at(5).toString(), QStringLiteral("2"));
    QVERIFY(rowsFor(failed, sequence).isEmpty());
    QCOMPARE(received(m_sim, m_since, MSG_GET).size(), 3);
}

void tst_ReadFaults::rdmResponses_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("replied");

    QTest::newRow("NACK fails at once") << rule(QStringLiteral("nack"), {{QStringLiteral("reason"), 6}}) << 1 << false;
    QTest::newRow("ACK_TIMER twice, then ACK")
        << rule(QStringLiteral("ack_timer"), {{QStringLiteral("count"), 2}}) << 3 << true;
    QTest::newRow("ACK_TIMER until the retries are used") << rule(QStringLiteral("ack_timer")) << 4 << false;
    QTest::newRow("reply from UID 0 does not end the request")
        << rule(QStringLiteral("zero_uid"), {{QStringLiteral("count"), 1}}) << 2 << true;
    QTest::newRow("bad checksum fails") << rule(QStringLiteral("bad_checksum")) << 1 << false;
    QTest::newRow("reply about another parameter fails") << rule(QStringLiteral("rdm_wrong_pid")) << 1 << false;
    QTest::newRow("reply without its RDM message fails")
        << rule(QStringLiteral("truncate"), {{QStringLiteral("length"), 30}}) << 1 << false;
}

void tst_ReadFaults::rdmResponses()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, requests);
    QFETCH(bool, replied);

    fault.insert(QStringLiteral("type"), MSG_RDM_GET);
    fault.insert(QStringLiteral("device"), supplyAIp());
    QVERIFY(m_sim.addFault(fault) > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = readAndWait(supplyAIp(), RDM_FIXTURE, QStringLiteral("Test RDM Address"), replies, failed);
    QVERIFY(sequence != 0);
    QTest::qWait(400);

    QCOMPARE(rowsFor(replies, sequence).size(), replied ? 1 : 0);
    QCOMPARE(rowsFor(failed, sequence).size(), replied ? 0 : 1);
    const auto row = replied ? rowsFor(replies, sequence).first() : rowsFor(failed, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), RDM_FIXTURE);
    QCOMPARE(row.at(3).toString(), QStringLiteral("Test RDM Address"));
    QCOMPARE(row.at(4).toString(), QStringLiteral("240"));
    QCOMPARE(row.at(5).toString(), replied ? QStringLiteral("1") : QString());
    const auto sent = received(m_sim, m_since, MSG_RDM_GET, supplyAIp());
    QCOMPARE(sent.size(), requests);
    for (const auto &request : sent)
        QCOMPARE(request.seq, sequence);
}

void tst_ReadFaults::replyToAnotherRequest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("value"); // empty: the read fails

    QTest::newRow("get answered for another token fails")
        << MSG_GET << rule(QStringLiteral("get_wrong_token")) << SUPPLY_A << QStringLiteral("Test Port Count") << 1
        << QString();
    // A memory-read reply under the get's number is no answer: the retry gets one.
    QTest::newRow("memory-read reply to a get is ignored")
        << MSG_GET
        << rule(QStringLiteral("wrong_type"), {{QStringLiteral("msg_type"), 0x0204}, {QStringLiteral("count"), 1}})
        << SUPPLY_A << QStringLiteral("Test Port Count") << 2 << QStringLiteral("2");
    QTest::newRow("get reply to a memory read is ignored")
        << MSG_EE_READ
        << rule(QStringLiteral("wrong_type"), {{QStringLiteral("msg_type"), 0x0106}, {QStringLiteral("count"), 1}})
        << FIXTURE_1 << QStringLiteral("Test DMX Offset") << 3 << QStringLiteral("4660");
    QTest::newRow("memory read answered for another fixture fails")
        << MSG_EE_READ << rule(QStringLiteral("ee_wrong_serial")) << FIXTURE_1 << QStringLiteral("Test DMX Offset") << 1
        << QString();
}

void tst_ReadFaults::replyToAnotherRequest()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(int, requests);
    QFETCH(QString, value);

    fault.insert(QStringLiteral("type"), type);
    fault.insert(QStringLiteral("device"), supplyAIp());
    QVERIFY(m_sim.addFault(fault) > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QVERIFY(m_read->read(supplyAIp(), serial, property) != 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto &row : replies)
                if (row.at(3).toString() == property)
                    return true;
            return !failed.isEmpty();
        },
        5000));
    QTest::qWait(300);

    QStringList named;
    for (const auto &row : replies)
        named << row.at(3).toString() + QLatin1Char('=') + row.at(5).toString();
    if (value.isEmpty()) {
        QCOMPARE(named, QStringList());
        QCOMPARE(raw.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(3).toString(), property);
    } else {
        QCOMPARE(named, QStringList{property + QLatin1Char('=') + value});
        QVERIFY(failed.isEmpty());
    }
    QCOMPARE(received(m_sim, m_since, type, supplyAIp()).size(), requests);
}

void tst_ReadFaults::truncatedReplies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("length");

    // Memory-read reply cut before its value byte; get reply cut inside its value.
    QTest::newRow("memory read") << MSG_EE_READ << FIXTURE_1 << QStringLiteral("Firmware Version") << 18;
    QTest::newRow("get") << MSG_GET << SUPPLY_A << QStringLiteral("Test Port Count") << 18;
}

void tst_ReadFaults::truncatedReplies()
{
    QFETCH(int, type);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(int, length);

    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("truncate"), type, supplyAIp(), {{QStringLiteral("length"), length}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = readAndWait(supplyAIp(), serial, property, replies, failed);
    QVERIFY(sequence != 0);
    QTest::qWait(400);
    QVERIFY(rowsFor(replies, sequence).isEmpty());
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
    QCOMPARE(rowsFor(failed, sequence).first().at(3).toString(), property);
    QCOMPARE(received(m_sim, m_since, type).size(), 1);
}

void tst_ReadFaults::replyWithWrongSequenceNumber()
{
    QVERIFY(m_sim.addFault(
                faultOn(QStringLiteral("wrong_seq"), MSG_GET, supplyAIp(), {{QStringLiteral("seq_delta"), 1000}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = readAndWait(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"), replies, failed);
    QVERIFY(sequence != 0);
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
    QVERIFY(rowsFor(replies, sequence).isEmpty());
    QVERIFY(rowsFor(replies, sequence + 1000).isEmpty());
    QCOMPARE(received(m_sim, m_since, MSG_GET).size(), 4);
}

void tst_ReadFaults::replyFromAnotherHost_data()
{
    addReadKindRows();
}

void tst_ReadFaults::replyFromAnotherHost()
{
    QFETCH(int, type);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);

    // The first reply comes from the stranger address: ignored, the retry's
    // reply from the device is taken.
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("wrong_sender"), type, supplyAIp(), {{QStringLiteral("count"), 1}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = readAndWait(supplyAIp(), serial, property, replies, failed);
    QVERIFY(sequence != 0);
    QCOMPARE(rowsFor(replies, sequence).size(), 1);
    QCOMPARE(rowsFor(replies, sequence).first().at(1).toString(), supplyAIp());
    QCOMPARE(rowsFor(replies, sequence).first().at(5).toString(), value);
    for (const auto &row : replies)
        QVERIFY(row.at(1).toString() != testnet::strangerIp());
    QCOMPARE(received(m_sim, m_since, type).size(), 2);
}

void tst_ReadFaults::rawReadAnsweredByAnotherHostFails()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("wrong_sender"), MSG_GET, supplyAIp())) > 0);
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    const quint32 sequence = m_read->readFromAddress(supplyAIp(), SUPPLY_A, 80, QByteArray());
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(failed, sequence));
    QVERIFY(rowsFor(raw, sequence).isEmpty());
}

void tst_ReadFaults::forgedReplyForGuessedSequenceNumber()
{
    // The device misses the first request; meanwhile another host answers
    // under the right number. Only the device's own reply counts.
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("silence"), MSG_GET, supplyAIp(), {{QStringLiteral("count"), 1}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    const quint32 sequence = m_read->read(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"));
    QVERIFY(sequence != 0);
    QVERIFY(!m_sim.waitFor({{QStringLiteral("since"), m_since}, {QStringLiteral("type"), MSG_GET}}, 1).isEmpty());
    const quint16 port = hostPort();
    QVERIFY(port != 0);
    QVERIFY(m_sim.send(testnet::strangerIp(), 6038, testnet::localIp(), port, getReply(sequence, 80, 99)));
    QVERIFY(m_sim.send(controllerIp(), 6038, testnet::localIp(), port, getReply(sequence, 80, 98)));

    QVERIFY(waitForSequence(replies, sequence));
    QTest::qWait(300);
    QCOMPARE(rowsFor(replies, sequence).size(), 1);
    QCOMPARE(rowsFor(replies, sequence).first().at(5).toString(), QStringLiteral("2"));
    QCOMPARE(rowsFor(raw, sequence).size(), 1);
}

void tst_ReadFaults::multiByteContinuationGoesToTheRequestAddress()
{
    QVERIFY(m_sim.addFault(
                faultOn(QStringLiteral("wrong_sender"), MSG_EE_READ, supplyAIp(), {{QStringLiteral("count"), 1}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QVERIFY(m_read->read(supplyAIp(), FIXTURE_1, QStringLiteral("Test DMX Offset")) != 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto &row : replies)
                if (row.at(3).toString() == QLatin1String("Test DMX Offset"))
                    return true;
            return false;
        },
        5000));
    const auto requests = received(m_sim, m_since, MSG_EE_READ);
    QCOMPARE(requests.size(), 3); // 64, 64 again, then 65
    for (const auto &request : requests)
        QCOMPARE(request.dst, supplyAIp());
    QVERIFY(received(m_sim, m_since, MSG_EE_READ, testnet::strangerIp()).isEmpty());
    for (const auto &row : replies) {
        if (row.at(3).toString() == QLatin1String("Test DMX Offset")) {
            QCOMPARE(row.at(1).toString(), supplyAIp());
            QCOMPARE(row.at(5).toString(), QStringLiteral("4660"));
        }
    }
}

void tst_ReadFaults::multiByteAnsweredForAnotherAddress()
{
    // The second byte (address 65) is answered as address 66.
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("ee_wrong_address"), MSG_EE_READ, supplyAIp(),
                                   {{QStringLiteral("address"), 65}, {QStringLiteral("reply_address"), 66}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QVERIFY(m_read->read(supplyAIp(), FIXTURE_1, QStringLiteral("Test DMX Offset")) != 0);
    QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 5000));
    const auto requests = received(m_sim, m_since, MSG_EE_READ);
    QCOMPARE(requests.size(), 2);
    const auto row = failed.first();
    QCOMPARE(row.at(0).toUInt(), requests.at(1).seq);
    QCOMPARE(row.at(3).toString(), QStringLiteral("Test DMX Offset"));
    QCOMPARE(row.at(4).toString(), QStringLiteral("64"));
    QTest::qWait(300);
    for (const auto &reply : replies)
        QVERIFY(reply.at(3).toString() != QLatin1String("Test DMX Offset"));
}

void tst_ReadFaults::duplicatedReplies_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("property");

    QTest::newRow("get") << MSG_GET << SUPPLY_A << QStringLiteral("Test Port Count");
    QTest::newRow("multi-byte memory read") << MSG_EE_READ << FIXTURE_1 << QStringLiteral("Test DMX Offset");
    QTest::newRow("RDM get") << MSG_RDM_GET << RDM_FIXTURE << QStringLiteral("Test RDM Address");
}

void tst_ReadFaults::duplicatedReplies()
{
    QFETCH(int, type);
    QFETCH(QString, serial);
    QFETCH(QString, property);

    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("duplicate"), type, supplyAIp(), {{QStringLiteral("copies"), 3}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QVERIFY(m_read->read(supplyAIp(), serial, property) != 0);
    QTest::qWait(1500);
    int named = 0;
    for (const auto &row : replies)
        named += row.at(3).toString() == property ? 1 : 0;
    QCOMPARE(named, 1);
    QCOMPARE(raw.size(), 1);
    QVERIFY(failed.isEmpty());
}

void tst_ReadFaults::lateRepliesAfterFailure_data()
{
    addReadKindRows();
    // Its second byte is asked once the first byte's late reply is in.
    QTest::newRow("two-byte memory read")
        << MSG_EE_READ << FIXTURE_1 << QStringLiteral("Test DMX Offset") << QStringLiteral("4660");
}

void tst_ReadFaults::lateRepliesAfterFailure()
{
    QFETCH(int, type);
    QFETCH(QString, serial);
    QFETCH(QString, property);
    QFETCH(QString, value);

    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("delay"), type, supplyAIp(), {{QStringLiteral("delay_ms"), 1500}}))
            > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy raw(m_read, &VexaReadInterface::signalRawReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QSignalSpy late(m_read, &VexaReadInterface::signalLateReadReply);
    const quint32 sequence = m_read->read(supplyAIp(), serial, property);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(failed, sequence));
    // All four replies arrive after the failure: none answers the request
    // under its number, the first tells what the device holds, once.
    QVERIFY(m_sim
                .waitFor({{QStringLiteral("since"), m_sim.mark(true)},
                          {QStringLiteral("log"), QStringLiteral("wire")},
                          {QStringLiteral("dir"), QStringLiteral("out")},
                          {QStringLiteral("sport"), 6038}},
                         4, 5000)
                .size()
            >= 4);
    auto takenRows = [&] {
        QList<QList<QVariant>> rows;
        for (const QList<QVariant> &row : qAsConst(late)) {
            if (row.at(2).toString() == property)
                rows.append(row);
        }
        return rows;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!takenRows().isEmpty(), 15000);
    QTest::qWait(300);
    QVERIFY(rowsFor(replies, sequence).isEmpty());
    QVERIFY(rowsFor(raw, sequence).isEmpty());
    QCOMPARE(rowsFor(failed, sequence).size(), 1);
    const QList<QList<QVariant>> taken = takenRows();
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().at(0).toString(), supplyAIp());
    QVERIFY(ZQUtilities::sameSerialNumber(taken.first().at(1).toString(), serial));
    QCOMPARE(taken.first().at(3).toString(), value);
}

void tst_ReadFaults::nameReadWithoutDiscoveryReply_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("no discovery reply") << QStringLiteral("silence");
    QTest::newRow("discovery reply from another host") << QStringLiteral("wrong_sender");
}

void tst_ReadFaults::nameReadWithoutDiscoveryReply()
{
    QFETCH(QString, action);
    QVERIFY(m_sim.addFault(faultOn(action, MSG_DISCOVERY, supplyAIp())) > 0);
    const QString name = PropertyMapper::getInstance()->getPropertyName(QStringLiteral("DEVICE_NAME"));
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    QElapsedTimer clock;
    clock.start();
    const quint32 sequence = m_read->read(supplyAIp(), SUPPLY_A, name);
    QVERIFY(sequence != 0);
    QVERIFY(waitForSequence(failed, sequence));
    QVERIFY(clock.elapsed() >= 800);
    const auto row = rowsFor(failed, sequence).first();
    QCOMPARE(row.at(1).toString(), supplyAIp());
    QCOMPARE(row.at(2).toString(), SUPPLY_A);
    QCOMPARE(row.at(3).toString(), name);
    QCOMPARE(row.at(4).toString(), QString());
    QCOMPARE(row.at(5).toString(), QString());
    QVERIFY(rowsFor(replies, sequence).isEmpty());
}

void tst_ReadFaults::supplyPingAnsweredByAnotherHost()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("wrong_sender"), MSG_DISCOVERY, supplyBIp())) > 0);
    QSignalSpy discovered(m_read, &VexaReadInterface::signalDiscoverReply);
    QSignalSpy pings(m_read, &VexaReadInterface::signalPingReply);
    const quint32 sequence = m_read->ping(supplyBIp(), SUPPLY_B);
    QVERIFY(sequence != 0);
    // The reply is reported as a discovery reply, but does not answer the ping.
    QVERIFY(waitForSequence(discovered, sequence));
    QTest::qWait(300);
    QVERIFY(rowsFor(pings, sequence).isEmpty());
}

void tst_ReadFaults::readsFromThreadWithoutEventLoop()
{
    QVERIFY(m_sim.addFault(faultOn(QStringLiteral("silence"), MSG_GET, controllerIp())) > 0);
    QSignalSpy replies(m_read, &VexaReadInterface::signalReadReply);
    QSignalSpy failed(m_read, &VexaReadInterface::signalReadFailed);
    quint32 answered = 0;
    quint32 unanswered = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        answered = m_read->read(supplyAIp(), SUPPLY_A, QStringLiteral("Test Port Count"));
        unanswered = m_read->read(controllerIp(), CONTROLLER, QStringLiteral("Test Port Count"));
    }));
    worker->start();
    QVERIFY(worker->wait(5000));
    worker.reset(); // the caller's thread is gone before any time-out
    QVERIFY(answered != 0 && unanswered != 0);
    QVERIFY(waitForSequence(replies, answered));
    QVERIFY(waitForSequence(failed, unanswered, 8000));
    QCOMPARE(received(m_sim, m_since, MSG_GET, controllerIp()).size(), 4);
}

QTEST_GUILESS_MAIN(tst_ReadFaults)
#include "tst_readfaults.moc"
