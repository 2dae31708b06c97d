/*
 * Drives the program's main window through a scripted commissioning session against the device
 * simulator and prints a verdict for each step. start() installs the dialog answers and queues
 * runSteps(), which runs the steps of the chosen phase in order and stops at the first failure.
 * Steps act through synthetic clicks and keys, then compare the tree, the model and the
 * simulator's records; expect() collects what went wrong in m_failures. The commission phase
 * stores its results in m_facts and writes them to the work directory, where the reload phase
 * reads them, so it must run first with the same directory.
 */
#include "CommissioningRun.h"

#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "AddressPage.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "EffectsPage.h"
#include "FirmwareUpdateDialog.h"
#include "Light.h"
#include "LightSim.h"
#include "Lumaset.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NetworkInterfaceTree.h"
#include "NetworkInterfaceWidget.h"
#include "PropertyFirmware.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "SimLight.h"
#include "StandardEffectsPage.h"
#include "TestPage.h"

#include "app/keypad/KeypadDouble.h"
#include "protocol/VexaMessageTypes.h"

#include <QAbstractGraphicsShapeItem>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>

namespace {
// The serials below must match the simulated installation the run is started against; rows, model
// objects and simulator records are looked up by them.
constexpr quint64 STAGE_LEFT = 0x00150101;  // protocol version 2
constexpr quint64 STAGE_RIGHT = 0x00150102; // protocol version 1
constexpr quint64 NODE = 0x5A5103000001ULL; // TFTP firmware target
constexpr quint64 KEYPAD = 0xFDB60001;
constexpr quint64 FIXTURE_A = 0x00120101;
constexpr quint64 FIXTURE_B = 0x00120102;
constexpr quint64 PIXEL_STRIP = 0x00160001;
constexpr quint64 RDM_WASH = 0x5A5106000001ULL;
// New starts on the Address page (from 0); fixture B's move is cleared.
constexpr int FIXTURE_A_TARGET = 40;
// Like the other targets this counts from 0, while the window shows addresses from 1: 60 here
// appears as 61.
constexpr int RDM_WASH_TARGET = 60;
constexpr int FIXTURE_B_PENDING = 30;

constexpr int TASK_TIMEOUT_MS = 120000;
// Length of the common message header: magic, version, type and sequence. The offsets below are
// counted from the start of the datagram.
constexpr int HEADER = 12;
// 12 + 8 + 1 = 21. The byte just before the channel data, at offset 20, is the one
// switchPortWithPendingMove() examines to pick out memory writes.
constexpr int DMX_OUT_DATA = HEADER + 8 + 1;
constexpr int PORT_OUT_PORT = HEADER + 4;

const QString NEW_NAME = QStringLiteral("Stage Left Truss");
constexpr int NEW_UNIVERSE = 8;
const QString CATALOGUE_PROPERTY = QStringLiteral("Port 1 Universe");
// Differs from NEW_UNIVERSE, so the two numeric edits of step 3 cannot be mistaken for each other
// at the simulator.
constexpr int NEW_PORT_UNIVERSE = 9;

// Upper case without prefix or padding: NODE becomes 5A5103000001. updateFirmware() also uses this
// form as the device key in the simulator's answer, so a change here affects more than the printed
// text.
QString hex(quint64 serial)
{
    return QString::number(serial, 16).toUpper();
}

// Reads a JSON value that may be a number, a decimal string or a string with a 0x prefix: "0x10"
// gives 16 and "10" gives 10. Text that does not parse gives 0.
quint64 number(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        return text.startsWith(QLatin1String("0x")) ? text.mid(2).toULongLong(nullptr, 16) : text.toULongLong();
    }
    return quint64(value.toDouble());
}

// Root of the source tree, taken from the environment; empty when the variable is not set.
// updateFirmware() needs it to find the script that makes the firmware images.
QString source()
{
    return qEnvironmentVariable("VEXA_SOURCE_DIR");
}
} // namespace

