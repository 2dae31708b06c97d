// ZqRestClient driven directly (lines and ids of several commands at once),
// against the HTTPS stand-in of the asset service (tests/cli/asset_service.py)
// on the loopback address, with its test CA trusted through the settings.

#include "CliSettings.h"
#include "ZqDataParser.h"
#include "ZqRestClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString SUPPLIES = QStringLiteral("/assets-api/site/0/assets/supplies");
const QString CONTROLLERS = QStringLiteral("/assets-api/site/0/assets/controllers");
const QString FIXTURES = QStringLiteral("/assets-api/site/0/assets/fixtures");
const QString RELATIONS = QStringLiteral("/assets-api/site/0/assets/devicerelations");
const QString TOKEN_PATH = QStringLiteral("/auth/oauth/token");
const QString MACHINE_ID = QStringLiteral("{6f1c2a9e-0b4d-4f7a-9c3e-2d5b8a1e7f60}");

// Builds the JSON text for one device by way of ZqDataParser. Status and address are the same for
// each caller here, so the entries of a test differ in type and serial only, and the serial is
// enough to recognise them in the posted bodies.
QString record(const QString &type, const QString &serial, const QString &address = QStringLiteral("10.0.0.5"))
{
    zq_device_t device;
    device.type = type;
    device.serial = serial;
    device.address = address;
    device.status = 2;
    device.statusDescription = QStringLiteral("ONLINE");
    return ZqDataParser::deviceToJSONString(&device);
}

// Keeps the order of the records. A record without a serial gives an empty string instead of being
// dropped, so the list is as long as the posted array and a comparison shows the gap.
QStringList serialsOf(const QJsonArray &records)
{
    QStringList serials;
    for (const QJsonValue &value : records)
        serials << value.toObject().value(QLatin1String("serial")).toString();
    return serials;
}

} // namespace

// The tests share one service process and one request log. init() empties the log before each test
// and each data row, while each test builds its own client, so no token carries over from one
// client object to the next.
class tst_ZqRestClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void untypedLinesSkipOnlyThemselves();
    void cycles_data();
    void cycles();
    void suppliesAndControllersShareOneToken();

private:
    struct Request
    {
        QString method;
        QString path;
        QString authorization;
        QByteArray body;
        // A body that is not a JSON array gives an empty array, so such a request shows up as a
        // wrong size or an empty serial list.
        QJsonArray json() const { return QJsonDocument::fromJson(body).array(); }
    };

    QList<Request> requests();
    QList<Request> requests(const QString &path);

    // Declared before m_service, so the process is destroyed first and the two directories are
    // removed only after that.
    QTemporaryDir m_config;
    QTemporaryDir m_certificates;
    QProcess m_service;
    // Output of the service not yet parsed. It may end in the middle of a line, which then waits
    // for the next read.
    QByteArray m_buffer;
    QList<Request> m_requests;
};

void tst_ZqRestClient::initTestCase()
{
    QVERIFY(m_config.isValid() && m_certificates.isValid());
    // Before the first QSettings: the settings file of this run only.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());

    const QString source = qEnvironmentVariable("VEXA_SOURCE_DIR");
    QVERIFY2(!source.isEmpty(), "VEXA_SOURCE_DIR not set");
    m_service.start(QStringLiteral("python3"),
                    {source + QStringLiteral("/tests/cli/asset_service.py"), m_certificates.path()});
    QVERIFY(m_service.waitForStarted());
    QJsonObject ready;
    // No event loop runs here, so waitForReadyRead() has to fetch the output. A line that is not a
    // JSON object leaves ready empty and the loop goes on until the deadline.
    QDeadlineTimer deadline(30000);
    while (ready.isEmpty() && !deadline.hasExpired()) {
        m_service.waitForReadyRead(100);
        m_buffer += m_service.readAllStandardOutput();
        const int end = m_buffer.indexOf('\n');
        if (end >= 0) {
            ready = QJsonDocument::fromJson(m_buffer.left(end)).object();
            // Removes only the line just parsed. Anything behind it stays in m_buffer for
            // requests().
            m_buffer.remove(0, end + 1);
        }
    }
    // After a timeout ready is empty, so event is an empty string and the run stops here, before
    // any settings are written.
    QCOMPARE(ready.value(QLatin1String("event")).toString(), QStringLiteral("ready"));

    QSettings settings(CliSettings::ORGANISATION, CliSettings::APPLICATION);
    settings.setValue(CliSettings::KEY_ASSET_BASE_URL,
                      QStringLiteral("https://127.0.0.1:%1").arg(ready.value(QLatin1String("port")).toInt()));
    settings.setValue(CliSettings::KEY_ASSET_CA_FILE, ready.value(QLatin1String("ca")).toString());
    settings.setValue(CliSettings::KEY_ASSET_CLIENT_ID, ready.value(QLatin1String("client_id")).toString());
    settings.setValue(CliSettings::KEY_ASSET_CLIENT_SECRET, ready.value(QLatin1String("client_secret")).toString());
    // Writes the values to disk now, so that another QSettings object can read them, and makes
    // status() report a failed write.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}

void tst_ZqRestClient::cleanupTestCase()
{
    // Gives the service end of file on its standard input. It has five seconds to exit by itself
    // before it is killed.
    m_service.closeWriteChannel();
    if (!m_service.waitForFinished(5000))
        m_service.kill();
}

void tst_ZqRestClient::init()
{
    // Reading comes before clearing: lines of the previous test that are still unparsed would
    // otherwise be counted in the next one.
    requests();
    m_requests.clear();
}

// Returns everything logged since init(), not just what is new, so it can be called repeatedly. It
// does not wait: callers first let the event loop run through a QTRY macro.
QList<tst_ZqRestClient::Request> tst_ZqRestClient::requests()
{
    m_buffer += m_service.readAllStandardOutput();
    int end;
    // Takes complete lines only. With two full lines and the start of a third in the buffer, two
    // requests are appended and the fragment is kept.
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QJsonObject line = QJsonDocument::fromJson(m_buffer.left(end)).object();
        m_buffer.remove(0, end + 1);
        // The values must follow the field order of Request, as three of them are strings and a
        // swap would still compile.
        m_requests.append({line.value(QLatin1String("method")).toString(), line.value(QLatin1String("path")).toString(),
                           line.value(QLatin1String("authorization")).toString(),
                           line.value(QLatin1String("body")).toString().toUtf8()});
    }
    return m_requests;
}

