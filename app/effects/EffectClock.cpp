#include "EffectClock.h"

std::function<QDateTime()> &EffectClock::source()
{
    static std::function<QDateTime()> s_source;
    return s_source;
}

QDateTime EffectClock::now()
{
    const std::function<QDateTime()> &s = source();
    return s ? s() : QDateTime::currentDateTime();
}

void EffectClock::setSource(std::function<QDateTime()> source)
{
    EffectClock::source() = std::move(source);
}

void EffectClock::resetSource()
{
    source() = nullptr;
}