CommissioningRun::CommissioningRun(Lumaset &window, const Options &options, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_options(options)
{
    QDir().mkpath(m_options.shotsDir);
    QDir().mkpath(m_options.workDir);
    // Used by the commission phase. The reload phase replaces it with the path stored in the facts
    // file.
    m_mapPath = QDir(m_options.workDir).filePath(QStringLiteral("commissioning.map"));
    // Connected from construction on, so that tasks started outside a step's own actions are known
    // as well. Ids are added and never removed: waitForTaskEnd() asks about each of them, and
    // m_taskStarts lets a step notice that a new task has begun.
    connect(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskStart, this,
            [this](int id) {
                m_tasks.insert(id);
                ++m_taskStarts;
            });
}

CommissioningRun::~CommissioningRun() = default;

// The answers have to be in place before the first step, since a dialog without one would wait for
// a user. The steps start from the event loop, so the caller can finish its own set-up first.
void CommissioningRun::start()
{
    installAnswerers();
    QTimer::singleShot(0, this, &CommissioningRun::runSteps);
}

// Replaces message boxes, file dialogs and other dialogs with scripted answers. Steps steer them
// through m_messageAnswer, fileAnswer and a temporary onDialog, and read afterwards from boxes and
// files what was asked.
void CommissioningRun::installAnswerers()
{
    m_dialogs = std::make_unique<DialogAnswers>();
    m_dialogs->onMessage = [this](const DialogSeam::MessageBox &box) {
        std::printf("  [dialog] %s: %s\n", qPrintable(box.title), qPrintable(QString(box.text).replace('\n', ' ')));
        std::fflush(stdout);
        // An answer set by a step takes precedence over the default below, which is Yes where the
        // box offers it and Ok otherwise.
        if (m_messageAnswer)
            return m_messageAnswer(box);
        if (box.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        return QMessageBox::Ok;
    };
    m_dialogs->onFile = [this](const DialogSeam::FileDialog &dialog) {
        std::printf("  [file dialog] %s -> %s\n", qPrintable(dialog.caption), qPrintable(m_dialogs->fileAnswer));
        std::fflush(stdout);
        // Returns the path the current step has set. Steps empty it again after their click, so a
        // file dialog nobody planned for gets an empty path instead of an old one.
        return m_dialogs->fileAnswer;
    };
    // Other dialogs are turned down unless a step installs its own handler, as
    // switchPortWithPendingMove() does for the changes prompt.
    m_dialogs->onDialog = [](QDialog *dialog) {
        std::printf("  [dialog] %s rejected\n", qPrintable(dialog->windowTitle()));
        return int(QDialog::Rejected);
    };
}

// Runs the whole phase in one call on the GUI thread. The window stays alive meanwhile because the
// steps wait through QTest functions that process events.
void CommissioningRun::runSteps()
{
    // Without the control socket no step could check anything, so the run ends here with
    // finished(false) and no step is listed.
    if (!m_sim.connectToSim()) {
        std::printf("FAIL simulator control socket: %s\n", qPrintable(m_sim.lastError()));
        emit finished(false);
        return;
    }
    // Each step relies on what the earlier ones left behind, such as discovered supplies, a
    // renamed supply or programmed addresses. Their order is part of the test.
    QList<Step> steps;
    if (m_options.phase == Commission) {
        steps = {{QStringLiteral("start-up: splash, main window, interface list"), [this] { return startUp(); }},
                 {QStringLiteral("discover Ethernet devices"), [this] { return discover(); }},
                 {QStringLiteral("settings: supply name, universe, property"), [this] { return configureSupply(); }},
                 {QStringLiteral("address: lay out, move, program"), [this] { return programAddresses(); }},
                 {QStringLiteral("test: frames on the selected port"), [this] { return testFrames(); }},
                 {QStringLiteral("effects: fixed colour and sweep"), [this] { return runEffects(); }},
                 {QStringLiteral("firmware update by TFTP"), [this] { return updateFirmware(); }},
                 {QStringLiteral("map saved, program closed"), [this] { return saveAndClose(); }}};
    } else {
        steps = {{QStringLiteral("fresh start without discovery"), [this] { return startUpWithoutDiscovery(); }},
                 {QStringLiteral("saved map loaded: same installation"), [this] { return loadSavedMap(); }}};
    }
    // Numbering continues across the phases: commissioning has steps 1 to 8, the reload phase 9
    // and 10. The numbers also start the picture names, so both phases can share one directory.
    const int first = m_options.phase == Commission ? 1 : 9;
    bool all = true;
    for (int i = 0; i < steps.size(); ++i) {
        m_stepNumber = first + i;
        m_failures.clear();
        QElapsedTimer timer;
        timer.start();
        std::printf("STEP %d %s ...\n", m_stepNumber, qPrintable(steps.at(i).first));
        std::fflush(stdout);
        // The step runs first, then the failure list is read. Both must agree, because many checks
        // only record a failure and let the step go on to gather more evidence.
        const bool ok = steps.at(i).second() && m_failures.isEmpty();
        // A closing picture for each step, also for a failed one, unless the step has closed the
        // window. Its name is the part of the title before the colon: "settings: supply name, ..."
        // in step 3 gives 03-settings.png.
        if (m_window.isVisible())
            shot(QStringLiteral("%1").arg(steps.at(i).first.section(QLatin1Char(':'), 0, 0)));
        std::printf("STEP %d %s: %s (%.1f s)\n", m_stepNumber, qPrintable(steps.at(i).first), ok ? "PASS" : "FAIL",
                    timer.elapsed() / 1000.0);
        for (const QString &failure : qAsConst(m_failures))
            std::printf("  failed: %s\n", qPrintable(failure));
        std::fflush(stdout);
        // Later steps would fail merely because their starting point is missing, so they are
        // listed as not run and the loop ends.
        if (!ok) {
            all = false;
            for (int j = i + 1; j < steps.size(); ++j)
                std::printf("STEP %d %s: NOT RUN\n", first + j, qPrintable(steps.at(j).first));
            break;
        }
    }
    // An error inside the simulator can spoil a reply without any step noticing, so the run fails
    // on it even when the steps passed.
    const QStringList errors = m_sim.errors();
    if (!errors.isEmpty()) {
        all = false;
        std::printf("FAIL simulator handler errors:\n%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
    }
    m_passed = all;
    std::printf("%s: %s\n", m_options.phase == Commission ? "commission phase" : "reload phase",
                all ? "PASS" : "FAIL");
    std::fflush(stdout);
    // The result is published before the window is closed, so that listeners hear of it even if
    // closing ends the event loop.
    emit finished(all);
    if (m_window.isVisible()) {
        // A failed run leaves the window open: close it without questions.
        m_messageAnswer = [](const DialogSeam::MessageBox &) { return QMessageBox::Yes; };
        m_window.close();
    }
    // A window that refused to close, or a failed run, needs an explicit end with the matching
    // exit code. After a full pass with the window gone, no exit is requested here.
    if (m_window.isVisible() || !all)
        QCoreApplication::exit(all ? 0 : 1);
}

// Records a failure and hands the condition back. Callers choose by the result: they return at
// once when the following lines would use something that is missing, and ignore it when the
// remaining checks still make sense.
bool CommissioningRun::expect(bool condition, const QString &what)
{
    if (!condition)
        m_failures.append(what);
    return condition;
}

void CommissioningRun::note(const QString &text)
{
    std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

// Saves the main window as a numbered PNG: step 4 and "moved" give 04-moved.png. Spaces become
// hyphens and commas are dropped. A picture that cannot be saved is noted but does not fail the
// step.
void CommissioningRun::shot(const QString &name)
{
    QString file = QStringLiteral("%1-%2.png").arg(m_stepNumber, 2, 10, QLatin1Char('0')).arg(name);
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    file.remove(QLatin1Char(','));
    const QString path = QDir(m_options.shotsDir).filePath(file);
    // Lets pending repaints happen first, so that the picture shows the state the step has just
    // reached.
    QCoreApplication::processEvents();
    if (!m_window.grab().save(path))
        note(QStringLiteral("could not save %1").arg(path));
    else
        note(QStringLiteral("grab %1").arg(path));
}

// The window's road

QTreeView *CommissioningRun::tree() const
{
    return m_window.deviceTree()->getDeviceTree();
}

// Searches column 0 of the tree breadth first: rows are taken from the front of the list and their
// children added at the back, so the match nearest the root wins. Gives an invalid index when
// nothing matches. The index is a plain one that a change of the model can invalidate, which is
// why steps look rows up again instead of keeping them.
QModelIndex CommissioningRun::findRow(const std::function<bool(const QModelIndex &)> &match) const
{
    QAbstractItemModel *model = tree()->model();
    QList<QModelIndex> pending;
    for (int row = 0; row < model->rowCount(); ++row)
        pending.append(model->index(row, 0));
    while (!pending.isEmpty()) {
        const QModelIndex index = pending.takeFirst();
        if (match(index))
            return index;
        for (int row = 0; row < model->rowCount(index); ++row)
            pending.append(model->index(row, 0, index));
    }
    return {};
}

// Accepts either the address or the displayed text, so the same call finds a real interface by IP
// address and the fixed entries, such as the offline mapping, by name.
QModelIndex CommissioningRun::networkRow(const QString &name) const
{
    return findRow([&](const QModelIndex &index) {
        return index.data(DeviceItem::TypeRole).toInt() == DeviceItem::NETWORK
            && (index.data(DeviceItem::IPAddressRole).toString() == name || index.data().toString() == name);
    });
}

// Type and uid must both match, so a fixture or port row is not taken for a supply.
QModelIndex CommissioningRun::supplyRow(quint64 uid) const
{
    return findRow([&](const QModelIndex &index) {
        return index.data(DeviceItem::TypeRole).toInt() == DeviceItem::DATA_SUPPLY
            && index.data(DeviceItem::UidRole).toULongLong() == uid;
    });
}

// Finds a port row below a supply, first by the number in its text. If no text contains it, the
// position decides: port 2 falls back to the second port row, and a number beyond the list gives
// an invalid index.
QModelIndex CommissioningRun::portRow(quint64 supplyUid, int port) const
{
    const QModelIndex supply = supplyRow(supplyUid);
    if (!supply.isValid())
        return {};
    QAbstractItemModel *model = tree()->model();
    QList<QModelIndex> ports;
    for (int row = 0; row < model->rowCount(supply); ++row) {
        const QModelIndex index = model->index(row, 0, supply);
        if (index.data(DeviceItem::TypeRole).toInt() == DeviceItem::PORT)
            ports.append(index);
    }
    for (const QModelIndex &index : ports) {
        if (index.data().toString().contains(QString::number(port)))
            return index;
    }
    return ports.value(port - 1);
}

// Selects a row as a user does, with a click on its centre, and confirms that it is selected
// afterwards. Passing the Control modifier adds the row to the selection instead of replacing it.
bool CommissioningRun::clickRow(const QModelIndex &index, Qt::KeyboardModifiers modifiers)
{
    if (!expect(index.isValid(), QStringLiteral("tree row to click")))
        return false;
    QTreeView *view = tree();
    // Opens collapsed parents and scrolls the row into view. Without this visualRect() would be
    // empty for a hidden row and there would be nothing to click on.
    view->scrollTo(index);
    QCoreApplication::processEvents();
    const QRect rect = view->visualRect(index);
    if (!expect(rect.isValid(), QStringLiteral("visible tree row %1").arg(index.data().toString())))
        return false;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
    QTest::qWait(50);
    return expect(view->selectionModel()->isSelected(index),
                  QStringLiteral("row %1 selected after the click").arg(index.data().toString()));
}

// The tests run from left to right, so a button that was not found, hence null, is recorded as a
// failure and not dereferenced. The same holds in clickButton().
bool CommissioningRun::chooseFromMenu(QAbstractButton *button, const QString &text)
{
    if (!expect(button && button->isVisible() && button->isEnabled(), QStringLiteral("menu button for %1").arg(text)))
        return false;
    return choose([button] { QTest::mouseClick(button, Qt::LeftButton); }, text);
}

bool CommissioningRun::chooseFromMenuBar(const QString &menu, const QString &text)
{
    QMenuBar *bar = m_window.menuBar();
    for (QAction *action : bar->actions()) {
        // Menu texts carry an & in front of the shortcut letter. It is removed before comparing,
        // so callers pass the text as it appears on screen.
        if (action->text().remove(QLatin1Char('&')) != menu)
            continue;
        const QPoint at = bar->actionGeometry(action).center();
        return choose([bar, at] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at); }, text);
    }
    return expect(false, QStringLiteral("menu %1 in the menu bar").arg(menu));
}

// Opens a menu through the given function and clicks the item with this text. open() may return at
// once or only when the menu has closed, so the timer that makes the choice has to run before
// open() is called.
bool CommissioningRun::choose(const std::function<void()> &open, const QString &text)
{
    bool chosen = false;
    // A menu may run its own loop once opened: the choice is made from a
    // timer, with a click on the item as the user does it.
    auto *poll = new QTimer(this);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, this, [&chosen, poll, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The menu may not be up yet at this tick; the timer keeps running and looks again 50 ms
        // later.
        if (!menu || !menu->isVisible())
            return;
        for (QAction *action : menu->actions()) {
            if (action->text().remove(QLatin1Char('&')) != QString(text).remove(QLatin1Char('&')))
                continue;
            // A disabled item ends the search with chosen still false, so it counts as a failure,
            // just like a missing one.
            if (!action->isEnabled())
                break;
            // A click inside the menu, not a direct trigger, so the menu closes itself and any
            // loop it runs ends as it does for a user.
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
            chosen = true;
            break;
        }
        // With no usable item the menu has to be closed here, or an open() that waits for it would
        // not return.
        if (!chosen)
            menu->close();
        poll->stop();
    });
    poll->start();
    open();
    (void)QTest::qWaitFor([&] { return !poll->isActive(); }, 5000);
    // Matters when the five seconds ran out without a menu: the lambda writes to the local
    // variable chosen and must not run once this function has returned.
    poll->stop();
    poll->deleteLater();
    QTest::qWait(50);
    return expect(chosen, QStringLiteral("menu item \"%1\" chosen").arg(text));
}

// Switches the main page and waits until the stack shows the given index. The steps use 0 for
// Settings, 1 for Address, 2 for Test and 3 for Effects.
bool CommissioningRun::showPage(const char *action, int index)
{
    auto *pageAction = m_window.findChild<QAction *>(QString::fromLatin1(action));
    if (!expect(pageAction, QStringLiteral("page action %1").arg(QLatin1String(action))))
        return false;
    // The tool bar's button for the action.
    bool clicked = false;
    for (QToolButton *button : m_window.findChildren<QToolButton *>()) {
        if (button->defaultAction() == pageAction && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            clicked = true;
            break;
        }
    }
    // If no visible tool button carries the action, for instance because the bar is too narrow to
    // show it, the action is triggered directly.
    if (!clicked)
        pageAction->trigger();
    auto *pages = m_window.findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"));
    return expect(QTest::qWaitFor([&] { return pages->currentIndex() == index; }, 2000),
                  QStringLiteral("page %1 shown").arg(index));
}

// True means the click was delivered, not that it had an effect; callers check the effect
// themselves.
bool CommissioningRun::clickButton(QAbstractButton *button)
{
    if (!expect(button && button->isVisible() && button->isEnabled(), QStringLiteral("button to click")))
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Waits until none of the tasks seen so far is running. It is also true when no task has started
// yet, so a step that has just asked for one must first wait for the start, as readBackAddresses()
// does with m_taskStarts.
bool CommissioningRun::waitForTaskEnd(int ms)
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    return QTest::qWaitFor(
        [&] {
            for (int id : qAsConst(m_tasks)) {
                if (activity->isTaskRunning(id))
                    return false;
            }
            return true;
        },
        ms);
}

// Replaces the text with real key strokes, so the editor takes the same path as under a user's
// hands. For a spin box pass its inner line edit and send Tab to the box afterwards, which makes
// it take over the typed number.
void CommissioningRun::retype(QWidget *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The simulator's view

QJsonObject CommissioningRun::simDevice(quint64 serial)
{
    // Asks the simulator anew on each call, so it can be polled for a change. An unknown serial
    // gives an empty object, whose fields read as empty strings or 0 and fail the comparisons that
    // follow.
    for (const QJsonValue &device : m_sim.devices()) {
        if (device.toObject().value(QStringLiteral("serial_hex")).toString().toULongLong(nullptr, 16) == serial)
            return device.toObject();
    }
    return {};
}

// Polled, not waited for at the simulator: the effects compose their frames
// in this thread, which must keep running meanwhile.
QList<testnet::SimRecord> CommissioningRun::framesTo(qint64 since, const QString &ip, int type, int count, int ms)
{
    const QJsonObject filter{{QStringLiteral("since"), since}, {QStringLiteral("dst"), ip}, {QStringLiteral("type"), type}};
    QList<testnet::SimRecord> records;
    (void)QTest::qWaitFor(
        [&] {
            records = m_sim.log(filter);
            return records.size() >= count;
        },
        ms);
    // Cuts the list to the number asked for: with count 10, 13 records give the first 10, and 7
    // records at the timeout give those 7. A count of 0 or less leaves the list whole.
    return records.mid(0, qMax(count, 0) > 0 && records.size() > count ? count : records.size());
}

// Step 1

bool CommissioningRun::startUp()
{
    expect(m_options.splashShown, QStringLiteral("the splash was up when the window came"));
    expect(m_window.isVisible(), QStringLiteral("main window visible"));
    expect(m_window.windowTitle().startsWith(QLatin1String("Lumaset - Release ")),
           QStringLiteral("window title: ") + m_window.windowTitle());
    const QString local = testnet::localIp();
    // The interface list may fill after the window appears, so the row is polled for up to 10
    // seconds. The two fixed entries are expected as soon as it is there.
    expect(QTest::qWaitFor([&] { return networkRow(local).isValid(); }, 10000),
           QStringLiteral("interface %1 in the tree").arg(local));
    expect(networkRow(NetworkInterfaceTree::USB_DEVICES).isValid(), QStringLiteral("USB Devices in the tree"));
    expect(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING).isValid(), QStringLiteral("Offline mapping in the tree"));
    // Nothing is discovered before the user asks.
    QTest::qWait(500);
    // No mark is given, so messages recorded before this step count as well, including those of
    // the start-up itself.
    const QList<testnet::SimRecord> discovery =
        m_sim.log({{QStringLiteral("type"), QJsonArray{VexaMessageType::DISCOVERY, VexaMessageType::DISCOVER_PORTS}}});
    expect(discovery.isEmpty(), QStringLiteral("no discovery before the user's command (%1)").arg(discovery.size()));
    note(QStringLiteral("interfaces: %1, %2, %3").arg(local, NetworkInterfaceTree::USB_DEVICES,
                                                     NetworkInterfaceTree::OFFLINE_MAPPING));

    // The keypad's web interface.
    m_keypad = std::make_unique<KeypadDouble>();
    // Started before discovery so that its web interface can answer when the program finds the
    // keypad. The double lives on in m_keypad until saveAndClose() stops it.
    expect(m_keypad->start(), QStringLiteral("keypad double started"));
    return m_failures.isEmpty();
}

// Step 2

bool CommissioningRun::discover()
{
    NetworkActivity *activity = NetworkActivity::getInstance();
    // Local counters beside m_tasks: they are set back to 0 between the two commands, so the start
    // and end of each can be told apart.
    int started = 0;
    int ended = 0;
    const auto startConnection =
        connect(activity, &NetworkActivity::signalDeviceControlTaskStart, this, [&started] { ++started; });
    const auto endConnection =
        connect(activity, &NetworkActivity::signalDeviceControlTaskEnded, this, [&ended] { ++ended; });
    // Taken before the menu command. The log queries at the end of the step count from here, which
    // keeps start-up traffic out of them.
    const qint64 mark = m_sim.mark();

    if (!clickRow(networkRow(testnet::localIp())))
        return false;
    auto *settings = m_window.findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    NetworkInterfaceWidget *header = settings->networkInterfaceWidget();
    expect(QTest::qWaitFor([&] { return header->isVisible(); }, 3000), QStringLiteral("network header shown"));
    if (!chooseFromMenu(header->findChild<QToolButton *>(QStringLiteral("discoverMenuButton")),
                        QStringLiteral("Discover Ethernet devices")))
        return false;

    // The activity monitor gets the task's row, then marks its end.
    ActivityMonitorModel *monitor = m_window.deviceTree()->getActivityMonitorModel();
    QString rowText;
    bool rowSeen = false;
    bool rowFinished = false;
    // Samples the monitor's rows and is called from inside the waiting loops. Rows without a
    // positive task id are passed over. rowFinished is kept once it has been seen, so a later
    // sample that no longer shows the finished row does not undo it.
    auto watchRows = [&] {
        ActivityMonitorItem *title = monitor->getTitleItem();
        for (int i = 0; title && i < title->childCount(); ++i) {
            ActivityMonitorItem *item = title->child(i);
            if (!item || item->getTaskId() <= 0)
                continue;
            rowSeen = true;
            rowText = item->getTitle() + QLatin1Char(' ') + item->getDescription();
            rowFinished = rowFinished || item->getFinishedTimestamp() > 0;
        }
    };
    // The signal and the row must both appear; the row alone would not show that the task start
    // was reported, nor the signal that the user can see it.
    expect(QTest::qWaitFor(
               [&] {
                   watchRows();
                   return started > 0 && rowSeen;
               },
               10000),
           QStringLiteral("task start reported with an activity monitor row"));
    note(QStringLiteral("activity row: %1").arg(rowText));
    shot(QStringLiteral("discovering"));
    expect(QTest::qWaitFor(
               [&] {
                   watchRows();
                   return ended > 0 && rowFinished;
               },
               TASK_TIMEOUT_MS),
           QStringLiteral("task end reported, activity row marked finished"));
    expect(waitForTaskEnd(TASK_TIMEOUT_MS), QStringLiteral("no task left running"));

    // The Ethernet discovery finds the supplies; the fixtures behind them
    // come with the menu's second command, which discovers everything.
    for (quint64 serial : {STAGE_LEFT, STAGE_RIGHT, NODE, KEYPAD})
        expect(QTest::qWaitFor([&] { return supplyRow(serial).isValid(); }, 5000),
               QStringLiteral("supply %1 in the tree").arg(hex(serial)));
    shot(QStringLiteral("supplies"));
    // A second mark, so the fixture scans counted below belong to the command that discovers
    // everything and not to the Ethernet discovery before it.
    const qint64 allMark = m_sim.mark();
    // Set back before the click, since the second task may start and end quickly.
    started = 0;
    ended = 0;
    rowSeen = false;
    rowFinished = false;
    if (!clickRow(networkRow(testnet::localIp()))
        || !chooseFromMenu(header->findChild<QToolButton *>(QStringLiteral("discoverMenuButton")),
                           QStringLiteral("Discover all devices")))
        return false;
    expect(QTest::qWaitFor(
               [&] {
                   watchRows();
                   // The first task's finished row can still be listed here, so rowFinished proves
                   // nothing about the second task; the freshly reset ended counter does.
                   return ended > 0 && rowSeen;
               },
               TASK_TIMEOUT_MS),
           QStringLiteral("second task started and ended"));
    // ended shows that at least one task is over. This waits for any others the command has
    // started, so that the tree is complete when it is examined.
    expect(waitForTaskEnd(TASK_TIMEOUT_MS), QStringLiteral("no task left running"));
    disconnect(startConnection);
    disconnect(endConnection);

    // The tree holds the supplies, their ports and fixtures.
    MapModel *model = m_window.mapModel();
    // Version-1 blink-scan replies name no port: that supply's lights of
    // both chains show on its port 1.
    for (int port : {1, 2})
        expect(portRow(STAGE_LEFT, port).isValid(), QStringLiteral("port %1 of Stage Left in the tree").arg(port));
    expect(portRow(STAGE_RIGHT, 1).isValid(), QStringLiteral("port 1 of Stage Right in the tree"));
    tree()->expandAll();
    // The literal serial is a further fixture of the installation. No later step touches it, but
    // discovery has to find it too.
    for (quint64 fixture : {FIXTURE_A, FIXTURE_B, PIXEL_STRIP, RDM_WASH, quint64(0x00120103)}) {
        const QModelIndex row = findRow([&](const QModelIndex &index) {
            return index.data(DeviceItem::TypeRole).toInt() == DeviceItem::FIXTURE
                && index.data(DeviceItem::UidRole).toULongLong() == fixture;
        });
        expect(row.isValid(), QStringLiteral("fixture %1 in the tree").arg(hex(fixture)));
    }
    DataSupply *left = model->getDataSupply(STAGE_LEFT);
    DataSupply *right = model->getDataSupply(STAGE_RIGHT);
    // The details below go through both pointers, so they are examined only when both supplies
    // exist.
    if (expect(left && right, QStringLiteral("both supplies in the model"))) {
        note(QStringLiteral("Stage Left: protocol %1, %2 lights on port 1, %3 on port 2")
                 .arg(left->getVersion())
                 .arg(left->getLightsOnPort(1).size())
                 .arg(left->getLightsOnPort(2).size()));
        note(QStringLiteral("Stage Right: protocol %1, %2 lights on port 1, %3 on port 2")
                 .arg(right->getVersion())
                 .arg(right->getLightsOnPort(1).size())
                 .arg(right->getLightsOnPort(2).size()));
        expect(left->getVersion() == 2 && right->getVersion() == 1,
               QStringLiteral("protocol versions 2 and 1"));
        expect(left->getLightsOnPort(2).size() == 3 && right->getLightsOnPort(1).size() == 3,
               QStringLiteral("node chains and fixtures counted"));
        const QModelIndex stripRow = findRow([&](const QModelIndex &index) {
            return index.data(DeviceItem::UidRole).toULongLong() == PIXEL_STRIP;
        });
        // The cells may appear as child rows of the strip or as separate lights on port 1; either
        // form is accepted.
        expect(tree()->model()->rowCount(stripRow) > 0 || left->getLightsOnPort(1).size() > 4,
               QStringLiteral("the pixel strip's cells"));
    }

    // What the simulator heard: the discovery broadcast, the port discovery
    // and fixture scans of each supply.
    expect(!m_sim.log({{"since", mark}, {"type", VexaMessageType::DISCOVERY}}).isEmpty(),
           QStringLiteral("discovery request at the simulator"));
    for (quint64 serial : {STAGE_LEFT, STAGE_RIGHT}) {
        const QString ip = simDevice(serial).value(QStringLiteral("ip")).toString();
        const int gets = m_sim.log({{"since", mark}, {"dst", ip}, {"type", VexaMessageType::GET}}).size();
        // A list of types matches a message of any of them. The two supplies speak different
        // protocol versions and have different fixtures, so the check asks for some fixture
        // request and does not insist on one kind.
        const int scans = m_sim.log({{"since", allMark},
                                     {"dst", ip},
                                     {"type", QJsonArray{VexaMessageType::BLINK_SCAN, VexaMessageType::BLINK_SCAN2,
                                                         VexaMessageType::EE_READ, VexaMessageType::RDM_GET}}})
                              .size();
        note(QStringLiteral("%1 (%2): %3 property reads, %4 fixture requests").arg(hex(serial), ip).arg(gets).arg(scans));
        expect(gets > 0 && scans > 0, QStringLiteral("reads and fixture scans reached %1").arg(ip));
    }
    // The keypad's web interface was read.
    const QJsonArray keypadRequests = m_keypad ? m_keypad->records() : QJsonArray();
    // Reported for the log only; the number of requests does not decide the step.
    note(QStringLiteral("keypad double: %1 requests").arg(keypadRequests.size()));
    return m_failures.isEmpty();
}

// Step 3

bool CommissioningRun::configureSupply()
{
    MapModel *model = m_window.mapModel();
    DataSupply *supply = model->getDataSupply(STAGE_LEFT);
    if (!expect(supply, QStringLiteral("Stage Left in the model")))
        return false;
    if (!clickRow(supplyRow(STAGE_LEFT)))
        return false;
    auto *settings = m_window.findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    // Page 2 of the settings page shows the properties of a supply. The editors are looked up
    // after it has appeared, because they belong to the selected row.
    expect(QTest::qWaitFor([&] { return settings->currentPage() == 2; }, 3000),
           QStringLiteral("supply properties shown (page %1)").arg(settings->currentPage()));
    // Editors come from two maps: the name from the header, the universe and the catalogue
    // property from the property list. A missing key gives null, which the check below turns into
    // a failure.
    PropertyWidget *nameRow = settings->dataSupplyHeaderEditors().value(QStringLiteral("CONTROLLER_NAME"));
    PropertyWidget *universeRow = settings->dataSupplyPropertyEditors().value(QStringLiteral("VEXA_UNIVERSE"));
    PropertyWidget *propertyRow = settings->dataSupplyPropertyEditors().value(CATALOGUE_PROPERTY);
    if (!expect(nameRow && universeRow && propertyRow, QStringLiteral("name, universe and property editors")))
        return false;
    auto *nameEdit = nameRow->findChild<QLineEdit *>();
    auto *universeSpin = universeRow->findChild<QSpinBox *>();
    auto *propertySpin = propertyRow->findChild<QSpinBox *>();
    if (!expect(nameEdit && universeSpin && propertySpin, QStringLiteral("editor widgets")))
        return false;
    note(QStringLiteral("loaded: name \"%1\", universe %2, %3 %4")
             .arg(nameEdit->text())
             .arg(universeSpin->value())
             .arg(CATALOGUE_PROPERTY)
             .arg(propertySpin->value()));
    const QJsonObject before = simDevice(STAGE_LEFT);
    // Snapshot of the device's tokens before the edit. The comparison after Apply needs it to show
    // that nothing except the intended property has changed.
    const QJsonObject tokensBefore = before.value("state").toObject().value("tokens").toObject();

    const qint64 mark = m_sim.mark();
    retype(nameEdit, NEW_NAME);
    retype(universeSpin->findChild<QLineEdit *>(), QString::number(NEW_UNIVERSE));
    // Leaving the field makes the spin box take over the typed text. Without it value() could
    // still be the old number when it is checked below.
    QTest::keyClick(universeSpin, Qt::Key_Tab);
    retype(propertySpin->findChild<QLineEdit *>(), QString::number(NEW_PORT_UNIVERSE));
    QTest::keyClick(propertySpin, Qt::Key_Tab);
    expect(universeSpin->value() == NEW_UNIVERSE && propertySpin->value() == NEW_PORT_UNIVERSE,
           QStringLiteral("values typed"));
    auto *apply = m_window.findChild<QPushButton *>(QStringLiteral("pushButtonApply"));
    // The button depends on there being something to apply, so its appearance shows that the page
    // has noticed the edits.
    expect(QTest::qWaitFor([&] { return apply->isVisible() && apply->isEnabled(); }, 2000),
           QStringLiteral("Apply offered"));
    shot(QStringLiteral("edited"));
    if (!clickButton(apply))
        return false;

    // Success is judged by what the device holds, not by what the window says. Name and universe
    // must both have arrived, in whichever order they are sent.
    const bool written = QTest::qWaitFor(
        [&] {
            const QJsonObject device = simDevice(STAGE_LEFT);
            return device.value("name").toString() == NEW_NAME && device.value("universe").toInt() == NEW_UNIVERSE;
        },
        30000);
    expect(written, QStringLiteral("simulator holds the new name and universe"));
    // The catalogue property: exactly the tokens it covers changed.
    QStringList changed;
    (void)QTest::qWaitFor(
        [&] {
            // Rebuilt on each poll, or a changed token would be listed once per round. Tokens
            // missing from the snapshot count as changed too, and the list holds entries such as
            // key=9.
            changed.clear();
            const QJsonObject tokens = simDevice(STAGE_LEFT).value("state").toObject().value("tokens").toObject();
            for (auto it = tokens.begin(); it != tokens.end(); ++it) {
                if (it.value() != tokensBefore.value(it.key()))
                    changed << it.key() + QLatin1Char('=') + QString::number(number(it.value()));
            }
            // The first difference ends the wait. The check below then requires exactly one entry
            // ending in =9, so a write that touches a second token in that state fails.
            return !changed.isEmpty();
        },
        20000);
    note(QStringLiteral("tokens changed at the simulator: %1").arg(changed.join(QLatin1Char(' '))));
    expect(changed.size() == 1 && changed.first().endsWith(QLatin1Char('=') + QString::number(NEW_PORT_UNIVERSE)),
           QStringLiteral("the catalogue property alone changed to %1").arg(NEW_PORT_UNIVERSE));
    // The three edits travel as three different message types. Each must be in the log, so a value
    // that was right by coincidence does not pass for a write.
    expect(!m_sim.log({{"since", mark}, {"type", VexaMessageType::SET_ID_STRING}}).isEmpty()
               && !m_sim.log({{"since", mark}, {"type", VexaMessageType::SET_UNIVERSE}}).isEmpty()
               && !m_sim.log({{"since", mark}, {"type", VexaMessageType::SET}}).isEmpty(),
           QStringLiteral("name, universe and property writes recorded"));
    expect(waitForTaskEnd(TASK_TIMEOUT_MS), QStringLiteral("write task ended"));
    // The device has the name first and the program learns of it later, so the model and then the
    // tree are given time to follow.
    expect(QTest::qWaitFor([&] { return supply->name() == NEW_NAME; }, 10000),
           QStringLiteral("model holds the new name (%1)").arg(supply->name()));
    expect(QTest::qWaitFor([&] { return supplyRow(STAGE_LEFT).data().toString().contains(NEW_NAME); }, 10000),
           QStringLiteral("tree shows the new name (%1)").arg(supplyRow(STAGE_LEFT).data().toString()));

    // A second change, undone: nothing goes out.
    if (!clickRow(supplyRow(STAGE_LEFT)))
        return false;
    expect(QTest::qWaitFor([&] { return settings->currentPage() == 2; }, 3000), QStringLiteral("supply properties shown again"));
    // The editors are fetched again after the click, because the row widgets from before Apply may
    // have been replaced when the page was shown anew.
    nameRow = settings->dataSupplyHeaderEditors().value(QStringLiteral("CONTROLLER_NAME"));
    nameEdit = nameRow->findChild<QLineEdit *>();
    propertySpin = settings->dataSupplyPropertyEditors().value(CATALOGUE_PROPERTY)->findChild<QSpinBox *>();
    // The values shown now are both the proof that Apply reached the page and the reference for
    // the undo below.
    const QString shownName = nameEdit->text();
    const int shownValue = propertySpin->value();
    expect(shownName == NEW_NAME && shownValue == NEW_PORT_UNIVERSE,
           QStringLiteral("page shows the applied values (%1, %2)").arg(shownName).arg(shownValue));
    // Taken after the real writes are done, so that a write recorded from here on can come only
    // from the change that is about to be undone.
    const qint64 undoMark = m_sim.mark();
    retype(nameEdit, QStringLiteral("Never Sent"));
    // 9 + 3 = 12 differs from the applied value, so the page has a change to offer for clearing.
    retype(propertySpin->findChild<QLineEdit *>(), QString::number(NEW_PORT_UNIVERSE + 3));
    QTest::keyClick(propertySpin, Qt::Key_Tab);
    auto *undo = m_window.findChild<QPushButton *>(QStringLiteral("pushButtonUndo"));
    expect(QTest::qWaitFor([&] { return undo->isVisible() && undo->isEnabled(); }, 2000),
           QStringLiteral("Clear changes offered"));
    if (!clickButton(undo))
        return false;
    // Checked without waiting: clearing has to restore the editors within the click itself.
    expect(nameEdit->text() == shownName && propertySpin->value() == shownValue,
           QStringLiteral("editors back to the applied values"));
    // Absence cannot be waited for, so a wrongly sent write gets 1.5 seconds to show up before the
    // log is read.
    QTest::qWait(1500);
    const QList<testnet::SimRecord> writes =
        m_sim.log({{"since", undoMark},
                   {"type", QJsonArray{VexaMessageType::SET, VexaMessageType::SET_ID_STRING,
                                       VexaMessageType::SET_UNIVERSE, VexaMessageType::SET_IP}}});
    expect(writes.isEmpty(), QStringLiteral("undone change sent nothing (%1 writes)").arg(writes.size()));
    expect(simDevice(STAGE_LEFT).value("name").toString() == NEW_NAME, QStringLiteral("simulator name unchanged"));
    // Kept for the reload phase, where the settings page must show this name from the saved map
    // alone.
    m_facts.insert(QStringLiteral("name"), NEW_NAME);
    m_facts.insert(QStringLiteral("universe"), NEW_UNIVERSE);
    return m_failures.isEmpty();
}

// Step 4

bool CommissioningRun::programAddresses()
{
    MapModel *model = m_window.mapModel();
    DataSupply *supply = model->getDataSupply(STAGE_LEFT);
    // The page is opened before the port is clicked, since the selection is what tells the Address
    // page which supply and port to show.
    if (!showPage("actionAddress", 1))
        return false;
    if (!clickRow(portRow(STAGE_LEFT, 1)))
        return false;
    auto *page = m_window.findChild<AddressPage *>();
    expect(QTest::qWaitFor([&] { return page->currentDataSupply() == supply; }, 3000),
           QStringLiteral("port 1 of Stage Left on the Address page"));
    // Everything of the port onto the map at its current address.
    if (!chooseFromMenu(page->findChild<QPushButton *>(QStringLiteral("actionButton")),
                        QStringLiteral("Use current address")))
        return false;
    // This list also holds lights that are not primary, such as further cells of one fixture. The
    // map shows one entry per primary light, so with 4 primaries among 14 lights the label has to
    // read "4/14 fixtures".
    const QList<Light *> lights = supply->getLightsOnPort(1);
    int primaries = 0;
    for (Light *light : lights)
        primaries += light && light->isPrimaryLight() ? 1 : 0;
    expect(QTest::qWaitFor([&] { return page->fixturesOnMap().size() == primaries; }, 3000),
           QStringLiteral("%1 fixtures on the map (%2)").arg(primaries).arg(page->fixturesOnMap().size()));
    const QString count = page->findChild<QLabel *>(QStringLiteral("fixturesCountLabel"))->text();
    expect(count == QStringLiteral("%1/%2 fixtures").arg(primaries).arg(lights.size()),
           QStringLiteral("count label: %1").arg(count));

    // A memory-addressed fixture and the RDM wash dragged to new channels and
    // programmed in one go.
    const QList<QPair<quint64, int>> moves{{FIXTURE_A, FIXTURE_A_TARGET}, {RDM_WASH, RDM_WASH_TARGET}};
    // Both fixtures are moved before programming, so a single run has to handle the two ways of
    // addressing.
    for (const auto &move : moves) {
        if (!dragOnMap(page, move.first, move.second))
            return false;
    }
    auto *program = page->findChild<QPushButton *>(QStringLiteral("programAddressesButton"));
    expect(QTest::qWaitFor([&] { return program->isVisible(); }, 2000), QStringLiteral("Program Addresses offered"));
    shot(QStringLiteral("moved"));
    const qint64 mark = m_sim.mark();
    if (!programAndConfirm(program))
        return false;
    for (const auto &move : moves) {
        // The simulator counts starts from 0, like the targets. Its own state is asked, which
        // shows that the write took effect and was not merely sent.
        expect(QTest::qWaitFor([&] { return m_sim.fixtureStart(move.first) == move.second; }, 10000),
               QStringLiteral("simulator holds start %1 for %2 (%3)")
                   .arg(move.second).arg(hex(move.first)).arg(m_sim.fixtureStart(move.first)));
    }
    // The two fixtures are reached by different routes: memory writes inside DMX-out frames for
    // fixture A, an RDM set message for the wash. Each route must have left its record.
    expect(!m_sim.log({{"since", mark}, {"type", VexaMessageType::DMX_OUT}}).isEmpty(),
           QStringLiteral("memory-write frames recorded"));
    expect(!m_sim.log({{"since", mark}, {"type", VexaMessageType::RDM_SET}}).isEmpty(),
           QStringLiteral("RDM set recorded"));
    shot(QStringLiteral("programmed"));
    // Done before the addresses are read back, so the read also shows that the cleared move did
    // not disturb the programmed ones.
    if (!switchPortWithPendingMove(page))
        return false;
    if (!readBackAddresses(moves))
        return false;
    // Stored as the user sees it, counted from 1: 40 + 1 = 41. loadSavedMap() adds 1 to the map's
    // address before comparing.
    m_facts.insert(QStringLiteral("fixture_a_start"), FIXTURE_A_TARGET + 1);
    return m_failures.isEmpty();
}

// Drags a fixture by its first channel to the target channel, counted from 0, and checks where it
// ended up. Holding the first channel matters: the fixture's start then lands on the cell under
// the pointer. Nothing is programmed here; the move stays pending on the page.
bool CommissioningRun::dragOnMap(AddressPage *page, quint64 uid, int target)
{
    DmxMapFixture *fixture = page->dmxMapFixtures().value(uid);
    if (!expect(fixture && !fixture->m_channels.isEmpty(), QStringLiteral("fixture %1 on the map").arg(hex(uid))))
        return false;
    // A disagreement before the drag is recorded but does not stop it; the later checks against
    // the simulator would otherwise be hard to interpret.
    expect(m_sim.fixtureStart(uid) == fixture->m_dmxAddress,
           QStringLiteral("map and simulator agree on the start of %1 (%2, %3)")
               .arg(hex(uid)).arg(fixture->m_dmxAddress).arg(m_sim.fixtureStart(uid)));
    DmxMapView *view = page->mapView();
    DmxMapScene *scene = page->dmxMapScene();
    DmxMapChannel *grip = fixture->m_channels.first();
    // Has to come before the two mapFromScene() calls, because scrolling changes the view
    // coordinates they return.
    view->ensureVisible(grip);
    QCoreApplication::processEvents();
    const QPoint from = view->mapFromScene(grip->sceneBoundingRect().center());
    const QPoint to = view->mapFromScene(QRectF(scene->channelToRect(target)).center());
    note(QStringLiteral("drag %1 from (%2,%3) to (%4,%5)").arg(hex(uid)).arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()));
    QWidget *viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Ten small moves instead of one jump, so the scene sees a drag. For a distance of 200 pixels
    // each event advances by 20, and at i = 10 the pointer is exactly at the target.
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = from + (to - from) * i / 10;
        // Built by hand so that the event says the left button is held down, as in a real drag. A
        // move event has no button of its own, hence NoButton before it.
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    QTest::qWait(100);
    return expect(fixture->m_proxyDmxAddress == target,
                  QStringLiteral("%1 moved to %2 (at %3)").arg(hex(uid)).arg(target).arg(fixture->m_proxyDmxAddress));
}

