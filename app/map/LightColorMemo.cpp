#include "LightColorMemo.h"

#include "ZQColorPickerUtils.h"

#include <cstring>
#include <memory>

namespace {

constexpr int kMixMode = 24;

struct MixSlot
{
    bool used = false;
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

struct Tables
{
    MixSlot mix[LightColorMemo::Slots];
    ScreenSlot screen[LightColorMemo::Slots];
    LightColorMemo::Counters counters;
};

Tables& tables()
{
    thread_local std::unique_ptr<Tables> t(new Tables);
    return *t;
}

size_t slotOf(size_t hash)
{
    hash ^= hash >> 17;
    hash *= 0x9E3779B97F4A7C15ull;
    return (hash >> 20) & (LightColorMemo::Slots - 1);
}

size_t weightHash(double weight)
{
    quint64 bits;
    std::memcpy(&bits, &weight, sizeof bits);
    return size_t(bits ^ (bits >> 29));
}

} // namespace

ZQColor LightColorMemo::mix(const ZQColor& top, const ZQColor& bottom, double weight)
{
    // An Invalid colour equals nothing, so it never hits; mix it directly.
    if (!top.isValid() || !bottom.isValid())
        return ZQColor::mix(top, bottom, kMixMode, weight);
    Tables& t = tables();
    const size_t hash = qHash(top, 0) * 31u + qHash(bottom, 0x5bd1e995u) + weightHash(weight);
    MixSlot& slot = t.mix[slotOf(hash)];
    if (slot.used && slot.weight == weight && slot.top == top && slot.bottom == bottom) {
        ++t.counters.mixHits;
        return slot.result;
    }
    ++t.counters.mixMisses;
    slot.result = ZQColor::mix(top, bottom, kMixMode, weight);
    slot.top = top;
    slot.bottom = bottom;
    slot.weight = weight;
    slot.used = true;
    return slot.result;
}

QColor LightColorMemo::screenColor(const ZQColor& color)
{
    if (!color.isValid())
        return ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    Tables& t = tables();
    ScreenSlot& slot = t.screen[slotOf(qHash(color, 0))];
    if (slot.used && slot.color == color) {
        ++t.counters.screenHits;
        return slot.result;
    }
    ++t.counters.screenMisses;
    slot.result = ZQColorPickerLib::ZQColorPickerUtils::getScreenRepresentationColor(color);
    slot.color = color;
    slot.used = true;
    return slot.result;
}

LightColorMemo::Counters LightColorMemo::counters()
{
    return tables().counters;
}

void LightColorMemo::clear()
{
    Tables& t = tables();
    for (MixSlot& slot : t.mix)
        slot.used = false;
    for (ScreenSlot& slot : t.screen)
        slot.used = false;
    t.counters = Counters();
}
