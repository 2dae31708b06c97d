#pragma once

// A dimming curve; without tables it is the linear curve.
class Curve
{
public:
    Curve();
    virtual ~Curve();

    void applyCurve(int value, unsigned char *out) const;
    void applyCurve(int value, unsigned short *out) const;
    void createReverseCurve();
    virtual void createLut();

    const unsigned char *table8() const { return m_table8; }
    const unsigned char *reverseTable() const { return m_reverse8; }
    const unsigned short *table16() const { return m_table16; }

protected:
    // A curve of a 256-point table of 16-bit output levels, built at once.
    explicit Curve(const unsigned short *points);

    // Builds both tables from a 256-point table of 16-bit output levels.
    void createLutFromPoints(const unsigned short *points);

    unsigned char *m_table8;
    unsigned char *m_reverse8;
    unsigned short *m_table16;

private:
    const unsigned short *m_points;

    Curve(const Curve &) = delete;
    Curve &operator=(const Curve &) = delete;
};
