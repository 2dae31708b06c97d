// Address programming through the real main window against the simulator's
// supply with two memory-addressed fixtures and one RDM fixture: the window
// reports success only when every device reads back its new address. Both
// kinds move and program at once. With the writes of one kind silenced the
// page shows the failure, names the fixtures of both groups and commits what
// each device took: map, model and tree show what the devices hold, and a
// retry sends what is still pending. A user who leaves the page before the
// read-back ends still gets the result. The RDM fixture keeps the footprint
// its device info gives. A node of the chain behind port 2, whose start
// follows from the supply, is not moved, and nothing is written for it.
// Behind a USB widget double, one responder takes its address and the other
// refuses it: each counts by its own write. A discovery that deletes or
// moves the supply while its fixtures are programmed (at the progress, or
// between the read-backs) sends nothing more to the address it had.
#include "AddressPage.h"
#include "AppVersion.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogAnswers.h"
#include "DmxMapChannel.h"
#include "DmxMapFixture.h"
#include "DmxMapScene.h"
#include "DmxMapView.h"
#include "EmulatedFTDIBackend.h"
#include "FTDIEngine.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "WindowTestCase.h"
#include "access/VexaReadInterface.h"
#include "app/usb/FakeLine.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QJsonArray>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;
constexpr int RESULT_TIMEOUT_MS = 30000;
constexpr quint64 SUPPLY = 0x00150001;
constexpr quint64 MEMORY_A = 0x00120001;
constexpr quint64 MEMORY_B = 0x00120002;
constexpr quint64 RDM = 0x5A5106000001ULL;
constexpr int MSG_FRAME = 0x0101;
constexpr int MSG_RDM_SET = 0x0305;
constexpr int MSG_SET = 0x0103;
constexpr int MSG_EE_READ = 0x0203;
constexpr int RDM_FOOTPRINT = 4; // of its device info in the simulator's configuration
const QString SUCCESS = QStringLiteral("Addressing Completed Successfully.");
const QString FAILURE = QStringLiteral("Not all fixtures programmed successfully.");
} // namespace

class net_MainWindowAddressing : public WindowTestCase
{
    Q_OBJECT

public:
    net_MainWindowAddressing()
        : WindowTestCase(DialogAnswers::Messages | DialogAnswers::Dialogs)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void programThroughWindow_data();
    void programThroughWindow();
    void lateMemoryReadShowsTheDevicesAddress();
    void chainNodeStaysPut();
    void chainNodeDraggedBack();
    void usbPartlyProgrammed();
    void supplyChurnedWhileProgramming_data();
    void supplyChurnedWhileProgramming();

private:
    // The fixtures of one row, moved on the map and not yet programmed.
    struct Moves
    {
        QList<quint64> serials;
        QList<Light *> lights;
        QList<DmxMapFixture *> fixtures;
        QList<int> before;
        QList<int> targets;
        QStringList silencedNames; // as the failure's details name them
        QStringList takenNames;
        QList<bool> silenced;
    };
    // The failure's details: how many took their address, and both groups.
    static QString failureDetails(const Moves &moves);
    // The address the device tree shows for the light, counted from 1.
    int treeAddress(const Light *light) const;
    // 1 when the tree marks the light's move as pending ("!"), else 0.
    int treeMark(const Light *light) const;
    // Address writes of any kind that reached the simulator since the mark.
    int addressWrites(qint64 mark);
    void moveOnMap(const QList<quint64> &serials, int channel, int silenced, Moves &moves);
    // Programs through the page's button road and waits for the result.
    void program(QSignalSpy &completed);
    // Devices, model and map hold the new starts; the writes of each kind
    // moved went out since the mark.
    void checkProgrammed(const Moves &moves, const QList<quint64> &sent, qint64 mark);
    // Discovers and reads the installation again, off the Address page.
    void rediscover();

    AddressPage *m_page = nullptr;
    DataSupply *m_supply = nullptr;
};

void net_MainWindowAddressing::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    m_dialogs.answer = QMessageBox::Yes;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS));
    m_supply = m_window->mapModel()->getDataSupply(SUPPLY);
    QVERIFY(m_supply);
    QCOMPARE(int(m_supply->getLightsOnPort(1).size()), 3);

    m_window->findChild<QAction *>(QStringLiteral("actionAddress"))->trigger();
    QCOMPARE(m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"))->currentIndex(), 1);
    m_page = m_window->findChild<AddressPage *>();
    QVERIFY(m_page);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    QVERIFY(m_page->isEnabled());
}