bool CommissioningRun::programAndConfirm(QAbstractButton *program)
{
    // Emptied first, so the texts examined below come from this programming run and not from an
    // earlier question.
    m_dialogs->boxes.clear();
    bool completed = false;
    bool success = false;
    // Connected before the click, so a completion reported while the click is still being handled
    // is not missed.
    const auto done = connect(&m_window, &Lumaset::signalProgramFixtureAddressesCompleted, this, [&](bool ok) {
        completed = true;
        success = ok;
    });
    if (!clickButton(program))
        return false;
    // The confirmation is answered with Yes by the default in installAnswerers(). What remains to
    // wait for is the window's completion signal, for up to a minute.
    expect(QTest::qWaitFor([&] { return completed; }, 60000), QStringLiteral("programming completed"));
    disconnect(done);
    expect(success, QStringLiteral("programming reported success"));
    bool asked = false;
    bool succeeded = false;
    // The texts are compared in full, so rewording either message in the program means changing it
    // here too.
    for (const DialogSeam::MessageBox &box : qAsConst(m_dialogs->boxes)) {
        asked = asked || box.text == QLatin1String("Are you sure you want to program these fixtures?");
        succeeded = succeeded || box.text == QLatin1String("Addressing Completed Successfully.");
    }
    return expect(asked && succeeded, QStringLiteral("question asked and success reported"));
}

