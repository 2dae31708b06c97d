// The Settings page's road into a firmware update: the image chooser and its
// suffix check, the dialog made for the selection, the firmware row, and the
// device states reported when the finished dialog is closed.

#include "DataSupply.h"
#include "DialogAnswers.h"
#include "FirmwareUpdateLauncher.h"
#include "Light.h"
#include "MapModel.h"
#include "PropertyFirmware.h"
#include "ProgressBarAndLabel.h"
#include "ScriptedTaskLayer.h"
#include "UserSettings.h"
#include "firmware/FirmwareImageFile.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Task = DeviceControlTask;

class tst_FirmwareUpdateLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firmwareRow();
    void fileNames_data();
    void fileNames();
    void fileLargerThanAnyImage();
    void suppliesWinOverLights();
    void lightsGoToTheirOwnSupply();
    void lightWithoutSupplyIsLeftOut();
    void nothingSelected();
    void closingReportsDevicesAvailable();

private:
    DataSupply *addSupply(quint64 serial, const QString &address);
    Light *addLight(DataSupply *supply, quint64 serial, const QString &deviceInfo);

    QTemporaryDir m_folder;
    ScriptedTaskLayer m_layer;
    MapModel m_model;
    QWidget m_page;
    DialogAnswers m_dialogs{DialogAnswers::Messages | DialogAnswers::Files};
};

void tst_FirmwareUpdateLauncher::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTest"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_firmwareupdatelauncher"));
    UserSettings(nullptr).setDefaultDirectory(m_folder.path());
}

void tst_FirmwareUpdateLauncher::init()
{
    m_dialogs.clearRecords();
    m_layer.requests.clear();
    FirmwareTaskLayer::setInstance(&m_layer);
    DeviceTaskLayer::setInstance(&m_layer);
}

void tst_FirmwareUpdateLauncher::cleanup()
{
    qDeleteAll(m_page.findChildren<FirmwareUpdateDialog *>());
    m_model.clear();
    FirmwareTaskLayer::setInstance(nullptr);
    DeviceTaskLayer::setInstance(nullptr);
}

DataSupply *tst_FirmwareUpdateLauncher::addSupply(quint64 serial, const QString &address)
{
    DataSupply *supply = MapModel::createDataSupply(DATASUPPLY_VEXA_IP);
    supply->setUID(m_model.getUniqueID());
    supply->setSerialNumber(serial);
    supply->setIPAddress(QHostAddress(address));
    m_model.addDataSupply(supply);
    return supply;
}

Light *tst_FirmwareUpdateLauncher::addLight(DataSupply *supply, quint64 serial, const QString &deviceInfo)
{
    auto *light = new Light();
    light->setUID(m_model.getUniqueID());
    light->setSerialNumber(serial);
    light->setDataSupplyUID(supply ? supply->uid() : 0x77);
    if (!deviceInfo.isEmpty())
        light->setProperty(QStringLiteral("Device Info"), deviceInfo);
    m_model.addLight(light);
    if (supply)
        supply->addLight(light->uid());
    return light;
}

void tst_FirmwareUpdateLauncher::firmwareRow()
{
    PropertyFirmware row;
    QCOMPARE(row.objectName(), QStringLiteral("PropertyFirmware"));
    QCOMPARE(row.minimumSize(), QSize(150, 42));
    QCOMPARE(row.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    auto *caption = row.findChild<QLabel *>(QStringLiteral("labelProperty"));
    auto *version = row.findChild<QLabel *>(QStringLiteral("labelVersionNumber"));
    auto *button = row.findChild<QPushButton *>(QStringLiteral("updateFirmwareButton"));
    QVERIFY(caption && version && button);
    QCOMPARE(caption->text(), QStringLiteral("Firmware Version"));
    QCOMPARE(version->text(), QStringLiteral("0"));
    QCOMPARE(button->text(), QStringLiteral("Update firmware"));
    row.setVersion(QStringLiteral("V2.1.7"));
    QCOMPARE(version->text(), QStringLiteral("V2.1.7"));

    QSignalSpy clicked(&row, &PropertyFirmware::signalButtonClicked);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    const QMetaObject *meta = row.metaObject();
    QCOMPARE(meta->method(meta->methodOffset()).methodSignature(), QByteArray("signalButtonClicked()"));
    QCOMPARE(meta->method(meta->methodOffset() + 1).methodSignature(), QByteArray("onButtonClicked(bool)"));
}

void tst_FirmwareUpdateLauncher::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("refusalBox");

    QTest::newRow(".HEX") << "image.HEX" << true << false;
    QTest::newRow(".Hex") << "image.Hex" << true << false;
    QTest::newRow(".bIn") << "image.bIn" << true << false;
    QTest::newRow(".uu") << "image.uu" << true << false;
    QTest::newRow(".hex.txt") << "image.hex.txt" << false << true;
    QTest::newRow(".hx") << "image.hx" << false << true;
    QTest::newRow("no suffix") << "hex" << false << true;
    QTest::newRow("cancelled") << "" << false << false;
}

