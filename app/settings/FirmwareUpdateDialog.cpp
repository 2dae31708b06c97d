#include "FirmwareUpdateDialog.h"

#include "DataSupply.h"
#include "DeviceControlTask.h"
#include "DialogSeam.h"
#include "DeviceTaskLayer.h"
#include "FirmwareTaskLayer.h"
#include "ProgressBarAndLabel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

struct FirmwareUpdateDialog::Form
{
    QVBoxLayout *itemContainer = nullptr;
    QLabel *activityLogLabel = nullptr;
    QPlainTextEdit *logContainer = nullptr;
};

FirmwareUpdateDialog::FirmwareUpdateDialog(QWidget *parent)
    : QDialog(parent)
    , m_form(std::make_unique<Form>())
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FirmwareUpdateDialog"));
    resize(800, 400);
    setMinimumSize(800, 400);
    setWindowTitle(QCoreApplication::translate("FirmwareUpdateDialog", "Dialog"));

    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *inner = new QGridLayout(contents);
    inner->setObjectName(QStringLiteral("gridLayout_2"));

    m_form->itemContainer = new QVBoxLayout();
    m_form->itemContainer->setObjectName(QStringLiteral("itemContainer"));
    inner->addLayout(m_form->itemContainer, 0, 0);

    m_form->activityLogLabel = new QLabel(contents);
    m_form->activityLogLabel->setObjectName(QStringLiteral("activityLogLabel"));
    m_form->activityLogLabel->setTextFormat(Qt::AutoText);
    m_form->activityLogLabel->setScaledContents(false);
    m_form->activityLogLabel->setText(QCoreApplication::translate("FirmwareUpdateDialog", "Activity log"));
    inner->addWidget(m_form->activityLogLabel, 1, 0);

    m_form->logContainer = new QPlainTextEdit(contents);
    m_form->logContainer->setObjectName(QStringLiteral("logContainer"));
    m_form->logContainer->setReadOnly(true);
    inner->addWidget(m_form->logContainer, 2, 0);

    scrollArea->setWidget(contents);
    grid->addWidget(scrollArea, 0, 0);

    initializeDialog();
}

FirmwareUpdateDialog::FirmwareUpdateDialog(QString address, QList<QString> serialNumbers, QString filePath,
                                           QString deviceInfo, QWidget *parent)
    : FirmwareUpdateDialog(QList<LightTarget>{{address, serialNumbers, deviceInfo}}, filePath, parent)
{
}

FirmwareUpdateDialog::FirmwareUpdateDialog(QList<LightTarget> targets, QString filePath, QWidget *parent)
    : FirmwareUpdateDialog(parent)
{
    for (const LightTarget &target : std::as_const(targets))
        startTask(target.address, target.serialNumbers, target.deviceInfo, filePath, DeviceControlTask::FIXTURE);
}

FirmwareUpdateDialog::FirmwareUpdateDialog(QList<DataSupply *> supplies, QString filePath, QWidget *parent)
    : FirmwareUpdateDialog(parent)
{
    for (DataSupply *supply : std::as_const(supplies)) {
        if (!supply)
            continue;
        startTask(supply->getIPAddress(), {supply->getSerialNumberString()}, QString(), filePath,
                  DeviceControlTask::HXU);
    }
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

void FirmwareUpdateDialog::initializeDialog()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("Firmware update progress"));
    m_taskLayer = FirmwareTaskLayer::instance();
    connect(m_taskLayer, &FirmwareTaskLayer::signalFirmwareUpdateStatus, this,
            &FirmwareUpdateDialog::handleFirmwareUpdateStatus);
    connect(m_taskLayer, &FirmwareTaskLayer::signalTaskFirmwareUpdateComplete, this,
            &FirmwareUpdateDialog::handleTaskFirmwareUpdateComplete);
    connect(m_taskLayer, &FirmwareTaskLayer::signalTaskUpdateFirmwareState, this,
            &FirmwareUpdateDialog::handleTaskUpdateFirmwareState);
    connect(this, &FirmwareUpdateDialog::signalCancelFirmwareUpdate, m_taskLayer,
            &FirmwareTaskLayer::signalCancelFirmwareUpdate);
}

