#include "EffectRandom.h"

#include <QTime>

#include <algorithm>
#include <cmath>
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

qint64 EffectRandom::below(qint64 span)
{
    return qint64(std::rand()) % std::max<qint64>(1, span);
}

qint64 EffectRandom::firstBurstSpan(quint32 density)
{
    return std::max<qint64>(1, 1000 / qint64(std::max<quint32>(density, 1)));
}

qint64 EffectRandom::burstSpan(double cycleSeconds)
{
    const double span = 1000.0 / cycleSeconds;
    if (!std::isfinite(span) || span < 1.0)
        return 1;
    if (span >= 2147483647.0)
        return 2147483647;
    return qint64(span);
}

qint64 EffectRandom::burstDraws(qint64 n, int count)
{
    return std::min<qint64>(n, qint64(count) * 8 + 64);
}
