#pragma once

#include "firmware/VexaFirmwareUpdateInterface.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class DataSupply;
class FirmwareTaskLayer;
class ProgressBarAndLabel;

// Carries out one firmware request of the Settings page: starts its tasks
// through the task layer and shows one row per device and a log of every
// status line. Hidden until one of its tasks starts or ends; modal, on top,
// and closable only once all of its own tasks have ended. Deletes itself when
// closed.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // The lights behind one supply address, updated by one task.
    struct LightTarget
    {
        QString address;
        QList<QString> serialNumbers;
        QString deviceInfo;
    };

    FirmwareUpdateDialog(QString address, QList<QString> serialNumbers, QString filePath, QString deviceInfo,
                         QWidget *parent = nullptr);
    // One task per supply.
    FirmwareUpdateDialog(QList<DataSupply *> supplies, QString filePath, QWidget *parent = nullptr);
    // One task per target.
    FirmwareUpdateDialog(QList<LightTarget> targets, QString filePath, QWidget *parent = nullptr);
    ~FirmwareUpdateDialog() override;

    // The numbers of the tasks this dialog started, in start order.
    QList<int> taskNumbers() const;
    // True once every task of this dialog has ended.
    bool isFinished() const;

signals:
    void signalCancelFirmwareUpdate();

public slots:
    void handleFirmwareUpdateStatus(QString status);
    // Ends every task of the dialog at once.
    void handleFirmwareUpdateComplete();
    // Applies to every row, whichever task it belongs to.
    void handleUpdateFirmwareState(VexaFirmwareUpdateInterface::FirmwareUpdateState state, QStringList serialNumbers);
    // Reports of one task; those of other requests' tasks are ignored.
    void handleTaskUpdateFirmwareState(int taskID, VexaFirmwareUpdateInterface::FirmwareUpdateState state,
                                       QStringList serialNumbers);
    void handleTaskFirmwareUpdateComplete(int taskID, bool success);
    void reject() override;

private:
    struct Form;
    struct Row
    {
        ProgressBarAndLabel *widget = nullptr;
        int task = 0;
        bool started = false;
    };
    static constexpr int ANY_TASK = -1;

    explicit FirmwareUpdateDialog(QWidget *parent);
    void initializeDialog();
    void startTask(const QString &address, const QList<QString> &serialNumbers, const QString &deviceInfo,
                   const QString &filePath, int deviceType);
    ProgressBarAndLabel *addRow(const QString &serialNumber, int task);
    void applyState(int task, VexaFirmwareUpdateInterface::FirmwareUpdateState state, const QStringList &serialNumbers);
    void endTask(int task);

    std::unique_ptr<Form> m_form;
    FirmwareTaskLayer *m_taskLayer = nullptr;
    bool m_finished = false;
    QList<int> m_tasks;
    QSet<int> m_openTasks;
    QList<Row> m_rows;
};
