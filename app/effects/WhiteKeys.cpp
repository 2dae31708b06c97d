#include "WhiteKeys.h"

#include "Effect.h"

namespace {
struct Key
{
    const char *name;
    quint32 fallback;
    bool signedBits; // a signed text kept as its bit pattern
};

constexpr Key KEYS[WhiteKeys::COUNT] = {
    {"temperature", 255, true}, {"intensity", 50, false}, {"inputType", 0, false},
    {"warm", 127, false},       {"cool", 127, true},
};
} // namespace

void WhiteKeys::append(QDomDocument &doc, QDomElement &element, const QString &suffix, const Values &values)
{
    for (int i = 0; i < COUNT; ++i)
        Effect::appendKey(doc, element, QLatin1String(KEYS[i].name) + suffix, QString::number(*values[i]));
}

void WhiteKeys::read(int index, const QString &text, const Values &values)
{
    const Key &key = KEYS[index];
    *values[index] = key.signedBits ? Effect::readSignedBits(text, key.fallback) : Effect::readUInt(text, key.fallback);
}
