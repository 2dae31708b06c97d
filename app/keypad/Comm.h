#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

// The process-wide wall-keypad client: queues the HTTP requests to the keypad.
//
// For now no request goes out: each call is recorded by name, in call order.
class Comm : public QObject
{
    Q_OBJECT

public:
    static Comm *Instance();

    void getConfig();
    void getStatus();
    void getAmbient();
    void getSupport();
    void sendFactoryReset();

    QStringList recordedCalls() const;
    void clearRecordedCalls();

private:
    Comm();
    void record(const QString &name);

    mutable QMutex m_mutex;
    QStringList m_calls;
};