// With a move pending on port 1, port 2 is chosen and the changes cleared:
// page and tree both show port 2, and nothing is sent.
bool CommissioningRun::switchPortWithPendingMove(AddressPage *page)
{
    // The start held by the device before the drag. It must be the same at the end, since the move
    // is never programmed.
    const int start = m_sim.fixtureStart(FIXTURE_B);
    if (!dragOnMap(page, FIXTURE_B, FIXTURE_B_PENDING))
        return false;
    QStringList prompts;
    // The usual handler is kept and put back right after the click. The temporary one writes to
    // the local list prompts and so must not stay installed beyond this function.
    const auto previous = m_dialogs->onDialog;
    m_dialogs->onDialog = [&prompts](QDialog *dialog) {
        prompts << dialog->windowTitle();
        // Answers the prompt by pressing its own button, so the page's code for clearing runs. The
        // result code handed back is Rejected in any case.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("Clear changes"))
                button->click();
        }
        return int(QDialog::Rejected);
    };
    const qint64 mark = m_sim.mark();
    const QModelIndex port2 = portRow(STAGE_LEFT, 2);
    const bool clicked = clickRow(port2);
    m_dialogs->onDialog = previous;
    if (!clicked)
        return false;
    // Comparing the whole list covers both mistakes: no prompt at all, and the same prompt twice.
    expect(prompts == QStringList{QStringLiteral("Apply changes")}, QStringLiteral("changes prompt shown once"));
    const QString label = page->findChild<QLabel *>(QStringLiteral("portLabel"))->text();
    expect(page->currentPort() == 2 && label == QLatin1String("Port 2"), QStringLiteral("page shows %1").arg(label));
    expect(tree()->selectionModel()->isSelected(port2) && !tree()->selectionModel()->isSelected(portRow(STAGE_LEFT, 1)),
           QStringLiteral("tree shows port 2, not port 1"));
    expect(page->fixturesOnMap().isEmpty(), QStringLiteral("map of port 2 empty"));
    shot(QStringLiteral("port-2"));
    QTest::qWait(300);
    int memoryWrites = 0;
    // Other DMX-out frames may pass at the same time, so only those whose byte at offset 12 + 8 =
    // 20 is 0x8B are counted. The size test comes first and keeps at() inside the datagram.
    for (const testnet::SimRecord &record : m_sim.log({{"since", mark}, {"type", VexaMessageType::DMX_OUT}}))
        memoryWrites += record.data.size() > HEADER + 8 && quint8(record.data.at(HEADER + 8)) == 0x8B ? 1 : 0;
    expect(memoryWrites == 0 && m_sim.fixtureStart(FIXTURE_B) == start,
           QStringLiteral("cleared move sent nothing (%1 memory writes)").arg(memoryWrites));
    return m_failures.isEmpty();
}

