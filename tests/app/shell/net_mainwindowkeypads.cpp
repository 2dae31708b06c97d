// The real main window over the commissioning installation with two wall
// keypads, the Hall keypad's web interface served by a keypad double from
// the start and the Foyer keypad's only from the second test on: each
// keypad's page shows, and each keypad write sends, only what that keypad
// said or what was typed for it, and what its web interface replies stands
// in the map as the device's.
#include "Comm.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "JSONHandler.h"
#include "MapModel.h"
#include "NetworkInfo.h"
#include "NetworkInterfaceWidget.h"
#include "NotificationBanner.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "SystemConfiguration.h"
#include "WindowTestCase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {
// Passed both to the opening discovery and to the second one in eachKeypadGetsItsOwnButtons, so
// both ask the devices for the same kinds of properties.
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
// Limits a whole discovery; RESULT_TIMEOUT_MS limits the shorter waits for the keypad queue and
// for single requests. Both are upper bounds, so a run that goes well doesn't spend them.
constexpr int JOB_TIMEOUT_MS = 120000;
constexpr int RESULT_TIMEOUT_MS = 90000;
constexpr quint64 HALL = 0xFDB60001ULL;
constexpr quint64 FOYER = 0xFDB60002ULL;
// The property writeGateway edits. The tests change only this one by typing, so whatever else
// turns up in a post comes from what the application already held for that keypad.
const QString GATEWAY = QStringLiteral("Default Gateway");
// Compared with startsWith, so text that the banner adds after this sentence doesn't matter.
const QString INCOMPLETE = QStringLiteral("Scan for properties on this device is incomplete.");
// What only a keypad's web interface reports.
const QStringList WEB_ONLY_KEYS = {"vexa_version", "num_ports",    "num_lights",
                                   "ui_mode",      "prox_enabled", "button_enabled"};

// A double's record keeps the request body as a string, so it has to be parsed separately from the
// record. A missing or unparsable body gives an empty object, for which contains() is false and
// value().toInt() is 0.
QJsonObject bodyOf(const QJsonValue &record)
{
    return QJsonDocument::fromJson(record.toObject().value("body").toString().toUtf8()).object();
}
} // namespace

// Qt Test runs the private slots in the order declared here, not in the order they are defined
// below, and they share one window, map and pair of doubles. The map test comes first because it
// relies on the first discovery's replies, the silent test needs the Foyer double not yet started,
// and the last test starts it. Moving a slot changes what the others find.
class net_MainWindowKeypads : public WindowTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mapLoadKeepsTheKeypadsReplies();
    void silentKeypadGetsNothingUnread();
    void eachKeypadGetsItsOwnButtons();

private:
    // A request as Comm::sendPost announces it on the client's side. This also covers posts meant
    // for the Foyer keypad while no double is running to record them; host tells which keypad a
    // post was for.
    struct Post
    {
        QString host;
        QString path;
        QJsonObject body;
    };
    // Lets the keypad client's queue run dry.
    void settleKeypads();
    void select(quint64 uid);
    // Looks among the editors of the settings page, so select() has to come first. Returns null if
    // there is no editor for the property.
    PropertyWidget *row(const QString &property) const;
    QString rowText(const QString &property) const;
    QList<Qt::CheckState> buttons() const;
    void enter(const QString &property, const QString &text);
    void apply();
    // A write of the gateway to one keypad, and the keypad client's posts
    // until its queue is dry again.
    void writeGateway(quint64 keypad, const QString &gateway, QList<Post> *sent = nullptr);
    // The POST requests the double itself received, as opposed to the client's view in Post.
    QJsonArray posts(const KeypadDouble &keypad) const;
    void startFoyer();

    KeypadDouble m_hall;
    KeypadDouble m_foyer;
    // Found inside the window and deleted with it, so it must not be used once m_window is reset.
    SettingsPage *m_page = nullptr;
    QTemporaryDir m_files;
};

void net_MainWindowKeypads::initTestCase()
{
    // A skip in initTestCase skips every test function, so none of them has to check for the
    // network again.
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    m_dialogs.answer = QMessageBox::Yes;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS, &m_hall));
    MapModel *model = m_window->mapModel();
    QVERIFY(model->getDataSupply(HALL) && model->getDataSupply(FOYER));
    // The Foyer keypad has no web interface yet, so its gateway can only come from the discovery
    // itself. It may arrive after the window has opened, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!model->getDataSupply(FOYER)->getProperty(GATEWAY).isEmpty(), 30000);
    settleKeypads();
    // Changed only after the opening discovery and the keypad queue are done, so the factor
    // applies to the tests and not to the opening.
    TimeScale::setFactor(0.1);
    m_page = m_window->findChild<SettingsPage *>();
    QVERIFY(m_page);
}

