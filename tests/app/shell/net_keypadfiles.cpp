// The main window's keypad file commands end to end: the real window, the
// keypad client and the keypad double (tools/keypaddouble) inside the test
// network. Saving reads the keypad and writes the file; opening the file
// sends its sections back to the keypad.
#include "Comm.h"
#include "DataSupply.h"
#include "DialogAnswers.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "ScratchProgramSettings.h"
#include "SettingsPage.h"
#include "SystemConfiguration.h"

#include "app/keypad/KeypadDouble.h"
#include "dictionary/DeviceDictionary.h"
#include "dictionary/TimeScale.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
QString keypadTestFile(const QString &name)
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR") + QStringLiteral("/tests/app/keypad/") + name;
}

// The Python reader of the file (json and the schema); empty when it passes.
QString pythonCheck(const QString &path, const QString &expected)
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("/usr/bin/python3"),
                {keypadTestFile(QStringLiteral("check_keypad_file.py")), path,
                 keypadTestFile(QStringLiteral("keypad-config.schema.json")), expected});
    if (!check.waitForFinished(30000))
        return QStringLiteral("checker did not finish");
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
        return {};
    return QString::fromUtf8(check.readAll());
}

QList<QJsonObject> requests(const QJsonArray &records, const QString &method)
{
    QList<QJsonObject> out;
    for (const QJsonValue &value : records) {
        if (value.toObject().value(QLatin1String("method")).toString() == method)
            out.append(value.toObject());
    }
    return out;
}

QStringList paths(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &record : list)
        out.append(record.value(QLatin1String("path")).toString());
    return out;
}

// The last body posted to a path, leaving out the keypad's separate
// "save_settings" requests.
QJsonObject lastBodyOf(const QList<QJsonObject> &list, const QString &path)
{
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (it->value(QLatin1String("path")).toString() != path)
            continue;
        const QJsonObject body = QJsonDocument::fromJson(it->value(QLatin1String("body")).toString().toUtf8()).object();
        if (body.keys() != QStringList{QStringLiteral("save_settings")})
            return body;
    }
    return {};
}
} // namespace

class net_KeypadFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void saveReadsTheKeypad();
    void openSendsTheFile();

private:
    SettingsPage *settingsPage() const { return m_window->findChild<SettingsPage *>(QStringLiteral("settingsPage")); }
    void waitForQueue() const;

    QTemporaryDir m_config;
    KeypadDouble m_double;
    DialogAnswers m_dialogs;
    std::unique_ptr<Lumaset> m_window;
};

void net_KeypadFiles::initTestCase()
{
    if (!KeypadDouble::inTestNetwork())
        QSKIP("runs only inside the test network");
    QVERIFY(m_config.isValid());
    ScratchProgramSettings::apply(m_config.path(), m_config.path(), false, m_config.path());
    QVERIFY(m_double.start());
    m_window = std::make_unique<Lumaset>();
    TimeScale::setFactor(0.05);
    Comm::Instance()->setAddress(m_double.ip());
    waitForQueue();
}

void net_KeypadFiles::cleanupTestCase()
{
    m_window.reset();
    m_double.stop();
}

void net_KeypadFiles::waitForQueue() const
{
    QTRY_VERIFY_WITH_TIMEOUT(Comm::Instance()->queuedMessages().isEmpty(), 20000);
    QTest::qWait(300); // the last reply
}