void FirmwareUpdateDialog::startTask(const QString &address, const QList<QString> &serialNumbers,
                                     const QString &deviceInfo, const QString &filePath, int deviceType)
{
    const QHash<QString, QList<QString>> table{{address, serialNumbers}};
    if (deviceType == DeviceControlTask::HXU)
        qDebug() << "FirmwareUpdateDialog" << table;
    const int task = DeviceTaskLayer::instance()->createDeviceControlTask(
        table, DeviceControlTask::DeviceType(deviceType), DeviceControlTask::FIRMWARE_UPDATE, {filePath}, 0, {},
        deviceInfo);
    m_tasks.append(task);
    m_openTasks.insert(task);
    // Every requested device has its row from the start, so that a task that
    // never runs still shows its devices failing.
    for (const QString &serial : serialNumbers)
        addRow(serial, task);
}

QList<int> FirmwareUpdateDialog::taskNumbers() const
{
    return m_tasks;
}

bool FirmwareUpdateDialog::isFinished() const
{
    return m_finished;
}

ProgressBarAndLabel *FirmwareUpdateDialog::addRow(const QString &serialNumber, int task)
{
    auto *row = new ProgressBarAndLabel();
    row->setStatus(QStringLiteral("Updating firmware on"), serialNumber);
    m_form->itemContainer->addWidget(row);
    m_rows.append({row, task, false});
    return row;
}

void FirmwareUpdateDialog::handleFirmwareUpdateStatus(QString status)
{
    qInfo().noquote() << status;
    m_form->logContainer->appendPlainText(status);
}

void FirmwareUpdateDialog::handleFirmwareUpdateComplete()
{
    for (const int task : std::as_const(m_tasks))
        endTask(task);
    m_finished = true;
    for (const Row &row : std::as_const(m_rows)) {
        if (!row.widget->getCompleted())
            row.widget->failed();
    }
}

void FirmwareUpdateDialog::handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                                     QStringList serialNumbers)
{
    applyState(ANY_TASK, state, serialNumbers);
}

void FirmwareUpdateDialog::handleTaskUpdateFirmwareState(int taskID,
                                                         VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                                         QStringList serialNumbers)
{
    if (!m_openTasks.contains(taskID))
        return;
    applyState(taskID, state, serialNumbers);
}

void FirmwareUpdateDialog::applyState(int task, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                      const QStringList &serialNumbers)
{
    const auto ours = [task](const Row &row) { return task == ANY_TASK || row.task == task; };
    switch (state) {
    case VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_STARTED:
        m_finished = false;
        show();
        for (const QString &serial : serialNumbers) {
            // The row made for the device at the request, else a new one.
            auto waiting = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) {
                return ours(row) && !row.started && row.widget->getSerialNumber() == serial;
            });
            if (waiting == m_rows.end()) {
                addRow(serial, task == ANY_TASK ? 0 : task);
                waiting = m_rows.end() - 1;
            }
            waiting->started = true;
            waiting->widget->started();
        }
        break;
    case VexaFirmwareUpdateInterface::FIRMWARE_UPDATE_FINISHED:
        for (const Row &row : std::as_const(m_rows)) {
            if (!ours(row))
                continue;
            QString serial = row.widget->getSerialNumber();
            serial.remove(QLatin1Char(':'));
            if (serialNumbers.contains(serial))
                row.widget->completed();
        }
        break;
    default:
        break;
    }
}

void FirmwareUpdateDialog::handleTaskFirmwareUpdateComplete(int taskID, bool success)
{
    Q_UNUSED(success) // what was not reported finished counts as failed
    if (!m_openTasks.contains(taskID))
        return;
    endTask(taskID);
    for (const Row &row : std::as_const(m_rows)) {
        if (row.task == taskID && !row.widget->getCompleted())
            row.widget->failed();
    }
    m_finished = m_openTasks.isEmpty();
    show();
}

void FirmwareUpdateDialog::endTask(int task)
{
    m_openTasks.remove(task);
}

void FirmwareUpdateDialog::reject()
{
    if (!m_finished) {
        DialogSeam::message({QMessageBox::Critical, this, QStringLiteral("Firmware Update in Progress"),
                             QStringLiteral("This window cannot be closed while the firmware update is in progress."),
                             QMessageBox::Ok, QMessageBox::NoButton});
        return;
    }
    for (const Row &row : std::as_const(m_rows))
        row.widget->deleteLater();
    m_rows.clear();
    m_form->logContainer->clear();
    accept();
}
