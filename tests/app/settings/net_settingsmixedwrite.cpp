// The commissioning installation in the test network: one change applied to
// supplies of different kinds (the PDS-150e supplies, the Vexa Node 4 and the
// wall keypad) reaches every selected device, each reads it back, and the
// banner stays silent; a write the device loses is reported in the row's own
// form. The page is wired as the main window wires it: the map builder
// expects the written values and reports what reads back otherwise.
#include "DataSupply.h"
#include "DeviceTaskLayer.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "PropertyWidget.h"
#include "SettingsPage.h"
#include "SettingsPageNetwork.h"
#include "app/keypad/KeypadDouble.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>

namespace {
// Record type that both the log filter and the silence rule match on, so the two speak of the same
// kind of write.
constexpr int SET = 0x0103;
constexpr quint64 STAGE_LEFT = 0x00150101ULL;
constexpr quint64 STAGE_RIGHT = 0x00150102ULL;
constexpr quint64 NODE = 0x5A5103000001ULL;
constexpr quint64 KEYPAD = 0xFDB60001ULL;
// The exact property name is the key both for the model's values and for the page's editor rows.
const QString GATEWAY = QStringLiteral("Default Gateway");
const QString PORT_UNIVERSE = QStringLiteral("Port 1 Universe");
} // namespace

// Initialisation discovers the devices and wires the page once, and the tests then share that
// state. Values written by one data row are still held when the next one starts.
class net_SettingsMixedWrite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void writeReachesEveryKind_data();
    void writeReachesEveryKind();
    void lostWriteQuotesTheRowsForm();

private:
    // The address comes from the simulator rather than from the model, so the log checks don't
    // depend on what the app believes.
    QString simAddress(quint64 serial) { return m_sim.device(serial).value("ip").toString(); }
    void select(const QList<quint64> &serials);
    void enter(const QString &property, const QString &text);
    bool readBackOf(const QList<quint64> &serials, QSignalSpy &reads);

    testnet::SimulatorClient m_sim;
    KeypadDouble m_keypad;
    MapModel m_model;
    // Declared before the page, which is built on it, so that the page also goes first when
    // members are destroyed in reverse order.
    std::unique_ptr<MapBuilder> m_builder;
    std::unique_ptr<SettingsPage> m_page;
};

void net_SettingsMixedWrite::initTestCase()
{
    // A skip here makes Qt Test skip the remaining test functions too, so they may rely on the
    // page and the supplies being there.
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_sim.connectToSim());
    QVERIFY(m_keypad.start());
    TimeScale::setFactor(0.05);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());

    m_builder = std::make_unique<MapBuilder>();
    QVERIFY(SettingsPageNetwork::discoverAndRead(*m_builder, m_model, 120000));
    for (const quint64 serial : {STAGE_LEFT, STAGE_RIGHT, NODE, KEYPAD}) {
        DataSupply *supply = m_model.getDataSupply(serial);
        QVERIFY2(supply, qPrintable(QString::number(serial, 16)));
        supply->setNetworkAdapter(testnet::localIp());
    }
    // Waits up to 30 s for the node's gateway to be in the model, since the tests edit that row
    // and compare its value.
    QTRY_VERIFY_WITH_TIMEOUT(!m_model.getDataSupply(NODE)->getProperty(GATEWAY).isEmpty(), 30000);
    TimeScale::setFactor(0.2);

    m_page = SettingsPageNetwork::shownPage(m_model, *m_builder);
    QVERIFY(m_page);
    connect(m_builder.get(), &MapBuilder::signalWriteNotKept, m_page.get(), &SettingsPage::handleWriteNotKept);
    MapBuilder *builder = m_builder.get();
    connect(m_page.get(), &SettingsPage::signalPropertiesChanged, this,
            [builder](const QHash<QString, QList<QString>> &targets, const QHash<QString, QString> &properties,
                      DeviceControlTask::DeviceType type) {
                // The expectation is registered before the write task exists, so no read-back can
                // arrive without a value to compare it with.
                builder->expectWrittenValues(targets, properties);
                DeviceTaskLayer::instance()->createDeviceControlTask(targets, type, DeviceControlTask::WRITE, {}, 0,
                                                                     properties, QString());
            });
}

