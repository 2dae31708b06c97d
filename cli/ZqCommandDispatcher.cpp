#include "ZqCommandDispatcher.h"

#include "CliSettings.h"
#include "ZqCommandAbstract.h"
#include "ZqCommandExecutor.h"
#include "ZqDataParser.h"
#include "ZqRestClient.h"

#include "access/VexaReadInterface.h"
#include "access/VexaWriteInterface.h"
#include "network/NetworkManager.h"
#include "network/PharosInterface.h"
#include "network/VexaLightDataInterface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>

const QString ZqCommandDispatcher::DEFAULT_INTERFACE_NAME = QStringLiteral("eth0");

ZqCommandDispatcher::ZqCommandDispatcher(QObject *parent, const zq_app_args_t &args)
    : QObject(parent)
    , m_machineId(CliSettings::machineId(&m_machineIdStored))
    , m_args(args)
{
    qInfo().noquote() << m_prefix + QStringLiteral("Starting with machine id: ") + m_machineId;
    // The Pharos discovery lives in the main thread, beside the network manager.
    PharosInterface::getInstance();
    m_networkManager = NetworkManager::getInstance();
    m_readInterface = VexaReadInterface::getInstance();
    m_writeInterface = VexaWriteInterface::getInstance();
    m_lightDataInterface = VexaLightDataInterface::getInstance();
}

ZqCommandDispatcher::~ZqCommandDispatcher() = default;

void ZqCommandDispatcher::start()
{
    qInfo().noquote() << QString::number(QDateTime::currentMSecsSinceEpoch()) + m_prefix + QStringLiteral("Started");
    if (refusesPublishFormat(m_args)) {
        qCritical().noquote() << "[ERROR] --format csv cannot be combined with --enableRestPublish: the asset "
                                 "service takes the JSON records. Publish without --format csv.";
        endProcess(ZqCommandAbstract::EXIT_REFUSED);
        return;
    }
    if (!setNetworkInterface()) {
        const QStringList lines = QStringList{QStringLiteral("[ERROR] Network interface not selected")}
            + interfaceChoices(m_networkManager->getinterfaceList());
        qCritical().noquote() << lines.join(QLatin1Char('\n'));
        endProcess(1);
        return;
    }
    qInfo().noquote() << "[INFO] Selected interface:" << m_networkManager->getSelectedNicIp();
    if (m_args.restPublish) {
        if (!m_machineIdStored)
            qWarning().noquote() << "The machine id could not be stored in the settings: this run's devices go to "
                                    "the asset service under a gateway of their own.";
        m_restClient = new ZqRestClient(this, m_machineId);
        connect(m_restClient, &ZqRestClient::signalPublishEnd, this, &ZqCommandDispatcher::onRestPublishEnd);
        connect(m_restClient, &ZqRestClient::signalPublishFailed, this, &ZqCommandDispatcher::onRestPublishFailed);
    }

    if (!m_args.interactive) {
        zq_command_worker_t worker;
        worker.command = m_args.command;
        // The command line's records go to the asset service with their relations.
        worker.hasRelation = m_args.restPublish;
        executeCommand(worker);
    }
}

QString ZqCommandDispatcher::chooseInterface(const QMap<QString, QMap<QString, QString>> &interfaces,
                                             const QString &nicIpAddress)
{
    if (!nicIpAddress.isEmpty())
        return interfaces.contains(nicIpAddress) ? nicIpAddress : QString();
    if (interfaces.isEmpty())
        return QString();
    if (interfaces.size() == 1)
        return interfaces.firstKey();
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it) {
        if (it.value().value(QStringLiteral("name")) == DEFAULT_INTERFACE_NAME)
            return it.key();
    }
    return QString();
}

bool ZqCommandDispatcher::refusesPublishFormat(const zq_app_args_t &args)
{
    return args.restPublish && args.command.options.format == ZqDataParser::STR_OUTPUT_OPTION_CSV;
}

QStringList ZqCommandDispatcher::interfaceChoices(const QMap<QString, QMap<QString, QString>> &interfaces)
{
    if (interfaces.isEmpty())
        return {QStringLiteral("No network interface with an IPv4 address is up.")};
    QStringList lines{QStringLiteral("Choose one of these with --nic <address>:")};
    for (auto it = interfaces.cbegin(); it != interfaces.cend(); ++it)
        lines.append(QStringLiteral("  %1  %2").arg(it.value().value(QStringLiteral("name")), it.key()));
    return lines;
}

bool ZqCommandDispatcher::setNetworkInterface()
{
    const QString address = chooseInterface(m_networkManager->getinterfaceList(), m_args.nicIpAddress);
    if (address.isEmpty())
        return false;
    m_networkManager->selectNic(address);
    return m_networkManager->getSelectedNicIp() == address;
}

bool ZqCommandDispatcher::mayStart(const QStringList &runningLabels, const QString &label)
{
    if (runningLabels.size() >= MAX_WORKERS || runningLabels.contains(QStringLiteral("broadcast")))
        return false;
    if (label == QLatin1String("broadcast"))
        return runningLabels.isEmpty();
    return !runningLabels.contains(label);
}

QString ZqCommandDispatcher::targetText(const zq_command_t &command)
{
    QString text;
    if (!command.target.ipAddress.isEmpty())
        text += QStringLiteral(", address: '") + command.target.ipAddress + QStringLiteral("'");
    if (!command.target.serialNumber.isEmpty())
        text += QStringLiteral(", serial: '") + command.target.serialNumber + QStringLiteral("'");
    return text;
}

