/*
 * Runs the event loop for a scaled time or until a condition holds; the plain wait uses a
 * condition that stays false.
 */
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
    timer.setTimerType(Qt::PreciseTimer); // a coarse timer may end 5 % early
    timer.start(TimeScale::scaled(ms));
    // Each pass blocks until an event comes; the running timer supplies one at the deadline, so
    // the loop ends even when nothing else happens.
    while (timer.isActive() && !done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}
