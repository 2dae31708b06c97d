// The real main window over the commissioning installation with a second
// wall keypad whose web interface nobody serves: a value is the device's
// only when a reply carries it. A write the device does not take, or whose
// read-back gets no answer, is told in the Settings page's banner, and the
// model, the row and the tree show what the device last said; a later
// reply corrects what the model holds; a keypad is read back like every
// other supply; a page never shows one keypad's values as another's.
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogAnswers.h"
#include "JSONHandler.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "SystemConfiguration.h"
#include "WindowTestCase.h"
#include "ZQNetworkAccessManager.h"
#include "app/keypad/KeypadDouble.h"
#include "dictionary/TimeScale.h"
#include "dictionary/ZQUtilities.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTest>
#include <QTreeView>
#include <QtEndian>

#include <algorithm>
#include <memory>

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 120000;
constexpr int RESULT_TIMEOUT_MS = 90000;
constexpr quint64 STAGE_LEFT = 0x00150101ULL;
constexpr quint64 STAGE_RIGHT = 0x00150102ULL;
constexpr quint64 NODE = 0x5A5103000001ULL;
constexpr quint64 HALL = 0xFDB60001ULL;
constexpr quint64 FOYER = 0xFDB60002ULL;
constexpr int MSG_DISCOVERY = 0x0001;
constexpr int MSG_SET_UNIVERSE = 0x0005;
constexpr int MSG_SET_ID_STRING = 0x0006;
constexpr int MSG_SET = 0x0103;
constexpr int MSG_GET = 0x0105;
constexpr int GATEWAY_TOKEN = 33;
const QString NAME = QStringLiteral("Name");
const QString UNIVERSE = QStringLiteral("Vexa Universe");
const QString GATEWAY = QStringLiteral("Default Gateway");

QString dotted(qint64 deviceForm)
{
    return QHostAddress(qbswap(quint32(deviceForm))).toString();
}
} // namespace

class net_MainWindowReplies : public WindowTestCase
{
    Q_OBJECT

public:
    net_MainWindowReplies()
        : WindowTestCase(DialogAnswers::Messages | DialogAnswers::Dialogs)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void unconfirmedWriteShowsTheDevicesValue_data();
    void unconfirmedWriteShowsTheDevicesValue();
    void laterReplyCorrects();
    void lateReadBackSettlesTheWrite();
    void lateDiscoveryReplySettlesTheRename();
    void nextReplyClearsTheUnconfirmedSign();
    void keypadReadBack();
    void secondKeypadShowsOnlyItsOwn();
    void rediscoveryBoxesOnlyWhatChanged();

private:
    QString simAddress(quint64 serial) { return m_sim.device(serial).value("ip").toString(); }
    // What the device holds of a row, in the row's form.
    QString simValue(quint64 serial, const QString &property);
    // What the model holds of a row, in the row's form, and whether it
    // stands as the device's.
    QString modelValue(quint64 serial, const QString &property, bool *reported = nullptr);
    PropertyWidget *row(const QString &property);
    QString rowText(const QString &property);
    QString treeText(quint64 uid);
    void select(const QList<quint64> &uids);
    void enter(const QString &property, const QString &text);
    void apply();
    bool silence(const QJsonObject &rule);
    // Selects the computer's row; `discover` is the action that discovers
    // from it.
    void selectComputer(QAction **discover);
    // "Discover Ethernet devices" on the test network, until every job it
    // started and the keypads' web reads have ended.
    void discoverEthernet();

    KeypadDouble m_keypad;
    SettingsPage *m_page = nullptr;
};

