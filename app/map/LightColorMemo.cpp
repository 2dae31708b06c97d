#include "LightColorMemo.h"

#include "ColorCacheKey.h"
#include "ZQColorPickerUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kMixMode = 24;

struct MixSlot
{
    bool used = false;
    size_t hash = 0;
    double weight = 0;
    ZQColor top;
    ZQColor bottom;
    ZQColor result;
};

struct ScreenSlot
{
    bool used = false;
    ZQColor color;
    QColor result;
};

struct ScreenMixSlot
{
    bool used = false;
    double weight = 0;
    QColor color;
    QColor current;
    QColor result;
};

struct Tables
{
    MixSlot mix[LightColorMemo::Slots];
    ScreenSlot screen[LightColorMemo::Slots];
    ScreenMixSlot screenMix[LightColorMemo::Slots];
    const MixSlot *lastMix = nullptr; // the slot the last mix came from
};

Tables &tables()
{
    thread_local std::unique_ptr<Tables> t(new Tables);
    return *t;
}

// The colour's own hash with its spec and profile and the whole components
// (see ColorCacheKey); slotOf spreads the bits.
size_t colourHash(const ZQColor &color)
{
    return (qHash(color, 0) ^ (size_t(color.spec()) << 40) ^ (size_t(quint32(color.getTintlockProfileId())) << 44))
        ^ size_t(colorComponentHash(color));
}

size_t slotOf(size_t hash)
{
    quint64 h = hash;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return size_t(h) & (LightColorMemo::Slots - 1);
}

size_t weightHash(double weight)
{
    quint64 bits;
    std::memcpy(&bits, &weight, sizeof bits);
    return size_t(bits ^ (bits >> 29));
}

} // namespace

ZQColor LightColorMemo::mix(const ZQColor &top, const ZQColor &bottom, double weight)
{
    // An Invalid colour equals nothing, so it never hits; mix it directly.
    if (!top.isValid() || !bottom.isValid())
        return ZQColor::mix(top, bottom, kMixMode, weight);
    Tables &t = tables();
    // Lights side by side mostly get the same colour over the same black:
    // the last slot is tried before any hashing.
    if (const MixSlot *last = t.lastMix) {
        if (last->used && last->weight == weight && last->top == top && last->bottom == bottom)
            return last->result;
    }
    const size_t hash = colourHash(top) * 31u + colourHash(bottom) * 0x5bd1e995u + weightHash(weight);
    // Four ways a set, the newest first: colours whose hashes meet do
    // not push each other out.
    constexpr size_t kWays = 4;
    MixSlot *set = &t.mix[slotOf(hash) & ~(kWays - 1)];
    for (size_t way = 0; way < kWays; ++way) {
        const MixSlot &slot = set[way];
        if (slot.used && slot.hash == hash && slot.weight == weight && slot.top == top && slot.bottom == bottom) {
            t.lastMix = &slot;
            return slot.result;
        }
    }
    std::copy_backward(set, set + kWays - 1, set + kWays);
    MixSlot &slot = set[0];
    slot.hash = hash;
    slot.result = ZQColor::mix(top, bottom, kMixMode, weight);
    slot.top = top;
    slot.bottom = bottom;
    slot.weight = weight;
    slot.used = true;
    t.lastMix = &slot;
    return slot.result;
}

QColor LightColorMemo::screenColor(const ZQColor &color)
{
    if (!color.isValid())
        return ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    Tables &t = tables();
    ScreenSlot &slot = t.screen[slotOf(colourHash(color))];
    if (slot.used && slot.color == color)
        return slot.result;
    slot.result = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    slot.color = color;
    slot.used = true;
    return slot.result;
}

namespace {

size_t qcolorHash(const QColor &color)
{
    const QRgba64 c = color.rgba64();
    return size_t(c.red()) << 48 ^ size_t(c.green()) << 32 ^ size_t(c.blue()) << 16 ^ size_t(c.alpha())
        ^ size_t(color.spec()) << 60;
}

} // namespace

QColor LightColorMemo::screenMix(const QColor &color, const QColor &current, double weight)
{
    if (!color.isValid() || !current.isValid())
        return screenColor(mix(ZQColor(color), ZQColor(current), weight));
    Tables &t = tables();
    const size_t hash = qcolorHash(color) * 31u + qcolorHash(current) * 0x5bd1e995u + weightHash(weight);
    ScreenMixSlot &slot = t.screenMix[slotOf(hash)];
    if (slot.used && slot.weight == weight && slot.color == color && slot.current == current)
        return slot.result;
    slot.result = screenColor(mix(ZQColor(color), ZQColor(current), weight));
    slot.color = color;
    slot.current = current;
    slot.weight = weight;
    slot.used = true;
    return slot.result;
}

LightColorMemo::Held LightColorMemo::held()
{
    const Tables &t = tables();
    Held held;
    for (const MixSlot &slot : t.mix)
        held.mix += slot.used;
    for (const ScreenSlot &slot : t.screen)
        held.screen += slot.used;
    for (const ScreenMixSlot &slot : t.screenMix)
        held.screenMix += slot.used;
    return held;
}

void LightColorMemo::clear()
{
    Tables &t = tables();
    for (MixSlot &slot : t.mix)
        slot.used = false;
    for (ScreenSlot &slot : t.screen)
        slot.used = false;
    for (ScreenMixSlot &slot : t.screenMix)
        slot.used = false;
    t.lastMix = nullptr;
}
