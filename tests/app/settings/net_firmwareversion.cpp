// A TFTP update of the commissioning installation's Vexa Node 4 from the
// Settings page's road, through the real task layer and map builder against
// the simulator: once the update has ended the page shows the version the
// node reports, and the task layer reports the task's end with the update's.

#include "DataSupply.h"
#include "FirmwareTaskLayer.h"
#include "FirmwareTestNetwork.h"
#include "FirmwareUpdateLauncher.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "SettingsPage.h"

#include "access/VexaReadInterface.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr int UPDATE_TIMEOUT_MS = 180000;
constexpr quint64 NODE = 0x5A5103000001ULL;
} // namespace

class net_FirmwareVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageShowsTheUpdatedVersion();

private:
    QTemporaryDir m_images;
    MapModel m_model;
    testnet::SimulatorClient m_sim;
};

void net_FirmwareVersion::initTestCase()
{
    if (!testnet::available())
        QSKIP("not inside the test network");
    const QString why = FirmwareTestNetwork::prepare(m_sim, m_images.path());
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void net_FirmwareVersion::pageShowsTheUpdatedVersion()
{
    QString address;
    for (const QJsonValue &device : m_sim.devices()) {
        if (device.toObject().value(QStringLiteral("serial_hex")).toString().toULongLong(nullptr, 16) == NODE)
            address = device.toObject().value(QStringLiteral("ip")).toString();
    }
    QVERIFY(!address.isEmpty());

    // The node as a discovery left it in the model.
    DataSupply *node = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    node->setUID(NODE);
    node->setSerialNumber(NODE);
    node->setIPAddress(QHostAddress(address));
    node->setNetworkAdapter(testnet::localIp());
    node->setNetworkAdapterName(testnet::iface());
    node->setDeviceFamily("Vexa Node 4");
    node->setVersionString("M:Orvane\r\nD:Vexa Node 4\r\n#:SFT-000400\r\nV0\r\n");
    m_model.addDataSupply(node);

    MapBuilder builder;
    builder.setMapModel(&m_model);
    SettingsPage page;
    page.setMapModel(&m_model);
    page.resize(700, 1400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.setActive(true);
    connect(&builder, &MapBuilder::signalMapModelChange, &page, &SettingsPage::refreshCurrentPage);
    page.handleSelectedDevicesChanged({}, {qMakePair(NODE, 0)}, {});
    auto *version = page.findChild<QLabel *>(QStringLiteral("labelVersionNumber"));
    QVERIFY(version);
    const QString before = version->text();
    QCOMPARE(before, QStringLiteral("SFT-000400 V0"));

    // The task's ends as the task layer reports them.
    NetworkActivity *activity = NetworkActivity::getInstance();
    QElapsedTimer clock;
    clock.start();
    qint64 updateEnd = -1;
    qint64 taskEnd = -1;
    QPointer<FirmwareUpdateDialog> dialog =
        FirmwareUpdateLauncher::createDialog(m_images.filePath(QStringLiteral("node.hex")), {node}, {}, &m_model,
                                             &page);
    QVERIFY(dialog);
    const int task = dialog->taskNumbers().value(0);
    connect(activity, &NetworkActivity::signalTaskFirmwareUpdateComplete, this, [&](int id, bool success) {
        if (id == task && success)
            updateEnd = clock.elapsed();
    });
    connect(activity, &NetworkActivity::signalTaskStatus, this, [&](int id, const QString &status) {
        if (id == task && status.startsWith(QLatin1String("Ended")))
            taskEnd = clock.elapsed();
    });
    QVERIFY(QTest::qWaitFor([&] { return dialog && dialog->isFinished(); }, UPDATE_TIMEOUT_MS));
    QVERIFY(updateEnd >= 0);
    // The task layer reports the task's end with the update's.
    QTRY_VERIFY(taskEnd >= 0);
    QVERIFY2(taskEnd <= updateEnd + 50, qPrintable(QStringLiteral("%1 %2").arg(taskEnd).arg(updateEnd)));

    // What the node now reports, as a new discovery would show it.
    QString reported;
    for (const QJsonValue &device : m_sim.devices()) {
        const QJsonObject fields = device.toObject();
        if (fields.value(QStringLiteral("serial_hex")).toString().toULongLong(nullptr, 16) == NODE)
            reported = fields.value(QStringLiteral("version_text")).toString();
    }
    QVERIFY2(!reported.endsWith(QLatin1String("V0\r\n")), qPrintable(reported));
    std::unique_ptr<DataSupply> expected(MapModel::createDataSupply(DATASUPPLY_VEXA_IP));
    expected->setSerialNumber(NODE);
    expected->setVersionString(reported.toUtf8().constData());
    const QString shown = expected->getVersionString();
    QVERIFY(shown != before);
    QTRY_COMPARE_WITH_TIMEOUT(version->text(), shown, 30000);
    QCOMPARE(m_model.getDataSupply(NODE)->getVersionString(), shown);
    QTest::keyClick(dialog, Qt::Key_Escape);
}

QTEST_MAIN(net_FirmwareVersion)
#include "net_firmwareversion.moc"