void net_MainWindowAddressing::cleanupTestCase()
{
    m_window.reset();
}

void net_MainWindowAddressing::programThroughWindow_data()
{
    QTest::addColumn<QList<quint64>>("serials"); // moved together, the first to channel, the next 10 further
    QTest::addColumn<int>("silenced"); // message type whose requests get no answer, 0 none
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("leavePage"); // the Test page is chosen before the read-back ends
    QTest::addColumn<bool>("retry"); // after a failure, programmed again without the fault

    const QList<quint64> memory{MEMORY_A};
    const QList<quint64> rdm{RDM};
    const QList<quint64> both{MEMORY_A, RDM};
    QTest::newRow("memory-addressed") << memory << 0 << 30 << false << false;
    QTest::newRow("memory-addressed, writes silenced") << memory << MSG_FRAME << 60 << false << false;
    QTest::newRow("rdm") << rdm << 0 << 90 << false << false;
    QTest::newRow("rdm, writes silenced") << rdm << MSG_RDM_SET << 120 << false << false;
    QTest::newRow("memory-addressed, page left") << memory << 0 << 150 << true << false;
    QTest::newRow("memory-addressed, writes silenced, page left") << memory << MSG_FRAME << 200 << true << false;
    QTest::newRow("rdm, writes silenced, page left") << rdm << MSG_RDM_SET << 250 << true << false;
    QTest::newRow("both kinds at once") << both << 0 << 300 << false << false;
    QTest::newRow("both kinds at once, memory writes silenced") << both << MSG_FRAME << 400 << false << false;
    QTest::newRow("both kinds at once, rdm writes silenced, retried") << both << MSG_RDM_SET << 340 << false << true;
}

void net_MainWindowAddressing::moveOnMap(const QList<quint64> &serials, int channel, int silenced, Moves &moves)
{
    QVERIFY(QMetaObject::invokeMethod(m_page, "addAllFixturesToMap"));
    moves.serials = serials;
    for (quint64 serial : serials) {
        Light *light = nullptr;
        for (Light *candidate : m_supply->getLightsOnPort(1)) {
            if (candidate && candidate->isPrimaryLight() && candidate->serialNumber() == serial)
                light = candidate;
        }
        QVERIFY(light);
        DmxMapFixture *fixture = m_page->dmxMapFixtures().value(light->uid());
        QVERIFY(fixture);
        QCOMPARE(m_sim.fixtureStart(serial), light->channel());
        QCOMPARE(fixture->m_dmxAddress, light->channel());
        // Also once an earlier row programmed it.
        if (serial == RDM) {
            QCOMPARE(light->getChannelCount(), RDM_FOOTPRINT);
            QCOMPARE(int(fixture->m_channels.size()), RDM_FOOTPRINT);
        }
        moves.lights << light;
        moves.fixtures << fixture;
        moves.before << light->channel();
        moves.targets << channel + 10 * moves.targets.size();
        fixture->setProxyDmxAddress(moves.targets.last());
        const bool kept = silenced != 0 && (silenced == MSG_RDM_SET) == (serial == RDM);
        moves.silenced << kept;
        (kept ? moves.silencedNames : moves.takenNames)
            << light->name() + QStringLiteral(", ") + fixture->m_serialNumText;
    }
}

QString net_MainWindowAddressing::failureDetails(const Moves &moves)
{
    QStringList taken = moves.takenNames;
    QStringList failed = moves.silencedNames;
    taken.sort();
    failed.sort();
    QStringList lines{QStringLiteral("%1 of %2 programmed.").arg(taken.size()).arg(taken.size() + failed.size())};
    if (!taken.isEmpty())
        lines << QStringLiteral("Programmed:") << taken;
    if (!failed.isEmpty())
        lines << QStringLiteral("Not programmed:") << failed;
    return lines.join(QLatin1Char('\n'));
}