void net_MainWindowReplies::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    m_dialogs.answer = QMessageBox::Yes;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS, &m_keypad));
    MapModel *model = m_window->mapModel();
    for (const quint64 serial : {STAGE_LEFT, STAGE_RIGHT, NODE, HALL, FOYER})
        QVERIFY2(model->getDataSupply(serial), qPrintable(QString::number(serial, 16)));
    QTRY_VERIFY_WITH_TIMEOUT(!model->getDataSupply(NODE)->getProperty(GATEWAY).isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!model->getDataSupply(FOYER)->getProperty(GATEWAY).isEmpty(), 30000);
    TimeScale::setFactor(0.1);
    m_page = m_window->findChild<SettingsPage *>();
    QVERIFY(m_page);
}

void net_MainWindowReplies::cleanupTestCase()
{
    m_window.reset();
}

void net_MainWindowReplies::init()
{
    m_sim.clearFaults();
}

QString net_MainWindowReplies::simValue(quint64 serial, const QString &property)
{
    if (property == NAME)
        return m_sim.device(serial).value("name").toString();
    if (property == UNIVERSE)
        return QString::number(m_sim.device(serial).value("universe").toInt());
    return dotted(m_sim.token(serial, GATEWAY_TOKEN));
}

QString net_MainWindowReplies::modelValue(quint64 serial, const QString &property, bool *reported)
{
    const DataSupply *supply = m_window->mapModel()->getDataSupply(serial);
    if (!supply)
        return {};
    const QString key = property == NAME ? ReportedValues::name()
        : property == UNIVERSE           ? ReportedValues::universe()
                                         : property;
    if (reported)
        *reported = supply->reported().has(key);
    if (property == NAME)
        return supply->name();
    if (property == UNIVERSE)
        return QString::number(supply->getUniverseNumber());
    return dotted(supply->getProperty(property).toLongLong());
}

// The page's editor of a row: the name is a header row, the universe's key
// is its token.
PropertyWidget *net_MainWindowReplies::row(const QString &property)
{
    if (property == NAME)
        return m_page->dataSupplyHeaderEditors().value("CONTROLLER_NAME");
    return m_page->dataSupplyPropertyEditors().value(property == UNIVERSE ? QStringLiteral("VEXA_UNIVERSE")
                                                                          : property);
}

QString net_MainWindowReplies::rowText(const QString &property)
{
    PropertyWidget *row = this->row(property);
    if (!row || !row->isVisible())
        return QStringLiteral("<no row>");
    if (auto *spin = row->findChild<QSpinBox *>())
        return spin->text();
    if (auto *combo = row->findChild<QComboBox *>())
        return combo->currentText();
    if (auto *edit = row->findChild<QLineEdit *>())
        return edit->text();
    return QStringLiteral("<no editor>");
}

QString net_MainWindowReplies::treeText(quint64 uid)
{
    return m_window->deviceTree()->getModel()->getModelIndexByUid(uid).data(Qt::DisplayRole).toString();
}