void net_MainWindowKeypads::cleanupTestCase()
{
    // The window goes first, so that the keypad client is gone before the doubles it talks to
    // stop.
    m_window.reset();
    m_foyer.stop();
    m_hall.stop();
}

// A failed wait returns from this helper only. That is why callers check
// QTest::currentTestFailed() before they judge what was sent.
void net_MainWindowKeypads::settleKeypads()
{
    // An empty queue means that nothing is waiting to go out, while the message taken last may
    // still be under way. The fixed wait below covers that exchange.
    QTRY_VERIFY_WITH_TIMEOUT(Comm::Instance()->queuedMessages().isEmpty(), RESULT_TIMEOUT_MS);
    QTest::qWait(500); // the last exchange
}

void net_MainWindowKeypads::select(quint64 uid)
{
    // The view shows the proxy model, so the source index has to be mapped first. A device that
    // the tree doesn't hold, or that the proxy filters out, gives an invalid index and fails here.
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    const QModelIndex row = m_window->deviceTree()->getProxyModel()->mapFromSource(
        m_window->deviceTree()->getModel()->getModelIndexByUid(uid));
    QVERIFY(row.isValid());
    // Replaces the selection with the one whole row, so a device selected earlier can't stay part
    // of it.
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTRY_COMPARE(m_page->currentPage(), 2);
}

PropertyWidget *net_MainWindowKeypads::row(const QString &property) const
{
    return m_page->dataSupplyPropertyEditors().value(property);
}

// Reads what the user would see, whatever kind of editor the row has. Missing rows and editors
// come back as marker texts instead of failing here, so the caller's comparison prints them.
QString net_MainWindowKeypads::rowText(const QString &property) const
{
    const PropertyWidget *editor = row(property);
    if (!editor || !editor->isVisible())
        return QStringLiteral("<no row>");
    // Has to come before the line edit check, since a spin box contains a QLineEdit of its own.
    // text() gives the displayed text, including any special text for a value, where value() would
    // give only a number.
    if (auto *spin = editor->findChild<QSpinBox *>())
        return spin->text();
    if (auto *combo = editor->findChild<QComboBox *>())
        return combo->currentText();
    // The partial state must be tested first: isChecked() is also true for a partially checked
    // box, so an unread value would otherwise read as "1".
    if (auto *box = editor->findChild<QCheckBox *>())
        return box->checkState() == Qt::PartiallyChecked ? QStringLiteral("--") : box->isChecked() ? "1" : "0";
    if (auto *edit = editor->findChild<QLineEdit *>())
        return edit->text();
    return QStringLiteral("<no editor>");
}

// Gives the states for keys 1 to 6 at list positions 0 to 5. Needs a page with the "Buttons
// Enabled" row to be shown, and a box that isn't found counts as partially checked, the same state
// as a button not read.
QList<Qt::CheckState> net_MainWindowKeypads::buttons() const
{
    QList<Qt::CheckState> states;
    for (int key = 1; key <= 6; ++key) {
        const auto *box =
            row(QStringLiteral("Buttons Enabled"))->findChild<QCheckBox *>(QStringLiteral("checkBoxButton%1").arg(key));
        states << (box ? box->checkState() : Qt::PartiallyChecked);
    }
    return states;
}

void net_MainWindowKeypads::enter(const QString &property, const QString &text)
{
    PropertyWidget *editor = row(property);
    QVERIFY2(editor && editor->isVisible(), qPrintable(property));
    auto *edit = editor->findChild<QLineEdit *>();
    QVERIFY(edit);
    // Real key events are used because setText() doesn't emit textEdited, so the application might
    // not take the change as the user's. Selecting all and pressing Backspace removes the old
    // value before the new one is typed.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void net_MainWindowKeypads::apply()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
    QVERIFY(button);
    // The button may become usable only once the edit has been handled, and a click on a disabled
    // button would have no effect.
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void net_MainWindowKeypads::writeGateway(quint64 keypad, const QString &gateway, QList<Post> *out)
{
    QList<Post> sent;
    // Connected before the write starts, so that no post is missed. The lambda records each post
    // for any host, which lets the tests notice one sent to the wrong keypad.
    const QMetaObject::Connection heard = connect(
        Comm::Instance(), &Comm::sendPost, this, [&sent](const QNetworkRequest &request, const QByteArray &body, bool) {
            sent.append({request.url().host(), request.url().path(), QJsonDocument::fromJson(body).object()});
        });
    select(keypad);
    enter(GATEWAY, gateway);
    apply();
    // The keypad's push follows the write's end.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(sent.cbegin(), sent.cend(),
                                         [](const Post &post) { return post.path == JSONHandler::IfconfigPath; }),
                             RESULT_TIMEOUT_MS);
    // The ifconfig post that was awaited need not be the last one. Letting the queue run dry
    // collects the rest, so checks that something was not sent cover the whole write.
    settleKeypads();
    disconnect(heard);
    if (out)
        *out = sent;
}