void tst_FirmwareUpdateLauncher::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, refusalBox);
    m_dialogs.fileAnswer = name.isEmpty() ? QString() : m_folder.filePath(name);
    const QString chosen = FirmwareUpdateLauncher::chooseFirmwareFile(&m_page);
    QCOMPARE(chosen, accepted ? m_dialogs.fileAnswer : QString());
    QCOMPARE(FirmwareUpdateLauncher::isFirmwareFile(name), accepted);

    QCOMPARE(m_dialogs.files.size(), 1);
    QCOMPARE(m_dialogs.files.at(0).kind, DialogSeam::FileDialog::OpenFile);
    QCOMPARE(m_dialogs.files.at(0).caption, QStringLiteral("Select firmware file"));
    QCOMPARE(m_dialogs.files.at(0).directory, m_folder.path());
    QCOMPARE(m_dialogs.files.at(0).filter, QString());
    QCOMPARE(m_dialogs.files.at(0).parent, &m_page);
    QCOMPARE(m_dialogs.boxes.size(), refusalBox ? 1 : 0);
    if (refusalBox) {
        QCOMPARE(m_dialogs.boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Firmware Update failed"));
        QCOMPARE(m_dialogs.boxes.at(0).text, QStringLiteral("Incorrect file type provided."));
        QCOMPARE(m_dialogs.boxes.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(m_dialogs.boxes.at(0).parent, &m_page);
    }
}

// Sparse, so nothing is written; refused before an update starts.
void tst_FirmwareUpdateLauncher::fileLargerThanAnyImage()
{
    m_dialogs.fileAnswer = m_folder.filePath(QStringLiteral("large.bin"));
    QFile file(m_dialogs.fileAnswer);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(FirmwareImageFile::MAX_BYTES + 1));
    file.close();
    QCOMPARE(FirmwareUpdateLauncher::chooseFirmwareFile(&m_page), QString());
    QCOMPARE(m_dialogs.boxes.size(), 1);
    QCOMPARE(m_dialogs.boxes.at(0).title, QStringLiteral("Firmware Update failed"));
    QCOMPARE(m_dialogs.boxes.at(0).text, QStringLiteral("The file is larger than 16 MB, more than any device takes."));
}

void tst_FirmwareUpdateLauncher::suppliesWinOverLights()
{
    DataSupply *a = addSupply(0x5A5103000001ULL, QStringLiteral("10.5.0.1"));
    DataSupply *b = addSupply(0x5A5103000002ULL, QStringLiteral("10.5.0.2"));
    Light *light = addLight(a, 0x120001, QStringLiteral("Lumatrace 12"));
    const QSet<DataSupply *> supplies{a, b};
    FirmwareUpdateDialog *dialog =
        FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/image.bin"), supplies, {light}, &m_model, &m_page);
    QVERIFY(dialog);
    QCOMPARE(dialog->parent(), &m_page);
    QCOMPARE(m_layer.requests.size(), 2);
    QList<DataSupply *> order(supplies.cbegin(), supplies.cend());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_layer.requests.at(i).deviceType, Task::HXU);
        QCOMPARE(m_layer.requests.at(i).targets,
                 (QHash<QString, QList<QString>>{{order.at(i)->getIPAddress(), {order.at(i)->getSerialNumberString()}}}));
        QCOMPARE(m_layer.requests.at(i).deviceInfo, QString());
    }
}

