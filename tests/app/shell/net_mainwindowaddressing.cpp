// Address programming through the real main window against the simulator's
// supply with two memory-addressed fixtures and one RDM fixture: the window
// reports success only when every device reads back its new address. With
// the writes silenced the page shows the failure and commits nothing. A
// user who leaves the page before the read-back ends still gets the result.
#include "AddressPage.h"
#include "AppVersion.h"
#include "DataSupply.h"
#include "DialogAnswers.h"
#include "DmxMapFixture.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "ScratchProgramSettings.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QJsonArray>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;
constexpr int RESULT_TIMEOUT_MS = 30000;
constexpr quint64 SUPPLY = 0x00150001;
constexpr quint64 MEMORY_A = 0x00120001;
constexpr quint64 RDM = 0x5A5106000001ULL;
constexpr int MSG_FRAME = 0x0101;
constexpr int MSG_RDM_SET = 0x0305;
const QString SUCCESS = QStringLiteral("Addressing Completed Successfully.");
const QString FAILURE = QStringLiteral("Not all fixtures programmed successfully.");
} // namespace

class net_MainWindowAddressing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void programThroughWindow_data();
    void programThroughWindow();

private:
    QTemporaryDir m_config;
    testnet::SimulatorClient m_sim;
    DialogAnswers m_dialogs{DialogAnswers::Messages | DialogAnswers::Dialogs};
    std::unique_ptr<Lumaset> m_window;
    AddressPage *m_page = nullptr;
    DataSupply *m_supply = nullptr;
};

void net_MainWindowAddressing::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_config.isValid());
    ScratchProgramSettings::apply(m_config.path(), m_config.path());
    TimeScale::setFactor(0.05);
    QVERIFY(m_sim.connectToSim());
    m_dialogs.answer = QMessageBox::Yes;

    m_window = std::make_unique<Lumaset>();
    NetworkManager *manager = NetworkManager::getInstance();
    manager->selectNic(testnet::localIp());
    QCOMPARE(manager->getSelectedNicIp(), testnet::localIp());

    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    m_window->mapBuilder()->discoverAndRead(CATEGORIES, 1);
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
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
    QTest::addColumn<quint64>("serial");
    QTest::addColumn<int>("silenced"); // message type whose requests get no answer, 0 none
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("leavePage"); // the Test page is chosen before the read-back ends

    QTest::newRow("memory-addressed") << MEMORY_A << 0 << 30 << false;
    QTest::newRow("memory-addressed, writes silenced") << MEMORY_A << MSG_FRAME << 60 << false;
    QTest::newRow("rdm") << RDM << 0 << 90 << false;
    QTest::newRow("rdm, writes silenced") << RDM << MSG_RDM_SET << 120 << false;
    QTest::newRow("memory-addressed, page left") << MEMORY_A << 0 << 150 << true;
    QTest::newRow("memory-addressed, writes silenced, page left") << MEMORY_A << MSG_FRAME << 200 << true;
    QTest::newRow("rdm, writes silenced, page left") << RDM << MSG_RDM_SET << 250 << true;
}

void net_MainWindowAddressing::programThroughWindow()
{
    QFETCH(quint64, serial);
    QFETCH(int, silenced);
    QFETCH(int, channel);
    QFETCH(bool, leavePage);

    Light *light = nullptr;
    for (Light *candidate : m_supply->getLightsOnPort(1)) {
        if (candidate && candidate->isPrimaryLight() && candidate->serialNumber() == serial)
            light = candidate;
    }
    QVERIFY(light);
    QVERIFY(QMetaObject::invokeMethod(m_page, "addAllFixturesToMap"));
    DmxMapFixture *fixture = m_page->dmxMapFixtures().value(light->uid());
    QVERIFY(fixture);
    const int before = light->channel();
    QCOMPARE(m_sim.fixtureStart(serial), before);
    QCOMPARE(fixture->m_dmxAddress, before);
    fixture->setProxyDmxAddress(channel);

    if (silenced != 0) {
        QVERIFY(
            m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), silenced}})
            > 0);
    }
    m_dialogs.boxes.clear();
    QSignalSpy completed(m_window.get(), &Lumaset::signalProgramFixtureAddressesCompleted);
    QSignalSpy resumedOutput(NetworkActivity::getInstance(), &NetworkActivity::signalResumeLightControl);
    QVERIFY(QMetaObject::invokeMethod(m_page, "attemptProgramFixtureAddresses"));
    QCOMPARE(m_dialogs.boxes.value(0).text, QStringLiteral("Are you sure you want to program these fixtures?"));
    // The writes went out; the addresses are being read back, with the
    // progress still up.
    QVERIFY(completed.isEmpty());
    QVERIFY(m_window->progressDialog());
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
    // Light output to the supply, held while programming, runs again.
    QVERIFY(std::any_of(resumedOutput.cbegin(), resumedOutput.cend(), [this](const QList<QVariant> &args) {
        return args.first().value<QList<QString>>() == QList<QString>{m_supply->getIPAddress()};
    }));

    if (leavePage) {
        QCOMPARE(m_sim.fixtureStart(serial), silenced == 0 ? channel : before);
        QCOMPARE(light->channel(), silenced == 0 ? channel : before);
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")),
                 QString::number((silenced == 0 ? channel : before) + 1));
        // Nothing is left pending: a late second answer shows nothing.
        const int boxes = m_dialogs.boxes.size();
        m_page->handleProgramFixtureAddressesCompleted(false);
        QCOMPARE(m_dialogs.boxes.size(), boxes);
        QCOMPARE(light->channel(), silenced == 0 ? channel : before);
        m_window->findChild<QAction *>(QStringLiteral("actionAddress"))->trigger();
        QCOMPARE(pages->currentIndex(), 1);
        m_page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
        return;
    }

    if (silenced == 0) {
        QCOMPARE(m_sim.fixtureStart(serial), channel);
        QCOMPARE(light->channel(), channel);
        QCOMPARE(fixture->m_dmxAddress, channel);
        QCOMPARE(light->getProperty(QStringLiteral("DMX Address")), QString::number(channel + 1));
    } else {
        // Devices, model and map keep the old start; the move stays pending.
        QCOMPARE(m_sim.fixtureStart(serial), before);
        QCOMPARE(light->channel(), before);
        QCOMPARE(fixture->m_dmxAddress, before);
        QCOMPARE(fixture->m_proxyDmxAddress, channel);
        // Put back so that the next row starts from a map without changes.
        fixture->setProxyDmxAddress(before);
        light->setProperty(QStringLiteral("DMX Address"), QString::number(before + 1));
    }
}

QTEST_MAIN(net_MainWindowAddressing)
#include "net_mainwindowaddressing.moc"