QJsonArray net_MainWindowKeypads::posts(const KeypadDouble &keypad) const
{
    QJsonArray out;
    for (const QJsonValue &record : keypad.records()) {
        // The double also records the client's reads; only the POST requests are writes.
        if (record.toObject().value("method").toString() == QLatin1String("POST"))
            out.append(record);
    }
    return out;
}

// The Foyer keypad's web interface as its memory reports it: buttons 3 and
// 4 disabled, start-up show 4, sound and night mode off.
void net_MainWindowKeypads::startFoyer()
{
    QVERIFY(m_foyer.start(201));
    // The application contacts a keypad at the address its device has in the simulator, so the
    // double has to answer at exactly that one.
    QCOMPARE(m_foyer.ip(), m_sim.device(FOYER).value("ip").toString());
    // The address is sent as a signed 32-bit number, so one with the top bit set becomes negative:
    // 0xC0A80001, or 3232235521, would turn into -1062731775.
    const qint32 unicast = qint32(quint32(m_sim.token(FOYER, 36)));
    // Sets what the double reports for one path. A QVERIFY in here leaves only the lambda, so the
    // test checks for a failure after startFoyer returns.
    const auto state = [this](const QString &path, const QJsonObject &body) {
        QVERIFY(m_foyer.call({{"cmd", "state"}, {"path", path}, {"body", body}}).value("ok").toBool());
    };
    // The 12 lights differ from the Hall keypad's 24, so a value shown or sent for the wrong
    // keypad is noticed.
    state(JSONHandler::IfconfigPath,
          {{"ip", SystemConfiguration::unicastAddressToInt(m_foyer.ip())},
           {"gateway", 0},
           {"netmask", SystemConfiguration::unicastAddressToInt("255.255.255.0")},
           {"id_string", "Foyer Keypad"},
           {"firmware_version", 104},
           {"universe", 3},
           {"vexa_version", 2},
           {"num_ports", 1},
           {"num_lights", 12},
           {"ui_mode", 1},
           {"lock_out", false},
           {"tintlock_profile", 0},
           {"dmx_unicast", false},
           {"dmx_unicast_ip", unicast}});
    state(JSONHandler::SupportPath, {{"buzzer_enabled", false}, {"prox_enabled", false}, {"startup_button", 4}});
    state(JSONHandler::AmbientPath,
          {{"nightlight_enabled", false}, {"ambient_nightlight", 20}, {"ambient_low", 8}, {"ambient_high", 16}});
    // Only buttons 3 and 4 are given a state below. The others keep what the double reports by
    // itself, which the last test expects to be enabled.
    state(JSONHandler::buttonPath(3),
          {{"effect_name", "color-wash"},
           {"duration", 20},
           {"saturation", 255},
           {"intensity", 255},
           {"direction", "forward"},
           {"button_enabled", false}});
    state(JSONHandler::buttonPath(4),
          {{"effect_name", "chasing-rainbow"},
           {"duration", 30},
           {"saturation", 200},
           {"intensity", 255},
           {"direction", "reverse"},
           {"width", 4},
           {"button_enabled", false}});
}

