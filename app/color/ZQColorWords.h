#pragma once

#include <QtGlobal>

// The colour value's component words: 32-bit unsigned, 0xFFFFFFFF is full
// scale; their 8-bit, 16-bit and fractional forms.
namespace ZQColorWords {

constexpr double kFullScale = 4294967295.0;

inline quint32 word8(int v)
{
    return quint32(v) * 0x01010101u;
}
inline quint32 word16(unsigned v)
{
    return quint32(v) * 65537u;
}

// trunc(f * 4294967295 + 0.5) for f in [0, 1]; values outside saturate.
inline quint32 wordF(double f)
{
    if (!(f > 0.0))
        return 0;
    if (f >= 1.0)
        return 0xFFFFFFFFu;
    return quint32(f * kFullScale + 0.5);
}

inline double fraction(quint32 w)
{
    return w / kFullScale;
}
inline bool inUnit(double v)
{
    return v >= 0.0 && v <= 1.0;
}

} // namespace ZQColorWords
