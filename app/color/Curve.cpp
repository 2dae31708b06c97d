/*
 * Builds the 16-bit and 8-bit lookup tables of a dimming curve from 256 points and applies them to
 * levels. Construction runs createLut, which fills both tables or, without points, leaves them
 * null, and applyCurve then only narrows the value. createReverseCurve inverts the 8-bit table, so
 * it does nothing until that table exists.
 */
#include "Curve.h"

Curve::Curve()
    : Curve(nullptr)
{
}

Curve::Curve(const unsigned short *points)
    : m_table8(nullptr)
    , m_reverse8(nullptr)
    , m_table16(nullptr)
    , m_points(points)
{
    // Inside a constructor this runs Curve's own createLut, not an override.
    createLut();
}

Curve::~Curve()
{
    delete[] m_table8;
    delete[] m_reverse8;
    delete[] m_table16;
}

void Curve::applyCurve(int value, unsigned char *out) const
{
    *out = m_table8 ? m_table8[value & 0xFF] : static_cast<unsigned char>(value);
}

void Curve::applyCurve(int value, unsigned short *out) const
{
    *out = m_table16 ? m_table16[value & 0xFFFF] : static_cast<unsigned short>(value);
}

void Curve::createReverseCurve()
{
    if (!m_table8)
        return;
    if (!m_reverse8)
        m_reverse8 = new unsigned char[256]();
    // When several inputs share an output level, the highest input wins.
    for (int i = 0; i < 256; ++i)
        m_reverse8[m_table8[i]] = static_cast<unsigned char>(i);
}

void Curve::createLut()
{
    if (m_points)
        createLutFromPoints(m_points);
}

void Curve::createLutFromPoints(const unsigned short *points)
{
    if (m_table16)
        return;
    m_table16 = new unsigned short[65536];
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            const int k = 256 * i + j;
            if (i == 255) {
                m_table16[k] = points[255];
            } else {
                const double step = double(points[i + 1]) - double(points[i]);
                m_table16[k] = static_cast<unsigned short>(points[i] + step * (j * 0.00390625));
            }
        }
    }
    m_table8 = new unsigned char[256];
    for (int i = 0; i < 256; ++i) {
        // Rounds to the nearest 8-bit level: 0x1280 gives 0x13, while 0xFF80 stays at 255 instead
        // of wrapping to 0.
        int high = points[i] >> 8;
        if ((points[i] & 0x80) && high < 255)
            ++high;
        m_table8[i] = static_cast<unsigned char>(high);
    }
}