// A fresh read of the supply returns the new addresses.
bool CommissioningRun::readBackAddresses(const QList<QPair<quint64, int>> &moves)
{
    // Earlier tasks must be over, or their end could be taken for the end of the read that starts
    // below.
    waitForTaskEnd(TASK_TIMEOUT_MS);
    if (!showPage("actionSettings", 0) || !clickRow(supplyRow(STAGE_LEFT)))
        return false;
    const qint64 readMark = m_sim.mark();
    auto *readButton = m_window.findChild<QPushButton *>(QStringLiteral("scanSelectedButton"));
    // waitForTaskEnd() is satisfied at once while no new task exists. Comparing the start counter
    // first makes sure that the read has really begun before its end is awaited.
    const int startsBefore = m_taskStarts;
    if (!clickButton(readButton))
        return false;
    expect(QTest::qWaitFor([&] { return m_taskStarts > startsBefore; }, 10000) && waitForTaskEnd(TASK_TIMEOUT_MS),
           QStringLiteral("read task started and ended"));
    for (const auto &move : moves) {
        Light *light = m_window.mapModel()->getLight(move.first);
        const QString shown = light ? light->getProperty(QStringLiteral("DMX Address")) : QString();
        // Two views of one address: channel() counts from 0, the "DMX Address" property from 1.
        // For fixture A that is 40 and the text "41".
        expect(light && light->channel() == move.second && shown == QString::number(move.second + 1),
               QStringLiteral("fresh read: %1 at %2 (%3)").arg(hex(move.first)).arg(move.second + 1).arg(shown));
    }
    const QString ip = simDevice(STAGE_LEFT).value("ip").toString();
    // The addresses would also look right if the program had kept them from before. Requests at
    // the supply's address after the mark show that they were read again.
    const int reads =
        m_sim.log({{"since", readMark}, {"dst", ip}, {"type", QJsonArray{VexaMessageType::EE_READ, VexaMessageType::GET}}})
            .size();
    note(QStringLiteral("fresh read: %1 reads at %2").arg(reads).arg(ip));
    expect(reads > 0, QStringLiteral("the read reached the supply"));
    const QModelIndex fixtureRow = findRow([](const QModelIndex &index) {
        return index.data(DeviceItem::TypeRole).toInt() == DeviceItem::FIXTURE
            && index.data(DeviceItem::UidRole).toULongLong() == FIXTURE_A;
    });
    note(QStringLiteral("tree row of fixture A: %1, DMX %2")
             .arg(fixtureRow.data().toString(), fixtureRow.data(DeviceItem::DMXAddressRole).toString()));
    return m_failures.isEmpty();
}