void ZqCommandDispatcher::hubCommandReceived(QString commandName, bool hasRealtion, QList<zq_command_t> cmds)
{
    {
        QMutexLocker locker(&m_lock);
        for (const zq_command_t &command : cmds) {
            qDebug().noquote() << m_prefix + QStringLiteral("Hub command received: '") + command.commandName
                    + QStringLiteral("'") + targetText(command);
            zq_command_worker_t worker;
            worker.id = commandName;
            worker.hasRelation = hasRealtion;
            worker.command = command;
            m_queuedWorkers.append(worker);
        }
    }
    updateWorkersQueue();
}

void ZqCommandDispatcher::updateWorkersQueue()
{
    QMutexLocker locker(&m_lock);
    for (int i = 0; i < m_queuedWorkers.size();) {
        const QString label = labelOf(m_queuedWorkers.at(i).command);
        if (!mayStart(m_runningWorkers.keys(), label)) {
            ++i;
            continue;
        }
        executeCommand(m_queuedWorkers.takeAt(i));
    }
}

QString ZqCommandDispatcher::labelOf(const zq_command_t &command)
{
    return command.target.ipAddress.isEmpty() ? QStringLiteral("broadcast") : command.target.ipAddress;
}

void ZqCommandDispatcher::executeCommand(const zq_command_worker_t &worker)
{
    const QString label = labelOf(worker.command);
    qDebug().noquote() << m_prefix + QStringLiteral("execute command in seperate thread id: '") + label
            + QStringLiteral("', name: '") + worker.id + QStringLiteral("'");

    auto *executor = new ZqCommandExecutor(label, worker.command);
    connect(executor, &ZqCommandExecutor::finished, this, &ZqCommandDispatcher::commandFinished, Qt::QueuedConnection);
    connect(executor, &ZqCommandExecutor::publish, this, &ZqCommandDispatcher::commandPublish, Qt::QueuedConnection);

    zq_command_worker_t stored = worker;
    auto *thread = new QThread();
    stored.thread = thread;
    m_runningWorkers.insert(label, stored);

    thread->setObjectName(QStringLiteral("command ") + label);
    executor->moveToThread(thread);
    connect(thread, &QThread::started, executor, &ZqCommandExecutor::run);
    // The executor (and with it the command) goes when its thread ends.
    connect(thread, &QThread::finished, executor, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    // A thread that could not be created never runs: nothing would end the process.
    if (thread->isRunning())
        return;
    qCritical().noquote() << QStringLiteral("[ERROR] Command \"%1\" could not be run: its thread could not be "
                                            "started (the process is out of threads or memory).")
                                 .arg(worker.command.commandName);
    m_runningWorkers.remove(label);
    delete executor;
    delete thread;
    if (!m_args.interactive) {
        m_commandExitStatus = ZqCommandAbstract::EXIT_OPERATION_FAILED;
        endProcess(runStatus());
    }
}

void ZqCommandDispatcher::commandPublish(QString id, QString output)
{
    const QByteArray bytes = output.toUtf8() + '\n';
    const size_t written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    if (written != static_cast<size_t>(bytes.size()))
        qWarning() << "Could not write the whole output line";
    std::fflush(stdout);
    if (m_restClient)
        m_restClient->add(id, m_runningWorkers.value(id).hasRelation, output);
}

void ZqCommandDispatcher::commandFinished(QString id, int exitStatus)
{
    QMutexLocker locker(&m_lock);
    if (m_runningWorkers.contains(id)) {
        zq_command_worker_t &worker = m_runningWorkers[id];
        if (m_restClient) {
            QString key = QString::number(QDateTime::currentMSecsSinceEpoch());
            while (m_pendingPublishes.contains(key))
                key += QLatin1Char('+');
            m_pendingPublishes.insert(key, worker.command.commandName);
            m_restClient->publish(id, key);
        }
        if (worker.thread) {
            if (worker.thread->isRunning()) {
                worker.thread->quit();
                worker.thread->wait();
            }
            delete worker.thread;
            worker.thread = nullptr;
        }
        qInfo().noquote() << QString::number(QDateTime::currentMSecsSinceEpoch()) + m_prefix
                + QStringLiteral("Command: '") + worker.command.commandName + QStringLiteral("'")
                + targetText(worker.command) + QStringLiteral(" finished.");
        m_runningWorkers.remove(id);
    }
    if (!m_args.interactive) {
        // With the asset service, the process ends when the publish has ended.
        m_commandExitStatus = exitStatus;
        if (!m_restClient || !m_restClient->isBusy()) {
            m_pendingPublishes.clear();
            endProcess(runStatus());
        }
        return;
    }
    // Hub mode: a finished worker may let queued ones start.
    locker.unlock();
    updateWorkersQueue();
}

void ZqCommandDispatcher::onRestPublishEnd(QString ts)
{
    m_pendingPublishes.remove(ts);
    if (!m_args.interactive && m_pendingPublishes.isEmpty() && m_runningWorkers.isEmpty())
        endProcess(runStatus());
}

void ZqCommandDispatcher::onRestPublishFailed(QString ts)
{
    m_publishFailed = true;
    onRestPublishEnd(ts);
}

int ZqCommandDispatcher::runStatus() const
{
    // A failed command outranks a failed publish of what it printed.
    if (m_commandExitStatus != ZqCommandAbstract::EXIT_OK)
        return m_commandExitStatus;
    return m_publishFailed ? EXIT_PUBLISH_FAILED : ZqCommandAbstract::EXIT_OK;
}

void ZqCommandDispatcher::endProcess(int status)
{
    std::fflush(stdout);
    // Queued, so that it also works before the event loop runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status]() { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}