// The Foyer keypad's web interface does not answer: its page shows as not
// read what only the web interface gives, and a write to it sends none of
// that, nor the Hall keypad's buttons.
void net_MainWindowKeypads::silentKeypadGetsNothingUnread()
{
    select(FOYER);
    // "--" is how a row shows a value that was never read.
    for (const QString &name : {QStringLiteral("Protocol Version"), QStringLiteral("Vexa Output Lights per Port"),
                                QStringLiteral("Panel Mode")})
        QVERIFY2(rowText(name) == QLatin1String("--"), qPrintable(name + ": " + rowText(name)));
    QCOMPARE(buttons(), QList<Qt::CheckState>(6, Qt::PartiallyChecked));

    // Empties the Hall record, so that a post found there afterwards can only come from the write
    // to the Foyer keypad.
    m_hall.clear();
    QList<Post> sent;
    writeGateway(FOYER, QStringLiteral("198.51.100.248"), &sent);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(posts(m_hall).isEmpty());
    for (const Post &post : sent) {
        const QString what = post.host + post.path + " " + QJsonDocument(post.body).toJson(QJsonDocument::Compact);
        QCOMPARE(post.host, m_sim.device(FOYER).value("ip").toString());
        QVERIFY2(!post.path.startsWith(QLatin1String("/api/v1/button")), qPrintable(what));
        // The Foyer keypad has not reported any of these keys, so a value sent for one would be
        // made up or taken from another device.
        for (const QString &key : WEB_ONLY_KEYS)
            QVERIFY2(!post.body.contains(key), qPrintable(what));
        // What its memory said: start-up show 4, sound and night mode off.
        if (post.body.contains("startup_button"))
            QCOMPARE(post.body.value("startup_button").toInt(), 4);
        if (post.body.contains("buzzer_enabled"))
            QCOMPARE(post.body.value("buzzer_enabled").toBool(), false);
        if (post.body.contains("nightlight_enabled"))
            QCOMPARE(post.body.value("nightlight_enabled").toBool(), false);
    }
    // Showing the Hall page in between checks that its button states don't stay behind in the
    // Foyer page's boxes.
    select(HALL);
    select(FOYER);
    QCOMPARE(buttons(), QList<Qt::CheckState>(6, Qt::PartiallyChecked));
}

// Both web interfaces answer one discovery: each page shows its own keypad's
// buttons, and a gateway write to the Hall keypad sends it its own buttons,
// not the Foyer keypad's disabled 3 and 4, and nothing to the Foyer keypad.
void net_MainWindowKeypads::eachKeypadGetsItsOwnButtons()
{
    startFoyer();
    if (QTest::currentTestFailed())
        return;
    // Created before the discovery starts, so that its end can't be missed. wait() reports only a
    // signal that arrives while it waits, so the isEmpty() check below covers an end that came
    // earlier.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndRead(CATEGORIES, 1);
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    // The end of the task doesn't show that the web interfaces have been read, so this waits until
    // each double has been asked for button 6. The lambda is called anew at each poll and so sees
    // fresh records; settleKeypads then leaves time for the reply.
    for (const KeypadDouble *keypad : {&m_hall, &m_foyer})
        QTRY_VERIFY_WITH_TIMEOUT(
            [keypad] {
                for (const QJsonValue &record : keypad->records())
                    if (record.toObject().value("path").toString() == JSONHandler::buttonPath(6))
                        return true;
                return false;
            }(),
            RESULT_TIMEOUT_MS);
    settleKeypads();

    NotificationBanner *banner = m_page->notificationBanner();
    select(HALL);
    // The banner may show some other message; only the notice of an incomplete scan counts as a
    // failure.
    QVERIFY2(!banner->isVisible() || !banner->text().startsWith(INCOMPLETE), qPrintable(banner->text()));
    QCOMPARE(buttons(), QList<Qt::CheckState>(6, Qt::Checked));
    select(FOYER);
    QVERIFY2(!banner->isVisible() || !banner->text().startsWith(INCOMPLETE), qPrintable(banner->text()));
    QCOMPARE(buttons(),
             (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Checked}));
    QCOMPARE(rowText(QStringLiteral("Vexa Output Lights per Port")), QStringLiteral("12"));

    m_hall.clear();
    m_foyer.clear();
    QList<Post> sent;
    writeGateway(HALL, QStringLiteral("198.51.100.249"), &sent);
    if (QTest::currentTestFailed())
        return;
    // Checked from both ends: the Foyer double received no post, and the client announced none for
    // any host but the Hall keypad.
    QVERIFY(posts(m_foyer).isEmpty());
    for (const Post &post : sent)
        QCOMPARE(post.host, m_hall.ip());
    const QJsonArray hall = posts(m_hall);
    // Each entry is a path followed by its body, used both as the failure text and for the count
    // after the loop.
    QStringList told;
    for (const QJsonValue &record : hall) {
        const QString path = record.toObject().value("path").toString();
        const QJsonObject body = bodyOf(record);
        told << path + " " + QJsonDocument(body).toJson(QJsonDocument::Compact);
        // Discrete dimming: 5 and 6 dim; 1 to 4 are the Hall keypad's, all on.
        if (body.contains("button_enabled") && path != JSONHandler::buttonPath(5) && path != JSONHandler::buttonPath(6))
            QVERIFY2(body.value("button_enabled").toBool(), qPrintable(told.last()));
        // 24 is the Hall keypad's own number; 12 here would be the Foyer keypad's.
        if (path == JSONHandler::IfconfigPath && body.contains("num_lights"))
            QCOMPARE(body.value("num_lights").toInt(), 24);
    }
    // Exactly one post for button 3 also shows that buttons were sent at all; without it, the
    // checks in the loop could pass on an empty list.
    QVERIFY2(told.filter(JSONHandler::buttonPath(3)).size() == 1, qPrintable(told.join('\n')));
    QCOMPARE(buttons(), QList<Qt::CheckState>(6, Qt::Checked));
}

