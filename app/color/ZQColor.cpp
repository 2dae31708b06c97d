/*
 * Holds a colour in one of four models and converts it to the others. RGB and HSV reads use the
 * stored words when the model matches and otherwise convert a temporary on each call, leaving the
 * object unchanged. RGB and HSV convert directly into each other, while Yxy and N-channel pass
 * through ColorUtils as a Y, x, y triple and reach HSV by way of RGB. convertTo() picks the route
 * and sends white configurations to toWhiteChannels(). The meaningful member of the component
 * union follows m_spec, so the spec must be checked or set before a component is touched. Equality
 * and hashing work on the stored form, so one colour held in two models compares unequal.
 */
#include "ZQColor.h"

#include "CCTUtils.h"
#include "ColorUtils.h"
#include "ZQColorWords.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ZQColorWords;

namespace {

// The variable exists for its initialiser: registration runs during static initialisation, after
// which the type can be found by its name string, as queued signal connections require.
const int s_metaTypeId = qRegisterMetaType<ZQColor>("ZQColor");

// Decides which configurations convertTo() hands to toWhiteChannels(). The two must stay in step:
// a configuration listed here without a branch there would produce a colour with an alpha and no
// channels.
inline bool isWhiteConfiguration(ColorUtils::ChannelConfiguration c)
{
    return c == ColorUtils::yW2 || c == ColorUtils::yW3 || c == ColorUtils::xW3 || c == ColorUtils::xW2
        || c == ColorUtils::yW4;
}

// RGB fractions of a hue in sectors of 60 degrees (0 to 6), saturation and
// value.
void hsvSectorToRgb(double h, double s, double v, double &r, double &g, double &b)
{
    // The whole part picks the sector and f is the position inside it. With h = 1.5 and s = v = 1,
    // i is 1 and f is 0.5, so q = 0.5 and the result is (0.5, 1, 0), halfway between yellow and
    // green.
    const int i = int(h);
    const double f = h - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    // Sector 5, from magenta back to red. A hue of exactly 6 would also land here and come out as
    // magenta, so the caller maps a full turn to 0 first.
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ZQColor::ZQColor() noexcept
{
    // The data members have no initialisers of their own, so each constructor defined here starts
    // with invalidate() before it stores anything.
    invalidate();
}

ZQColor::ZQColor(unsigned r, unsigned g, unsigned b, unsigned a)
{
    invalidate();
    setRgb16(r, g, b, a, ColorUtils::TintlockProfileID(0));
}

ZQColor::ZQColor(double x, double y)
{
    // The coordinates are stored unchecked; full alpha, profile 0 and the cleared flag come from
    // invalidate().
    invalidate();
    m_spec = Yxy;
    m_components.yxy.Y = 1.0;
    m_components.yxy.x = x;
    m_components.yxy.y = y;
}

ZQColor::ZQColor(const QColor &color)
{
    invalidate();
    setQColor(color);
}

ZQColor::ZQColor(const char *name)
{
    invalidate();
    setNamedColor(QString::fromLatin1(name));
}

ZQColor::ZQColor(const QString &name)
{
    invalidate();
    setNamedColor(name);
}

ZQColor::ZQColor(Qt::GlobalColor color)
{
    invalidate();
    // Unlike the constructor from a packed integer, this one keeps the alpha, so Qt::transparent
    // becomes black with alpha 0.
    const QRgb argb = QColor(color).rgba();
    storeRgbWords(word8(qRed(argb)), word8(qGreen(argb)), word8(qBlue(argb)), word8(qAlpha(argb)));
}

ZQColor::ZQColor(unsigned int rgb)
{
    invalidate();
    storeRgbWords(word8((rgb >> 16) & 0xFF), word8((rgb >> 8) & 0xFF), word8(rgb & 0xFF), 0xFFFFFFFFu);
}

ZQColor &ZQColor::operator=(const QColor &color)
{
    // The right-hand side carries no tint lock setting, so the flag is saved before the assignment
    // overwrites the whole object.
    const bool tintLock = m_tintLockEnabled;
    *this = ZQColor(color);
    // Restored only on a valid result, because an invalid colour must have the flag off. Assigning
    // a Qt::GlobalColor has no such step and clears the flag.
    if (isValid())
        m_tintLockEnabled = tintLock;
    return *this;
}

ZQColor &ZQColor::operator=(Qt::GlobalColor color)
{
    *this = ZQColor(color);
    return *this;
}

void ZQColor::invalidate()
{
    m_channelConfiguration = ColorUtils::RGB;
    m_profileId = ColorUtils::TintlockProfileID(0);
    m_tintLockEnabled = false;
    m_spec = Invalid;
    m_alpha = 0xFFFFFFFFu;
    clearComponents();
}

void ZQColor::clearComponents()
{
    // Clears all 40 bytes, whichever model was stored, so that a shorter model written next leaves
    // no remains of a longer one behind it.
    std::memset(&m_components, 0, sizeof(m_components));
}

// Leaves the profile id and the tint lock flag alone; a caller that needs them reset has to do so
// itself.
void ZQColor::storeRgbWords(quint32 r, quint32 g, quint32 b, quint32 a)
{
    clearComponents();
    m_spec = Rgb;
    m_channelConfiguration = ColorUtils::RGB;
    m_alpha = a;
    m_components.rgb.red = r;
    m_components.rgb.green = g;
    m_components.rgb.blue = b;
}

void ZQColor::storeHsvWords(qint32 hue, quint32 s, quint32 v, quint32 a, ColorUtils::TintlockProfileID profile)
{
    m_spec = Hsv;
    m_profileId = profile;
    m_alpha = a;
    m_components.hsv.hue = hue;
    m_components.hsv.saturation = s;
    m_components.hsv.value = v;
}

// ---------------------------------------------------------------------------
// Plain accessors

int ZQColor::getChannelCount() const
{
    // The count shares its storage with red, hue and part of Y, so it means something only under
    // the NChannel spec.
    return m_spec == NChannel ? int(m_components.nch.channelCount) : 0;
}

unsigned ZQColor::getRenderType() const
{
    return m_spec == NChannel ? m_components.nch.renderType : 0;
}

void ZQColor::setRenderType(unsigned renderType)
{
    // In the other models this word holds green, saturation or half of the double Y, so writing it
    // there would change the colour.
    if (m_spec == NChannel)
        m_components.nch.renderType = renderType;
}

void ZQColor::setAlpha8(int alpha)
{
    // The cast turns a negative value into a large one, so a single comparison rejects both ends:
    // -1 becomes 4294967295. A rejected alpha discards the whole colour, not just the alpha.
    if (unsigned(alpha) > 255) {
        qWarning("ZQColor::setAlpha8: alpha parameter out of range");
        invalidate();
        return;
    }
    m_alpha = word8(alpha);
}

void ZQColor::setAlpha16(unsigned alpha)
{
    if (alpha > 65535) {
        qWarning("ZQColor::setAlpha16: value out of range");
        invalidate();
        return;
    }
    m_alpha = word16(alpha);
}

void ZQColor::setAlphaF(double alpha)
{
    // Fails without a warning, unlike the two integer setters.
    if (!inUnit(alpha)) {
        invalidate();
        return;
    }
    m_alpha = wordF(alpha);
}

ZQColor::RgbComponents ZQColor::rgbWords() const
{
    // An invalid colour hands out its own block, which invalidate() has zeroed, so it reads as
    // black.
    if (m_spec == Invalid || m_spec == Rgb)
        return m_components.rgb;
    const ZQColor rgb = toRgb16();
    return rgb.m_components.rgb;
}

ZQColor::HsvComponents ZQColor::hsvWords() const
{
    if (m_spec == Invalid || m_spec == Hsv)
        return m_components.hsv;
    const ZQColor hsv = toHsv16();
    // The conversion passes through RGB and can end in an invalid colour, whose block must not be
    // read as HSV. Hue 0 is returned then, not the achromatic -1.
    if (hsv.m_spec != Hsv)
        return HsvComponents{0, 0, 0};
    return hsv.m_components.hsv;
}

int ZQColor::red8() const
{
    // An 8-bit value is repeated in all four bytes, so the top byte gives it back exactly: 0x80 is
    // stored as 0x80808080. Finer values are truncated, not rounded.
    return int(rgbWords().red >> 24);
}
int ZQColor::green8() const
{
    return int(rgbWords().green >> 24);
}
int ZQColor::blue8() const
{
    return int(rgbWords().blue >> 24);
}
unsigned ZQColor::red16() const
{
    return rgbWords().red >> 16;
}
unsigned ZQColor::green16() const
{
    return rgbWords().green >> 16;
}
unsigned ZQColor::blue16() const
{
    return rgbWords().blue >> 16;
}
double ZQColor::redF() const
{
    return fraction(rgbWords().red);
}
double ZQColor::greenF() const
{
    return fraction(rgbWords().green);
}
double ZQColor::blueF() const
{
    return fraction(rgbWords().blue);
}

namespace {
int wholeDegrees(qint32 hue)
{
    // The achromatic mark must be caught before rounding, since (-1 + 50) / 100 would turn it into
    // 0, which is red.
    if (hue < 0)
        return -1;
    // Rounds hundredths to the nearest degree: 12049 gives 120 and 12050 gives 121. From 35950
    // upwards the sum reaches 360, which is held at 359 instead of wrapping to 0.
    const int degrees = (hue + 50) / 100;
    return degrees > 359 ? 359 : degrees;
}
} // namespace

int ZQColor::hue8() const
{
    return wholeDegrees(hsvWords().hue);
}
int ZQColor::saturation8()
{
    return int(hsvWords().saturation >> 24);
}
int ZQColor::value8()
{
    return int(hsvWords().value >> 24);
}
int ZQColor::hue16() const
{
    return wholeDegrees(hsvWords().hue);
}
unsigned ZQColor::saturation16() const
{
    return hsvWords().saturation >> 16;
}
unsigned ZQColor::value16() const
{
    return hsvWords().value >> 16;
}

double ZQColor::hueF() const
{
    const qint32 hue = hsvWords().hue;
    // The stored hue is in hundredths of a degree, so 36000 is a full turn and 12000 gives one
    // third. The achromatic mark is returned as -1.0.
    return hue < 0 ? -1.0 : hue / 36000.0;
}

double ZQColor::saturationF() const
{
    return fraction(hsvWords().saturation);
}
double ZQColor::valueF() const
{
    return fraction(hsvWords().value);
}

unsigned int ZQColor::rgb()
{
    const RgbComponents c = rgbWords();
    // Alpha is forced to opaque here, while rgba() keeps the stored one.
    return 0xFF000000u | ((c.red >> 24) << 16) | ((c.green >> 24) << 8) | (c.blue >> 24);
}

unsigned int ZQColor::rgba()
{
    return toRgb(*this);
}

unsigned int ZQColor::toRgb(const ZQColor &color)
{
    const RgbComponents c = color.rgbWords();
    return ((color.m_alpha >> 24) << 24) | ((c.red >> 24) << 16) | ((c.green >> 24) << 8) | (c.blue >> 24);
}

QColor ZQColor::getQColor() const
{
    const RgbComponents c = rgbWords();
    // Only the top byte of each word survives. The bytes are in range by construction, so even an
    // invalid colour gives a valid QColor.
    return QColor(int(c.red >> 24), int(c.green >> 24), int(c.blue >> 24), int(m_alpha >> 24));
}

// ---------------------------------------------------------------------------
// Black

bool ZQColor::isBlack() const
{
    // Alpha plays no part, so a fully transparent black still counts as black. An invalid colour
    // does not.
    switch (m_spec) {
    case Rgb:
        return m_components.rgb.red == 0 && m_components.rgb.green == 0 && m_components.rgb.blue == 0;
    case Hsv:
        return m_components.hsv.value == 0;
    case Yxy:
        return m_components.yxy.Y == 0.0;
    case NChannel:
        return allNChannelsBlack();
    default:
        return false;
    }
}

bool ZQColor::allNChannelsBlack() const
{
    if (m_spec != NChannel)
        return false;
    // With a channel count of 0 the loop does not run and the colour counts as black.
    // toNChannel16() produces such a colour from an invalid source.
    for (quint32 i = 0; i < m_components.nch.channelCount; ++i) {
        if (m_components.nch.channels[i] != 0)
            return false;
    }
    return true;
}

void ZQColor::setToBlack()
{
    // Black here is also fully transparent. HSV keeps its hue and saturation and Yxy its
    // chromaticity, as only the brightness component is zeroed.
    m_alpha = 0;
    switch (m_spec) {
    case Rgb:
        m_components.rgb.red = m_components.rgb.green = m_components.rgb.blue = 0;
        break;
    case Hsv:
        m_components.hsv.value = 0;
        break;
    case Yxy:
        m_components.yxy.Y = 0.0;
        break;
    case NChannel:
        for (quint32 i = 0; i < m_components.nch.channelCount; ++i)
            m_components.nch.channels[i] = 0;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Equality and hashing

bool ZQColor::operator==(const ZQColor &other) const
{
    // The metadata belongs to the value: the same components under another profile, configuration
    // or tint lock flag are a different colour.
    if (m_spec != other.m_spec || m_profileId != other.m_profileId
        || m_channelConfiguration != other.m_channelConfiguration || m_tintLockEnabled != other.m_tintLockEnabled)
        return false;
    switch (m_spec) {
    case Rgb:
    case Hsv:
        // RGB and HSV use three words each, so the first three words of the union cover both; the
        // rest of the block is ignored.
        return m_alpha == other.m_alpha && m_components.words[0] == other.m_components.words[0]
            && m_components.words[1] == other.m_components.words[1]
            && m_components.words[2] == other.m_components.words[2];
    case Yxy:
        return m_components.yxy.Y == other.m_components.yxy.Y && m_components.yxy.y == other.m_components.yxy.y
            && m_components.yxy.x == other.m_components.yxy.x && m_alpha == other.m_alpha;
    case NChannel: {
        const NChannelComponents &a = m_components.nch;
        const NChannelComponents &b = other.m_components.nch;
        if (m_alpha != other.m_alpha || a.channelCount != b.channelCount || a.renderType != b.renderType)
            return false;
        // Only the channels in use are compared; words beyond the count may differ.
        for (quint32 i = 0; i < a.channelCount; ++i) {
            if (a.channels[i] != b.channels[i])
                return false;
        }
        return true;
    }
    default:
        // Reached by invalid colours, so an invalid colour is unequal even to itself.
        return false;
    }
}

namespace {
quint32 integerPart(double v)
{
    // Converting a double outside the integer range is undefined, so such values hash as 0. The
    // negated test also catches NaN, for which the comparison is false.
    if (!(std::fabs(v) < 2147483648.0))
        return 0;
    // Goes through the signed type because converting a negative double straight to an unsigned
    // integer is undefined.
    return quint32(qint32(v));
}

quint32 hashOfWords(quint32 w0, quint32 w1, quint32 w2, quint32 alpha)
{
    // Packs the low byte of each word. Since 8-bit values repeat in every byte, an opaque colour
    // of 0x12, 0x34, 0x56 gives 0x123456FF.
    return (w0 << 24) | ((w1 & 0xFF) << 16) | ((w2 << 8) & 0xFFFF) | (alpha & 0xFF);
}
} // namespace

// Profile, configuration and flag are left out, so colours differing only in those share a hash
// and operator== separates them. Equal colours still hash alike, as the hash must require nothing
// that equality ignores.
size_t qHash(const ZQColor &color, size_t seed) noexcept
{
    quint32 h = 0;
    switch (color.m_spec) {
    case ZQColor::Rgb:
    case ZQColor::Hsv:
        h = hashOfWords(color.m_components.words[0], color.m_components.words[1], color.m_components.words[2],
                        color.m_alpha);
        break;
    case ZQColor::Yxy:
        // Fractions do not enter the hash: Y = 1, x = 0.31, y = 0.33 contributes the words 1, 0,
        // 0.
        h = hashOfWords(integerPart(color.m_components.yxy.Y), integerPart(color.m_components.yxy.x),
                        integerPart(color.m_components.yxy.y), color.m_alpha);
        break;
    case ZQColor::NChannel: {
        const quint32 count = color.m_components.nch.channelCount;
        h = ((color.m_alpha & 0xF) << 4) | (count & 0xF);
        // Each item takes four bits, so the alpha, the count and five channels fill 28 of the 32
        // bits. One to four channels are hashed exactly; any other count hashes the first five
        // channel words.
        const quint32 k = (count >= 1 && count <= 4) ? count : 5;
        // Runs downwards so that channel 0 ends in the lowest bits. With alpha nibble F, two
        // channels and channel nibbles 3 and 7, h goes from 0xF2 to 0xF27 to 0xF273.
        for (quint32 i = k; i > 0; --i)
            h = (h << 4) | (color.m_components.nch.channels[i - 1] & 0xF);
        break;
    }
    default:
        qDebug("Hit Invalid case in ZQColor:qHash");
        h = 0;
        break;
    }
    return size_t(h) ^ seed;
}

// ---------------------------------------------------------------------------
// Conversions

ZQColor ZQColor::toRgb16() const
{
    if (m_spec == Invalid || m_spec == Rgb)
        return *this;

    // A fresh colour, so the configuration becomes RGB and the tint lock flag is off; only alpha
    // and profile are taken over at the end.
    ZQColor result;
    result.storeRgbWords(0, 0, 0, 0xFFFFFFFFu);

    if (m_spec == Hsv) {
        const HsvComponents &c = m_components.hsv;
        // A grey needs no hue, and copying the value word avoids rounding through floating point.
        if (c.saturation == 0) {
            result.m_components.rgb.red = result.m_components.rgb.green = result.m_components.rgb.blue = c.value;
        } else {
            const double s = fraction(c.saturation);
            const double v = fraction(c.value);
            // Hundredths of a degree divided by 6000 give 60-degree sectors. A full turn of 36000
            // is a hue toHsv16() can produce, and it has to become 0 to give red; the mark -1 is
            // treated as red as well.
            const double h = (c.hue == -1 || c.hue == 36000) ? 0.0 : c.hue / 6000.0;
            double r, g, b;
            hsvSectorToRgb(h, s, v, r, g, b);
            result.m_components.rgb.red = wordF(r);
            result.m_components.rgb.green = wordF(g);
            result.m_components.rgb.blue = wordF(b);
        }
    } else if (m_spec == Yxy || m_spec == NChannel) {
        double yxy[3];
        bool clip;
        if (m_spec == Yxy) {
            yxy[0] = m_components.yxy.Y;
            yxy[1] = m_components.yxy.x;
            yxy[2] = m_components.yxy.y;
            // Clipping is requested for N-channel sources only. A Yxy colour whose levels leave
            // the range 0 to 1 is rejected by the check below.
            clip = false;
        } else {
            ColorUtils::convertZQColorToYxy(*this, yxy);
            clip = true;
        }
        QList<double> levels(3, 0.0);
        ColorUtils::convertYxyToNChannel(yxy, &levels, ColorUtils::RGB, ColorUtils::TintlockProfileID(0), 0, clip,
                                         ColorUtils::SaturationBlend(0.0, 0));
        const double r = levels.at(0), g = levels.at(1), b = levels.at(2);
        // A level that is not a number is out of range too.
        if (!inUnit(r) || !inUnit(g) || !inUnit(b) || fraction(m_alpha) > 1.0) {
            qWarning("ZQColor::setRgbF: RGB parameters out of range");
            result.invalidate();
        } else {
            result.m_components.rgb.red = wordF(r);
            result.m_components.rgb.green = wordF(g);
            result.m_components.rgb.blue = wordF(b);
        }
    }
    result.m_alpha = m_alpha;
    result.m_profileId = m_profileId;
    return result;
}

ZQColor ZQColor::toHsv16() const
{
    if (m_spec == Invalid || m_spec == Hsv)
        return *this;
    // toRgb16() returns an RGB or an invalid colour, so this call nests only once. An invalid
    // result passes through the first check unchanged.
    if (m_spec != Rgb)
        return toRgb16().toHsv16();

    ZQColor result;
    result.clearComponents();
    result.m_spec = Hsv;
    result.m_channelConfiguration = m_channelConfiguration;
    result.m_profileId = m_profileId;
    result.m_alpha = m_alpha;

    const double r = fraction(m_components.rgb.red);
    const double g = fraction(m_components.rgb.green);
    const double b = fraction(m_components.rgb.blue);
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double d = max - min;
    HsvComponents &c = result.m_components.hsv;
    c.value = wordF(max);
    // qFuzzyCompare() is relative and useless against zero, hence the shift by 1. Taking
    // near-greys out here also keeps the divisions by d and max below away from zero.
    if (qFuzzyCompare(d + 1.0, 1.0)) {
        c.hue = -1;
        c.saturation = 0;
    } else {
        c.saturation = wordF(d / max);
        double h;
        // The largest component sets the base sector and the other two the offset. On a tie red
        // wins over green and green over blue.
        if (qFuzzyCompare(r, max))
            h = (g - b) / d;
        else if (qFuzzyCompare(g, max))
            h = 2.0 + (b - r) / d;
        else if (qFuzzyCompare(b, max))
            h = 4.0 + (r - g) / d;
        else
            h = 0.0;
        h *= 60.0;
        // Only the red branch can go negative. For (1, 0, 0.5) h is -0.5, then -30 degrees, then
        // 330, stored as 33000.
        if (h < 0.0)
            h += 360.0;
        // Rounding can reach a full turn: 359.996 degrees becomes 36000, not 0.
        c.hue = qint32(h * 100.0 + 0.5);
    }
    return result;
}

ZQColor ZQColor::toYxy(ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile) const
{
    // A colour already in Yxy is returned as it is, so both arguments are ignored for it.
    if (m_spec == Invalid || m_spec == Yxy)
        return *this;
    double yxy[3];
    ColorUtils::convertZQColorToYxy(*this, yxy);
    ZQColor result;
    result.m_spec = Yxy;
    // The default arguments, 0 for the configuration and -1 for the profile, mean keeping those of
    // this colour.
    result.m_channelConfiguration = configuration == 0 ? m_channelConfiguration : configuration;
    result.m_profileId = profile == -1 ? m_profileId : profile;
    result.m_alpha = m_alpha;
    result.m_components.yxy.Y = yxy[0];
    result.m_components.yxy.x = yxy[1];
    result.m_components.yxy.y = yxy[2];
    return result;
}

ZQColor ZQColor::toNChannel16(ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile,
                              int gamutType) const
{
    // An N-channel colour is reused only if configuration, profile and gamut type all match.
    // Otherwise its levels are worked out anew by way of Yxy.
    if (m_spec == NChannel && m_channelConfiguration == configuration && m_profileId == profile
        && ColorUtils::gamutTypeFromTintLockEnabled(m_tintLockEnabled) == gamutType)
        return *this;

    ZQColor result;
    result.m_spec = NChannel;
    result.m_channelConfiguration = configuration;
    result.m_profileId = profile;
    result.m_alpha = m_alpha;
    // An invalid source still gives an N-channel colour, with the requested configuration and no
    // channels.
    if (m_spec == Invalid)
        return result;

    const int n = ColorUtils::configChannelCount(configuration);
    // Slot 0 holds the alpha and the channels follow, the layout storeNChannelF() is given; hence
    // the extra element and the + 1 in the count.
    double levels[MaxChannels + 1] = {};
    levels[0] = fraction(m_alpha);
    if (n > 0) {
        double yxy[3];
        bool clip = true;
        ColorUtils::SaturationBlend blend(0.0, 0);
        if (m_spec == Yxy) {
            yxy[0] = m_components.yxy.Y;
            yxy[1] = m_components.yxy.x;
            yxy[2] = m_components.yxy.y;
            clip = false;
        } else {
            ColorUtils::convertZQColorToYxy(*this, yxy);
            // Blending is computed for RGB and N-channel sources, using the configuration and
            // profile of the source, not of the target. HSV and Yxy sources keep the zero blend.
            if (m_spec != Hsv)
                blend = ColorUtils::calculateSaturationBlending(
                    yxy, m_channelConfiguration, m_profileId,
                    ColorUtils::gamutTypeFromTintLockEnabled(m_tintLockEnabled));
        }
        QList<double> list(n, 0.0);
        ColorUtils::convertYxyToNChannel(yxy, &list, configuration, profile, gamutType, clip, blend);
        for (int i = 0; i < n && i < MaxChannels; ++i)
            levels[i + 1] = list.at(i);
    }
    const bool yxySource = m_spec == Yxy;
    // A Yxy source passes on its own tint lock flag; for the others the flag is on exactly when
    // gamutType is 0.
    result.storeNChannelF(levels, std::min(n, int(MaxChannels)) + 1, configuration, profile,
                          yxySource ? m_tintLockEnabled : gamutType == 0);
    // Colours from Yxy are marked to be shown by chromaticity. The validity check comes first
    // because storing the levels may have failed.
    if (yxySource && result.isValid())
        result.m_components.nch.renderType = 1;
    return result;
}

ZQColor ZQColor::toWhiteChannels(ColorUtils::ChannelConfiguration configuration,
                                 ColorUtils::TintlockProfileID profile) const
{
    double levels[5] = {fraction(m_alpha), 0.0, 0.0, 0.0, 0.0};
    int n = 0;
    if (configuration == ColorUtils::yW4) {
        n = 4;
        const ZQColor yxyColor = toYxy(ColorUtils::yW4, profile);
        const double Y = yxyColor.m_components.yxy.Y;
        int cct = 0;
        int tint = 0;
        CCTUtils::getCCTAndTintFromxy(yxyColor.m_components.yxy.x, yxyColor.m_components.yxy.y, cct, tint);
        static const int anchors[4] = {2200, 3000, 4000, 6500};
        int lo = 0;
        // Leaves lo at the highest anchor not above cct, or at 0 when cct lies below them all.
        for (int i = 0; i < 4; ++i) {
            if (anchors[i] <= cct)
                lo = i;
        }
        // Below 2200 and from 6500 upwards there is no second neighbour, so one channel carries
        // the light alone.
        int hi = (lo == 3 || cct < anchors[0]) ? lo : lo + 1;
        double level[4] = {0.0, 0.0, 0.0, 0.0};
        level[lo] = 1.0;
        level[hi] = 1.0;
        if (lo != hi) {
            // Both neighbours are at full level midway between the anchors, and the farther one
            // fades towards either end. For cct 2400, half is 400 and the levels are 1 and 0.5;
            // for 2600 both are 1; for 2800 they are 0.5 and 1.
            const int half = (anchors[hi] - anchors[lo]) / 2;
            if (cct < anchors[lo] + half)
                level[hi] = float(cct - anchors[lo]) / float(half);
            else
                level[lo] = float(anchors[hi] - cct) / float(half);
        }
        // When both limits are passed, the level of the 6500 channel moves to the 2200 channel. lo
        // and hi are repointed so that the scaling below reaches the moved level.
        if (tint < CCTUtils::getMinTint() && cct > CCTUtils::getMaxCCT()) {
            level[0] = level[3];
            level[3] = 0.0;
            lo = 0;
            hi = 3;
        }
        level[lo] *= Y;
        // With a single channel lo equals hi, and a second multiplication would apply Y squared:
        // 0.25 instead of 0.5.
        if (hi != lo)
            level[hi] *= Y;
        for (int i = 0; i < 4; ++i)
            levels[i + 1] = level[i];
    } else {
        const RgbComponents c = rgbWords();
        const int r8 = int(c.red >> 24), g8 = int(c.green >> 24), b8 = int(c.blue >> 24);
        switch (configuration) {
        case ColorUtils::xW3:
        case ColorUtils::xW2: {
            n = configuration == ColorUtils::xW3 ? 3 : 2;
            // The weights add up to 32, so white stays 255. Pure red gives 2805 / 32 = 87, and
            // each channel gets the same level of about 0.34.
            const int grey = (11 * r8 + 16 * g8 + 5 * b8) / 32;
            for (int i = 1; i <= n; ++i)
                levels[i] = grey / 255.0;
            break;
        }
        case ColorUtils::yW2:
            n = 2;
            // Green has no channel of its own, so half of it can raise either one: (100, 255, 0)
            // gives 127 on both channels.
            levels[1] = std::max(r8, g8 / 2) / 255.0;
            levels[2] = std::max(b8, g8 / 2) / 255.0;
            break;
        case ColorUtils::yW3:
            n = 3;
            levels[1] = r8 / 255.0;
            levels[2] = g8 / 255.0;
            levels[3] = b8 / 255.0;
            break;
        default:
            break;
        }
    }
    ZQColor result;
    result.storeNChannelF(levels, n + 1, configuration, profile, true);
    return result;
}

ZQColor ZQColor::convertTo(Spec spec, ColorUtils::ChannelConfiguration configuration,
                           ColorUtils::TintlockProfileID profile, int gamutType) const
{
    // N-channel is excluded because two such colours can differ in configuration, profile or
    // gamut; toNChannel16() makes that comparison itself. For the other models a matching spec
    // returns the colour without looking at the remaining arguments.
    if (spec != NChannel && spec == m_spec)
        return *this;
    // Comes before the choice by spec, so a white configuration yields an N-channel colour even
    // when RGB, HSV or Yxy was asked for. gamutType is not used on this route.
    if (isWhiteConfiguration(configuration))
        return toWhiteChannels(configuration, profile);
    switch (spec) {
    case Rgb:
        return toRgb16();
    case Hsv:
        return toHsv16();
    case Yxy:
        return toYxy(configuration, profile);
    case NChannel:
        return toNChannel16(configuration, profile, gamutType);
    default:
        return ZQColor();
    }
}