QList<tst_ZqRestClient::Request> tst_ZqRestClient::requests(const QString &path)
{
    QList<Request> out;
    for (const Request &request : requests()) {
        if (request.path == path)
            out << request;
    }
    return out;
}

void tst_ZqRestClient::untypedLinesSkipOnlyThemselves()
{
    ZqRestClient client(nullptr, MACHINE_ID);
    QSignalSpy ended(&client, &ZqRestClient::signalPublishEnd);
    QSignalSpy failed(&client, &ZqRestClient::signalPublishFailed);
    const QString id = QStringLiteral("10.0.0.5");
    client.add(id, true, record(QStringLiteral("supply"), QStringLiteral("5A5101000001")));
    client.add(id, true, record(QString(), QStringLiteral("00120009"))); // no type
    client.add(id, true, record(QStringLiteral("Supply"), QStringLiteral("5A5101000009"))); // not a type
    client.add(id, true, QStringLiteral("not a record"));
    client.add(id, true, QStringLiteral(" 10.0.0.5, 5A5101000001, Lobby")); // CSV form
    client.add(id, true, record(QStringLiteral("fixture"), QStringLiteral("00120001")));
    client.publish(id, QStringLiteral("k1"));

    // Waits for the sum of both signals, so a failed publish ends the wait at once and the next
    // check names it, instead of using up the 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count() + failed.count(), 1, 20000);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(0).toString(), QStringLiteral("k1"));
    // Looks at the last post because the first one goes out without a token and is repeated.
    QCOMPARE(serialsOf(requests(SUPPLIES).last().json()), QStringList{QStringLiteral("5A5101000001")});
    QCOMPARE(serialsOf(requests(FIXTURES).last().json()), QStringList{QStringLiteral("00120001")});
    // Compared as text, so names, key order and the order of the two relation posts are all fixed
    // by this test. The rejected serials must not appear among the children either.
    QCOMPARE(QString::fromUtf8(requests(RELATIONS).at(0).body),
             QStringLiteral("[{\"name\":\"Created by gateway: gateway - supply relation\",\"type\":2,\"parent\":\"")
                 + MACHINE_ID + QStringLiteral("\",\"children\":[\"5A5101000001\"]}]"));
    QCOMPARE(QString::fromUtf8(requests(RELATIONS).at(1).body),
             QStringLiteral("[{\"name\":\"Created by gateway: supply - fixture relation\",\"type\":1,"
                            "\"parent\":\"10.0.0.5\",\"children\":[\"00120001\"]}]"));
}

void tst_ZqRestClient::cycles_data()
{
    // Entry A starts a cycle; B and C are handed over while it runs.
    QTest::addColumn<QString>("labelB");
    QTest::addColumn<QString>("labelC");
    // The outer list holds the expected posts in order, each inner list the serials sent together
    // in one post.
    QTest::addColumn<QList<QStringList>>("cycles");
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    const QString c = QStringLiteral("C");
    // An address at the head of the queue does not take a waiting broadcast along, so three posts
    // follow: A, then B, then C. In the next row the broadcast is ahead and does take the address
    // with it: A, then B and C.
    QTest::newRow("address, then broadcast: one cycle each")
        << QStringLiteral("10.0.0.2") << QStringLiteral("broadcast") << QList<QStringList>{{a}, {b}, {c}};
    QTest::newRow("broadcast, then address: one cycle for both")
        << QStringLiteral("broadcast") << QStringLiteral("10.0.0.2") << QList<QStringList>{{a}, {b, c}};
    QTest::newRow("the same label twice: never in one cycle")
        << QStringLiteral("10.0.0.3") << QStringLiteral("10.0.0.3") << QList<QStringList>{{a}, {b}, {c}};
    // B has the label of A, which is still being sent, so it may not join that cycle. Once A is
    // done, B and C have different labels and share the second one.
    QTest::newRow("the label in flight waits")
        << QStringLiteral("10.0.0.1") << QStringLiteral("10.0.0.4") << QList<QStringList>{{a}, {b, c}};
}