int net_MainWindowAddressing::treeAddress(const Light *light) const
{
    // The tree takes property changes in one go, later.
    QCoreApplication::processEvents();
    const DeviceModel *model = m_window->findChild<DeviceManagementWidget *>()->getModel();
    return model->data(model->getModelIndexByUid(light->uid()), DeviceItem::DMXAddressRole).toInt();
}

int net_MainWindowAddressing::treeMark(const Light *light) const
{
    QCoreApplication::processEvents();
    const DeviceModel *model = m_window->findChild<DeviceManagementWidget *>()->getModel();
    return model->data(model->getModelIndexByUid(light->uid()), DeviceItem::DragDropRole).toInt();
}

int net_MainWindowAddressing::addressWrites(qint64 mark)
{
    int writes = int(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_RDM_SET}}).size())
        + int(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_SET}}).size());
    for (const testnet::SimRecord &r :
         m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_FRAME}}))
        writes += r.data.size() > 20 && quint8(r.data.at(20)) == 0x8B ? 1 : 0;
    return writes;
}

void net_MainWindowAddressing::program(QSignalSpy &completed)
{
    m_dialogs.boxes.clear();
    completed.clear();
    QVERIFY(QMetaObject::invokeMethod(m_page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_dialogs.boxes.value(0).text, QStringLiteral("Are you sure you want to program these fixtures?"));
    // The writes went out; the addresses are being read back, with the
    // progress still up.
    QVERIFY(completed.isEmpty());
    QVERIFY(m_window->progressDialog());
}

void net_MainWindowAddressing::checkProgrammed(const Moves &moves, const QList<quint64> &sent, qint64 mark)
{
    int memoryWrites = 0;
    for (const testnet::SimRecord &r :
         m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_FRAME}}))
        memoryWrites += r.data.size() > 20 && quint8(r.data.at(20)) == 0x8B ? 1 : 0;
    QCOMPARE(memoryWrites > 0, sent.contains(MEMORY_A));
    QCOMPARE(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_RDM_SET}}).isEmpty(),
             !sent.contains(RDM));
    for (int i = 0; i < moves.lights.size(); ++i) {
        QCOMPARE(m_sim.fixtureStart(moves.serials.at(i)), moves.targets.at(i));
        QCOMPARE(moves.lights.at(i)->channel(), moves.targets.at(i));
        QCOMPARE(moves.fixtures.at(i)->m_dmxAddress, moves.targets.at(i));
        QCOMPARE(moves.lights.at(i)->getProperty(QStringLiteral("DMX Address")),
                 QString::number(moves.targets.at(i) + 1));
        QCOMPARE(treeAddress(moves.lights.at(i)), moves.targets.at(i) + 1);
        if (moves.serials.at(i) == RDM)
            QCOMPARE(moves.lights.at(i)->getChannelCount(), RDM_FOOTPRINT);
    }
}

