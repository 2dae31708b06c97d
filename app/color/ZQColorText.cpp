/*
 * Turns a colour into text, MIME data, a binary stream or debug output, and reads the text and
 * stream forms back. Text enters through setNamedColor, which tries the tagged ";" form, then "#"
 * digits, then QColor's names, and hands the parsed numbers to the ordinary setters for range
 * checks. aName writes the tagged form, so its field order and the indexes in setNamedColorTagged
 * must change together. The two stream operators share a fixed-size record and must likewise stay
 * in step.
 */
#include "ZQColor.h"

#include "ColorUtils.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>
#include <QVarLengthArray>

#include <cstring>

// The colour value's text, stream and debug forms.

namespace {

// Decimal int as QString::toInt reads it; 0 when it is not a number or does
// not fit. Plain digit strings take the fast path.
qint32 readInt32(QStringView s)
{
    const qsizetype n = s.size();
    // Ten characters at most keep the sum far inside 64 bits, so the range can be tested once at
    // the end. Longer text such as "-2147483648", with 11 characters, goes to toInt below.
    if (n > 0 && n <= 10) {
        qsizetype i = 0;
        bool negative = false;
        if (s[0] == u'-') {
            negative = true;
            i = 1;
        }
        // A lone "-" has no digits left and falls through to toInt, which rejects it, giving 0.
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
                // Ten digits can exceed an int: "3000000000" is read in full and then becomes 0,
                // the same as unreadable text.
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
    // Ten digits cover the whole 32-bit range; "4294967296" also fits here but is one too large
    // and gives 0.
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
        // Each digit moves the earlier ones up four bits: "7f" gives 7 * 16 + 15 = 127. Groups
        // here have at most four digits, so the value stays within 16 bits and cannot be mistaken
        // for -1.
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
    // Alpha starts at full because the 6- and 12-digit forms carry none and leave it as it is.
    int values[4] = {0xFFFF, 0, 0, 0}; // alpha, red, green, blue
    switch (count) {
    case 6:
        for (int i = 0; i < 3; ++i) {
            const int v = hexGroup(p + 2 * i, 2);
            // Multiplying by 257 repeats the byte in both halves of the 16-bit value: 0x80 becomes
            // 0x8080 and 255 becomes 65535, so full stays full.
            values[i + 1] = v < 0 ? -1 : v * 257;
        }
        break;
    case 8:
        for (int i = 0; i < 4; ++i) {
            const int v = hexGroup(p + 2 * i, 2);
            // Alpha comes first in this form, matching the order of values: "ff800040" gives alpha
            // 0xffff, red 0x8080, green 0 and blue 0x4040.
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
    // The outputs are written only after every group has passed, so on failure the caller's
    // variables are left untouched.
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
    // No terminating zero is written; the returned pointer is where the next piece goes, and
    // callers pass an explicit length to fromLatin1.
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
    // Ten places hold the longest value, 4294967295. Digits come out lowest first and are copied
    // in reverse, and the do loop makes 0 print as "0".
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
        // The sign is removed in unsigned arithmetic because negating the smallest int would
        // overflow; -2147483648 correctly becomes 2147483648.
        return putUInt(out, quint32(0) - quint32(v));
    }
    return putUInt(out, quint32(v));
}

} // namespace

// ---------------------------------------------------------------------------
// Text forms

QString ZQColor::name() const
{
    const RgbComponents c = rgbWords();
    // One "#" and three groups of four digits. Alpha is left out, so setNamedColor reads this form
    // back as opaque.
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
    // Alpha comes first, followed by the channels; a colour that is not N-channel therefore yields
    // its alpha alone.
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
    // In the N-channel form the fields other than the channels take at most 52 characters, leaving
    // 108. At up to six per channel, that is room for 18 channels, so a larger channel limit needs
    // a larger buffer.
    char buf[160];
    char *p = buf;
    switch (m_spec) {
    case Rgb:
    // HSV is written through its RGB conversion, so reading the text back gives an RGB colour. The
    // 16 hex digits start with alpha, as readHexRgb16 expects.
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
        // %f keeps six decimals, so this form is rounded, while the stream form keeps the exact
        // bits.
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
    // Tried first because tagged text also holds a "#" or numbers. When the tagged reader declines
    // the text, the plain forms below still get their turn.
    if (text.contains(u';') && setNamedColorTagged(text))
        return;
    if (text.startsWith(u'#')) {
        // 17 characters are "#" and the 16 digits of the longest form.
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
    // The four values are only set when this succeeds, so they must not be used on the failure
    // path.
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
    // The pieces are views into text, not copies, and are valid only while text is. Empty fields
    // are kept, so the field numbers below do not shift.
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
    // The shortest tagged form, aRgb, has four fields. Returning true here means the text has been
    // dealt with, though the colour is invalid, and stops setNamedColor from trying the plain
    // forms.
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
        // The text holds alpha in field 3 ahead of Y, x and y, whereas setYxy16 takes alpha last.
        setYxy16(readDouble(parts[4]), readDouble(parts[5]), readDouble(parts[6]), readUInt32(parts[3]),
                 ColorUtils::TintlockProfileID(0));
        return true;
    }
    if (tag == u"aNchannel") {
        const int n = ColorUtils::configChannelCount(configuration);
        // Tag, configuration, profile and alpha take four fields and the channels n more. With n =
        // 4, alpha is field 3, channels are 4 to 7, render type is 8 and tint lock is 9.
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
        // setNChannel16 may have refused a value, and the optional fields must not be written into
        // an invalid colour.
        if (!isValid())
            return true;
        if (count >= n + 5)
            m_components.nch.renderType = readUInt32(parts[n + 4]);
        // The tint lock was passed as true above, so text that ends before this field leaves it
        // on.
        if (count >= n + 6)
            m_tintLockEnabled = readUInt32(parts[n + 5]) != 0;
        return true;
    }
    return false;
}

QMimeData *ZQColor::mimeData() const
{
    auto *data = new QMimeData;
    // The same text as aName, so a receiver can give it to setNamedColor. The caller takes over
    // the returned object.
    data->setData(QStringLiteral("data/x-zqcolor"), aName().toLatin1());
    return data;
}

// ---------------------------------------------------------------------------
// Stream and debug forms

QDataStream &operator<<(QDataStream &stream, const ZQColor &color)
{
    // Every record has the same size: a 14-byte header and 40 bytes of components, padded with
    // zeros where the model uses fewer. A reader can thus step over a colour whatever its model.
    stream << qint8(color.m_spec) << qint32(color.m_channelConfiguration) << qint32(color.m_profileId)
           << quint8(color.m_tintLockEnabled ? 1 : 0) << quint32(color.m_alpha);
    switch (color.m_spec) {
    case ZQColor::Yxy: {
        const double values[3] = {color.m_components.yxy.Y, color.m_components.yxy.x, color.m_components.yxy.y};
        for (double v : values) {
            quint64 bits;
            // Sending the raw bits keeps each double exact and independent of the stream's
            // floating-point precision setting. Three of these and four zero words make up the 40
            // bytes.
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
        // The padding must be consumed even though it is unused, or the next item in the stream
        // would be read from the wrong place.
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
    // Tested before any field is trusted: a stream that ends early resets the colour and leaves
    // the stream's own error status in place.
    if (stream.status() != QDataStream::Ok) {
        color = result;
        return stream;
    }
    const bool knownSpec = spec >= ZQColor::Invalid && spec <= ZQColor::NChannel;
    // The channel count comes from the stream and drives the copy loop below, so a count above
    // MaxChannels must be refused before it is used to index the array.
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
        // Only the three words RGB and HSV use are taken over, so whatever the padding held does
        // not reach the colour.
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
    // HSV is printed through its RGB conversion, with components and alpha cut to 16 bits.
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
