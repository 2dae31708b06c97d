#include "Comm.h"

#include <QMutexLocker>

Comm *Comm::Instance()
{
    static Comm *instance = new Comm;
    return instance;
}

Comm::Comm() = default;

void Comm::getConfig()
{
    record(QStringLiteral("getConfig"));
}

void Comm::getStatus()
{
    record(QStringLiteral("getStatus"));
}

void Comm::getAmbient()
{
    record(QStringLiteral("getAmbient"));
}

void Comm::getSupport()
{
    record(QStringLiteral("getSupport"));
}

void Comm::sendFactoryReset()
{
    record(QStringLiteral("sendFactoryReset"));
}

QStringList Comm::recordedCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void Comm::clearRecordedCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

void Comm::record(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_calls.append(name);
}
