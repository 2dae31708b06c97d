// CSV import and export through the real main window against the
// simulator's supply: its menu commands, its map builder and device tree.
// A new fixture whose row has no start address holds none: the tree shows
// none, nothing is written, and export and import round-trip the empty
// cell; an RVR light's row without an address stays the light's and never
// renames its supply. A new fixture that a discovery during the import
// reports stays when its address read-back gets no answer, and the final
// box says why.
#include "AddressPage.h"
#include "CsvHandler.h"
#include "ActivityMonitorItem.h"
#include "ActivityMonitorModel.h"
#include "CsvTestKit.h"
#include "DataSupply.h"
#include "DeviceItem.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "DialogAnswers.h"
#include "Light.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "NotificationBanner.h"
#include "WindowTestCase.h"
#include "dictionary/ZQUtilities.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace CsvTestKit;

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;
constexpr quint64 SUPPLY = 0x00150001;
constexpr quint64 RVR = 0x5A5107000001ULL;
constexpr quint64 UNHEARD = 0x00120099; // no device has it
constexpr quint64 LATE = 0x00120003;    // the device gets it after the first discovery
constexpr int MSG_SET_NAME = 0x0006;
constexpr int MSG_FRAME = 0x0101;
constexpr int MSG_RDM_SET = 0x0305;
constexpr int MSG_EE_READ = 0x0203;
const QString HEADER = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address");
} // namespace

class net_CsvWindow : public WindowTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyAddressCellHoldsNone();
    void unheardFixtureReadSaysSo();
    void unheardFixtureKeepsPortOpen();
    void rvrRowWithoutAddress();
    void reportedFixtureKept();

private:
    // Runs the window's import command on the file; the boxes it showed.
    QList<DialogSeam::MessageBox> importThroughWindow(const QString &path);
    // Runs the window's "Export all devices" into the file; its rows.
    QList<QStringList> exportThroughWindow(const QString &path);
    // The address the device tree shows for the light, 0 for none.
    int treeAddress(quint64 uid) const;
    // Requests since the mark that could change a device: fixture and RDM
    // writes and name changes.
    int deviceChanges(qint64 mark);
    QStringList row(const QString &name, quint64 serial, const QString &address) const;

    QTemporaryDir m_files;
    DataSupply *m_supply = nullptr;
    QString m_ip;
};

void net_CsvWindow::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_files.isValid());
    m_dialogs.answer = QMessageBox::Ok;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS));
    m_supply = m_window->mapModel()->getDataSupply(SUPPLY);
    QVERIFY(m_supply);
    m_ip = m_supply->getIPAddress();
    QVERIFY(m_window->mapModel()->getLight(0x00120001) && m_window->mapModel()->getLight(0x00120002));
    QVERIFY(m_window->mapModel()->getLight(RVR));
    QVERIFY(!m_window->mapModel()->getLight(LATE));
}

void net_CsvWindow::cleanupTestCase()
{
    m_window.reset();
}

QList<DialogSeam::MessageBox> net_CsvWindow::importThroughWindow(const QString &path)
{
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = path;
    m_window->findChild<QAction *>(QStringLiteral("actionImportCSV"))->trigger();
    return m_dialogs.boxes;
}

QList<QStringList> net_CsvWindow::exportThroughWindow(const QString &path)
{
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = path;
    m_window->findChild<QAction *>(QStringLiteral("actionExportCSV"))->trigger();
    return peerRead(path).rows;
}

int net_CsvWindow::treeAddress(quint64 uid) const
{
    // The tree takes property changes in one go, later.
    QCoreApplication::processEvents();
    const DeviceModel *model = m_window->findChild<DeviceManagementWidget *>()->getModel();
    const QModelIndex index = model->getModelIndexByUid(uid);
    return index.isValid() ? model->data(index, DeviceItem::DMXAddressRole).toInt() : -1;
}

int net_CsvWindow::deviceChanges(qint64 mark)
{
    int changes = 0;
    for (int type : {MSG_RDM_SET, MSG_SET_NAME})
        changes += int(m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), type}}).size());
    // Of the frames, the memory writes (light output sends frames too).
    for (const testnet::SimRecord &r :
         m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_FRAME}}))
        changes += r.data.size() > 20 && quint8(r.data.at(20)) == 0x8B ? 1 : 0;
    return changes;
}

QStringList net_CsvWindow::row(const QString &name, quint64 serial, const QString &address) const
{
    return {m_ip, QString(), name, ZQUtilities::serialNumberToString(serial), address};
}