// Step 5

bool CommissioningRun::testFrames()
{
    // A keypad on the network pauses the light output: resumed here.
    auto *toggle = m_window.findChild<QAction *>(QStringLiteral("actionToggleLightOutput"));
    // The action's text tells the state: it offers what a click would do. While it says "Resume",
    // output is paused and the frames awaited below would not come.
    if (toggle && toggle->text() == QLatin1String("Resume Light Output")) {
        note(QStringLiteral("light output paused (keypad found): resumed from the Network menu"));
        if (!chooseFromMenuBar(QStringLiteral("Network"), QStringLiteral("Resume Light Output")))
            return false;
        expect(toggle->text() == QLatin1String("Pause Light Output"), QStringLiteral("light output resumed"));
    }
    // Port 1 of both supplies: port-out frames to the version-2 one,
    // DMX-out frames to the version-1 one.
    if (!showPage("actionTest", 2) || !clickRow(portRow(STAGE_LEFT, 1))
        || !clickRow(portRow(STAGE_RIGHT, 1), Qt::ControlModifier))
        return false;
    auto *page = m_window.findChild<TestPage *>();
    auto *slider = page->findChild<QSlider *>(QStringLiteral("m_dmxValueSlider"));
    slider->setFocus();
    // End followed by five steps down gives maximum - 5 whatever the slider's range, and a value
    // below full scale that is unlikely to appear by accident.
    QTest::keyClick(slider, Qt::Key_End);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(slider, Qt::Key_Down);
    if (!clickButton(page->findChild<QPushButton *>(QStringLiteral("m_allOnButton"))))
        return false;
    // Every channel at the slider's share of full scale.
    const int percent = slider->value();
    // The slider's share of 255, rounded, on 512 channels. If the maximum is 100, the slider
    // stands at 95 and 95 * 255 / 100 = 242.25 becomes 242, or 0xF2.
    const QByteArray expected(512, char(qRound(percent * 255 / double(slider->maximum()))));
    note(QStringLiteral("slider %1 of %2: every channel 0x%3").arg(percent).arg(slider->maximum())
             .arg(quint8(expected.at(0)), 2, 16, QLatin1Char('0')));
    expect(percent == slider->maximum() - 5, QStringLiteral("slider moved by the keys"));
    // The page's own frame is compared before the network's, which separates a wrong calculation
    // from a fault in sending.
    expect(page->testFrame() == expected, QStringLiteral("the page's frame holds the value on every channel"));
    // Gives frames made during the key strokes time to pass, so that those after the mark carry
    // the final value.
    QTest::qWait(200);
    const QString left = simDevice(STAGE_LEFT).value("ip").toString();
    const QString right = simDevice(STAGE_RIGHT).value("ip").toString();
    const qint64 mark = m_sim.mark();
    const QList<testnet::SimRecord> frames = framesTo(mark, left, VexaMessageType::PORT_OUT, 10, 10000);
    // Uses the same mark as the query before it, so frames that reached the second supply during
    // the first wait count as well.
    const QList<testnet::SimRecord> dmx = framesTo(mark, right, VexaMessageType::DMX_OUT, 10, 10000);
    expect(frames.size() >= 10 && dmx.size() >= 10,
           QStringLiteral("frames at %1 (%2 port-out) and %3 (%4 DMX-out)").arg(left).arg(frames.size()).arg(right).arg(dmx.size()));
    int matching = 0;
    for (const testnet::SimRecord &record : frames) {
        // The port number sits at offset 12 + 4 = 16 and the channels are the last 512 bytes. Both
        // must be right for the frame to count.
        if (quint8(record.data.at(PORT_OUT_PORT)) == 1 && record.data.right(512) == expected)
            ++matching;
    }
    // Each collected frame has to match, and the second condition keeps an empty list from passing
    // as 0 of 0.
    expect(matching == frames.size() && matching > 0,
           QStringLiteral("%1 of %2 port-out frames carry the bytes on port 1").arg(matching).arg(frames.size()));
    if (!frames.isEmpty() && matching != frames.size())
        note(testnet::bytesDiff(frames.last().data.right(512), expected));
    int dmxMatching = 0;
    for (const testnet::SimRecord &record : dmx) {
        // The exact size, 21 + 512 = 533 bytes, is required before the data is compared, so a
        // frame with something extra does not count.
        if (record.data.size() == DMX_OUT_DATA + 512 && record.data.mid(DMX_OUT_DATA) == expected)
            ++dmxMatching;
    }
    expect(dmxMatching == dmx.size() && dmxMatching > 0,
           QStringLiteral("%1 of %2 DMX-out frames carry the bytes").arg(dmxMatching).arg(dmx.size()));
    shot(QStringLiteral("all-on"));
    // Switches the channels off again at the end of the step. The result is not used, but a
    // missing button still fails the step through m_failures.
    clickButton(page->findChild<QPushButton *>(QStringLiteral("m_allOffButton")));
    QTest::qWait(300);
    return m_failures.isEmpty();
}

// Step 6

