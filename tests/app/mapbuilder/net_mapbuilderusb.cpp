// A USB fixture discovery on the emulated DMX widget (a widget double over a
// pty pair): the widget becomes a supply, its RDM responders are placed as
// fixtures on its port, and one USB_FIXTURE READ job reads them. Runs inside
// the test network because the task layer brings up the network side too.

#include "DataSupply.h"
#include "EmulatedFTDIBackend.h"
#include "FTDIEngine.h"
#include "Light.h"
#include "MapBuilder.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "USBInterface.h"
#include "app/tasks/RecordingTaskLayer.h"

#include "access/VexaReadInterface.h"
#include "app/usb/FakeLine.h"
#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "testnet/SimulatorClient.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using Table = QHash<QString, QList<QString>>;

namespace {
// The number under which the model is expected to hold the widget. The READ job names it in
// decimal, so its table key is "10597059", while lookups in the model take the number itself.
constexpr quint64 WIDGET = 0xA1B2C3;
const QList<QString> FIVE = {"address", "output", "settings", "information", "statistics"};
} // namespace

// One slot plays the whole scenario on the state initTestCase leaves: the running widget double,
// the backend that lists it and a builder bound to a model. The widget is found through the
// engine's backend, so that is installed before the builder exists.
class net_MapBuilderUsb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fixtureDiscoveryPlacesAndReads();

private:
    bool runJobs(int count, const std::function<void()> &start);

    FakeLine m_widget;
    std::unique_ptr<MapModel> m_model;
    std::unique_ptr<MapBuilder> m_builder;
};

void net_MapBuilderUsb::initTestCase()
{
    // Comes first so that outside the test network no singleton is set up and no process started.
    // A skip here skips the test slot as well; cleanupTestCase then resets two null pointers,
    // which does nothing.
    if (!testnet::available())
        QSKIP("runs only inside the test network");
    TimeScale::setFactor(0.05);
    NetworkManager *manager = NetworkManager::getInstance();
    manager->getinterfaceList();
    manager->selectNic(testnet::localIp());
    VexaReadInterface::getInstance();
    QVERIFY(m_widget.start(QStringLiteral("fake_widget.py"), {"--responders", "3", "--break-time", "20"}));
    // The double must be running by now, because the device entry takes its path from it. The
    // timeout is set before the move below, after which this pointer is null.
    auto backend = std::make_unique<EmulatedFTDIBackend>(
        QList<EmulatedFTDIBackend::Device>{{m_widget.path(), QStringLiteral("DMX USB PRO"), {}}});
    backend->setMinimumReadTimeout(60);
    FTDIEngine::getInstance()->setBackend(std::move(backend));

    m_model = std::make_unique<MapModel>();
    m_builder = std::make_unique<MapBuilder>();
    m_builder->setMapModel(m_model.get());
}

void net_MapBuilderUsb::cleanupTestCase()
{
    // The builder keeps a plain pointer to the model, so it goes first.
    m_builder.reset();
    m_model.reset();
}

bool net_MapBuilderUsb::runJobs(int count, const std::function<void()> &start)
{
    // The spy exists before start() runs, so a job that ends inside it is counted too. It is new
    // for each call, so ends of earlier jobs do not count. More ends than asked also pass; after
    // 60 seconds the result is false.
    QSignalSpy ended(NetworkActivity::getInstance(), &NetworkActivity::signalDeviceControlTaskEnded);
    start();
    return QTest::qWaitFor([&] { return ended.size() >= count; }, 60000);
}

void net_MapBuilderUsb::fixtureDiscoveryPlacesAndReads()
{
    // As the main window discovers with the "USB Devices" group selected.
    QVERIFY(runJobs(1, [this] { m_builder->discoverAndReadHXU({}, {}, HW_USB, 0); }));
    DataSupply *widget = m_model->getDataSupply(WIDGET);
    QVERIFY(widget);
    QVERIFY(widget->isUsbType());
    QCOMPARE(widget->getIPAddress(), QStringLiteral("USB_Device"));

    NetworkActivity *activity = NetworkActivity::getInstance();
    RecordingTaskLayer recorder;
    DeviceTaskLayer::setInstance(&recorder);
    // Declared after the recorder and so run before it is destroyed, even when a failing check
    // returns early. The first discovery ran without the recorder, so the record starts with the
    // fixture job.
    const auto uninstall = qScopeGuard([] { DeviceTaskLayer::setInstance(nullptr); });
    QSignalSpy found(activity, &NetworkActivity::signalDiscoveredUSBFixtures);
    // The discovery job, then the read job the builder starts for the fixtures.
    QVERIFY(runJobs(2, [this] { m_builder->discoverAndReadFixtures({"USB_Device"}, FIVE, 0); }));
    QCOMPARE(found.size(), 1);

    const QList<quint64> expected = {0x7A7000001000ull, 0x7A7000011001ull, 0x7A7000021002ull};
    QStringList serials;
    QList<double> xs;
    for (int i = 0; i < expected.size(); ++i) {
        Light *light = m_model->getLight(expected.at(i));
        QVERIFY2(light, qPrintable(QString::number(expected.at(i), 16)));
        QCOMPARE(light->DataSupplyUID(), WIDGET);
        QCOMPARE(light->portNumber(), found.first().at(1).value<quint8>());
        QCOMPARE(light->serialNumber(), expected.at(i));
        xs << light->geometry().x;
        QCOMPARE(light->geometry().y, 12.0);
        QVERIFY(widget->getLights().contains(expected.at(i)));
    }
    // In a row, in the order the widget reported them.
    std::sort(xs.begin(), xs.end());
    QCOMPARE(xs, (QList<double>{0, 12, 24}));
    QList<Light *> row = widget->getAllLights();
    // Sorting by x gives the serials from left to right; the READ job's table must list them in
    // that same order, since its value is a list.
    std::sort(row.begin(), row.end(), [](Light *a, Light *b) { return a->geometry().x < b->geometry().x; });
    for (Light *light : row)
        serials << light->getSerialNumberString();

    const QList<QVariantList> jobs = recorder.jobs();
    QCOMPARE(jobs.size(), 2);
    // The discovery is keyed by the general address with no serials, the read by the widget's own
    // number with three serials.
    QCOMPARE(jobs.at(0).at(0).value<Table>(), (Table{{"USB_Device", {}}}));
    QCOMPARE(jobs.at(0).at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::USB_FIXTURE);
    QCOMPARE(jobs.at(0).at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::DISCOVER_AND_READ);
    const QVariantList &read = jobs.at(1);
    QCOMPARE(read.at(0).value<Table>(), (Table{{QString::number(WIDGET), serials}}));
    QCOMPARE(read.at(1).value<DeviceControlTask::DeviceType>(), DeviceControlTask::USB_FIXTURE);
    QCOMPARE(read.at(2).value<DeviceControlTask::DeviceControlType>(), DeviceControlTask::READ);
    QCOMPARE(read.at(3).value<QList<QString>>(), FIVE);
    QCOMPARE(read.at(4).toInt(), 0);
}

QTEST_MAIN(net_MapBuilderUsb)
#include "net_mapbuilderusb.moc"