void tst_ZqRestClient::cycles()
{
    QFETCH(QString, labelB);
    QFETCH(QString, labelC);
    QFETCH(QList<QStringList>, cycles);

    ZqRestClient client(nullptr, MACHINE_ID);
    QSignalSpy ended(&client, &ZqRestClient::signalPublishEnd);
    client.add(QStringLiteral("10.0.0.1"), false, record(QStringLiteral("supply"), QStringLiteral("A")));
    client.publish(QStringLiteral("10.0.0.1"), QStringLiteral("kA"));
    client.add(labelB, false, record(QStringLiteral("supply"), QStringLiteral("B")));
    client.publish(labelB, QStringLiteral("kB"));
    client.add(labelC, false, record(QStringLiteral("supply"), QStringLiteral("C")));
    client.publish(labelC, QStringLiteral("kC"));
    // Still busy after all three calls, which shows that B and C were queued and did not each
    // start on an idle client.
    QVERIFY(client.isBusy());

    // Waits for the client to become idle, not for the signals: all three keys are reported after
    // the first cycle, while later cycles may still have to post.
    QTRY_VERIFY_WITH_TIMEOUT(!client.isBusy(), 20000);
    QList<QStringList> posted;
    for (const Request &request : requests(SUPPLIES)) {
        // An empty token leaves just the scheme and a space in the header. Without this filter A
        // would be listed twice, once refused and once accepted.
        if (request.authorization != QLatin1String("Bearer ")) // the first post goes without a token
            posted << serialsOf(request.json());
    }
    QCOMPARE(posted, cycles);
    // Every key handed over is reported at the end of the first cycle.
    QCOMPARE(ended.count(), 3);
}

void tst_ZqRestClient::suppliesAndControllersShareOneToken()
{
    ZqRestClient client(nullptr, MACHINE_ID);
    QSignalSpy ended(&client, &ZqRestClient::signalPublishEnd);
    const QString id = QStringLiteral("broadcast");
    // The number is written as two hex digits, so the serials end in 01 to 78 and are all
    // different. 120 entries need more than two batches of 50.
    for (int n = 1; n <= 120; ++n)
        client.add(id, true,
                   record(QStringLiteral("supply"), QStringLiteral("5A51020000%1").arg(n, 2, 16, QLatin1Char('0'))));
    for (int n = 1; n <= 3; ++n)
        client.add(id, true, record(QStringLiteral("controller"), QStringLiteral("PH-%1").arg(n)));
    client.publish(id, QStringLiteral("k"));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);

    const QList<Request> all = requests();
    // Guards the fixed indexes 0 to 2 used below.
    QVERIFY(all.size() >= 3);
    // Supplies and controllers go out together at the start; both 401
    // replies lead to a single token request.
    QCOMPARE(QSet<QString>({all.at(0).path, all.at(1).path}), QSet<QString>({SUPPLIES, CONTROLLERS}));
    QCOMPARE(all.at(2).path, TOKEN_PATH);
    QCOMPARE(requests(TOKEN_PATH).size(), 1);

    QList<int> supplyBatches;
    for (const Request &request : requests(SUPPLIES)) {
        if (request.authorization != QLatin1String("Bearer "))
            supplyBatches << request.json().size();
    }
    // 120 supplies go out as 50, 50 and 20, with the refused post left out of the count. The
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    QCOMPARE(supplyBatches, (QList<int>{50, 50, 20}));
    const QList<Request> controllers = requests(CONTROLLERS);
    QCOMPARE(controllers.size(), 2); // refused once, then with the token
    QCOMPARE(serialsOf(controllers.last().json()),
             (QStringList{QStringLiteral("PH-1"), QStringLiteral("PH-2"), QStringLiteral("PH-3")}));

    // One relations request: the gateway's supplies, then its controllers.
    const QList<Request> relations = requests(RELATIONS);
    // Although the supplies were posted in three batches, their relation is sent once, with all
    // 120 serials as children.
    QCOMPARE(relations.size(), 1);
    const QJsonArray objects = relations.at(0).json();
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects.at(0).toObject().value(QLatin1String("type")).toInt(), 2);
    QCOMPARE(objects.at(0).toObject().value(QLatin1String("children")).toArray().size(), 120);
    QCOMPARE(objects.at(1).toObject().value(QLatin1String("type")).toInt(), 3);
    QCOMPARE(objects.at(1).toObject().value(QLatin1String("parent")).toString(), MACHINE_ID);
}

// Runs the tests under a QCoreApplication, which supplies the event loop without needing a
// display. The moc include below is required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_ZqRestClient)
#include "tst_ZqRestClient.moc"