bool CommissioningRun::runEffects()
{
    if (!showPage("actionEffects", 3))
        return false;
    if (!clickRow(supplyRow(STAGE_LEFT)) || !clickRow(supplyRow(STAGE_RIGHT), Qt::ControlModifier))
        return false;
    auto *page = m_window.findChild<EffectsPage *>();
    // The effects need the properties of the selected fixtures before they can compose frames, so
    // the mark is set only after the page reports them ready.
    expect(QTest::qWaitFor([&] { return page->propertiesReady(); }, 20000), QStringLiteral("effect selection ready"));
    auto *combo = page->standardEffectsPage()->form()->m_standardEffectsComboBox;
    // The fixed colour is expected as the initial choice; the step does not select it.
    expect(combo->currentText() == QLatin1String("Fixed Color"), QStringLiteral("fixed colour chosen: ") + combo->currentText());
    const QString left = simDevice(STAGE_LEFT).value("ip").toString();
    const QString right = simDevice(STAGE_RIGHT).value("ip").toString();
    QTest::qWait(300);
    qint64 mark = m_sim.mark();
    const QList<testnet::SimRecord> leftFrames = framesTo(mark, left, VexaMessageType::PORT_OUT, 10, 10000);
    const QList<testnet::SimRecord> rightFrames = framesTo(mark, right, VexaMessageType::DMX_OUT, 10, 10000);
    // Diagnosis for the failure that the next check will record: counts the received messages by
    // destination and hexadecimal type, to show whether frames went elsewhere or not at all.
    if (leftFrames.size() < 10 || rightFrames.size() < 10) {
        QMap<QString, int> seen;
        for (const testnet::SimRecord &record : m_sim.log({{"since", mark}}))
            seen[record.dst + QLatin1Char('/') + QString::number(record.type, 16)]++;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            note(QStringLiteral("received since the mark: %1 x%2").arg(it.key()).arg(it.value()));
    }
    expect(leftFrames.size() >= 10 && rightFrames.size() >= 10,
           QStringLiteral("fixed-colour frames at both supplies (%1, %2)").arg(leftFrames.size()).arg(rightFrames.size()));
    // The fixed colour on fixture A (channel 41 on) and on the other supply's fixture.
    MapModel *model = m_window.mapModel();
    Light *lightA = model->getLight(FIXTURE_A);
    QByteArray leftDmx;
    // The supply receives frames for several ports. The loop keeps the last one for port 1, where
    // fixture A is, and leftDmx stays empty if there was none.
    for (const testnet::SimRecord &record : leftFrames) {
        if (quint8(record.data.at(PORT_OUT_PORT)) == 1)
            leftDmx = record.data.right(512);
    }
    QColor frameColour;
    if (lightA && leftDmx.size() == 512) {
        // Step 4 left the fixture at channel 40, counted from 0, so bytes 40, 41 and 42 are read
        // as red, green and blue and reported as starting at 41.
        const int c = lightA->channel();
        frameColour = QColor(quint8(leftDmx.at(c)), quint8(leftDmx.at(c + 1)), quint8(leftDmx.at(c + 2)));
        note(QStringLiteral("fixture A bytes at %1: %2").arg(c + 1).arg(frameColour.name()));
    }
    expect(frameColour.isValid() && frameColour != QColor(Qt::black), QStringLiteral("fixture A lit by the fixed colour"));
    QByteArray rightDmx = rightFrames.isEmpty() ? QByteArray() : rightFrames.last().data.mid(DMX_OUT_DATA);
    // Fewer than 512 zero bytes means that at least one channel is lit; which one does not matter
    // here.
    expect(rightDmx.size() == 512 && rightDmx.count('\0') < 512, QStringLiteral("Stage Right frame lit"));

    // The light simulation shows the colour.
    auto *simulation = m_window.findChild<QAction *>(QStringLiteral("actionShowLightSimulation"));
    if (simulation)
        chooseFromMenuBar(QStringLiteral("View"), simulation->text());
    LightSim *sim = nullptr;
    expect(QTest::qWaitFor(
               [&] {
                   // The pointer is asked for again on each poll, because the simulation window
                   // may come into being only after the menu command.
                   sim = m_window.lightSimulation();
                   return sim && sim->isVisible() && !sim->shownLights().isEmpty();
               },
               5000),
           QStringLiteral("light simulation window shows the lights"));
    // Stays invalid if the fixture has no dot, and the comparison below then fails. Hues lie on a
    // circle: 355 and 5 differ by 350 as numbers yet by 10 degrees in fact, which is why
    // differences of 340 and more are accepted too. A hue below 0 means a grey without hue and is
    // let through.
    QColor dot;
    if (sim) {
        QTest::qWait(500);
        if (SimLight *simLight = sim->simLight(FIXTURE_A))
            dot = simLight->item()->brush().color();
        note(QStringLiteral("simulation dot of fixture A: %1 (%2 lights shown)").arg(dot.name()).arg(sim->shownLights().size()));
        // The simulation is a window of its own, which shot() does not capture, so it is saved
        // here under the step's number.
        sim->grab().save(QDir(m_options.shotsDir).filePath(QStringLiteral("06-light-simulation-fixed.png")));
    }
    // The dot shows the composed colour; the frame carries it after the
    // fixture's colour mixing, so the two agree in hue, not in bytes.
    expect(dot.isValid() && dot != QColor(Qt::black) && frameColour.isValid()
               && (dot.hsvHue() < 0 || frameColour.hsvHue() < 0 || qAbs(dot.hsvHue() - frameColour.hsvHue()) <= 20
                   || qAbs(dot.hsvHue() - frameColour.hsvHue()) >= 340),
           QStringLiteral("dot colour %1 agrees with the frame's %2").arg(dot.name(), frameColour.name()));
    shot(QStringLiteral("fixed-colour"));

    // The sweep: chosen in the effect chooser; the frames move.
    combo->setFocus();
    // Steps down with the keyboard until the text matches. The index test ends the loop at the
    // last entry if there is no such effect, and the check below reports it.
    while (combo->currentText() != QLatin1String("Sweep") && combo->currentIndex() < combo->count() - 1)
        QTest::keyClick(combo, Qt::Key_Down);
    expect(combo->currentText() == QLatin1String("Sweep"), QStringLiteral("sweep chosen"));
    QTest::qWait(300);
    // A new mark after a short pause, so frames of the fixed colour do not count towards the
    // sweep.
    mark = m_sim.mark();
    const QList<testnet::SimRecord> sweep = framesTo(mark, left, VexaMessageType::PORT_OUT, 60, 15000);
    // Compares whole 512-byte frames. At least three different ones among up to 60 are required,
    // which a single change from one picture to another would not give.
    QSet<QByteArray> distinct;
    for (const testnet::SimRecord &record : sweep)
        distinct.insert(record.data.right(512));
    note(QStringLiteral("sweep: %1 frames, %2 distinct").arg(sweep.size()).arg(distinct.size()));
    expect(distinct.size() >= 3, QStringLiteral("the sweep moves in the frames"));
    const QList<testnet::SimRecord> sweepRight = framesTo(mark, right, VexaMessageType::DMX_OUT, 10, 5000);
    expect(sweepRight.size() >= 10, QStringLiteral("sweep frames at Stage Right"));
    // The dots of all shown lights, sampled: the pattern moves.
    QSet<QString> dots;
    if (sim) {
        // Ten samples, 100 ms apart. Each joins the colours of the shown lights into one string,
        // so a change in any of them makes a new pattern, and two patterns are enough to show
        // movement.
        for (int i = 0; i < 10; ++i) {
            QStringList pattern;
            for (quint64 uid : sim->shownLights()) {
                if (SimLight *simLight = sim->simLight(uid))
                    pattern << simLight->item()->brush().color().name();
            }
            dots.insert(pattern.join(QLatin1Char(',')));
            QTest::qWait(100);
        }
        sim->grab().save(QDir(m_options.shotsDir).filePath(QStringLiteral("06-light-simulation-sweep.png")));
    }
    expect(dots.size() >= 2, QStringLiteral("the simulation follows the sweep (%1 patterns)").arg(dots.size()));
    if (sim)
        sim->close();
    return m_failures.isEmpty();
}

// Step 7

bool CommissioningRun::updateFirmware()
{
    if (!showPage("actionSettings", 0) || !clickRow(supplyRow(NODE)))
        return false;
    auto *settings = m_window.findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    // May be null if the page has no such row. The wait below tests for that, and so does the
    // search for its button further down.
    auto *firmware = settings->findChild<PropertyFirmware *>();
    expect(QTest::qWaitFor([&] { return firmware && firmware->isVisible(); }, 5000),
           QStringLiteral("firmware row shown for the node"));
    const QString images = QDir(m_options.workDir).filePath(QStringLiteral("images"));
    QDir().mkpath(images);
    // Runs the image script and waits for it to end; a result other than 0, also when it could not
    // be started, stops the step. The path depends on the environment variable read by source().
    const int made = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                       {source() + QStringLiteral("/tests/app/settings/make_firmware_images.py"), images});
    const QString path = QDir(images).filePath(QStringLiteral("node.hex"));
    if (!expect(made == 0 && QFile::exists(path), QStringLiteral("firmware image made")))
        return false;
    // Has to be set before the click, because the file dialog is answered while the click is still
    // being handled. For the same reason it can be emptied directly afterwards.
    m_dialogs->fileAnswer = path;
    m_dialogs->files.clear();
    QPushButton *button = firmware ? firmware->findChild<QPushButton *>() : nullptr;
    if (!clickButton(button))
        return false;
    m_dialogs->fileAnswer.clear();
    expect(m_dialogs->files.size() == 1 && m_dialogs->files.first().kind == DialogSeam::FileDialog::OpenFile,
           QStringLiteral("firmware file asked for"));
    // A guarded pointer, since the dialog may be deleted while the loops below process events. It
    // then turns null instead of dangling.
    QPointer<FirmwareUpdateDialog> dialog;
    expect(QTest::qWaitFor(
               [&] {
                   dialog = settings->findChild<FirmwareUpdateDialog *>();
                   return dialog && dialog->isVisible();
               },
               5000),
           QStringLiteral("update dialog shown"));
    if (!dialog)
        return false;
    // A dialog that disappears also ends the wait, and the test behind it makes that a failed
    // step. The limit is three minutes, as the transfer runs in full.
    expect(QTest::qWaitFor([&] { return !dialog || dialog->isFinished(); }, 180000), QStringLiteral("update finished"));
    if (!dialog)
        return false;
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("firmwareUpdateStatusLabel")))
        texts << label->text();
    note(QStringLiteral("update rows: %1").arg(texts.join(QStringLiteral(" | "))));
    const QString serial = hex(NODE);
    // One device was selected, so exactly one status label is expected; a second row would mean
    // that another device was updated too.
    expect(texts.size() == 1 && texts.first().startsWith(QLatin1String("Update complete")),
           QStringLiteral("\"Update complete\" shown"));
    dialog->grab().save(QDir(m_options.shotsDir).filePath(QStringLiteral("07-firmware-dialog.png")));
    // The serial in the form made by hex() names the device in the request and is also the key
    // under which the answer holds its state.
    const QJsonObject answer = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("tftp_state")},
                                           {QStringLiteral("device"), serial}});
    const QJsonObject state = answer.value(QStringLiteral("tftp")).toObject().value(serial).toObject();
    QFile image(path);
    image.open(QIODevice::ReadOnly);
    // The simulator returns the received file as hexadecimal text. Decoded, it must equal the
    // bytes of the chosen file one for one, so a cut or altered transfer is caught even though the
    // dialog reported completion.
    expect(state.value(QStringLiteral("complete")).toBool()
               && QByteArray::fromHex(state.value(QStringLiteral("file")).toString().toLatin1()) == image.readAll(),
           QStringLiteral("simulator holds the image as sent"));
    shot(QStringLiteral("update-complete"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    expect(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 5000), QStringLiteral("dialog closed"));
    return m_failures.isEmpty();
}

// Step 8