void tst_FirmwareUpdateLauncher::lightsGoToTheirOwnSupply()
{
    DataSupply *a = addSupply(0x5A5101000001ULL, QStringLiteral("10.5.0.1"));
    DataSupply *b = addSupply(0x5A5101000002ULL, QStringLiteral("10.5.0.2"));
    const QList<Light *> lights{addLight(a, 0x120001, QStringLiteral("Lumatrace 12")),
                                addLight(b, 0x120002, QStringLiteral("Lumatrace 6")),
                                addLight(a, 0x120003, QStringLiteral("other info")),
                                addLight(b, 0x120004, QString())};
    const QSet<Light *> selection(lights.cbegin(), lights.cend());
    QVERIFY(FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/image.hex"), {}, selection, &m_model, &m_page));

    // What the set order gives, worked out per supply: its lights in set
    // order, the device info of its first light.
    QList<quint64> supplyOrder;
    QHash<quint64, QList<QString>> serials;
    QHash<quint64, QString> infos;
    for (Light *light : selection) {
        const quint64 supply = light->DataSupplyUID();
        if (!supplyOrder.contains(supply)) {
            supplyOrder.append(supply);
            infos.insert(supply, light->getProperty(QStringLiteral("Device Info")));
        }
        serials[supply].append(light->getSerialNumberString());
    }
    QCOMPARE(m_layer.requests.size(), 2);
    for (int i = 0; i < 2; ++i) {
        DataSupply *supply = m_model.getDataSupply(supplyOrder.at(i));
        const ScriptedTaskLayer::Request &request = m_layer.requests.at(i);
        QCOMPARE(request.deviceType, Task::FIXTURE);
        QCOMPARE(request.controlType, Task::FIRMWARE_UPDATE);
        QCOMPARE(request.parameters, QList<QString>{QStringLiteral("/x/image.hex")});
        QCOMPARE(request.targets,
                 (QHash<QString, QList<QString>>{{supply->getIPAddress(), serials.value(supplyOrder.at(i))}}));
        QCOMPARE(request.deviceInfo, infos.value(supplyOrder.at(i)));
    }
}

void tst_FirmwareUpdateLauncher::lightWithoutSupplyIsLeftOut()
{
    DataSupply *a = addSupply(0x5A5101000001ULL, QStringLiteral("10.5.0.1"));
    Light *kept = addLight(a, 0x120001, QString());
    Light *orphan = addLight(nullptr, 0x120009, QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Firmware update: no supply .* left out\\.$")));
    QVERIFY(FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/a.uu"), {}, {kept, orphan}, &m_model, &m_page));
    QCOMPARE(m_layer.requests.size(), 1);
    QCOMPARE(m_layer.requests.at(0).targets,
             (QHash<QString, QList<QString>>{{QStringLiteral("10.5.0.1"), {kept->getSerialNumberString()}}}));

    // Only lights without their supply: nothing to start.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Firmware update: no supply")));
    QVERIFY(!FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/a.uu"), {}, {orphan}, &m_model, &m_page));
    QCOMPARE(m_layer.requests.size(), 1);
}

void tst_FirmwareUpdateLauncher::nothingSelected()
{
    QVERIFY(!FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/a.uu"), {}, {}, &m_model, &m_page));
    QVERIFY(m_layer.requests.isEmpty());
    QVERIFY(m_dialogs.boxes.isEmpty());
}

void tst_FirmwareUpdateLauncher::closingReportsDevicesAvailable()
{
    DataSupply *a = addSupply(0x5A5103000001ULL, QStringLiteral("10.5.0.1"));
    DataSupply *b = addSupply(0x5A5103000002ULL, QStringLiteral("10.5.0.2"));
    Light *x = addLight(a, 0x120001, QString());
    Light *y = addLight(b, 0x120002, QString());
    const QSet<DataSupply *> supplies{a, b};
    const QSet<Light *> lights{x, y};

    // As the page does: the dialog's accepted() leads to the device states.
    QList<QPair<quint64, int>> reported;
    FirmwareUpdateDialog *dialog = FirmwareUpdateLauncher::createDialog(QStringLiteral("/x/a.uu"), supplies, lights,
                                                                        &m_model, &m_page);
    QVERIFY(dialog);
    connect(dialog, &QDialog::accepted, this,
            [&] { reported = FirmwareUpdateLauncher::finishedDeviceStates(supplies, lights); });
    for (const ScriptedTaskLayer::Request &request : std::as_const(m_layer.requests)) {
        m_layer.start(request.task, request.targets.cbegin().value());
        m_layer.finish(request.task, request.targets.cbegin().value());
        m_layer.end(request.task, true);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);

    QList<QPair<quint64, int>> expected;
    for (DataSupply *supply : supplies)
        expected.append({supply->getSerialNumber(), 2});
    for (Light *light : lights)
        expected.append({light->uid(), 2});
    QCOMPARE(reported, expected);
}

QTEST_MAIN(tst_FirmwareUpdateLauncher)
#include "tst_firmwareupdatelauncher.moc"