void net_MainWindowAddressing::programThroughWindow()
{
    QFETCH(QList<quint64>, serials);
    QFETCH(int, silenced);
    QFETCH(int, channel);
    QFETCH(bool, leavePage);
    QFETCH(bool, retry);

    Moves moves;
    moveOnMap(serials, channel, silenced, moves);
    if (QTest::currentTestFailed())
        return;
    if (silenced != 0) {
        QVERIFY(
            m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), silenced}})
            > 0);
    }
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    QSignalSpy resumedOutput(NetworkActivity::getInstance(), &NetworkActivity::signalResumeLightControl);
    qint64 mark = m_sim.mark();
    program(completed);
    if (QTest::currentTestFailed())
        return;
    auto *pages = m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetPages"));
    if (leavePage) {
        // The map's pending move is dropped on the way out.
        m_window->findChild<QAction *>(QStringLiteral("actionTest"))->trigger();
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(completed.isEmpty());
    }
    QVERIFY(completed.wait(RESULT_TIMEOUT_MS));
    QVERIFY(m_sim.clearFaults());
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first().first().toBool(), silenced == 0);
    QVERIFY(!m_window->progressDialog());
    QCOMPARE(m_dialogs.boxes.last().text, silenced == 0 ? SUCCESS : FAILURE);
    // A failure tells how many took their address and names both groups.
    QCOMPARE(m_dialogs.boxes.last().detailedText, silenced == 0 ? QString() : failureDetails(moves));
    // Light output to the supply, held while programming, runs again.
    QVERIFY(std::any_of(resumedOutput.cbegin(), resumedOutput.cend(), [this](const QList<QVariant> &args) {
        return args.first().value<QList<QString>>() == QList<QString>{m_supply->getIPAddress()};
    }));

    Light *light = moves.lights.first();
    if (leavePage) {
        const int expected = silenced == 0 ? moves.targets.first() : moves.before.first();
        QCOMPARE(m_sim.fixtureStart(serials.first()), expected);
        QCOMPARE(light->channel(), expected);
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(expected + 1));
        // Nothing is left pending: a late second answer shows nothing.
        const int boxes = m_dialogs.boxes.size();
        m_page->handleProgramFixtureAddressesCompleted(false);
        QCOMPARE(m_dialogs.boxes.size(), boxes);
        QCOMPARE(light->channel(), expected);
        m_window->findChild<QAction *>(QStringLiteral("actionAddress"))->trigger();
        QCOMPARE(pages->currentIndex(), 1);
        m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
        return;
    }
    if (silenced != 0) {
        // Map, model and tree show what each device holds: the silenced
        // ones keep their old starts and their moves stay pending, the
        // others have their new starts.
        QList<quint64> pending;
        for (int i = 0; i < moves.lights.size(); ++i) {
            const int holds = moves.silenced.at(i) ? moves.before.at(i) : moves.targets.at(i);
            QCOMPARE(m_sim.fixtureStart(serials.at(i)), holds);
            QCOMPARE(moves.lights.at(i)->channel(), holds);
            QCOMPARE(moves.lights.at(i)->getProperty(QStringLiteral("DMX Address")), QString::number(holds + 1));
            QCOMPARE(treeAddress(moves.lights.at(i)), holds + 1);
            QCOMPARE(moves.fixtures.at(i)->m_dmxAddress, holds);
            QCOMPARE(moves.fixtures.at(i)->m_proxyDmxAddress, moves.targets.at(i));
            // A move still pending keeps its mark.
            QCOMPARE(treeMark(moves.lights.at(i)), moves.silenced.at(i) ? 1 : 0);
            if (moves.silenced.at(i))
                pending << serials.at(i);
        }
        if (!retry) {
            // Put back so that the next row starts from a map without changes.
            for (int i = 0; i < moves.fixtures.size(); ++i) {
                if (moves.silenced.at(i))
                    moves.fixtures.at(i)->setProxyDmxAddress(moves.before.at(i));
            }
            return;
        }
        // Again: what is still pending is sent and read back.
        mark = m_sim.mark();
        program(completed);
        QVERIFY(completed.wait(RESULT_TIMEOUT_MS));
        QVERIFY(completed.first().first().toBool());
        QCOMPARE(m_dialogs.boxes.last().text, SUCCESS);
        checkProgrammed(moves, pending, mark);
        return;
    }
    checkProgrammed(moves, serials, mark);
}

// The memory read-back answers only after it gave up: the result says the
// fixture was not programmed, then the late reply shows the address the
// device holds as its own, also once the page's changes are cleared.
void net_MainWindowAddressing::lateMemoryReadShowsTheDevicesAddress()
{
    Moves moves;
    moveOnMap({MEMORY_A}, 38, 0, moves);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(moves.before.first() != 38);
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("delay")},
                            {QStringLiteral("type"), MSG_EE_READ},
                            {QStringLiteral("delay_ms"), 4000}})
            > 0);
    const auto clear = qScopeGuard([this] { m_sim.clearFaults(); });
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    program(completed);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(completed.wait(RESULT_TIMEOUT_MS) || !completed.isEmpty());
    QCOMPARE(m_dialogs.boxes.last().text, FAILURE);
    QCOMPARE(m_sim.fixtureStart(MEMORY_A), 38);

    Light *light = m_window->mapModel()->getLight(moves.lights.first()->uid());
    QVERIFY(light);
    const QString address = QStringLiteral("DMX Address");
    QTRY_VERIFY_WITH_TIMEOUT(light->getProperty(address) == QLatin1String("39") && light->reported().has(address),
                             RESULT_TIMEOUT_MS);
    QTRY_COMPARE(treeAddress(light), 39);
    // Clear the page's changes: leave the port and come back.
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 1);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    light = m_window->mapModel()->getLight(moves.lights.first()->uid());
    QVERIFY(light);
    QCOMPARE(light->getProperty(address), QStringLiteral("39"));
    QVERIFY(light->reported().has(address));
    QCOMPARE(light->channel(), 38);
    QCOMPARE(treeAddress(light), 39);
    QCOMPARE(treeMark(light), 0);
}

