#include "KeypadWait.h"

#include "dictionary/TimeScale.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

void KeypadWait::processEventsFor(int ms)
{
    processEventsUntil(ms, [] { return false; });
}

bool KeypadWait::processEventsUntil(int ms, const std::function<bool()> &done)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(TimeScale::scaled(ms));
    while (timer.isActive() && !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}
