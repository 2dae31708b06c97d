#include "EffectRandom.h"

#include <QTime>

#include <cstdlib>

std::function<unsigned()> &EffectRandom::source()
{
    static std::function<unsigned()> s_source;
    return s_source;
}

void EffectRandom::reseed()
{
    const std::function<unsigned()> &s = source();
    std::srand(s ? s() : unsigned(QTime::currentTime().msec()));
}

void EffectRandom::setSeedSource(std::function<unsigned()> source)
{
    EffectRandom::source() = std::move(source);
}

void EffectRandom::resetSeedSource()
{
    source() = nullptr;
}
