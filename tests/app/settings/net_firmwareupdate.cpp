// Firmware updates from the Settings page's road through the real task layer
// against the simulator (tests/cli/cli_firmware.json): a TFTP-method supply
// and two RVR fixtures behind one supply, one of which keeps its old
// firmware. The page's two firmware slots are played by a small host that
// does what the page does.

#include "DataSupply.h"
#include "FirmwareTaskLayer.h"
#include "FirmwareTestNetwork.h"
#include "FirmwareUpdateLauncher.h"
#include "Light.h"
#include "MapModel.h"
#include "NetworkActivity.h"
#include "ProgressBarAndLabel.h"

#include "dictionary/TimeScale.h"
#include "network/NetworkManager.h"
#include "access/VexaReadInterface.h"
#include "testnet/SimulatorClient.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int UPDATE_TIMEOUT_MS = 180000;

// The page's part: the dialog for the selection, and the device states once
// the finished dialog is closed.
class PageHost : public QWidget
{
    Q_OBJECT

public:
    QSet<DataSupply *> supplies;
    QSet<Light *> lights;
    MapModel *model = nullptr;

    FirmwareUpdateDialog *update(const QString &path)
    {
        FirmwareUpdateDialog *dialog = FirmwareUpdateLauncher::createDialog(path, supplies, lights, model, this);
        if (dialog)
            connect(dialog, &QDialog::accepted, this, &PageHost::handleFirmwareUpdateFinished);
        return dialog;
    }

signals:
    void signalUpdateDeviceState(quint64 key, int state);

private slots:
    void handleFirmwareUpdateFinished()
    {
        for (const auto &[key, state] : FirmwareUpdateLauncher::finishedDeviceStates(supplies, lights))
            emit signalUpdateDeviceState(key, state);
    }
};

QString rowText(ProgressBarAndLabel *row)
{
    return row->findChild<QLabel *>(QStringLiteral("firmwareUpdateStatusLabel"))->text();
}
} // namespace

class net_FirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tftpSupply();
    void tftpSupplyCancelled();
    void rvrFixturesOneKeepsItsFirmware();

private:
    DataSupply *addSupply(quint64 serial, const QString &address);
    // Runs the dialog to its end; returns the row texts seen at each start
    // report and the final ones.
    QStringList runToEnd(FirmwareUpdateDialog *dialog, QStringList *atStart);

    QTemporaryDir m_images;
    MapModel m_model;
    testnet::SimulatorClient m_sim;
};

void net_FirmwareUpdate::initTestCase()
{
    if (!testnet::available())
        QSKIP("not inside the test network");
    const QString why = FirmwareTestNetwork::prepare(m_sim, m_images.path());
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QVERIFY(testnet::simIps().size() >= 3);
}

DataSupply *net_FirmwareUpdate::addSupply(quint64 serial, const QString &address)
{
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(m_model.getUniqueID());
    supply->setSerialNumber(serial);
    supply->setIPAddress(QHostAddress(address));
    supply->setNetworkAdapter(testnet::localIp());
    m_model.addDataSupply(supply);
    return supply;
}

QStringList net_FirmwareUpdate::runToEnd(FirmwareUpdateDialog *dialog, QStringList *atStart)
{
    QPointer<FirmwareUpdateDialog> guard(dialog);
    // Connected after the dialog, so the dialog has handled each report.
    const auto started = connect(FirmwareTaskLayer::instance(), &FirmwareTaskLayer::signalTaskUpdateFirmwareState, this,
                                 [&](int, VexaFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &) {
                                     if (state != VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED || !guard)
                                         return;
                                     for (ProgressBarAndLabel *row : guard->findChildren<ProgressBarAndLabel *>())
                                         atStart->append(rowText(row));
                                 });
    const bool ended = QTest::qWaitFor([&] { return guard && guard->isFinished(); }, UPDATE_TIMEOUT_MS);
    disconnect(started);
    if (!ended || !guard)
        return {};
    QStringList texts;
    for (ProgressBarAndLabel *row : guard->findChildren<ProgressBarAndLabel *>())
        texts.append(rowText(row));
    return texts;
}

void net_FirmwareUpdate::tftpSupply()
{
    const QString address = testnet::simIps().at(1);
    DataSupply *node = addSupply(0x5A5103000001ULL, address);
    const QString serial = node->getSerialNumberString();
    PageHost page;
    page.model = &m_model;
    page.supplies = {node};
    QSignalSpy states(&page, &PageHost::signalUpdateDeviceState);

    const QString path = m_images.filePath(QStringLiteral("node.hex"));
    QPointer<FirmwareUpdateDialog> dialog = page.update(path);
    QVERIFY(dialog);
    QStringList atStart;
    const QStringList end = runToEnd(dialog, &atStart);
    QVERIFY(atStart.contains(QStringLiteral("Updating firmware ") + serial));
    QCOMPARE(end, QStringList{QStringLiteral("Update complete ") + serial});
    QVERIFY(dialog->isVisible());

    // The device holds the file as it was sent.
    const QJsonObject answer = m_sim.call({{QStringLiteral("cmd"), QStringLiteral("tftp_state")},
                                           {QStringLiteral("device"), address}});
    const QJsonObject state = answer.value(QStringLiteral("tftp")).toObject().value(QStringLiteral("5A5103000001")).toObject();
    QVERIFY(state.value(QStringLiteral("complete")).toBool());
    QFile image(path);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromHex(state.value(QStringLiteral("file")).toString().toLatin1()), image.readAll());

    QCOMPARE(states.count(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toULongLong(), node->getSerialNumber());
    QCOMPARE(states.at(0).at(1).toInt(), 2);
    QTRY_VERIFY(dialog.isNull());
}

