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
    if (m_commandObject->run())
        return;
    qWarning().noquote() << "Command" << QLatin1Char('"') + m_command.commandName + QLatin1Char('"') << "failed.";
    if (!m_active)
        return; // the command has already ended inside run()
    m_active = false;
    disconnect(m_commandObject.get(), nullptr, this, nullptr);
    m_commandObject->markOperationFailed();
    m_commandObject->cleanup();
    emit finished(m_id, m_commandObject->exitStatus());
}

void ZqCommandExecutor::end()
{
    if (!m_active)
        return;
    m_active = false;
    disconnect(m_commandObject.get(), &ZqCommandAbstract::publish, this, &ZqCommandExecutor::commandPublish);
    m_commandObject->cleanup();
    emit finished(m_id, m_commandObject->exitStatus());
}

void ZqCommandExecutor::commandPublish(QString output)
{
    if (m_active)
        emit publish(m_id, output);
}