void net_KeypadFiles::saveReadsTheKeypad()
{
    m_double.clear();
    m_dialogs.clearRecords();
    const QString path = m_config.filePath(QStringLiteral("Config.js"));
    // The user picks the file while the keypad's replies come in.
    m_dialogs.onFile = [&](const DialogSeam::FileDialog &) {
        waitForQueue();
        return path;
    };
    emit settingsPage()->signalSettingsButtonTriggered(1);
    m_dialogs.onFile = nullptr;
    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.first().directory, m_config.filePath(QStringLiteral("Config.js")));
    QVERIFY2(m_dialogs.boxes.isEmpty(), qPrintable(m_dialogs.boxes.value(0).text));

    const QList<QJsonObject> gets = requests(m_double.records(), QStringLiteral("GET"));
    // The button mode read here reaches the on-screen keypad of the Effects
    // page, which then reads its active scene; the save reads are the rest.
    QStringList saveReads = paths(gets);
    saveReads.removeIf([](const QString &path) { return path.startsWith(QLatin1String("/api/v1/button")); });
    QCOMPARE(saveReads,
             (QStringList{"/api/v1/ifconfig.js", "/api/v1/status.js", "/api/v1/ambient.js", "/api/v1/support.js"}));

    // The double's values, compared by Python's json reader after the schema.
    QFile expected(m_config.filePath(QStringLiteral("expected.json")));
    QVERIFY(expected.open(QIODevice::WriteOnly));
    expected.write(
        QJsonDocument(
            QJsonObject{
                {"config",
                 QJsonObject{{"id_string", "Hall Keypad"},
                             {"universe", 3},
                             {"vexa_version", 2},
                             {"num_ports", 2},
                             {"num_lights", 24},
                             {"ui_mode", 2}}},
                {"status", QJsonObject{{"light_intensity", 180}}},
                {"ambient",
                 QJsonObject{{"nightlight_enabled", true},
                             {"ambient_nightlight", 20},
                             {"ambient_low", 8},
                             {"ambient_high", 16}}},
                {"support", QJsonObject{{"buzzer_enabled", true}, {"prox_enabled", false}, {"startup_button", 2}}},
            })
            .toJson());
    expected.close();
    const QString problems = pythonCheck(path, expected.fileName());
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void net_KeypadFiles::openSendsTheFile()
{
    const QString path = m_config.filePath(QStringLiteral("Config.js"));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the saved file of the previous step");
    QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    // A changed name and thresholds, and addresses the file has no business sending.
    QJsonObject config = top.value(QLatin1String("config")).toObject();
    config.insert(QStringLiteral("id_string"), QStringLiteral("Lobby Keypad"));
    config.insert(QStringLiteral("ip"), 16777226);
    config.insert(QStringLiteral("gateway"), 16777226);
    top.insert(QStringLiteral("config"), config);
    QJsonObject ambient = top.value(QLatin1String("ambient")).toObject();
    ambient.insert(QStringLiteral("ambient_low"), 5);
    top.insert(QStringLiteral("ambient"), ambient);
    QJsonObject support = top.value(QLatin1String("support")).toObject();
    support.insert(QStringLiteral("buzzer_enabled"), false);
    top.insert(QStringLiteral("support"), support);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(top).toJson());
    file.close();

    waitForQueue();
    m_double.clear();
    m_dialogs.boxes.clear();
    // A wall keypad in the map at the address the file names (16777226,
    // 10.0.0.1), the one the keypad configuration holds once the file is
    // loaded: its record takes the loaded configuration; the builder reports it.
    const QString loadedAddress = QStringLiteral("10.0.0.1");
    constexpr quint64 KEYPAD = 0xFDB60010;
    QVERIFY(DeviceDictionary::getInstance()->isKeystraUToneKeypad(KEYPAD));
    auto *keypad = new DataSupply(DataSupplyTypeEnum(2), nullptr);
    keypad->setUID(KEYPAD);
    keypad->setSerialNumber(KEYPAD);
    keypad->setIPAddress(QHostAddress(loadedAddress));
    QVERIFY(m_window->mapModel()->addDataSupply(keypad));
    QSignalSpy mirrored(m_window->mapBuilder(), &MapBuilder::signalMapModelChange);
    m_dialogs.onFile = [&](const DialogSeam::FileDialog &) { return path; };
    emit settingsPage()->signalSettingsButtonTriggered(0);
    m_dialogs.onFile = nullptr;
    QVERIFY2(m_dialogs.boxes.isEmpty(), qPrintable(m_dialogs.boxes.value(0).text));
    QCOMPARE(SystemConfiguration::Instance()->ipAddress(), loadedAddress);
    QVERIFY(std::any_of(mirrored.cbegin(), mirrored.cend(),
                        [&](const QList<QVariant> &change) { return change.at(0).toString() == loadedAddress; }));
    m_window->mapModel()->deleteDataSupply(KEYPAD, true);

    // Each section of the file goes out, each followed by its save request.
    const QStringList sections{"/api/v1/ifconfig.js", "/api/v1/button1.js", "/api/v1/button2.js", "/api/v1/button3.js",
                               "/api/v1/button4.js",  "/api/v1/button5.js", "/api/v1/button6.js", "/api/v1/status.js",
                               "/api/v1/ambient.js",  "/api/v1/support.js"};
    QList<QJsonObject> posts;
    const auto allSent = [&] {
        posts = requests(m_double.records(), QStringLiteral("POST"));
        const QStringList sent = paths(posts);
        return std::all_of(sections.cbegin(), sections.cend(),
                           [&](const QString &path) { return sent.contains(path); });
    };
    QVERIFY2(QTest::qWaitFor(allSent, 20000), qPrintable(paths(posts).join(QLatin1Char(' '))));
    waitForQueue();
    posts = requests(m_double.records(), QStringLiteral("POST"));
    for (const QJsonObject &post : std::as_const(posts)) {
        qInfo("posted %s %s", qPrintable(post.value(QLatin1String("path")).toString()),
              qPrintable(post.value(QLatin1String("body")).toString()));
    }
    for (const QJsonObject &post : std::as_const(posts)) {
        if (post.value(QLatin1String("path")).toString() != QLatin1String("/api/v1/ifconfig.js"))
            continue;
        const QJsonObject sent =
            QJsonDocument::fromJson(post.value(QLatin1String("body")).toString().toUtf8()).object();
        QVERIFY(!sent.contains(QLatin1String("ip")));
        QVERIFY(!sent.contains(QLatin1String("gateway")));
        QVERIFY(!sent.contains(QLatin1String("netmask")));
    }
    // The last post of each section carries the file's values.
    QCOMPARE(lastBodyOf(posts, QStringLiteral("/api/v1/ifconfig.js")).value(QLatin1String("id_string")).toString(),
             QStringLiteral("Lobby Keypad"));
    QCOMPARE(lastBodyOf(posts, QStringLiteral("/api/v1/ambient.js")).value(QLatin1String("ambient_low")).toInt(), 5);
    QCOMPARE(
        lastBodyOf(posts, QStringLiteral("/api/v1/support.js")).value(QLatin1String("buzzer_enabled")).toBool(true),
        false);
    // Every body is compact with its keys in order, as the keypad takes them.
    for (const QJsonObject &post : posts) {
        QCOMPARE(post.value(QLatin1String("body")).toString(), post.value(QLatin1String("canonical")).toString());
    }
}

QTEST_MAIN(net_KeypadFiles)
#include "net_keypadfiles.moc"
