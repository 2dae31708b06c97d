#pragma once

#include "ZQColor.h"

#include <QHashFunctions>

// Key of the lights' converted-colour cache: a colour and every light
// setting the conversion depends on.
struct ColorCacheKey
{
    ZQColor color;
    bool tintlockEnabled = false;
    int rawChannelCount = 3;
    int bytesPerChannel = 1;
    int dimmingCurve = 0;
    int profileId = 0;
    int inputMode = 0;
    bool duplication = false;
    int ledChemistry = 0;
    bool tintlock3 = false; // which converter made the run

    bool operator==(const ColorCacheKey &other) const
    {
        return color == other.color && tintlockEnabled == other.tintlockEnabled
            && rawChannelCount == other.rawChannelCount && bytesPerChannel == other.bytesPerChannel
            && dimmingCurve == other.dimmingCurve && profileId == other.profileId && inputMode == other.inputMode
            && duplication == other.duplication && ledChemistry == other.ledChemistry && tintlock3 == other.tintlock3;
    }
};

// The colour's own hash keeps its bits in fixed places (the alpha in the
// lowest byte), which crowds a hash table's buckets; it is spread out first.
inline size_t qHash(const ColorCacheKey &key, size_t seed = 0) noexcept
{
    quint64 h = quint64(qHash(key.color, 0));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return size_t(h) ^ seed;
}
