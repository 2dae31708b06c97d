#pragma once

#include <functional>

// Reseeds the process-wide generator (srand) for the random kinds. The seed
// comes from the millisecond field of the local time unless a test installs
// a fixed source.
class EffectRandom
{
public:
    static void reseed();
    static void setSeedSource(std::function<unsigned()> source);
    static void resetSeedSource();

private:
    static std::function<unsigned()> &source();
};