void net_SettingsMixedWrite::cleanupTestCase()
{
    // The page goes before the builder it was created with. After a skipped initialisation both
    // pointers are null and the resets do nothing.
    m_page.reset();
    m_builder.reset();
}

void net_SettingsMixedWrite::select(const QList<quint64> &serials)
{
    QList<QPair<quint64, int>> supplies;
    // The lookup is dereferenced unchecked because initTestCase has verified that each of the four
    // serials is in the model.
    for (const quint64 serial : serials)
        supplies << qMakePair(m_model.getDataSupply(serial)->uid(), 0);
    m_page->handleSelectedDevicesChanged({}, supplies, {});
    QCOMPARE(m_page->currentPage(), 2);
}

void net_SettingsMixedWrite::enter(const QString &property, const QString &text)
{
    PropertyWidget *row = m_page->dataSupplyPropertyEditors().value(property);
    QVERIFY2(row && row->isVisible(), qPrintable(property));
    // The spin box is tried first because a QSpinBox has a line edit of its own. Text rows are
    // found by object name instead.
    if (auto *spin = row->findChild<QSpinBox *>()) {
        spin->setValue(text.toInt());
        return;
    }
    auto *edit = row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"));
    QVERIFY(edit);
    // Key events replace the old text as a user would, so the line edit emits textEdited, which
    // setText() would not do.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Every listed device's read has ended once since the spy began: what it
// read back has been compared with what was written.
bool net_SettingsMixedWrite::readBackOf(const QList<quint64> &serials, QSignalSpy &reads)
{
    // qWaitFor keeps the event loop running, which lets the spy fill, and returns as soon as every
    // serial has been seen, or false after 60 s.
    return QTest::qWaitFor(
        [&] {
            for (const quint64 serial : serials) {
                bool seen = false;
                // Serials are compared as numbers parsed from hex, so letter case and leading
                // zeros don't matter. Repeated reads of one device do no harm.
                for (const QList<QVariant> &row : qAsConst(reads))
                    seen = seen || row.value(0).toString().toULongLong(nullptr, 16) == serial;
                if (!seen)
                    return false;
            }
            return true;
        },
        60000);
}

void net_SettingsMixedWrite::writeReachesEveryKind_data()
{
    QTest::addColumn<QList<quint64>>("serials");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("text");
    // The simulator's token number for the property, and next to it the number a device must hold
    // there after the write.
    QTest::addColumn<int>("token");
    QTest::addColumn<qint64>("held");

    QTest::newRow("gateway, supply and node") << QList<quint64>{STAGE_LEFT, NODE} << GATEWAY << "198.51.100.253" << 33
                                              << qint64(testnet::addressToken("198.51.100.253"));
    QTest::newRow("port universe, supply and node")
        << QList<quint64>{STAGE_RIGHT, NODE} << PORT_UNIVERSE << "21" << 40 << qint64(21);
    QTest::newRow("gateway, two supplies, node and keypad")
        << QList<quint64>{STAGE_LEFT, STAGE_RIGHT, NODE, KEYPAD} << GATEWAY << "198.51.100.254" << 33
        << qint64(testnet::addressToken("198.51.100.254"));
}

void net_SettingsMixedWrite::writeReachesEveryKind()
{
    QFETCH(QList<quint64>, serials);
    QFETCH(QString, property);
    QFETCH(QString, text);
    QFETCH(int, token);
    QFETCH(qint64, held);

    select(serials);
    const qint64 mark = m_sim.mark();
    // The spy starts before the change is applied, so that even a quick read end is counted.
    QSignalSpy reads(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceReadEnd);
    enter(property, text);
    QVERIFY(m_page->ApplyAll());

    // Each device receives its SET and holds the value.
    for (const quint64 serial : serials) {
        const QString address = simAddress(serial);
        // The held value is awaited first. The log is then searched from the mark, so a SET from
        // an earlier row can't satisfy the check.
        QVERIFY(QTest::qWaitFor([&] { return m_sim.token(serial, token) == held; }, 30000));
        QVERIFY2(!m_sim.log({{"since", mark}, {"type", SET}, {"dst", address}}).isEmpty(), qPrintable(address));
    }
    // The networked devices read it back; the keypad mirrors its own.
    QList<quint64> readBack = serials;
    readBack.removeAll(KEYPAD);
    QVERIFY(readBackOf(readBack, reads));
    // Gives events still queued after the last read end a turn, so that a late report would show
    // in the banner before it is checked.
    QCoreApplication::processEvents();
    QVERIFY2(!m_page->notificationBanner()->isVisible(), qPrintable(m_page->notificationBanner()->text()));

    // The page shows the value again, read for each device alone.
    for (const quint64 serial : serials) {
        // With a single device selected, the row shows that device's value, not one merged from
        // several.
        select({serial});
        PropertyWidget *row = m_page->dataSupplyPropertyEditors().value(property);
        if (auto *spin = row->findChild<QSpinBox *>())
            QCOMPARE(spin->text(), text);
        else
            QCOMPARE(row->findChild<QLineEdit *>(QStringLiteral("lineEditProperty"))->text(), text);
    }
}

// The node loses its write: the banner names it and quotes the gateway as
// the row shows it.
void net_SettingsMixedWrite::lostWriteQuotesTheRowsForm()
{
    const QString nodeAddress = simAddress(NODE);
    // Kept as the raw token, to prove later that the node did not change and to build the text the
    // banner must quote.
    const qint64 before = m_sim.token(NODE, 33);
    // The rule covers one SET to the node's address and must be in place before ApplyAll sends it.
    QVERIFY(m_sim.ok({{"cmd", "fault_add"},
                      {"rule", QJsonObject{{"action", "silence"}, {"type", SET}, {"device", nodeAddress},
                                           {"count", 1}}}}));
    select({STAGE_LEFT, NODE});
    QSignalSpy reads(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceReadEnd);
    enter(GATEWAY, QStringLiteral("198.51.100.9"));
    QVERIFY(m_page->ApplyAll());
    QVERIFY(
        QTest::qWaitFor([&] { return m_sim.token(STAGE_LEFT, 33) == testnet::addressToken("198.51.100.9"); }, 30000));
    QVERIFY(readBackOf({STAGE_LEFT, NODE}, reads));
    // Checked only after the node's read has ended, so an unchanged value means a lost write and
    // not one still on its way.
    QCOMPARE(m_sim.token(NODE, 33), before);
    QTRY_VERIFY(m_page->notificationBanner()->isVisible());
    // The token has the first octet in its lowest byte, while QHostAddress wants it in the
    // highest. For example, 0xFE6433C6 swaps to 0xC63364FE, which prints as 198.51.100.254.
    const QString held = QHostAddress(qbswap(quint32(before))).toString();
    QCOMPARE(m_page->notificationBanner()->text(),
             QStringLiteral("ERROR: Node: property \"Default Gateway\" was set to \"198.51.100.9\" but reads back "
                            "\"%1\"; the write was not confirmed.")
                 .arg(held));
    // Removes the rule so that it can't outlast this test in the simulator.
    m_sim.ok({{"cmd", "fault_clear"}});
    // Each row shows what its device holds.
    select({NODE});
    // The node's row must fall back to the old gateway, although the new one was typed while both
    // devices were selected.
    QCOMPARE(m_page->dataSupplyPropertyEditors().value(GATEWAY)->findChild<QLineEdit *>("lineEditProperty")->text(),
             held);
    select({STAGE_LEFT});
    QCOMPARE(m_page->dataSupplyPropertyEditors().value(GATEWAY)->findChild<QLineEdit *>("lineEditProperty")->text(),
             QStringLiteral("198.51.100.9"));
}

QTEST_MAIN(net_SettingsMixedWrite)
#include "net_settingsmixedwrite.moc"