void net_MainWindowAddressing::chainNodeStaysPut()
{
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 1);
    QVERIFY(QMetaObject::invokeMethod(m_page, "addAllFixturesToMap"));
    const QList<Light *> nodes = m_supply->getLightsOnPort(2);
    QCOMPARE(int(nodes.size()), 2);
    Light *node = nodes.first();
    DmxMapFixture *fixture = m_page->dmxMapFixtures().value(node->uid());
    QVERIFY(fixture);
    const int holds = node->channel();
    QCOMPARE(fixture->m_dmxAddress, holds);
    const int target = holds + 99;

    m_dialogs.boxes.clear();
    const qint64 mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(m_page, "fixtureDroppedOnMap", Q_ARG(quint64, 0), Q_ARG(quint64, node->uid()),
                                      Q_ARG(int, target)));
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("Not moved: the start addresses of these fixtures cannot be programmed."));
    QCOMPARE(m_dialogs.boxes.first().detailedText, node->name() + QStringLiteral(", ") + fixture->m_serialNumText);
    QCOMPARE(fixture->m_proxyDmxAddress, holds);
    QCOMPARE(node->channel(), holds);
    QCOMPARE(treeAddress(node), holds + 1);
    QCOMPARE(treeMark(node), 0);

    // Nothing is pending, so nothing is written.
    m_dialogs.boxes.clear();
    QVERIFY(QMetaObject::invokeMethod(m_page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_dialogs.boxes.value(0).title, QStringLiteral("No Reprogramming Needed"));
    QCOMPARE(addressWrites(mark), 0);
    QCOMPARE(treeAddress(node), holds + 1);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
}

// The mouse drags a chained node's block towards channel 100 in the shown
// window: one box refuses it, and the map draws every block where the tree
// and the device hold it.
void net_MainWindowAddressing::chainNodeDraggedBack()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const auto hide = qScopeGuard([this] { m_window->hide(); });
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 1);
    QVERIFY(QMetaObject::invokeMethod(m_page, "addAllFixturesToMap"));
    const QList<Light *> nodes = m_supply->getLightsOnPort(2);
    QVERIFY(!nodes.isEmpty());
    Light *node = nodes.first();
    DmxMapFixture *fixture = m_page->dmxMapFixtures().value(node->uid());
    QVERIFY(fixture);
    const int holds = node->channel();
    QCOMPARE(fixture->m_dmxAddress, holds);

    DmxMapScene *scene = m_page->dmxMapScene();
    DmxMapView *view = m_page->mapView();
    const QPointF grip(50, 25); // inside a cell
    auto onView = [&](int channel) { return view->mapFromScene(scene->channelToPoint(channel) + grip); };
    m_dialogs.boxes.clear();
    const qint64 mark = m_sim.mark();
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, onView(holds));
    QTest::mouseMove(view->viewport(), onView(99));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onView(99));
    QCoreApplication::processEvents();

    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("Not moved: the start addresses of these fixtures cannot be programmed."));
    QCOMPARE(fixture->m_proxyDmxAddress, holds);
    for (DmxMapFixture *placed : m_page->dmxMapFixtures()) {
        if (!placed->m_existsOnMap)
            continue;
        for (int i = 0; i < placed->m_channels.size(); ++i) {
            QCOMPARE(placed->m_channels.at(i)->m_channel, placed->m_proxyDmxAddress + i);
            QCOMPARE(placed->m_channels.at(i)->pos(), QPointF(scene->channelToPoint(placed->m_proxyDmxAddress + i)));
        }
    }
    QCOMPARE(node->channel(), holds);
    QCOMPARE(treeAddress(node), holds + 1);
    QCOMPARE(treeMark(node), 0);
    QCOMPARE(addressWrites(mark), 0);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
}

