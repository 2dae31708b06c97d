// A CSV import of supply names and addresses through the real main window
// against two simulated supplies, one of which stops answering: the window
// shows what each device holds once the read-back ended. The answering
// supply's new name is the device's; the silent one shows again the name its
// device last gave and the Settings page says the write was not confirmed; a
// new address the device never reported is not taken.
#include "CsvTestKit.h"
#include "DataSupply.h"
#include "DeviceManagementWidget.h"
#include "DeviceModel.h"
#include "Lumaset.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NotificationBanner.h"
#include "ReportedValues.h"
#include "SettingsPage.h"
#include "WindowTestCase.h"
#include "dictionary/ZQUtilities.h"
#include "testnet/SimulatorClient.h"

#include <QAction>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace CsvTestKit;

namespace {
const QStringList CATEGORIES = {"address", "output", "settings", "information", "statistics"};
constexpr int JOB_TIMEOUT_MS = 90000;
constexpr quint64 SUPPLY_A = 0x00150001;
constexpr quint64 SUPPLY_B = 0x00150002;
const QString HEADER = QStringLiteral("HXU_IP, New_HXU_IP, Name, Serial_Number, Dmx_Address");
} // namespace

class net_CsvConfirm : public WindowTestCase
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void namesAndAddressesAsTheDevicesHold();

private:
    QJsonObject simDevice(const QString &ip);
    QString treeName(quint64 uid) const;

    QTemporaryDir m_files;
};

void net_CsvConfirm::initTestCase()
{
    if (!testnet::available())
        QSKIP("runs only inside the test network (run-in-testnet.sh)");
    QVERIFY(m_files.isValid());
    m_dialogs.answer = QMessageBox::Ok;
    QVERIFY(openWindow(CATEGORIES, JOB_TIMEOUT_MS));
    QVERIFY(m_window->mapModel()->getDataSupply(SUPPLY_A));
    QVERIFY(m_window->mapModel()->getDataSupply(SUPPLY_B));
}

void net_CsvConfirm::cleanupTestCase()
{
    m_window.reset();
}

QJsonObject net_CsvConfirm::simDevice(const QString &ip)
{
    for (const QJsonValue &device : m_sim.devices()) {
        if (device.toObject().value(QStringLiteral("ip")).toString() == ip)
            return device.toObject();
    }
    return {};
}

QString net_CsvConfirm::treeName(quint64 uid) const
{
    const DeviceModel *model = m_window->findChild<DeviceManagementWidget *>()->getModel();
    const QModelIndex index = model->getModelIndexByUid(uid);
    return index.isValid() ? model->data(index, Qt::DisplayRole).toString() : QString();
}

void net_CsvConfirm::namesAndAddressesAsTheDevicesHold()
{
    MapModel *model = m_window->mapModel();
    const QString ipA = model->getDataSupply(SUPPLY_A)->getIPAddress();
    const QString ipB = model->getDataSupply(SUPPLY_B)->getIPAddress();
    const QString newIpA = ipA.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".40");
    QVERIFY(newIpA != ipA && newIpA != ipB);
    QVERIFY(m_sim.addFault({{QStringLiteral("action"), QStringLiteral("silence")},
                            {QStringLiteral("device"), QStringLiteral("0x00150002")}})
            > 0);
    const auto clear = qScopeGuard([this] { m_sim.clearFaults(); });

    const QString path = m_files.filePath(QStringLiteral("supplies.csv"));
    QVERIFY(peerWrite(path,
                      {HEADER.split(QStringLiteral(", ")),
                       {ipA, newIpA, "Hall A", ZQUtilities::serialNumberToString(SUPPLY_A), ""},
                       {ipB, "", "Hall B", ZQUtilities::serialNumberToString(SUPPLY_B), ""}}));
    QSignalSpy unanswered(m_window->mapBuilder(), &MapBuilder::signalWriteUnanswered);
    m_dialogs.clearRecords();
    m_dialogs.fileAnswer = path;
    m_window->findChild<QAction *>(QStringLiteral("actionImportCSV"))->trigger();
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.first().text,
             QStringLiteral("Import Process Complete\nSent, not confirmed by the devices: 2 name, 1 address."));
    QCOMPARE(m_dialogs.boxes.first().detailedText,
             QStringLiteral("Supply Hall A: its address was set to \"%1\" but is not confirmed; kept as its device "
                            "last reported it (\"%2\") until a discovery finds it at another.")
                 .arg(newIpA, ipA));

    // The read-back discovery ends without the silent supply.
    QTRY_VERIFY_WITH_TIMEOUT(!unanswered.isEmpty(), JOB_TIMEOUT_MS);
    QCOMPARE(unanswered.size(), 1);
    QCOMPARE(unanswered.first(), (QVariantList{"Supply B", "Name", "Hall B"}));
    auto *settings = m_window->findChild<SettingsPage *>();
    QTRY_VERIFY(settings->notificationBanner()->text().contains(
        QStringLiteral("ERROR: Supply B: property \"Name\" was set to \"Hall B\" but the device did not answer; the "
                       "write was not confirmed.")));

    // What each device holds, in the model and the tree.
    QCOMPARE(simDevice(ipA).value(QStringLiteral("name")).toString(), QStringLiteral("Hall A"));
    QCOMPARE(simDevice(ipB).value(QStringLiteral("name")).toString(), QStringLiteral("Supply B"));
    QCOMPARE(simDevice(ipA).value(QStringLiteral("state")).toObject().value(QStringLiteral("requested_ip")).toString(),
             newIpA);
    const DataSupply *a = model->getDataSupply(SUPPLY_A);
    const DataSupply *b = model->getDataSupply(SUPPLY_B);
    QVERIFY(a && b);
    QCOMPARE(a->name(), QStringLiteral("Hall A"));
    QVERIFY(a->reported().has(ReportedValues::name()));
    QCOMPARE(a->getIPAddress(), ipA);
    // What its device last said, shown again though no reply stands for it now.
    QCOMPARE(b->name(), QStringLiteral("Supply B"));
    QCOMPARE(b->reported().last(ReportedValues::name()), QStringLiteral("Supply B"));
    QCOMPARE(b->getIPAddress(), ipB);
    QTRY_COMPARE(treeName(SUPPLY_A), QStringLiteral("Hall A"));
    QTRY_COMPARE(treeName(SUPPLY_B), QStringLiteral("Supply B"));
}

QTEST_MAIN(net_CsvConfirm)
#include "net_csvconfirm.moc"