void net_FirmwareUpdate::tftpSupplyCancelled()
{
    // "Cancel task" of the activity monitor while the node leaves block 2
    // unanswered: the node gets an ERROR and no block after it, and the
    // window's log and row say that the update was cancelled and failed.
    const QString address = testnet::simIps().at(1);
    const QString nodeSerial = QStringLiteral("0x5A5103000001");
    QVERIFY(m_sim.setDevice(nodeSerial, {{QStringLiteral("tftp"),
                                          QJsonObject{{QStringLiteral("version_location"), QStringLiteral("0x100")},
                                                      {QStringLiteral("word_size"), 4},
                                                      {QStringLiteral("silent_from"), 2}}}}));
    DataSupply *node = addSupply(0x5A5103000001ULL, address);
    const QString serial = node->getSerialNumberString();
    PageHost page;
    page.model = &m_model;
    page.supplies = {node};
    const qint64 since = m_sim.mark();

    QPointer<FirmwareUpdateDialog> dialog = page.update(m_images.filePath(QStringLiteral("node.hex")));
    QVERIFY(dialog);
    QCOMPARE(dialog->taskNumbers().size(), 1);
    const int task = dialog->taskNumbers().at(0);
    const auto cancel = connect(FirmwareTaskLayer::instance(), &FirmwareTaskLayer::signalFirmwareUpdateStatus, this,
                                [task](const QString &status) {
                                    if (status.contains(QLatin1String("Packet 2 of")))
                                        NetworkActivity::getInstance()->cancelTask(task);
                                });
    QStringList atStart;
    const QStringList end = runToEnd(dialog, &atStart);
    disconnect(cancel);
    QCOMPARE(end, QStringList{QStringLiteral("Update failed! ") + serial});
    const QString log = dialog->findChild<QPlainTextEdit *>(QStringLiteral("logContainer"))->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("Status: Failed, State: Send Data, Details - Update cancelled for IP:%1 "
                                         "Serial:%2: the transfer was ended with TFTP error 0 after 1 of ")
                              .arg(address, serial)),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("unable to send")), qPrintable(log));

    // At the node: the blocks, the ERROR last.
    QList<QByteArray> received;
    for (const testnet::SimRecord &record :
         m_sim.log({{QStringLiteral("since"), since}, {QStringLiteral("dst"), address}})) {
        if (record.dport != 6038)
            received.append(record.data);
    }
    QVERIFY(!received.isEmpty());
    QCOMPARE(received.last(), QByteArray::fromHex("00050000") + QByteArray("Update cancelled\0", 17));
    QCOMPARE(received.count(received.last()), qsizetype(1));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(m_sim.setDevice(nodeSerial, {{QStringLiteral("tftp"),
                                          QJsonObject{{QStringLiteral("version_location"), QStringLiteral("0x100")},
                                                      {QStringLiteral("word_size"), 4}}}}));
}

void net_FirmwareUpdate::rvrFixturesOneKeepsItsFirmware()
{
    DataSupply *supply = addSupply(0x5A5108000002ULL, testnet::simIps().at(2));
    QList<Light *> lights;
    for (const quint64 serial : {0x5A5107000011ULL, 0x5A5107000012ULL}) {
        auto *light = new Light();
        light->setUID(m_model.getUniqueID());
        light->setSerialNumber(serial);
        light->setDataSupplyUID(supply->uid());
        m_model.addLight(light);
        supply->addLight(light->uid());
        lights.append(light);
    }
    PageHost page;
    page.model = &m_model;
    page.lights = {lights.at(0), lights.at(1)};
    QSignalSpy states(&page, &PageHost::signalUpdateDeviceState);
    QSignalSpy requests(FirmwareTaskLayer::instance(), &FirmwareTaskLayer::signalTaskUpdateFirmwareState);

    QPointer<FirmwareUpdateDialog> dialog = page.update(m_images.filePath(QStringLiteral("rvr.uu")));
    QVERIFY(dialog);
    QCOMPARE(dialog->taskNumbers().size(), 1); // both behind one supply: one task
    QStringList atStart;
    const QStringList end = runToEnd(dialog, &atStart);
    const QString kept = lights.at(0)->getSerialNumberString();
    const QString keeps = lights.at(1)->getSerialNumberString();
    QVERIFY(atStart.contains(QStringLiteral("Updating firmware ") + kept));
    QCOMPARE(end.size(), 2);
    QVERIFY2(end.contains(QStringLiteral("Update complete ") + kept), qPrintable(end.join(QLatin1Char('|'))));
    QVERIFY2(end.contains(QStringLiteral("Update failed! ") + keeps), qPrintable(end.join(QLatin1Char('|'))));
    for (const QList<QVariant> &report : std::as_const(requests))
        QCOMPARE(report.at(0).toInt(), dialog->taskNumbers().at(0));

    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(states.count(), 2);
    QSet<quint64> keys;
    for (const QList<QVariant> &report : std::as_const(states)) {
        keys.insert(report.at(0).toULongLong());
        QCOMPARE(report.at(1).toInt(), 2);
    }
    QCOMPARE(keys, (QSet<quint64>{lights.at(0)->uid(), lights.at(1)->uid()}));
}

QTEST_MAIN(net_FirmwareUpdate)
#include "net_firmwareupdate.moc"