void net_MainWindowAddressing::usbPartlyProgrammed()
{
    constexpr quint64 WIDGET = 0xA1B2C3;
    const quint64 taking = 0x7A7000001000ull;
    const quint64 refusing = 0x7A7000011001ull;
    FakeLine line;
    QVERIFY(line.start(QStringLiteral("fake_widget.py"),
                       {"--responders", "2", "--break-time", "20", "--refuse-address", "7A7000011001"}));
    auto backend = std::make_unique<EmulatedFTDIBackend>(
        QList<EmulatedFTDIBackend::Device>{{line.path(), QStringLiteral("DMX USB PRO"), {}}});
    backend->setMinimumReadTimeout(60);
    FTDIEngine::getInstance()->setBackend(std::move(backend));
    const auto detach = qScopeGuard([] { FTDIEngine::getInstance()->setBackend(nullptr); });

    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndReadHXU({}, {}, HW_USB, 0);
    QVERIFY(QTest::qWaitFor([&] { return ended.size() >= 1; }, JOB_TIMEOUT_MS));
    DataSupply *usb = m_window->mapModel()->getDataSupply(WIDGET);
    QVERIFY(usb);
    m_window->mapBuilder()->discoverAndReadFixtures({QStringLiteral("USB_Device")}, CATEGORIES, 0);
    QVERIFY(QTest::qWaitFor([&] { return ended.size() >= 3; }, JOB_TIMEOUT_MS));
    Light *took = m_window->mapModel()->getLight(taking);
    Light *refused = m_window->mapModel()->getLight(refusing);
    QVERIFY(took && refused);
    QCOMPARE(refused->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));

    m_page->handleTreeViewSelectedDataSupplysChanged(usb->uid(), took->portNumber());
    QVERIFY(QMetaObject::invokeMethod(m_page, "addAllFixturesToMap"));
    DmxMapFixture *tookFixture = m_page->dmxMapFixtures().value(took->uid());
    DmxMapFixture *refusedFixture = m_page->dmxMapFixtures().value(refused->uid());
    QVERIFY(tookFixture && refusedFixture);
    tookFixture->setProxyDmxAddress(100);
    refusedFixture->setProxyDmxAddress(200);
    const int before = int(line.log().size());
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    m_dialogs.boxes.clear();
    QVERIFY(QMetaObject::invokeMethod(m_page, "attemptProgramFixtureAddresses"));
    QCOMPARE(completed.size(), 1);
    QCOMPARE(completed.first().at(1).value<QList<quint64>>(), QList<quint64>{refused->uid()});

    // Both writes reached the double; one took.
    QHash<QString, QString> sets;
    for (const QJsonObject &entry : line.log().mid(before)) {
        if (entry.value("label").toString() == "rdm" && entry.value("cc").toInt() == 0x30
            && entry.value("pid").toInt() == 0x00F0)
            sets.insert(entry.value("dest").toString(), entry.value("data").toString());
    }
    QCOMPARE(sets.value(QStringLiteral("7a7000001000")), QStringLiteral("0065"));
    QCOMPARE(sets.value(QStringLiteral("7a7000011001")), QStringLiteral("00c9"));

    QCOMPARE(m_dialogs.boxes.last().text, FAILURE);
    const QString tookName = took->name() + QStringLiteral(", ") + tookFixture->m_serialNumText;
    const QString refusedName = refused->name() + QStringLiteral(", ") + refusedFixture->m_serialNumText;
    QCOMPARE(m_dialogs.boxes.last().detailedText,
             QStringLiteral("1 of 2 programmed.\nProgrammed:\n%1\nNot programmed:\n%2").arg(tookName, refusedName));
    // Map, model and tree show what each device holds; the refused move
    // stays pending and marked.
    QCOMPARE(took->channel(), 100);
    QCOMPARE(tookFixture->m_dmxAddress, 100);
    QCOMPARE(treeAddress(took), 101);
    QCOMPARE(treeMark(took), 0);
    QCOMPARE(refused->channel(), 4);
    QCOMPARE(refused->getProperty(QStringLiteral("DMX Address")), QStringLiteral("5"));
    QCOMPARE(refusedFixture->m_dmxAddress, 4);
    QCOMPARE(refusedFixture->m_proxyDmxAddress, 200);
    QCOMPARE(treeAddress(refused), 5);
    QCOMPARE(treeMark(refused), 1);
    refusedFixture->setProxyDmxAddress(4);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
}

