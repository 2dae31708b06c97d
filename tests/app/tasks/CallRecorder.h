#pragma once

// The requests a component was asked for, as a test sees them: install with
// NetworkActivity::setRequestRecorder or MapBuilder::setRequestRecorder.

#include "RequestRecorder.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QString>
#include <QVariantList>

class CallRecorder : public RequestRecorder
{
public:
    using Call = QPair<QString, QVariantList>;

    void request(const QString &name, const QVariantList &arguments) override
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({name, arguments});
    }
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
};
