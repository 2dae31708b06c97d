#pragma once

#include <QDateTime>

#include <functional>

// The wall clock of the effects: the engine's tick times, the effects'
// construction origin and the fallback origin of a restart. Tests install a
// source of synthetic times; the default is the current date-time.
class EffectClock
{
public:
    static QDateTime now();
    static void setSource(std::function<QDateTime()> source);
    static void resetSource();

private:
    static std::function<QDateTime()> &source();
};