void net_MainWindowAddressing::supplyChurnedWhileProgramming_data()
{
    QTest::addColumn<bool>("duringReadBack");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("channel"); // each row moves to starts of its own
    QTest::newRow("deleted at the progress") << false << true << 200;
    QTest::newRow("moved at the progress") << false << false << 240;
    QTest::newRow("deleted between the read-backs") << true << true << 280;
    QTest::newRow("moved between the read-backs") << true << false << 320;
}

void net_MainWindowAddressing::supplyChurnedWhileProgramming()
{
    QFETCH(bool, duringReadBack);
    QFETCH(bool, deleted);
    QFETCH(int, channel);
    m_supply = m_window->mapModel()->getDataSupply(SUPPLY);
    if (!m_supply
        || m_supply->getIPAddress() != m_sim.devices().first().toObject().value(QStringLiteral("ip")).toString())
        rediscover(); // an earlier row failed before it was put back
    QVERIFY(m_supply);
    m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    Moves moves;
    moveOnMap({MEMORY_A, MEMORY_B}, channel, 0, moves);
    if (QTest::currentTestFailed())
        return;
    const QString home = m_supply->getIPAddress();
    MapModel *model = m_window->mapModel();
    qint64 churned = -1;
    // What a discovery does to the supply meanwhile.
    const auto churn = [&] {
        churned = m_sim.mark();
        DataSupply *held = model->getDataSupply(SUPPLY);
        QVERIFY(held);
        if (deleted) {
            // At the progress its fixtures stay in the model a moment.
            model->deleteDataSupply(SUPPLY, duringReadBack);
            return;
        }
        DataSupply found(held->type(), nullptr);
        found.setUID(SUPPLY);
        found.setIPAddress(QHostAddress(home.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".239")));
        model->moveDataSupply(held, &found);
    };
    QMetaObject::Connection onRead;
    if (duringReadBack) {
        // After the first fixture answered, before the second is asked.
        onRead = connect(VexaReadInterface::getInstance(), &VexaReadInterface::signalReadReply, this,
                         [&](quint32, const QString &, const QString &, const QString &property) {
                             if (churned < 0 && property == QLatin1String("DMX Address"))
                                 churn();
                         });
    }
    m_dialogs.onMessage = [&](const DialogSeam::MessageBox &box) {
        if (box.title == QLatin1String("Program Addresses") && !duringReadBack)
            QTimer::singleShot(0, this, churn);
        return QMessageBox::Yes;
    };
    auto unhook = qScopeGuard([&] {
        m_dialogs.onMessage = nullptr;
        disconnect(onRead);
    });
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    const qint64 mark = m_sim.mark();
    QVERIFY(QMetaObject::invokeMethod(m_page, "attemptProgramFixtureAddresses"));
    QTRY_VERIFY_WITH_TIMEOUT(!completed.isEmpty(), RESULT_TIMEOUT_MS);
    QVERIFY(churned >= 0);
    QCOMPARE(completed.first().first().toBool(), false);
    // Nothing reached the supply's old address after the discovery.
    QCOMPARE(addressWrites(churned), 0);
    QCOMPARE(m_sim.log({{QStringLiteral("since"), churned}, {QStringLiteral("type"), MSG_EE_READ}}).size(), 0);
    if (!duringReadBack) {
        for (quint64 serial : moves.serials)
            QCOMPARE(m_sim.fixtureStart(serial), moves.before.at(moves.serials.indexOf(serial)));
    } else {
        QVERIFY(addressWrites(mark) > 0);
    }
    m_dialogs.onMessage = nullptr;
    disconnect(onRead);

    rediscover();
    QVERIFY(m_supply);
    QCOMPARE(m_supply->getIPAddress(), home);
}

void net_MainWindowAddressing::rediscover()
{
    // Off the Address page, which holds its supply's device control.
    m_window->findChild<QAction *>(QStringLiteral("actionSettings"))->trigger();
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndRead(CATEGORIES, 1);
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    m_window->findChild<QAction *>(QStringLiteral("actionAddress"))->trigger();
    m_supply = m_window->mapModel()->getDataSupply(SUPPLY);
    if (m_supply)
        m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
}

QTEST_MAIN(net_MainWindowAddressing)
#include "net_mainwindowaddressing.moc"
