/*
 * Keeps a colour in the model it was given: RGB, HSV and N-channel levels as 32-bit words, Yxy as
 * three doubles, with alpha as a word beside them. m_spec tells which member of m_components is in
 * use, so a change of model first reads what it still needs, then clears, then writes. A value
 * that fails its range check makes a setter call invalidate(), while a factory returns its new
 * colour unfilled. Getters narrow the words to the precision asked for, and mixing and alpha
 * scaling work on fractions and go back through the same setters.
 */
#include "ZQColor.h"

#include "ColorUtils.h"
#include "ZQColorWords.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>

// The colour value in each colour model, and blending and mixing.

using namespace ZQColorWords;

// ---------------------------------------------------------------------------
// RGB model

void ZQColor::setRgb8(int r, int g, int b, int a, ColorUtils::TintlockProfileID profile)
{
    // The cast to unsigned folds both ends of the range into one test: -1 becomes 4294967295 and
    // fails just as 256 does.
    if (unsigned(r) > 255 || unsigned(g) > 255 || unsigned(b) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::setRgb8: RGB parameters out of range");
        invalidate();
        return;
    }
    storeRgbWords(word8(r), word8(g), word8(b), word8(a));
    // Set after storeRgbWords, which is not relied on to keep the profile: setRgbComponent saves
    // and restores it around the same call.
    m_profileId = profile;
}

void ZQColor::setRgb16(unsigned r, unsigned g, unsigned b, unsigned a, ColorUtils::TintlockProfileID profile)
{
    if (r > 65535 || g > 65535 || b > 65535 || a > 65535) {
        qWarning("ZQColor::setRgb16: RGB parameters out of range");
        invalidate();
        return;
    }
    storeRgbWords(word16(r), word16(g), word16(b), word16(a));
    m_profileId = profile;
}

void ZQColor::setRgb16(const unsigned *rgb, ColorUtils::TintlockProfileID profile)
{
    // A null array leaves the colour as it was instead of invalidating it. Otherwise three entries
    // are read, in the order red, green, blue, and alpha is set to its 16-bit maximum.
    if (!rgb)
        return;
    setRgb16(rgb[0], rgb[1], rgb[2], 65535, profile);
}

void ZQColor::setRgbF(double r, double g, double b, double a, ColorUtils::TintlockProfileID profile)
{
    if (!inUnit(r) || !inUnit(g) || !inUnit(b) || !inUnit(a)) {
        qWarning("ZQColor::setRgbF: RGB parameters out of range");
        invalidate();
        return;
    }
    storeRgbWords(wordF(r), wordF(g), wordF(b), wordF(a));
    m_profileId = profile;
}

void ZQColor::setQColor(const QColor &color)
{
    // These QColor accessors return 0 to 255, so a QColor is taken at 8 bits per component even
    // though it can hold 16.
    setRgb8(color.red(), color.green(), color.blue(), color.alpha(), ColorUtils::TintlockProfileID(0));
}

ZQColor ZQColor::fromRgb(unsigned int argb)
{
    ZQColor c;
    // The top byte is ignored: 0x80FF0000 gives an opaque red here, where fromRgba gives the same
    // red with alpha 0x80, or 128 of 255.
    c.storeRgbWords(word8((argb >> 16) & 0xFF), word8((argb >> 8) & 0xFF), word8(argb & 0xFF), 0xFFFFFFFFu);
    return c;
}

ZQColor ZQColor::fromRgba(unsigned int argb)
{
    ZQColor c;
    c.storeRgbWords(word8((argb >> 16) & 0xFF), word8((argb >> 8) & 0xFF), word8(argb & 0xFF), word8(argb >> 24));
    return c;
}

ZQColor ZQColor::fromRgb8(int r, int g, int b, int a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    // No invalidate() is needed on failure, as it is in setRgb8: nothing has been stored in the
    // new colour yet, so it is returned as constructed.
    if (unsigned(r) > 255 || unsigned(g) > 255 || unsigned(b) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::fromRgb: RGB parameters out of range");
        return c;
    }
    c.storeRgbWords(word8(r), word8(g), word8(b), word8(a));
    c.m_profileId = profile;
    return c;
}

