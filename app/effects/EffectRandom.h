#pragma once

#include <QtGlobal>

#include <functional>

// Reseeds the process-wide generator (srand) for the random kinds. The seed
// comes from the millisecond field of the local time unless a test installs
// a fixed source. Also the bounded draws the sparkle kinds share.
class EffectRandom
{
public:
    static void reseed();
    static void setSeedSource(std::function<unsigned()> source);
    static void resetSeedSource();

    // rand() modulo span; a span below 1 counts as 1.
    static qint64 below(qint64 span);
    // Span of the first burst delay: 1000 / density, at least 1 (a density
    // of 0 counts as 1).
    static qint64 firstBurstSpan(quint32 density);
    // Span of the later burst delays: 1000 / cycle time in seconds, at least
    // 1; a cycle time of 0, negative, above 1000 s or not a number gives 1.
    static qint64 burstSpan(double cycleSeconds);
    // How many of the n drawn places a burst visits on `count` places: past
    // a few draws per place nearly every place is lit anyway, so huge
    // densities cost no more than that.
    static qint64 burstDraws(qint64 n, int count);

private:
    static std::function<unsigned()> &source();
};
