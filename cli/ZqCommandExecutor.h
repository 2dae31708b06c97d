#pragma once

#include "ZqTypes.h"

#include <QObject>
#include <QString>

#include <memory>

class ZqCommandAbstract;

// Runs one command in the worker thread it was moved to: creates the command
// from its word, validates and runs it, forwards its output lines and
// reports its end with the exit status of the run.
class ZqCommandExecutor : public QObject
{
    Q_OBJECT

public:
    ZqCommandExecutor(const QString &id, const zq_command_t &command);
    ~ZqCommandExecutor() override;

signals:
    void publish(QString id, QString output);
    void finished(QString id, int exitStatus);

public slots:
    void run();
    void end();
    void commandPublish(QString output);

private:
    // Cleans the command up and reports its end with its exit status.
    void report();

    QString m_id;
    zq_command_t m_command;
    std::unique_ptr<ZqCommandAbstract> m_commandObject;
    bool m_active = true;
    bool m_inRun = false;
};