ZQColor ZQColor::fromRgb16(unsigned r, unsigned g, unsigned b, unsigned a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    if (r > 65535 || g > 65535 || b > 65535 || a > 65535) {
        qWarning("ZQColor::fromRgb16: RGB parameters out of range");
        return c;
    }
    c.storeRgbWords(word16(r), word16(g), word16(b), word16(a));
    c.m_profileId = profile;
    return c;
}

ZQColor ZQColor::fromRgbF(double r, double g, double b, double a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    if (!inUnit(r) || !inUnit(g) || !inUnit(b) || !inUnit(a)) {
        qWarning("ZQColor::fromRgbF: RGB parameters out of range");
        return c;
    }
    c.storeRgbWords(wordF(r), wordF(g), wordF(b), wordF(a));
    c.m_profileId = profile;
    return c;
}

void ZQColor::getRgb16(unsigned *r, unsigned *g, unsigned *b, unsigned *a) const
{
    // The three colour pointers are needed together: if one is null, nothing is written, alpha
    // included. The alpha pointer alone may be null.
    if (!r || !g || !b)
        return;
    const RgbComponents c = rgbWords();
    *r = c.red >> 16;
    *g = c.green >> 16;
    *b = c.blue >> 16;
    if (a)
        *a = m_alpha >> 16;
}

void ZQColor::getRgbF(double *r, double *g, double *b, double *a) const
{
    if (!r || !g || !b)
        return;
    const RgbComponents c = rgbWords();
    *r = fraction(c.red);
    *g = fraction(c.green);
    *b = fraction(c.blue);
    if (a)
        *a = fraction(m_alpha);
}

namespace {
// A word re-stored at 8-bit, 16-bit or full precision.
inline quint32 atPrecision(quint32 w, int bits)
{
    // Keeping only the top bits and storing them again makes a converted word equal to what the
    // 8-bit setter would store for that level: 0x80FFFFFF is re-stored as level 0x80.
    if (bits == 8)
        return word8(int(w >> 24));
    if (bits == 16)
        return word16(w >> 16);
    // The floating-point setters pass 32, which lands here and keeps the converted word whole.
    return w;
}
} // namespace

// An RGB colour keeps its other words; any other colour becomes RGB from its
// conversion, components and alpha re-stored at the setter's precision.
void ZQColor::setRgbComponent(int index, quint32 word, int bits)
{
    // Only one word changes, so alpha, profile and tint lock stay as they are. The index must be
    // 0, 1 or 2, for red, green and blue in that order.
    if (m_spec == Rgb) {
        m_components.words[index] = word;
        return;
    }
    // Conversion, alpha, profile and tint lock are all read before storeRgbWords replaces the
    // state they come from. The last two are put back afterwards, since storing takes neither as a
    // parameter.
    const RgbComponents c = rgbWords();
    quint32 words[3] = {atPrecision(c.red, bits), atPrecision(c.green, bits), atPrecision(c.blue, bits)};
    // Written over the converted word after narrowing, so the caller's component is stored exactly
    // as passed.
    words[index] = word;
    const quint32 alpha = atPrecision(m_alpha, bits);
    const auto profile = m_profileId;
    const bool tintLock = m_tintLockEnabled;
    storeRgbWords(words[0], words[1], words[2], alpha);
    m_profileId = profile;
    m_tintLockEnabled = tintLock;
}

void ZQColor::setRed8(int red)
{
    // A value out of range invalidates the whole colour rather than being ignored, and no warning
    // is logged here. The other single-component RGB setters behave the same way.
    unsigned(red) <= 255 ? setRgbComponent(0, word8(red), 8) : invalidate();
}
void ZQColor::setGreen8(int green)
{
    unsigned(green) <= 255 ? setRgbComponent(1, word8(green), 8) : invalidate();
}
void ZQColor::setBlue8(int blue)
{
    unsigned(blue) <= 255 ? setRgbComponent(2, word8(blue), 8) : invalidate();
}
void ZQColor::setRed16(unsigned red)
{
    red <= 65535 ? setRgbComponent(0, word16(red), 16) : invalidate();
}
void ZQColor::setGreen16(unsigned green)
{
    green <= 65535 ? setRgbComponent(1, word16(green), 16) : invalidate();
}
void ZQColor::setBlue16(unsigned blue)
{
    blue <= 65535 ? setRgbComponent(2, word16(blue), 16) : invalidate();
}
void ZQColor::setRedF(double red)
{
    inUnit(red) ? setRgbComponent(0, wordF(red), 32) : invalidate();
}
void ZQColor::setGreenF(double green)
{
    inUnit(green) ? setRgbComponent(1, wordF(green), 32) : invalidate();
}
void ZQColor::setBlueF(double blue)
{
    inUnit(blue) ? setRgbComponent(2, wordF(blue), 32) : invalidate();
}

