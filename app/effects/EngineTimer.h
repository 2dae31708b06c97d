#pragma once

#include <QObject>

// The single-shot timer that paces the effect engine. The engine asks for
// each interval afresh; tests replace it to read the intervals asked for.
class EngineTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~EngineTimer() override = default;

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The interval of the last start.
    virtual int interval() const = 0;

signals:
    void timeout();
};
