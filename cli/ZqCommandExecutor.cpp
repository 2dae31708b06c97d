/*
 * Drives one command object from creation through its checks and its run to cleanup and the final
 * status. After a successful start, control returns to the event loop and the command's own
 * signals carry on through commandPublish() and end(). The active flag falls at the first end,
 * which blocks later output and a second report; the in-run flag holds back the report of a
 * command that ends inside its own run().
 */
#include "ZqCommandExecutor.h"

#include "ZqCommandAbstract.h"
#include "ZqCommandRegistry.h"

#include <QDebug>

ZqCommandExecutor::ZqCommandExecutor(const QString &id, const zq_command_t &command)
    : m_id(id)
    , m_command(command)
{
}

ZqCommandExecutor::~ZqCommandExecutor() = default;

void ZqCommandExecutor::run()
{
    // Created here, not in the constructor, so that the object belongs to the thread that executes
    // run().
    m_commandObject = ZqCommandRegistry::create(m_command.commandName);
    if (!m_commandObject) {
        qCritical().noquote() << "[ERROR] Unknown command"
                              << QLatin1Char('"') + m_command.commandName + QLatin1Char('"');
        emit finished(m_id, ZqCommandAbstract::EXIT_USAGE);
        return;
    }
    m_commandObject->setCommandArguments(m_command);
    connect(m_commandObject.get(), &ZqCommandAbstract::finished, this, &ZqCommandExecutor::end);
    connect(m_commandObject.get(), &ZqCommandAbstract::publish, this, &ZqCommandExecutor::commandPublish);

    if (!m_commandObject->checkArgumentForms() || !m_commandObject->validate()) {
        // The command has logged its own reason.
        m_active = false;
        disconnect(m_commandObject.get(), nullptr, this, nullptr);
        emit finished(m_id, ZqCommandAbstract::EXIT_REFUSED);
        return;
    }
    // Asked only after validate(), since a command may not know its sockets earlier:
    // firmware-update adds TFTP once validate() has chosen that method.
    if (!m_commandObject->checkSocketsNeeded()) {
        m_active = false;
        disconnect(m_commandObject.get(), nullptr, this, nullptr);
        emit finished(m_id, ZqCommandAbstract::EXIT_OPERATION_FAILED);
        return;
    }
    // A command may end inside run(): its end is reported after run() has
    // returned, with the run's result in the status.
    m_inRun = true;
    const bool started = m_commandObject->run();
    m_inRun = false;
    // Still active means the command goes on and end() will report later; inactive means end()
    // already came during run() and left the report to this place.
    if (started) {
        if (!m_active)
            report();
        return;
    }
    qWarning().noquote() << "Command" << QLatin1Char('"') + m_command.commandName + QLatin1Char('"') << "failed.";
    m_active = false;
    disconnect(m_commandObject.get(), nullptr, this, nullptr);
    // Must precede report(), which reads the exit status.
    m_commandObject->markOperationFailed();
    report();
}

void ZqCommandExecutor::end()
{
    if (!m_active)
        return;
    m_active = false;
    disconnect(m_commandObject.get(), &ZqCommandAbstract::publish, this, &ZqCommandExecutor::commandPublish);
    if (!m_inRun)
        report();
}

void ZqCommandExecutor::report()
{
    m_commandObject->cleanup();
    emit finished(m_id, m_commandObject->exitStatus());
}

void ZqCommandExecutor::commandPublish(QString output)
{
    if (m_active)
        emit publish(m_id, output);
}