bool CommissioningRun::saveAndClose()
{
    // The map should be saved from a settled state, with no task still changing names or addresses
    // in the model.
    waitForTaskEnd(TASK_TIMEOUT_MS);
    if (!showPage("actionSettings", 0) || !clickRow(networkRow(testnet::localIp())))
        return false;
    auto *settings = m_window.findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    NetworkInterfaceWidget *header = settings->networkInterfaceWidget();
    // Removes the map of an earlier run; otherwise the old file could pass for the one to be
    // written now.
    QFile::remove(m_mapPath);
    const qint64 saveMark = m_sim.mark();
    m_dialogs->fileAnswer = m_mapPath;
    m_dialogs->files.clear();
    // Emptied so that any message box recorded during the save can be taken as a report of
    // failure.
    m_dialogs->boxes.clear();
    const bool clicked = clickButton(header->findChild<QPushButton *>(QStringLiteral("saveMap")));
    // Emptied before the result is examined, so that the path does not linger when the step ends
    // early.
    m_dialogs->fileAnswer.clear();
    if (!clicked)
        return false;
    expect(m_dialogs->files.size() == 1 && m_dialogs->files.first().kind == DialogSeam::FileDialog::SaveFile,
           QStringLiteral("map file asked for"));
    expect(m_dialogs->boxes.isEmpty(), QStringLiteral("no failure box"));
    QFile file(m_mapPath);
    QDomDocument document;
    if (!expect(file.open(QIODevice::ReadOnly) && document.setContent(&file), QStringLiteral("map file written")))
        return false;
    int supplies = 0;
    int lights = 0;
    // Goes through the direct children of the root element and counts two tags, c for supplies and
    // l for lights.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        supplies += e.tagName() == QLatin1String("c") ? 1 : 0;
        lights += e.tagName() == QLatin1String("l") ? 1 : 0;
    }
    note(QStringLiteral("map %1: %2 supplies, %3 lights").arg(m_mapPath).arg(supplies).arg(lights));
    MapModel *model = m_window.mapModel();
    const QList<DataSupply *> shown = model->getDataSupplyOnNICByNetworkName(testnet::iface());
    int shownLights = 0;
    for (DataSupply *supply : shown)
        shownLights += supply->getAllLights().size();
    // Four supplies are the two stage supplies, the node and the keypad. The lights are compared
    // with the model's full list, which includes those that are not primary.
    expect(supplies == 4 && supplies == shown.size() && lights == shownLights,
           QStringLiteral("every supply and light of the network in the file (%1 supplies, %2 lights shown)")
               .arg(shown.size())
               .arg(shownLights));
    expect(m_sim.log({{"since", saveMark}, {"type", QJsonArray{VexaMessageType::SET, VexaMessageType::SET_ID_STRING}}})
               .isEmpty(),
           QStringLiteral("saving the map wrote nothing to the devices"));

    // The facts the fresh start must show again.
    QJsonArray suppliesFacts;
    // Describes the installation as the model has it now, for comparison after loading. Uids are
    // stored as text because JSON numbers are doubles here and hold integers exactly only up to 53
    // bits. Channels count from 0, and lights that are not primary are left out.
    for (DataSupply *supply : shown) {
        QJsonArray lightList;
        for (Light *light : supply->getAllLights()) {
            if (light->isPrimaryLight())
                lightList.append(QJsonObject{{"uid", QString::number(light->uid())}, {"channel", light->channel()}});
        }
        suppliesFacts.append(QJsonObject{{"uid", QString::number(supply->uid())},
                                         {"name", supply->name()},
                                         {"lights", lightList}});
    }
    m_facts.insert(QStringLiteral("supplies"), suppliesFacts);
    m_facts.insert(QStringLiteral("map"), m_mapPath);
    QFile facts(QDir(m_options.workDir).filePath(QStringLiteral("installation.json")));
    // The reload phase starts from this file, so an empty or failed write fails the step here and
    // not later.
    expect(facts.open(QIODevice::WriteOnly) && facts.write(QJsonDocument(m_facts).toJson()) > 0,
           QStringLiteral("installation facts written"));
    facts.close();

    // Closing from the Effects page, where the lights are on: the question
    // comes and is answered yes.
    if (!showPage("actionEffects", 3))
        return false;
    shot(QStringLiteral("before-close"));
    m_dialogs->boxes.clear();
    // Leaves through the File menu as a user does. The question about the lights is asked while
    // this call is running, so boxes is already filled when it returns.
    chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Exit"));
    bool asked = false;
    for (const DialogSeam::MessageBox &box : qAsConst(m_dialogs->boxes))
        asked = asked || box.title == QLatin1String("Light are 'On'");
    expect(asked, QStringLiteral("\"Light are 'On'\" asked"));
    expect(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 5000), QStringLiteral("window closed"));
    if (m_keypad)
        m_keypad->stop();
    return m_failures.isEmpty();
}

// Reload phase

bool CommissioningRun::startUpWithoutDiscovery()
{
    // The facts are the link to the commission phase. Without them there is nothing to compare, so
    // the step gives up at once.
    QFile facts(QDir(m_options.workDir).filePath(QStringLiteral("installation.json")));
    if (!expect(facts.open(QIODevice::ReadOnly), QStringLiteral("facts of the commissioning phase")))
        return false;
    m_facts = QJsonDocument::fromJson(facts.readAll()).object();
    // The path as it was saved, which takes the place of the one set in the constructor.
    m_mapPath = m_facts.value(QStringLiteral("map")).toString();
    expect(m_options.splashShown, QStringLiteral("the splash was up when the window came"));
    expect(QTest::qWaitFor([&] { return networkRow(NetworkInterfaceTree::OFFLINE_MAPPING).isValid(); }, 10000),
           QStringLiteral("Offline mapping in the tree"));
    // If the supply were already listed, its presence after loading would say nothing about the
    // map file.
    expect(!supplyRow(STAGE_LEFT).isValid(), QStringLiteral("no supply before the map is loaded"));
    // loadSavedMap() loops over this list, and with an empty one its comparisons would pass
    // without having examined a single supply.
    expect(m_facts.value(QStringLiteral("supplies")).toArray().size() == 4, QStringLiteral("four supplies to compare"));
    // The closed program left no light output running; the new one sends none.
    const qint64 mark = m_sim.mark();
    // One second of listening, so that frames sent at intervals have time to appear before their
    // absence is checked.
    QTest::qWait(1000);
    const QList<testnet::SimRecord> frames =
        m_sim.log({{"since", mark}, {"type", QJsonArray{VexaMessageType::DMX_OUT, VexaMessageType::PORT_OUT}}});
    expect(frames.isEmpty(), QStringLiteral("no light frames on the network (%1)").arg(frames.size()));
    return m_failures.isEmpty();
}

bool CommissioningRun::loadSavedMap()
{
    // Set before the map is loaded. The last check of the step uses it to show that loading and
    // viewing caused no discovery or property read.
    const qint64 mark = m_sim.mark();
    if (!clickRow(networkRow(NetworkInterfaceTree::OFFLINE_MAPPING)))
        return false;
    auto *settings = m_window.findChild<SettingsPage *>(QStringLiteral("settingsPage"));
    NetworkInterfaceWidget *header = settings->networkInterfaceWidget();
    // The path has to be there before the click, since the file dialog is answered within it.
    m_dialogs->fileAnswer = m_mapPath;
    const bool clicked = clickButton(header->findChild<QPushButton *>(QStringLiteral("loadMap")));
    m_dialogs->fileAnswer.clear();
    if (!clicked)
        return false;
    MapModel *model = m_window.mapModel();
    const QJsonArray supplies = m_facts.value(QStringLiteral("supplies")).toArray();
    for (const QJsonValue &value : supplies) {
        const QJsonObject fact = value.toObject();
        // Read back from text, the form in which saveAndClose() stored it.
        const quint64 uid = fact.value("uid").toString().toULongLong();
        expect(QTest::qWaitFor([&] { return supplyRow(uid).isValid(); }, 10000),
               QStringLiteral("supply %1 in the tree").arg(hex(uid)));
        DataSupply *supply = model->getDataSupply(uid);
        // Without the supply its name and lights cannot be compared, so the loop goes on with the
        // next one and the failure stays recorded.
        if (!expect(supply, QStringLiteral("supply %1 in the model").arg(hex(uid))))
            continue;
        expect(supply->name() == fact.value("name").toString(),
               QStringLiteral("%1 named \"%2\" (%3)").arg(hex(uid), fact.value("name").toString(), supply->name()));
        for (const QJsonValue &lightValue : fact.value("lights").toArray()) {
            const QJsonObject lightFact = lightValue.toObject();
            Light *light = model->getLight(lightFact.value("uid").toString().toULongLong());
            // Both values count from 0, so they are compared directly; a light that was not loaded
            // fails without being dereferenced.
            expect(light && light->channel() == lightFact.value("channel").toInt(),
                   QStringLiteral("light %1 at %2").arg(lightFact.value("uid").toString()).arg(lightFact.value("channel").toInt()));
        }
    }
    const QModelIndex offline = networkRow(NetworkInterfaceTree::OFFLINE_MAPPING);
    // The loop above finds missing supplies, this count finds surplus ones, such as a supply
    // loaded twice.
    expect(tree()->model()->rowCount(offline) == supplies.size(),
           QStringLiteral("offline network holds %1 supplies (%2)").arg(supplies.size()).arg(tree()->model()->rowCount(offline)));
    note(QStringLiteral("offline mapping: %1 supplies").arg(tree()->model()->rowCount(offline)));
    shot(QStringLiteral("loaded-tree"));

    // The pages show the same installation: the renamed supply's settings
    // and fixture A at its programmed address.
    if (clickRow(supplyRow(STAGE_LEFT))) {
        expect(QTest::qWaitFor([&] { return settings->currentPage() == 2; }, 3000), QStringLiteral("supply properties shown"));
        PropertyWidget *nameRow = settings->dataSupplyHeaderEditors().value(QStringLiteral("CONTROLLER_NAME"));
        const QString shown = nameRow ? nameRow->findChild<QLineEdit *>()->text() : QString();
        expect(shown == m_facts.value("name").toString(), QStringLiteral("Settings page shows \"%1\"").arg(shown));
        shot(QStringLiteral("loaded-settings"));
    }
    if (showPage("actionAddress", 1) && clickRow(portRow(STAGE_LEFT, 1))) {
        auto *page = m_window.findChild<AddressPage *>();
        chooseFromMenu(page->findChild<QPushButton *>(QStringLiteral("actionButton")), QStringLiteral("Use current address"));
        DmxMapFixture *fixture = page->dmxMapFixtures().value(FIXTURE_A);
        const QString count = page->findChild<QLabel *>(QStringLiteral("fixturesCountLabel"))->text();
        // The label is compared with the page's own numbers. The additional test for a filled map
        // is needed because "0/n fixtures" would agree with them as well.
        expect(count == QStringLiteral("%1/%2 fixtures")
                            .arg(page->fixturesOnMap().size())
                            .arg(page->currentDataSupply()->getLightsOnPort(1).size())
                   && !page->fixturesOnMap().isEmpty(),
               QStringLiteral("count label: %1").arg(count));
        // The map's address counts from 0 and the fact from 1: 40 + 1 must equal the stored 41.
        expect(fixture && fixture->m_dmxAddress + 1 == m_facts.value("fixture_a_start").toInt(),
               QStringLiteral("Address page shows fixture A at %1").arg(m_facts.value("fixture_a_start").toInt()));
        shot(QStringLiteral("loaded-address"));
        chooseFromMenu(page->findChild<QPushButton *>(QStringLiteral("actionButton")),
                       QStringLiteral("Remove all fixtures from the map"));
        showPage("actionSettings", 0);
    }
    // Everything came from the file: the program asked the network nothing.
    const QList<testnet::SimRecord> discovery =
        m_sim.log({{"since", mark}, {"type", QJsonArray{VexaMessageType::DISCOVERY, VexaMessageType::GET}}});
    expect(discovery.isEmpty(), QStringLiteral("no discovery or read on the network (%1)").arg(discovery.size()));
    // The window is closed through the menu only after a clean step. Otherwise it stays open for
    // the closing picture, and runSteps() closes it.
    if (m_failures.isEmpty()) {
        // Answers each box with Yes, ahead of the default, so that no question can keep the
        // program from closing.
        m_messageAnswer = [](const DialogSeam::MessageBox &) { return QMessageBox::Yes; };
        chooseFromMenuBar(QStringLiteral("File"), QStringLiteral("Exit"));
        expect(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 5000), QStringLiteral("window closed"));
    }
    return m_failures.isEmpty();
}
