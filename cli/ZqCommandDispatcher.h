#pragma once

#include "ZqTypes.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class NetworkManager;
class QThread;
class VexaLightDataInterface;
class VexaReadInterface;
class VexaWriteInterface;
class ZqRestClient;

// The main-thread object of VexaCLI: selects the network interface, runs the
// command of the command line in a worker thread of its own, prints every
// line the command publishes on standard output and ends the process when
// the command has finished.
class ZqCommandDispatcher : public QObject
{
    Q_OBJECT

public:
    struct zq_command_worker_t
    {
        QString id;
        QThread *thread = nullptr;
        bool hasRelation = false;
        zq_command_t command;
    };

    static constexpr int MAX_WORKERS = 50;
    // Exit status when the records could not be published to the asset service.
    static constexpr int EXIT_PUBLISH_FAILED = 3;

    ZqCommandDispatcher(QObject *parent, const zq_app_args_t &args);
    ~ZqCommandDispatcher() override;

    void start();
    bool setNetworkInterface();
    void executeCommand(const zq_command_worker_t &worker);

    // Interface choice on its own, for tests: the address to select from an
    // interface list (address -> attributes), or an empty text.
    static QString chooseInterface(const QMap<QString, QMap<QString, QString>> &interfaces,
                                   const QString &nicIpAddress);
    // The asset service takes JSON records only: a publishing run that asks
    // for CSV output is refused before any device traffic.
    static bool refusesPublishFormat(const zq_app_args_t &args);
    // The lines that follow "Network interface not selected": the names and
    // IPv4 addresses that --nic can choose, one interface a line.
    static QStringList interfaceChoices(const QMap<QString, QMap<QString, QString>> &interfaces);
    // Whether a worker under `label` may start beside the running ones.
    static bool mayStart(const QStringList &runningLabels, const QString &label);

public slots:
    // Hub entry: queues the commands and starts those that may run.
    void hubCommandReceived(QString commandName, bool hasRealtion, QList<zq_command_t> cmds);
    void commandFinished(QString id, int exitStatus);
    void commandPublish(QString id, QString output);
    void updateWorkersQueue();
    void onRestPublishEnd(QString ts);
    void onRestPublishFailed(QString ts);

private:
    static QString labelOf(const zq_command_t &command);
    static QString targetText(const zq_command_t &command);
    int runStatus() const;
    void endProcess(int status);

    const QString m_prefix = QStringLiteral("ZqCommandDispatcher:: ");
    const QString m_broadcastLabel = QStringLiteral("broadcast");
    static const QString DEFAULT_INTERFACE_NAME;

    bool m_machineIdStored = true;
    QString m_machineId;
    VexaReadInterface *m_readInterface = nullptr;
    VexaWriteInterface *m_writeInterface = nullptr;
    VexaLightDataInterface *m_lightDataInterface = nullptr;
    NetworkManager *m_networkManager = nullptr;
    zq_app_args_t m_args;
    ZqRestClient *m_restClient = nullptr;
    QMap<QString, QString> m_pendingPublishes;
    int m_commandExitStatus = 0;
    bool m_publishFailed = false;
    QMap<QString, zq_command_worker_t> m_runningWorkers;
    QList<zq_command_worker_t> m_queuedWorkers;
    QMutex m_lock;
};