void net_CsvWindow::emptyAddressCellHoldsNone()
{
    const QString path = m_files.filePath(QStringLiteral("no-address.csv"));
    QVERIFY(peerWrite(path, {HEADER.split(QStringLiteral(", ")), row("New one", UNHEARD, "")}));
    qint64 mark = m_sim.mark();
    QList<DialogSeam::MessageBox> boxes = importThroughWindow(path);
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text, QStringLiteral("Import Process Complete"));
    MapModel *model = m_window->mapModel();
    Light *added = model->getLight(UNHEARD);
    QVERIFY(added);
    QCOMPARE(added->name(), QStringLiteral("New one"));
    QCOMPARE(treeAddress(UNHEARD), 0);
    QCOMPARE(added->channel(), -1);
    QVERIFY(added->getProperty(QStringLiteral("DMX Address")).isEmpty());
    QCOMPARE(deviceChanges(mark), 0);

    // Export, import that file, export again: the cell stays empty and
    // nothing is programmed.
    const QList<QStringList> first = exportThroughWindow(m_files.filePath(QStringLiteral("first.csv")));
    QVERIFY(first.contains(row("Supply A", m_supply->getSerialNumber(), "")));
    QVERIFY(first.contains(row("New one", UNHEARD, "")));
    mark = m_sim.mark();
    boxes = importThroughWindow(m_files.filePath(QStringLiteral("first.csv")));
    QCOMPARE(boxes.value(0).text, QStringLiteral("Import Process Complete"));
    QCOMPARE(deviceChanges(mark), 0);
    const QList<QStringList> second = exportThroughWindow(m_files.filePath(QStringLiteral("second.csv")));
    QCOMPARE(second, first);
    QCOMPARE(treeAddress(UNHEARD), 0);
}

// "Read properties" of the fixture the file added, which no device answers,
// with one its device answers: the job's activity row ends in error and
// names the silent one, and the other is read.
void net_CsvWindow::unheardFixtureReadSaysSo()
{
    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    DeviceModel *tree = m_window->deviceTree()->getModel();
    view->selectionModel()->clearSelection();
    for (quint64 uid : {quint64(UNHEARD), quint64(0x00120001)}) {
        const QModelIndex row = m_window->deviceTree()->getProxyModel()->mapFromSource(tree->getModelIndexByUid(uid));
        QVERIFY(row.isValid());
        view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QTRY_COMPARE(m_window->selectedFixtures().size(), 2);
    ActivityMonitorModel *activity = m_window->deviceTree()->getActivityMonitorModel();
    QSignalSpy started(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskStart);
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    const qint64 mark = m_sim.mark();
    m_window->deviceTree()->getScanSelectedDevices()->trigger();
    QTRY_VERIFY(!started.isEmpty());
    QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    const int task = started.first().at(0).toInt();
    ActivityMonitorItem *row = activity->findTaskId(task);
    QVERIFY(row);
    QCOMPARE(row->getTaskState(), int(ActivityMonitorItem::ERROR_STATE));
    QVERIFY2(row->getDescription().contains(QStringLiteral("00120099")), qPrintable(row->getDescription()));
    QVERIFY2(!row->getDescription().contains(QStringLiteral("00120001")), qPrintable(row->getDescription()));
    // The device that answers was asked and read.
    QVERIFY(!m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_EE_READ}}).isEmpty());
}

// The fixture the file added without an address, which no device reports,
// beside fixtures their devices report: the Address page of their port is
// open, its banner names the fixture, the others are placed; Delete on its
// tree row removes it once agreed.
void net_CsvWindow::unheardFixtureKeepsPortOpen()
{
    MapModel *model = m_window->mapModel();
    QVERIFY(model->getLight(UNHEARD));
    m_window->findChild<QAction *>(QStringLiteral("actionAddress"))->trigger();
    auto *page = m_window->findChild<AddressPage *>();
    QVERIFY(page);
    page->handleTreeViewSelectedDataSupplysChanged(m_supply->uid(), 0);
    QVERIFY(page->isEnabled());
    QVERIFY(page->notificationBanner()->text().contains(QStringLiteral("New one (00120099)")));
    QVERIFY(QMetaObject::invokeMethod(page, "addAllFixturesToMap"));
    QVERIFY(!page->dmxMapFixtures().contains(UNHEARD));
    QVERIFY(page->dmxMapFixtures().contains(0x00120001));
    QVERIFY(QMetaObject::invokeMethod(page, "removeAllFixturesFromMap"));

    QTreeView *view = m_window->deviceTree()->getDeviceTree();
    const QModelIndex row =
        m_window->deviceTree()->getProxyModel()->mapFromSource(m_window->deviceTree()->getModel()->getModelIndexByUid(UNHEARD));
    QVERIFY(row.isValid());
    view->selectionModel()->clearSelection();
    view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_dialogs.clearRecords();
    m_dialogs.answer = QMessageBox::Yes;
    const auto answerOk = qScopeGuard([this] { m_dialogs.answer = QMessageBox::Ok; });
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().title, QStringLiteral("Delete Fixtures"));
    QVERIFY(!model->getLight(UNHEARD));
    QVERIFY(!m_supply->getLights().contains(UNHEARD));
    QCOMPARE(treeAddress(UNHEARD), -1); // its row went
    QVERIFY(model->getLight(0x00120001));
    QVERIFY(page->notificationBanner()->isHidden());
    m_window->findChild<QAction *>(QStringLiteral("actionSettings"))->trigger();
}