// What the Hall keypad's web interface replied to the first discovery stands
// as the device's: a map file with other values keeps them, names the
// differences, and the next write sends the keypad its own start-up show.
void net_MainWindowKeypads::mapLoadKeepsTheKeypadsReplies()
{
    MapModel *map = m_window->mapModel();
    const DataSupply *hall = map->getDataSupply(HALL);
    // Having a value is not enough: it must be marked as reported by the device, since that is
    // what should outweigh the map file later.
    for (const QString &name : {QStringLiteral("Start Up Show"), QStringLiteral("Sound on Keypress"),
                                QStringLiteral("Panel Mode"), QStringLiteral("Vexa Output Lights per Port")})
        QVERIFY2(hall->reported().has(name), qPrintable(name));
    QCOMPARE(hall->getProperty("Start Up Show"), QStringLiteral("Show 2"));

    const QString path = m_files.filePath(QStringLiteral("keypads.map"));
    QVERIFY(map->saveToFile(path));
    // A separate model is used to edit the file, so the window's own map keeps the device's
    // values. The two changed properties are the differences the load is expected to name.
    MapModel file;
    QVERIFY(file.loadFromFile(path, NetworkInfo()));
    file.getDataSupply(HALL)->setProperty("Start Up Show", "Show 3");
    file.getDataSupply(HALL)->setProperty("Sound on Keypress", "2");
    QVERIFY(file.saveToFile(path));

    DeviceModel *tree = m_window->deviceTree()->getModel();
    // Searches the top-level rows only and stops at the first hit, so a size of 1 means that the
    // network was found and 0 that it wasn't.
    const QModelIndexList networks =
        tree->match(tree->index(0, 0), DeviceItem::IPAddressRole, testnet::localIp(), 1, Qt::MatchExactly);
    QCOMPARE(networks.size(), 1);
    m_window->deviceTree()->getDeviceTree()->selectionModel()->setCurrentIndex(
        m_window->deviceTree()->getProxyModel()->mapFromSource(networks.first()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto *header = m_window->findChild<NetworkInterfaceWidget *>();
    QVERIFY(header);
    // Cleared just before the click, so that the box read below belongs to this load.
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = path;
    header->findChild<QPushButton *>(QStringLiteral("loadMap"))->click();
    QTRY_VERIFY(!m_dialogs.boxes.isEmpty());
    const QString details = m_dialogs.boxes.last().detailedText;
    const QString prefix = hall->name() + ", " + hall->getSerialNumberString() + ": ";
    // value(0) gives an empty string if no line names the keypad, so the checks below fail and
    // print the full details.
    const QString line = details.split('\n').filter(prefix).value(0);
    // The expected text is the property name, the file's value and then the device's, so "Show"
    // appears twice in a row.
    QVERIFY2(line.contains("Start Up Show Show 3 (device: Show 2)"), qPrintable(details));
    QVERIFY2(line.contains("Sound on Keypress 2 (device: 1)"), qPrintable(details));
    // Fetched again because loading a map may replace the object that the earlier pointer refers
    // to.
    hall = map->getDataSupply(HALL);
    QCOMPARE(hall->getProperty("Start Up Show"), QStringLiteral("Show 2"));
    QVERIFY(hall->reported().has("Start Up Show"));

    m_hall.clear();
    writeGateway(HALL, QStringLiteral("198.51.100.247"));
    if (QTest::currentTestFailed())
        return;
    // Without this flag the test would pass if no support post was sent, as the checks in the loop
    // would never run.
    bool supportSent = false;
    for (const QJsonValue &record : posts(m_hall)) {
        if (record.toObject().value("path").toString() != JSONHandler::SupportPath)
            continue;
        supportSent = true;
        // "Show 2" goes out as 2 and the sound value 1 as true. A 3 here would mean that the
        // file's "Show 3" had replaced the device's value.
        QCOMPARE(bodyOf(record).value("startup_button").toInt(), 2);
        QCOMPARE(bodyOf(record).value("buzzer_enabled").toBool(), true);
    }
    QVERIFY(supportSent);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(net_MainWindowKeypads)
#include "net_mainwindowkeypads.moc"
