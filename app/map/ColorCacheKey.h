#pragma once

#include "ZQColor.h"

#include <QHashFunctions>

#include <cstring>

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

// The colour's own hash keeps the low bits of each component only, which
// 16-bit values (multiples of 65537), hues in hundredths of a degree and
// N-channel levels share widely: this adds the whole components of RGB and
// HSV colours and the levels of N-channel ones (0 for other specs).
inline quint64 colorComponentHash(const ZQColor &color)
{
    constexpr quint64 kSpread = 0x9e3779b97f4a7c15ull;
    switch (color.spec()) {
    case ZQColor::Rgb: {
        unsigned r = 0, g = 0, b = 0;
        color.getRgb16(&r, &g, &b);
        return (quint64(r) << 32 ^ quint64(g) << 16 ^ quint64(b)) * kSpread;
    }
    case ZQColor::Hsv: {
        int h = 0;
        unsigned s = 0, v = 0;
        color.getHsv16(&h, &s, &v);
        return (quint64(quint32(h)) << 32 ^ quint64(s) << 16 ^ quint64(v)) * kSpread;
    }
    case ZQColor::NChannel: {
        double levels[ZQColor::MaxChannels + 1];
        color.getNChannelF_fast(levels);
        quint64 h = 0;
        for (double level : levels) {
            quint64 bits;
            std::memcpy(&bits, &level, sizeof bits);
            h = (h ^ bits) * kSpread;
        }
        return h;
    }
    default:
        return 0;
    }
}

// The colour's own hash also keeps its bits in fixed places (the alpha in
// the lowest byte), which crowds a hash table's buckets; it is spread out.
inline size_t qHash(const ColorCacheKey &key, size_t seed = 0) noexcept
{
    quint64 h = quint64(qHash(key.color, 0)) ^ colorComponentHash(key.color);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return size_t(h) ^ seed;
}