void net_CsvWindow::rvrRowWithoutAddress()
{
    // The validator hands an RVR row without an address over as a supply;
    // it is the light's row: it names the light, and its supply keeps its
    // name, here and at the device, and the light its address.
    const int address = treeAddress(RVR);
    QVERIFY(address > 0);
    const QString path = m_files.filePath(QStringLiteral("rvr.csv"));
    QVERIFY(peerWrite(path, {HEADER.split(QStringLiteral(", ")), row("Node", RVR, "")}));
    const qint64 mark = m_sim.mark();
    const QList<DialogSeam::MessageBox> boxes = importThroughWindow(path);
    QCOMPARE(boxes.value(0).text, QStringLiteral("Import Process Complete"));
    QCOMPARE(m_window->mapModel()->getLight(RVR)->name(), QStringLiteral("Node"));
    QCOMPARE(m_supply->name(), QStringLiteral("Supply A"));
    QCOMPARE(treeAddress(RVR), address);
    QCOMPARE(deviceChanges(mark), 0);
    QCOMPARE(m_sim.devices().first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Supply A"));
    const QList<QStringList> rows = exportThroughWindow(m_files.filePath(QStringLiteral("rvr-export.csv")));
    QVERIFY(rows.contains(row("Node", RVR, QString::number(address))));
}

void net_CsvWindow::reportedFixtureKept()
{
    // The device now has a fixture the model does not hold; a row gives it
    // address 40. The device drops every memory read, so neither the
    // import's read-back nor the discovery's read gets an answer; the
    // discovery in the import's first pause lists the fixture.
    QJsonArray ports = m_sim.devices().first().toObject().value(QStringLiteral("state")).toObject().value(
        QStringLiteral("ports")).toArray();
    QJsonObject port = ports.first().toObject();
    QJsonArray fixtures = port.value(QStringLiteral("fixtures")).toArray();
    fixtures.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("serial")},
                                {QStringLiteral("serial"), QStringLiteral("0x00120003")},
                                {QStringLiteral("memory"), QJsonObject{{QStringLiteral("64"), 0}, {QStringLiteral("65"), 9}}}});
    port.insert(QStringLiteral("fixtures"), fixtures);
    ports.replace(0, port);
    QVERIFY(m_sim.setDevice(m_ip, {{QStringLiteral("ports"), ports}}));
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")}, {QStringLiteral("type"), MSG_EE_READ}})
            > 0);
    const auto clear = qScopeGuard([this] { m_sim.clearFaults(); });

    CsvHandler *handler = m_window->csvHandler();
    int discoveries = 0;
    handler->setSleeper([this, &discoveries](int) {
        if (discoveries++ > 0)
            return;
        QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
        m_window->mapBuilder()->discoverAndReadFixtures({m_ip}, {QStringLiteral("address")}, 1);
        QVERIFY(ended.wait(JOB_TIMEOUT_MS) || !ended.isEmpty());
    });
    const auto ownSleeper = qScopeGuard([handler] { handler->setSleeper({}); });

    const QString path = m_files.filePath(QStringLiteral("late.csv"));
    QVERIFY(peerWrite(path, {HEADER.split(QStringLiteral(", ")), row("Late one", LATE, "40")}));
    const qint64 mark = m_sim.mark();
    const QList<DialogSeam::MessageBox> boxes = importThroughWindow(path);
    QVERIFY(discoveries > 0);
    QVERIFY(deviceChanges(mark) > 0); // the address write went out
    QVERIFY(!m_sim.log({{QStringLiteral("since"), mark}, {QStringLiteral("type"), MSG_EE_READ}}).isEmpty());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().text,
             QStringLiteral("Import Process Complete\n"
                            "Not confirmed by the devices, kept because their devices report them: 1 fixture."));
    QCOMPARE(boxes.first().detailedText,
             QStringLiteral("Fixture 00120003: property \"DMX Address\" was set to \"40\" but is not confirmed; "
                            "kept, as its device reports it, with no address."));
    Light *late = m_window->mapModel()->getLight(LATE);
    QVERIFY(late);
    QCOMPARE(late->name(), QStringLiteral("Late one"));
    QVERIFY(m_supply->getLights().contains(LATE));
    // Unconfirmed, its address is not shown as held.
    QCOMPARE(late->channel(), -1);
    QCOMPARE(treeAddress(LATE), 0);
    const QList<QStringList> rows = exportThroughWindow(m_files.filePath(QStringLiteral("late-export.csv")));
    QVERIFY(rows.contains(row("Late one", LATE, "")));
}

QTEST_MAIN(net_CsvWindow)
#include "net_csvwindow.moc"
