#include "ZQColor.h"

#include "CCTUtils.h"
#include "ColorUtils.h"

#include <QDataStream>
#include <QDebug>
#include <QLinearGradient>
#include <QMimeData>
#include <QVarLengthArray>

#include <cmath>
#include <cstring>

namespace {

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

const int s_metaTypeId = qRegisterMetaType<ZQColor>("ZQColor");

// Decimal int as QString::toInt reads it; 0 when it is not a number or does
// not fit. Plain digit strings take the fast path.
qint32 readInt32(QStringView s)
{
    const qsizetype n = s.size();
    if (n > 0 && n <= 10) {
        qsizetype i = 0;
        bool negative = false;
        if (s[0] == u'-') {
            negative = true;
            i = 1;
        }
        if (i < n) {
            qint64 v = 0;
            for (; i < n; ++i) {
                const char16_t c = s[i].unicode();
                if (c < u'0' || c > u'9')
                    break;
                v = v * 10 + (c - u'0');
            }
            if (i == n) {
                v = negative ? -v : v;
                return (v >= INT32_MIN && v <= INT32_MAX) ? qint32(v) : 0;
            }
        }
    }
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

// Unsigned decimal as QString::toUInt reads it; 0 when not a number or >= 2^32.
quint32 readUInt32(QStringView s)
{
    const qsizetype n = s.size();
    if (n > 0 && n <= 10) {
        quint64 v = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9')
                break;
            v = v * 10 + (c - u'0');
        }
        if (i == n)
            return v <= 0xFFFFFFFFull ? quint32(v) : 0;
    }
    bool ok = false;
    const uint v = s.toUInt(&ok);
    return ok ? v : 0;
}

double readDouble(QStringView s)
{
    // Overflow gives an infinity, anything else unreadable 0.
    return s.toDouble();
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// One group of `count` hex digits; -1 when any is not a hex digit.
int hexGroup(const char16_t *p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        v = (v << 4) | d;
    }
    return v;
}

// The digits after "#": 6 (RGB, 8-bit), 8 (ARGB, 8-bit), 12 (RGB, 16-bit) or
// 16 (ARGB, 16-bit). The text is narrowed to Latin-1 first: a character above
// 255 ends it. False for any other count or a character that is not hex.
bool readHexRgb16(QStringView digits, unsigned *r, unsigned *g, unsigned *b, unsigned *a)
{
    qsizetype count = 0;
    while (count < digits.size() && digits[count].unicode() <= 0xFF)
        ++count;
    const char16_t *p = reinterpret_cast<const char16_t *>(digits.utf16());
    int values[4] = {0xFFFF, 0, 0, 0}; // alpha, red, green, blue
    switch (count) {
    case 6:
        for (int i = 0; i < 3; ++i) {
            const int v = hexGroup(p + 2 * i, 2);
            values[i + 1] = v < 0 ? -1 : v * 257;
        }
        break;
    case 8:
        for (int i = 0; i < 4; ++i) {
            const int v = hexGroup(p + 2 * i, 2);
            values[i] = v < 0 ? -1 : v * 257;
        }
        break;
    case 12:
        for (int i = 0; i < 3; ++i)
            values[i + 1] = hexGroup(p + 4 * i, 4);
        break;
    case 16:
        for (int i = 0; i < 4; ++i)
            values[i] = hexGroup(p + 4 * i, 4);
        break;
    default:
        return false;
    }
    for (int v : values) {
        if (v < 0)
            return false;
    }
    *a = unsigned(values[0]);
    *r = unsigned(values[1]);
    *g = unsigned(values[2]);
    *b = unsigned(values[3]);
    return true;
}

inline char *putHex4(char *out, unsigned v)
{
    static const char digits[] = "0123456789abcdef";
    out[0] = digits[(v >> 12) & 0xF];
    out[1] = digits[(v >> 8) & 0xF];
    out[2] = digits[(v >> 4) & 0xF];
    out[3] = digits[v & 0xF];
    return out + 4;
}

inline char *putHex2(char *out, unsigned v)
{
    static const char digits[] = "0123456789abcdef";
    out[0] = digits[(v >> 4) & 0xF];
    out[1] = digits[v & 0xF];
    return out + 2;
}

inline char *putUInt(char *out, quint32 v)
{
    char tmp[10];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *out++ = tmp[--n];
    return out;
}

inline char *putInt(char *out, qint32 v)
{
    if (v < 0) {
        *out++ = '-';
        return putUInt(out, quint32(0) - quint32(v));
    }
    return putUInt(out, quint32(v));
}

inline bool isWhiteConfiguration(ColorUtils::ChannelConfiguration c)
{
    return c == ColorUtils::yW2 || c == ColorUtils::yW3 || c == ColorUtils::xW3 || c == ColorUtils::xW2
        || c == ColorUtils::yW4;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

ZQColor::ZQColor() noexcept
{
    invalidate();
}

ZQColor::ZQColor(unsigned r, unsigned g, unsigned b, unsigned a)
{
    invalidate();
    setRgb16(r, g, b, a, ColorUtils::TintlockProfileID(0));
}

ZQColor::ZQColor(double x, double y)
{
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
    const bool tintLock = m_tintLockEnabled;
    *this = ZQColor(color);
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
    std::memset(&m_components, 0, sizeof(m_components));
}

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
    return m_spec == NChannel ? int(m_components.nch.channelCount) : 0;
}

unsigned ZQColor::getRenderType() const
{
    return m_spec == NChannel ? m_components.nch.renderType : 0;
}

void ZQColor::setRenderType(unsigned renderType)
{
    if (m_spec == NChannel)
        m_components.nch.renderType = renderType;
}

void ZQColor::setAlpha8(int alpha)
{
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
    if (!inUnit(alpha)) {
        invalidate();
        return;
    }
    m_alpha = wordF(alpha);
}

ZQColor::RgbComponents ZQColor::rgbWords() const
{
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
    if (hsv.m_spec != Hsv)
        return HsvComponents{0, 0, 0};
    return hsv.m_components.hsv;
}

int ZQColor::red8() const
{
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
    if (hue < 0)
        return -1;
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
    return QColor(int(c.red >> 24), int(c.green >> 24), int(c.blue >> 24), int(m_alpha >> 24));
}

// ---------------------------------------------------------------------------
// Black

bool ZQColor::isBlack() const
{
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
    for (quint32 i = 0; i < m_components.nch.channelCount; ++i) {
        if (m_components.nch.channels[i] != 0)
            return false;
    }
    return true;
}

void ZQColor::setToBlack()
{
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
    if (m_spec != other.m_spec || m_profileId != other.m_profileId
        || m_channelConfiguration != other.m_channelConfiguration || m_tintLockEnabled != other.m_tintLockEnabled)
        return false;
    switch (m_spec) {
    case Rgb:
    case Hsv:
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
        for (quint32 i = 0; i < a.channelCount; ++i) {
            if (a.channels[i] != b.channels[i])
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

namespace {
quint32 integerPart(double v)
{
    if (!(std::fabs(v) < 2147483648.0))
        return 0;
    return quint32(qint32(v));
}

quint32 hashOfWords(quint32 w0, quint32 w1, quint32 w2, quint32 alpha)
{
    return (w0 << 24) | ((w1 & 0xFF) << 16) | ((w2 << 8) & 0xFFFF) | (alpha & 0xFF);
}
} // namespace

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
        h = hashOfWords(integerPart(color.m_components.yxy.Y), integerPart(color.m_components.yxy.x),
                        integerPart(color.m_components.yxy.y), color.m_alpha);
        break;
    case ZQColor::NChannel: {
        const quint32 count = color.m_components.nch.channelCount;
        h = ((color.m_alpha & 0xF) << 4) | (count & 0xF);
        const quint32 k = (count >= 1 && count <= 4) ? count : 5;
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
// Text forms

QString ZQColor::name() const
{
    const RgbComponents c = rgbWords();
    char buf[13];
    buf[0] = '#';
    char *p = putHex4(buf + 1, c.red >> 16);
    p = putHex4(p, c.green >> 16);
    putHex4(p, c.blue >> 16);
    return QString::fromLatin1(buf, 13);
}

QString ZQColor::name8() const
{
    const RgbComponents c = rgbWords();
    char buf[7];
    buf[0] = '#';
    char *p = putHex2(buf + 1, c.red >> 24);
    p = putHex2(p, c.green >> 24);
    putHex2(p, c.blue >> 24);
    return QString::fromLatin1(buf, 7);
}

QString ZQColor::nameFull8() const
{
    QList<int> values;
    getNChannel8(&values);
    QString text;
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QString::number(values.at(i));
    }
    if (m_tintLockEnabled)
        text += QLatin1String(" Tintlock");
    return text;
}

QString ZQColor::aName() const
{
    char buf[160];
    char *p = buf;
    switch (m_spec) {
    case Rgb:
    case Hsv: {
        const RgbComponents c = rgbWords();
        std::memcpy(p, "aRgb;", 5);
        p = putInt(p + 5, m_channelConfiguration);
        *p++ = ';';
        p = putInt(p, m_profileId);
        *p++ = ';';
        *p++ = '#';
        p = putHex4(p, m_alpha >> 16);
        p = putHex4(p, c.red >> 16);
        p = putHex4(p, c.green >> 16);
        p = putHex4(p, c.blue >> 16);
        return QString::fromLatin1(buf, p - buf);
    }
    case Yxy:
        return QString::asprintf("aYxy;%d;%d;%u;%f;%f;%f", int(m_channelConfiguration), int(m_profileId), m_alpha >> 16,
                                 m_components.yxy.Y, m_components.yxy.x, m_components.yxy.y);
    case NChannel: {
        std::memcpy(p, "aNchannel;", 10);
        p = putInt(p + 10, m_channelConfiguration);
        *p++ = ';';
        p = putInt(p, m_profileId);
        *p++ = ';';
        p = putUInt(p, m_alpha >> 16);
        for (quint32 i = 0; i < m_components.nch.channelCount; ++i) {
            *p++ = ';';
            p = putUInt(p, m_components.nch.channels[i] >> 16);
        }
        *p++ = ';';
        p = putUInt(p, m_components.nch.renderType);
        *p++ = ';';
        *p++ = m_tintLockEnabled ? '1' : '0';
        return QString::fromLatin1(buf, p - buf);
    }
    default:
        return QString();
    }
}

void ZQColor::setNamedColor(const QString &text)
{
    if (text.isEmpty()) {
        invalidate();
        return;
    }
    if (text.contains(u';') && setNamedColorTagged(text))
        return;
    if (text.startsWith(u'#')) {
        if (text.size() > 17) {
            invalidate();
            return;
        }
        setNamedColorHex(QStringView(text).mid(1));
        return;
    }
    const QColor color = QColor::fromString(text);
    if (color.isValid()) {
        setQColor(color);
        return;
    }
    qWarning("ZQColor::setNamedColor: Unknown color name '%s'", text.toLatin1().constData());
    invalidate();
}

void ZQColor::setNamedColorHex(QStringView digits)
{
    unsigned r, g, b, a;
    if (!readHexRgb16(digits, &r, &g, &b, &a)) {
        qWarning("ZQColor::setRgb16: RGB parameters out of range");
        invalidate();
        return;
    }
    setRgb16(r, g, b, a, ColorUtils::TintlockProfileID(0));
}

// The ";"-separated forms. False when the text is not taken as tagged and goes
// on to the plain forms.
bool ZQColor::setNamedColorTagged(const QString &text)
{
    QVarLengthArray<QStringView, 16> parts;
    const QStringView view(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = view.indexOf(u';', start);
        if (end < 0) {
            parts.append(view.mid(start));
            break;
        }
        parts.append(view.mid(start, end - start));
        start = end + 1;
    }
    const qsizetype count = parts.size();
    if (count <= 3) {
        invalidate();
        return true;
    }
    const auto configuration = ColorUtils::ChannelConfiguration(readInt32(parts[1]));
    const auto profile = ColorUtils::TintlockProfileID(readInt32(parts[2]));
    m_channelConfiguration = configuration;
    m_profileId = profile;

    const QStringView tag = parts[0];
    if (tag == u"aRgb") {
        if (count != 4) {
            invalidate();
            return true;
        }
        if (!parts[3].startsWith(u'#'))
            return false;
        if (parts[3].size() > 17) {
            invalidate();
            return true;
        }
        setNamedColorHex(parts[3].mid(1));
        return true;
    }
    if (tag == u"aYxy") {
        if (count != 7) {
            invalidate();
            return true;
        }
        setYxy16(readDouble(parts[4]), readDouble(parts[5]), readDouble(parts[6]), readUInt32(parts[3]),
                 ColorUtils::TintlockProfileID(0));
        return true;
    }
    if (tag == u"aNchannel") {
        const int n = ColorUtils::configChannelCount(configuration);
        if (count < n + 4) {
            qWarning("ZQColor::setNamedColor: N-channel text has too few fields '%s'", text.toLatin1().constData());
            invalidate();
            return true;
        }
        QList<unsigned int> values;
        values.reserve(n + 1);
        for (int i = 0; i <= n; ++i)
            values.append(readUInt32(parts[3 + i]));
        setNChannel16(values, configuration, profile, true);
        if (!isValid())
            return true;
        if (count >= n + 5)
            m_components.nch.renderType = readUInt32(parts[n + 4]);
        if (count >= n + 6)
            m_tintLockEnabled = readUInt32(parts[n + 5]) != 0;
        return true;
    }
    return false;
}

QMimeData *ZQColor::mimeData() const
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("data/x-zqcolor"), aName().toLatin1());
    return data;
}

// ---------------------------------------------------------------------------
// Conversions

ZQColor ZQColor::toRgb16() const
{
    if (m_spec == Invalid || m_spec == Rgb)
        return *this;

    ZQColor result;
    result.storeRgbWords(0, 0, 0, 0xFFFFFFFFu);

    if (m_spec == Hsv) {
        const HsvComponents &c = m_components.hsv;
        if (c.saturation == 0) {
            result.m_components.rgb.red = result.m_components.rgb.green = result.m_components.rgb.blue = c.value;
        } else {
            const double s = fraction(c.saturation);
            const double v = fraction(c.value);
            const double h = (c.hue == -1 || c.hue == 36000) ? 0.0 : c.hue / 6000.0;
            const int i = int(h);
            const double f = h - i;
            const double p = v * (1.0 - s);
            const double q = v * (1.0 - s * f);
            const double t = v * (1.0 - s * (1.0 - f));
            double r, g, b;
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
            default:
                r = v;
                g = p;
                b = q;
                break;
            }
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
    if (qFuzzyCompare(d + 1.0, 1.0)) {
        c.hue = -1;
        c.saturation = 0;
    } else {
        c.saturation = wordF(d / max);
        double h;
        if (qFuzzyCompare(r, max))
            h = (g - b) / d;
        else if (qFuzzyCompare(g, max))
            h = 2.0 + (b - r) / d;
        else if (qFuzzyCompare(b, max))
            h = 4.0 + (r - g) / d;
        else
            h = 0.0;
        h *= 60.0;
        if (h < 0.0)
            h += 360.0;
        c.hue = qint32(h * 100.0 + 0.5);
    }
    return result;
}

ZQColor ZQColor::toYxy(ColorUtils::ChannelConfiguration configuration, ColorUtils::TintlockProfileID profile) const
{
    if (m_spec == Invalid || m_spec == Yxy)
        return *this;
    double yxy[3];
    ColorUtils::convertZQColorToYxy(*this, yxy);
    ZQColor result;
    result.m_spec = Yxy;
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
    if (m_spec == NChannel && m_channelConfiguration == configuration && m_profileId == profile
        && ColorUtils::gamutTypeFromTintLockEnabled(m_tintLockEnabled) == gamutType)
        return *this;

    ZQColor result;
    result.m_spec = NChannel;
    result.m_channelConfiguration = configuration;
    result.m_profileId = profile;
    result.m_alpha = m_alpha;
    if (m_spec == Invalid)
        return result;

    const int n = ColorUtils::configChannelCount(configuration);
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
    result.storeNChannelF(levels, std::min(n, int(MaxChannels)) + 1, configuration, profile,
                          yxySource ? m_tintLockEnabled : gamutType == 0);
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
        for (int i = 0; i < 4; ++i) {
            if (anchors[i] <= cct)
                lo = i;
        }
        int hi = (lo == 3 || cct < anchors[0]) ? lo : lo + 1;
        double level[4] = {0.0, 0.0, 0.0, 0.0};
        level[lo] = 1.0;
        level[hi] = 1.0;
        if (lo != hi) {
            const int half = (anchors[hi] - anchors[lo]) / 2;
            if (cct < anchors[lo] + half)
                level[hi] = float(cct - anchors[lo]) / float(half);
            else
                level[lo] = float(anchors[hi] - cct) / float(half);
        }
        if (tint < CCTUtils::getMinTint() && cct > CCTUtils::getMaxCCT()) {
            level[0] = level[3];
            level[3] = 0.0;
            lo = 0;
            hi = 3;
        }
        level[lo] *= Y;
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
            const int grey = (11 * r8 + 16 * g8 + 5 * b8) / 32;
            for (int i = 1; i <= n; ++i)
                levels[i] = grey / 255.0;
            break;
        }
        case ColorUtils::yW2:
            n = 2;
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
    if (spec != NChannel && spec == m_spec)
        return *this;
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

// ---------------------------------------------------------------------------
// RGB model

void ZQColor::setRgb8(int r, int g, int b, int a, ColorUtils::TintlockProfileID profile)
{
    if (unsigned(r) > 255 || unsigned(g) > 255 || unsigned(b) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::setRgb8: RGB parameters out of range");
        invalidate();
        return;
    }
    storeRgbWords(word8(r), word8(g), word8(b), word8(a));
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
    setRgb8(color.red(), color.green(), color.blue(), color.alpha(), ColorUtils::TintlockProfileID(0));
}

ZQColor ZQColor::fromRgb(unsigned int argb)
{
    ZQColor c;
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
    if (bits == 8)
        return word8(int(w >> 24));
    if (bits == 16)
        return word16(w >> 16);
    return w;
}
} // namespace

// An RGB colour keeps its other words; any other colour becomes RGB from its
// conversion, components and alpha re-stored at the setter's precision.
void ZQColor::setRgbComponent(int index, quint32 word, int bits)
{
    if (m_spec == Rgb) {
        m_components.words[index] = word;
        return;
    }
    const RgbComponents c = rgbWords();
    quint32 words[3] = {atPrecision(c.red, bits), atPrecision(c.green, bits), atPrecision(c.blue, bits)};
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
    if (h < 0 || h > 360 || unsigned(s) > 255 || unsigned(v) > 255 || unsigned(a) > 255) {
        qWarning("ZQColor::setHsv8: HSV parameters out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_channelConfiguration = ColorUtils::RGB;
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
    storeHsvWords(h == -1 ? -1 : (h % 360) * 100, word16(s), word16(v), word16(a), profile);
}

void ZQColor::setHsvF(double h, double s, double v, double a, ColorUtils::TintlockProfileID profile)
{
    if ((!inUnit(h) && h != -1.0) || !inUnit(s) || !inUnit(v) || !inUnit(a)) {
        qWarning("ZQColor::setHsvF: HSV parameters out of range");
        invalidate();
        return;
    }
    clearComponents();
    m_channelConfiguration = ColorUtils::RGB;
    storeHsvWords(h == -1.0 ? -1 : qint32(h * 36000.0 + 0.5), wordF(s), wordF(v), wordF(a), profile);
}

ZQColor ZQColor::fromHsv8(int h, int s, int v, int a, ColorUtils::TintlockProfileID profile)
{
    ZQColor c;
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
    if (a)
        *a = m_alpha >> 16;
}

void ZQColor::getYxy8(double *Y, double *x, double *y, int *a) const
{
    if (!Y || !x || !y)
        return;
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
        const quint32 alpha = word16(m_alpha >> 16);
        clearComponents();
        m_spec = Yxy;
        m_alpha = alpha;
        m_components.yxy.Y = Y;
        m_components.yxy.x = x;
        m_components.yxy.y = y;
    }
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
    clearComponents();
    m_spec = NChannel;
    m_alpha = alpha;
    m_components.nch.channelCount = quint32(count);
    m_components.nch.renderType = renderType;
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
    if (count < 1 || count > MaxChannels + 1) {
        qWarning("ZQColor::setNChannelF: channel count out of range");
        invalidate();
        return;
    }
    if (!inUnit(levels[0])) {
        invalidate();
        return;
    }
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
    storeNChannelF(values.constData(), int(std::min<qsizetype>(values.size(), MaxChannels + 2)), configuration, profile,
                   tintLockEnabled);
}

ZQColor ZQColor::fromNChannel8(const QList<int> &values, ColorUtils::ChannelConfiguration configuration,
                               ColorUtils::TintlockProfileID profile, bool tintLockEnabled)
{
    ZQColor c;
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
    const double w = t * fraction(a.m_alpha);
    const double wb = 1.0 - w;
    ZQColor result;
    switch (b.m_spec) {
    case Rgb:
    case Hsv: {
        double A[3];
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
        result.setRgbF(A[0] * w + B[0] * wb, A[1] * w + B[1] * wb, A[2] * w + B[2] * wb, w + fraction(b.m_alpha) * wb,
                       b.m_profileId);
        if (result.isValid())
            result.m_tintLockEnabled = b.m_tintLockEnabled;
        return result;
    }
    case Yxy: {
        double aY, ax, ay, bY, bx, by;
        a.getYxy16(&aY, &ax, &ay);
        b.getYxy16(&bY, &bx, &by);
        result.setYxyF(aY * w + bY * wb, ax * w + bx * wb, ay * w + by * wb, w + fraction(b.m_alpha) * wb,
                       b.m_profileId);
        if (result.isValid())
            result.m_tintLockEnabled = b.m_tintLockEnabled;
        return result;
    }
    case NChannel: {
        double A[MaxChannels + 1];
        int countA;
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
        for (int i = 1; i <= countA; ++i)
            levels[i] = A[i] * w + B[i] * wb;
        result.storeNChannelF(levels, countA + 1, b.m_channelConfiguration, b.m_profileId, b.m_tintLockEnabled);
        return result;
    }
    default:
        return result;
    }
}

ZQColor ZQColor::blend(const ZQColor &from, const ZQColor &to, double t)
{
    return mix(to, from, 24, t);
}

namespace {
// Scales the components of a colour by factor (premultiply) or by its
// reciprocal (unpremultiply).
ZQColor scaleByAlpha(const ZQColor &c, double alpha, bool divide)
{
    auto scale = [alpha, divide](double v) { return divide ? v / alpha : v * alpha; };
    switch (c.spec()) {
    case ZQColor::NChannel: {
        QList<double> levels;
        c.getNChannelF(&levels);
        for (qsizetype i = 1; i < levels.size(); ++i)
            levels[i] = scale(levels.at(i));
        ZQColor result;
        result.setNChannelF(levels, c.getChannelConfiguration(), c.getTintlockProfileId(), c.getTintlockEnabled());
        result.setRenderType(c.getRenderType());
        return result;
    }
    case ZQColor::Yxy: {
        double Y, x, y;
        c.getYxy16(&Y, &x, &y);
        Y = scale(Y);
        x = scale(x);
        y = scale(y);
        if (!inUnit(Y) || !inUnit(x) || !inUnit(y)) {
            qWarning("ZQColor::fromxyY: xyY parameters out of range");
            return ZQColor();
        }
        ZQColor result;
        result.setYxyF(Y, x, y, alpha, ColorUtils::TintlockProfileID(0));
        return result;
    }
    default:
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
    if (alpha == 0.0)
        return color;
    return scaleByAlpha(color, alpha, true);
}

ZQColor ZQColor::colorFromGradient(const QLinearGradient &gradient, double position)
{
    const QGradientStops stops = gradient.stops();
    ZQColor result;
    for (qsizetype i = 0; i < stops.size(); ++i) {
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
            result = c1 == c2 ? c1 : mix(c2, c1, 24, (position - p0) / (p1 - p0));
            break;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// Stream and debug forms

QDataStream &operator<<(QDataStream &stream, const ZQColor &color)
{
    stream << qint8(color.m_spec) << qint32(color.m_channelConfiguration) << qint32(color.m_profileId)
           << quint8(color.m_tintLockEnabled ? 1 : 0) << quint32(color.m_alpha);
    switch (color.m_spec) {
    case ZQColor::Yxy: {
        const double values[3] = {color.m_components.yxy.Y, color.m_components.yxy.x, color.m_components.yxy.y};
        for (double v : values) {
            quint64 bits;
            std::memcpy(&bits, &v, sizeof bits);
            stream << bits;
        }
        for (int i = 0; i < 4; ++i)
            stream << quint32(0);
        break;
    }
    case ZQColor::Rgb:
    case ZQColor::Hsv:
        for (int i = 0; i < 3; ++i)
            stream << color.m_components.words[i];
        for (int i = 3; i < 10; ++i)
            stream << quint32(0);
        break;
    case ZQColor::NChannel:
        for (int i = 0; i < 10; ++i)
            stream << color.m_components.words[i];
        break;
    default:
        for (int i = 0; i < 10; ++i)
            stream << quint32(0);
        break;
    }
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ZQColor &color)
{
    qint8 spec = 0;
    qint32 configuration = 0;
    qint32 profile = 0;
    quint8 flag = 0;
    quint32 alpha = 0;
    stream >> spec >> configuration >> profile >> flag >> alpha;
    ZQColor::Components components;
    if (spec == ZQColor::Yxy) {
        double values[3];
        for (double &v : values) {
            quint64 bits = 0;
            stream >> bits;
            std::memcpy(&v, &bits, sizeof v);
        }
        quint32 unused;
        for (int i = 0; i < 4; ++i)
            stream >> unused;
        std::memset(&components, 0, sizeof components);
        components.yxy.Y = values[0];
        components.yxy.x = values[1];
        components.yxy.y = values[2];
    } else {
        for (int i = 0; i < 10; ++i)
            stream >> components.words[i];
    }

    ZQColor result;
    if (stream.status() != QDataStream::Ok) {
        color = result;
        return stream;
    }
    const bool knownSpec = spec >= ZQColor::Invalid && spec <= ZQColor::NChannel;
    if (!knownSpec || (spec == ZQColor::NChannel && components.nch.channelCount > quint32(ZQColor::MaxChannels))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        color = result;
        return stream;
    }
    if (spec == ZQColor::Invalid) {
        color = result;
        return stream;
    }
    result.m_spec = ZQColor::Spec(spec);
    result.m_channelConfiguration = ColorUtils::ChannelConfiguration(configuration);
    result.m_profileId = ColorUtils::TintlockProfileID(profile);
    result.m_tintLockEnabled = flag != 0;
    result.m_alpha = alpha;
    if (spec == ZQColor::Rgb || spec == ZQColor::Hsv) {
        for (int i = 0; i < 3; ++i)
            result.m_components.words[i] = components.words[i];
    } else if (spec == ZQColor::Yxy) {
        result.m_components.yxy = components.yxy;
    } else {
        // Words beyond the channel count stay zero.
        result.m_components.nch.channelCount = components.nch.channelCount;
        result.m_components.nch.renderType = components.nch.renderType;
        for (quint32 i = 0; i < components.nch.channelCount; ++i)
            result.m_components.nch.channels[i] = components.nch.channels[i];
    }
    color = result;
    return stream;
}

QDebug operator<<(QDebug debug, const ZQColor &color)
{
    debug.nospace();
    switch (color.m_spec) {
    case ZQColor::Invalid:
        debug << "ZQColor(Invalid)";
        break;
    case ZQColor::Rgb:
    case ZQColor::Hsv: {
        const ZQColor::RgbComponents c = color.rgbWords();
        debug << "ZQColor(ARGB " << (color.m_alpha >> 16) << ", " << (c.red >> 16) << ", " << (c.green >> 16) << ", "
              << (c.blue >> 16) << ")";
        break;
    }
    case ZQColor::Yxy:
        debug << "ZQColor(AYxy " << (color.m_alpha >> 16) << ", " << color.m_components.yxy.Y << ", "
              << color.m_components.yxy.x << ", " << color.m_components.yxy.y << ")";
        break;
    default:
        break;
    }
    return debug.space();
}