// ---------------------------------------------------------------------------
// HSV model

void ZQColor::setHsv8(int h, int s, int v, int a, ColorUtils::TintlockProfileID profile)
{
    // Hue is in whole degrees. 360 is accepted as another name for 0, but a negative hue is
    // refused, while setHsv16 takes -1.
    if (h < 0 || h > 360 || unsigned(s) > 255 || unsigned(v) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::setHsv8: HSV parameters out of range");
        invalidate();
        return;
    }
    clearComponents();
    // Written after the clear, so that clearing cannot undo it.
    m_channelConfiguration = ColorUtils::RGB;
    // Hue is kept in hundredths of a degree: 120 becomes 12000, and 360 wraps to 0.
    storeHsvWords((h % 360) * 100, word8(s), word8(v), word8(a), profile);
}

void ZQColor::setHsv16(int h, unsigned s, unsigned v, unsigned a, ColorUtils::TintlockProfileID profile)
{
    // A hue below -1 is refused like any other out-of-range value.
    if (h < -1 || h > 65535 || s > 65535 || v > 65535 || a > 65535) {
        qWarning("ZQColor::setHsv16: HSV parameters out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_channelConfiguration = ColorUtils::RGB;
    // -1 is a marker rather than an angle and must bypass the scaling, or it would become -100.
    // Other hues wrap: 725 becomes 5 degrees and is stored as 500.
    storeHsvWords(h == -1 ? -1 : (h % 360) * 100, word16(s), word16(v), word16(a), profile);
}

void ZQColor::setHsvF(double h, double s, double v, double a, ColorUtils::TintlockProfileID profile)
{
    // The marker -1.0 is compared exactly and is the one hue let through outside the unit range;
    // -0.5 is refused.
    if ((!inUnit(h) && h != -1.0) || !inUnit(s) || !inUnit(v) || !inUnit(a)) {
        qWarning("ZQColor::setHsvF: HSV parameters out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_channelConfiguration = ColorUtils::RGB;
    // A full turn is 36000 steps, and the added 0.5 rounds to the nearest one: 0.3333 gives
    // 11998.8, then 11999.3, cut to 11999.
    storeHsvWords(h == -1.0 ? -1 : qint32(h * 36000.0 + 0.5), wordF(s), wordF(v), wordF(a), profile);
}

ZQColor ZQColor::fromHsv8(int h, int s, int v, int a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    // Narrower at the top than setHsv8: 360 is refused instead of wrapping, so the hue can be
    // scaled below without a remainder.
    if (h < -1 || h > 359 || unsigned(s) > 255 || unsigned(v) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::fromHsv: HSV parameters out of range");
        return c;
    }
    c.storeHsvWords(h == -1 ? -1 : h * 100, word8(s), word8(v), word8(a), profile);
    return c;
}

ZQColor ZQColor::fromHsv16(int h, unsigned s, unsigned v, unsigned a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    if (h < -1 || h > 359 || s > 65535 || v > 65535 || a > 65535) {
        qWarning("ZQColor::fromHsv: HSV parameters out of range");
        return c;
    }
    c.storeHsvWords(h == -1 ? -1 : h * 100, word16(s), word16(v), word16(a), profile);
    return c;
}

ZQColor ZQColor::fromHsvF(double h, double s, double v, double a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    if ((!inUnit(h) && h != -1.0) || !inUnit(s) || !inUnit(v) || !inUnit(a)) {
        qWarning("ZQColor::fromHsvF: HSV parameters out of range");
        return c;
    }
    c.storeHsvWords(h == -1.0 ? -1 : qint32(h * 36000.0 + 0.5), wordF(s), wordF(v), wordF(a), profile);
    return c;
}

void ZQColor::getHsv16(int *h, unsigned *s, unsigned *v, unsigned *a) const
{
    if (!h || !s || !v)
        return;
    // Stored hundredths are cut to whole degrees, so 12399 reads as 123. Any negative stored hue
    // reads as -1.
    const HsvComponents c = hsvWords();
    *h = c.hue < 0 ? -1 : c.hue / 100;
    *s = c.saturation >> 16;
    *v = c.value >> 16;
    if (a)
        *a = m_alpha >> 16;
}

void ZQColor::getHsvF(double *h, double *s, double *v, double *a) const
{
    if (!h || !s || !v)
        return;
    // Dividing by 36000 undoes the scaling of setHsvF: a stored 18000 reads as 0.5.
    const HsvComponents c = hsvWords();
    *h = c.hue < 0 ? -1.0 : c.hue / 36000.0;
    *s = fraction(c.saturation);
    *v = fraction(c.value);
    if (a)
        *a = fraction(m_alpha);
}

// ---------------------------------------------------------------------------
// Yxy model

void ZQColor::setYxy8(double Y, double x, double y, int a, ColorUtils::TintlockProfileID profile)
{
    // An alpha outside 0 to 255 is refused like setAlpha8 refuses it.
    if (unsigned(a) > 255) {
        qWarning("ZQColor::setAlpha8: alpha parameter out of range");
        invalidate();
        return;
    }
    // Only alpha has been checked. Y, x and y are stored as given, so a caller that needs them
    // within 0 to 1 must test them first, as scaleByAlpha does.
    clearComponents();
    m_spec = Yxy;
    m_profileId = profile;
    m_alpha = word8(a);
    m_components.yxy.Y = Y;
    m_components.yxy.x = x;
    m_components.yxy.y = y;
}

void ZQColor::setYxy16(double Y, double x, double y, unsigned a, ColorUtils::TintlockProfileID profile)
{
    if (a > 65535) {
        qWarning("ZQColor::setAlpha16: value out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_spec = Yxy;
    m_profileId = profile;
    m_alpha = word16(a);
    m_components.yxy.Y = Y;
    m_components.yxy.x = x;
    m_components.yxy.y = y;
}

void ZQColor::setYxyF(double Y, double x, double y, double a, ColorUtils::TintlockProfileID profile)
{
    if (!inUnit(a)) {
        // Any alpha that fails inUnit is refused, but the warning depends on its 16-bit value:
        // -0.00001 gives -0.65535, which is cut to zero and refused silently, while 1.5 gives
        // 98302 and warns. The negated test also makes a NaN warn.
        const double a16 = std::trunc(a * 65535.0);
        if (!(a16 >= 0.0 && a16 <= 65535.0))
            qWarning("ZQColor::setAlpha16: value out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_spec = Yxy;
    m_profileId = profile;
    m_alpha = wordF(a);
    m_components.yxy.Y = Y;
    m_components.yxy.x = x;
    m_components.yxy.y = y;
}

ZQColor ZQColor::fromxyY(double x, double y, double Y, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
    // Unlike the Yxy setters, this checks all three values, and it takes Y last where they take it
    // first. Alpha keeps the value the constructor gave it.
    if (!inUnit(x) || !inUnit(y) || !inUnit(Y)) {
        qWarning("ZQColor::fromxyY: xyY parameters out of range");
        return c;
    }
    c.m_spec = Yxy;
    c.m_profileId = profile;
    c.m_components.yxy.Y = Y;
    c.m_components.yxy.x = x;
    c.m_components.yxy.y = y;
    return c;
}

void ZQColor::getYxy16(double *Y, double *x, double *y, unsigned *a) const
{
    if (!Y || !x || !y)
        return;
    // An Invalid colour shares the Yxy path, so it yields its raw components and is not sent to
    // the conversion.
    if (m_spec == Invalid || m_spec == Yxy) {
        *Y = m_components.yxy.Y;
        *x = m_components.yxy.x;
        *y = m_components.yxy.y;
    } else {
        double yxy[3];
        ColorUtils::convertZQColorToYxy(*this, yxy);
        *Y = yxy[0];
        *x = yxy[1];
        *y = yxy[2];
    }
    // Alpha is held outside m_components, so it is read the same way whichever branch ran.
    if (a)
        *a = m_alpha >> 16;
}

void ZQColor::getYxy8(double *Y, double *x, double *y, int *a) const
{
    if (!Y || !x || !y)
        return;
    // Called without an alpha pointer, because alpha is narrowed to 8 bits here instead of 16.
    getYxy16(Y, x, y);
    if (a)
        *a = int(m_alpha >> 24);
}

void ZQColor::getYxyF(double *Y, double *x, double *y, double *a) const
{
    if (!Y || !x || !y)
        return;
    getYxy16(Y, x, y);
    if (a)
        *a = fraction(m_alpha);
}

double ZQColor::getY() const
{
    // These need no initial values: getYxy16 writes all three whenever none of the three pointers
    // is null.
    double Y, x, y;
    getYxy16(&Y, &x, &y);
    return Y;
}

double ZQColor::getx() const
{
    double Y, x, y;
    getYxy16(&Y, &x, &y);
    return x;
}

double ZQColor::gety() const
{
    double Y, x, y;
    getYxy16(&Y, &x, &y);
    return y;
}

// A Yxy colour keeps its other values; any other colour becomes Yxy from its
// conversion, with its alpha re-stored at 16-bit precision.
void ZQColor::setYxyComponent(int index, double value)
{
    if (!inUnit(value)) {
        invalidate();
        return;
    }
    if (m_spec != Yxy) {
        double Y, x, y;
        getYxy16(&Y, &x, &y);
        // Both the conversion above and this alpha must be taken before clearComponents. A colour
        // that is already Yxy skips this block and keeps its full alpha word.
        const quint32 alpha = word16(m_alpha >> 16);
        clearComponents();
        m_spec = Yxy;
        m_alpha = alpha;
        m_components.yxy.Y = Y;
        m_components.yxy.x = x;
        m_components.yxy.y = y;
    }
    // The order of this table gives index its meaning: 0 is Y, 1 is x and 2 is y, as setY, setx
    // and sety pass it.
    double *values[3] = {&m_components.yxy.Y, &m_components.yxy.x, &m_components.yxy.y};
    *values[index] = value;
}

void ZQColor::setY(double Y)
{
    setYxyComponent(0, Y);
}
void ZQColor::setx(double x)
{
    setYxyComponent(1, x);
}
void ZQColor::sety(double y)
{
    setYxyComponent(2, y);
}

// ---------------------------------------------------------------------------
// N-channel model

void ZQColor::storeNChannel(quint32 alpha, const quint32 *channels, int count,
                            ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile,
                            bool tintLockEnabled)
{
    // The render hint survives only a change of levels of an N-channel colour.
    const quint32 renderType = m_spec == NChannel ? m_components.nch.renderType : 0;
    // The render type had to be read before this line. The channel words come from the caller's
    // array and not from m_components, so clearing does not destroy the input.
    clearComponents();
    m_spec = NChannel;
    m_alpha = alpha;
    m_components.nch.channelCount = quint32(count);
    m_components.nch.renderType = renderType;
    // There is no bounds check here: storeNChannelF, setNChannel8 and setNChannel16 limit count to
    // MaxChannels first, and a new caller must do the same. A count of 0 stores a colour that has
    // alpha alone.
    for (int i = 0; i < count; ++i)
        m_components.nch.channels[i] = channels[i];
    m_channelConfiguration = configuration;
    m_profileId = profile;
    m_tintLockEnabled = tintLockEnabled;
}

// levels[0] is the alpha, levels[1..count-1] the channels, all fractions.
void ZQColor::storeNChannelF(const double *levels, int count, ColorUtils::ChannelConfiguration configuration,
                             ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    // count includes the alpha, so MaxChannels + 1 is the most that fits the words array. Refusing
    // 0 first keeps the read of levels[0] within the input.
    if (count < 1 || count > MaxChannels + 1) {
        qWarning("ZQColor::setNChannelF: channel count out of range");
        invalidate();
        return;
    }
    if (!inUnit(levels[0])) {
        invalidate();
        return;
    }
    // Channels are gathered here before anything is stored, so a bad level in the middle of the
    // list cannot leave a half-written colour.
    quint32 words[MaxChannels];
    for (int i = 1; i < count; ++i) {
        if (!inUnit(levels[i])) {
            qWarning("ZQColor::setNChannelF: channel value out of range");
            invalidate();
            return;
        }
        words[i - 1] = wordF(levels[i]);
    }
    storeNChannel(wordF(levels[0]), words, count - 1, configuration, profile, tintLockEnabled);
}

void ZQColor::setNChannel8(const QList<int> &values, ColorUtils::ChannelConfiguration configuration,
                           ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    if (values.isEmpty() || values.size() > MaxChannels + 1) {
        qWarning("ZQColor::setNChannel8: channel count out of range");
        invalidate();
        return;
    }
    if (unsigned(values.at(0)) > 255) {
        qWarning("ZQColor::setAlpha8: alpha parameter out of range");
        invalidate();
        return;
    }
    quint32 words[MaxChannels];
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (unsigned(values.at(i)) > 255) {
            qWarning("ZQColor::setNChannel8: channel value out of range");
            invalidate();
            return;
        }
        // Entry 0 is the alpha, so entry i fills channel i - 1: a list of five fills words[0] to
        // words[3] and is stored with a count of 4.
        words[i - 1] = word8(values.at(i));
    }
    storeNChannel(word8(values.at(0)), words, int(values.size() - 1), configuration, profile, tintLockEnabled);
}

void ZQColor::setNChannel16(const QList<unsigned int> &values, ColorUtils::ChannelConfiguration configuration,
                            ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    if (values.isEmpty() || values.size() > MaxChannels + 1) {
        qWarning("ZQColor::setNChannel16: channel count out of range");
        invalidate();
        return;
    }
    if (values.at(0) > 65535) {
        qWarning("ZQColor::setAlpha16: value out of range");
        invalidate();
        return;
    }
    quint32 words[MaxChannels];
    for (qsizetype i = 1; i < values.size(); ++i) {
        if (values.at(i) > 65535) {
            qWarning("ZQColor::setNChannel16: channel value out of range");
            invalidate();
            return;
        }
        words[i - 1] = word16(values.at(i));
    }
    storeNChannel(word16(values.at(0)), words, int(values.size() - 1), configuration, profile, tintLockEnabled);
}

void ZQColor::setNChannelF(const QList<double> &values, ColorUtils::ChannelConfiguration configuration,
                           ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    // The size is capped one past the largest allowed count, so a huge list cannot wrap when
    // narrowed to int and still fails the range check. An empty list passes 0 and is refused
    // before its data is read.
    storeNChannelF(values.constData(), int(std::min<qsizetype>(values.size(), MaxChannels + 2)), configuration, profile,
                   tintLockEnabled);
}

ZQColor ZQColor::fromNChannel8(const QList<int> &values, ColorUtils::ChannelConfiguration configuration,
                               ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    ZQColor c;
    // The setter does all the checking; when it refuses the list, the invalidated colour is what
    // the caller gets.
    c.setNChannel8(values, configuration, profile, tintLockEnabled);
    return c;
}

ZQColor ZQColor::fromNChannel16(const QList<unsigned int> &values, ColorUtils::ChannelConfiguration configuration,
                                ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    ZQColor c;
    c.setNChannel16(values, configuration, profile, tintLockEnabled);
    return c;
}

ZQColor ZQColor::fromNChannelF(const QList<double> &values, ColorUtils::ChannelConfiguration configuration,
                               ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    ZQColor c;
    c.setNChannelF(values, configuration, profile, tintLockEnabled);
    return c;
}

// A colour that is not N-channel gives its alpha alone.
void ZQColor::getNChannel8(QList<int> *values) const
{
    const int count = getChannelCount();
    // The list always ends up with one entry more than the channel count, whatever it held before.
    // values must point to a list, as there is no null check.
    values->resize(count + 1);
    (*values)[0] = int(m_alpha >> 24);
    for (int i = 0; i < count; ++i)
        (*values)[i + 1] = int(m_components.nch.channels[i] >> 24);
}

void ZQColor::getNChannel16(QList<unsigned int> *values) const
{
    const int count = getChannelCount();
    values->resize(count + 1);
    (*values)[0] = m_alpha >> 16;
    for (int i = 0; i < count; ++i)
        (*values)[i + 1] = m_components.nch.channels[i] >> 16;
}

void ZQColor::getNChannelF(QList<double> *values) const
{
    const int count = getChannelCount();
    values->resize(count + 1);
    (*values)[0] = fraction(m_alpha);
    for (int i = 0; i < count; ++i)
        (*values)[i + 1] = fraction(m_components.nch.channels[i]);
}

void ZQColor::getNChannelF_fast(double *out) const
{
    // out must have room for MaxChannels + 1 doubles, since the tail is written too. The zeroed
    // tail lets mix() read any channel index without regard to this colour's own count.
    out[0] = fraction(m_alpha);
    const int count = getChannelCount();
    for (int i = 0; i < count; ++i)
        out[i + 1] = fraction(m_components.nch.channels[i]);
    for (int i = count; i < MaxChannels; ++i)
        out[i + 1] = 0.0;
}

// ---------------------------------------------------------------------------
// Blending and mixing

ZQColor ZQColor::mix(const ZQColor &a, const ZQColor &b, int mode, double t)
{
    Q_UNUSED(mode); // every caller passes 24
    // The weight of a is t scaled by its alpha, and b gets the rest. With t 0.5 and an opaque a,
    // both weigh 0.5; if b has alpha 0.5, the resulting alpha is 0.5 + 0.5 * 0.5 = 0.75. t is not
    // clamped.
    const double w = t * fraction(a.m_alpha);
    const double wb = 1.0 - w;
    ZQColor result;
    // The model of b, the base colour, decides how the mix is done, and the result takes b's
    // profile and tint lock. An HSV base is mixed as RGB.
    switch (b.m_spec) {
    case Rgb:
    case Hsv: {
        double A[3];
        // The stored words can be used directly only when a is already RGB in the same profile;
        // otherwise a is first converted to b's model, configuration and profile.
        if (a.m_spec == Rgb && a.m_profileId == b.m_profileId) {
            A[0] = fraction(a.m_components.rgb.red);
            A[1] = fraction(a.m_components.rgb.green);
            A[2] = fraction(a.m_components.rgb.blue);
        } else {
            const ZQColor c = a.convertTo(b.m_spec, b.m_channelConfiguration, b.m_profileId,
                                          ColorUtils::gamutTypeFromTintLockEnabled(b.m_tintLockEnabled));
            const RgbComponents words = c.rgbWords();
            A[0] = fraction(words.red);
            A[1] = fraction(words.green);
            A[2] = fraction(words.blue);
        }
        const RgbComponents words = b.rgbWords();
        const double B[3] = {fraction(words.red), fraction(words.green), fraction(words.blue)};
        // Rounding or a t outside 0 to 1 can push a level out of range, in which case setRgbF
        // invalidates the result.
        result.setRgbF(A[0] * w + B[0] * wb, A[1] * w + B[1] * wb, A[2] * w + B[2] * wb, w + fraction(b.m_alpha) * wb,
                       b.m_profileId);
        // The tint lock is copied only onto a valid result, so a refused mix stays as invalidate()
        // left it.
        if (result.isValid())
            result.m_tintLockEnabled = b.m_tintLockEnabled;
        return result;
    }
    case Yxy: {
        double aY, ax, ay, bY, bx, by;
        a.getYxy16(&aY, &ax, &ay);
        b.getYxy16(&bY, &bx, &by);
        // setYxyF checks the alpha alone, so the mixed Y, x and y are stored as computed.
        result.setYxyF(aY * w + bY * wb, ax * w + bx * wb, ay * w + by * wb, w + fraction(b.m_alpha) * wb,
                       b.m_profileId);
        if (result.isValid())
            result.m_tintLockEnabled = b.m_tintLockEnabled;
        return result;
    }
    case NChannel: {
        double A[MaxChannels + 1];
        int countA;
        // Skipping the conversion here also needs equal tint locks, because the conversion below
        // takes its gamut type from b's tint lock.
        if (a.m_spec == NChannel && a.m_profileId == b.m_profileId && a.m_tintLockEnabled == b.m_tintLockEnabled) {
            a.getNChannelF_fast(A);
            countA = a.getChannelCount();
        } else {
            const ZQColor c = a.convertTo(NChannel, b.m_channelConfiguration, b.m_profileId,
                                          ColorUtils::gamutTypeFromTintLockEnabled(b.m_tintLockEnabled));
            c.getNChannelF_fast(A);
            countA = c.getChannelCount();
        }
        double B[MaxChannels + 1];
        b.getNChannelF_fast(B); // zero beyond b's own channels
        double levels[MaxChannels + 1];
        levels[0] = w + B[0] * wb;
        // The channel count comes from a as it stands in b's space. Where a has more channels than
        // b, the extra ones are mixed with zero, so 0.8 at weight 0.25 gives 0.2.
        for (int i = 1; i <= countA; ++i)
            levels[i] = A[i] * w + B[i] * wb;
        result.storeNChannelF(levels, countA + 1, b.m_channelConfiguration, b.m_profileId, b.m_tintLockEnabled);
        return result;
    }
    // With an Invalid base there is no model to mix in, so the result is returned as constructed,
    // whatever a holds.
    default:
        return result;
    }
}

ZQColor ZQColor::blend(const ZQColor &from, const ZQColor &to, double t)
{
    // The operands swap places: from is the base that sets model and profile, and to is laid over
    // it. At t 0 the weight of to is 0; at t 1 it equals the alpha of to.
    return mix(to, from, 24, t);
}

namespace {
// Scales the components of a colour by factor (premultiply) or by its
// reciprocal (unpremultiply).
ZQColor scaleByAlpha(const ZQColor &c, double alpha, bool divide)
{
    // Dividing needs a nonzero alpha, which unpremultiply ensures by returning early on 0.
    auto scale = [alpha, divide](double v) { return divide ? v / alpha : v * alpha; };
    switch (c.spec()) {
    case ZQColor::NChannel: {
        QList<double> levels;
        c.getNChannelF(&levels);
        // Starts at 1 because entry 0 is the alpha, which has to stay unscaled.
        for (qsizetype i = 1; i < levels.size(); ++i)
            levels[i] = scale(levels.at(i));
        ZQColor result;
        result.setNChannelF(levels, c.getChannelConfiguration(), c.getTintlockProfileId(), c.getTintlockEnabled());
        // setNChannelF carries over a render type only from the colour it is called on, which is
        // new here, so the hint is copied from the source.
        result.setRenderType(c.getRenderType());
        return result;
    }
    case ZQColor::Yxy: {
        double Y, x, y;
        c.getYxy16(&Y, &x, &y);
        Y = scale(Y);
        x = scale(x);
        y = scale(y);
        // setYxyF does not check these three, so the test is made here. Dividing can exceed the
        // range: 0.6 at alpha 0.5 gives 1.2 and is refused.
        if (!inUnit(Y) || !inUnit(x) || !inUnit(y)) {
            qWarning("ZQColor::fromxyY: xyY parameters out of range");
            return ZQColor();
        }
        ZQColor result;
        result.setYxyF(Y, x, y, alpha, ColorUtils::TintlockProfileID(0));
        return result;
    }
    default:
        // RGB and HSV colours both come out as RGB. fromRgbF refuses a scaled component above 1.
        return ZQColor::fromRgbF(scale(c.redF()), scale(c.greenF()), scale(c.blueF()), alpha,
                                 ColorUtils::TintlockProfileID(0));
    }
}
} // namespace

ZQColor ZQColor::premultiply(const ZQColor &color)
{
    return scaleByAlpha(color, color.alphaF(), false);
}

ZQColor ZQColor::unpremultiply(const ZQColor &color)
{
    const double alpha = color.alphaF();
    // Nothing can be recovered by dividing by zero, so a fully transparent colour is returned
    // unchanged. Otherwise this reverses premultiply: 0.4 at alpha 0.5 is stored as 0.2 and
    // divides back to 0.4.
    if (alpha == 0.0)
        return color;
    return scaleByAlpha(color, alpha, true);
}

ZQColor ZQColor::colorFromGradient(const QLinearGradient &gradient, double position)
{
    const QGradientStops stops = gradient.stops();
    ZQColor result;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        // Reached when no earlier pair of stops enclosed the position, so a position past the last
        // stop takes its colour. This test also keeps the i + 1 below within the list.
        if (i == stops.size() - 1) {
            result = stops.at(i).second;
            break;
        }
        const double p0 = stops.at(i).first;
        const double p1 = stops.at(i + 1).first;
        if (p0 <= position && position <= p1) {
            ZQColor c1;
            c1 = stops.at(i).second;
            ZQColor c2;
            c2 = stops.at(i + 1).second;
            // The position is rescaled to its segment: between stops at 0.2 and 0.6, position 0.3
            // gives (0.3 - 0.2) / 0.4 = 0.25. The later stop is passed first because mix() lays
            // its first colour over the second. Equal colours need no mixing.
            result = c1 == c2 ? c1 : mix(c2, c1, 24, (position - p0) / (p1 - p0));
            break;
        }
    }
    return result;
}