void net_MainWindowReplies::select(const QList<quint64> &uids)
{
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    QSortFilterProxyModel *proxy = m_window->deviceTree()->getProxyModel();
    DeviceModel *tree = m_window->deviceTree()->getModel();
    view->selectionModel()->clearSelection();
    for (const quint64 uid : uids) {
        const QModelIndex row = proxy->mapFromSource(tree->getModelIndexByUid(uid));
        QVERIFY2(row.isValid(), qPrintable(QString::number(uid, 16)));
        view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTRY_COMPARE(m_page->currentPage(), 2);
}

void net_MainWindowReplies::enter(const QString &property, const QString &text)
{
    PropertyWidget *row = this->row(property);
    QVERIFY2(row && row->isVisible(), qPrintable(property));
    if (auto *spin = row->findChild<QSpinBox *>()) {
        spin->setValue(text.toInt());
        return;
    }
    auto *edit = row->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void net_MainWindowReplies::apply()
{
    auto *button = m_window->findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

bool net_MainWindowReplies::silence(const QJsonObject &rule)
{
    QJsonObject full = rule;
    full.insert("action", "silence");
    return m_sim.ok({{"cmd", "fault_add"}, {"rule", full}});
}

void net_MainWindowReplies::selectComputer(QAction **discover)
{
    DeviceModel *tree = m_window->deviceTree()->getModel();
    const QModelIndexList rows =
        tree->match(tree->index(0, 0), DeviceItem::IPAddressRole, testnet::localIp(), 1, Qt::MatchExactly);
    QCOMPARE(rows.size(), 1);
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    view->selectionModel()->clearSelection();
    view->selectionModel()->setCurrentIndex(m_window->deviceTree()->getProxyModel()->mapFromSource(rows.first()),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    for (QAction *action : m_window->findChildren<QAction *>()) {
        if (action->text() == QLatin1String("Discover Ethernet devices"))
            *discover = action;
    }
}

void net_MainWindowReplies::discoverEthernet()
{
    QAction *discover = nullptr;
    selectComputer(&discover);
    QVERIFY(discover);
    // The web reads of both keypads: the Foyer keypad's last one is told.
    // The transport answers on its own thread: the replies are counted here.
    QStringList foyerReads;
    QObject receiver;
    connect(
        ZQNetworkAccessManager::getInstance(), &ZQNetworkAccessManager::replyFinished, &receiver,
        [&](const QJsonDocument &, const QString &path, bool, const QString &host) {
            if (host == simAddress(FOYER))
                foyerReads << path;
        },
        Qt::QueuedConnection);
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy ended(activity, &NetworkActivity::signalDeviceControlTaskEnded);
    discover->trigger();
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!activity->hasDeviceControlTasks(), JOB_TIMEOUT_MS);
    auto foyerSupportRead = [&] { return foyerReads.contains(JSONHandler::SupportPath); };
    QTRY_VERIFY_WITH_TIMEOUT(foyerSupportRead(), RESULT_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!activity->hasDeviceControlTasks(), JOB_TIMEOUT_MS);
}

// With no plan loaded, discovering again names nothing as replaced (an
// address read in the device's form is the address the keypad mirror shows
// dotted), and each kind of box comes at most once a discovery: the keypad
// whose web interface is silent is told of once, not on every discovery.
void net_MainWindowReplies::rediscoveryBoxesOnlyWhatChanged()
{
    m_dialogs.clearRecords();
    for (int round = 1; round <= 2; ++round) {
        discoverEthernet();
        if (QTest::currentTestFailed())
            return;
        QStringList titles;
        for (const DialogSeam::MessageBox &box : qAsConst(m_dialogs.boxes)) {
            QVERIFY2(box.title != QLatin1String("Map Updated"), qPrintable(box.detailedText));
            QVERIFY2(!titles.contains(box.title),
                     qPrintable(QStringLiteral("round %1: %2 twice").arg(round).arg(box.title)));
            titles << box.title;
            if (round == 2)
                QVERIFY2(box.title != QLatin1String("Keypad Error"), qPrintable(box.text));
        }
        m_dialogs.clearRecords();
    }
}

void net_MainWindowReplies::unconfirmedWriteShowsTheDevicesValue_data()
{
    QTest::addColumn<QList<quint64>>("selected");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("silenced");
    QTest::addColumn<int>("silencedType"); // 0: every request
    QTest::addColumn<bool>("answered");    // the read-back gets an answer

    QTest::newRow("name, its write lost") << QList<quint64>{STAGE_LEFT} << NAME << "Stage Left B" << STAGE_LEFT
                                          << MSG_SET_ID_STRING << true;
    QTest::newRow("universe, its write lost")
        << QList<quint64>{STAGE_LEFT} << UNIVERSE << "8" << STAGE_LEFT << MSG_SET_UNIVERSE << true;
    QTest::newRow("name, a silent node") << QList<quint64>{NODE} << NAME << "Node B" << NODE << 0 << false;
    QTest::newRow("gateway, a supply answers and the node is silent")
        << QList<quint64>{STAGE_LEFT, NODE} << GATEWAY << "198.51.100.9" << NODE << 0 << false;
}

void net_MainWindowReplies::unconfirmedWriteShowsTheDevicesValue()
{
    QFETCH(QList<quint64>, selected);
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(quint64, silenced);
    QFETCH(int, silencedType);
    QFETCH(bool, answered);
    auto treeSign = [this](quint64 uid) {
        return m_window->deviceTree()->getModel()->getModelIndexByUid(uid).data(DeviceItem::UnconfirmedRole).toInt();
    };

    QHash<quint64, QString> before;
    for (const quint64 serial : selected)
        before.insert(serial, simValue(serial, property));
    const QString deviceName = m_sim.device(silenced).value("name").toString();
    QJsonObject rule{{"device", simAddress(silenced)}};
    if (silencedType != 0)
        rule.insert("type", silencedType);
    QVERIFY(silence(rule));
    const qint64 mark = m_sim.mark();

    select(selected);
    enter(property, text);
    apply();
    if (QTest::currentTestFailed())
        return;

    const QString told = answered
        ? QStringLiteral("ERROR: %1: property \"%2\" was set to \"%3\" but reads back \"%4\"; the write was not "
                         "confirmed.")
              .arg(deviceName, property, text, before.value(silenced))
        : QStringLiteral("ERROR: %1: property \"%2\" was set to \"%3\" but the device did not answer; the write "
                         "was not confirmed.")
              .arg(deviceName, property, text);
    NotificationBanner *banner = m_page->notificationBanner();
    QTRY_VERIFY2_WITH_TIMEOUT(banner->isVisible() && banner->text().contains(told), qPrintable(banner->text()),
                              RESULT_TIMEOUT_MS);
    // The write reached the simulator, and was lost there.
    QVERIFY(!m_sim.log({{"since", mark}, {"dst", simAddress(silenced)}}).isEmpty());
    QCOMPARE(simValue(silenced, property), before.value(silenced));

    // Model, tree and row hold what each device holds; only a reply marks.
    for (const quint64 serial : selected) {
        const QString held = simValue(serial, property);
        QCOMPARE(held, serial == silenced ? before.value(serial) : text);
        bool reported = false;
        QCOMPARE(modelValue(serial, property, &reported), held);
        // A read-back that answered marks; a silent device's value is not
        // confirmed, so not the device's, until a reply settles it.
        QVERIFY2(reported == (serial != silenced || answered), qPrintable(QString::number(serial, 16)));
        if (property == NAME)
            QVERIFY2(treeText(serial).contains(held) && !treeText(serial).contains(text), qPrintable(treeText(serial)));
        if (property == NAME)
            QTRY_COMPARE(treeSign(serial), serial == silenced && !answered ? int(DeviceItem::UnconfirmedName) : 0);
    }
    // Only the silent device's row says its value is not confirmed.
    for (const quint64 serial : selected) {
        select({serial});
        QTRY_VERIFY(row(property)->isVisible());
        QVERIFY2(row(property)->isUnconfirmed() == (serial == silenced && !answered),
                 qPrintable(QString::number(serial, 16)));
    }
    m_sim.clearFaults();
    select({silenced});
    QCOMPARE(rowText(property), before.value(silenced));
    if (property == NAME && !answered) {
        // The next reply confirms the unchanged name: the tree's sign goes.
        discoverEthernet();
        QTRY_COMPARE(treeSign(silenced), 0);
    }
}

// Another tool renames the device and changes its universe; the next
// discovery brings both.
void net_MainWindowReplies::laterReplyCorrects()
{
    const QString name = QStringLiteral("Stage Right X");
    QVERIFY(m_sim.setDevice(simAddress(STAGE_RIGHT), {{"name", name}, {"universe", 9}}));
    const DataSupply *supply = m_window->mapModel()->getDataSupply(STAGE_RIGHT);
    QVERIFY(supply->name() != name);

    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    QAction *discover = nullptr;
    selectComputer(&discover);
    QVERIFY(discover);
    discover->trigger();
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    QCOMPARE(supply->name(), name);
    QVERIFY(supply->reported().has(ReportedValues::name()));
    QCOMPARE(supply->getUniverseNumber(), 9u);
    QTRY_VERIFY(treeText(STAGE_RIGHT).contains(name));
}

// Stage Left's replies to reads come after its reads gave up, Stage Right
// answers at once: each late reply still tells what the device holds, so
// the write to Stage Left is confirmed by its late read-back, never told
// as unanswered with the earlier value standing as the device's.
void net_MainWindowReplies::lateReadBackSettlesTheWrite()
{
    const QString typed = QStringLiteral("198.51.100.19");
    const QString slowName = m_sim.device(STAGE_LEFT).value("name").toString();
    QVERIFY(m_sim.ok(
        {{"cmd", "fault_add"},
         {"rule",
          QJsonObject{
              {"action", "delay"}, {"device", simAddress(STAGE_LEFT)}, {"type", MSG_GET}, {"delay_ms", 1200}}}}));
    QStringList unanswered;
    QMetaObject::Connection told =
        connect(m_window->mapBuilder(), &MapBuilder::signalWriteUnanswered, this,
                [&](const QString &device, const QString &property) { unanswered << device + ": " + property; });
    const auto disconnectTold = qScopeGuard([&] { disconnect(told); });
    NetworkActivity *activity = NetworkActivity::getInstance();
    QSignalSpy readEnds(activity, &NetworkActivity::signalDeviceReadEnd);
    select({STAGE_LEFT, STAGE_RIGHT});
    enter(GATEWAY, typed);
    apply();
    if (QTest::currentTestFailed())
        return;
    // Both devices' read-backs end.
    auto readEnded = [&](quint64 serial) {
        return std::any_of(readEnds.cbegin(), readEnds.cend(), [serial](const QList<QVariant> &end) {
            return ZQUtilities::serialNumberToInt(end.at(0).toString()) == serial;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(readEnded(STAGE_LEFT) && readEnded(STAGE_RIGHT), JOB_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!activity->hasDeviceControlTasks(), JOB_TIMEOUT_MS);
    QCOMPARE(simValue(STAGE_LEFT, GATEWAY), typed);
    for (const quint64 serial : {STAGE_LEFT, STAGE_RIGHT}) {
        bool reported = false;
        QTRY_VERIFY_WITH_TIMEOUT(modelValue(serial, GATEWAY, &reported) == typed && reported, RESULT_TIMEOUT_MS);
    }
    QVERIFY2(!unanswered.contains(slowName + ": " + GATEWAY), qPrintable(unanswered.join('\n')));
    m_sim.clearFaults();
    select({STAGE_LEFT});
    QTRY_COMPARE(rowText(GATEWAY), typed);
}

// Stage Left's discovery replies come after the read-back's discovery has
// ended: the rename is told as unanswered, with neither name standing as
// the device's, and the late reply then brings the device's name.
void net_MainWindowReplies::lateDiscoveryReplySettlesTheRename()
{
    const QString renamed = QStringLiteral("Stage Left L");
    const QString before = m_sim.device(STAGE_LEFT).value("name").toString();
    QVERIFY(m_sim.ok(
        {{"cmd", "fault_add"},
         {"rule",
          QJsonObject{
              {"action", "delay"}, {"device", simAddress(STAGE_LEFT)}, {"type", MSG_DISCOVERY}, {"delay_ms", 7000}}}}));
    QList<bool> markedWhenUnanswered;
    QMetaObject::Connection told = connect(m_window->mapBuilder(), &MapBuilder::signalWriteUnanswered, this,
                                           [&](const QString &, const QString &property) {
                                               if (property != NAME)
                                                   return;
                                               bool reported = true;
                                               modelValue(STAGE_LEFT, NAME, &reported);
                                               markedWhenUnanswered << reported;
                                           });
    const auto disconnectTold = qScopeGuard([&] { disconnect(told); });
    select({STAGE_LEFT});
    enter(NAME, renamed);
    apply();
    if (QTest::currentTestFailed())
        return;
    NotificationBanner *banner = m_page->notificationBanner();
    const QString unanswered = QStringLiteral("ERROR: %1: property \"%2\" was set to \"%3\" but the device did not "
                                              "answer; the write was not confirmed.")
                                   .arg(before, NAME, renamed);
    QTRY_VERIFY2_WITH_TIMEOUT(banner->isVisible() && banner->text().contains(unanswered), qPrintable(banner->text()),
                              RESULT_TIMEOUT_MS);
    QCOMPARE(markedWhenUnanswered, QList<bool>{false});
    QCOMPARE(simValue(STAGE_LEFT, NAME), renamed);
    bool reported = false;
    QTRY_VERIFY_WITH_TIMEOUT(modelValue(STAGE_LEFT, NAME, &reported) == renamed && reported, RESULT_TIMEOUT_MS);
    QTRY_VERIFY(treeText(STAGE_LEFT).contains(renamed));
    m_sim.clearFaults();
}

// Stage Left's read-back gets no answer, Stage Right's does: Stage Left's
// row says its value is not confirmed, Stage Right's does not, until the
// next reply (a discovery's read) shows the device's value without the sign.
void net_MainWindowReplies::nextReplyClearsTheUnconfirmedSign()
{
    const QString typed = QStringLiteral("198.51.100.23");
    const QString slowName = m_sim.device(STAGE_LEFT).value("name").toString();
    QVERIFY(silence({{"device", simAddress(STAGE_LEFT)}, {"type", MSG_GET}}));
    QStringList unanswered;
    QMetaObject::Connection told =
        connect(m_window->mapBuilder(), &MapBuilder::signalWriteUnanswered, this,
                [&](const QString &device, const QString &property) { unanswered << device + ": " + property; });
    const auto disconnectTold = qScopeGuard([&] { disconnect(told); });
    select({STAGE_LEFT, STAGE_RIGHT});
    enter(GATEWAY, typed);
    apply();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(unanswered.contains(slowName + ": " + GATEWAY), RESULT_TIMEOUT_MS);
    QTRY_VERIFY_WITH_TIMEOUT(!NetworkActivity::getInstance()->hasDeviceControlTasks(), JOB_TIMEOUT_MS);
    QCOMPARE(simValue(STAGE_LEFT, GATEWAY), typed);
    bool reported = true;
    const QString shown = modelValue(STAGE_LEFT, GATEWAY, &reported);
    QVERIFY(!reported);
    // Both selected: one of them is not confirmed.
    QTRY_VERIFY(row(GATEWAY)->isUnconfirmed());
    select({STAGE_LEFT});
    QTRY_COMPARE(rowText(GATEWAY), shown);
    QVERIFY(row(GATEWAY)->isUnconfirmed());
    select({STAGE_RIGHT});
    QTRY_COMPARE(rowText(GATEWAY), typed);
    QVERIFY(!row(GATEWAY)->isUnconfirmed());

    m_sim.clearFaults();
    discoverEthernet();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(modelValue(STAGE_LEFT, GATEWAY, &reported) == typed && reported, RESULT_TIMEOUT_MS);
    select({STAGE_LEFT});
    QTRY_COMPARE(rowText(GATEWAY), typed);
    QVERIFY(!row(GATEWAY)->isUnconfirmed());
}

// A keypad write is read back with a GET like every supply's; a lost SET is
// told.
void net_MainWindowReplies::keypadReadBack()
{
    const QString address = simAddress(HALL);
    const qint64 before = m_sim.token(HALL, GATEWAY_TOKEN);
    QVERIFY(silence({{"device", address}, {"type", MSG_SET}}));
    select({HALL});
    const qint64 mark = m_sim.mark();
    enter(GATEWAY, QStringLiteral("198.51.100.252"));
    apply();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(!m_sim.log({{"since", mark}, {"dst", address}, {"type", MSG_GET}}).isEmpty(),
                              "no GET reached the keypad", RESULT_TIMEOUT_MS);
    NotificationBanner *banner = m_page->notificationBanner();
    const QString told = QStringLiteral("ERROR: Hall Keypad: property \"Default Gateway\" was set to "
                                        "\"198.51.100.252\" but reads back \"%1\"; the write was not confirmed.")
                             .arg(dotted(before));
    QTRY_VERIFY2_WITH_TIMEOUT(banner->isVisible() && banner->text().contains(told), qPrintable(banner->text()),
                              RESULT_TIMEOUT_MS);
    QCOMPARE(m_sim.token(HALL, GATEWAY_TOKEN), before);
    QCOMPARE(modelValue(HALL, GATEWAY), dotted(before));
}

// The Foyer keypad's web interface does not answer: its page shows what its
// own replies gave, never the Hall keypad's configuration, and says what it
// could not read.
void net_MainWindowReplies::secondKeypadShowsOnlyItsOwn()
{
    const QString incomplete = QStringLiteral("Scan for properties on this device is incomplete.");
    NotificationBanner *banner = m_page->notificationBanner();
    auto buttons = [this] { return m_page->dataSupplyPropertyEditors().value(QStringLiteral("Buttons Enabled")); };
    auto boxes = [&](Qt::CheckState state) {
        const QList<QCheckBox *> all = buttons()->findChildren<QCheckBox *>();
        return all.size() == 6 && std::all_of(all.cbegin(), all.cend(), [state](const QCheckBox *box) {
                   return box->checkState() == state && !box->isEnabled();
               });
    };
    auto unicast = [this] {
        return m_page->dataSupplyPropertyEditors()
            .value(QStringLiteral("Network Mode"))
            ->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"))
            ->text();
    };

    // The Hall keypad read alone: its web interface answers, and the
    // configuration is the Hall keypad's.
    select({HALL});
    auto *read = m_window->findChild<QPushButton *>(QStringLiteral("scanSelectedButton"));
    QVERIFY(read);
    QTRY_VERIFY(read->isVisible() && read->isEnabled());
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(SystemConfiguration::Instance()->ipAddress() == simAddress(HALL), RESULT_TIMEOUT_MS);
    select({FOYER});
    select({HALL});
    QVERIFY2(!banner->isVisible() || !banner->text().startsWith(incomplete), qPrintable(banner->text()));
    QVERIFY(!boxes(Qt::PartiallyChecked));
    const QStringList hallOwn = {SystemConfiguration::Instance()->DMXUnicastIpAddress(),
                                 dotted(m_sim.token(HALL, 36))};
    QVERIFY2(hallOwn.contains(unicast()), qPrintable(unicast()));

    select({FOYER});
    QCOMPARE(unicast(), dotted(m_sim.token(FOYER, 36)));
    QCOMPARE(rowText(QStringLiteral("Start Up Show")), QStringLiteral("Show 4"));
    const DataSupply *foyer = m_window->mapModel()->getDataSupply(FOYER);
    for (const QString &name : {QStringLiteral("Start Up Show"), QStringLiteral("Sound on Keypress"),
                                QStringLiteral("Night Mode"), QStringLiteral("Keystra Tintlock Profile"),
                                QStringLiteral("Unicast IP Address")})
        QVERIFY2(foyer->reported().has(name), qPrintable(name)); // from the Foyer keypad's own replies
    QCOMPARE(foyer->getProperty(QStringLiteral("Sound on Keypress")), QStringLiteral("0"));
    QCOMPARE(foyer->getProperty(QStringLiteral("Night Mode")), QStringLiteral("0"));
    QVERIFY(boxes(Qt::PartiallyChecked));
    QVERIFY2(banner->isVisible() && banner->text().startsWith(incomplete), qPrintable(banner->text()));
}

QTEST_MAIN(net_MainWindowReplies)
#include "net_mainwindowreplies.moc"
